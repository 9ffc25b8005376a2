// pcx2grob_tone_tests.cpp — the converter's brightness tones (threshold, four levels, dither) on a
// grey ramp, read back from the GROB texts it writes; the tone each kind of picture takes, and
// --invert.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "picture/PictureReader.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/GrobRows.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tone/Light.h"

namespace {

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
        // Dithered by default: the darkest bands set, the white one clear, the rest mixed.
        {{"--tone", "brightness"}, false, "##~~~~~~~~~~~~~."},
        {{"--tone", "brightness", "--threshold", "128"}, false, "########........"},
        {{"--tone=brightness", "--threshold", "0"}, false, "................"},
        {{"--tone=brightness", "--threshold", "70"}, false, "#####..........."},
        {{"--tone=brightness", "--threshold=255"}, false, "###############."},
        {{"--tone", "brightness", "--grey", "--threshold", "128"}, true, "BBB1111122222..."},
        {{"--tone", "brightness", "--grey", "--threshold", "213"}, true, "BBBBBBBB11111222"},
        // Levels and gamma come before the plain cut at 128; they ask for brightness themselves.
        {{"--levels", "0,128", "--threshold", "128"},
         false,
         "####............"},  // under 64 stays under 128
        {{"--levels", "69,255", "--threshold", "128"},
         false,
         "##########......"},  // under 128.5: up to 117
        {{"--levels", "auto", "--threshold", "128"},
         false,
         "########........"},  // already black to white
        {{"--gamma", "2", "--threshold", "128"}, false, "####............"},  // under 64.3
        {{"--gamma=0.5", "--threshold", "128"}, false, "###########....."},   // under 180.7
        {{"--levels", "0,128", "--gamma", "0.5", "--threshold", "128"},
         false,
         "######.........."},  // under 90.7
        // Limits 43, 128, 213 after the stretch: under 88.7, 127.7 and 166.7 before it.
        {{"--levels", "69,186", "--grey", "--threshold", "128"}, true, "BBBBBB1122......"},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::string grob = Convert(c.options);
        EXPECT_EQ(Bands(c.grey ? GrobGreyRows(grob) : GrobBitmapRows(grob, -1)), c.bands);
    }
    // Brightness takes the file's own colours 0 and 15; colour numbers stay colour numbers.
    EXPECT_EQ(
        Bands(GrobBitmapRows(Convert({"--tone", "brightness", "--threshold", "128"}, true), -1)),
        ".#######.......#");
    EXPECT_EQ(Bands(GrobBitmapRows(Convert({}, true), -1)), "#...............");
}

TEST_F(Pcx2GrobTone, DitherMixesWithADensityThatFollowsTheLight) {
    // The bands' greys, and their light: Bayer's dither mixes light, as the screen does.
    const int greys[16] = {0, 16, 32, 49, 69, 85, 101, 117, 138, 154, 170, 186, 206, 223, 239, 255};
    // Monochrome: the share of set pixels falls band by band from all to none (the darkest bands'
    // light is below the dither's first step, so they stay all set).
    std::vector<std::string> mono =
        GrobBitmapRows(Convert({"--tone", "brightness", "--dither"}), -1);
    double previous = 2;
    for (int band = 0; band < 16; ++band) {
        int set = 0;
        for (const std::string& row : mono)
            for (int x = 8 * band; x < 8 * band + 8; ++x) set += row[x] == '#';
        const double density = set / 64.0;
        SCOPED_TRACE("band " + std::to_string(band));
        EXPECT_LE(density, previous);
        if (band == 0) {
            EXPECT_EQ(density, 1.0);
        } else if (band == 15) {
            EXPECT_EQ(density, 0.0);
        } else {
            EXPECT_NEAR(density, 1.0 - BrightnessLight(greys[band]), 0.08);
        }
        previous = density;
    }

    // Four greys: the mean level (0 black .. 3 white) rises band by band, the inner bands mixing
    // neighbouring levels.
    std::vector<std::string> grey =
        GrobGreyRows(Convert({"--tone", "brightness", "--dither", "--grey"}));
    double previousMean = -1;
    for (int band = 0; band < 16; ++band) {
        int total = 0;
        for (const std::string& row : grey)
            for (int x = 8 * band; x < 8 * band + 8; ++x)
                total += row[x] == 'B' ? 0 : row[x] == '1' ? 1 : row[x] == '2' ? 2 : 3;
        const double mean = total / 64.0;
        SCOPED_TRACE("band " + std::to_string(band));
        EXPECT_GE(mean, previousMean);
        EXPECT_NEAR(mean, 3 * BrightnessLight(greys[band]), 0.2);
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

}  // namespace

// --- The tone each picture takes ---------------------------------------------------------------

// Every committed fixture of every format: by colour number only a PCX of at most 16 colours, by
// brightness every other and whenever a dither is asked for; --tone index only where there are
// colour numbers; --invert swaps every pixel of either.
TEST(Pcx2GrobToneTable, HoldsOnEveryFixture) {
    int pictures = 0;
    for (const char* folder : {"pcx", "png", "formats"}) {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::string(PICGROB_SOURCE_DIR "/tests/fixtures/") + folder)) {
            const std::string path = entry.path().string();
            const std::string ending = entry.path().extension().string();
            if (ending == ".ppm" || ending == ".pnm" || ending == ".md" || ending == ".sh" ||
                ending == ".py")
                continue;
            SCOPED_TRACE(path);
            const std::string bytes = ReadHostFile(path);
            Picture picture;
            std::string error;
            ASSERT_TRUE(DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      PictureRequest{}, picture, error))
                << error;
            const bool byNumber = picture.format == PictureFormat::Pcx && picture.indexed &&
                                  picture.colourCount <= 16;
            auto convert = [&](std::vector<std::string> options) {
                options.insert(options.end(), {"--quiet", "-o", "-", path});
                return RunConverter(options);
            };
            const ConverterOutcome plain = convert({});
            const ConverterOutcome brightness = convert({"--tone", "brightness"});
            const ConverterOutcome index = convert({"--tone", "index"});
            ASSERT_EQ(plain.code, 0) << plain.err;
            ASSERT_EQ(brightness.code, 0) << brightness.err;
            EXPECT_EQ(plain.out, byNumber ? index.out : brightness.out);
            EXPECT_EQ(index.code, picture.indexed ? 0 : 2) << index.err;
            const ConverterOutcome dither = convert({"--dither"});
            EXPECT_EQ(dither.code, 0) << dither.err;
            EXPECT_EQ(dither.out, convert({"--tone", "brightness", "--dither"}).out);

            std::vector<std::string> inverted = GrobBitmapRows(convert({"--invert"}).out);
            for (std::string& row : inverted)
                for (char& pixel : row) pixel = pixel == '#' ? '.' : '#';
            EXPECT_EQ(inverted, GrobBitmapRows(plain.out));
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 60);  // the folders were found and read
}

// Four greys inverted: black and white swap, and so do dark and light grey.
TEST(Pcx2GrobToneTable, InvertedFourGreysSwapTheLevels) {
    TempDir dir;
    const std::string path = dir.File("G.PCX", EncodePcx(TestPicture::FromRows({"012F"}, 4, 1)));
    const ConverterOutcome plain = RunConverter({"--grey", "-o", "-", path});
    const ConverterOutcome inverted = RunConverter({"--grey", "--invert", "-o", "-", path});
    ASSERT_EQ(inverted.code, 0) << inverted.err;
    EXPECT_EQ(GrobGreyRows(plain.out), std::vector<std::string>{"B12."});
    EXPECT_EQ(GrobGreyRows(inverted.out), std::vector<std::string>{".21B"});
}
