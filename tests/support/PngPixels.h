// PngPixels.h — test support: a PNG file read back through libpng's own reader as 8-bit RGB, to
// check what our writer wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture as rows of red, green, blue bytes.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// Reads the PNG file at `path` as 8-bit RGB; false (and `picture` empty) when libpng refuses it.
bool ReadPngPixels(const std::string& path, RgbPicture& picture);
