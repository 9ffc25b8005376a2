// NibbleCrc.h — the calculator's checksum worked out apart from the program's, for the tests that
// check the size and checksum BYTES shows.
#pragma once

#include <cstdint>
#include <vector>

// The CRC of the calculator's circuit over nibbles, one bit at a time: the reflected CCITT
// polynomial 8408h, the low bit of each nibble first, from 0.
inline uint16_t NibbleCrc(const std::vector<unsigned>& nibbles) {
    uint16_t crc = 0;
    for (unsigned nibble : nibbles)
        for (int bit = 0; bit < 4; ++bit) {
            const bool low = ((crc ^ (nibble >> bit)) & 1) != 0;
            crc = static_cast<uint16_t>((crc >> 1) ^ (low ? 0x8408 : 0));
        }
    return crc;
}
