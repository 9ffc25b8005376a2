// Tone.cpp — brightness-based choice of set pixels: the shown colour's luminance, a threshold or
// a Bayer 4x4 dither to two or four levels, written back as colour indices for the GROB writer.
#include "tools/pcx2grob/Tone.h"

#include <cstdint>

#include "platform/Batch.h"
#include "platform/ScreenServices.h"

namespace {

// Ordered dither thresholds 0..15; neighbouring cells differ as much as possible.
constexpr int Bayer[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// The colour index the writer turns into each level's bits: black is set in both bitmaps (and is
// monochrome's set pixel), dark grey only in the first, light grey only in the second, white in
// neither.
constexpr uint8_t IndexOfLevel[4] = {0, 1, 2, 15};

}  // namespace

int ShownBrightness(int colourIndex) {
    uint8_t rgb[3];
    ShownColour(colourIndex & 0x0F, rgb);
    const int red = rgb[0];
    const int green = rgb[1];
    const int blue = rgb[2];
    return (299 * red + 587 * green + 114 * blue + 500) / 1000;
}

int ToneLevel(const ToneSettings& settings, int brightness, int x, int y) {
    const int cell = Bayer[y & 3][x & 3];
    if (!settings.grey) {
        // Dithering moves the threshold over T-120 .. T+120 in sixteen steps.
        const int threshold =
            settings.dither ? settings.threshold + 16 * cell + 8 - 128 : settings.threshold;
        return brightness < threshold ? 0 : 3;
    }
    // Brightness on a scale of three steps (0 black .. 3 white, T-128 shifting it), in units of
    // 1/(255*32) of a step, then rounded to the nearest level, or by the cell's fraction.
    const int scaled = 3 * (brightness - settings.threshold + 128) * 32;
    const int offset = settings.dither ? (2 * cell + 1) * 255 : 16 * 255;
    const int total = scaled + offset;
    if (total < 0) return 0;
    const int level = total / (255 * 32);
    return level > 3 ? 3 : level;
}

void ApplyTone(const ToneSettings& settings, int left, int top, int width, int height) {
    if (settings.rule != ToneRule::Brightness) return;
    // Only the part of the area that lies on the screen holds picture pixels.
    if (left < 0) {
        width += left;
        left = 0;
    }
    if (top < 0) {
        height += top;
        top = 0;
    }
    if (left + width > ScreenWidth) width = ScreenWidth - left;
    if (top + height > ScreenHeight) height = ScreenHeight - top;
    int brightness[16];
    for (int c = 0; c < 16; ++c) brightness[c] = ShownBrightness(c);
    uint8_t row[ScreenWidth];
    for (int j = 0; j < height; ++j) {
        ReadPixelRow(left, top + j, width, row);
        for (int i = 0; i < width; ++i)
            WriteScreenPixel(left + i, top + j,
                             IndexOfLevel[ToneLevel(settings, brightness[row[i] & 0x0F], i, j)]);
    }
}
