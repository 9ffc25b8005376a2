// png_writer_tests.cpp — PNG files as screenshots and previews are written: read back through
// libpng to the same pixels, compressed, and failures reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "png/PngWriter.h"
#include "tests/support/PngPixels.h"
#include "tests/support/TempDir.h"

namespace {

// A width x height picture of that kind: noise, or bands of a few colours as screens show.
std::vector<uint8_t> Picture(int width, int height, bool noise) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 random(7);
    for (std::size_t k = 0; k < rgb.size(); ++k) {
        const std::size_t pixel = k / 3;
        const int x = static_cast<int>(pixel % width);
        const int y = static_cast<int>(pixel / width);
        rgb[k] = noise ? static_cast<uint8_t>(random())
                       : static_cast<uint8_t>(((x / 40 + y / 30) % 4) * 85 + (k % 3) * 10);
    }
    return rgb;
}

TEST(PngWriter, WrittenFilesReadBackToTheSamePixels) {
    TempDir dir;
    struct Case {
        int width;
        int height;
        bool noise;
    };
    // One pixel; odd widths; a picture larger than one deflate window; a screen of bands.
    const std::vector<Case> cases = {
        {1, 1, true}, {3, 5, true}, {131, 64, true}, {517, 300, true}, {640, 480, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint8_t> rgb = Picture(c.width, c.height, c.noise);
        const std::string path = dir.path() + "/picture.png";
        std::string error;
        ASSERT_TRUE(WritePngFile(path.c_str(), rgb.data(), c.width, c.height, error)) << error;
        RgbPicture back;
        ASSERT_TRUE(ReadPngPixels(path, back));
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_TRUE(back.rgb == rgb);
    }
}

TEST(PngWriter, AScreenOfFewColoursIsWrittenCompressed) {
    TempDir dir;
    const std::vector<uint8_t> rgb = Picture(640, 480, false);
    const std::string path = dir.path() + "/screen.png";
    std::string error;
    ASSERT_TRUE(WritePngFile(path.c_str(), rgb.data(), 640, 480, error)) << error;
    // Stored without compression it would take the 921,600 bytes of its pixels and more.
    EXPECT_LT(ReadHostFile(path).size(), rgb.size() / 20);
}

TEST(PngWriter, FailsWhereNoFileCanBeMadeOrThePictureIsEmpty) {
    TempDir dir;
    const uint8_t pixel[3] = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(WritePngFile("/nonexistent-folder/picture.png", pixel, 1, 1, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(WritePngFile(dir.path().c_str(), pixel, 1, 1, error));  // a folder
    EXPECT_EQ(error, "Is a directory");
    EXPECT_FALSE(WritePngFile((dir.path() + "/empty.png").c_str(), pixel, 0, 1, error));
    EXPECT_EQ(error, "the picture is empty");
    std::vector<uint8_t> png;
    EXPECT_FALSE(EncodePng(pixel, 1, 0, png, error));
    EXPECT_TRUE(png.empty());
    // A full disk: the writes fail and so does the whole file.
    if (FILE* full = std::fopen("/dev/full", "wb")) {
        std::fclose(full);
        const std::vector<uint8_t> rgb = Picture(64, 64, true);
        EXPECT_FALSE(WritePngFile("/dev/full", rgb.data(), 64, 64, error));
        EXPECT_EQ(error, "No space left on device");
    }
}

}  // namespace
