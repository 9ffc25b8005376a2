// Preview.cpp — the calculator-screen rendering of a GROB's one, two or three bitmaps, each
// calculator pixel a square of one of the screen's shades.
#include "tone/Preview.h"

#include <array>

#include "tone/Light.h"

namespace {

using Shade = std::array<uint8_t, 3>;

// The shades of an object of `bitmaps` bitmaps, by darkness (0 clear .. every bitmap set):
// monochrome and four greys the calculator's own; eight greys the mixes of light the time shares
// give, darkness d of 7 showing the set shade's light d / 7 of the time and the clear shade's the
// rest.
std::array<Shade, 8> ShadesOf(const Calculator& calculator, int bitmaps) {
    std::array<Shade, 8> shades{};
    if (bitmaps < 3) {
        for (int n = 0; n < 4; ++n)
            for (int c = 0; c < 3; ++c) shades[n][c] = calculator.shades[n][c];
        if (bitmaps == 1) shades[1] = shades[3];
        return shades;
    }
    const int steps = GrobGreyCount(bitmaps) - 1;
    for (int darkness = 0; darkness <= steps; ++darkness) {
        const float set = static_cast<float>(darkness) / static_cast<float>(steps);
        for (int c = 0; c < 3; ++c) {
            const float light = (1 - set) * BrightnessLight(calculator.shades[0][c]) +
                                set * BrightnessLight(calculator.shades[3][c]);
            shades[darkness][c] = static_cast<uint8_t>(LightBrightness(light));
        }
    }
    return shades;
}

}  // namespace

bool RenderGrobPreview(const Grob& grob, int bitmaps, int scale, std::vector<uint8_t>& rgb,
                       int& width, int& height, PreviewRefusal& refusal,
                       const Calculator& calculator) {
    if (scale < 1 || scale > MaxPreviewScale) {
        refusal.reason = "the preview scale must be from 1 to " + std::to_string(MaxPreviewScale);
        return false;
    }
    if (bitmaps == 2 && grob.height % 2 != 0) {
        refusal.reason = "a four-grey GROB has an even height (two bitmaps); this one is " +
                         std::to_string(grob.height) + " high";
        return false;
    }
    if (bitmaps == 3 && grob.height % 3 != 0) {
        refusal.reason =
            "an eight-grey GROB has a height that three divides (three bitmaps); this one is " +
            std::to_string(grob.height) + " high";
        return false;
    }
    const int shownHeight = grob.height / bitmaps;
    const long pixels = static_cast<long>(grob.width) * scale * shownHeight * scale;
    if (pixels > PreviewPixelLimit) {
        refusal.oversize = true;
        refusal.width = grob.width * scale;
        refusal.height = shownHeight * scale;
        return false;
    }
    width = grob.width * scale;
    height = shownHeight * scale;
    rgb.assign(static_cast<std::size_t>(pixels) * 3, 0);
    const std::array<Shade, 8> shades = ShadesOf(calculator, bitmaps);
    for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < grob.width; ++x) {
            // The shades go from clear to set in every bitmap.
            unsigned bits = 0;
            for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
                if (grob.Pixel(x, bitmap * shownHeight + y)) bits |= 1u << bitmap;
            const uint8_t* colour = shades[GrobBitsDarkness(bits, bitmaps)].data();
            for (int dy = 0; dy < scale; ++dy) {
                uint8_t* out = rgb.data() + (static_cast<std::size_t>(y * scale + dy) * width +
                                             static_cast<std::size_t>(x) * scale) *
                                                3;
                for (int dx = 0; dx < scale; ++dx, out += 3) {
                    out[0] = colour[0];
                    out[1] = colour[1];
                    out[2] = colour[2];
                }
            }
        }
    }
    return true;
}
