// Title.h — the title screen and the program's own text font it is drawn in (Title.cpp,
// CustomFont.cpp).
#pragma once

#include <cstdint>

// The program's own text font: 255 glyphs of 16 bytes (glyph 255 keeps the adapter's).
extern const uint8_t CustomFont[255 * 16];

// Puts CustomFont in place of glyphs 0-254 of the active text font; the character height
// becomes 16.
void LoadCustomFont();

// Writes the banner, the title line and the first prompt from the cursor on, each row in its
// colour; the cursor is left behind the prompt.
void DrawTitle();
