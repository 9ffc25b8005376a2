// Dither.cpp — error diffusion over three rows of error kept in sixteenths of a brightness step,
// so that both kernels' weights are whole numbers and no error is lost to rounding on the way.
#include "tone/Dither.h"

#include <algorithm>
#include <array>

#include "grob/GrobLevels.h"

namespace {

struct Weight {
    int ahead;  // columns in the direction of the row's walk
    int down;   // rows below
    int sixteenths;
};

constexpr std::array<Weight, 4> FloydSteinbergWeights = {{
    {1, 0, 7},
    {-1, 1, 3},
    {0, 1, 5},
    {1, 1, 1},
}};

constexpr std::array<Weight, 6> AtkinsonWeights = {{
    {1, 0, 2},
    {2, 0, 2},
    {-1, 1, 2},
    {0, 1, 2},
    {1, 1, 2},
    {0, 2, 2},
}};

constexpr int Margin = 2;  // columns of error on each side that fall off the picture

// Division by 16 rounded to nearest, halves away from zero.
int Sixteenths(int amount) {
    return (amount >= 0 ? amount + 8 : amount - 8) / 16;
}

template <std::size_t Count>
std::vector<uint8_t> Diffuse(const GreyImage& image, const std::array<Weight, Count>& weights,
                             int bitmaps, int threshold) {
    const int width = image.width;
    const std::size_t span = static_cast<std::size_t>(width) + 2 * Margin;
    // Error of this row and the two below, in sixteenths, rotated as the rows go by.
    std::vector<int> error(3 * span, 0);
    std::vector<uint8_t> levels(static_cast<std::size_t>(width) * image.height);
    const int shift = 128 - threshold;
    for (int y = 0; y < image.height; ++y) {
        int* rows[3];
        for (int k = 0; k < 3; ++k) rows[k] = error.data() + ((y + k) % 3) * span + Margin;
        const bool forward = y % 2 == 0;
        for (int step = 0; step < width; ++step) {
            const int x = forward ? step : width - 1 - step;
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const int wanted = image.value[at] + shift + Sixteenths(rows[0][x]);
            // The nearest level: black or white, or of four or eight greys the one whose grey is
            // nearest.
            int level = wanted < 128 ? 0 : 3;
            if (bitmaps == 2)
                level = wanted <= 42 ? 0 : wanted >= 213 ? 3 : (wanted * 3 + 127) / 255;
            if (bitmaps == 3) level = std::clamp((std::max(wanted, 0) * 7 + 127) / 255, 0, 7);
            const int shown = GrobLevelShownGrey(bitmaps, level);
            levels[at] = static_cast<uint8_t>(level);
            const int rest = wanted - shown;
            for (const Weight& weight : weights) {
                const int column = forward ? x + weight.ahead : x - weight.ahead;
                rows[weight.down][column] += rest * weight.sixteenths;
            }
        }
        // The row just done becomes the row two below: clear it.
        int* done = rows[0] - Margin;
        for (std::size_t k = 0; k < span; ++k) done[k] = 0;
    }
    return levels;
}

}  // namespace

std::vector<uint8_t> DiffuseError(const GreyImage& image, DitherMethod method, int bitmaps,
                                  int threshold) {
    if (method == DitherMethod::Atkinson)
        return Diffuse(image, AtkinsonWeights, bitmaps, threshold);
    return Diffuse(image, FloydSteinbergWeights, bitmaps, threshold);
}
