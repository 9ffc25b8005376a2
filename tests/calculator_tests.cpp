// calculator_tests.cpp — the calculators' descriptions and what is spelt from them: the objects'
// headers, the preview's shades, the help's screens, each model's frame and memory warning, the
// names and speeds they take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/Calculator.h"
#include "grob/Grob.h"
#include "grob/GrobBinary.h"
#include "grob/GrobText.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tone/PreviewSteps.h"
#include "transfer/Transfer.h"

namespace {

std::string Size(CalculatorSize size, std::string_view between) {
    return std::to_string(size.width) + std::string(between) + std::to_string(size.height);
}

// The facts as the HP 48 has them, read back through the objects, the preview and the help.
TEST(CalculatorHp48, ObjectsPreviewAndHelpSpellItsFacts) {
    const Calculator& hp = Hp48;
    EXPECT_EQ(Size(hp.screen, "x"), "131x64");
    EXPECT_EQ(FrameWidth, hp.screen.width);
    EXPECT_EQ(FrameHeight, hp.screen.height);

    const Grob grob = Grob::Clear(9, 2);
    EXPECT_EQ(GrobText(grob), std::string(hp.asciiHeader) + "\r\nGROB 9 2 00000000");
    EXPECT_EQ(GrobText(grob).rfind("%%HP: T(3)A(D)F(.);\r\n", 0), 0u);
    const std::vector<uint8_t> binary = EncodeBinaryGrob(grob);
    EXPECT_EQ(std::string(binary.begin(), binary.begin() + 8), "HPHP48-E");
    EXPECT_EQ(binary.size(), BinaryGrobSize(9, 2));

    // The preview: a clear pixel in the lightest shade, a set one in the darkest.
    Grob dot = Grob::Clear(2, 1);
    dot.SetPixel(1, 0, true);
    PreviewImage image;
    PreviewRefusal refusal;
    ASSERT_TRUE(RenderObjectPreview(dot, 1, 1, image, refusal)) << refusal.reason;
    EXPECT_EQ(std::vector<uint8_t>(image.rgb.begin(), image.rgb.end()),
              (std::vector<uint8_t>{190, 202, 172, 28, 34, 28}));

    ConverterOutcome help = RunConverter({"--help"});
    ASSERT_EQ(help.code, 0) << help.err;
    // The help's lines joined: its facts may be wrapped anywhere.
    for (std::size_t at; (at = help.out.find('\n')) != std::string::npos;) {
        const std::size_t next = help.out.find_first_not_of(' ', at + 1);
        help.out.replace(at, (next == std::string::npos ? help.out.size() : next) - at, " ");
    }
    for (const std::string& fact :
         {std::string("131x64: the HP 48's and 49G's screen; 131x80: the 49g+'s and 50g's"),
          std::string("131 x 64 (HP 48, 49G) or 131 x 80 (HP 49g+, 50g)"),
          "\"" + std::string(hp.binaryHeader) + "\""})
        EXPECT_NE(help.out.find(fact), std::string::npos) << fact;
    EXPECT_EQ(help.out.find("graphics area"), std::string::npos);
}

// A binary object's fields, read here from the documented layout: the header of seven
// characters and a letter, then nibbles, the low one of each byte first: the prolog 02B1E, the
// length, the height and the width, five nibbles each, the lowest first.
struct BinaryFields {
    std::string header;
    uint32_t prolog = 0;
    uint32_t length = 0;
    int height = 0;
    int width = 0;
};

BinaryFields ReadBinaryFields(const std::string& bytes) {
    BinaryFields fields;
    if (bytes.size() < 18) return fields;
    fields.header = bytes.substr(0, 8);
    auto nibble = [&](std::size_t n) {
        const auto byte = static_cast<uint8_t>(bytes[8 + n / 2]);
        return static_cast<uint32_t>(n % 2 == 0 ? byte & 0xF : byte >> 4);
    };
    auto field = [&](std::size_t first) {
        uint32_t value = 0;
        for (std::size_t k = 0; k < 5; ++k) value |= nibble(first + k) << (4 * k);
        return value;
    };
    fields.prolog = field(0);
    fields.length = field(5);
    fields.height = static_cast<int>(field(10));
    fields.width = static_cast<int>(field(15));
    return fields;
}

// Each model's frame, header and memory, through the converter's command line.
TEST(CalculatorModels, FrameHeaderAndMemoryAreTheChosenCalculators) {
    TempDir dir;
    const std::string path =
        dir.File("P.PCX", EncodePcx(TestPicture::FromRows({"0101", "1010"}, 4, 2)));
    struct ModelCase {
        std::vector<std::string> choose;  // the options that choose it
        std::string header;
        int screenHeight;
        const char* memory;  // as the warning names it
        int rowsPastMemory;  // 128 pixels a row: the fewest rows its memory does not hold
    };
    // 128 KiB: 18 + 16 x 8192 bytes is 131090, past 131072; 8191 rows are 131074, also past;
    // 8190 rows 131058. 241 KiB is 246784 bytes: 15422 rows 246770, 15423 rows 246786.
    const ModelCase cases[] = {
        {{}, "HPHP48-E", 64, "a 48GX's 128 KiB", 8191},
        {{"--calculator", "48"}, "HPHP48-E", 64, "a 48GX's 128 KiB", 8191},
        {{"--calculator", "49g"}, "HPHP49-C", 64, "an HP 49G's 241 KiB", 15423},
        {{"--calculator=49g+"}, "HPHP49-C", 80, "an HP 49g+'s 241 KiB", 15423},
        {{"--calculator", "50g"}, "HPHP49-C", 80, "an HP 50g's 241 KiB", 15423},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.choose));
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), c.choose.begin(), c.choose.end());
            args.insert(args.end(), {"-o", "-", path});
            return RunConverter(args);
        };
        const ConverterOutcome binary = run({"--binary", "--frame", "0,0"});
        ASSERT_EQ(binary.code, 0) << binary.err;
        const BinaryFields fields = ReadBinaryFields(binary.out);
        EXPECT_EQ(fields.header, c.header);
        EXPECT_EQ(fields.prolog, 0x02B1Eu);
        EXPECT_EQ(fields.width, 131);
        EXPECT_EQ(fields.height, c.screenHeight);
        EXPECT_EQ(fields.length, 15u + 2u * 17u * static_cast<uint32_t>(c.screenHeight));
        EXPECT_EQ(binary.out.size(), 18u + 17u * static_cast<std::size_t>(c.screenHeight));
        // --frame given before the choice takes the chosen screen too.
        std::vector<std::string> frameFirst = {"--frame", "0,0"};
        frameFirst.insert(frameFirst.end(), c.choose.begin(), c.choose.end());
        frameFirst.insert(frameFirst.end(), {"-o", "-", path});
        const ConverterOutcome ascii = RunConverter(frameFirst);
        ASSERT_EQ(ascii.code, 0) << ascii.err;
        EXPECT_EQ(ascii.out.rfind(
                      "%%HP: T(3)A(D)F(.);\r\nGROB 131 " + std::to_string(c.screenHeight) + " ", 0),
                  0u);

        // --fit screen scales into the chosen screen: 262 x 160 by 0.4 into 64 rows, by 0.5
        // into 80.
        const ConverterOutcome fitted = run({"--area", "0,0,262,160", "--fit", "screen"});
        ASSERT_EQ(fitted.code, 0) << fitted.err;
        int width = 0;
        int height = 0;
        ASSERT_EQ(
            std::sscanf(fitted.out.c_str(), "%%%%HP: T(3)A(D)F(.);\r\nGROB %d %d", &width, &height),
            2)
            << fitted.out.substr(0, 40);
        EXPECT_EQ(height, c.screenHeight);
        EXPECT_EQ(width, c.screenHeight == 80 ? 131 : 105);
        // --fill screen covers the chosen screen.
        const ConverterOutcome filled = run({"--fill", "screen"});
        ASSERT_EQ(filled.code, 0) << filled.err;
        EXPECT_EQ(filled.out.rfind(
                      "%%HP: T(3)A(D)F(.);\r\nGROB 131 " + std::to_string(c.screenHeight) + " ", 0),
                  0u);

        const std::string area = "0,0,128," + std::to_string(c.rowsPastMemory);
        EXPECT_EQ(run({"--area", "0,0,128," + std::to_string(c.rowsPastMemory - 1)}).err, "");
        const ConverterOutcome big = run({"--area", area});
        EXPECT_EQ(big.code, 0);
        EXPECT_EQ(big.err, "pcx2grob: warning: " + path + ": its object is 128 x " +
                               std::to_string(c.rowsPastMemory) + " pixels, " +
                               std::to_string(18 + 16 * c.rowsPastMemory) +
                               " bytes as the calculator stores it, more than " + c.memory +
                               " holds; --fit 131x" + std::to_string(c.screenHeight) +
                               " makes it the calculator's screen\n");
        // Too big to send: refused before the port is opened (which would say it does not exist),
        // unless --force.
        const std::string port = dir.path() + "/no-port";
        const ConverterOutcome refused = run({"-q", "--area", area, "--send", port});
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find("more than " + std::string(c.memory) + " holds; --fit 131x" +
                                   std::to_string(c.screenHeight) +
                                   " makes it the calculator's screen, --force sends it anyway"),
                  std::string::npos)
            << refused.err;
        const ConverterOutcome forced = run({"-q", "--area", area, "--send", port, "--force"});
        EXPECT_EQ(forced.code, 1);
        EXPECT_NE(forced.err.find("no such port"), std::string::npos) << forced.err;
    }
    const ConverterOutcome unknown = RunConverter({"--calculator", "49", "-o", "-", path});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(IsOneLineUsageError(unknown.err)) << unknown.err;
}

// A binary file of the 49 family is read back as an object, and each header is sent only to its
// own family, before anything goes on the line.
TEST(CalculatorModels, BinaryFilesAreReadAndSentToTheirOwnFamily) {
    TempDir dir;
    const std::string path =
        dir.File("P.PCX", EncodePcx(TestPicture::FromRows({"0101", "1010"}, 4, 2)));
    const std::string hp49 = dir.path() + "/P49.HP";
    ASSERT_EQ(RunConverter({"--calculator", "50g", "--binary", "-o", hp49, path}).code, 0);
    const ConverterOutcome preview = RunConverter({"--preview", dir.path() + "/p.png", hp49});
    EXPECT_EQ(preview.code, 0) << preview.err;
    const ConverterOutcome refused =
        RunConverter({"--send", dir.path() + "/no-port", "--as", "P", hp49});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("its binary header \"HPHP49-\" is not the HP 48's (\"HPHP48-\")"),
              std::string::npos)
        << refused.err;
}

// The speeds and protocols its port takes, and the names it takes, through the transfer's rules.
TEST(CalculatorHp48, PortAndNamesFollowTheDescription) {
    for (const int baud : {300, 1200, 2400, 4800, 9600, 19200})
        EXPECT_EQ(IsSupportedBaud(baud), RunsAtSpeed(Hp48, baud)) << baud;
    EXPECT_EQ(std::vector<int>(Hp48.speeds.begin(), Hp48.speeds.end()),
              (std::vector<int>{9600, 4800, 2400, 1200}));
    EXPECT_EQ(TransferRequest{}.baud, 9600);
    EXPECT_TRUE(SpeaksProtocol(Hp48, SerialProtocol::Kermit));
    EXPECT_TRUE(SpeaksProtocol(Hp48, SerialProtocol::XModem));
    struct NameCase {
        const char* name;
        bool taken;
    };
    for (const NameCase& c : {NameCase{"PIC1", true},
                              {"a", true},
                              {"1PIC", false},
                              {"", false},
                              {"P_1", false},
                              {"P\xc3\xa9", false},
                              {"Zz9", true}})
        EXPECT_EQ(IsCalculatorName(c.name), c.taken) << c.name;
    EXPECT_EQ(CalculatorNameFrom("dir/2-my_pic 3.pcx"), "mypic3");
}

}  // namespace

namespace {

// sRGB's transfer function, written here apart from the program's.
double Linear(double code) {
    const double v = code / 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Code(double light) {
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return v * 255;
}

TEST(CalculatorShades, EachGreyIsTheScreensMixOfLight) {
    for (const Calculator* calculator : Calculators)
        for (int grey = 1; grey <= 2; ++grey)
            for (int c = 0; c < 3; ++c) {
                const double set = grey / 3.0;
                const double mix = (1 - set) * Linear(calculator->shades[0][c]) +
                                   set * Linear(calculator->shades[3][c]);
                EXPECT_NEAR(calculator->shades[grey][c], Code(mix), 1.0)
                    << calculator->name << " grey " << grey << " channel " << c;
            }
}

}  // namespace
