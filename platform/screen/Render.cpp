// Render.cpp — the one renderer: turns the emulated PC's text screen or graphics screen into RGB
// pixels, for the window and for test screenshots alike.
#include "platform/screen/Render.h"

#include <vector>

#include "platform/Batch.h"
#include "platform/Machine.h"
#include "platform/screen/PngWriter.h"

namespace {

constexpr int TextScreenHeight = 400;  // scan lines the text modes show, whatever the row height
constexpr int CellWidth = 8;

// The 16 text colours of the CGA and EGA (colour 6 is brown, not dark yellow).
constexpr uint8_t TextColours[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

inline unsigned char* PutColour(unsigned char* out, const uint8_t colour[3]) {
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    return out + 3;
}

void RenderGraphics(unsigned char* out) {
    uint8_t colours[16][3];
    for (int index = 0; index < 16; ++index) ShownColour(index, colours[index]);
    const int visibleBytes = BytesPerPlaneLine * ScreenHeight;
    for (int offset = 0; offset < visibleBytes; ++offset) {
        const uint8_t p0 = Pc.vga.planes[0][offset];
        const uint8_t p1 = Pc.vga.planes[1][offset];
        const uint8_t p2 = Pc.vga.planes[2][offset];
        const uint8_t p3 = Pc.vga.planes[3][offset];
        for (int bit = 7; bit >= 0; --bit) {
            const int index = ((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) |
                              (((p2 >> bit) & 1) << 2) | (((p3 >> bit) & 1) << 3);
            out = PutColour(out, colours[index]);
        }
    }
}

// Rows are register 9 + 1 scan lines high; a row's scan lines below the glyph height are blank,
// rows past the 25th are blank, and what lies below scan line 400 is not shown.
void RenderText(unsigned char* out, bool blinkOn) {
    const TextScreen& text = Pc.text;
    const int rowHeight = (text.maxScanLine & 0x1F) + 1;
    const int glyphHeight = text.glyphHeight < 32 ? text.glyphHeight : 32;
    const int cursorFirst = text.cursorStart & 0x1F;
    const int cursorLast = text.cursorEnd & 0x1F;
    const bool cursorShown = blinkOn && (text.cursorStart & 0x20) == 0 && cursorFirst <= cursorLast;
    for (int scanLine = 0; scanLine < TextScreenHeight; ++scanLine) {
        const int row = scanLine / rowHeight;
        const int line = scanLine % rowHeight;
        if (row >= TextRows) {
            for (int x = 0; x < TextColumns * CellWidth; ++x) out = PutColour(out, TextColours[0]);
            continue;
        }
        for (int column = 0; column < TextColumns; ++column) {
            const TextCell& cell = text.cells[row][column];
            const uint8_t* foreground = TextColours[cell.attribute & 0x0F];
            const uint8_t* background = TextColours[(cell.attribute >> 4) & 0x07];
            uint8_t bits = line < glyphHeight ? text.font[cell.character][line] : 0;
            if (cursorShown && row == text.cursorRow - 1 && column == text.cursorColumn - 1 &&
                line >= cursorFirst && line <= cursorLast) {
                bits = 0xFF;
            }
            for (int bit = 7; bit >= 0; --bit) {
                out = PutColour(out, ((bits >> bit) & 1) != 0 ? foreground : background);
            }
        }
    }
}

}  // namespace

void RenderScreen(unsigned char* out, int& width, int& height, bool blinkOn) {
    width = ScreenWidth;
    if (Pc.vga.graphicsOn) {
        height = ScreenHeight;
        RenderGraphics(out);
    } else {
        height = TextScreenHeight;
        RenderText(out, blinkOn);
    }
}

bool SaveScreenPng(const char* path) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(ScreenWidth) * ScreenHeight * 3);
    int width = 0;
    int height = 0;
    RenderScreen(rgb.data(), width, height, true);
    return WritePngFile(path, rgb.data(), width, height);
}
