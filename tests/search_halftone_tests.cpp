// search_halftone_tests.cpp — the search-based halftone: the screen's light kept on flat shades,
// exact answers left alone, and a lower visible error than error diffusion by a blur and
// lightness computed here, apart from the program's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tone/SearchHalftone.h"

namespace {

const float Mono[] = {0.0f, 1.0f};
const float FourGreys[] = {0.0f, 1.0f / 3, 2.0f / 3, 1.0f};

LightImage Flat(int width, int height, float light) {
    return {width, height, std::vector<float>(static_cast<std::size_t>(width) * height, light)};
}

// A ramp from black at the left to white at the right, with a soft bright disc.
LightImage Scene(int width, int height) {
    LightImage image = Flat(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float dx = x - width * 0.7f, dy = y - height * 0.4f;
            const float disc = std::exp(-(dx * dx + dy * dy) / 120.0f);
            image.light[static_cast<std::size_t>(y) * width + x] =
                std::fmin(1.0f, static_cast<float>(x) / (width - 1) * 0.8f + 0.5f * disc);
        }
    return image;
}

float MeanLight(const std::vector<uint8_t>& levels, const float* light) {
    double sum = 0;
    for (uint8_t level : levels) sum += light[level];
    return static_cast<float>(sum / levels.size());
}

double Lightness(double y) {
    return y > 216.0 / 24389 ? 116 * std::cbrt(y) - 16 : 24389.0 / 27 * y;
}

// The mean squared difference of CIE L* after a Gaussian blur of one pixel (edges repeated),
// written out directly over the whole kernel.
double VisibleError(const LightImage& target, const std::vector<uint8_t>& levels,
                    const float* light) {
    double total = 0;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            double shown = 0, wanted = 0, weights = 0;
            for (int v = -3; v <= 3; ++v)
                for (int u = -3; u <= 3; ++u) {
                    const int px = std::min(std::max(x + u, 0), target.width - 1);
                    const int py = std::min(std::max(y + v, 0), target.height - 1);
                    const double w = std::exp(-(u * u + v * v) / 2.0);
                    const std::size_t at = static_cast<std::size_t>(py) * target.width + px;
                    shown += w * light[levels[at]];
                    wanted += w * target.light[at];
                    weights += w;
                }
            const double d = Lightness(shown / weights) - Lightness(wanted / weights);
            total += d * d;
        }
    return total / (static_cast<double>(target.width) * target.height);
}

TEST(SearchHalftone, FlatShadesKeepTheirLight) {
    struct Case {
        const float* levels;
        int count;
        float light;
    };
    const Case cases[] = {{Mono, 2, 0.04f},    {Mono, 2, 0.18f},     {Mono, 2, 0.5f},
                          {Mono, 2, 0.8f},     {FourGreys, 4, 0.1f}, {FourGreys, 4, 0.5f},
                          {FourGreys, 4, 0.9f}};
    for (const Case& c : cases) {
        const LightImage image = Flat(64, 32, c.light);
        std::vector<uint8_t> levels = DiffuseLight(image, c.levels, c.count);
        EXPECT_NEAR(MeanLight(levels, c.levels), c.light, 0.01f) << "diffused " << c.light;
        // The search weighs the dots' noise against the mean in lightness and aims a little
        // lighter below the first level, so the shadows lighten by some L* (the deepest most);
        // mixing code values in place of light would miss by 20 L* and more.
        SearchHalftone(image, c.levels, c.count, levels);
        EXPECT_NEAR(Lightness(MeanLight(levels, c.levels)), Lightness(c.light), 12.0)
            << "searched " << c.light;
        const std::vector<uint8_t> searched = SearchLevels(image, c.levels, c.count);
        EXPECT_NEAR(Lightness(MeanLight(searched, c.levels)), Lightness(c.light), 12.0)
            << "searched from the aim " << c.light;
    }
}

TEST(SearchHalftone, ExactAnswersStayAsTheyAre) {
    // Black and white, a level of four greys, and a checkerboard that is its own best halftone.
    struct Case {
        const float* levels;
        int count;
        float light;
        int level;
    };
    for (const Case& c : {Case{Mono, 2, 0.0f, 0}, Case{Mono, 2, 1.0f, 1},
                          Case{FourGreys, 4, 1.0f / 3, 1}, Case{FourGreys, 4, 1.0f, 3}}) {
        const LightImage image = Flat(20, 9, c.light);
        std::vector<uint8_t> levels = DiffuseLight(image, c.levels, c.count);
        SearchHalftone(image, c.levels, c.count, levels);
        for (uint8_t level : levels) ASSERT_EQ(level, c.level) << c.light;
    }
    LightImage board = Flat(16, 16, 0);
    std::vector<uint8_t> levels(board.light.size());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) levels[y * 16 + x] = (x + y) % 2;
    for (std::size_t n = 0; n < levels.size(); ++n) board.light[n] = levels[n];
    const std::vector<uint8_t> start = levels;
    SearchHalftone(board, Mono, 2, levels);
    EXPECT_EQ(levels, start);
}

// The picture's light as the search aims at it.
LightImage Aimed(const LightImage& image, const float* levelLight) {
    LightImage aimed = image;
    for (float& light : aimed.light) light = HalftoneAim(light, levelLight[1]);
    return aimed;
}

TEST(SearchHalftone, LowersTheVisibleErrorOfErrorDiffusion) {
    for (const auto& [levelLight, count] : {std::pair{Mono, 2}, std::pair{FourGreys, 4}}) {
        const LightImage image = Scene(131, 64);
        const LightImage aimed = Aimed(image, levelLight);
        std::vector<uint8_t> levels = DiffuseLight(image, levelLight, count);
        const double before = VisibleError(aimed, levels, levelLight);
        SearchHalftone(image, levelLight, count, levels);
        const double after = VisibleError(aimed, levels, levelLight);
        EXPECT_LT(after, 0.85 * before) << count << " levels";
        for (uint8_t level : levels) ASSERT_LT(level, count);
        // The default halftone, which starts from the aim's own diffusion, does as well.
        const std::vector<uint8_t> searched = SearchLevels(image, levelLight, count);
        ASSERT_EQ(searched.size(), levels.size());
        EXPECT_LT(VisibleError(aimed, searched, levelLight), 0.85 * before) << count << " levels";
        for (uint8_t level : searched) ASSERT_LT(level, count);
    }
}

TEST(SearchHalftone, AimsALittleLighterOnlyBelowTheFirstLevel) {
    // Black, the levels and everything above the first level are aimed at as they are.
    for (const float light : {0.0f, 1.0f / 3, 0.5f, 2.0f / 3, 1.0f})
        EXPECT_EQ(HalftoneAim(light, FourGreys[1]), light) << light;
    EXPECT_EQ(HalftoneAim(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(HalftoneAim(1.0f, 1.0f), 1.0f);
    // Below it, lighter by a few L* at the most, and in the same order as the picture.
    for (const float first : {1.0f, FourGreys[1]}) {
        float last = 0;
        for (const float share : {0.01f, 0.05f, 0.2f, 0.5f, 0.8f, 0.95f}) {
            const float light = share * first, aim = HalftoneAim(light, first);
            EXPECT_GT(aim, last) << light;
            EXPECT_GT(aim, light) << light;
            EXPECT_LT(aim, first) << light;
            EXPECT_LT(Lightness(aim) - Lightness(light), 8.0) << light;
            last = aim;
        }
    }
}

TEST(SearchHalftone, ThinAndSinglePixelPictures) {
    for (const auto& [width, height] :
         {std::pair{1, 1}, std::pair{1, 40}, std::pair{40, 1}, std::pair{2, 3}, std::pair{0, 0}}) {
        const LightImage image = Flat(width, height, 0.3f);
        std::vector<uint8_t> levels = DiffuseLight(image, Mono, 2);
        SearchHalftone(image, Mono, 2, levels);
        const std::vector<uint8_t> searched = SearchLevels(image, Mono, 2);
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(width) * height);
        ASSERT_EQ(searched.size(), levels.size());
        if (width * height >= 40) {
            EXPECT_NEAR(MeanLight(levels, Mono), HalftoneAim(0.3f, Mono[1]), 0.05f);
            EXPECT_NEAR(MeanLight(searched, Mono), HalftoneAim(0.3f, Mono[1]), 0.05f);
        }
    }
}

}  // namespace
