// TestPicture.cpp — small 16-colour pictures drawn in tests as rows of picture characters, and a
// plain 4-plane PCX encoder for them.
#include "tests/support/TestPicture.h"

#include <algorithm>

#include "tests/support/AsciiPicture.h"

void StandardPalette(uint8_t palette[16][3]) {
    static const uint8_t Ega[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
    for (int n = 0; n < 16; ++n)
        for (int c = 0; c < 3; ++c) palette[n][c] = Ega[n][c];
}

TestPicture TestPicture::FromRows(const std::vector<std::string>& rows, int width, int height,
                                  uint8_t fill) {
    TestPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<size_t>(width) * height, fill);
    StandardPalette(picture.palette);
    for (size_t y = 0; y < rows.size() && static_cast<int>(y) < height; ++y)
        for (size_t x = 0; x < rows[y].size() && static_cast<int>(x) < width; ++x)
            picture.at(static_cast<int>(x), static_cast<int>(y)) = ColourOfChar(rows[y][x]);
    return picture;
}

static void PutWord(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Run-length codes one plane line: runs of up to 63, single bytes of C0h and up as a run of 1.
static void EncodePlaneLine(std::vector<uint8_t>& out, const std::vector<uint8_t>& line) {
    size_t k = 0;
    while (k < line.size()) {
        uint8_t value = line[k];
        size_t run = 1;
        while (k + run < line.size() && line[k + run] == value && run < 63) ++run;
        if (run > 1 || value >= 0xC0) {
            out.push_back(static_cast<uint8_t>(0xC0 | run));
            out.push_back(value);
        } else {
            out.push_back(value);
        }
        k += run;
    }
}

std::vector<uint8_t> EncodePcx(const TestPicture& picture) {
    int bytesPerLine = (picture.width + 7) / 8;
    bytesPerLine += bytesPerLine % 2;
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version
    out[2] = 1;   // run-length coded
    out[3] = 1;   // bits per pixel and plane
    PutWord(out, 4, 0);
    PutWord(out, 6, 0);
    PutWord(out, 8, picture.width - 1);
    PutWord(out, 10, picture.height - 1);
    PutWord(out, 12, 96);
    PutWord(out, 14, 96);
    for (int n = 0; n < 16; ++n)
        for (int c = 0; c < 3; ++c) out[16 + 3 * n + c] = picture.palette[n][c];
    out[65] = 4;
    PutWord(out, 66, bytesPerLine);
    PutWord(out, 68, 1);  // colour palette
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
    for (int y = 0; y < picture.height; ++y) {
        for (int plane = 0; plane < 4; ++plane) {
            std::fill(line.begin(), line.end(), 0);
            for (int x = 0; x < picture.width; ++x) {
                uint8_t colour = picture.pixels[static_cast<size_t>(y) * picture.width + x];
                if ((colour >> plane) & 1) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            EncodePlaneLine(out, line);
        }
    }
    return out;
}
