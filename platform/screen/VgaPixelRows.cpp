// VgaPixelRows.cpp — the pixel read for a run of a row: the colour indices of eight pixels at a
// time from the four planes, for readers of large areas (the GROB writer).
#include <bit>
#include <cstring>

#include "platform/Machine.h"

namespace {

// Spread[b]: the eight bits of b, leftmost first, as eight bytes of 0 or 1.
struct SpreadTable {
    uint64_t spread[256] = {};
    constexpr SpreadTable() {
        for (int b = 0; b < 256; ++b)
            for (int bit = 0; bit < 8; ++bit)
                if ((b & (0x80 >> bit)) != 0) spread[b] |= uint64_t{1} << (8 * bit);
    }
};
constexpr SpreadTable Spread;

}  // namespace

void ReadPixelRow(int x, int y, int count, uint8_t* colours) {
    if (count <= 0) return;
    // Whole bytes of the screen inside the run: columns first..last-1, both multiples of 8.
    int first = x < 0 ? 0 : (x + 7) & ~7;
    int last = (x + count < ScreenWidth ? x + count : ScreenWidth) & ~7;
    if (y < 0 || y >= ScreenHeight || first >= last) first = last = x + count;
    for (int column = x; column < first; ++column) colours[column - x] = ReadPixel(column, y);
    const uint8_t* planes[4] = {Pc.vga.planes[0], Pc.vga.planes[1], Pc.vga.planes[2],
                                Pc.vga.planes[3]};
    const int row = y * BytesPerPlaneLine;
    for (int column = first; column < last; column += 8) {
        const int offset = row + (column >> 3);
        const uint64_t eight =
            Spread.spread[planes[0][offset]] | Spread.spread[planes[1][offset]] << 1 |
            Spread.spread[planes[2][offset]] << 2 | Spread.spread[planes[3][offset]] << 3;
        uint8_t* out = colours + (column - x);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &eight, 8);  // the first pixel is the lowest byte
        } else {
            for (int bit = 0; bit < 8; ++bit) out[bit] = static_cast<uint8_t>(eight >> (8 * bit));
        }
    }
    for (int column = last > first ? last : first; column < x + count; ++column)
        colours[column - x] = ReadPixel(column, y);
}
