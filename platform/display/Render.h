// Render.h — the one renderer: what the emulated screen shows as RGB pixels, for the window and
// for screenshots.
#pragma once

#include <string>
#include <vector>

#include "platform/Machine.h"

// Renders what the screen shows as RGB pixels into `out` (at least 640*480*3 bytes): 640x400 for
// the text screen, 640x480 for graphics; blinkOn shows the text cursor.
void RenderScreen(unsigned char* out, int& width, int& height, bool blinkOn);

// The lines the screen shows now: 400 for the text screen, 480 for graphics (always 640 wide).
int ShownScreenHeight();

// Redraws the rectangles of `region` (clipped to what is shown) in `frame`, 640 RGB pixels a line,
// which held what RenderScreen gave before the changes the region marks: it then holds what
// RenderScreen gives now.
void RenderRegion(unsigned char* frame, const DirtyRegion& region, bool blinkOn);

// The pixels of the text cursor's cell (whether shown or not); empty on the graphics screen.
ScreenRect TextCursorRect();

// What a window shows, kept up to date from the machine's dirty region: only what changed is
// drawn again.
class KeptFrame {
public:
    KeptFrame();

    // Brings the frame to what RenderScreen gives now (cursor shown when blinkOn), drawing only
    // what changed since the last update (everything the first time, after Invalidate or a
    // change of screen height); takes the machine's dirty region and gives what was drawn.
    DirtyRegion Update(bool blinkOn);

    // Has the next Update draw everything.
    void Invalidate() { valid = false; }

    const unsigned char* Pixels() const { return pixels.data(); }  // 640 RGB pixels a line
    int Height() const { return height; }  // 400 (text) or 480 (graphics); 0 before an update

private:
    std::vector<unsigned char> pixels;
    int height = 0;
    bool blinkShown = false;
    bool valid = false;
};

// Saves what RenderScreen gives as a PNG file; false with `error` saying why on failure.
bool SaveScreenPng(const char* path, std::string& error);
