// Grob.h — the HP 48 graphic object (GROB): its size and rows of set and clear pixels, made from a
// picture of colour indices, the calculator's screen frame, and reading a GROB file of either form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/Calculator.h"
#include "grob/GrobLevels.h"

// The window program's calculator screen (the HP 48's), the size of the movable frame.
constexpr int FrameWidth = Hp48.screen.width;
constexpr int FrameHeight = Hp48.screen.height;

constexpr int GrobSideLimit = 4096;  // largest width or height of the binary form
// Largest width and height of the ASCII form read: those of every object the converter writes,
// an eight-grey object of the largest area (16384 x 16384 pixels) holding three bitmaps.
constexpr int GrobTextWidthLimit = 16384;
constexpr int GrobTextHeightLimit = GrobMaxBitmaps * 16384;

// Bytes of a row of `width` pixels: eight pixels a byte.
constexpr std::size_t GrobRowBytes(int width) {
    return (static_cast<std::size_t>(width) + 7) / 8;
}

// A GROB: width x height pixels, set (dark) or clear, kept as the calculator keeps them: rows top
// first, GrobRowBytes(width) bytes each, pixel x in bit x % 8 of byte x / 8 (so the leftmost of
// each four pixels is the lowest bit of its nibble, and the low nibble comes first); the bits past
// the width are clear. A grey object holds the bitmaps of one picture stacked, the first on top, as
// one object of double (four greys) or triple (eight greys) height.
struct Grob {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    // A width x height object with every pixel clear (sides from 0 up).
    static Grob Clear(int width, int height);

    uint8_t* Row(int y) { return bits.data() + static_cast<std::size_t>(y) * GrobRowBytes(width); }
    const uint8_t* Row(int y) const {
        return bits.data() + static_cast<std::size_t>(y) * GrobRowBytes(width);
    }
    // Pixel x, y (inside the object) is set.
    bool Pixel(int x, int y) const { return ((Row(y)[x / 8] >> (x % 8)) & 1) != 0; }
    // Sets or clears pixel x, y (inside the object).
    void SetPixel(int x, int y, bool set);

    bool operator==(const Grob&) const = default;
};

// Fills colours[0..width-1] with the colour indices 0..15 of row `row` (0 the top) of a picture,
// left to right.
using GrobColourRows = std::function<void(int row, uint8_t* colours)>;

// The object of a width x height picture of colour indices with `bitmaps` bitmaps (1 to
// GrobMaxBitmaps), bitmaps x height rows: each bitmap's rows in turn, a pixel set where its colour
// is one of the bitmap's (GrobBitmapSetColours). Monochrome: colour 0 set. Four greys: the bitmap
// of colours 0 and 1 set, then that of colours 0 and 2.
Grob GrobOfColours(int width, int height, int bitmaps, const GrobColourRows& rows);

// Swaps every pixel's set and clear (in four greys black and white, dark and light grey; in eight
// greys level k and 7 - k); the bits past the width stay clear.
void InvertGrob(Grob& grob);

// True when the bytes begin as a GROB file of either form does.
bool StartsAsGrob(std::string_view bytes);

// Reads a GROB file of either form, told by its first bytes; false with `error` as that form's
// reader gives it.
bool ParseGrobFile(std::string_view bytes, Grob& grob, std::string& error);
