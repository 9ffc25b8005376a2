// grob_rows_tests.cpp — the one-pass object writer: the same bytes as the object written whole,
// in both forms, monochrome and four greys, inverted or not, in pieces of any size, and whether
// any pixel is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grob/GrobBinary.h"
#include "grob/GrobRows.h"
#include "grob/GrobText.h"

namespace {

TEST(GrobRowWriter, WritesTheBytesOfTheWholeObjectInEitherForm) {
    struct Case {
        int width;
        int height;
    };
    // Widths around a byte's and a piece's edges; a height whose rows fill several pieces.
    const Case sizes[] = {{1, 1}, {7, 3}, {8, 2}, {9, 5}, {131, 64}, {640, 120}};
    for (const Case& size : sizes)
        for (const bool grey : {false, true})
            for (const bool binary : {false, true})
                for (const bool invert : {false, true}) {
                    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                                 (grey ? " grey" : "") + (binary ? " binary" : "") +
                                 (invert ? " inverted" : ""));
                    // Every colour index, in an order that is not the columns'.
                    auto colourAt = [](int x, int y) {
                        return static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
                    };
                    const GrobColourRows rows = [&](int row, uint8_t* colours) {
                        for (int x = 0; x < size.width; ++x) colours[x] = colourAt(x, row);
                    };
                    Grob whole = GrobOfColours(size.width, size.height, grey, rows);
                    if (invert) InvertGrob(whole);
                    std::string expected;
                    if (binary) {
                        const std::vector<uint8_t> bytes = EncodeBinaryGrob(whole);
                        expected.assign(bytes.begin(), bytes.end());
                    } else {
                        expected = GrobText(whole);
                    }
                    std::string written;
                    std::size_t pieces = 0;
                    GrobRowWriter writer(size.width, size.height, grey, binary, invert,
                                         [&](std::string_view piece) {
                                             written += piece;
                                             ++pieces;
                                         });
                    std::vector<uint8_t> colours(static_cast<std::size_t>(size.width));
                    for (int y = 0; y < size.height; ++y) {
                        rows(y, colours.data());
                        writer.AddRow(colours.data());
                    }
                    writer.Finish();
                    EXPECT_EQ(written, expected);
                    EXPECT_GE(pieces, 1u);
                    EXPECT_EQ(writer.Blank(), std::all_of(whole.bits.begin(), whole.bits.end(),
                                                          [](uint8_t b) { return b == 0; }));
                }
}

// Rows given as the plane lines of a picture of 1 bit a pixel (the leftmost pixel in the top bit)
// make the object their colour indices make: 1 to 4 planes, the row starting past the lines'
// first bytes, widths around a byte's and eight bytes' edges.
TEST(GrobRowWriter, PlaneLinesMakeTheObjectOfTheirColours) {
    for (const int planes : {1, 2, 3, 4})
        for (const int width : {1, 9, 64, 131})
            for (const std::size_t firstByte : {std::size_t{0}, std::size_t{3}})
                for (const bool grey : {false, true}) {
                    SCOPED_TRACE(std::to_string(planes) + " planes, width " +
                                 std::to_string(width) + ", from byte " +
                                 std::to_string(firstByte) + (grey ? ", grey" : ""));
                    const int height = 3;
                    const std::size_t lineBytes = firstByte + (width + 7) / 8 + 2;
                    std::string byColours;
                    std::string byPlanes;
                    GrobRowWriter colourWriter(width, height, grey, false, false,
                                               [&](std::string_view piece) { byColours += piece; });
                    GrobRowWriter planeWriter(width, height, grey, false, false,
                                              [&](std::string_view piece) { byPlanes += piece; });
                    for (int y = 0; y < height; ++y) {
                        // Every byte of the lines drawn, also those outside the row's pixels.
                        std::vector<uint8_t> lines(lineBytes * planes);
                        for (std::size_t n = 0; n < lines.size(); ++n)
                            lines[n] = static_cast<uint8_t>(n * 151 + y * 29 + 7);
                        std::vector<uint8_t> colours(static_cast<std::size_t>(width));
                        for (int x = 0; x < width; ++x)
                            for (int plane = 0; plane < planes; ++plane) {
                                const uint8_t byte = lines[plane * lineBytes + firstByte + x / 8];
                                colours[x] |=
                                    static_cast<uint8_t>(((byte >> (7 - x % 8)) & 1) << plane);
                            }
                        colourWriter.AddRow(colours.data());
                        planeWriter.AddPlaneRow(lines.data(), planes, lineBytes, firstByte);
                    }
                    colourWriter.Finish();
                    planeWriter.Finish();
                    EXPECT_EQ(byPlanes, byColours);
                    EXPECT_EQ(planeWriter.Blank(), colourWriter.Blank());
                }
}

TEST(GrobRowWriter, SaysWhenNoPixelIsSetInAnyBitmap) {
    // Colour 15 sets nothing; colour 1 only the first bitmap of four greys, 2 only the second.
    struct Case {
        uint8_t colour;
        bool grey;
        bool invert;
        bool blank;
    };
    const Case cases[] = {
        {15, false, false, true}, {15, true, false, true},  {0, false, true, true},
        {0, true, true, true},    {1, false, false, true},  {1, true, false, false},
        {2, true, false, false},  {15, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + (c.grey ? " grey" : "") +
                     (c.invert ? " inverted" : ""));
        GrobRowWriter writer(10, 2, c.grey, false, c.invert, [](std::string_view) {});
        for (int y = 0; y < 2; ++y) {
            std::vector<uint8_t> colours(10, c.colour);
            writer.AddRow(colours.data());
        }
        writer.Finish();
        EXPECT_EQ(writer.Blank(), c.blank);
    }
}

}  // namespace
