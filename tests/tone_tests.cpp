// tone_tests.cpp — the tone step on its own: the levels' one table read back through every step
// that uses it, the brightness of every colour, and whole rows toned many pixels a step against
// the pixel-by-pixel rule; the photo path's area taken as the rows come against the whole
// picture's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "calculator/Calculator.h"
#include "grob/Grob.h"
#include "grob/GrobLevels.h"
#include "picture/Colour.h"
#include "picture/Picture.h"
#include "tests/support/BoxFilterReference.h"
#include "tone/Dither.h"
#include "tone/Fit.h"
#include "tone/Light.h"
#include "tone/PhotoTone.h"
#include "tone/Preview.h"
#include "tone/Tone.h"

namespace {

// Each level of the table, as every step that spells the rule sees it: the object's writer sets
// the level's bits for its colour, the preview shows the shade of those bits, a pixel of the
// level's grey gets that level from the threshold and from error diffusion, and a picture of the
// level's colour number shows that grey to the photo path (colour numbers give four greys at
// most). Monochrome takes black and white of the four greys' table.
TEST(ToneLevels, EveryStepReadsTheOneTable) {
    std::vector<uint8_t> eightShades;  // the preview's shade of each eight-grey level, red only
    for (const int bitmaps : {1, 2, 3})
        for (int level = 0; level <= GrobWhiteLevel(bitmaps); ++level) {
            if (bitmaps == 1 && level != 0 && level != GrobWhiteLevel(1)) continue;
            SCOPED_TRACE(testing::Message() << "bitmaps " << bitmaps << " level " << level);
            const GrobLevel& entry = GrobLevelsOf(bitmaps)[static_cast<std::size_t>(level)];
            const uint8_t levelColour = GrobLevelColour(bitmaps, level);
            const Grob object = GrobOfColours(
                1, 1, bitmaps, [&](int, uint8_t* colours) { colours[0] = levelColour; });
            ASSERT_EQ(object.height, bitmaps);
            for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
                EXPECT_EQ(object.Pixel(0, bitmap),
                          bitmaps == 1 ? entry.bits == 0b11 : ((entry.bits >> bitmap) & 1) != 0);

            std::vector<uint8_t> rgb;
            int width = 0;
            int height = 0;
            PreviewRefusal refusal;
            ASSERT_TRUE(RenderGrobPreview(object, bitmaps, 1, rgb, width, height, refusal))
                << refusal.reason;
            if (bitmaps < 3) {
                const uint8_t* shade = Hp48.shades[3 - level];
                EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.end()),
                          std::vector<uint8_t>(shade, shade + 3));
            } else {
                eightShades.push_back(rgb[0]);
            }

            ToneSettings settings;
            settings.bitmaps = bitmaps;
            const uint8_t levelGrey = GrobLevelShownGrey(bitmaps, level);
            EXPECT_EQ(ToneLevel(settings, levelGrey, 0, 0), level);
            for (const DitherMethod method :
                 {DitherMethod::FloydSteinberg, DitherMethod::Atkinson}) {
                const std::vector<uint8_t> levels = DiffuseError(
                    GreyImage{4, 4, std::vector<uint8_t>(16, levelGrey)}, method, bitmaps);
                EXPECT_EQ(levels, std::vector<uint8_t>(16, static_cast<uint8_t>(level)));
            }
            if (bitmaps == 3) continue;

            Picture picture;
            picture.width = picture.fullWidth = 1;
            picture.height = picture.fullHeight = 1;
            picture.indexed = true;
            picture.colourCount = 16;
            picture.pixels = {ColourOfLevel[level]};
            settings.rule = ToneRule::Index;
            const PictureTone tone = PrepareTone(settings, picture);
            EXPECT_EQ(AreaGreyImage(tone, 0, 0, 1, 1).value, std::vector<uint8_t>{levelGrey});
            uint8_t colour = 0xFF;
            ToneRow(tone, 0, 0, 1, 0, &colour);
            EXPECT_EQ(colour, ColourOfLevel[level]);
        }
    // The eight shades go from the screen's set shade to its clear one, each lighter.
    ASSERT_EQ(eightShades.size(), 8u);
    EXPECT_EQ(eightShades.front(), Hp48.shades[3][0]);
    EXPECT_EQ(eightShades.back(), Hp48.shades[0][0]);
    for (std::size_t n = 1; n < eightShades.size(); ++n)
        EXPECT_GT(eightShades[n], eightShades[n - 1]) << n;
    // Colour numbers outside the table are clear in every bitmap: white, as the clear colour.
    for (const int colour : {3, 14, 15, 16, 255}) {
        EXPECT_EQ(GrobColourGrey(colour, 2), 255) << colour;
        EXPECT_EQ(GrobColourGrey(colour, 1), 255) << colour;
    }
    for (const int colour : {7, 14, 15, 16, 255})
        EXPECT_EQ(GrobColourGrey(colour, 3), 255) << colour;
    EXPECT_EQ(GrobClearColour, ColourOfLevel[GrobLevelCount - 1]);
    EXPECT_EQ(GrobClearColour, GrobLevelColour(3, GrobWhiteLevel(3)));
}

// The brightness the hot loops work out without a division is the rounded Rec. 601 sum itself,
// for every 24-bit colour.
TEST(ToneBrightness, EqualsTheRoundedWeightedSumForEveryColour) {
    int mismatches = 0;
    // Each red and green with every blue, as planes of 256 pixels for the many-at-a-time form.
    std::vector<uint8_t> reds(256), greens(256), blues(256), planes(256);
    for (int blue = 0; blue < 256; ++blue) blues[blue] = static_cast<uint8_t>(blue);
    for (int red = 0; red < 256; ++red)
        for (int green = 0; green < 256; ++green) {
            std::fill(reds.begin(), reds.end(), static_cast<uint8_t>(red));
            std::fill(greens.begin(), greens.end(), static_cast<uint8_t>(green));
            BrightnessOfPlanes(reds.data(), greens.data(), blues.data(), 256, planes.data());
            for (int blue = 0; blue < 256; ++blue) {
                const int expected = (299 * red + 587 * green + 114 * blue + 500) / 1000;
                const uint8_t rgb[3] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                        static_cast<uint8_t>(blue)};
                if (Brightness(rgb) != expected || BrightnessOf(red, green, blue) != expected ||
                    planes[blue] != expected)
                    ++mismatches;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

// A 24-bit row toned many pixels a step (the area inside the picture), interleaved or as the
// three planes of a streamed row, gives each pixel the level its own brightness and dither cell
// ask for, as a row partly outside the picture does pixel by pixel; widths that are not whole
// cells or steps included.
TEST(ToneBrightness, WholeRowsMatchThePixelByPixelTone) {
    Picture picture;
    picture.width = 150;
    picture.height = 5;
    picture.pixels.resize(3 * 150 * 5);
    std::mt19937 random(11);
    for (uint8_t& byte : picture.pixels) byte = static_cast<uint8_t>(random());
    // The same rows as planes: each row's red bytes, then its green, then its blue.
    Picture planar = picture;
    planar.planarRgb = true;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int k = 0; k < 3; ++k)
                planar.pixels[(3 * y + k) * 150 + x] = picture.pixels[(y * 150 + x) * 3 + k];
    // Thresholds at both ends leave a level out or take every pixel to one.
    for (const int threshold : {0, 100, 255})
        for (bool grey : {false, true})
            for (const DitherMethod dither : {DitherMethod::None, DitherMethod::Bayer}) {
                ToneSettings settings;
                settings.rule = ToneRule::Brightness;
                settings.bitmaps = grey ? 2 : 1;
                settings.dither = dither;
                settings.threshold = threshold;
                const PictureTone tone = PrepareTone(settings, picture);
                const PictureTone planarTone = PrepareTone(settings, planar);
                for (int left : {0, 2, 140})
                    for (int width : {1, 4, 7, 21, 64, 130}) {
                        SCOPED_TRACE(testing::Message()
                                     << "threshold " << threshold << " grey " << grey << " dither "
                                     << static_cast<int>(dither) << " left " << left << " width "
                                     << width);
                        for (int row = 0; row < picture.height; ++row) {
                            std::vector<uint8_t> colours(width);
                            std::vector<uint8_t> planarColours(width);
                            ToneRow(tone, left, 0, width, row, colours.data());
                            ToneLine(planarTone, planar.pixels.data() + 3 * 150 * row, row, left,
                                     width, row, planarColours.data());
                            for (int i = 0; i < width; ++i) {
                                const uint8_t* rgb =
                                    picture.pixels.data() + 3 * (row * picture.width + left + i);
                                const uint8_t expected =
                                    left + i < picture.width
                                        ? ColourOfLevel[ToneLevel(settings, Brightness(rgb), i,
                                                                  row)]
                                        : ColourOfLevel[ToneLevel(settings, 0, i, row)];
                                EXPECT_EQ(colours[i], expected) << i;
                                EXPECT_EQ(planarColours[i], expected) << i;
                            }
                        }
                    }
            }
}

// The photo path's area taken a row at a time as the picture is read (the header alone held, its
// padding there, rows past a cut-short picture's data given as colour 0) against the area of the
// whole picture then scaled by stb_image_resize: an RGB and an indexed picture with padding past
// its width, cut short; areas inside, past the right and bottom edges, and over it all; scaled
// down, up, not at all; greys by colour number, brightness as light, shifted for diffusion.
TEST(PhotoArea, GivesTheWholePicturesAreaRowByRow) {
    std::mt19937 random(35);
    for (const bool indexed : {false, true}) {
        Picture whole;
        whole.width = 23;
        whole.height = 17;
        whole.fullWidth = whole.width;
        whole.fullHeight = whole.height;
        whole.indexed = indexed;
        whole.colourCount = 16;
        for (auto& colour : whole.palette)
            for (uint8_t& c : colour) c = static_cast<uint8_t>(random());
        whole.truncatedLine = 12;  // rows 13.. are colour 0, held by neither
        const std::size_t rowBytes = indexed ? 23 : 69;
        whole.pixels.resize(rowBytes * 13);
        for (uint8_t& byte : whole.pixels)
            byte = static_cast<uint8_t>(indexed ? random() % 16 : random());
        if (indexed) {
            whole.paddingWidth = 5;
            whole.padding.resize(5 * 17);
            for (uint8_t& colour : whole.padding) colour = static_cast<uint8_t>(random() % 16);
        }
        Picture header = whole;
        header.pixels.clear();
        const std::vector<uint8_t> blank(rowBytes, 0);

        struct Setting {
            ToneRule rule;
            int bitmaps;
            DitherMethod dither;
            int threshold;
        };
        const Setting settings[] = {
            {ToneRule::Index, 1, DitherMethod::None, 128},
            {ToneRule::Index, 2, DitherMethod::None, 128},
            {ToneRule::Brightness, 3, DitherMethod::Search, 140},
            {ToneRule::Brightness, 1, DitherMethod::None, 128},
            {ToneRule::Brightness, 2, DitherMethod::FloydSteinberg, 90},
        };
        const PictureArea areas[] = {
            {0, 0, 23, 17}, {3, 2, 11, 9}, {15, 10, 12, 11}, {0, 0, 31, 25}};
        const std::optional<FitSize> sizes[] = {std::nullopt, FitSize{5, 3}, FitSize{1, 1},
                                                FitSize{40, 30}, FitSize{7, 40}};
        for (const Setting& setting : settings) {
            if (setting.rule == ToneRule::Index && !indexed) continue;
            ToneSettings tone;
            tone.rule = setting.rule;
            tone.bitmaps = setting.bitmaps;
            tone.dither = setting.dither;
            tone.threshold = setting.threshold;
            const PictureTone wholeTone = PrepareTone(tone, whole);
            const PictureTone headerTone = PrepareTone(tone, header);
            for (const PictureArea& area : areas)
                for (const std::optional<FitSize>& size : sizes) {
                    SCOPED_TRACE(testing::Message()
                                 << "indexed " << indexed << " rule " << int(setting.rule)
                                 << " area " << area.left << "," << area.top << "," << area.width
                                 << "," << area.height << " size " << (size ? size->width : 0)
                                 << "x" << (size ? size->height : 0));
                    PhotoArea photo(headerTone, area, size);
                    for (int y = 0; y < whole.height; ++y)
                        photo.Row(y, y < 13 ? PictureRow(wholeTone, y) : blank.data());
                    const GreyImage grey =
                        AreaGreyImage(wholeTone, area.left, area.top, area.width, area.height);
                    const FitSize to = size.value_or(FitSize{area.width, area.height});
                    const bool same = to == FitSize{area.width, area.height};
                    if (setting.rule == ToneRule::Index) {
                        const GreyImage taken = photo.TakeGrey();
                        EXPECT_EQ(taken.value,
                                  same ? grey.value
                                       : StbBoxGrey(grey.value, area.width, area.height, to));
                        continue;
                    }
                    const int shift = DiffusesError(tone.dither) ? 128 - tone.threshold : 0;
                    std::vector<float> light(grey.value.size());
                    for (std::size_t p = 0; p < light.size(); ++p)
                        light[p] = BrightnessLight(grey.value[p] + shift);
                    const LightImage taken = photo.TakeLight();
                    EXPECT_EQ(taken.width, to.width);
                    EXPECT_EQ(taken.light,
                              same ? light : StbBoxLight(light, area.width, area.height, to));
                }
        }
    }
}

}  // namespace
