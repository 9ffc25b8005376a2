// pcx2grob_eight_greys_tests.cpp — --greys 8: three bitmaps stacked, weighted 4-2-1, read back
// by a reader of the documented layout written here (ASCII and binary form); a ramp's levels in
// order, never lighter for a darker pixel, flat shades kept as mixes of light, --invert, the
// refusals of colour numbers and of a disagreeing --grey, the preview's shades and --info.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ConverterRun.h"
#include "tests/support/PngPixels.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"

namespace {

// A binary PGM of width x height greys, rows top first.
std::string Pgm(int width, int height, const std::vector<uint8_t>& greys) {
    return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(greys.begin(), greys.end());
}

// An object's pixels, read from its file by the layout the README gives: ASCII "GROB W H" then
// two digits a byte, the low nibble first; binary an 8-byte header, then nibbles low first: the
// prolog, length, height and width of 5 nibbles each, then the rows. Rows of ceil(W / 8) bytes,
// pixel x in bit x % 8 of byte x / 8.
struct Object {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    bool Pixel(int x, int y) const {
        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
        return (bytes[static_cast<std::size_t>(y) * rowBytes + x / 8] >> (x % 8)) & 1;
    }
};

Object ReadObject(const std::string& file) {
    Object object;
    if (file.rfind("HPHP", 0) == 0) {
        const auto nibble = [&](std::size_t n) {
            const auto byte = static_cast<uint8_t>(file.at(8 + n / 2));
            return n % 2 == 0 ? byte & 15 : byte >> 4;
        };
        const auto field = [&](std::size_t first) {
            int value = 0;
            for (int k = 4; k >= 0; --k) value = 16 * value + nibble(first + k);
            return value;
        };
        EXPECT_EQ(field(0), 0x02B1E);
        object.height = field(10);
        object.width = field(15);
        object.bytes.assign(file.begin() + 18, file.end());
    } else {
        const std::size_t grob = file.find("GROB ");
        EXPECT_NE(grob, std::string::npos);
        std::size_t at = grob + 5;
        object.width = std::stoi(file.substr(at));
        at = file.find(' ', at) + 1;
        object.height = std::stoi(file.substr(at));
        at = file.find(' ', at) + 1;
        const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
        for (; at + 1 < file.size(); at += 2)
            object.bytes.push_back(
                static_cast<uint8_t>(digit(file[at]) | digit(file[at + 1]) << 4));
    }
    EXPECT_EQ(object.bytes.size(),
              (static_cast<std::size_t>(object.width) + 7) / 8 * object.height);
    return object;
}

// Each pixel's level, 0 black .. 7 white, of an eight-grey object: the three bitmaps, top first,
// weighing 4, 2 and 1 of the darkness.
std::vector<int> EightLevels(const Object& object) {
    EXPECT_EQ(object.height % 3, 0);
    const int rows = object.height / 3;
    std::vector<int> levels;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < object.width; ++x) {
            const int darkness = 4 * object.Pixel(x, y) + 2 * object.Pixel(x, rows + y) +
                                 object.Pixel(x, 2 * rows + y);
            levels.push_back(7 - darkness);
        }
    return levels;
}

// The brightness (sRGB code) of linear light 0..1.
int Encoded(double light) {
    const double code =
        light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(255 * code));
}

class Pcx2GrobEightGreys : public ::testing::Test {
protected:
    // The object pcx2grob writes of `picture` with these options, to standard output.
    std::string Convert(const std::string& picture, std::vector<std::string> options) {
        options.insert(options.end(), {"--output", "-", picture});
        const ConverterOutcome outcome = RunConverter(options);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        return outcome.out;
    }

    TempDir dir;
};

// A ramp of every brightness, cut plainly: the eight levels in order, each column the level
// nearest its brightness on seven even steps, the same in both forms; --invert gives 7 - level.
TEST_F(Pcx2GrobEightGreys, ARampCutPlainlyGivesTheEightLevelsInOrder) {
    std::vector<uint8_t> greys;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x) greys.push_back(static_cast<uint8_t>(x));
    const std::string ramp = dir.File("ramp.pgm", Pgm(256, 2, greys));
    const std::vector<std::string> cut = {"--greys", "8", "--threshold", "128"};
    const Object text = ReadObject(Convert(ramp, cut));
    ASSERT_EQ(text.width, 256);
    ASSERT_EQ(text.height, 6);
    std::vector<std::string> binaryCut = cut;
    binaryCut.push_back("--binary");
    const std::string binaryFile = Convert(ramp, binaryCut);
    EXPECT_EQ(binaryFile.substr(0, 8), "HPHP48-E");
    const Object binary = ReadObject(binaryFile);
    EXPECT_EQ(binary.width, 256);
    EXPECT_EQ(binary.height, 6);
    EXPECT_EQ(binary.bytes, text.bytes);

    const std::vector<int> levels = EightLevels(text);
    for (int x = 0; x < 256; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(levels[x], (14 * x + 255) / 510);  // 7 x / 255, rounded
        EXPECT_EQ(levels[256 + x], levels[x]);
        if (x > 0) {
            EXPECT_GE(levels[x], levels[x - 1]);
        }
    }
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels[255], 7);

    std::vector<std::string> inverted = cut;
    inverted.push_back("--invert");
    const std::vector<int> swapped = EightLevels(ReadObject(Convert(ramp, inverted)));
    for (std::size_t n = 0; n < levels.size(); ++n) EXPECT_EQ(swapped[n], 7 - levels[n]) << n;
}

// Pixels in any order and a threshold that shifts the limits: a darker pixel never gets a lighter
// level than a lighter one.
TEST_F(Pcx2GrobEightGreys, ADarkerPixelNeverGetsALighterLevel) {
    std::mt19937 random(8);
    std::vector<uint8_t> greys(48 * 20);
    for (uint8_t& grey : greys) grey = static_cast<uint8_t>(random());
    const std::string noise = dir.File("noise.pgm", Pgm(48, 20, greys));
    for (const char* threshold : {"40", "128", "200"}) {
        SCOPED_TRACE(threshold);
        const std::vector<int> levels =
            EightLevels(ReadObject(Convert(noise, {"--greys", "8", "--threshold", threshold})));
        ASSERT_EQ(levels.size(), greys.size());
        int lightestOf[256];
        int darkestOf[256];
        std::fill(std::begin(lightestOf), std::end(lightestOf), -1);
        std::fill(std::begin(darkestOf), std::end(darkestOf), 8);
        for (std::size_t n = 0; n < greys.size(); ++n) {
            lightestOf[greys[n]] = std::max(lightestOf[greys[n]], levels[n]);
            darkestOf[greys[n]] = std::min(darkestOf[greys[n]], levels[n]);
        }
        int lightestSoFar = 0;
        for (int grey = 0; grey < 256; ++grey) {
            if (lightestOf[grey] < 0) continue;
            EXPECT_EQ(darkestOf[grey], lightestOf[grey]) << grey;  // one level a brightness
            EXPECT_GE(darkestOf[grey], lightestSoFar) << grey;
            lightestSoFar = lightestOf[grey];
        }
    }
}

// Bands of the light of each level (k sevenths, as the time shares mix it): the dithers keep each
// band at its level on average, near nothing but its neighbours'.
TEST_F(Pcx2GrobEightGreys, TheDithersKeepEachLevelsLight) {
    constexpr int Band = 16;
    std::vector<uint8_t> greys;
    for (int y = 0; y < Band; ++y)
        for (int x = 0; x < 8 * Band; ++x)
            greys.push_back(static_cast<uint8_t>(Encoded((x / Band) / 7.0)));
    const std::string bands = dir.File("bands.pgm", Pgm(8 * Band, Band, greys));
    for (const char* method : {"--dither=floyd-steinberg", "--dither=search"}) {
        SCOPED_TRACE(method);
        const std::vector<int> levels =
            EightLevels(ReadObject(Convert(bands, {"--greys", "8", method})));
        ASSERT_EQ(levels.size(), greys.size());
        for (int band = 0; band < 8; ++band) {
            SCOPED_TRACE(band);
            double sum = 0;
            for (int y = 0; y < Band; ++y)
                for (int x = band * Band; x < (band + 1) * Band; ++x) {
                    const int level = levels[static_cast<std::size_t>(y) * 8 * Band + x];
                    EXPECT_LE(std::abs(level - band), 1);
                    sum += level;
                }
            EXPECT_NEAR(sum / (Band * Band), band, 0.15);
        }
    }
}

// Colour numbers give four greys at most: --greys 8 with --tone index is a usage error, and so is
// a 16-colour PCX picture (toned by colour number by default) until it asks for brightness.
// --grey is --greys 4: given with --greys 8 or 2 it is refused, with --greys 4 it is the same.
TEST_F(Pcx2GrobEightGreys, ColourNumbersAndADisagreeingGreyAreRefused) {
    TestPicture picture = TestPicture::FromRows({"0123456789ABCDEF"}, 16, 2);
    picture.palette[15][0] = picture.palette[15][1] = picture.palette[15][2] = 255;
    const std::string pcx = dir.File("SMALL.PCX", EncodePcx(picture));
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--greys", "8", "--tone", "index"}, "colour numbers give four greys at most"},
        {{"--greys", "8"}, "--tone brightness"},
        {{"--grey", "--greys", "8"}, "--grey asks for four greys and --greys 8"},
        {{"--greys", "2", "--grey"}, "--grey asks for four greys and --greys 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(testing::PrintToString(args));
        args.insert(args.end(), {"--output", dir.path() + "/out.hp", pcx});
        const ConverterOutcome outcome = RunConverter(args);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.hp"));
    }
    const std::string fourGreys = Convert(pcx, {"--grey"});
    EXPECT_EQ(Convert(pcx, {"--greys", "4"}), fourGreys);
    EXPECT_EQ(Convert(pcx, {"--grey", "--greys", "4"}), fourGreys);
    const Object eight = ReadObject(Convert(pcx, {"--greys", "8", "--tone", "brightness"}));
    EXPECT_EQ(eight.height, 6);
}

// The preview draws each level in its own shade, darker for a darker level, the GROB file's
// preview with --greys 8 the same; --info names the object's three bitmaps.
TEST_F(Pcx2GrobEightGreys, ThePreviewShowsEightShadesAndInfoThreeBitmaps) {
    std::vector<uint8_t> greys;
    for (int x = 0; x < 8; ++x) greys.push_back(static_cast<uint8_t>((255 * x + 3) / 7));
    const std::string ramp = dir.File("eight.pgm", Pgm(8, 1, greys));
    const std::string object = dir.path() + "/eight.hp";
    const std::string converted = dir.path() + "/converted.png";
    ASSERT_EQ(RunConverter({"--greys", "8", "--threshold", "128", "--preview", converted, "--scale",
                            "1", "-o", object, ramp})
                  .code,
              0);
    EXPECT_EQ(EightLevels(ReadObject(ReadHostFile(object))),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    const std::string drawn = dir.path() + "/drawn.png";
    const ConverterOutcome fromFile =
        RunConverter({"--greys", "8", "--preview", drawn, "--scale", "1", object});
    ASSERT_EQ(fromFile.code, 0) << fromFile.err;
    EXPECT_EQ(ReadHostFile(drawn), ReadHostFile(converted));
    RgbPicture preview;
    ASSERT_TRUE(ReadPngPixels(drawn, preview));
    ASSERT_EQ(preview.width, 8);
    ASSERT_EQ(preview.height, 1);
    // The README's and the man page's table: the mixes of light of the screen's ink and clear
    // colour, darkest first.
    const std::vector<uint8_t> shades = {28,  34,  28,  82,  88,  74,  110, 118,
                                         100, 131, 140, 119, 149, 159, 135, 164,
                                         175, 148, 178, 189, 161, 190, 202, 172};
    EXPECT_EQ(preview.rgb, shades);

    const ConverterOutcome info = RunConverter({"--info", object});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("8 x 3"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("three bitmaps of 8 x 1 for eight greys"), std::string::npos)
        << info.out;
}

}  // namespace
