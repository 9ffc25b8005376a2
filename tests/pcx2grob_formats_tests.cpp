// pcx2grob_formats_tests.cpp — the converter on JPEG, HEIC, AVIF, GIF, WebP, TIFF, BMP and netpbm
// pictures: each gives the object of its reference reading (toned by brightness), and areas are
// in the upright picture's full-size pixels whatever its EXIF orientation and decoded scale.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "picture/PictureFormats.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/GrobRows.h"
#include "tests/support/TempDir.h"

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
        // The reference reading is a PPM: netpbm's reader, and the same tone by brightness (-q:
        // an animation's frames past the first are warned of).
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"-q"}, {"-q", "--grey", "--dither=atkinson"}}) {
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
    // An area without a fit is decoded alone: the same object, whether its rows stream (a
    // threshold, the Bayer dither) or the area goes whole through error diffusion, also where it
    // reaches past the picture.
    for (const char* name : {"cjpeg-baseline-33x17.jpg", "cjpeg-progressive-37x23.jpg",
                             "cjpeg-grey-33x17.jpg", "exiftool-orientation8-17x33.jpg"}) {
        for (const char* area : {"3,2,9,7", "9,5,40,40"}) {
            for (const char* dither : {"--dither=floyd-steinberg", "--dither=bayer"}) {
                SCOPED_TRACE(std::string(name) + " " + area + " " + dither);
                EXPECT_EQ(Object(Fixture(name), {"-q", "--area", area, dither}),
                          Object(Fixture(name) + ".pnm", {"-q", "--area", area, dither}));
            }
        }
    }
    // A 136 x 72 JPEG whose 64 x 32 area fitted to 16 x 8 decodes at 1/4: the area is the
    // full-size one, and the object is the 1/4-scale reading's 16 x 8 area.
    const std::string quarter = Fixture("cjpeg-scaled-quarter-136x72.jpg");
    for (const auto& [full, reduced] :
         {std::pair{"0,0,64,32", "0,0,16,8"}, std::pair{"64,32,64,32", "16,8,16,8"},
          std::pair{"100,60,64,32", "25,15,16,8"}}) {
        SCOPED_TRACE(full);
        // Some of these areas are one tone throughout, which is warned of (-q).
        EXPECT_EQ(Object(quarter, {"-q", "--area", full, "--fit", "16x8"}),
                  Object(quarter + ".pnm", {"-q", "--area", reduced, "--fit", "16x8"}));
    }
    // Filling 34 x 8 covers it at 1/4 on both sides (1/8 would leave 17 x 9, too narrow): the
    // middle 136 x 32 decoded at 1/4 is the 1/4-scale reading's middle 34 x 8.
    EXPECT_EQ(Object(quarter, {"-q", "--fill", "34x8"}),
              Object(quarter + ".pnm", {"-q", "--fill", "34x8"}));
    const std::string large = Fixture("cjpeg-scaled-half-131x67.jpg");
    // The whole picture fitted keeps its full size's fitted size (131 x 67 in 33 x 17: 33 x 17).
    const std::string whole = Object(large, {"--fit", "33x17"});
    EXPECT_NE(whole.find("GROB 33 17 "), std::string::npos) << whole;
}

TEST(Pcx2GrobFormats, ACutShortJpegSaysWhereInFullSizeLinesAndConvertsWhatItsScansGive) {
    TempDir dir;
    // Decoded at half scale for the fit, the line and its range are the full-size picture's; an
    // area above the cut, which alone would not reach it, is told of it all the same.
    const std::string half = ReadHostFile(Fixture("cjpeg-scaled-half-131x67.jpg"));
    const std::string cutHalf = dir.File("half.jpg", half.substr(0, half.size() * 3 / 4));
    const std::string noArea = RunConverter({"-o", "-", cutHalf}).err;
    for (const char* option : {"--fit 60x30", "--fit 131x67", "--area 10,2,20,5"}) {
        SCOPED_TRACE(option);
        const std::string text = option;
        const std::size_t space = text.find(' ');
        const ConverterOutcome refused =
            RunConverter({text.substr(0, space), text.substr(space + 1), "-o", "-", cutHalf});
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find(" of lines 0..66; the file is cut short (--partial converts "
                                   "what there is)"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find("ends in line 0 "), std::string::npos) << refused.err;
        if (text.rfind("--area", 0) == 0) {
            EXPECT_EQ(refused.err, noArea);
        }
    }
    // A progressive picture cut by 1 % is its scans' picture, not a picture of colour 0.
    const std::string name = Fixture("cjpeg-scaled-eighth-131x67.jpg");
    const std::string progressive = ReadHostFile(name);
    const std::string cut =
        dir.File("cut.jpg", progressive.substr(0, progressive.size() * 99 / 100));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--fit", "65x33", "--dither=atkinson"}}) {
        SCOPED_TRACE(options.size());
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--partial", "-o", "-", cut});
        const ConverterOutcome partial = RunConverter(args);
        ASSERT_EQ(partial.code, 0) << partial.err;
        EXPECT_NE(partial.err.find("without the detail of any later scans"), std::string::npos)
            << partial.err;
        EXPECT_EQ(partial.err.find("colour 0"), std::string::npos) << partial.err;
        const std::string whole = Object(name, options);
        ASSERT_EQ(partial.out.size(), whole.size());
        std::size_t same = 0;
        for (std::size_t k = 0; k < whole.size(); ++k) same += partial.out[k] == whole[k] ? 1 : 0;
        EXPECT_GT(same, whole.size() * 9 / 10);
        args.erase(args.end() - 4);  // --partial
        const ConverterOutcome refused = RunConverter(args);
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find(" of its scan "), std::string::npos) << refused.err;
    }
}

// The rows of a monochrome GROB text, each as its digits.
std::vector<std::string> ObjectRows(const std::string& text) {
    int width = 0;
    int height = 0;
    const std::size_t at = text.find("GROB ");
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "GROB %d %d", &width, &height) != 2)
        return {};
    const std::size_t digits = text.rfind(' ') + 1;
    const std::size_t rowDigits = 2 * static_cast<std::size_t>((width + 7) / 8);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) rows.push_back(text.substr(digits + y * rowDigits, rowDigits));
    return rows;
}

// The digits of a row of `text`'s object whose every pixel is set.
std::string InkRow(std::size_t digits, const std::string& text) {
    int width = 0;
    std::sscanf(text.c_str() + text.find("GROB "), "GROB %d", &width);
    static const char* const Hex = "0123456789ABCDEF";
    std::string row;
    for (std::size_t b = 0; b < digits / 2; ++b) {
        const int bits = std::min(8, width - static_cast<int>(8 * b));
        const int byte = (1 << bits) - 1;
        row += Hex[byte & 15];
        row += Hex[byte >> 4];
    }
    return row;
}

// A PNG of grey rows (each the grey of its row number) whose image data is one IDAT chunk.
std::string OneChunkPng(uint32_t width, uint32_t height) {
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(width, static_cast<char>(y * 251 % 256));
        for (uint32_t x = 0; x < width; x += 7) raw[raw.size() - 1 - x] = static_cast<char>(x);
    }
    std::string packed(compressBound(raw.size()), '\0');
    uLongf packedSize = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 0);
    packed.resize(packedSize);
    const auto chunk = [](const std::string& type, const std::string& data) {
        std::string out;
        for (const uint32_t v : {static_cast<uint32_t>(data.size())})
            for (int b = 3; b >= 0; --b) out += static_cast<char>(v >> (8 * b));
        const std::string body = type + data;
        const uint32_t crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        out += body;
        for (int b = 3; b >= 0; --b) out += static_cast<char>(crc >> (8 * b));
        return out;
    };
    std::string header;
    for (const uint32_t v : {width, height})
        for (int b = 3; b >= 0; --b) header += static_cast<char>(v >> (8 * b));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, not interlaced
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

TEST(Pcx2GrobFormats, PartialConvertsWhatACutShortFileHoldsOrSaysItDoesNotApply) {
    TempDir dir;
    struct Case {
        std::string path;
        bool inPart;           // its reader converts what a cut-short file holds
        bool indexed = false;  // colour 0 is its colour number 0, not black
    };
    const std::string png = std::string(PICGROB_SOURCE_DIR) + "/tests/fixtures/png/";
    const Case cases[] = {
        {png + "imagemagick-rgba-33x17.png", true},
        {png + "ffmpeg-pal8-33x17.png", true, true},
        {png + "graphicsmagick-rgb16-33x17.png", true},
        {Fixture("netpbm-24-37x23.bmp"), true},  // bottom row first
        {Fixture("netpbm-8bit-33x17.bmp"), true},
        {Fixture("netpbm-os2-4bit-33x17.bmp"), true},
        {Fixture("graphicsmagick-rle8-37x23.bmp"), true},
        {Fixture("netpbm-raw16-37x23.pgm"), true},
        {Fixture("netpbm-raw-37x23.pbm"), true},
        {Fixture("netpbm-plain-33x17.ppm"), true},
        {Fixture("netpbm-plain-33x17.pbm"), true},
        {Fixture("ffmpeg-alpha-33x17.pam"), true},
        {Fixture("imagemagick-33x17.gif"), true},
        {Fixture("ffmpeg-37x23.gif"), true},
        {Fixture("graphicsmagick-interlaced-37x23.gif"), false},
        {Fixture("cwebp-lossy-33x17.webp"), true},
        {Fixture("cwebp-lossless-alpha-33x17.webp"), true},
        {Fixture("gif2webp-animated-33x17.webp"), false},
        {Fixture("imagemagick-lzw-33x17.tif"), false},
        {Fixture("heif-enc-33x17.heic"), false},
        {Fixture("imagemagick-37x23.avif"), false},
        {png + "netpbm-interlaced-33x17.png", false},
    };
    // The help says which formats are read only whole, as their readers do.
    const ConverterOutcome help = RunConverter({"--help"});
    std::string text;
    for (const char ch : help.out)
        if (!std::isspace(static_cast<unsigned char>(ch)) || (!text.empty() && text.back() != ' '))
            text += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
    const std::size_t partialAt = text.find("--partial converts");
    ASSERT_NE(partialAt, std::string::npos) << help.out;
    const std::size_t wholeAt = text.find("; ", partialAt);
    const std::size_t endAt = text.find(" and refused", wholeAt);
    ASSERT_NE(endAt, std::string::npos) << text.substr(partialAt);
    for (const PictureFormatFacts* facts : PictureFormats()) {
        SCOPED_TRACE(facts->name);
        const std::size_t named = text.find(std::string(" ") + facts->name, partialAt);
        EXPECT_LT(named, endAt);
        EXPECT_EQ(named > wholeAt, facts->readOnlyWhole != nullptr);
    }
    // Cut in one long IDAT chunk (stored, so that the rows lie where they are cut).
    const std::string oneChunk = OneChunkPng(1024, 1200);
    const std::string cutChunk = dir.File("chunk.png", oneChunk.substr(0, oneChunk.size() / 2));
    const ConverterOutcome chunk = RunConverter({"--partial", "-o", "-", cutChunk});
    EXPECT_EQ(chunk.code, 0) << chunk.err;
    int chunkLine = -1;
    const std::size_t chunkEnds = chunk.err.find("ends in line ");
    ASSERT_NE(chunkEnds, std::string::npos) << chunk.err;
    EXPECT_EQ(
        std::sscanf(chunk.err.c_str() + chunkEnds, "ends in line %d of lines 0..1199", &chunkLine),
        1);
    EXPECT_GE(chunkLine, 595);  // half the rows, but for the ones libpng has not yet decoded
    EXPECT_LE(chunkLine, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string whole = ReadHostFile(c.path);
        const std::string cut = dir.File("cut", whole.substr(0, whole.size() * 3 / 4));
        const ConverterOutcome refused = RunConverter({"-o", "-", cut});
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.out, "");
        // A plain cut, so that each row of the object is its picture row's alone.
        const std::vector<std::string> plain =
            c.indexed ? std::vector<std::string>{} : std::vector<std::string>{"--threshold", "128"};
        std::vector<std::string> partialArgs = plain;
        partialArgs.insert(partialArgs.end(), {"--partial", "-o", "-", cut});
        const ConverterOutcome partial = RunConverter(partialArgs);
        if (!c.inPart) {
            EXPECT_EQ(partial.code, 1);
            EXPECT_NE(partial.err.find("--partial does not apply to "), std::string::npos)
                << partial.err;
            continue;
        }
        EXPECT_NE(refused.err.find("the file is cut short (--partial converts what there is)"),
                  std::string::npos)
            << refused.err;
        ASSERT_EQ(partial.code, 0) << partial.err;
        EXPECT_NE(partial.err.find("; the rest is taken as colour 0"), std::string::npos)
            << partial.err;
        const std::size_t where = refused.err.find("the picture data");
        ASSERT_NE(where, std::string::npos) << refused.err;
        const std::string ends = refused.err.substr(where, refused.err.find(';') - where);
        EXPECT_NE(partial.err.find(ends), std::string::npos) << partial.err;
        // Each row is the whole picture's up to the line named, colour 0 (every pixel set, or
        // the colour numbered 0) from there, in the order the file stores them.
        int line = -1;
        int last = -1;
        ASSERT_EQ(std::sscanf(partial.err.c_str() + partial.err.find("ends in line"),
                              "ends in line %d of lines 0..%d", &line, &last),
                  2);
        const bool stored = partial.err.find(" as the file stores them") != std::string::npos;
        const std::vector<std::string> rows = ObjectRows(partial.out);
        const std::vector<std::string> wholeRows = ObjectRows(Object(c.path, plain));
        ASSERT_EQ(static_cast<int>(rows.size()), last + 1);
        ASSERT_EQ(rows.size(), wholeRows.size());
        const std::string past =
            c.indexed ? rows[stored ? 0 : last] : InkRow(rows[0].size(), partial.out);
        for (int y = 0; y <= last; ++y) {
            SCOPED_TRACE(y);
            const bool lost = stored ? y <= last - line : y >= line;
            EXPECT_EQ(rows[y], lost ? past : wholeRows[y]);
        }
    }
}

// --background black shows a picture's transparent pixels black in every format that has them (a
// plain cut sets them), so its object has more pixels set than over white, and every pixel set
// over white stays set; a picture without alpha is the same either way.
TEST(Pcx2GrobFormats, TransparentPixelsShowTheBackgroundAskedFor) {
    auto rows = [](const std::string& picture, const char* background) {
        const ConverterOutcome outcome = RunConverter(
            {"-q", "--threshold", "128", "--background", background, "-o", "-", picture});
        EXPECT_EQ(outcome.code, 0) << picture << ": " << outcome.err;
        return GrobBitmapRows(outcome.out, -1);
    };
    auto count = [](const std::vector<std::string>& object) {
        std::size_t set = 0;
        for (const std::string& row : object) set += std::count(row.begin(), row.end(), '#');
        return set;
    };
    for (const char* name :
         {"cwebp-lossless-alpha-33x17.webp", "ffmpeg-alpha-33x17.pam", "heif-enc-alpha-33x17.avif",
          "imagemagick-alpha-33x17.bmp", "imagemagick-alpha-33x17.pam",
          "imagemagick-alpha-33x17.tif", "imagemagick-transparent-33x17.gif",
          "../png/imagemagick-rgba-33x17.png"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> white = rows(Fixture(name), "white");
        const std::vector<std::string> black = rows(Fixture(name), "black");
        ASSERT_EQ(white.size(), black.size());
        EXPECT_GT(count(black), count(white));
        for (std::size_t y = 0; y < white.size(); ++y)
            for (std::size_t x = 0; x < white[y].size(); ++x)
                if (white[y][x] == '#') {
                    EXPECT_EQ(black[y][x], '#') << x << "," << y;
                }
        // Over white, as the reference reading (composited over white) gives it.
        const std::string reference =
            std::string(name).ends_with(".png")
                ? std::string(name).replace(std::string(name).size() - 3, 3, "ppm")
                : std::string(name) + ".pnm";
        EXPECT_EQ(white, rows(Fixture(reference), "white"));
    }
    for (const char* name : {"cjpeg-scaled-half-131x67.jpg", "imagemagick-two-pages-33x17.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rows(Fixture(name), "black"), rows(Fixture(name), "white"));
    }
}

// A file of several frames or pages converts its first (HEIF: its primary image) and says so; a
// still picture says nothing.
TEST(Pcx2GrobFormats, MoreFramesThanTheOneConvertedAreWarnedOf) {
    const std::pair<const char*, std::string> cases[] = {
        {"imagemagick-animated-33x17.gif", "the GIF picture holds 3 frames; only the first frame"},
        {"gif2webp-animated-33x17.webp", "the WebP picture holds 3 frames; only the first frame"},
        {"img2webp-animated-37x23.webp", "the WebP picture holds 2 frames; only the first frame"},
        {"imagemagick-two-pages-33x17.tif", "the TIFF picture holds 2 pages; only the first page"},
        {"imagemagick-transparent-33x17.gif", ""},
        {"cwebp-lossy-33x17.webp", ""},
        {"imagemagick-lzw-33x17.tif", ""},
        {"heif-enc-33x17.heic", ""},
    };
    for (const auto& [name, warning] : cases) {
        SCOPED_TRACE(name);
        const ConverterOutcome outcome = RunConverter({"-o", "-", Fixture(name)});
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.err, warning.empty() ? ""
                                               : "pcx2grob: warning: " + Fixture(name) + ": " +
                                                     warning + " is converted\n");
        EXPECT_EQ(RunConverter({"-q", "-o", "-", Fixture(name)}).out, outcome.out);
    }
}

}  // namespace
