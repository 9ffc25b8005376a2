// pcx2grob_tone_tests.cpp — the converter's brightness tones (threshold, four levels, dither) on a
// grey ramp, its PNG preview of written and given GROB texts, and its refusal of malformed ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "platform/screen/PngWriter.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tools/pcx2grob/Preview.h"

namespace {

// --- Reading results back --------------------------------------------------------------------

// The pixels of one bitmap of a GROB text, as rows of '#' (set) and '.' (clear), decoded here on
// its own: two digits a byte, low digit first, the leftmost pixel in the lowest bit.
std::vector<std::string> Bitmap(const std::string& grob, int bitmap) {
    std::size_t at = grob.find("GROB ");
    EXPECT_NE(at, std::string::npos);
    int width = 0;
    int height = 0;
    char data[2] = {};
    EXPECT_EQ(std::sscanf(grob.c_str() + at, "GROB %d %d %1c", &width, &height, data), 3);
    std::size_t digits = grob.find(' ', grob.find(' ', at + 5) + 1) + 1;
    const int rowDigits = 2 * ((width + 7) / 8);
    std::vector<std::string> rows;
    const int rowsPerBitmap = bitmap < 0 ? height : height / 2;
    const int first = bitmap <= 0 ? 0 : rowsPerBitmap;
    for (int y = first; y < first + rowsPerBitmap; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            char digit = grob[digits + static_cast<std::size_t>(y) * rowDigits + x / 4];
            int value = digit <= '9' ? digit - '0' : digit - 'A' + 10;
            row += ((value >> (x % 4)) & 1) != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// A monochrome GROB (bitmap -1) or both bitmaps of a four-grey one, as rows of 'B' (both set),
// '1' (first only), '2' (second only) and '.' (neither).
std::vector<std::string> GreyPixels(const std::string& grob) {
    std::vector<std::string> first = Bitmap(grob, 0);
    std::vector<std::string> second = Bitmap(grob, 1);
    std::vector<std::string> rows = first;
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const bool a = first[y][x] == '#';
            const bool b = second[y][x] == '#';
            rows[y][x] = a && b ? 'B' : a ? '1' : b ? '2' : '.';
        }
    return rows;
}

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* at(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

uint32_t Big32(const std::string& bytes, std::size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Decodes a PNG as the project's encoder writes it (8-bit RGB, filter 0, stored deflate blocks),
// checking every chunk's CRC and the stream's Adler-32; a failure leaves `ok` false.
Rgb DecodeStoredPng(const std::string& png, bool& ok) {
    ok = false;
    Rgb picture;
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return picture;
    std::string zlib;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = Big32(png, at);
        if (at + 12 + length > png.size()) return picture;
        const std::string type = png.substr(at + 4, 4);
        const auto* body = reinterpret_cast<const uint8_t*>(png.data() + at + 4);
        if (Crc32(body, length + 4) != Big32(png, at + 8 + length)) return picture;
        if (type == "IHDR") {
            picture.width = static_cast<int>(Big32(png, at + 8));
            picture.height = static_cast<int>(Big32(png, at + 12));
            if (png[at + 16] != 8 || png[at + 17] != 2) return picture;
        } else if (type == "IDAT") {
            zlib += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    std::string raw;
    std::size_t k = 2;
    bool last = false;
    while (!last && k + 5 <= zlib.size()) {
        const auto header = static_cast<uint8_t>(zlib[k]);
        if ((header & 0x06) != 0) return picture;  // only stored blocks are expected
        last = (header & 1) != 0;
        const std::size_t length =
            static_cast<uint8_t>(zlib[k + 1]) |
            (static_cast<std::size_t>(static_cast<uint8_t>(zlib[k + 2])) << 8);
        raw += zlib.substr(k + 5, length);
        k += 5 + length;
    }
    if (!last || k + 4 != zlib.size()) return picture;
    if (Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()) != Big32(zlib, k))
        return picture;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    if (raw.size() != (rowBytes + 1) * static_cast<std::size_t>(picture.height)) return picture;
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * (rowBytes + 1);
        if (raw[row] != 0) return picture;
        picture.pixels.insert(picture.pixels.end(), raw.begin() + row + 1,
                              raw.begin() + row + 1 + rowBytes);
    }
    ok = true;
    return picture;
}

// The preview's calculator pixels as rows of shade numbers '0' (background) .. '3' (darkest),
// checking that each pixel is a uniform scale x scale square of one of the four shades.
std::vector<std::string> PreviewShadeRows(const std::string& pngPath, int scale) {
    bool ok = false;
    Rgb picture = DecodeStoredPng(ReadHostFile(pngPath), ok);
    EXPECT_TRUE(ok) << pngPath << " is not a PNG as the encoder writes it";
    if (!ok) return {};
    EXPECT_EQ(picture.width % scale, 0);
    EXPECT_EQ(picture.height % scale, 0);
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height / scale; ++y) {
        std::string row;
        for (int x = 0; x < picture.width / scale; ++x) {
            const uint8_t* colour = picture.at(x * scale, y * scale);
            char shade = '?';
            for (int s = 0; s < 4; ++s)
                if (std::equal(colour, colour + 3, PreviewShades[s]))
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

// --- A grey ramp -----------------------------------------------------------------------------

// Sixteen bands of 8 x 8 pixels, band n in colour n; the header gives colour n the grey 17n, so
// colours 0 and 15 are black and white. A second file swaps entries 0 and 15: white and black.
class Pcx2GrobTone : public ::testing::Test {
protected:
    void SetUp() override {
        ramp = TestPicture::FromRows({}, 128, 8, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 128; ++x) ramp.at(x, y) = static_cast<uint8_t>(x / 8);
        for (int n = 0; n < 16; ++n)
            for (int c = 0; c < 3; ++c) ramp.palette[n][c] = static_cast<uint8_t>(17 * n);
        rampPath = dir.File("RAMP.PCX", EncodePcx(ramp));
        for (int c = 0; c < 3; ++c) {
            ramp.palette[0][c] = 255;
            ramp.palette[15][c] = 0;
        }
        swappedPath = dir.File("SWAPPED.PCX", EncodePcx(ramp));
    }

    std::string Convert(std::vector<std::string> options, bool swapped = false) {
        options.insert(options.end(), {"--output", "-", swapped ? swappedPath : rampPath});
        ConverterOutcome outcome = RunConverter(options);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        return outcome.out;
    }

    // One character per band, taken from the band's top left pixel, after checking that the
    // band is that character throughout.
    static std::string Bands(const std::vector<std::string>& rows) {
        std::string bands;
        for (int band = 0; band < 16; ++band) {
            char shade = rows[0][8 * band];
            for (const std::string& row : rows)
                for (int x = 8 * band; x < 8 * band + 8; ++x)
                    if (row[x] != shade) shade = '~';
            bands += shade;
        }
        return bands;
    }

    TempDir dir;
    TestPicture ramp;
    std::string rampPath;
    std::string swappedPath;
};

TEST_F(Pcx2GrobTone, RampGivesTheBandsOfEachRule) {
    struct RampCase {
        std::vector<std::string> options;
        bool grey;
        std::string bands;
    };
    // Shown greys of bands 0..15: 0 16 32 49 69 85 101 117 138 154 170 186 206 223 239 255.
    const RampCase cases[] = {
        {{}, false, "#..............."},
        {{"--tone", "index"}, false, "#..............."},
        {{"--grey"}, true, "B12............."},
        {{"--tone", "brightness"}, false, "########........"},
        {{"--tone=brightness", "--threshold", "0"}, false, "................"},
        {{"--tone=brightness", "--threshold", "70"}, false, "#####..........."},
        {{"--tone=brightness", "--threshold=255"}, false, "###############."},
        {{"--tone", "brightness", "--grey"}, true, "BBB1111122222..."},
        {{"--tone", "brightness", "--grey", "--threshold", "213"}, true, "BBBBBBBB11111222"},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::string grob = Convert(c.options);
        EXPECT_EQ(Bands(c.grey ? GreyPixels(grob) : Bitmap(grob, -1)), c.bands);
    }
    // Brightness takes the file's own colours 0 and 15; colour numbers stay colour numbers.
    EXPECT_EQ(Bands(Bitmap(Convert({"--tone", "brightness"}, true), -1)), ".#######.......#");
    EXPECT_EQ(Bands(Bitmap(Convert({}, true), -1)), "#...............");
}

TEST_F(Pcx2GrobTone, DitherMixesWithADensityThatFollowsTheBrightness) {
    // Monochrome: the share of set pixels falls band by band from all to none.
    std::vector<std::string> mono = Bitmap(Convert({"--tone", "brightness", "--dither"}), -1);
    double previous = 2;
    for (int band = 0; band < 16; ++band) {
        int set = 0;
        for (const std::string& row : mono)
            for (int x = 8 * band; x < 8 * band + 8; ++x) set += row[x] == '#';
        const double density = set / 64.0;
        SCOPED_TRACE("band " + std::to_string(band));
        EXPECT_LT(density, previous);
        if (band == 0) {
            EXPECT_EQ(density, 1.0);
        } else if (band == 15) {
            EXPECT_EQ(density, 0.0);
        } else {
            EXPECT_NEAR(density, 1.0 - 17 * band / 255.0, 0.08);
        }
        previous = density;
    }

    // Four greys: the mean level (0 black .. 3 white) rises band by band, the inner bands mixing
    // neighbouring levels.
    std::vector<std::string> grey =
        GreyPixels(Convert({"--tone", "brightness", "--dither", "--grey"}));
    double previousMean = -1;
    for (int band = 0; band < 16; ++band) {
        int total = 0;
        for (const std::string& row : grey)
            for (int x = 8 * band; x < 8 * band + 8; ++x)
                total += row[x] == 'B' ? 0 : row[x] == '1' ? 1 : row[x] == '2' ? 2 : 3;
        const double mean = total / 64.0;
        SCOPED_TRACE("band " + std::to_string(band));
        EXPECT_GT(mean, previousMean);
        EXPECT_NEAR(mean, 3 * 17 * band / 255.0, 0.2);
        previousMean = mean;
    }
}

TEST(Pcx2GrobToneDefault, IsByteIdenticalToTheIndexRule) {
    TempDir dir;
    TestPicture noisy = TestPicture::FromRows({}, 200, 90, 0);
    std::mt19937 random(5);
    for (uint8_t& pixel : noisy.pixels) pixel = static_cast<uint8_t>(random() % 16);
    std::string path = dir.File("NOISY.PCX", EncodePcx(noisy));
    for (const char* grey : {"--area=3,1,133,77", "--grey"}) {
        SCOPED_TRACE(grey);
        ConverterOutcome plain = RunConverter({grey, "-o", "-", path});
        ConverterOutcome index = RunConverter({grey, "--tone", "index", "-o", "-", path});
        ASSERT_EQ(plain.code, 0) << plain.err;
        ASSERT_EQ(index.code, 0) << index.err;
        EXPECT_EQ(plain.out, index.out);
        EXPECT_NE(plain.out.find("GROB "), std::string::npos);
    }
}

// --- Preview ---------------------------------------------------------------------------------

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
        {{"--grey", "--tone", "brightness"}, {"3322.", "23331", "33333", "....."}},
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
    bool ok = false;
    Rgb ours = DecodeStoredPng(ReadHostFile(png), ok);
    ASSERT_TRUE(ok);
    std::string header = "P6\n" + std::to_string(131 * 5) + " 10\n255\n";
    std::string theirs = ReadHostFile(ppm);
    ASSERT_EQ(theirs.compare(0, header.size(), header), 0) << theirs.substr(0, 20);
    EXPECT_TRUE(std::equal(ours.pixels.begin(), ours.pixels.end(),
                           reinterpret_cast<const uint8_t*>(theirs.data() + header.size())));
    EXPECT_EQ(theirs.size(), header.size() + ours.pixels.size());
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
        {header + "GROB 5000 1 00", false, "bad width \"5000\""},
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
        GrobObject object;
        std::string error;
        std::vector<uint8_t> rgb;
        int width = 0;
        int height = 0;
        const bool read = ParseGrobText(c.text, object, error) &&
                          RenderGrobPreview(object, c.grey, 3, rgb, width, height, error);
        EXPECT_FALSE(read);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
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
        {"--threshold", "100", picture},
        {"--dither", picture},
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
        EXPECT_NE(outcome.err.find("usage: pcx2grob"), std::string::npos) << outcome.err;
    }
}

TEST(Pcx2GrobPreview, TooLargeAPreviewIsRefusedBeforeItIsMade) {
    GrobObject object;
    object.width = 4096;
    object.height = 4096;
    object.set.assign(4096u * 4096u, 0);
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    std::string error;
    EXPECT_FALSE(RenderGrobPreview(object, false, 2, rgb, width, height, error));
    EXPECT_NE(error.find("smaller --scale"), std::string::npos) << error;
    EXPECT_TRUE(rgb.empty());
    EXPECT_TRUE(RenderGrobPreview(object, true, 1, rgb, width, height, error)) << error;
    EXPECT_EQ(height, 2048);
}

}  // namespace
