// MakeIcon.cpp — draws picgrob's icon at one size from the program's own font: the title's
// calculator figure (the banner's drawing of calculator glyphs) for large icons, one calculator
// glyph for small ones, in the title's red on black, written as a PNG file.
//
// usage: make_icon SIZE OUTPUT.png      (SIZE 16 to 1024 pixels a side)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/Title.h"
#include "png/PngWriter.h"

namespace {

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;
constexpr uint8_t CalculatorGlyph = 0xFC;
// The calculator glyph's drawn part: 7 columns and 12 scan lines from its top left.
constexpr int CalculatorWidth = 7;
constexpr int CalculatorHeight = 12;

// The figure of the title's banner, one character cell a letter: '#' is a calculator glyph.
// clang-format off
constexpr const char* Figure[] = {
    ".#######.",
    "##.....##",
    "##.###.##",
    "##.....##",
    "..######.",
    "..#.##.#.",
};
// clang-format on
constexpr int FigureColumns = 9;
constexpr int FigureRows = 6;

struct Rgb {
    uint8_t red, green, blue;
};
// The title's banner colour and the screen's black, as the emulated adapter shows them.
constexpr Rgb Ink = {0xAA, 0x00, 0x00};
constexpr Rgb Background = {0x00, 0x00, 0x00};
// The calculator glyph's screen, the block of three by two pixels inside its frame.
constexpr Rgb Display = {0xFF, 0xFF, 0x55};

bool GlyphPixel(int column, int scanLine) {
    return (CustomFont[CalculatorGlyph * GlyphHeight + scanLine] >> (7 - column)) & 1;
}

// The glyph's screen: the block inside its frame on scan lines 2 and 3.
bool GlyphDisplay(int column, int scanLine) {
    return scanLine >= 2 && scanLine <= 3 && column >= 2 && column <= 4;
}

struct Canvas {
    int size;
    std::vector<uint8_t> rgb;

    explicit Canvas(int side) : size(side), rgb(static_cast<size_t>(side) * side * 3) {
        for (int i = 0; i < side * side; ++i) Put(i % side, i / side, Background);
    }
    void Put(int x, int y, Rgb colour) {
        if (x < 0 || y < 0 || x >= size || y >= size) return;
        uint8_t* pixel = &rgb[(static_cast<size_t>(y) * size + x) * 3];
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
    }
    // The calculator glyph with its top left at x,y, each of its pixels a square of scale.
    void Calculator(int x, int y, int scale) {
        for (int line = 0; line < CalculatorHeight; ++line)
            for (int column = 0; column < CalculatorWidth; ++column) {
                if (!GlyphPixel(column, line)) continue;
                const Rgb colour = GlyphDisplay(column, line) ? Display : Ink;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        Put(x + column * scale + dx, y + line * scale + dy, colour);
            }
    }
};

// Large icons: the banner's figure, its cells at a whole scale, centred.
void DrawFigure(Canvas& canvas, int scale) {
    const int width = FigureColumns * GlyphWidth * scale;
    const int height = FigureRows * GlyphHeight * scale;
    const int left = (canvas.size - width) / 2;
    const int top = (canvas.size - height) / 2;
    for (int row = 0; row < FigureRows; ++row)
        for (int column = 0; column < FigureColumns; ++column)
            if (Figure[row][column] == '#')
                canvas.Calculator(left + column * GlyphWidth * scale,
                                  top + row * GlyphHeight * scale, scale);
}

// Small icons: one calculator glyph at a whole scale, centred.
void DrawCalculator(Canvas& canvas, int scale) {
    canvas.Calculator((canvas.size - CalculatorWidth * scale) / 2,
                      (canvas.size - CalculatorHeight * scale) / 2, scale);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_icon SIZE OUTPUT.png\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fputs("make_icon: SIZE is 16 to 1024\n", stderr);
        return 2;
    }
    Canvas canvas(size);
    // A margin of an eighth of the side on each edge at the least.
    const int room = size - size / 4;
    const int figureScale = room / (FigureRows * GlyphHeight);
    if (figureScale >= 1) {
        DrawFigure(canvas, figureScale);
    } else {
        const int scale = size * 7 / 8 / CalculatorHeight;
        DrawCalculator(canvas, scale < 1 ? 1 : scale);
    }
    std::string error;
    if (!WritePngFile(argv[2], canvas.rgb.data(), size, size, error)) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
