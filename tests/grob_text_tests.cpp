// grob_text_tests.cpp — the object and its ASCII form: the calculator's byte order, the colour
// rule of each bitmap, the digits of every byte, the text in pieces of whole rows, and the reader
// dropping padding bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grob/GrobText.h"

namespace {

const std::string Start = "%%HP: T(3)A(D)F(.);\r\nGROB ";

// Colour rows drawn as text: one hexadecimal digit a pixel.
GrobColourRows RowsOf(const std::vector<std::string>& picture) {
    return [picture](int row, uint8_t* colours) {
        for (char ch : picture[static_cast<std::size_t>(row)])
            *colours++ = static_cast<uint8_t>(ch <= '9' ? ch - '0' : ch - 'A' + 10);
    };
}

Grob ObjectOf(const std::vector<std::string>& picture, bool grey) {
    return GrobOfColours(static_cast<int>(picture[0].size()), static_cast<int>(picture.size()),
                         grey ? 2 : 1, RowsOf(picture));
}

TEST(GrobObject, KeepsTheCalculatorsByteOrderAndColourRule) {
    struct ObjectCase {
        const char* name;
        std::vector<std::string> picture;
        bool grey;
        std::vector<uint8_t> bits;
    };
    const ObjectCase cases[] = {
        // Pixel x in bit x % 8 of byte x / 8; the padding of the last byte clear.
        {"pixels 0, 3 and 8", {"0FF0FFFF0"}, false, {0x09, 0x01}},
        {"a whole byte then one pixel", {"000000000", "FFFFFFFFF"}, false, {0xFF, 0x01, 0, 0}},
        {"only colour 0 is set", {"0123456789ABCDEF"}, false, {0x01, 0x00}},
        // Four greys: the bitmap of colours 0 and 1 above that of colours 0 and 2.
        {"grey colours 0 to 15", {"0123456789ABCDEF"}, true, {0x03, 0x00, 0x05, 0x00}},
        {"grey 3x2", {"0F1", "2F0"}, true, {0x05, 0x04, 0x01, 0x05}},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Grob grob = ObjectOf(c.picture, c.grey);
        EXPECT_EQ(grob.width, static_cast<int>(c.picture[0].size()));
        EXPECT_EQ(grob.height, static_cast<int>(c.picture.size()) * (c.grey ? 2 : 1));
        EXPECT_EQ(grob.bits, c.bits);
    }

    Grob grob = Grob::Clear(9, 2);
    grob.SetPixel(8, 1, true);
    grob.SetPixel(3, 0, true);
    EXPECT_EQ(grob.bits, (std::vector<uint8_t>{0x08, 0x00, 0x00, 0x01}));
    EXPECT_TRUE(grob.Pixel(8, 1));
    EXPECT_FALSE(grob.Pixel(7, 1));
    grob.SetPixel(3, 0, false);
    EXPECT_EQ(grob.bits, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01}));
}

TEST(GrobText, WritesTheHeaderFieldsAndTwoDigitsAByte) {
    EXPECT_EQ(GrobText(ObjectOf({"00000", "00000"}, false)), Start + "5 2 F1F1");
    EXPECT_EQ(GrobText(ObjectOf({"0FF0FFFF0"}, false)), Start + "9 1 9010");
    EXPECT_EQ(GrobText(ObjectOf({"12"}, true)), Start + "2 2 1020");
}

TEST(GrobText, PutsTwoDigitsOfEveryByteLowNibbleFirst) {
    std::vector<uint8_t> bytes(256 + 40);
    for (std::size_t n = 0; n < bytes.size(); ++n) bytes[n] = static_cast<uint8_t>(n * 167 + 5);
    for (int value = 0; value < 256; ++value) bytes[value] = static_cast<uint8_t>(value);
    const char* hex = "0123456789ABCDEF";
    // Counts around sixteen bytes' edges, from any place of the bytes and of the digits.
    for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 47, 256, 296})
        for (std::size_t from : {0, 1, 7})
            for (std::size_t at : {0, 3}) {
                if (from + count > bytes.size()) continue;
                SCOPED_TRACE(std::to_string(count) + " bytes from " + std::to_string(from));
                std::string expected(at, '-');
                for (std::size_t n = from; n < from + count; ++n) {
                    expected += hex[bytes[n] & 15];
                    expected += hex[bytes[n] >> 4];
                }
                expected += "----";
                std::string digits(at + 2 * count + 4, '-');
                const char* end = PutGrobDigits(bytes.data() + from, count, digits.data() + at);
                EXPECT_EQ(end, digits.data() + at + 2 * count);
                EXPECT_EQ(digits, expected);
            }
}

TEST(GrobText, StreamsInPiecesOfWholeRows) {
    // 640 x 480 of colour 0 as the window program writes it: 160 digits a row, 204 rows a piece.
    const int width = 640;
    const int height = 480;
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "mono");
        std::vector<std::string> pieces;
        const GrobColourRows black = [](int, uint8_t* colours) {
            std::fill(colours, colours + width, 0);
        };
        WriteGrobText(width, height, grey ? 2 : 1, black,
                      [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
        const std::string rows = grey ? "960" : "480";
        ASSERT_GT(pieces.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.begin() + 7),
                  (std::vector<std::string>{"%%HP: T(3)A(D)F(.);", "\r\n", "GROB ", "640", " ",
                                            rows, " "}));
        std::string digits;
        std::vector<std::size_t> sizes;
        for (std::size_t n = 7; n < pieces.size(); ++n) {
            digits += pieces[n];
            sizes.push_back(pieces[n].size());
        }
        EXPECT_EQ(digits, std::string(static_cast<std::size_t>(grey ? 2 : 1) * height * 160, 'F'));
        // Each bitmap in pieces of 204 rows and the rest; a piece never spans two bitmaps.
        std::vector<std::size_t> bitmap = {32640, 32640, 11520};
        std::vector<std::size_t> expected = bitmap;
        if (grey) expected.insert(expected.end(), bitmap.begin(), bitmap.end());
        EXPECT_EQ(sizes, expected);
        EXPECT_EQ(Start + "640 " + rows + " " + digits,
                  GrobText(GrobOfColours(width, height, grey ? 2 : 1, black)));
    }
}

TEST(GrobText, ReaderKeepsNoBitsPastTheWidth) {
    // Row digits FF: pixels 5 to 7 of the text are padding and are not part of the object.
    Grob grob;
    std::string error;
    ASSERT_TRUE(ParseGrobText("GROB 5 2 FFF1", grob, error)) << error;
    EXPECT_EQ(grob, ObjectOf({"00000", "00000"}, false));
    EXPECT_EQ(GrobText(grob), Start + "5 2 F1F1");
    ASSERT_TRUE(ParseGrobText(Start + "9 1 9010\r\n", grob, error)) << error;
    EXPECT_EQ(grob, ObjectOf({"0FF0FFFF0"}, false));
}

TEST(GrobText, BlankLinesAndBlanksBeforeTheObjectAreTakenAsTheCalculatorTakesThem) {
    const std::string object = "GROB 5 2 1FA0";
    for (const std::string& blanks : {std::string("\n"), std::string("\r\n"), std::string("  \t"),
                                      std::string("\r\n\r\n \n"), std::string(300, '\n')}) {
        SCOPED_TRACE(testing::PrintToString(blanks));
        for (const std::string& text : {blanks + object, blanks + Start + "5 2 1FA0\r\n"}) {
            EXPECT_TRUE(StartsAsGrobText(text));
            // The first bytes of a long run of blanks may tell no more than that.
            EXPECT_TRUE(StartsAsGrobText(text.substr(0, blanks.size())));
            Grob grob;
            std::string error;
            ASSERT_TRUE(ParseGrobText(text, grob, error)) << error;
            EXPECT_EQ(grob, ObjectOf({"0FFF0", "F0F0F"}, false));
        }
    }
    // Blanks alone are no object; other bytes before it are no GROB text.
    Grob grob;
    std::string error;
    EXPECT_FALSE(ParseGrobText("\r\n \n", grob, error));
    EXPECT_NE(error.find("nothing but blanks"), std::string::npos) << error;
    for (const std::string& text : {std::string(""), std::string("\n\x05GROB"),
                                    std::string(".GROB 5 2 1FA0"), std::string("\n%HP")})
        EXPECT_FALSE(StartsAsGrobText(text)) << testing::PrintToString(text);
}

}  // namespace
