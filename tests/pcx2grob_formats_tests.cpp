// pcx2grob_formats_tests.cpp — the converter on JPEG, HEIC, AVIF, GIF, WebP, TIFF, BMP and netpbm
// pictures: each gives the object of its reference reading (toned by brightness), and areas are
// in the upright picture's full-size pixels whatever its EXIF orientation and decoded scale.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ConverterRun.h"

namespace {

std::string Fixture(const std::string& name) {
    return std::string(PICGROB_SOURCE_DIR) + "/tests/fixtures/formats/" + name;
}

// The object written to standard output for the picture with these options.
std::string Object(const std::string& picture, std::vector<std::string> options) {
    options.insert(options.end(), {"-o", "-", picture});
    const ConverterOutcome outcome = RunConverter(options);
    EXPECT_EQ(outcome.code, 0) << picture << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "") << picture;
    return outcome.out;
}

TEST(Pcx2GrobFormats, EachFormatGivesTheObjectOfItsReferenceReading) {
    const char* fixtures[] = {
        "cjpeg-progressive-37x23.jpg",
        "imagemagick-cmyk-33x17.jpg",
        "exiftool-orientation6-17x33.jpg",
        "heif-enc-rotated-17x33.heic",
        "imagemagick-37x23.avif",
        "graphicsmagick-interlaced-37x23.gif",
        "imagemagick-transparent-33x17.gif",
        "gif2webp-animated-33x17.webp",
        "cwebp-lossless-alpha-33x17.webp",
        "imagemagick-fax4-37x23.tif",
        "imagemagick-grey16-37x23.tif",
        "graphicsmagick-rle8-37x23.bmp",
        "netpbm-4bit-37x23.bmp",
        "netpbm-plain-33x17.pbm",
        "ffmpeg-alpha-33x17.pam",
    };
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        // The reference reading is a PPM: netpbm's reader, and the same tone by brightness.
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, {"--grey", "--dither=atkinson"}}) {
            const std::string ours = Object(Fixture(name), options);
            EXPECT_EQ(ours, Object(Fixture(std::string(name) + ".pnm"), options));
            EXPECT_NE(ours.find("GROB "), std::string::npos);
        }
    }
}

TEST(Pcx2GrobFormats, AreasAreInTheUprightPictureAtFullSize) {
    // Turned a quarter by its EXIF orientation: 17 x 33 upright, areas taken there.
    const std::string turned = Fixture("exiftool-orientation6-17x33.jpg");
    for (const char* area : {"0,0,17,33", "3,20,9,13", "10,0,40,40"}) {
        SCOPED_TRACE(area);
        EXPECT_EQ(Object(turned, {"--area", area}), Object(turned + ".pnm", {"--area", area}));
    }
    // A 136 x 72 JPEG whose 64 x 32 area fitted to 16 x 8 decodes at 1/4: the area is the
    // full-size one, and the object is the 1/4-scale reading's 16 x 8 area.
    const std::string quarter = Fixture("cjpeg-scaled-quarter-136x72.jpg");
    for (const auto& [full, reduced] :
         {std::pair{"0,0,64,32", "0,0,16,8"}, std::pair{"64,32,64,32", "16,8,16,8"},
          std::pair{"100,60,64,32", "25,15,16,8"}}) {
        SCOPED_TRACE(full);
        EXPECT_EQ(Object(quarter, {"--area", full, "--fit", "16x8"}),
                  Object(quarter + ".pnm", {"--area", reduced, "--fit", "16x8"}));
    }
    const std::string large = Fixture("cjpeg-scaled-half-131x67.jpg");
    // The whole picture fitted keeps its full size's fitted size (131 x 67 in 33 x 17: 33 x 17).
    const std::string whole = Object(large, {"--fit", "33x17"});
    EXPECT_NE(whole.find("GROB 33 17 "), std::string::npos) << whole;
}

}  // namespace
