// grob_rows_tests.cpp — the one-pass object writer: the same bytes as the object written whole,
// in both forms, monochrome, four and eight greys, inverted or not, sent as rows come or at the
// end, in pieces of any size, and whether any pixel is set; the bitmaps' rules over plane lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "grob/GrobBinary.h"
#include "grob/GrobRows.h"
#include "grob/GrobText.h"
#include "grob/private/ColourRows.h"

namespace {

using Sending = GrobRowWriter::Sending;

const char* NameOf(Sending sending) {
    return sending == Sending::AtFinish ? " sent at the end" : "";
}

// The object's bytes in either form, written whole.
std::string WholeObject(int width, int height, int bitmaps, bool binary, bool invert,
                        const GrobColourRows& rows) {
    Grob whole = GrobOfColours(width, height, bitmaps, rows);
    if (invert) InvertGrob(whole);
    if (!binary) return GrobText(whole);
    const std::vector<uint8_t> bytes = EncodeBinaryGrob(whole);
    return {bytes.begin(), bytes.end()};
}

TEST(GrobRowWriter, WritesTheBytesOfTheWholeObjectInEitherForm) {
    struct Case {
        int width;
        int height;
    };
    // Widths around a byte's, sixteen pixels', sixteen bytes' and a piece's edges; a height whose
    // rows fill several pieces.
    const Case sizes[] = {{1, 1},  {7, 3},  {8, 2},    {9, 5},    {16, 2},
                          {17, 4}, {31, 3}, {131, 64}, {640, 120}};
    for (const Case& size : sizes)
        for (const int bitmaps : {1, 2, 3})
            for (const bool binary : {false, true})
                for (const bool invert : {false, true})
                    for (const Sending sending : {Sending::AsRowsCome, Sending::AtFinish}) {
                        SCOPED_TRACE(std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + ", " + std::to_string(bitmaps) +
                                     " bitmaps" + (binary ? " binary" : "") +
                                     (invert ? " inverted" : "") + NameOf(sending));
                        // Every colour index, in an order that is not the columns'.
                        auto colourAt = [](int x, int y) {
                            return static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
                        };
                        const GrobColourRows rows = [&](int row, uint8_t* colours) {
                            for (int x = 0; x < size.width; ++x) colours[x] = colourAt(x, row);
                        };
                        const std::string expected =
                            WholeObject(size.width, size.height, bitmaps, binary, invert, rows);
                        std::string written;
                        std::size_t pieces = 0;
                        GrobRowWriter writer(
                            size.width, size.height, bitmaps, binary, invert,
                            [&](std::string_view piece) {
                                written += piece;
                                ++pieces;
                            },
                            sending);
                        std::vector<uint8_t> colours(static_cast<std::size_t>(size.width));
                        for (int y = 0; y < size.height; ++y) {
                            rows(y, colours.data());
                            writer.AddRow(colours.data());
                        }
                        if (sending == Sending::AtFinish) {
                            EXPECT_EQ(pieces, 0u);
                        }
                        writer.Finish();
                        EXPECT_EQ(written, expected);
                        EXPECT_GE(pieces, 1u);
                        Grob whole = GrobOfColours(size.width, size.height, bitmaps, rows);
                        if (invert) InvertGrob(whole);
                        EXPECT_EQ(writer.Blank(), std::all_of(whole.bits.begin(), whole.bits.end(),
                                                              [](uint8_t b) { return b == 0; }));
                    }
}

TEST(GrobRowWriter, RowsNotAddedAreOfTheClearColour) {
    for (const int bitmaps : {1, 2, 3})
        for (const bool invert : {false, true})
            for (const Sending sending : {Sending::AsRowsCome, Sending::AtFinish}) {
                SCOPED_TRACE(std::to_string(bitmaps) + " bitmaps" + (invert ? " inverted" : "") +
                             NameOf(sending));
                const GrobColourRows rows = [](int y, uint8_t* colours) {
                    std::fill(colours, colours + 11, y == 0 ? 0 : GrobClearColour);
                };
                std::string written;
                GrobRowWriter writer(
                    11, 3, bitmaps, false, invert,
                    [&](std::string_view piece) { written += piece; }, sending);
                std::vector<uint8_t> colours(11);
                rows(0, colours.data());
                writer.AddRow(colours.data());
                writer.Finish();
                EXPECT_EQ(written, WholeObject(11, 3, bitmaps, false, invert, rows));
            }
}

// Rows given as the plane lines of a picture of 1 bit a pixel (the leftmost pixel in the top bit)
// make the object their colour indices make: 1 to 4 planes, the row starting past the lines'
// first bytes, widths around a byte's and eight bytes' edges, in either form, inverted or not,
// sent as rows come or at the end.
TEST(GrobRowWriter, PlaneLinesMakeTheObjectOfTheirColours) {
    struct Form {
        bool grey;
        bool binary;
        bool invert;
        Sending sending;
    };
    const Form forms[] = {
        {false, false, false, Sending::AsRowsCome}, {true, false, false, Sending::AsRowsCome},
        {false, true, true, Sending::AsRowsCome},   {true, true, true, Sending::AsRowsCome},
        {false, false, true, Sending::AtFinish},    {true, false, true, Sending::AtFinish},
        {false, true, false, Sending::AtFinish},    {true, true, false, Sending::AtFinish},
    };
    for (const int planes : {1, 2, 3, 4})
        for (const int width : {1, 7, 9, 56, 63, 64, 65, 71, 128, 131, 200})
            for (const std::size_t firstByte : {std::size_t{0}, std::size_t{3}})
                for (const Form& form : forms) {
                    const bool grey = form.grey;
                    SCOPED_TRACE(std::to_string(planes) + " planes, width " +
                                 std::to_string(width) + ", from byte " +
                                 std::to_string(firstByte) + (grey ? ", grey" : "") +
                                 (form.binary ? ", binary" : "") +
                                 (form.invert ? ", inverted" : "") + NameOf(form.sending));
                    const int height = 3;
                    const std::size_t lineBytes = firstByte + (width + 7) / 8 + 2;
                    std::string byColours;
                    std::string byPlanes;
                    GrobRowWriter colourWriter(width, height, grey ? 2 : 1, form.binary,
                                               form.invert,
                                               [&](std::string_view piece) { byColours += piece; });
                    GrobRowWriter planeWriter(
                        width, height, grey ? 2 : 1, form.binary, form.invert,
                        [&](std::string_view piece) { byPlanes += piece; }, form.sending);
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
        GrobRowWriter writer(10, 2, c.grey ? 2 : 1, false, c.invert, [](std::string_view) {});
        for (int y = 0; y < 2; ++y) {
            std::vector<uint8_t> colours(10, c.colour);
            writer.AddRow(colours.data());
        }
        writer.Finish();
        EXPECT_EQ(writer.Blank(), c.blank);
    }
}

// Both bitmaps' rules over plane lines give the pixels of their colour sets, for every colour set
// (each beside another), from 1 to 4 planes, over sixteen bytes, eight and the rest.
TEST(PlaneRule, PacksThePixelsOfEveryColourSet) {
    constexpr std::size_t Bytes = 16 + 8 + 3;
    std::mt19937 random(23);
    uint8_t lines[4][Bytes];
    for (auto& line : lines)
        for (uint8_t& byte : line) byte = static_cast<uint8_t>(random());
    // Every colour in each group of 16 pixels of the first eight bytes.
    for (int plane = 0; plane < 4; ++plane)
        for (int pixel = 0; pixel < 64; ++pixel) {
            const auto bit = static_cast<uint8_t>(0x80 >> (pixel % 8));
            lines[plane][pixel / 8] =
                static_cast<uint8_t>(((pixel % 16) >> plane) & 1 ? lines[plane][pixel / 8] | bit
                                                                 : lines[plane][pixel / 8] & ~bit);
        }
    const uint8_t* const planeLines[4] = {lines[0], lines[1], lines[2], lines[3]};
    for (uint32_t first = 0; first < 0x10000; ++first) {
        const uint32_t second = (first * 40503u + 0x5A5Au) & 0xFFFFu;
        const int planes = static_cast<int>(first % 4) + 1;
        const PlaneRule rule(first, second);
        // The second bitmap's row left alone when it is not asked for.
        const bool both = first % 8 < 4;
        uint8_t rows[2][Bytes];
        std::fill(rows[1], rows[1] + Bytes, uint8_t{0xA5});
        rule.PackRow(planeLines, planes, Bytes, rows[0], both ? rows[1] : nullptr);
        if (!both && std::count(rows[1], rows[1] + Bytes, 0xA5) != Bytes) {
            ADD_FAILURE() << "colour sets " << first << " and " << second << ": second row written";
            return;
        }
        for (int pixel = 0; pixel < static_cast<int>(Bytes) * 8; ++pixel) {
            unsigned colour = 0;
            for (int plane = 0; plane < planes; ++plane)
                colour |= static_cast<unsigned>((lines[plane][pixel / 8] >> (7 - pixel % 8)) & 1)
                          << plane;
            const bool inFirst = ((rows[0][pixel / 8] >> (pixel % 8)) & 1) != 0;
            const bool inSecond = ((rows[1][pixel / 8] >> (pixel % 8)) & 1) != 0;
            if (inFirst != (((first >> colour) & 1) != 0) ||
                (both && inSecond != (((second >> colour) & 1) != 0))) {
                ADD_FAILURE() << "colour sets " << first << " and " << second << ", " << planes
                              << " planes, pixel " << pixel;
                return;
            }
        }
    }
}

}  // namespace
