// Grob.cpp — the object's pixels, its construction from a picture of colour indices, and the
// choice between the two transfer forms when a file is read.
#include "grob/Grob.h"

#include "grob/GrobBinary.h"
#include "grob/GrobText.h"
#include "grob/private/ColourRows.h"

Grob Grob::Clear(int width, int height) {
    Grob grob;
    grob.width = width;
    grob.height = height;
    grob.bits.assign(GrobRowBytes(width) * static_cast<std::size_t>(height), 0);
    return grob;
}

void Grob::SetPixel(int x, int y, bool set) {
    uint8_t& byte = Row(y)[x / 8];
    const auto bit = static_cast<uint8_t>(1u << (x % 8));
    byte = static_cast<uint8_t>(set ? byte | bit : byte & ~bit);
}

BitmapColours ColoursOfBitmaps(int bitmaps) {
    BitmapColours colours;
    colours.count = bitmaps;
    for (int n = 0; n < bitmaps; ++n) colours.sets[n] = GrobBitmapSetColours(bitmaps, n);
    return colours;
}

ColourRowPacker::ColourRowPacker(uint32_t setColours) : setColours_(setColours) {
    for (int left = 0; left < 16; ++left)
        for (int right = 0; right < 16; ++right)
            pairs_[left][right] = static_cast<uint8_t>(((setColours >> left) & 1u) |
                                                       ((setColours >> right) & 1u) << 1);
}

void ColourRowPacker::Pack(const uint8_t* colours, int width, uint8_t* bytes) const {
    int x = 0;
    std::size_t b = 0;
    for (; x + 8 <= width; x += 8, ++b) {
        const uint8_t* c = colours + x;
        bytes[b] = static_cast<uint8_t>(
            pairs_[c[0] & 15][c[1] & 15] | pairs_[c[2] & 15][c[3] & 15] << 2 |
            pairs_[c[4] & 15][c[5] & 15] << 4 | pairs_[c[6] & 15][c[7] & 15] << 6);
    }
    if (x < width) {
        unsigned last = 0;
        for (int k = 0; x + k < width; ++k)
            last |= ((setColours_ >> (colours[x + k] & 15)) & 1u) << k;
        bytes[b] = static_cast<uint8_t>(last);
    }
}

Grob GrobOfColours(int width, int height, int bitmapCount, const GrobColourRows& rows) {
    const BitmapColours bitmaps = ColoursOfBitmaps(bitmapCount);
    const ColourRowPacker packers[GrobMaxBitmaps] = {ColourRowPacker(bitmaps.sets[0]),
                                                     ColourRowPacker(bitmaps.sets[1]),
                                                     ColourRowPacker(bitmaps.sets[2])};
    Grob grob = Grob::Clear(width, bitmaps.count * height);
    std::vector<uint8_t> colours(static_cast<std::size_t>(width), GrobClearColour);
    for (int y = 0; y < height; ++y) {
        rows(y, colours.data());
        for (int bitmap = 0; bitmap < bitmaps.count; ++bitmap)
            packers[bitmap].Pack(colours.data(), width, grob.Row(bitmap * height + y));
    }
    return grob;
}

bool StartsAsGrob(std::string_view bytes) {
    return StartsAsGrobText(bytes) || StartsAsBinaryGrob(bytes);
}

bool ParseGrobFile(std::string_view bytes, Grob& grob, std::string& error) {
    if (StartsAsBinaryGrob(bytes)) return ParseBinaryGrob(bytes, grob, error);
    return ParseGrobText(bytes, grob, error);
}

void InvertGrob(Grob& grob) {
    const std::size_t rowBytes = GrobRowBytes(grob.width);
    if (rowBytes == 0) return;
    const int lastBits = grob.width % 8;
    const auto lastMask = static_cast<uint8_t>(lastBits == 0 ? 0xFF : (1 << lastBits) - 1);
    for (int y = 0; y < grob.height; ++y) {
        uint8_t* row = grob.Row(y);
        for (std::size_t n = 0; n < rowBytes; ++n) row[n] = static_cast<uint8_t>(~row[n]);
        row[rowBytes - 1] &= lastMask;
    }
}
