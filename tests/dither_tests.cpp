// dither_tests.cpp — error diffusion: a hand-worked serpentine case, flat greys kept on average,
// exact levels left alone, and the threshold's shift, for both kernels and both level counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "tone/Dither.h"

namespace {

GreyImage Flat(int width, int height, int brightness) {
    return GreyImage{width, height,
                     std::vector<uint8_t>(static_cast<std::size_t>(width) * height,
                                          static_cast<uint8_t>(brightness))};
}

// The mean brightness the levels show: level 3 is 255.
double ShownMean(const std::vector<uint8_t>& levels) {
    const double sum = std::accumulate(levels.begin(), levels.end(), 0.0);
    return sum * 85.0 / static_cast<double>(levels.size());
}

TEST(Dither, FloydSteinbergWalksTheSecondRowBackwards) {
    // Worked by hand: row 0 left to right gives black (error +100, 7/16 ahead) then white (144
    // shown as 255, error -111); row 1 starts at its right end with 100 + (100 - 555) / 16 = 72,
    // black, whose 7/16 takes the left pixel to 142: white. Left to right would give two blacks.
    const std::vector<uint8_t> levels =
        DiffuseError(Flat(2, 2, 100), DitherMethod::FloydSteinberg, 1);
    EXPECT_EQ(levels, (std::vector<uint8_t>{0, 3, 3, 0}));
}

TEST(Dither, KeepsTheMeanOfFlatGreys) {
    struct Case {
        DitherMethod kind;
        bool grey;
        int brightness;
        double tolerance;  // Atkinson drops a quarter of the error: its means stray further
    };
    const Case cases[] = {
        {DitherMethod::FloydSteinberg, false, 64, 2},
        {DitherMethod::FloydSteinberg, false, 128, 2},
        {DitherMethod::FloydSteinberg, false, 200, 2},
        {DitherMethod::FloydSteinberg, true, 40, 2},
        {DitherMethod::FloydSteinberg, true, 128, 2},
        {DitherMethod::FloydSteinberg, true, 230, 2},
        {DitherMethod::Atkinson, false, 128, 4},
        {DitherMethod::Atkinson, false, 90, 12},
        {DitherMethod::Atkinson, true, 128, 4},
        {DitherMethod::Atkinson, true, 100, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.kind == DitherMethod::Atkinson ? "Atkinson" : "Floyd-Steinberg") +
            (c.grey ? " grey " : " mono ") + std::to_string(c.brightness));
        const std::vector<uint8_t> levels =
            DiffuseError(Flat(64, 64, c.brightness), c.kind, c.grey ? 2 : 1);
        EXPECT_NEAR(ShownMean(levels), c.brightness, c.tolerance);
        for (const uint8_t level : levels) {
            ASSERT_LE(level, 3);
            // Monochrome has two levels; four greys mix only the two around the brightness.
            if (!c.grey) {
                ASSERT_TRUE(level == 0 || level == 3);
            } else {
                ASSERT_LE(std::abs(level * 85 - c.brightness), 85);
            }
        }
    }
}

TEST(Dither, LeavesExactLevelsAndEdgesAlone) {
    // Columns of the four greys' own levels: no error arises, so nothing spreads.
    GreyImage bars{8, 6, {}};
    for (int y = 0; y < bars.height; ++y)
        for (int x = 0; x < bars.width; ++x)
            bars.value.push_back(static_cast<uint8_t>(85 * (x / 2)));
    for (const DitherMethod kind : {DitherMethod::FloydSteinberg, DitherMethod::Atkinson}) {
        const std::vector<uint8_t> levels = DiffuseError(bars, kind, 2);
        for (int y = 0; y < bars.height; ++y)
            for (int x = 0; x < bars.width; ++x)
                ASSERT_EQ(levels[static_cast<std::size_t>(y) * 8 + x], x / 2) << x << "," << y;
        // Monochrome: black and white halves stay as they are.
        const std::vector<uint8_t> mono = DiffuseError(bars, kind, 1);
        for (int y = 0; y < bars.height; ++y)
            for (int x : {0, 1, 6, 7})
                ASSERT_EQ(mono[static_cast<std::size_t>(y) * 8 + x], x < 2 ? 0 : 3);
    }
}

TEST(Dither, TheThresholdShiftsTheShade) {
    // A threshold of 192 makes mid grey 128 show as 64 would at the neutral 128.
    for (const DitherMethod kind : {DitherMethod::FloydSteinberg, DitherMethod::Atkinson}) {
        const double shifted = ShownMean(DiffuseError(Flat(64, 64, 128), kind, 1, 192));
        const double plain = ShownMean(DiffuseError(Flat(64, 64, 64), kind, 1));
        EXPECT_NEAR(shifted, plain, 1);
        EXPECT_LT(shifted, 80);
    }
    // Every pixel black or every pixel white at the extremes of the threshold.
    const std::vector<uint8_t> none =
        DiffuseError(Flat(8, 8, 254), DitherMethod::FloydSteinberg, 1, 0);
    EXPECT_EQ(none, std::vector<uint8_t>(64, 3));
}

TEST(Dither, HandlesOneColumnAndOneRow) {
    for (const DitherMethod kind : {DitherMethod::FloydSteinberg, DitherMethod::Atkinson}) {
        EXPECT_EQ(DiffuseError(Flat(1, 1, 100), kind, 1), std::vector<uint8_t>{0});
        EXPECT_EQ(DiffuseError(Flat(1, 40, 128), kind, 1).size(), 40u);
        EXPECT_EQ(DiffuseError(Flat(40, 1, 128), kind, 2).size(), 40u);
        EXPECT_TRUE(DiffuseError(Flat(0, 0, 0), kind, 2).empty());
    }
}

}  // namespace
