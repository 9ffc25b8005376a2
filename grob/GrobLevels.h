// GrobLevels.h — the tables of an object's levels: each level's colour index (what the object's
// writer takes) and the bitmaps it is set in, for four and for eight greys. The bitmaps' colour
// rules, each colour's grey, each level's grey and colour, and the colour clear in every bitmap
// are worked out from them and checked here by the compiler.
//
// An object stacks one bitmap (monochrome, two greys), two (four greys) or three (eight greys),
// the first on top. A grey-scale viewer shows each bitmap for a share of the screen's refreshes by
// its weight: the last weighs 1, each one above twice the one below (four greys 2:1, eight greys
// 4:2:1), so a pixel's darkness is the sum of the weights of the bitmaps it is set in.
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr int GrobMaxBitmaps = 3;

// A level of a pixel: the colour index the writer turns into it, and the bitmaps it is set in
// (bit n: bitmap n, 0 the top one).
struct GrobLevel {
    uint8_t colour = 0;
    uint8_t bits = 0;
};

// Four greys, darkest first: level 0 black .. 3 white, as the tone step numbers them. A monochrome
// object takes black and white (levels 0 and 3); its one bitmap sets the pixels set in both.
inline constexpr GrobLevel GrobLevels[] = {
    {0, 0b11},   // black: both bitmaps (monochrome's set pixel)
    {1, 0b01},   // dark grey: the first bitmap only
    {2, 0b10},   // light grey: the second bitmap only
    {15, 0b00},  // white: neither (monochrome's clear pixel)
};
constexpr int GrobLevelCount = static_cast<int>(std::size(GrobLevels));

// Eight greys, darkest first: level 0 black .. 7 white; level k is 7 - k dark, its bits those of
// that darkness (the first bitmap weighs 4, the second 2, the third 1). Only the tone by
// brightness gives them: colour numbers give four greys at most.
inline constexpr GrobLevel GrobEightLevels[] = {
    {0, 0b111},   // black: every bitmap
    {1, 0b011},   // 6/7: the first and second
    {2, 0b101},   // 5/7: the first and third
    {3, 0b001},   // 4/7: the first only
    {4, 0b110},   // 3/7: the second and third
    {5, 0b010},   // 2/7: the second only
    {6, 0b100},   // 1/7: the third only
    {15, 0b000},  // white: none
};

// The grey levels of an object of `bitmaps` bitmaps: 2, 4 or 8.
constexpr int GrobGreyCount(int bitmaps) {
    return 1 << bitmaps;
}

// The bitmaps of an object of `greys` grey levels (2, 4 or 8): 1, 2 or 3; 0 for any other count.
constexpr int GrobBitmapsOfGreys(int greys) {
    return greys == 2 ? 1 : greys == 4 ? 2 : greys == 8 ? 3 : 0;
}

// The levels the tone step numbers for an object of `bitmaps` bitmaps, darkest first: the four
// greys' (monochrome taking their first and last) or the eight greys'.
constexpr std::span<const GrobLevel> GrobLevelsOf(int bitmaps) {
    if (bitmaps == 3) return GrobEightLevels;
    return GrobLevels;
}

// The level of white, the lightest, for an object of `bitmaps` bitmaps: 3, or 7 of eight greys.
constexpr int GrobWhiteLevel(int bitmaps) {
    return static_cast<int>(GrobLevelsOf(bitmaps).size()) - 1;
}

// How dark a pixel with these bits is in an object of `bitmaps` bitmaps, 0 (clear) ..
// GrobGreyCount(bitmaps) - 1 (set in every bitmap): the sum of the weights of its bitmaps.
constexpr int GrobBitsDarkness(unsigned bits, int bitmaps) {
    int darkness = 0;
    for (int n = 0; n < bitmaps; ++n)
        if ((bits >> n) & 1u) darkness += 1 << (bitmaps - 1 - n);
    return darkness;
}

// The grey (0 black .. 255 white) of a pixel with these bits: the share of the time it is clear.
constexpr uint8_t GrobBitsGrey(unsigned bits, int bitmaps) {
    const int steps = GrobGreyCount(bitmaps) - 1;
    return static_cast<uint8_t>(255 * (steps - GrobBitsDarkness(bits, bitmaps)) / steps);
}

// The grey of level 0..3 of four greys.
constexpr uint8_t GrobLevelGrey(int level) {
    return GrobBitsGrey(GrobLevels[level].bits, 2);
}

// The colours, as a bit mask over the indices 0..15, set in bitmap `bitmap` of an object of
// `bitmaps` bitmaps: of monochrome's one bitmap the colours of the levels set in both of four
// greys'.
constexpr uint32_t GrobBitmapSetColours(int bitmaps, int bitmap) {
    uint32_t colours = 0;
    for (const GrobLevel& level : GrobLevelsOf(bitmaps)) {
        const bool set = bitmaps == 1 ? level.bits == 0b11 : ((level.bits >> bitmap) & 1u) != 0;
        if (set) colours |= 1u << level.colour;
    }
    return colours;
}

// The colour of each level of four greys, darkest first.
constexpr std::array<uint8_t, GrobLevelCount> GrobLevelColours() {
    std::array<uint8_t, GrobLevelCount> colours{};
    for (int n = 0; n < GrobLevelCount; ++n) colours[n] = GrobLevels[n].colour;
    return colours;
}

// Which colour indices give set pixels in each bitmap of monochrome and four greys, as bit masks
// over the indices; any colour not in the table is clear in every bitmap.
constexpr uint32_t MonoSetColours = GrobBitmapSetColours(1, 0);
constexpr uint32_t FirstGreySetColours = GrobBitmapSetColours(2, 0);
constexpr uint32_t SecondGreySetColours = GrobBitmapSetColours(2, 1);

// The colour index of each level of four greys, darkest first.
constexpr std::array<uint8_t, GrobLevelCount> ColourOfLevel = GrobLevelColours();

// The colour index of level `level` (0 black .. GrobWhiteLevel(bitmaps) white) of an object of
// `bitmaps` bitmaps.
constexpr uint8_t GrobLevelColour(int bitmaps, int level) {
    return GrobLevelsOf(bitmaps)[static_cast<std::size_t>(level)].colour;
}

// A colour index that is clear in every bitmap, for pixels without a picture.
constexpr uint8_t GrobClearColour = GrobLevels[GrobLevelCount - 1].colour;

// The grey level `level` (of GrobLevelsOf(bitmaps)) shows in an object of `bitmaps` bitmaps:
// monochrome's black and white (levels 0 and 3) 0 and 255.
constexpr uint8_t GrobLevelShownGrey(int bitmaps, int level) {
    if (bitmaps == 3) return GrobBitsGrey(GrobEightLevels[level].bits, 3);
    return GrobLevelGrey(level);
}

// The grey a pixel of colour index `colour` (0..255) shows in an object of `bitmaps` bitmaps.
constexpr uint8_t GrobColourGrey(int colour, int bitmaps) {
    unsigned bits = 0;
    for (int n = 0; n < bitmaps; ++n)
        if (colour < 32 && ((GrobBitmapSetColours(bitmaps, n) >> colour) & 1u) != 0)
            bits |= 1u << n;
    return GrobBitsGrey(bits, bitmaps);
}

// A table holds: its levels go from set in every bitmap to clear in all, each a step lighter than
// the one before; its colours are distinct indices 0..15; each level's colour shows its grey.
constexpr bool GrobLevelTableHolds(int bitmaps) {
    const std::span<const GrobLevel> levels = GrobLevelsOf(bitmaps);
    const int count = static_cast<int>(levels.size());
    if (count != GrobGreyCount(bitmaps)) return false;
    for (int n = 0; n < count; ++n) {
        const GrobLevel& level = levels[static_cast<std::size_t>(n)];
        if (level.colour > 15 || level.bits >= 1u << bitmaps) return false;
        if (GrobBitsDarkness(level.bits, bitmaps) != count - 1 - n) return false;
        for (int m = 0; m < n; ++m)
            if (levels[static_cast<std::size_t>(m)].colour == level.colour) return false;
        if (GrobColourGrey(level.colour, bitmaps) != GrobBitsGrey(level.bits, bitmaps))
            return false;
    }
    return true;
}
static_assert(GrobLevelTableHolds(2) && GrobLevelTableHolds(3));
// Black and white are the same colours in every table, and show theirs in monochrome.
static_assert(GrobLevelColour(2, 0) == GrobLevelColour(3, 0) &&
              GrobClearColour == GrobLevelColour(2, GrobWhiteLevel(2)) &&
              GrobClearColour == GrobLevelColour(3, GrobWhiteLevel(3)));
static_assert(GrobColourGrey(ColourOfLevel[0], 1) == 0 &&
              GrobColourGrey(GrobClearColour, 1) == 255 &&
              MonoSetColours == 1u << ColourOfLevel[0]);
static_assert(GrobLevelGrey(0) == 0 && GrobLevelGrey(GrobLevelCount - 1) == 255);
