// TestPicture.h — test support: small 16-colour pictures drawn in tests as rows of picture
// characters, and a plain 4-plane PCX encoder for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 16-colour picture drawn in the test: `rows` of picture characters
// (tests/support/AsciiPicture.h, a colour index per pixel), padded with colour `fill` to `width` x
// `height`.
struct TestPicture {
    int width = 640;
    int height = 480;
    std::vector<uint8_t> pixels;  // width * height colour indices
    uint8_t palette[16][3] = {};  // header colour map, 8-bit components
    static TestPicture FromRows(const std::vector<std::string>& rows, int width = 640,
                                int height = 480, uint8_t fill = 15);
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Encodes as a 4-plane PCX (version 5, RLE) with BytesPerLine = ceil(width / 8) rounded up to even.
std::vector<uint8_t> EncodePcx(const TestPicture& picture);

// The standard EGA palette as 8-bit header colours (colour 0 black, 15 white).
void StandardPalette(uint8_t palette[16][3]);
