// png_reader_tests.cpp — PNG pictures read through libpng (every colour type and bit depth as
// colour numbers or RGB over white, interlaced rows, bad files refused with libpng's reason) and
// the picture input that tells PNG from PCX by content; PNGs of other tools read as netpbm does.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "picture/PictureReader.h"
#include "picture/private/PngReader.h"
#include "tests/support/PpmPixels.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tests/support/TestPng.h"

namespace {

PngPicture Read(const std::vector<uint8_t>& file) {
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPngPicture(file.data(), file.size(), picture, error)) << error;
    return picture;
}

std::vector<png_color> Greys(int count) {
    std::vector<png_color> palette;
    for (int k = 0; k < count; ++k) {
        const auto v = static_cast<png_byte>(k * 255 / (count - 1));
        palette.push_back({v, static_cast<png_byte>(255 - v), static_cast<png_byte>(k)});
    }
    return palette;
}

TEST(PngReader, PalettePicturesKeepTheirColourNumbers) {
    struct Case {
        const char* name;
        int bitDepth;
        int width;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"1 bit across a byte", 1, 9, {1, 0, 1, 1, 0, 0, 1, 0, 1}},
        {"2 bits", 2, 5, {3, 2, 1, 0, 3}},
        {"4 bits", 4, 3, {15, 0, 7}},
        {"8 bits", 8, 4, {255, 0, 16, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngLayout layout;
        layout.colourType = PNG_COLOR_TYPE_PALETTE;
        layout.bitDepth = c.bitDepth;
        layout.width = c.width;
        layout.samples = c.indices;
        layout.palette = Greys(1 << c.bitDepth);
        const PngPicture picture = Read(EncodePng(layout));
        ASSERT_TRUE(picture.indexed);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, 1);
        EXPECT_EQ(picture.index, std::vector<uint8_t>(c.indices.begin(), c.indices.end()));
        for (int k = 0; k < (1 << c.bitDepth); ++k) {
            EXPECT_EQ(picture.palette[3 * k], layout.palette[k].red);
            EXPECT_EQ(picture.palette[3 * k + 1], layout.palette[k].green);
            EXPECT_EQ(picture.palette[3 * k + 2], layout.palette[k].blue);
        }
    }
}

// Three palette entries: black opaque, black transparent, orange half transparent.
PngLayout TransparentPalette() {
    PngLayout layout;
    layout.colourType = PNG_COLOR_TYPE_PALETTE;
    layout.width = 3;
    layout.samples = {0, 1, 2};
    layout.palette = {{0, 0, 0}, {0, 0, 0}, {200, 100, 0}};
    layout.paletteAlpha = {255, 0, 128};
    return layout;
}

TEST(PngReader, PaletteTransparencyShowsOverWhite) {
    const PngPicture picture = Read(EncodePng(TransparentPalette()));  // entry 2 half over white
    ASSERT_TRUE(picture.indexed);
    EXPECT_EQ(picture.index, (std::vector<uint8_t>{0, 1, 2}));
    const std::vector<uint8_t> firstThree(picture.palette.begin(), picture.palette.begin() + 9);
    EXPECT_EQ(firstThree, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 227, 177, 127}));
}

// Over black, alpha takes from black what it takes from white over white: palette entries and
// RGBA pixels alike.
TEST(PngReader, AlphaShowsOverTheBackgroundAskedFor) {
    const std::vector<uint8_t> paletteFile = EncodePng(TransparentPalette());
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPngPicture(paletteFile.data(), paletteFile.size(), picture, error, 0)) << error;
    EXPECT_EQ(std::vector<uint8_t>(picture.palette.begin(), picture.palette.begin() + 9),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 100, 50, 0}));
    const std::vector<uint8_t> rgbaFile =
        EncodePng(Layout(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {250, 250, 250, 0, 200, 100, 50, 255}));
    ASSERT_TRUE(ReadPngPicture(rgbaFile.data(), rgbaFile.size(), picture, error, 0)) << error;
    EXPECT_EQ(picture.rgb, (std::vector<uint8_t>{0, 0, 0, 200, 100, 50}));
}

TEST(PngReader, GreyAndColourPicturesComeAsRgbOverWhite) {
    struct Case {
        const char* name;
        PngLayout layout;
        std::vector<uint8_t> rgb;
    };
    PngLayout keyed = Layout(2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 1, 2, 3});
    keyed.colourKey = true;
    keyed.key.red = 10;
    keyed.key.green = 20;
    keyed.key.blue = 30;
    PngLayout greyKeyed = Layout(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 8});
    greyKeyed.colourKey = true;
    greyKeyed.key.gray = 8;
    const Case cases[] = {
        {"grey 1 bit",
         Layout(3, 1, PNG_COLOR_TYPE_GRAY, 1, {1, 0, 1}),
         {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"grey 4 bits", Layout(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0, 5}), {0, 0, 0, 85, 85, 85}},
        {"grey 8 bits", Layout(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200}), {0, 0, 0, 200, 200, 200}},
        {"grey 16 bits", Layout(1, 1, PNG_COLOR_TYPE_GRAY, 16, {0x8080}), {128, 128, 128}},
        {"grey with alpha",
         Layout(3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 0, 100, 255, 0, 128}),
         {255, 255, 255, 100, 100, 100, 127, 127, 127}},
        {"grey colour key", greyKeyed, {7, 7, 7, 255, 255, 255}},
        {"RGB 8 bits",
         Layout(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 128, 0}),
         {1, 2, 3, 250, 128, 0}},
        {"RGB 16 bits",
         Layout(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xFFFF, 0x0000, 0x4000}),
         {255, 0, 64}},
        {"RGB colour key", keyed, {255, 255, 255, 1, 2, 3}},
        {"RGBA",
         Layout(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 0, 200, 100, 50, 255}),
         {255, 255, 255, 200, 100, 50}},
        {"RGBA 16 bits, half",
         Layout(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0, 0, 0, 0x8000}),
         {127, 127, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PngPicture picture = Read(EncodePng(c.layout));
        EXPECT_FALSE(picture.indexed);
        EXPECT_EQ(picture.width, c.layout.width);
        EXPECT_EQ(picture.rgb, c.rgb);
    }
}

TEST(PngReader, InterlacedRowsComeInPlace) {
    PngLayout plain = Layout(11, 9, PNG_COLOR_TYPE_RGB, 8, {});
    for (int k = 0; k < 11 * 9 * 3; ++k) plain.samples.push_back((k * 37) % 256);
    PngLayout interlaced = plain;
    interlaced.interlaced = true;
    const PngPicture a = Read(EncodePng(plain));
    const PngPicture b = Read(EncodePng(interlaced));
    EXPECT_EQ(b.rgb, a.rgb);
    EXPECT_EQ(a.rgb, std::vector<uint8_t>(plain.samples.begin(), plain.samples.end()));
}

// A copy of the file with the IHDR's width and height replaced and its CRC made right again.
std::vector<uint8_t> WithSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
    for (int k = 0; k < 4; ++k) {
        file[16 + k] = static_cast<uint8_t>(width >> (24 - 8 * k));
        file[20 + k] = static_cast<uint8_t>(height >> (24 - 8 * k));
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 12, 17));
    for (int k = 0; k < 4; ++k) file[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    return file;
}

// The file with a chunk after the header that says it holds `length` bytes, of which the file
// holds none: a lying length must not make the reader set aside that much memory.
std::vector<uint8_t> WithHugeChunk(std::vector<uint8_t> file, uint32_t length) {
    const uint8_t chunk[8] = {static_cast<uint8_t>(length >> 24),
                              static_cast<uint8_t>(length >> 16),
                              static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length),
                              's',
                              'P',
                              'L',
                              'T'};
    file.insert(file.begin() + 33, chunk, chunk + 8);
    return file;
}

TEST(PngReader, RefusesBadPicturesWithTheReason) {
    const std::vector<uint8_t> good =
        EncodePng(Layout(4, 4, PNG_COLOR_TYPE_GRAY, 8, std::vector<int>(16, 9)));
    std::vector<uint8_t> badCrc = good;
    badCrc[20] ^= 1;  // a height bit, under the IHDR's CRC
    std::vector<uint8_t> badData = good;
    badData[good.size() - 20] ^= 0xFF;  // inside the compressed rows
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "signature"},
        {"a PCX header", {10, 5, 1, 8, 0, 0, 0, 0, 9, 0}, "signature"},
        {"the signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "cut short"},
        {"a wrong CRC", badCrc, "CRC"},
        {"corrupt rows", badData, "bad PNG picture"},
        {"wider than the limit", WithSize(good, 20000, 4), "exceeds user limit"},
        {"more pixels than the limit", WithSize(good, 9000, 8000), "at most"},
        {"width 0", WithSize(good, 0, 4), "bad PNG picture"},
        {"a chunk longer than the file", WithHugeChunk(good, 0x70000000),
         "more than the file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture picture;
        std::string error;
        EXPECT_FALSE(ReadPngPicture(c.bytes.data(), c.bytes.size(), picture, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Cut inside the rows, or after them in the end chunk: read as far as the rows go.
    for (const std::size_t cut : {std::size_t{30}, std::size_t{3}}) {
        SCOPED_TRACE(cut);
        PngPicture picture;
        std::string error;
        const std::vector<uint8_t> bytes(good.begin(), good.end() - static_cast<long>(cut));
        ASSERT_TRUE(ReadPngPicture(bytes.data(), bytes.size(), picture, error)) << error;
        EXPECT_EQ(picture.truncatedRow >= 0, cut == 30);
    }
}

// Read row by row, a chunk whose length says more than the file holds is refused as the whole
// decode refuses it: one before the image data at the open, one after it by the last row.
TEST(PngReader, RowByRowRefusesALyingChunkBeforeOrAfterTheRows) {
    const std::vector<uint8_t> good =
        EncodePng(Layout(4, 4, PNG_COLOR_TYPE_GRAY, 8, std::vector<int>(16, 9)));
    std::vector<uint8_t> after = good;
    const uint8_t chunk[8] = {0x70, 0, 0, 0, 's', 'P', 'L', 'T'};
    after.insert(after.end() - 12, chunk, chunk + 8);  // before the end chunk
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"before", WithHugeChunk(good, 0x70000000)}, {"after", after}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        PngPicture whole;
        std::string error;
        EXPECT_FALSE(ReadPngPicture(bytes.data(), bytes.size(), whole, error));
        EXPECT_NE(error.find("more than the file holds"), std::string::npos) << error;
        PictureStream stream;
        error.clear();
        bool read = OpenPicture(bytes.data(), bytes.size(), PictureRequest{}, stream, error);
        EXPECT_EQ(read, std::string(name) == "after") << error;
        std::vector<uint8_t> row(read ? PictureRowBytes(stream.header) : 0);
        while (read && stream.rowsRead < stream.header.height)
            read = ReadPictureRow(stream, row.data(), error);
        EXPECT_FALSE(read);
        EXPECT_NE(error.find("more than the file holds"), std::string::npos) << error;
    }
}

TEST(PngReader, ReadsWhatOtherToolsWriteAsNetpbmDoes) {
    const char* fixtures[] = {
        "imagemagick-png8-33x17",  "imagemagick-colors4-33x17",  "imagemagick-grey-33x17",
        "imagemagick-rgba-33x17",  "graphicsmagick-rgb16-33x17", "ffmpeg-pal8-33x17",
        "ffmpeg-gray16-33x17",     "ffmpeg-monob-33x17",         "ffmpeg-ya8-33x17",
        "netpbm-interlaced-33x17",
    };
    const std::string folder = std::string(PICGROB_SOURCE_DIR) + "/tests/fixtures/png/";
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const std::string png = ReadHostFile(folder + name + ".png");
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> expected =
            PpmPixels(ReadHostFile(folder + name + ".ppm"), width, height);
        Picture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(), {},
                                  picture, error))
            << error;
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        ASSERT_EQ(expected.size(), 3u * width * height);
        int worst = 0;  // netpbm rounds the mix over white its own way: one step apart at most
        for (int k = 0; k < width * height; ++k)
            for (int c = 0; c < 3; ++c) {
                const int ours = picture.indexed ? picture.palette[picture.pixels[k]][c]
                                                 : picture.pixels[3 * k + c];
                worst = std::max(worst, std::abs(ours - expected[3 * k + c]));
            }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
