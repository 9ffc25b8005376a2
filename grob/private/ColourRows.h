// ColourRows.h — the colour rule of the object's bitmaps, and a row of colour indices packed into
// a row of the object, for the object's construction and the streaming text writer.
#pragma once

#include <cstdint>

// Which colour indices give set pixels in each bitmap, as bit masks over the indices.
constexpr uint32_t MonoSetColours = 1u << 0;
constexpr uint32_t FirstGreySetColours = (1u << 0) | (1u << 1);
constexpr uint32_t SecondGreySetColours = (1u << 0) | (1u << 2);

// The bit masks of the object's bitmaps, top first, and how many there are.
struct BitmapColours {
    uint32_t sets[2] = {MonoSetColours, 0};
    int count = 1;
};
BitmapColours ColoursOfBitmaps(bool grey);

// Packs rows of colour indices into rows of the object (see Grob): a pixel is set when its colour
// is one of the bitmap's set colours.
class ColourRowPacker {
public:
    explicit ColourRowPacker(uint32_t setColours);
    // Packs colours[0..width-1] into bytes[0..GrobRowBytes(width)-1]. `bytes` may be `colours`
    // itself: byte b is written after colours[8b..8b+7] are read.
    void Pack(const uint8_t* colours, int width, uint8_t* bytes) const;

private:
    uint32_t setColours_;
    uint8_t pairs_[16][16] = {};  // the bits of two columns, by their two colour indices
};
