// format_readers_tests.cpp — the JPEG, HEIC/AVIF, GIF, WebP, TIFF, BMP and netpbm readers: each
// fixture of other tools read as their own decoders or netpbm read it, the size limit, refusals
// naming the format and the library's reason, EXIF orientations, JPEG's reduced scales, BMP's
// run-length codes and bands of rows, libnetpbm's errors caught, and faults found on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/PictureReader.h"
#include "picture/private/BmpReader.h"
#include "picture/private/GifReader.h"
#include "picture/private/HeifReader.h"
#include "picture/private/JpegReader.h"
#include "picture/private/NetpbmReader.h"
#include "picture/private/PixelSteps.h"
#include "picture/private/TiffReader.h"
#include "picture/private/WebpReader.h"
#include "sharedlib/SharedLibrary.h"
#include "tests/support/PpmPixels.h"
#include "tests/support/TempDir.h"

namespace {

// Every reader keeps one contract, so one table holds them all.
using Reader = bool (*)(const uint8_t*, std::size_t, const PictureRequest&, Picture&, std::string&);

// The name does double duty: the tests search the readers' messages for it, so it must be spelt
// exactly as the reader spells it. The read pointer is also compared, both to tell which rows
// share a reader and to pick out the JPEG row.
struct Format {
    const char* name;    // as the reader's messages give it
    const char* sample;  // a fixture of the format
    Reader read;
};

// HEIC and AVIF are two rows with one reader. A new sample must have more than 500 pixels, as the
// size limit test sets its limit there; the 33 x 17 samples have 561.
const Format Formats[] = {
    {"JPEG", "cjpeg-baseline-33x17.jpg", ReadJpegPicture},
    {"HEIC", "heif-enc-33x17.heic", ReadHeifPicture},
    {"AVIF", "imagemagick-37x23.avif", ReadHeifPicture},
    {"GIF", "imagemagick-33x17.gif", ReadGifPicture},
    {"WebP", "cwebp-lossy-33x17.webp", ReadWebpPicture},
    {"TIFF", "imagemagick-lzw-33x17.tif", ReadTiffPicture},
    {"BMP", "imagemagick-24-33x17.bmp", ReadBmpPicture},
    {"netpbm", "netpbm-raw16-37x23.pgm", ReadNetpbmPicture},
};

// The path begins with PICGROB_SOURCE_DIR, a macro that the build must define as a string.
std::string Fixture(const std::string& name) {
    return ReadHostFile(std::string(PICGROB_SOURCE_DIR) + "/tests/fixtures/formats/" + name);
}

// The pointer is borrowed from the string, so the string must be a named object that outlives the
// read and is not changed meanwhile.
const uint8_t* Bytes(const std::string& file) {
    return reinterpret_cast<const uint8_t*>(file.data());
}

TEST(FormatReaders, ReadWhatOtherToolsWriteAsTheirOwnDecodersDo) {
    // The cases are filled in by position, so a new member belongs at the end with a default. A
    // row that stops after the format asks for an exact reading at full size.
    struct Case {
        const char* name;
        Reader read;
        PictureFormat format;
        int tolerance = 0;  // the largest difference of a sample from the reference reading
        int fitWidth = 0;
        int fitHeight = 0;
        int fullWidth = 0;  // the upright full size, when the reading is smaller
        int fullHeight = 0;
    };
    // Every reading is the same to the sample but for 5-bit samples, which netpbm scales to 8
    // bits by rounding and stb_image by repeating their top bits.
    const Case cases[] = {
        {"cjpeg-baseline-33x17.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"cjpeg-progressive-37x23.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"cjpeg-grey-33x17.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"graphicsmagick-444-37x23.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"ffmpeg-420-33x17.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"imagemagick-cmyk-33x17.jpg", ReadJpegPicture, PictureFormat::Jpeg},  // YCCK
        {"imagemagick-cmyk-progressive-37x23.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"graphicsmagick-cmyk-37x23.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"exiftool-orientation3-33x17.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"exiftool-orientation5-17x33.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"exiftool-orientation6-17x33.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"exiftool-orientation8-17x33.jpg", ReadJpegPicture, PictureFormat::Jpeg},
        {"cjpeg-scaled-half-131x67.jpg", ReadJpegPicture, PictureFormat::Jpeg, 0, 60, 30, 131, 67},
        {"cjpeg-scaled-eighth-131x67.jpg", ReadJpegPicture, PictureFormat::Jpeg, 0, 16, 8, 131, 67},
        {"cjpeg-scaled-quarter-136x72.jpg", ReadJpegPicture, PictureFormat::Jpeg, 0, 34, 18, 136,
         72},
        {"heif-enc-33x17.heic", ReadHeifPicture, PictureFormat::Heif},
        {"imagemagick-37x23.heic", ReadHeifPicture, PictureFormat::Heif},
        {"heif-enc-alpha-33x17.avif", ReadHeifPicture, PictureFormat::Avif},
        {"imagemagick-37x23.avif", ReadHeifPicture, PictureFormat::Avif},
        {"heif-enc-rotated-17x33.heic", ReadHeifPicture, PictureFormat::Heif},
        {"imagemagick-rotated-23x37.avif", ReadHeifPicture, PictureFormat::Avif},
        {"imagemagick-33x17.gif", ReadGifPicture, PictureFormat::Gif},
        {"graphicsmagick-interlaced-37x23.gif", ReadGifPicture, PictureFormat::Gif},
        {"netpbm-33x17.gif", ReadGifPicture, PictureFormat::Gif},
        {"ffmpeg-37x23.gif", ReadGifPicture, PictureFormat::Gif},
        {"imagemagick-animated-33x17.gif", ReadGifPicture, PictureFormat::Gif},
        {"imagemagick-transparent-33x17.gif", ReadGifPicture, PictureFormat::Gif},
        {"cwebp-lossy-33x17.webp", ReadWebpPicture, PictureFormat::Webp},
        {"cwebp-lossless-alpha-33x17.webp", ReadWebpPicture, PictureFormat::Webp},
        {"cwebp-lossy-alpha-33x17.webp", ReadWebpPicture, PictureFormat::Webp},
        {"imagemagick-37x23.webp", ReadWebpPicture, PictureFormat::Webp},
        {"ffmpeg-37x23.webp", ReadWebpPicture, PictureFormat::Webp},
        {"gif2webp-animated-33x17.webp", ReadWebpPicture, PictureFormat::Webp},
        {"img2webp-animated-37x23.webp", ReadWebpPicture, PictureFormat::Webp},
        {"imagemagick-lzw-33x17.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"imagemagick-fax4-37x23.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"tiffcp-fax3-37x23.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"graphicsmagick-palette-33x17.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"imagemagick-grey16-37x23.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"netpbm-33x17.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"tiffcp-tiled-zip-33x17.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"ffmpeg-37x23.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"imagemagick-two-pages-33x17.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"tiffset-orientation6-17x33.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"tiffset-orientation7-17x33.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"imagemagick-alpha-33x17.tif", ReadTiffPicture, PictureFormat::Tiff},
        {"imagemagick-24-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-24-37x23.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-1bit-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-4bit-37x23.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-8bit-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-os2-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-os2-1bit-37x23.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-os2-4bit-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-os2-8bit-37x23.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"ffmpeg-16bit-37x23.bmp", ReadBmpPicture, PictureFormat::Bmp, 1},
        {"ffmpeg-8bit-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"graphicsmagick-37x23.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"imagemagick-rle8-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"graphicsmagick-rle8-37x23.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"imagemagick-alpha-33x17.bmp", ReadBmpPicture, PictureFormat::Bmp},
        {"netpbm-plain-33x17.pbm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"netpbm-raw-37x23.pbm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"netpbm-plain-33x17.pgm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"netpbm-raw16-37x23.pgm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"netpbm-plain-33x17.ppm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"netpbm-plain10-37x23.ppm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"imagemagick-raw-33x17.pgm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"imagemagick-plain-37x23.ppm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"graphicsmagick-raw16-33x17.ppm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"ffmpeg-37x23.pgm", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"ffmpeg-37x23.pam", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"imagemagick-alpha-33x17.pam", ReadNetpbmPicture, PictureFormat::Netpbm},
        {"ffmpeg-alpha-33x17.pam", ReadNetpbmPicture, PictureFormat::Netpbm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Fixture(c.name);
        int width = 0;
        int height = 0;
        // The reference lies beside the fixture under the same name with .pnm added, and its
        // header supplies the width and height that the reading must have.
        const std::vector<uint8_t> expected =
            PpmPixels(Fixture(std::string(c.name) + ".pnm"), width, height);
        // Three bytes a pixel are expected, so a 33 x 17 reference holds 1683. The unsigned factor
        // comes first so that the product is unsigned like size().
        ASSERT_EQ(expected.size(), 3u * width * height);
        PictureRequest request;
        request.fitWidth = c.fitWidth;
        request.fitHeight = c.fitHeight;
        Picture picture;
        std::string error;
        ASSERT_TRUE(c.read(Bytes(file), file.size(), request, picture, error)) << error;
        EXPECT_EQ(picture.format, c.format);
        // Even the GIF and the palette TIFF and BMP files must come back as plain RGB, three bytes
        // a pixel, since the comparison below is made sample by sample.
        EXPECT_FALSE(picture.indexed);
        // -1 stands for a picture with no missing rows; the tests of cut JPEG files expect a row
        // number here instead.
        EXPECT_EQ(picture.truncatedLine, -1);
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        // A zero in the table means that the reading is at full size, so the reference's own width
        // is expected. The scaled JPEG rows differ: the picture is the reduced one while fullWidth
        // stays 131 or 136.
        EXPECT_EQ(picture.fullWidth, c.fullWidth > 0 ? c.fullWidth : width);
        EXPECT_EQ(picture.fullHeight, c.fullHeight > 0 ? c.fullHeight : height);
        // This has to stop the test on failure, because the loop below indexes both buffers up to
        // the reference's size.
        ASSERT_EQ(picture.pixels.size(), expected.size());
        int worst = 0;
        // The bytes are promoted to int before the subtraction, so a difference may be negative
        // and abs is needed. With 5-bit samples, value 3 rounds to 25 (3 * 255 / 31 is 24.7) but
        // becomes 24 by repeated bits (3 << 3 | 3 >> 2), which is the difference of 1 that the
        // 16-bit BMP is allowed.
        for (std::size_t k = 0; k < expected.size(); ++k)
            worst = std::max(worst, std::abs(picture.pixels[k] - expected[k]));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(FormatReaders, EachRefusesOtherFormatsEmptyAndCutShortFilesNamingItsFormat) {
    for (const Format& format : Formats) {
        SCOPED_TRACE(format.name);
        Picture picture;
        std::string error;
        for (const Format& other : Formats) {
            if (other.read == format.read) continue;
            const std::string file = Fixture(other.sample);
            EXPECT_FALSE(format.read(Bytes(file), file.size(), {}, picture, error)) << other.name;
            EXPECT_NE(error.find(format.name), std::string::npos) << error;
        }
        EXPECT_FALSE(format.read(nullptr, 0, {}, picture, error));
        EXPECT_NE(error.find(format.name), std::string::npos) << error;

        // Cut in its pixel data: a refusal with the library's reason from a reader of whole
        // pictures; the others mark the missing rows and make them colour 0.
        const std::string file = Fixture(format.sample);
        const std::size_t cut = file.size() * 3 / 4;
        error.clear();
        const bool read = format.read(Bytes(file), cut, {}, picture, error);
        if (format.read == ReadJpegPicture || format.read == ReadNetpbmPicture ||
            format.read == ReadGifPicture || format.read == ReadWebpPicture) {
            ASSERT_TRUE(read) << error;
            ASSERT_GE(picture.truncatedLine, 0);
            EXPECT_LT(picture.truncatedLine, picture.fullHeight);
            const auto rest = picture.pixels.begin() + 3LL * picture.width * picture.truncatedLine;
            EXPECT_TRUE(std::all_of(rest, picture.pixels.end(), [](uint8_t v) { return v == 0; }));
        } else if (format.read == ReadBmpPicture) {
            // Stored bottom row first: the rows lost are the top ones.
            ASSERT_TRUE(read) << error;
            ASSERT_GE(picture.truncatedLine, 0);
            EXPECT_EQ(picture.truncatedStoredLines, picture.height);
            const auto lost = picture.pixels.begin() +
                              3LL * picture.width * (picture.height - picture.truncatedLine);
            EXPECT_TRUE(
                std::all_of(picture.pixels.begin(), lost, [](uint8_t v) { return v == 0; }));
        } else {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find("bad " + std::string(format.name) + " picture: "),
                      std::string::npos)
                << error;
        }
    }
}

TEST(FormatReaders, AJpegWhoseDataStopsAtAnEndMarkerIsCutShortToo) {
    // Cut in its pixel data and closed with an end-of-image marker, as a damaged download
    // repaired by a tool leaves it: libjpeg makes up the rest as for a file cut short.
    const std::string file = Fixture("cjpeg-baseline-33x17.jpg");
    // The marker is FF D9. With it in place the decoder meets a proper end instead of running out
    // of bytes, so the reader can't detect the loss by the end of the input alone.
    const std::string closed = file.substr(0, file.size() * 3 / 4) + "\xFF\xD9";
    Picture picture;
    std::string error;
    ASSERT_TRUE(ReadJpegPicture(Bytes(closed), closed.size(), {}, picture, error)) << error;
    // The same marks are expected as for a file cut without the marker: a row number within the
    // picture, and black from that row to the end.
    ASSERT_GE(picture.truncatedLine, 0);
    EXPECT_LT(picture.truncatedLine, picture.fullHeight);
    const auto rest = picture.pixels.begin() + 3LL * picture.width * picture.truncatedLine;
    EXPECT_TRUE(std::all_of(rest, picture.pixels.end(), [](uint8_t v) { return v == 0; }));
}

TEST(FormatReaders, AJpegCutShortIsWhatItsScansGiveInTheFullSizePicturesLines) {
    // A sequential picture's rows from the cut on are colour 0; a picture of several scans keeps
    // what its complete scans give (libjpeg's buffered-image mode), lacking only later detail.
    struct Case {
        const char* name;
        int fitWidth = 0;  // a fit that decodes at a reduced scale
        int fitHeight = 0;
        bool scans = false;  // stored in several scans
    };
    const Case cases[] = {
        {"cjpeg-baseline-33x17.jpg"},
        {"cjpeg-scaled-half-131x67.jpg", 60, 30},
        {"exiftool-orientation6-17x33.jpg"},
        {"cjpeg-progressive-37x23.jpg", 0, 0, true},
        {"imagemagick-cmyk-progressive-37x23.jpg", 0, 0, true},
        {"cjpeg-scaled-eighth-131x67.jpg", 0, 0, true},
        {"cjpeg-scaled-eighth-131x67.jpg", 16, 8, true},
    };
    for (const Case& c : cases) {
        const std::string file = Fixture(c.name);
        PictureRequest request;
        request.fitWidth = c.fitWidth;
        request.fitHeight = c.fitHeight;
        Picture whole;
        std::string error;
        ASSERT_TRUE(ReadJpegPicture(Bytes(file), file.size(), request, whole, error)) << error;
        for (const int percent : {99, 90, 80}) {
            SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(percent) + " %, fit " +
                         std::to_string(c.fitWidth));
            Picture picture;
            ASSERT_TRUE(
                ReadJpegPicture(Bytes(file), file.size() * percent / 100, request, picture, error))
                << error;
            ASSERT_GE(picture.truncatedLine, 0);
            ASSERT_EQ(picture.pixels.size(), whole.pixels.size());
            const std::string text = PictureTruncationText(picture);
            const int lines = picture.truncatedStoredLines > 0 ? picture.truncatedStoredLines
                                                               : picture.fullHeight;
            EXPECT_LT(picture.truncatedLine, lines);
            if (picture.truncatedScan > 1 && picture.truncatedLine == 0) {
                EXPECT_NE(
                    text.find("ends after its scan " + std::to_string(picture.truncatedScan - 1)),
                    std::string::npos)
                    << text;
            } else {
                EXPECT_NE(text.find("ends in line " + std::to_string(picture.truncatedLine) +
                                    " of lines 0.." + std::to_string(lines - 1)),
                          std::string::npos)
                    << text;
            }
            long long difference = 0;
            for (std::size_t k = 0; k < whole.pixels.size(); ++k)
                difference += std::abs(picture.pixels[k] - whole.pixels[k]);
            const double mean = static_cast<double>(difference) / whole.pixels.size();
            if (!c.scans) {
                EXPECT_EQ(picture.truncatedScan, 0);
                if (picture.truncatedStoredLines > 0) continue;  // turned: the cut is a side
                const std::size_t row = static_cast<std::size_t>(picture.truncatedLine) *
                                        picture.height / picture.fullHeight;
                const auto rest = picture.pixels.begin() + 3 * row * picture.width;
                EXPECT_TRUE(std::equal(picture.pixels.begin(), rest, whole.pixels.begin()));
                EXPECT_TRUE(
                    std::all_of(rest, picture.pixels.end(), [](uint8_t v) { return v == 0; }));
            } else {
                // Cut past its first scans, the picture is the whole one but for finer detail.
                EXPECT_GT(picture.truncatedScan, 1);
                EXPECT_NE(text.find("scan"), std::string::npos) << text;
                EXPECT_LT(mean, percent >= 99 ? 3.0 : 12.0);
            }
        }
    }
}

TEST(FormatReaders, EachKeepsTheSizeLimitBeforeDecoding) {
    for (const Format& format : Formats) {
        SCOPED_TRACE(format.name);
        const std::string file = Fixture(format.sample);
        PictureRequest request;
        // 33 x 17 is 561 and 37 x 23 is 851, so each sample is over the limit while its sides are
        // small; it is the pixel count that refuses it.
        request.pixelLimit = 500;  // below every sample's pixels
        Picture picture;
        std::string error;
        EXPECT_FALSE(format.read(Bytes(file), file.size(), request, picture, error));
        // The wording tells this refusal from one for damaged data, which begins with "bad" and
        // the format's name.
        EXPECT_NE(error.find(std::string("the ") + format.name + " picture is "), std::string::npos)
            << error;
        EXPECT_NE(error.find("at most 500 are read"), std::string::npos) << error;
    }
    // A default request carries the ordinary pixel limit. The calls below place it between 4096
    // and 4097 full-length rows: the first size passes and the second is refused.
    const PictureRequest whole;
    // An empty string means that the size is accepted. Both limits are inclusive, as a side of
    // exactly PictureSideLimit passes.
    EXPECT_EQ(PictureSizeError("GIF", PictureSideLimit, 4096, whole), "");
    // With a height of 1 the pixel count is far below the limit, so the side rule alone can refuse
    // this.
    EXPECT_NE(PictureSizeError("GIF", PictureSideLimit + 1, 1, whole).find("a side"),
              std::string::npos);
    EXPECT_NE(PictureSizeError("GIF", PictureSideLimit, 4097, whole).find("are read"),
              std::string::npos);
    // A zero side gives a product of zero, which would pass any upper limit, so it needs a refusal
    // of its own.
    EXPECT_NE(PictureSizeError("GIF", 0, 5, whole).find("empty"), std::string::npos);
}

TEST(FormatReaders, AMissingLibraryNamesItsDebianPackage) {
    SharedLibrary library;
    std::string error;
    // No library of this name is expected on the machine, so the open must fail and fill the
    // message from the other arguments: the package and the purpose.
    EXPECT_FALSE(OpenSharedLibrary("libpicgrob-absent.so.9", "libpicgrob-absent9",
                                   "read TEST pictures", library, error));
    // Searching backwards from position 0 can match at the start only, so this is a test of the
    // prefix. What follows "is missing" is left open.
    EXPECT_EQ(error.rfind("cannot read TEST pictures: libpicgrob-absent.so.9 is missing", 0), 0)
        << error;
    EXPECT_NE(error.find("install the Debian package libpicgrob-absent9"), std::string::npos)
        << error;
}

// Rows of a 3 x 2 picture whose pixels are told by their red sample.
std::vector<uint8_t> Labelled(const std::vector<int>& labels) {
    std::vector<uint8_t> rgb;
    // Green and blue stay 0, so labels {4, 1} give the bytes 4 0 0 1 0 0. A turn that moved single
    // bytes instead of whole pixels would show up as a label in the wrong sample.
    for (int label : labels) rgb.insert(rgb.end(), {static_cast<uint8_t>(label), 0, 0});
    return rgb;
}

TEST(FormatReaders, EachOrientationTurnsThePictureUpright) {
    // Stored:  1 2 3
    //          4 5 6
    struct Case {
        // The EXIF number, 1 to 8. Numbers 5 to 8 swap the sides, which is why those cases are 2
        // wide.
        int orientation;
        int width;
        std::vector<int> upright;
    };
    // Number 6 is a quarter turn clockwise: the left column 1 over 4, read from the bottom,
    // becomes the top row 4 1, then 5 2 and 6 3. Number 8 turns the other way, so the right column
    // read downwards, 3 6, comes first. Number 5 swaps rows and columns without a turn.
    const Case cases[] = {
        {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}},
        {4, 3, {4, 5, 6, 1, 2, 3}}, {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}},
        {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        std::vector<uint8_t> rgb = Labelled({1, 2, 3, 4, 5, 6});
        int width = 3;
        int height = 2;
        // The pixels and both sides are changed in place, so the sides must be variables and are
        // read again afterwards.
        TurnUpright(rgb, width, height, c.orientation);
        EXPECT_EQ(width, c.width);
        // A turn keeps the six pixels, so the height follows from the width: 2 across leaves 3
        // rows.
        EXPECT_EQ(height, 6 / c.width);
        EXPECT_EQ(rgb, Labelled(c.upright));
    }
}

TEST(FormatReaders, JpegScaleIsTheSmallestAtOrAboveTheFittedPicture) {
    struct Case {
        int width, height, fitWidth, fitHeight, divisor, areaWidth = 0, areaHeight = 0,
                                                         areaLeft = 0, areaTop = 0;
    };
    const Case cases[] = {
        {4000, 3000, 131, 64, 8},              // fitted 85 x 64: 500 x 375 at 1/8
        {4000, 3000, 0, 0, 1},                 // no fit asked
        {400, 300, 131, 64, 4},                // fitted 85 x 64: 100 x 75 at 1/4
        {200, 100, 131, 64, 1},                // fitted 128 x 64: 1/2 would give 100 x 50
        {262, 128, 131, 64, 2},                // exactly twice the box
        {261, 127, 131, 64, 1},                // fitted 131 x 63.7: 1/2 gives 130.5 across
        {3000, 4000, 131, 64, 8},              // upright portrait: fitted 48 x 64
        {4000, 3000, 131, 64, 4, 500, 300},    // only a 500 x 300 area is fitted: 107 x 64
        {4000, 3000, 131, 64, 8, 9000, 9000},  // an area past the picture: the picture
        // A part fitted at a reduced scale only where its edges fall between reduced pixels.
        {4000, 3000, 25, 25, 8, 200, 200, 3200, 2200},  // on the 1/8 grid
        {4000, 3000, 25, 25, 1, 203, 203, 3199, 2199},  // an edge inside every reduced pixel
        {4000, 3000, 25, 25, 4, 204, 204, 3196, 2196},  // on the 1/4 grid only
        {4001, 3000, 25, 25, 1, 200, 200, 3200, 2200},  // the grid turned over by a flip
        {4001, 3001, 131, 64, 8, 4001, 3001},           // the whole picture needs no grid
    };
    for (const Case& c : cases) {
        PictureRequest request;
        request.fitWidth = c.fitWidth;
        request.fitHeight = c.fitHeight;
        request.area = {c.areaLeft, c.areaTop, c.areaWidth, c.areaHeight};
        EXPECT_EQ(JpegScaleDivisor(c.width, c.height, request), c.divisor)
            << c.width << " x " << c.height << " in " << c.fitWidth << " x " << c.fitHeight;
    }
}

TEST(FormatReaders, JpegOrientationAndScaleTogetherKeepTheUprightFullSize) {
    // A 33 x 17 picture turned a quarter (EXIF 6) fitted to 8 x 16 decodes at 1/2: 9 x 17 upright.
    const std::string file = Fixture("exiftool-orientation6-17x33.jpg");
    PictureRequest request;
    // The box is for the upright picture. 17 x 33 fits as 8 x 15.5; 1/2 gives at least 8.5 x 16.5
    // and covers it, while 1/4 would be about 4 across.
    request.fitWidth = 8;
    request.fitHeight = 16;
    Picture picture;
    std::string error;
    ASSERT_TRUE(ReadJpegPicture(Bytes(file), file.size(), request, picture, error)) << error;
    // The stored 33 x 17 is halved with rounding up to 17 x 9, and the turn then swaps the sides.
    EXPECT_EQ(picture.width, 9);
    EXPECT_EQ(picture.height, 17);
    // The full size has to come from the header, turned but not reduced. Doubling the reading
    // would give 18 x 34 because of the rounding.
    EXPECT_EQ(picture.fullWidth, 17);
    EXPECT_EQ(picture.fullHeight, 33);
}

TEST(FormatReaders, JpegRefusalsGiveLibjpegsReason) {
    Picture picture;
    std::string error;
    // A start marker followed at once by an end marker: the signature is right, but there is no
    // frame to decode.
    const std::vector<uint8_t> noFrame = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_FALSE(ReadJpegPicture(noFrame.data(), noFrame.size(), {}, picture, error));
    // The whole message is compared: the reader's prefix, then libjpeg's own text word for word.
    EXPECT_EQ(error, "bad JPEG picture: JPEG datastream contains no image");
}

// The pixels of the rectangle left, top, width x height of an RGB picture.
std::vector<uint8_t> RgbPart(const Picture& picture, int left, int top, int width, int height) {
    std::vector<uint8_t> part;
    for (int y = top; y < top + height; ++y) {
        const auto row =
            picture.pixels.begin() + 3LL * (static_cast<long long>(y) * picture.width + left);
        part.insert(part.end(), row, row + 3LL * width);
    }
    return part;
}

// The picture read with an area to crop (and a fit when given).
Picture ReadArea(const std::string& file, const PictureArea& area, int fitWidth = 0,
                 int fitHeight = 0) {
    PictureRequest request;
    request.crop = true;
    request.area = area;
    request.fitWidth = fitWidth;
    request.fitHeight = fitHeight;
    Picture picture;
    std::string error;
    EXPECT_TRUE(ReadJpegPicture(Bytes(file), file.size(), request, picture, error)) << error;
    return picture;
}

TEST(FormatReaders, AJpegAreaWithoutAFitIsDecodedAloneAsTheWholePictureHoldsIt) {
    // libjpeg crops at an iMCU boundary and smooths the chroma at a crop's edges as at the
    // picture's own: the part must still be the whole decode's pixels, in every orientation and
    // colour layout; an area past the picture is the part inside it.
    const char* names[] = {
        "cjpeg-baseline-33x17.jpg",
        "ffmpeg-420-33x17.jpg",
        "graphicsmagick-444-37x23.jpg",
        "cjpeg-grey-33x17.jpg",
        "cjpeg-progressive-37x23.jpg",
        "imagemagick-cmyk-33x17.jpg",
        "imagemagick-cmyk-progressive-37x23.jpg",
        "exiftool-orientation3-33x17.jpg",
        "exiftool-orientation5-17x33.jpg",
        "exiftool-orientation6-17x33.jpg",
        "exiftool-orientation8-17x33.jpg",
        "cjpeg-scaled-quarter-136x72.jpg",
    };
    const PictureArea areas[] = {{0, 0, 1, 1},   {3, 2, 9, 7},   {9, 5, 20, 11},
                                 {0, 16, 17, 1}, {12, 0, 5, 33}, {16, 8, 200, 200}};
    for (const char* name : names) {
        const std::string file = Fixture(name);
        Picture whole;
        std::string error;
        ASSERT_TRUE(ReadJpegPicture(Bytes(file), file.size(), {}, whole, error)) << error;
        for (const PictureArea& area : areas) {
            SCOPED_TRACE(std::string(name) + " area " + std::to_string(area.left) + "," +
                         std::to_string(area.top) + "," + std::to_string(area.width) + "," +
                         std::to_string(area.height));
            const Picture part = ReadArea(file, area);
            const int width = std::min(area.width, whole.width - area.left);
            const int height = std::min(area.height, whole.height - area.top);
            EXPECT_TRUE(part.cropped);
            EXPECT_EQ(part.partLeft, area.left);
            EXPECT_EQ(part.partTop, area.top);
            ASSERT_EQ(part.width, width);
            ASSERT_EQ(part.height, height);
            EXPECT_EQ(part.fullWidth, whole.width);
            EXPECT_EQ(part.fullHeight, whole.height);
            EXPECT_EQ(part.truncatedLine, -1);
            EXPECT_TRUE(part.pixels == RgbPart(whole, area.left, area.top, width, height));
        }
        // The whole picture, an area outside it and an area to fit are decoded as a whole.
        for (const PictureArea& area :
             {PictureArea{0, 0, whole.width, whole.height}, PictureArea{whole.width, 0, 5, 5}}) {
            const Picture all = ReadArea(file, area);
            EXPECT_FALSE(all.cropped);
            EXPECT_TRUE(all.pixels == whole.pixels);
        }
        EXPECT_FALSE(ReadArea(file, {3, 2, 9, 7}, 4, 4).cropped);
        // Bytes after the end marker, which the walk over the markers passes.
        const Picture followed = ReadArea(file + "trailing bytes", {3, 2, 9, 7});
        EXPECT_TRUE(followed.cropped);
        EXPECT_TRUE(followed.pixels == RgbPart(whole, 3, 2, 9, 7));
    }
}

TEST(FormatReaders, AJpegAreaOfAFileCutShortIsReadWholeWhereTheCutTells) {
    // Cut without its end marker, the file is decoded whole whatever the area, to say where its
    // data ends. Closed by an end marker after the cut, its markers show it whole: an area above
    // the cut is read alone (the rows below are never decoded, so the cut goes unnoticed, its
    // pixels the picture's all the same), one that reaches the cut is read whole to tell of it.
    const std::string file = Fixture("cjpeg-scaled-half-131x67.jpg");
    const std::string cut = file.substr(0, file.size() * 6 / 10);
    const std::string closed = cut + "\xFF\xD9";
    Picture whole, cutWhole, closedWhole;
    std::string error;
    ASSERT_TRUE(ReadJpegPicture(Bytes(file), file.size(), {}, whole, error)) << error;
    ASSERT_TRUE(ReadJpegPicture(Bytes(cut), cut.size(), {}, cutWhole, error)) << error;
    ASSERT_TRUE(ReadJpegPicture(Bytes(closed), closed.size(), {}, closedWhole, error)) << error;
    const int line = cutWhole.truncatedLine;
    ASSERT_GT(line, 8);
    EXPECT_EQ(closedWhole.truncatedLine, line);

    const Picture above = ReadArea(cut, {10, 2, 20, 5});
    EXPECT_FALSE(above.cropped);
    EXPECT_EQ(above.truncatedLine, line);
    EXPECT_TRUE(above.pixels == cutWhole.pixels);

    const Picture closedAbove = ReadArea(closed, {10, 2, 20, 5});
    EXPECT_TRUE(closedAbove.cropped);
    EXPECT_EQ(closedAbove.truncatedLine, -1);
    EXPECT_TRUE(closedAbove.pixels == RgbPart(whole, 10, 2, 20, 5));

    const Picture closedAcross = ReadArea(closed, {10, line - 2, 20, 5});
    EXPECT_FALSE(closedAcross.cropped);
    EXPECT_EQ(closedAcross.truncatedLine, line);
    EXPECT_TRUE(closedAcross.pixels == closedWhole.pixels);
}

TEST(FormatReaders, AProgressiveJpegAtAReducedScaleStopsAtTheScanThatCompletesItsRows) {
    // At 1/8 only the DC of each block is read, but the chroma of a subsampled picture, which
    // libjpeg scales up through a 2x2 IDCT, needs some AC too: the rows are those every scan
    // gives (the file with an empty comment for its end marker, which its markers do not show
    // whole, is read to its end), and a damaged scan past the ones needed is never read.
    struct Case {
        const char* name;
        int fitWidth, fitHeight;
        bool stops;  // a scan past the ones needed at this scale
    };
    const Case cases[] = {
        {"cjpeg-scaled-eighth-131x67.jpg", 16, 8, true},    // 4:2:0 at 1/8
        {"cjpeg-scaled-eighth-131x67.jpg", 33, 17, false},  // at 1/4 every scan is needed
        {"cjpeg-scaled-eighth-131x67.jpg", 65, 33, false},  // at 1/2
        {"imagemagick-cmyk-progressive-37x23.jpg", 4, 2, true},
        {"cjpeg-progressive-37x23.jpg", 4, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " fitted to " + std::to_string(c.fitWidth));
        const std::string file = Fixture(c.name);
        PictureRequest request;
        request.fitWidth = c.fitWidth;
        request.fitHeight = c.fitHeight;
        Picture picture, everyScan;
        std::string error;
        ASSERT_TRUE(ReadJpegPicture(Bytes(file), file.size(), request, picture, error)) << error;
        const std::string unended =
            file.substr(0, file.size() - 2) + std::string("\xFF\xFE\0\2", 4);
        ASSERT_TRUE(ReadJpegPicture(Bytes(unended), unended.size(), request, everyScan, error))
            << error;
        EXPECT_EQ(everyScan.truncatedLine, -1);
        EXPECT_LT(picture.width, picture.fullWidth);
        EXPECT_TRUE(picture.pixels == everyScan.pixels);

        // The last scan's spectral selection made to end past the block: libjpeg refuses it
        // when it reads it.
        std::string damaged = file;
        const std::size_t scan = damaged.rfind("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos);
        const std::size_t components = static_cast<uint8_t>(damaged[scan + 4]);
        damaged[scan + 5 + 2 * components + 1] = 64;
        Picture read;
        EXPECT_EQ(ReadJpegPicture(Bytes(damaged), damaged.size(), request, read, error), c.stops)
            << error;
        if (c.stops) {
            EXPECT_TRUE(read.pixels == picture.pixels);
        }
        EXPECT_FALSE(ReadJpegPicture(Bytes(damaged), damaged.size(), {}, read, error));
        EXPECT_EQ(error.rfind("bad JPEG picture: ", 0), 0) << error;
    }
}

// A BMP of 8 or 4 bits a pixel and compression 1 (RLE8) or 2 (RLE4), palette entry k grey k * 16.
std::vector<uint8_t> RunLengthBmp(int bits, int width, int height, std::vector<uint8_t> codes) {
    const int colours = 1 << bits;
    // The pixel data follow a 14-byte file header, a 40-byte info header and 4 bytes for each
    // colour: 1078 for 8 bits, 118 for 4 bits.
    const uint32_t offset = 14 + 40 + 4 * colours;
    // All bytes start at zero, and the fields not set below stay so, among them the file size at 2
    // and the image size at 34.
    std::vector<uint8_t> file(offset, 0);
    // BMP numbers are stored low byte first: 1078 is 0x436 and becomes 36 04 00 00.
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height means that the bottom row is stored first, which is why the test's codes
    // begin with that row.
    put32(22, static_cast<uint32_t>(height));
    // Planes and bits a pixel are 16-bit fields; their values fit the low byte and the high byte
    // is already zero.
    file[26] = 1;
    file[28] = static_cast<uint8_t>(bits);
    put32(30, bits == 8 ? 1 : 2);
    put32(46, static_cast<uint32_t>(colours));
    // The three colour bytes are equal, so their order doesn't matter. k * 16 wraps at 256, giving
    // entry 16 the same grey as entry 0, so codes should use palette numbers 0 to 15 for the
    // number to be told from the grey.
    for (int k = 0; k < colours; ++k)
        for (int c = 0; c < 3; ++c) file[54 + 4 * k + c] = static_cast<uint8_t>(k * 16);
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
}

// The grey of each pixel as its palette number (grey / 16), rows top first.
std::vector<int> PaletteNumbers(const Picture& picture) {
    std::vector<int> numbers;
    // One sample of each pixel is enough because the palette is grey: 144 gives 9. This reverses
    // RunLengthBmp's palette for the numbers 0 to 15.
    for (std::size_t k = 0; k < picture.pixels.size(); k += 3)
        numbers.push_back(picture.pixels[k] / 16);
    return numbers;
}

TEST(FormatReaders, BmpRunLengthCodesAsStored) {
    struct Case {
        const char* name;
        int bits;
        int width;
        int height;
        std::vector<uint8_t> codes;  // the bottom row first
        std::vector<int> pixels;     // the top row first
    };
    const Case cases[] = {
        {"RLE8 runs and ends of rows",
         8,
         4,
         2,
         {4, 3, 0, 0, 2, 1, 2, 9, 0, 1},
         {1, 1, 9, 9, 3, 3, 3, 3}},
        {"RLE8 literal bytes padded to a word",
         8,
         3,
         2,
         {0, 3, 5, 6, 7, 0, 0, 0, 3, 2, 0, 1},
         {2, 2, 2, 5, 6, 7}},
        {"RLE8 a move right and up, skipped pixels colour 0",
         8,
         3,
         2,
         {1, 4, 0, 2, 1, 1, 1, 8, 0, 1},
         {0, 0, 8, 4, 0, 0}},
        {"RLE4 alternating nibbles", 4, 5, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
        {"RLE4 literal nibbles padded to a word", 4, 3, 1, {0, 3, 0xAB, 0xC0, 0, 1}, {10, 11, 12}},
        {"runs past the row's end are dropped", 8, 2, 1, {5, 7, 0, 1}, {7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = RunLengthBmp(c.bits, c.width, c.height, c.codes);
        Picture picture;
        std::string error;
        ASSERT_TRUE(ReadBmpPicture(file.data(), file.size(), {}, picture, error)) << error;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(PaletteNumbers(picture), c.pixels);
    }
    // Codes that run out before the top row: the rows from there (the top two) are colour 0,
    // the line counted as the file stores them, bottom first.
    const std::vector<uint8_t> cut = RunLengthBmp(8, 2, 3, {2, 1, 0, 0});
    Picture picture;
    std::string error;
    ASSERT_TRUE(ReadBmpPicture(cut.data(), cut.size(), {}, picture, error)) << error;
    EXPECT_EQ(picture.truncatedLine, 1);
    EXPECT_EQ(PictureTruncationText(picture),
              "the picture data ends in line 1 of lines 0..2 as the file stores them, before the "
              "picture is put upright");
    EXPECT_EQ(PaletteNumbers(picture), (std::vector<int>{0, 0, 0, 0, 1, 1}));
}

// An uncompressed BMP of 24 or 32 bits a pixel (BI_RGB), rows as `colour` gives them (blue,
// green, red, alpha), stored bottom row first or top row first.
std::vector<uint8_t> UncompressedBmp(int bits, int width, int height, bool topFirst,
                                     uint32_t (*colour)(int x, int y)) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const auto put32 = [](std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
        for (int b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(value >> (8 * b));
    };
    std::vector<uint8_t> file(54 + rowBytes * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<uint32_t>(file.size()));
    put32(file, 10, 54);
    put32(file, 14, 40);
    put32(file, 18, static_cast<uint32_t>(width));
    put32(file, 22, static_cast<uint32_t>(topFirst ? -height : height));
    file[26] = 1;
    file[28] = static_cast<uint8_t>(bits);
    for (int y = 0; y < height; ++y) {
        const int stored = topFirst ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const uint32_t bgra = colour(x, y);
            for (int b = 0; b < bits / 8; ++b)
                file[54 + rowBytes * stored + x * (bits / 8) + b] =
                    static_cast<uint8_t>(bgra >> (8 * b));
        }
    }
    return file;
}

// Rows of BMP pictures larger than a band of the reader's (about 256 KiB of the file) come
// upright as one decode of the whole file gives them: a 32-bit picture whose alpha is 0 in its
// top band alone keeps that alpha, one whose alpha is 0 throughout is opaque.
TEST(FormatReaders, BmpRowsComeUprightBandAfterBand) {
    constexpr int Width = 2000;
    constexpr int Height = 90;
    static constexpr auto Opaque = [](int x, int y) -> uint32_t {
        return 0xFF000000u | static_cast<uint32_t>((x * 7 + y) & 255) << 16 |
               static_cast<uint32_t>(y * 3 & 255) << 8 | static_cast<uint32_t>(x & 255);
    };
    struct Case {
        const char* name;
        int bits;
        bool topFirst;
        uint32_t (*colour)(int x, int y);
    };
    const Case cases[] = {
        {"24 bits, bottom row first", 24, false, [](int x, int y) { return Opaque(x, y); }},
        {"24 bits, top row first", 24, true, [](int x, int y) { return Opaque(x, y); }},
        {"32 bits, alpha 0 in the top rows", 32, false,
         [](int x, int y) { return y < 10 ? Opaque(x, y) & 0xFFFFFF : Opaque(x, y); }},
        {"32 bits, alpha 0 throughout", 32, true,
         [](int x, int y) { return Opaque(x, y) & 0xFFFFFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file =
            UncompressedBmp(c.bits, Width, Height, c.topFirst, c.colour);
        bool anyAlpha = false;
        for (int y = 0; y < Height; ++y) anyAlpha |= c.colour(0, y) >> 24 != 0;
        PictureRequest request;
        request.background = 0;
        Picture picture;
        std::string error;
        ASSERT_TRUE(ReadBmpPicture(file.data(), file.size(), request, picture, error)) << error;
        ASSERT_EQ(picture.width, Width);
        ASSERT_EQ(picture.height, Height);
        ASSERT_EQ(picture.pixels.size(), std::size_t{3} * Width * Height);
        int wrong = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const uint32_t bgra = c.colour(x, y);
                const bool clear = c.bits == 32 && anyAlpha && bgra >> 24 == 0;
                const uint8_t* rgb = picture.pixels.data() + 3 * (std::size_t{Width} * y + x);
                const uint8_t red = clear ? 0 : static_cast<uint8_t>(bgra >> 16);
                const uint8_t green = clear ? 0 : static_cast<uint8_t>(bgra >> 8);
                const uint8_t blue = clear ? 0 : static_cast<uint8_t>(bgra);
                wrong += rgb[0] != red || rgb[1] != green || rgb[2] != blue;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Stack memory below the caller filled with a pattern, so that a read of memory a decoder never
// set shows as that pattern rather than as the zeros a fresh stack often holds.
[[gnu::noinline]] void SpoilTheStack() {
    volatile uint8_t spoilt[64 << 10];
    for (std::size_t k = 0; k < sizeof spoilt; ++k) spoilt[k] = 0xAA;
}

// A palette picture whose palette has fewer entries than its colour numbers reach: the numbers
// past it are black, the same at every read (with one byte more before the pixels too, a file the
// reader takes whole); one whose pixels begin inside its headers has no palette and is refused.
TEST(FormatReaders, BmpColourNumbersPastAShortPaletteAreBlack) {
    for (const uint32_t offset : {62u, 63u, 14u}) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> file(std::max(offset, 62u), 0);
        const auto put32 = [&](std::size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(v >> (8 * k));
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(10, offset);
        put32(14, 40);
        put32(18, 4);  // 4 x 1
        put32(22, 1);
        file[26] = 1;
        file[28] = 4;
        const uint8_t entries[8] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};  // blue, green, red
        std::copy(std::begin(entries), std::end(entries), file.begin() + 54);
        file.insert(file.end(), {0x01, 0x2F, 0, 0});  // colour numbers 0, 1, 2, 15
        put32(2, static_cast<uint32_t>(file.size()));
        SpoilTheStack();
        Picture picture;
        std::string error;
        if (offset < 54) {
            EXPECT_FALSE(ReadBmpPicture(file.data(), file.size(), {}, picture, error));
            EXPECT_EQ(error, "bad BMP picture: Corrupt BMP");
            continue;
        }
        ASSERT_TRUE(ReadBmpPicture(file.data(), file.size(), {}, picture, error)) << error;
        EXPECT_EQ(picture.pixels,
                  (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0, 0, 0, 0, 0}));
    }
}

// A fault of a streaming reader's data found below its first rows comes with the row that meets
// it, after the rows above were given; the whole picture's decoding is refused with its reason.
TEST(FormatReaders, AFaultFoundPastTheFirstRowsComesWithItsRow) {
    const std::string plain = "P2\n2 5\n255\n1 2\n3 4\n5 6\nx 8\n9 10\n";
    PictureStream stream;
    std::string error;
    ASSERT_TRUE(OpenPicture(Bytes(plain), plain.size(), {}, stream, error)) << error;
    std::vector<uint8_t> row(PictureRowBytes(stream.header));
    for (int y = 0; y < 3; ++y) ASSERT_TRUE(ReadPictureRow(stream, row.data(), error)) << error;
    EXPECT_EQ(row[0], 5);
    EXPECT_FALSE(ReadPictureRow(stream, row.data(), error));
    EXPECT_EQ(error.rfind("bad netpbm picture: ", 0), 0u) << error;
    Picture picture;
    std::string whole;
    EXPECT_FALSE(DecodePicture(Bytes(plain), plain.size(), {}, picture, whole));
    EXPECT_EQ(whole, error);
}

TEST(FormatReaders, NetpbmErrorsAreCaughtWithLibnetpbmsReason) {
    struct Case {
        const char* name;
        std::string file;
        const char* reason;  // a part of the message
    };
    const Case cases[] = {
        {"junk in a plain row", "P2\n3 1\n255\n1 2 x\n", "bad netpbm picture: "},
        {"a plain sample past maxval", "P2\n2 1\n15\n3 16\n", "bad netpbm picture: "},
        {"no width", "P6\n", "bad netpbm picture: "},
        {"too many planes", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\nabcde",
         "5 planes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        std::string error;
        EXPECT_FALSE(ReadNetpbmPicture(Bytes(c.file), c.file.size(), {}, picture, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_GT(error.size(), std::string("bad netpbm picture: ").size()) << error;
    }
    // Cut short, raw or plain, the whole rows there are are read, then the row where the data
    // ends, colour 0 (the rest colour 0 too, taking no memory).
    for (const std::string& file :
         {"P5\n4 4\n255\n" + std::string(7, 'a'), std::string("P2\n2 4\n255\n97 97\n# a\n97 9"),
          std::string("P1\n2 4\n00 0")}) {
        SCOPED_TRACE(file);
        Picture picture;
        std::string error;
        ASSERT_TRUE(ReadNetpbmPicture(Bytes(file), file.size(), {}, picture, error)) << error;
        EXPECT_EQ(picture.truncatedLine, 1);
        ASSERT_EQ(picture.pixels.size(), 2u * 3 * (file[1] == '5' ? 4 : 2));
        EXPECT_NE(picture.pixels[0], 0);
        const auto rest = picture.pixels.begin() + 3 * picture.width;
        EXPECT_TRUE(std::all_of(rest, picture.pixels.end(), [](uint8_t v) { return v == 0; }));
    }
    // The library reads again after its errors, and the first image of a stream is the one.
    const std::string two = "P2\n2 1\n4\n0 4\nP2\n1 1\n4\n2\n";
    Picture picture;
    std::string error;
    ASSERT_TRUE(ReadNetpbmPicture(Bytes(two), two.size(), {}, picture, error)) << error;
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
}

// An uncompressed RGB TIFF of `width` x `height` in strips of `rowsPerStrip` rows, each pixel
// its own colour; `lostStrip` (if any) lies past the end of the file.
std::string StripTiff(int width, int height, int rowsPerStrip, int orientation, int lostStrip) {
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    std::string file("II*\0\x08\0\0\0", 8);
    const auto put = [](std::string& to, uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) to += static_cast<char>(value >> (8 * b));
    };
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t entries = 11;
    const uint32_t extra = 8 + 2 + 12 * entries + 4;  // bits a sample, then offsets and counts
    const uint32_t offsets = extra + 6;
    const uint32_t counts = offsets + 4 * strips;
    const uint32_t pixels = counts + 4 * strips;
    const uint32_t stripBytes = 3u * width * rowsPerStrip;
    const Entry ifd[] = {{256, 4, 1, static_cast<uint32_t>(width)},
                         {257, 4, 1, static_cast<uint32_t>(height)},
                         {258, 3, 3, extra},
                         {259, 3, 1, 1},
                         {262, 3, 1, 2},
                         {273, 4, static_cast<uint32_t>(strips), offsets},
                         {274, 3, 1, static_cast<uint32_t>(orientation)},
                         {277, 3, 1, 3},
                         {278, 4, 1, static_cast<uint32_t>(rowsPerStrip)},
                         {279, 4, static_cast<uint32_t>(strips), counts},
                         {284, 3, 1, 1}};
    put(file, entries, 2);
    for (const Entry& e : ifd) {
        put(file, e.tag, 2);
        put(file, e.type, 2);
        put(file, e.count, 4);
        put(file, e.value, 4);
    }
    put(file, 0, 4);
    for (int k = 0; k < 3; ++k) put(file, 8, 2);
    for (int k = 0; k < strips; ++k)
        put(file, k == lostStrip ? 0x7fffff00u : pixels + k * stripBytes, 4);
    for (int k = 0; k < strips; ++k)
        put(file, 3u * width * std::min(rowsPerStrip, height - k * rowsPerStrip), 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            file += static_cast<char>(x * 11 + y);
            file += static_cast<char>(y * 5);
            file += static_cast<char>(x ^ y);
        }
    return file;
}

// What a TIFF stream gives: its rows until the first refused, and the refusal.
struct TiffRead {
    std::vector<std::vector<uint8_t>> rows;
    std::string error;
    bool operator==(const TiffRead&) const = default;
};

TiffRead ReadTiffRows(const std::string& file, int threads) {
    TiffRead read;
    PictureRequest request;
    request.threads = threads;
    PictureStream stream;
    if (!OpenTiffPicture(Bytes(file), file.size(), request, stream, read.error)) return read;
    std::vector<uint8_t> row(PictureRowBytes(stream.header));
    for (int y = 0; y < stream.header.height; ++y) {
        if (!ReadPictureRow(stream, row.data(), read.error)) break;
        read.rows.push_back(row);
    }
    return read;
}

// Bands read ahead on several threads come in order, the same rows as one thread gives, and a
// band that cannot be read ends the rows where one thread ends them, with its error; pictures
// left before their end are given up cleanly.
TEST(FormatReaders, TiffBandsReadOnSeveralThreadsAreTheRowsOfOne) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t rows;  // read by one thread
    };
    const std::string whole = StripTiff(45, 203, 3, 1, -1);
    const Case cases[] = {
        {"whole", whole, 203},
        {"flipped", StripTiff(45, 203, 3, 2, -1), 203},
        {"upside down, one band", StripTiff(45, 203, 3, 4, -1), 203},
        {"one row a strip", StripTiff(7, 150, 1, 1, -1), 150},
        {"a strip lost at the start of the fourth band", StripTiff(45, 203, 3, 1, 18), 54},
        {"a strip lost at the end of the fourth band", StripTiff(45, 203, 3, 1, 23), 54},
        {"the last strip lost", StripTiff(45, 203, 3, 1, 67), 198},
        {"cut short in the sixth band", whole.substr(0, whole.size() - 45 * 3 * 100), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TiffRead one = ReadTiffRows(c.file, 1);
        EXPECT_EQ(one.rows.size(), c.rows);
        EXPECT_EQ(one.error.empty(), c.rows == 203 || c.rows == 150) << one.error;
        for (int threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            const TiffRead many = ReadTiffRows(c.file, threads);
            EXPECT_EQ(many.rows.size(), one.rows.size());
            EXPECT_TRUE(many == one) << many.error;
        }
    }
    // A stream dropped after a few rows stops its threads.
    PictureRequest request;
    request.threads = 4;
    for (int rows : {0, 1, 40}) {
        PictureStream stream;
        std::string error;
        ASSERT_TRUE(OpenTiffPicture(Bytes(whole), whole.size(), request, stream, error)) << error;
        std::vector<uint8_t> row(PictureRowBytes(stream.header));
        for (int y = 0; y < rows; ++y) ASSERT_TRUE(ReadPictureRow(stream, row.data(), error));
    }
}

// libtiff says "Failed to allocate" of a damaged directory's allocation of nothing too: only
// memory the system refused is out of memory.
TEST(FormatReaders, ATiffDirectoryOfNoEntriesIsABadPictureNotOutOfMemory) {
    const std::string file("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    Picture picture;
    std::string error;
    bool read = true;
    EXPECT_NO_THROW(read = ReadTiffPicture(Bytes(file), file.size(), {}, picture, error));
    EXPECT_FALSE(read);
    EXPECT_EQ(error.rfind("bad TIFF picture: ", 0), 0u) << error;
}

}  // namespace
