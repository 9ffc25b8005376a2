// fit_tests.cpp — fitting to the screen: the fitted sizes, area averaging on pictures whose
// averages are known, a picture already inside left as it is, and the row-fed fit held value for
// value to stb_image_resize's box filter over the whole picture.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/BoxFilterReference.h"
#include "tone/Fit.h"

namespace {

// The index of the first value whose bits differ, or -1.
template <typename T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t p = 0; p < a.size(); ++p)
        if constexpr (sizeof(T) == 4) {
            if (std::bit_cast<uint32_t>(a[p]) != std::bit_cast<uint32_t>(b[p]))
                return static_cast<long>(p);
        } else if (a[p] != b[p]) {
            return static_cast<long>(p);
        }
    return -1;
}

// Every pair of sides from the table, to every pair of scaled sides: scaling down by odd and
// even ratios, by a hair, scaling up (where the box filter does), one side up and one down, sides
// of 1 and sides left as they are; rows of random light and random greys, and of a few values.
TEST(RowFit, GivesStbsBoxFilterValueForValue) {
    const int sides[] = {1, 2, 3, 5, 7, 8, 13, 64, 65, 100, 131, 262, 263, 641};
    const int scaled[] = {1, 2, 3, 41, 64, 80, 85, 131, 300};
    std::mt19937 random(35);
    std::uniform_real_distribution<float> light(0.0f, 1.0f);
    for (const int width : sides)
        for (const int height : sides)
            for (const int toWidth : scaled)
                for (const int toHeight : scaled) {
                    // Some of the largest pairs only, to keep the run short.
                    if (width * height > 20000 && (toWidth + toHeight) % 4 != 0) continue;
                    const FitSize size{toWidth, toHeight};
                    const std::size_t count = static_cast<std::size_t>(width) * height;
                    std::vector<float> values(count);
                    std::vector<uint8_t> greys(count);
                    const bool few = (width + height + toWidth) % 2 == 0;
                    for (std::size_t p = 0; p < count; ++p) {
                        values[p] = few ? static_cast<float>(random() % 3) / 2 : light(random);
                        greys[p] = static_cast<uint8_t>(few ? (random() % 2) * 255 : random());
                    }
                    RowFit lightFit(width, height, size);
                    RowFit greyFit(width, height, size);
                    for (int y = 0; y < height; ++y) {
                        lightFit.AddRow(values.data() + static_cast<std::size_t>(y) * width);
                        greyFit.AddGreyRow(greys.data() + static_cast<std::size_t>(y) * width);
                    }
                    const LightImage fitted = lightFit.TakeLight();
                    const GreyImage fittedGrey = greyFit.TakeGrey();
                    ASSERT_EQ(fitted.width, toWidth);
                    ASSERT_EQ(fitted.height, toHeight);
                    ASSERT_EQ(fittedGrey.width, toWidth);
                    ASSERT_EQ(fittedGrey.height, toHeight);
                    const bool same = toWidth == width && toHeight == height;
                    ASSERT_EQ(
                        FirstDifference(fitted.light,
                                        same ? values : StbBoxLight(values, width, height, size)),
                        -1)
                        << width << "x" << height << " to " << toWidth << "x" << toHeight;
                    ASSERT_EQ(
                        FirstDifference(fittedGrey.value,
                                        same ? greys : StbBoxGrey(greys, width, height, size)),
                        -1)
                        << width << "x" << height << " to " << toWidth << "x" << toHeight;
                }
}

// Photos' own sizes fitted to the screens, as the converter fits them: the whole picture, and
// the 1/2, 1/4 and 1/8 a JPEG reader decodes at.
TEST(RowFit, GivesStbsValuesForPhotosFittedToTheScreens) {
    std::mt19937 random(48);
    std::uniform_real_distribution<float> light(0.0f, 1.0f);
    const FitSize photos[] = {{4032, 3024}, {504, 378}, {1008, 756}, {3024, 4032}, {1600, 1200}};
    for (const FitSize photo : photos)
        for (const FitSize limit : {FitSize{131, 64}, FitSize{131, 80}}) {
            const FitSize size = FittedSize(photo.width, photo.height, limit);
            std::vector<float> values(static_cast<std::size_t>(photo.width) * photo.height);
            for (float& value : values) value = light(random);
            RowFit fit(photo.width, photo.height, size);
            for (int y = 0; y < photo.height; ++y)
                fit.AddRow(values.data() + static_cast<std::size_t>(y) * photo.width);
            EXPECT_EQ(FirstDifference(fit.TakeLight().light,
                                      StbBoxLight(values, photo.width, photo.height, size)),
                      -1)
                << photo.width << "x" << photo.height << " to " << size.width << "x" << size.height;
        }
}

TEST(Fit, SizesKeepTheAspect) {
    struct Case {
        int width, height;
        FitSize limit;
        FitSize fitted;
    };
    const Case cases[] = {
        {4000, 3000, {131, 64}, {85, 64}},  // height first: 4000 * 64 / 3000 = 85.3
        {640, 480, {131, 64}, {85, 64}},
        {640, 200, {131, 64}, {131, 41}},  // width first: 200 * 131 / 640 = 40.9
        {262, 128, {131, 64}, {131, 64}},  // exactly twice
        {131, 64, {131, 64}, {131, 64}},   // already inside: as it is
        {20, 10, {131, 64}, {20, 10}},     // smaller: never enlarged
        {10000, 10, {131, 80}, {131, 1}},  // a thin strip keeps one row
        {3, 5000, {131, 80}, {1, 80}},
        {132, 64, {131, 64}, {131, 64}},  // 63.5 rounds up
    };
    for (const Case& c : cases) {
        const FitSize size = FittedSize(c.width, c.height, c.limit);
        EXPECT_EQ(size.width, c.fitted.width) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.fitted.height) << c.width << "x" << c.height;
    }
}

TEST(Fit, AveragesTheAreaEachPixelCovers) {
    // 262 x 128: black columns 0..130, white 131..261, and a checkerboard in the bottom rows.
    GreyImage picture{262, 128, {}};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 262; ++x) {
            const bool white = y < 120 ? x >= 131 : (x + y) % 2 == 1;
            picture.value.push_back(white ? 255 : 0);
        }
    const GreyImage fitted = FitGreyImage(picture, {131, 64});
    ASSERT_EQ(fitted.width, 131);
    ASSERT_EQ(fitted.height, 64);
    auto at = [&](int x, int y) { return fitted.value[static_cast<std::size_t>(y) * 131 + x]; };
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(at(0, y), 0);
        EXPECT_EQ(at(64, y), 0);
        EXPECT_NEAR(at(65, y), 128, 1);  // half black (column 130), half white (131)
        EXPECT_EQ(at(66, y), 255);
        EXPECT_EQ(at(130, y), 255);
    }
    for (int x = 0; x < 131; ++x) EXPECT_NEAR(at(x, 62), 128, 1) << x;  // the checkerboard
}

TEST(Fit, ALargePhotoLikeRampFallsToItsMean) {
    // A 4000 x 3000 horizontal ramp: each fitted column is the mean of the columns it covers.
    GreyImage ramp{4000, 3000, {}};
    ramp.value.resize(4000u * 3000u);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            ramp.value[static_cast<std::size_t>(y) * 4000 + x] =
                static_cast<uint8_t>(x * 256 / 4000);
    const GreyImage fitted = FitGreyImage(ramp, {131, 64});
    ASSERT_EQ(fitted.width, 85);
    ASSERT_EQ(fitted.height, 64);
    for (int x = 1; x < 84; ++x) {
        const double mean = (x + 0.5) * 4000.0 / 85.0 * 256.0 / 4000.0;
        EXPECT_NEAR(fitted.value[static_cast<std::size_t>(30) * 85 + x], mean, 1.5) << x;
    }
}

TEST(Fit, LeavesAPictureInsideAsItIs) {
    GreyImage small{3, 2, {0, 10, 20, 30, 40, 255}};
    const GreyImage fitted = FitGreyImage(small, {131, 64});
    EXPECT_EQ(fitted.width, 3);
    EXPECT_EQ(fitted.height, 2);
    EXPECT_EQ(fitted.value, small.value);
}

}  // namespace
