// grob_binary_tests.cpp — the binary transfer form: the writer's pixels through both forms, read
// back here by hand from the documented layout; a hand-checked object; the reader's refusals.
#include <gtest/gtest.h>

#include <random>

#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "platform/Batch.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tools/pcx2grob/GrobBinary.h"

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
        TempDir dir;
        ResetMachine();
        ResetProgramState();
        Pc.disk.hostFileNames = true;
        StartGraphicsScreen();
        std::vector<int> colours(static_cast<std::size_t>(size.width) * size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                // Mostly colours 0, 1, 2, 15, so both bitmaps have set and clear pixels.
                const int colour = random() % 4 == 0 ? static_cast<int>(random() % 16)
                                                     : static_cast<int>(random() % 3);
                colours[static_cast<std::size_t>(y) * size.width + x] = colour;
                WriteScreenPixel(20 + x, 30 + y, static_cast<uint8_t>(colour));
            }
        CurrentSelection = {20, 30, static_cast<int16_t>(20 + size.width - 1),
                            static_cast<int16_t>(30 + size.height - 1)};
        FourGreyMode = size.grey;
        GrobFileName = dir.path() + "/OUT.HP";
        WriteGrobFile();
        const std::string text = ReadHostFile(GrobFileName);

        std::vector<uint8_t> binary;
        std::string error;
        ASSERT_TRUE(GrobTextToBinary(text, binary, error)) << error;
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

        // The preview's reader gives the same object from either form.
        GrobObject fromText;
        GrobObject fromBinary;
        ASSERT_TRUE(ParseGrobFile(text, fromText, error)) << error;
        const std::string_view bytes(reinterpret_cast<const char*>(binary.data()), binary.size());
        ASSERT_TRUE(ParseGrobFile(bytes, fromBinary, error)) << error;
        EXPECT_EQ(fromBinary.width, fromText.width);
        EXPECT_EQ(fromBinary.height, fromText.height);
        EXPECT_EQ(fromBinary.set, fromText.set);
    }
}

TEST(GrobBinary, WritesTheHandCheckedObjects) {
    // 5 x 2, every pixel set: ASCII "GROB 5 2 F1F1". Nibbles E1B20, length 19 = 00013 as 31000,
    // height 20000, width 50000, then F1F1: paired low nibble first.
    GrobObject small{5, 2, std::vector<uint8_t>(10, 1)};
    const std::vector<uint8_t> expected = {'H',  'P',  'H',  'P',  '4',  '8',  '-',
                                           'E',  0x1E, 0x2B, 0x30, 0x01, 0x00, 0x02,
                                           0x00, 0x50, 0x00, 0x00, 0x1F, 0x1F};
    EXPECT_EQ(EncodeBinaryGrob(small), expected);

    // The blank screen-sized object of the documentation: E1B20 F8800 04000 38000, 2176 zeros.
    GrobObject screen{131, 64, std::vector<uint8_t>(131 * 64, 0)};
    const std::vector<uint8_t> blank = EncodeBinaryGrob(screen);
    ASSERT_EQ(blank.size(), 8u + 10u + 2176u / 2u);
    EXPECT_EQ(std::vector<uint8_t>(blank.begin() + 8, blank.begin() + 18),
              (std::vector<uint8_t>{0x1E, 0x2B, 0xF0, 0x88, 0x00, 0x40, 0x00, 0x30, 0x08, 0x00}));
}

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(GrobBinary, RefusesWhatIsNotOneWholeGrob) {
    const std::string good =
        AsText(EncodeBinaryGrob(GrobObject{5, 2, std::vector<uint8_t>(10, 1)}));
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
        GrobObject object;
        std::string error;
        EXPECT_FALSE(ParseBinaryGrob(bad.bytes, object, error));
        EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
    }
    GrobObject object;
    std::string error;
    EXPECT_TRUE(ParseBinaryGrob(good, object, error)) << error;
    EXPECT_EQ(object.set, std::vector<uint8_t>(10, 1));
}

}  // namespace

TEST(GrobBinary, PreviewReadsBinaryObjectsAsItReadsText) {
    TempDir dir;
    const std::string text = "%%HP: T(3)A(D)F(.);\r\nGROB 7 4 15A32706";
    std::vector<uint8_t> binary;
    std::string error;
    ASSERT_TRUE(GrobTextToBinary(text, binary, error)) << error;
    const std::string textFile = dir.File("A.HP", text);
    const std::string binaryFile = dir.File("B.HP", binary);
    for (const bool grey : {false, true}) {
        std::vector<std::string> fromText = {"--preview", dir.path() + "/a.png", textFile};
        std::vector<std::string> fromBinary = {"--preview", dir.path() + "/b.png", binaryFile};
        if (grey) {
            fromText.push_back("--grey");
            fromBinary.push_back("--grey");
        }
        ASSERT_EQ(RunConverter(fromText).code, 0);
        const ConverterOutcome outcome = RunConverter(fromBinary);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(ReadHostFile(dir.path() + "/b.png"), ReadHostFile(dir.path() + "/a.png"));
    }
    binary.pop_back();
    const std::string cut = dir.File("C.HP", binary);
    const ConverterOutcome outcome = RunConverter({"--preview", dir.path() + "/c.png", cut});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("cut short"), std::string::npos) << outcome.err;
}
