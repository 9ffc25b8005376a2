// Render.h — the one renderer: what the emulated screen shows as RGB pixels, for the window and
// for screenshots.
#pragma once

// Renders what the screen shows as RGB pixels into `out` (at least 640*480*3 bytes): 640x400 for
// the text screen, 640x480 for graphics; blinkOn shows the text cursor.
void RenderScreen(unsigned char* out, int& width, int& height, bool blinkOn);

// Saves what RenderScreen gives as a PNG file; false on failure.
bool SaveScreenPng(const char* path);
