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
