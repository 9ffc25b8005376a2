// preview_tests.cpp — the converter's PNG preview, the calculator's screen drawn from a GROB: of a
// conversion and of a given GROB text, its scale and shades, and its refusal of malformed texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "grob/GrobBinary.h"
#include "grob/GrobText.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/PngPixels.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tone/Preview.h"
#include "tools/pcx2grob/Messages.h"

namespace {

// The preview's calculator pixels as rows of shade numbers '0' (background) .. '3' (darkest),
// checking that each pixel is a uniform scale x scale square of one of the four shades.
std::vector<std::string> PreviewShadeRows(const std::string& pngPath, int scale) {
    RgbPicture picture;
    const bool read = ReadPngPixels(pngPath, picture);
    EXPECT_TRUE(read) << pngPath << " is not a PNG libpng reads";
    if (!read) return {};
    EXPECT_EQ(picture.width % scale, 0);
    EXPECT_EQ(picture.height % scale, 0);
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height / scale; ++y) {
        std::string row;
        for (int x = 0; x < picture.width / scale; ++x) {
            const uint8_t* colour = picture.at(x * scale, y * scale);
            char shade = '?';
            for (int s = 0; s < 4; ++s)
                if (std::equal(colour, colour + 3, Hp48.shades[s]))
                    shade = static_cast<char>('0' + s);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    if (!std::equal(colour, colour + 3, picture.at(x * scale + dx, y * scale + dy)))
                        shade = '!';
            row += shade;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Pcx2GrobPreview, ViewerShowsAGivenGrobAsTheCalculatorWould) {
    TempDir dir;
    struct ViewCase {
        std::string text;
        std::vector<std::string> options;
        int scale;
        std::vector<std::string> shades;
    };
    const ViewCase cases[] = {
        // Row 0: 1 then F: pixels 0 and 4 (5..7 are padding); row 1: A0: pixels 1 and 3.
        {"%%HP: T(3)A(D)F(.);\r\nGROB 5 2 1FA0", {}, 3, {"3...3", ".3.3."}},
        {"GROB 5 2 1FA0\r\n", {"--scale", "1"}, 1, {"3...3", ".3.3."}},
        {"%%HP: T(3)A(D)F(.);\nGROB\n9 1\nF010 \n\n", {"--scale=4"}, 4, {"3333....3"}},
        // Four greys: first bitmap 30 (pixels 0, 1), second 50 (pixels 0, 2).
        {"%%HP: T(3)A(D)F(.);\r\nGROB 4 2 3050", {"--grey"}, 3, {"321."}},
        {"GROB 4 2 3050", {"--scale", "2"}, 2, {"33..", "3.3."}},
        // Blank lines and blanks before the object, as the calculator takes them: in a file
        // short and long, and past the bytes that tell a file's kind.
        {"\nGROB 5 2 1FA0", {"--scale", "1"}, 1, {"3...3", ".3.3."}},
        {"\r\n  %%HP: T(3)A(D)F(.);\r\nGROB 5 2 1FA0", {"--scale", "1"}, 1, {"3...3", ".3.3."}},
        {" \t\n\nGROB 128 2 " + std::string(32, 'F') + std::string(32, '0'),
         {"--scale", "1"},
         1,
         {std::string(128, '3'), std::string(128, '.')}},
        {std::string(150, '\n') + "%%HP: T(3)A(D)F(.);\nGROB 5 2 1FA0",
         {"--scale", "1"},
         1,
         {"3...3", ".3.3."}},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string grob = dir.File("view.txt", c.text);
        std::string png = dir.path() + "/view.png";
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--preview", png, grob});
        ConverterOutcome outcome = RunConverter(args);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        std::vector<std::string> rows = PreviewShadeRows(png, c.scale);
        for (std::string& row : rows)
            for (char& shade : row)
                if (shade == '0') shade = '.';
        EXPECT_EQ(rows, c.shades);
    }
}

TEST(Pcx2GrobPreview, PreviewOfAConversionShowsWhatIsWritten) {
    TempDir dir;
    TestPicture picture = TestPicture::FromRows({"0123F", "21007", "00000"}, 640, 480, 15);
    std::string path = dir.File("P.PCX", EncodePcx(picture));
    struct ConversionCase {
        std::vector<std::string> options;
        std::vector<std::string> shades;
    };
    const ConversionCase cases[] = {
        {{}, {"3....", "..33.", "33333", "....."}},
        {{"--grey"}, {"321..", "1233.", "33333", "....."}},
        {{"--grey", "--tone", "brightness", "--threshold", "128"},
         {"3322.", "23331", "33333", "....."}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::string png = dir.path() + "/p.png";
        std::string hp = dir.path() + "/P.HP";
        std::vector<std::string> args = c.options;
        args.insert(args.end(),
                    {"--area", "0,0,5,4", "--scale", "2", "--preview", png, "-o", hp, path});
        ConverterOutcome outcome = RunConverter(args);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        std::vector<std::string> rows = PreviewShadeRows(png, 2);
        for (std::string& row : rows)
            for (char& shade : row)
                if (shade == '0') shade = '.';
        EXPECT_EQ(rows, c.shades);

        // The .HP file is the one written without a preview.
        std::string written = ReadHostFile(hp);
        args = c.options;
        args.insert(args.end(), {"--area", "0,0,5,4", "-o", "-", path});
        EXPECT_EQ(written, RunConverter(args).out);
    }
}

TEST(Pcx2GrobPreview, NoOutputWritesOnlyThePreviewAndDashStillWritesTheGrob) {
    TempDir dir;
    TestPicture picture = TestPicture::FromRows({"0"}, 16, 2, 15);
    std::string path = dir.File("pics/small.pcx", EncodePcx(picture));
    std::string work = dir.Dir("work");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
    ConverterOutcome only = RunConverter({"--no-output", "--preview", "only.png", path});
    const bool grobWithoutOutput = access("small.HP", F_OK) == 0;
    ConverterOutcome dash = RunConverter({"--preview", "dash.png", "--output", "-", path});
    ConverterOutcome both = RunConverter({"--preview", "both.png", path});
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_EQ(only.code, 0) << only.err;
    EXPECT_EQ(only.out, "");
    EXPECT_FALSE(grobWithoutOutput) << "--no-output wrote a GROB file";
    EXPECT_EQ(dash.code, 0) << dash.err;
    EXPECT_EQ(dash.out, "%%HP: T(3)A(D)F(.);\r\nGROB 16 2 10000000");
    EXPECT_EQ(both.code, 0) << both.err;
    EXPECT_EQ(ReadHostFile(work + "/small.HP"), dash.out);
    for (const char* png : {"only.png", "dash.png", "both.png"}) {
        SCOPED_TRACE(png);
        EXPECT_EQ(PreviewShadeRows(work + "/" + png, 3),
                  (std::vector<std::string>{"3000000000000000", "0000000000000000"}));
    }
}

TEST(Pcx2GrobPreview, OtherDecodersReadThePreview) {
    if (std::system("command -v pngtopnm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "netpbm not installed";
    TempDir dir;
    std::string grob = dir.File(
        "A.HP", "%%HP: T(3)A(D)F(.);\r\nGROB 131 2 " + std::string(34, 'F') + std::string(34, '0'));
    std::string png = dir.path() + "/a.png";
    ASSERT_EQ(RunConverter({"--preview", png, "--scale", "5", grob}).code, 0);
    std::string ppm = dir.path() + "/a.ppm";
    ASSERT_EQ(std::system(("pngtopnm " + png + " >" + ppm + " 2>/dev/null").c_str()), 0);
    RgbPicture ours;
    ASSERT_TRUE(ReadPngPixels(png, ours));
    std::string header = "P6\n" + std::to_string(131 * 5) + " 10\n255\n";
    std::string theirs = ReadHostFile(ppm);
    ASSERT_EQ(theirs.compare(0, header.size(), header), 0) << theirs.substr(0, 20);
    EXPECT_TRUE(std::equal(ours.rgb.begin(), ours.rgb.end(),
                           reinterpret_cast<const uint8_t*>(theirs.data() + header.size())));
    EXPECT_EQ(theirs.size(), header.size() + ours.rgb.size());
}

TEST(Pcx2GrobPreview, MalformedGrobTextIsRefusedSayingWhatIsWrong) {
    TempDir dir;
    const std::string header = "%%HP: T(3)A(D)F(.);\r\n";
    struct BadCase {
        std::string text;
        bool grey;
        std::string why;
    };
    const BadCase cases[] = {
        {"", false, "missing header"},
        {"GRAB 8 1 FF", false, "missing header"},
        {"%%HP: T(3)A(D)F(.); GROB 8 1 FF", false, "header line has no line end"},
        {"%%HP T(3)A(D)F(.);\nGROB 8 1 FF", false, "bad header line"},
        {"%%HP: T(3)A(D)F(.)\nGROB 8 1 FF", false, "bad header line"},
        {header, false, "nothing follows the header"},
        {header + "\"HELLO\"", false, "not a GROB"},
        {header + "GROBE 8 1 FF", false, "not a GROB"},
        {header + "GROB", false, "no width"},
        {header + "GROB x 1 FF", false, "bad width \"x\""},
        {header + "GROB 0 1 ", false, "bad width \"0\""},
        {header + "GROB 16385 1 00", false, "bad width \"16385\""},
        {header + "GROB 8 49153 00", false, "bad height \"49153\""},
        {header + "GROB 8", false, "no height"},
        {header + "GROB 8 -1 FF", false, "bad height \"-1\""},
        {header + "GROB 8 2 FF0", false, "too few hex digits: 3, where a 8 x 2 GROB has 4"},
        {header + "GROB 8 1", false, "too few hex digits: 0"},
        {header + "GROB 8 1 FF00", false, "too many hex digits: 4, where a 8 x 1 GROB has 2"},
        {header + "GROB 8 1 FG", false, "'G' is not a hex digit"},
        {header + "GROB 8 1 F\x01", false, "byte 01h is not a hex digit"},
        {header + "GROB 8 1 fF", false, "lower-case hex digit 'f'"},
        {header + "GROB 8 2 FF\r\nFF", false, "a blank or line end inside the pixel data"},
        {header + "GROB 8 1 FF", true, "even height"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // The reader names the fault ...
        Grob object;
        PreviewRefusal refusal;
        std::vector<uint8_t> rgb;
        int width = 0;
        int height = 0;
        const bool read = ParseGrobText(c.text, object, refusal.reason) &&
                          RenderGrobPreview(object, c.grey ? 2 : 1, 3, rgb, width, height, refusal);
        EXPECT_FALSE(read);
        EXPECT_NE(refusal.reason.find(c.why), std::string::npos) << refusal.reason;
        if (!StartsAsGrobText(c.text)) continue;

        // ... and the viewer stops with it, writing no picture.
        std::string grob = dir.File("bad.hp", c.text);
        std::string png = dir.path() + "/bad.png";
        std::vector<std::string> args = {"--preview", png, grob};
        if (c.grey) args.insert(args.begin(), "--grey");
        ConverterOutcome outcome = RunConverter(args);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.err.rfind("pcx2grob: " + grob + ": ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.why), std::string::npos) << outcome.err;
        EXPECT_EQ(access(png.c_str(), F_OK), -1) << "a preview was written";
    }
}

TEST(Pcx2GrobPreview, OptionsThatDoNotFitAreUsageErrors) {
    TempDir dir;
    std::string grob = dir.File("A.HP", "GROB 8 1 FF");
    std::string picture = dir.File("A.PCX", EncodePcx(TestPicture::FromRows({"0"}, 8, 1)));
    const std::vector<std::vector<std::string>> cases = {
        {"--scale", "0", "--preview", "a.png", picture},
        {"--scale", "17", "--preview", "a.png", picture},
        {"--scale", "3", picture},
        {"--preview", "", picture},
        {"--tone", "colour", picture},
        {"--tone", "brightness", "--threshold", "256", picture},
        {"--tone", "brightness", "--threshold", "-1", picture},
        {"--tone", "index", "--threshold", "100", picture},
        {"--dither", "--tone", "index", picture},
        {"--dither=yes", "--tone", "brightness", picture},
        {"--no-output", picture},
        {"--no-output", "--output", "x.hp", "--preview", "a.png", picture},
        {grob},
        {"--preview", "a.png", "--frame", "0,0", grob},
        {"--preview", "a.png", "--output", "-", grob},
        {"--preview", "a.png", "--tone", "brightness", grob},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        ConverterOutcome outcome = RunConverter(args);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_TRUE(IsOneLineUsageError(outcome.err)) << outcome.err;
    }
}

TEST(Pcx2GrobPreview, TooLargeAPreviewIsRefusedBeforeItIsMade) {
    const Grob grob = Grob::Clear(4096, 4096);
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    PreviewRefusal refusal;
    EXPECT_FALSE(RenderGrobPreview(grob, 1, 2, rgb, width, height, refusal));
    EXPECT_TRUE(refusal.oversize);
    EXPECT_EQ(refusal.width, 8192);
    EXPECT_EQ(refusal.height, 8192);
    EXPECT_EQ(FaultText(PreviewRefused("big.hp", refusal)),
              "big.hp: the preview would be 8192 x 8192 pixels, and --preview draws at most "
              "50000000; give a smaller --scale");
    EXPECT_TRUE(rgb.empty());
    refusal = {};
    EXPECT_TRUE(RenderGrobPreview(grob, 2, 1, rgb, width, height, refusal)) << refusal.reason;
    EXPECT_EQ(height, 2048);
}

TEST(Pcx2GrobPreview, PreviewReadsBinaryObjectsAsItReadsText) {
    TempDir dir;
    const std::string text = "%%HP: T(3)A(D)F(.);\r\nGROB 7 4 15A32706";
    Grob grob;
    std::string error;
    ASSERT_TRUE(ParseGrobText(text, grob, error)) << error;
    const std::vector<uint8_t> binary = EncodeBinaryGrob(grob);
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
    std::vector<uint8_t> cutShort = binary;
    cutShort.pop_back();
    const std::string cut = dir.File("C.HP", cutShort);
    const ConverterOutcome outcome = RunConverter({"--preview", dir.path() + "/c.png", cut});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("cut short"), std::string::npos) << outcome.err;
}

}  // namespace
