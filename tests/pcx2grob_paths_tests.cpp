// pcx2grob_paths_tests.cpp — the converter through the general reader gives, byte for byte, the
// GROB the window program's own path gives (the loader onto the emulated screen, then the writer
// reading the screen), for 16-colour planar pictures within 640x480.
#include <gtest/gtest.h>

#include <random>

#include "loader/PcxLoader.h"
#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "picture/Picture.h"
#include "platform/screen/Vga.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/PcxLayouts.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tone/Tone.h"

namespace {

// The screen path: the picture loaded onto the screen, brightness written back onto it as the
// writer's colour indices (set 0; four greys 0, 1, 2, 15), then the writer reading the screen.
std::string ScreenPathGrob(const std::string& picture, const PictureArea& area, bool grey,
                           const ToneSettings* brightness, const std::string& output) {
    ResetMachine();
    Pc.disk.hostFileNames = true;  // the picture's name is a host path
    StartGraphicsScreen();
    EXPECT_EQ(LoadPcxPicture(picture), IoCode::Ok);
    if (brightness != nullptr) {
        constexpr uint8_t IndexOfLevel[4] = {0, 1, 2, 15};
        ToneSettings settings = *brightness;
        settings.bitmaps = grey ? 2 : 1;
        std::vector<uint8_t> row(ScreenWidth);
        for (int j = 0; j < area.height && area.top + j < ScreenHeight; ++j) {
            const int count = std::min(area.width, ScreenWidth - area.left);
            ReadPixelRow(area.left, area.top + j, count, row.data());
            for (int i = 0; i < count; ++i) {
                uint8_t rgb[3];
                ShownColour(row[i], rgb);
                WriteScreenPixel(area.left + i, area.top + j,
                                 IndexOfLevel[ToneLevel(settings, Brightness(rgb), i, j)]);
            }
        }
    }
    CurrentSelection = {static_cast<int16_t>(area.left), static_cast<int16_t>(area.top),
                        static_cast<int16_t>(area.left + area.width - 1),
                        static_cast<int16_t>(area.top + area.height - 1)};
    FourGreyMode = grey;
    GrobFileName = output;
    WriteGrobFile();
    return ReadHostFile(output);
}

TEST(Pcx2GrobPaths, PlanarPicturesGiveTheScreenPathsBytes) {
    struct Picture {
        int planes, width, height, padding;
    };
    const Picture pictures[] = {
        {1, 7, 5, -1},     {2, 131, 64, -1}, {3, 161, 33, -1}, {4, 640, 480, 1},  // BytesPerLine 81
        {4, 517, 200, -1}, {1, 640, 3, 1},   {4, 13, 480, 0},
    };
    std::vector<ToneSettings> tones(4);
    tones[1].rule = ToneRule::Brightness;
    tones[2].rule = ToneRule::Brightness;
    tones[2].threshold = 90;
    tones[3].rule = ToneRule::Brightness;
    tones[3].dither = DitherMethod::Bayer;
    TempDir dir;
    for (const Picture& p : pictures) {
        // Colours 1..14 of the header in every shade, 0 and 15 black and white as the screen
        // shows them whatever the header says.
        PcxLayoutFile layout;
        layout.bitsPerPixel = 1;
        layout.planes = p.planes;
        layout.padding = p.padding;
        std::mt19937 random(static_cast<uint32_t>(p.width * 7 + p.planes));
        for (int n = 1; n < 15; ++n)
            for (int c = 0; c < 3; ++c) layout.headerPalette[n][c] = static_cast<uint8_t>(random());
        for (int c = 0; c < 3; ++c) layout.headerPalette[15][c] = 255;
        // The reader takes 1 bit in 1 plane as black and white; the screen shows entry 1.
        if (p.planes == 1)
            for (int c = 0; c < 3; ++c) layout.headerPalette[1][c] = 255;
        std::vector<uint8_t> pixels(static_cast<size_t>(p.width) * p.height);
        for (size_t k = 0; k < pixels.size(); ++k)
            pixels[k] = static_cast<uint8_t>((k / 3 + random() % 3) % (1u << p.planes));
        const std::string path =
            dir.File("PICTURE.PCX", EncodePcxLayout(layout, p.width, p.height, pixels));
        const std::vector<PictureArea> areas = {
            {0, 0, p.width, p.height},
            {p.width / 3, p.height / 4, p.width - p.width / 3, (p.height + 1) / 2},
            {p.width - 1, p.height - 1, 1, 1}};
        for (size_t a = 0; a < areas.size(); ++a)
            for (bool grey : {false, true})
                for (size_t t = 0; t < tones.size(); ++t) {
                    const PictureArea& area = areas[a];
                    const ToneSettings& tone = tones[t];
                    SCOPED_TRACE(std::to_string(p.planes) + " planes, " + std::to_string(p.width) +
                                 "x" + std::to_string(p.height) + ", area " + std::to_string(a) +
                                 (grey ? ", grey" : "") + ", tone " + std::to_string(t));
                    std::vector<std::string> args = {"-o", dir.path() + "/NEW.HP", path};
                    if (a > 0)
                        args.insert(args.begin(), {"--area", std::to_string(area.left) + "," +
                                                                 std::to_string(area.top) + "," +
                                                                 std::to_string(area.width) + "," +
                                                                 std::to_string(area.height)});
                    if (grey) args.insert(args.begin(), "--grey");
                    if (tone.rule == ToneRule::Brightness) {
                        args.insert(args.begin(), {"--tone", "brightness", "--threshold",
                                                   std::to_string(tone.threshold)});
                        if (tone.dither == DitherMethod::Bayer)
                            args.insert(args.begin(), "--dither");
                    }
                    ConverterOutcome outcome = RunConverter(args);
                    ASSERT_EQ(outcome.code, 0) << outcome.err;
                    const std::string screen = ScreenPathGrob(
                        path, area, grey, tone.rule == ToneRule::Brightness ? &tone : nullptr,
                        dir.path() + "/OLD.HP");
                    ASSERT_GT(screen.size(), 30u);
                    EXPECT_TRUE(ReadHostFile(dir.path() + "/NEW.HP") == screen);
                }
    }
}

}  // namespace
