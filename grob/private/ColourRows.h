// ColourRows.h — the colour rule of the object's bitmaps, and a row of colour indices (or of plane
// lines) packed into a row of the object, for the object's construction and the streaming writers.
#pragma once

#include <cstdint>

#include "grob/GrobLevels.h"

// The bit masks of the object's bitmaps, top first, and how many there are.
struct BitmapColours {
    uint32_t sets[GrobMaxBitmaps] = {MonoSetColours, 0, 0};
    int count = 1;
};
// Those of an object of `bitmaps` bitmaps (1 to GrobMaxBitmaps).
BitmapColours ColoursOfBitmaps(int bitmaps);

// Packs rows of colour indices into rows of the object (see Grob): a pixel is set when its colour
// is one of the bitmap's set colours.
class ColourRowPacker {
public:
    explicit ColourRowPacker(uint32_t setColours);
    // Packs colours[0..width-1] into bytes[0..GrobRowBytes(width)-1]. `bytes` may be `colours`
    // itself: byte b is written after colours[8b..8b+7] are read.
    void Pack(const uint8_t* colours, int width, uint8_t* bytes) const;

private:
    uint32_t setColours_;
    uint8_t pairs_[16][16] = {};  // the bits of two columns, by their two colour indices
};

// The colour rules of two bitmaps as formulas of the plane lines of a picture of 1 bit a pixel,
// many pixels at a time. Each is the algebraic normal form of its rule: the exclusive or of
// products of the planes, each plane complemented or not (the same for both bitmaps), chosen for
// the fewest products: a bitmap that sets only colour 0 is one product of the four complemented
// planes, 16 products of the planes as they are.
class PlaneRule {
public:
    PlaneRule(uint32_t firstSetColours, uint32_t secondSetColours);

    // Packs bytes 0..count-1 of `planes` (1 to 4) plane lines, lines[n] plane n's (a plane past
    // `planes` is 0), the leftmost pixel of each byte in its top bit, into `count` bytes of each
    // bitmap's row, the leftmost pixel in the lowest bit: the first's at `first`, the second's at
    // `second` unless it is null.
    void PackRow(const uint8_t* const lines[4], int planes, std::size_t count, uint8_t* first,
                 uint8_t* second) const;

private:
    // The set pixels of 64 pixels whose plane n bits are planes[n], in each bitmap.
    void SetPixels(const uint64_t planes[4], uint64_t set[2]) const;

    uint64_t flips_[4] = {};            // all ones for a plane taken complemented
    uint64_t products_[2][16][4] = {};  // each bitmap's products: all ones for a plane not in it
    int productCount_[2] = {0, 0};
};
