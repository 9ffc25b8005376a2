// MakePhoto.cpp — draws a photo-like picture of any size (sky, sun, rolling hills, a shaded ball
// and its shadow, grainy ground: smooth shades everywhere) and writes it as a binary PPM, for the
// converter's photo examples and benchmarks, or as a PNG file when OUTPUT ends in .png (the
// photo the package installs). The seed moves the hills, the ball and the grain.
//
// usage: make_photo WIDTH HEIGHT SEED OUTPUT.ppm|OUTPUT.png
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "png/PngWriter.h"

namespace {

// A small fast hash of integers to 0..1, for the grain and the hills' ripples.
double Noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

uint8_t Channel(double value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: make_photo WIDTH HEIGHT SEED OUTPUT.ppm|OUTPUT.png\n", stderr);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const auto seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    if (width < 1 || height < 1 || width > 20000 || height > 20000) {
        std::fputs("make_photo: WIDTH and HEIGHT must be 1 to 20000\n", stderr);
        return 2;
    }
    const double phase = Noise(seed, 1, 7) * 6.283;
    const double ballX = 0.25 + 0.5 * Noise(seed, 2, 7);
    const double ballR = 0.10 + 0.06 * Noise(seed, 3, 7);
    const double sunX = 0.15 + 0.7 * Noise(seed, 4, 7);

    // A PPM file is written row by row (the benchmarks' photos are large); a PNG file from the
    // whole picture.
    const std::string_view outputName = argv[4];
    const bool png = outputName.size() > 4 && outputName.substr(outputName.size() - 4) == ".png";
    std::vector<uint8_t> picture;
    std::FILE* out = nullptr;
    if (png) {
        picture.reserve(static_cast<std::size_t>(width) * height * 3);
    } else {
        out = std::fopen(argv[4], "wb");
        if (out == nullptr) {
            std::perror(argv[4]);
            return 1;
        }
        std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    }
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
    const double aspect = static_cast<double>(width) / height;
    for (int y = 0; y < height; ++y) {
        const double v = (y + 0.5) / height;  // 0 top .. 1 bottom
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            // Sky: deep blue above to pale at the horizon, with a glowing sun.
            double r = 0.35 + 0.45 * v, g = 0.55 + 0.35 * v, b = 0.95 - 0.1 * v;
            const double sunDistance = std::hypot((u - sunX) * aspect, v - 0.2);
            const double glow = std::exp(-sunDistance * 9.0);
            r += 0.6 * glow;
            g += 0.5 * glow;
            b += 0.2 * glow;
            if (sunDistance < 0.05) r = g = b = 1.0;
            // Two ranges of hills, the far one hazy.
            const double far = 0.50 + 0.06 * std::sin(u * 7.0 + phase) + 0.03 * std::sin(u * 19.0);
            const double near = 0.62 + 0.08 * std::sin(u * 4.0 - phase) + 0.02 * std::sin(u * 31.0);
            if (v > far) {
                const double shade = 0.55 + 0.25 * (v - far) / 0.3;
                r = 0.45 * shade + 0.25;
                g = 0.55 * shade + 0.25;
                b = 0.60 * shade + 0.25;
            }
            if (v > near) {
                // Grassy ground, darker to the front, with grain.
                const double depth = (v - near) / (1.0 - near);
                const double grain =
                    Noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
                const double light = 0.75 - 0.45 * depth + 0.12 * (grain - 0.5);
                r = 0.35 * light;
                g = 0.75 * light;
                b = 0.25 * light;
                // The ball's soft shadow on the ground.
                const double shadow =
                    std::hypot((u - ballX - 0.05) * aspect / 1.8, (v - 0.86) * 4.0) / ballR;
                if (shadow < 1.0) {
                    const double dim = 0.45 + 0.55 * shadow * shadow;
                    r *= dim;
                    g *= dim;
                    b *= dim;
                }
            }
            // A red ball lit from the sun's side.
            const double dx = (u - ballX) * aspect / ballR;
            const double dy = (v - 0.72) / ballR;
            if (dx * dx + dy * dy < 1.0) {
                const double dz = std::sqrt(1.0 - dx * dx - dy * dy);
                const double lx = sunX < ballX ? -0.5 : 0.5;
                const double lambert = std::max(0.0, lx * dx - 0.6 * dy + 0.62 * dz);
                const double highlight = std::pow(std::max(0.0, lambert), 30.0);
                r = 0.1 + 0.85 * lambert + 0.4 * highlight;
                g = 0.05 + 0.15 * lambert + 0.4 * highlight;
                b = 0.05 + 0.12 * lambert + 0.4 * highlight;
            }
            uint8_t* pixel = row.data() + 3 * static_cast<std::size_t>(x);
            pixel[0] = Channel(r);
            pixel[1] = Channel(g);
            pixel[2] = Channel(b);
        }
        if (png) {
            picture.insert(picture.end(), row.begin(), row.end());
        } else {
            std::fwrite(row.data(), 1, row.size(), out);
        }
    }
    if (png) {
        std::string error;
        if (WritePngFile(argv[4], picture.data(), width, height, error)) return 0;
        std::fprintf(stderr, "make_photo: cannot write %s: %s\n", argv[4], error.c_str());
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
