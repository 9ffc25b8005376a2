// grob_binary_tests.cpp — the binary transfer form: an object of colours through both forms, read
// back here by hand from the documented layout; hand-checked objects; the reader's refusals.
#include <gtest/gtest.h>

#include <random>

#include "grob/GrobBinary.h"
#include "grob/GrobText.h"

namespace {

// A binary transfer file decoded on its own: the fields and every data nibble, in file order.
struct HandDecoded {
    std::string header;
    uint32_t prolog = 0, length = 0, height = 0, width = 0;
    std::vector<int> data;  // nibbles after the four fields
};

HandDecoded DecodeByHand(const std::vector<uint8_t>& file) {
    HandDecoded decoded;
    decoded.header.assign(file.begin(), file.begin() + 8);
    std::vector<int> nibbles;
    for (std::size_t k = 8; k < file.size(); ++k) {
        nibbles.push_back(file[k] & 0x0F);  // the calculator's first nibble is the low one
        nibbles.push_back(file[k] >> 4);
    }
    auto field = [&](int n) {
        uint32_t value = 0;
        for (int k = 4; k >= 0; --k) value = value * 16 + nibbles[5 * n + k];
        return value;
    };
    decoded.prolog = field(0);
    decoded.length = field(1);
    decoded.height = field(2);
    decoded.width = field(3);
    decoded.data.assign(nibbles.begin() + 20, nibbles.end());
    return decoded;
}

// A width x height object with every pixel set.
Grob AllSet(int width, int height) {
    Grob grob = Grob::Clear(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grob.SetPixel(x, y, true);
    return grob;
}

int DigitValue(char digit) {
    return digit <= '9' ? digit - '0' : digit - 'A' + 10;
}

struct SizeCase {
    int width, height;
    bool grey;
};

TEST(GrobBinary, CarriesTheWritersPixelsAndDigits) {
    const SizeCase cases[] = {
        {1, 1, false}, {7, 3, false}, {131, 64, false}, {9, 5, true}, {131, 64, true}};
    std::mt19937 random(15);
    for (const SizeCase& size : cases) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                     (size.grey ? " grey" : " mono"));
        std::vector<uint8_t> colours(static_cast<std::size_t>(size.width) * size.height);
        // Mostly colours 0, 1, 2, 15, so both bitmaps have set and clear pixels.
        for (uint8_t& colour : colours)
            colour = static_cast<uint8_t>(random() % 4 == 0 ? random() % 16 : random() % 3);
        const GrobColourRows rows = [&](int row, uint8_t* out) {
            std::copy_n(colours.begin() + static_cast<std::ptrdiff_t>(row) * size.width, size.width,
                        out);
        };
        const Grob grob = GrobOfColours(size.width, size.height, size.grey ? 2 : 1, rows);
        // The text as the window program streams it, row by row from the colours.
        std::string text;
        WriteGrobText(size.width, size.height, size.grey ? 2 : 1, rows,
                      [&text](std::string_view piece) { text += piece; });
        EXPECT_EQ(text, GrobText(grob));

        const std::vector<uint8_t> binary = EncodeBinaryGrob(grob);
        const HandDecoded decoded = DecodeByHand(binary);
        const int bitmaps = size.grey ? 2 : 1;
        const int rowNibbles = 2 * ((size.width + 7) / 8);
        EXPECT_EQ(decoded.header, "HPHP48-E");
        EXPECT_EQ(decoded.prolog, 0x02B1Eu);
        EXPECT_EQ(decoded.height, static_cast<uint32_t>(bitmaps * size.height));
        EXPECT_EQ(decoded.width, static_cast<uint32_t>(size.width));
        EXPECT_EQ(decoded.length, 15u + decoded.data.size());
        ASSERT_EQ(decoded.data.size(),
                  static_cast<std::size_t>(bitmaps * size.height * rowNibbles));

        // The same nibbles as the ASCII digits, in the same order.
        const std::string digits = text.substr(text.find_last_of(' ') + 1);
        ASSERT_EQ(digits.size(), decoded.data.size());
        for (std::size_t k = 0; k < digits.size(); ++k)
            ASSERT_EQ(decoded.data[k], DigitValue(digits[k])) << "nibble " << k;

        // And the pixels the writer's rule gives each colour.
        for (int bitmap = 0; bitmap < bitmaps; ++bitmap)
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    const int colour = colours[static_cast<std::size_t>(y) * size.width + x];
                    const bool expected = colour == 0 || (size.grey && colour == 1 + bitmap);
                    const int nibble =
                        decoded
                            .data[static_cast<std::size_t>(bitmap * size.height + y) * rowNibbles +
                                  x / 4];
                    ASSERT_EQ(((nibble >> (x % 4)) & 1) != 0, expected)
                        << "bitmap " << bitmap << " pixel " << x << "," << y;
                }

        // Either form reads back as the object.
        std::string error;
        Grob fromText;
        Grob fromBinary;
        ASSERT_TRUE(ParseGrobFile(text, fromText, error)) << error;
        const std::string_view bytes(reinterpret_cast<const char*>(binary.data()), binary.size());
        ASSERT_TRUE(ParseGrobFile(bytes, fromBinary, error)) << error;
        EXPECT_EQ(fromText, grob);
        EXPECT_EQ(fromBinary, grob);
    }
}

TEST(GrobBinary, WritesTheHandCheckedObjects) {
    // 5 x 2, every pixel set: ASCII "GROB 5 2 F1F1". Nibbles E1B20, length 19 = 00013 as 31000,
    // height 20000, width 50000, then F1F1: paired low nibble first.
    const Grob small = AllSet(5, 2);
    const std::vector<uint8_t> expected = {'H',  'P',  'H',  'P',  '4',  '8',  '-',
                                           'E',  0x1E, 0x2B, 0x30, 0x01, 0x00, 0x02,
                                           0x00, 0x50, 0x00, 0x00, 0x1F, 0x1F};
    EXPECT_EQ(EncodeBinaryGrob(small), expected);

    // The blank screen-sized object of the documentation: E1B20 F8800 04000 38000, 2176 zeros.
    const Grob screen = Grob::Clear(131, 64);
    const std::vector<uint8_t> blank = EncodeBinaryGrob(screen);
    ASSERT_EQ(blank.size(), 8u + 10u + 2176u / 2u);
    EXPECT_EQ(std::vector<uint8_t>(blank.begin() + 8, blank.begin() + 18),
              (std::vector<uint8_t>{0x1E, 0x2B, 0xF0, 0x88, 0x00, 0x40, 0x00, 0x30, 0x08, 0x00}));
}

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(GrobBinary, RefusesWhatIsNotOneWholeGrob) {
    const std::string good = AsText(EncodeBinaryGrob(AllSet(5, 2)));
    auto changed = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct BadCase {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const BadCase cases[] = {
        {"header only", good.substr(0, 8), "too short"},
        {"lower-case version", changed(7, 'e'), "capital letter"},
        {"a string's prolog 02A2C", changed(8, 0x2C).replace(9, 1, 1, 0x2A), "prolog is 02A2C"},
        {"length one nibble more", changed(10, 0x40), "length field says 20"},
        {"width 0", changed(15, 0x00), "bad width 0"},
        {"height 0", changed(13, 0x00), "bad height 0"},
        {"last byte missing", good.substr(0, good.size() - 1), "cut short"},
        {"a byte more", good + '\0', "bytes after"},
    };
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        Grob grob;
        std::string error;
        EXPECT_FALSE(ParseBinaryGrob(bad.bytes, grob, error));
        EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
    }
    Grob grob;
    std::string error;
    EXPECT_TRUE(ParseBinaryGrob(good, grob, error)) << error;
    EXPECT_EQ(grob, AllSet(5, 2));

    // Set bits in the padding of a row are read as nothing: the object is the same.
    std::string padded = good;
    padded[18] = static_cast<char>(0xFF);
    padded[19] = static_cast<char>(0xFF);
    EXPECT_TRUE(ParseBinaryGrob(padded, grob, error)) << error;
    EXPECT_EQ(grob, AllSet(5, 2));
    EXPECT_EQ(AsText(EncodeBinaryGrob(grob)), good);
}

}  // namespace
