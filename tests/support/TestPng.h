// TestPng.h — test support: PNG files of every colour type and bit depth written with libpng's
// own writer from samples held in the test.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

// What a test PNG holds: samples as libpng takes them for that type and depth, one row after
// the other, channel by channel (depths under 8 are packed by EncodePng).
struct PngLayout {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<int> samples;
    std::vector<png_color> palette;  // palette pictures
    std::vector<png_byte> paletteAlpha;
    bool colourKey = false;  // tRNS colour key for grey or RGB
    png_color_16 key = {};
    bool interlaced = false;
};

// A layout of that size, type, depth and samples, with no palette or transparency.
PngLayout Layout(int width, int height, int colourType, int bitDepth, std::vector<int> samples);

// The PNG file of the layout.
std::vector<uint8_t> EncodePng(const PngLayout& layout);
