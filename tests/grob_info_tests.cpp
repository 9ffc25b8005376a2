// grob_info_tests.cpp — pcx2grob --info: each GROB file's form, header, size, grey readings and
// the size and checksum BYTES shows, against a checksum worked out here apart from the program's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ConverterRun.h"
#include "tests/support/NibbleCrc.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"

namespace {

// A binary transfer file's object is the calculator's memory as it is, from its ninth byte: its
// nibbles, the low one of each byte first.
std::vector<unsigned> BinaryObjectNibbles(const std::string& file) {
    std::vector<unsigned> nibbles;
    for (std::size_t n = 8; n < file.size(); ++n) {
        const auto byte = static_cast<uint8_t>(file[n]);
        nibbles.push_back(byte & 0xF);
        nibbles.push_back(byte >> 4);
    }
    return nibbles;
}

std::string ChecksumText(uint16_t crc) {
    char text[8];
    std::snprintf(text, sizeof text, "#%04Xh", static_cast<unsigned>(crc));
    return text;
}

// Small objects whose checksums are worked out by hand (from crc = 0, each nibble n:
// crc = (crc >> 4) ^ (((crc ^ n) & F) * 1081h)): GROB 1 1 00's nibbles E 1 B 2 0, 1 1 0 0 0,
// 1 0 0 0 0, 1 0 0 0 0, 0 0 end on 30CC; GROB 1 1 10 differs in its second-last nibble and ends
// on 2145. Either is 22 nibbles: BYTES shows 11 bytes.
TEST(Pcx2GrobInfo, DescribesEachFileAndGoesOnPastOneThatIsNoGrob) {
    TempDir dir;
    const std::string header = "%%HP: T(3)A(D)F(.);";
    const std::string dark = dir.File("dark.hp", header + "\r\nGROB 1 1 00");
    const std::string plain = dir.File("plain.txt", "\n  GROB 1 1 10\r\n");
    const std::string tall = dir.File("tall.hp", "GROB 1 6 000000000000");
    const std::string even = dir.File("even.hp", "GROB 9 4 0000000000000000");
    const std::string third = dir.File("third.hp", "GROB 8 3 000000");
    const std::string notGrob = dir.File("note.txt", "hello");
    // Each object's nibbles: the prolog, the length (15 + the rows' nibbles), height, width, rows.
    std::vector<unsigned> tallNibbles = {0xE, 1, 0xB, 2, 0, 0xB, 1, 0, 0, 0,
                                         6,   0, 0,   0, 0, 1,   0, 0, 0, 0};
    tallNibbles.resize(tallNibbles.size() + 12, 0);
    std::vector<unsigned> evenNibbles = {0xE, 1, 0xB, 2, 0, 0xF, 1, 0, 0, 0,
                                         4,   0, 0,   0, 0, 9,   0, 0, 0, 0};
    evenNibbles.resize(evenNibbles.size() + 16, 0);
    std::vector<unsigned> thirdNibbles = {0xE, 1, 0xB, 2, 0, 5, 1, 0, 0, 0,
                                          3,   0, 0,   0, 0, 8, 0, 0, 0, 0};
    thirdNibbles.resize(thirdNibbles.size() + 6, 0);

    const ConverterOutcome outcome =
        RunConverter({"--info", dark, plain, notGrob, tall, even, third});

    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.out,
              dark + ": ASCII, header \"" + header + "\", 1 x 1; BYTES: 11 bytes, #30CCh\n" +
                  plain + ": ASCII, no header line, 1 x 1; BYTES: 11 bytes, #2145h\n" + tall +
                  ": ASCII, no header line, 1 x 6 (one bitmap, or two bitmaps of 1 x 3 for four "
                  "greys, three of 1 x 2 for eight); BYTES: 16 bytes, " +
                  ChecksumText(NibbleCrc(tallNibbles)) + "\n" + even +
                  ": ASCII, no header line, 9 x 4 (one bitmap, or two bitmaps of 9 x 2 for four "
                  "greys); BYTES: 18 bytes, " +
                  ChecksumText(NibbleCrc(evenNibbles)) + "\n" + third +
                  ": ASCII, no header line, 8 x 3 (one bitmap, or three bitmaps of 8 x 1 for "
                  "eight greys); BYTES: 13 bytes, " +
                  ChecksumText(NibbleCrc(thirdNibbles)) + "\n");
    EXPECT_EQ(outcome.err, "pcx2grob: " + notGrob + ": not a GROB file (ASCII or binary)\n");
}

// Objects of both forms and every header, as the converter writes them: the same figures as the
// checksum worked out here over the binary form's nibbles.
TEST(Pcx2GrobInfo, BinaryAndAsciiObjectsOfEachHeaderGiveTheChecksumOfTheirNibbles) {
    TempDir dir;
    TestPicture picture = TestPicture::FromRows({"0110", "1001", "0000"}, 4, 3);
    const std::string path = dir.File("P.PCX", EncodePcx(picture));
    struct HeaderCase {
        const char* calculator;
        std::string described;
    };
    const HeaderCase cases[] = {
        {"48", "binary, header \"HPHP48-\" letter E (the HP 48S, 48SX, 48G, 48G+ and 48GX)"},
        {"50g", "binary, header \"HPHP49-\" letter C (the HP 49G, HP 49g+ and HP 50g)"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.calculator);
        const std::string binary = dir.path() + "/" + c.calculator + ".bin";
        const std::string ascii = dir.path() + "/" + c.calculator + ".hp";
        for (const auto& [file, form] : {std::pair{binary, "--binary"}, std::pair{ascii, "-q"}})
            ASSERT_EQ(
                RunConverter({"--calculator", c.calculator, "--grey", form, "-o", file, path}).code,
                0);
        const std::string bytes = ReadHostFile(binary);
        const std::string figures =
            "4 x 6 (one bitmap, or two bitmaps of 4 x 3 for four greys, three of 4 x 2 for "
            "eight); BYTES: " +
            std::to_string((bytes.size() - 8)) + " bytes, " +
            ChecksumText(NibbleCrc(BinaryObjectNibbles(bytes))) + "\n";
        const ConverterOutcome outcome = RunConverter({"--info", binary, ascii});
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, binary + ": " + c.described + ", " + figures + ascii +
                                   ": ASCII, header \"%%HP: T(3)A(D)F(.);\", " + figures);
    }
}

TEST(Pcx2GrobInfo, TakesNoConversionWithoutSend) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--info", "--binary", "A.HP"},
          {"--info", "--preview", "a.png", "A.HP"}}) {
        const ConverterOutcome outcome = RunConverter(args);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_TRUE(IsOneLineUsageError(outcome.err)) << outcome.err;
    }
}

}  // namespace
