// fuzz_picture_tone.cpp — the converter's tone, fit and dither steps on any decoded picture (colour
// numbers or RGB, cut short or whole) and any area, rule, threshold, fit and dither drawn from the
// input. Every colour is one the GROB writer takes and the rule can give; the photo path without a
// fit or error diffusion gives the object of the area path; a fit has the fitted size and keeps a
// picture of one shade in that shade; levels are 0..3 (monochrome 0 or 3), and white at the
// neutral threshold stays white.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "grob/Grob.h"
#include "picture/Picture.h"
#include "tone/Fit.h"
#include "tone/PhotoTone.h"
#include "tone/Tone.h"

namespace {

constexpr int SideLimit = 48;  // of the picture, the area and the fit: small enough to be quick

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_picture_tone: %s\n", what);
    std::abort();
}

// The input's bytes one at a time, zeros once they run out.
struct Bytes {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

Grob ObjectOf(int width, int height, int bitmaps, const std::vector<uint8_t>& colours) {
    return GrobOfColours(width, height, bitmaps, [&](int row, uint8_t* out) {
        std::copy_n(colours.begin() + static_cast<std::ptrdiff_t>(row) * width, width, out);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    const uint8_t flags = in.Next();
    Picture picture;
    picture.indexed = (flags & 1) != 0;
    picture.width = picture.fullWidth = 1 + in.Next() % SideLimit;
    picture.height = picture.fullHeight = 1 + in.Next() % SideLimit;
    ToneSettings settings;
    settings.rule = picture.indexed && (flags & 4) != 0 ? ToneRule::Index : ToneRule::Brightness;
    // Four greys, or by brightness eight.
    settings.bitmaps = (flags & 2) == 0                                        ? 1
                       : (flags & 32) != 0 && settings.rule != ToneRule::Index ? 3
                                                                               : 2;
    settings.threshold = settings.rule == ToneRule::Index ? 128 : in.Next();
    const auto method = static_cast<DitherMethod>((flags >> 3) & 3);
    settings.dither = method;
    const int left = in.Next() % (SideLimit + 8);
    const int top = in.Next() % (SideLimit + 8);
    const int width = 1 + in.Next() % SideLimit;
    const int height = 1 + in.Next() % SideLimit;
    const FitSize fit{1 + in.Next() % SideLimit, 1 + in.Next() % SideLimit};
    if (picture.indexed) {
        picture.colourCount = 2 + in.Next() % 255;
        for (auto& colour : picture.palette)
            for (uint8_t& part : colour) part = in.Next();
    }
    // The pixels, as many rows as a cut-short picture holds when the flags say it was cut.
    const std::size_t rowBytes =
        static_cast<std::size_t>(picture.width) * (picture.indexed ? 1 : 3);
    const int held = (flags & 32) != 0 ? in.Next() % picture.height : picture.height;
    if (held < picture.height) picture.truncatedLine = held;
    picture.pixels.resize(rowBytes * static_cast<std::size_t>(held));
    for (uint8_t& value : picture.pixels) {
        value = in.Next();
        if (picture.indexed) value = static_cast<uint8_t>(value % picture.colourCount);
    }

    // The area path: each colour is the writer's, by the rule.
    const PictureTone tone = PrepareTone(settings, picture);
    std::vector<uint8_t> colours(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        uint8_t* out = colours.data() + static_cast<std::size_t>(row) * width;
        ToneRow(tone, left, top, width, row, out);
        for (int i = 0; i < width; ++i) {
            const int x = left + i;
            const int y = top + row;
            const bool inside = x < picture.width && y < picture.height;
            if (settings.rule == ToneRule::Index) {
                const int number = inside && y < held ? picture.pixels[y * rowBytes + x] : 0;
                Check(out[i] == std::min(number, 15), "a colour number not as the picture has it");
                continue;
            }
            bool levelColour = false;
            for (int level = 0; level <= GrobWhiteLevel(settings.bitmaps); ++level)
                if (settings.bitmaps > 1 || level == 0 || level == GrobWhiteLevel(1))
                    levelColour = levelColour || out[i] == GrobLevelColour(settings.bitmaps, level);
            Check(levelColour, "a colour the brightness rule does not give");
            if (!picture.indexed) {
                const uint8_t black[3] = {0, 0, 0};
                const uint8_t* rgb =
                    inside && y < held ? &picture.pixels[y * rowBytes + 3 * x] : black;
                Check(out[i] == GrobLevelColour(settings.bitmaps,
                                                ToneLevel(settings, Brightness(rgb), i, row)),
                      "an RGB pixel toned otherwise than its brightness's level");
            }
        }
    }

    // The photo path: the same object without a fit or error diffusion.
    GreyImage image = AreaGreyImage(tone, left, top, width, height);
    Check(image.width == width && image.height == height && image.value.size() == colours.size(),
          "the area's grey picture is not the area's size");
    if (method == DitherMethod::None || method == DitherMethod::Bayer) {
        const std::vector<uint8_t> levels = GreyLevels(image, settings);
        std::vector<uint8_t> photo(levels.size());
        for (std::size_t n = 0; n < levels.size(); ++n)
            photo[n] = GrobLevelColour(settings.bitmaps, levels[n]);
        Check(ObjectOf(width, height, settings.bitmaps, photo) ==
                  ObjectOf(width, height, settings.bitmaps, colours),
              "the photo path and the area path give different objects");
    }

    // The fit: its size, and a picture of one shade keeps it.
    const GreyImage fitted = FitGreyImage(image, fit);
    const FitSize expected = FittedSize(width, height, fit);
    const bool within = width <= fit.width && height <= fit.height;
    Check(within ? expected.width == width && expected.height == height
                 : expected.width >= 1 && expected.height >= 1 && expected.width <= fit.width &&
                       expected.height <= fit.height,
          "a fitted size outside the fit");
    Check(fitted.width == expected.width && fitted.height == expected.height &&
              fitted.value.size() == static_cast<std::size_t>(fitted.width) * fitted.height,
          "a fit of another size than its fitted size");
    const auto [low, high] = std::minmax_element(image.value.begin(), image.value.end());
    if (*low == *high)
        for (uint8_t value : fitted.value)
            Check(std::abs(value - *low) <= 1, "a fit of one shade changed the shade");

    // The levels of every method: 0..3 (eight greys 0..7), monochrome 0 or 3; white at the neutral
    // threshold stays white (a higher one darkens it, as it is meant to).
    const std::vector<uint8_t> levels = GreyLevels(fitted, settings);
    Check(levels.size() == fitted.value.size(), "levels of another size");
    for (std::size_t n = 0; n < levels.size(); ++n) {
        const int white = GrobWhiteLevel(settings.bitmaps);
        Check(levels[n] <= white && (settings.bitmaps > 1 || levels[n] == 0 || levels[n] == 3),
              "a level outside the object's levels");
        if (*low == 255 && *high == 255 && settings.threshold == 128)
            Check(levels[n] == white, "white did not stay white at the neutral threshold");
    }
    return 0;
}
