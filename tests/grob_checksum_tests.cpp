// grob_checksum_tests.cpp — the size and checksum BYTES shows, against a CRC written apart from the
// program's (bit by bit, the reflected CCITT polynomial 8408h, four bits a nibble, low bit first)
// and against objects worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "grob/Grob.h"
#include "grob/GrobChecksum.h"
#include "tests/support/NibbleCrc.h"

namespace {

// The object's nibbles in memory, each 5-nibble field low nibble first, then each byte's low
// nibble before its high one.
std::vector<unsigned> ObjectNibbles(const Grob& grob) {
    std::vector<unsigned> nibbles;
    const auto field = [&](uint32_t value) {
        for (int k = 0; k < 5; ++k) nibbles.push_back((value >> (4 * k)) & 0xF);
    };
    const std::size_t rowBytes = (static_cast<std::size_t>(grob.width) + 7) / 8;
    field(0x02B1E);
    field(static_cast<uint32_t>(15 + 2 * rowBytes * grob.height));
    field(static_cast<uint32_t>(grob.height));
    field(static_cast<uint32_t>(grob.width));
    for (uint8_t byte : grob.bits) {
        nibbles.push_back(byte & 0xF);
        nibbles.push_back(byte >> 4);
    }
    return nibbles;
}

Grob Object(int width, int height, std::vector<uint8_t> bits) {
    Grob grob = Grob::Clear(width, height);
    grob.bits = std::move(bits);
    return grob;
}

// By hand, from crc = 0, step crc = (crc >> 4) ^ (((crc ^ n) & F) * 1081h):
//  GROB 1 1 00, nibbles E 1 B 2 0 | 1 1 0 0 0 | 1 0 0 0 0 | 1 0 0 0 0 | 0 0:
//    E: 0 ^ E*1081 = E70E;  1: 0E70 ^ (E^1=F)*1081 = 0E70 ^ F78F = F9FF;  B: 0F9F ^ 4*1081 = 4D9B;
//    2: 04D9 ^ 9*1081 = 9050;  0: 0905;  ... the twenty-two steps end on 30CC.
//  GROB 1 1 10 differs in its second-last nibble: from 4721, 1: 0472 ^ 0 = 0472; 0: 0047 ^ 2*1081
//    = 2145.
//  GROB 8 2 FF81 (length 19 = 13h): ... F F 1 8 end on 5CDF.
struct HandCase {
    int width;
    int height;
    std::vector<uint8_t> bits;
    uint16_t checksum;
    std::size_t bytes;
};

TEST(GrobChecksum, ObjectsWorkedOutByHand) {
    const HandCase cases[] = {
        {1, 1, {0x00}, 0x30CC, 11},
        {1, 1, {0x01}, 0x2145, 11},
        {8, 2, {0xFF, 0x81}, 0x5CDF, 12},
    };
    for (const HandCase& c : cases) {
        const Grob grob = Object(c.width, c.height, c.bits);
        EXPECT_EQ(GrobChecksum(grob), c.checksum) << c.width << "x" << c.height;
        EXPECT_EQ(GrobObjectBytes(c.width, c.height), c.bytes);
    }
    EXPECT_EQ(GrobChecksumText(0x30CC), "#30CCh");
    EXPECT_EQ(GrobChecksumText(0x00AB), "#00ABh");
}

TEST(GrobChecksum, AgreesWithABitwiseCrcOnScreensAndOddSizes) {
    // The calculator's screen, an odd width, a four-grey screen and one past a nibble's count.
    const int sizes[][2] = {{131, 64}, {13, 7}, {131, 128}, {4096, 2}, {1, 300}};
    uint32_t seed = 7;
    for (const auto& size : sizes) {
        Grob grob = Grob::Clear(size[0], size[1]);
        for (int y = 0; y < grob.height; ++y)
            for (int x = 0; x < grob.width; ++x) {
                seed = seed * 1103515245u + 12345u;
                grob.SetPixel(x, y, (seed >> 16) & 1);
            }
        EXPECT_EQ(GrobChecksum(grob), NibbleCrc(ObjectNibbles(grob))) << size[0] << "x" << size[1];
        EXPECT_EQ(GrobObjectNibbles(grob.width, grob.height), ObjectNibbles(grob).size());
    }
    // A full screen: 17 bytes a row, 64 rows and the four fields.
    EXPECT_EQ(GrobObjectBytes(131, 64), 1098u);
}

}  // namespace
