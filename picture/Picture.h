// Picture.h — a decoded picture of any format the converter reads: colour numbers with their
// palette, or RGB over white; and the limits every reader keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The formats read, told by their first bytes.
enum class PictureFormat { Pcx, Png, Jpeg, Heif, Avif, Gif, Webp, Tiff, Bmp, Netpbm };

// The format's usual name ("PCX", "PNG", "JPEG", "HEIC", "AVIF", "GIF", "WebP", "TIFF", "BMP",
// "netpbm").
const char* PictureFormatName(PictureFormat format);

// The one size limit of every reader: a side, and the decoded picture's pixels; and the bytes
// of the decoded picture whose reader can give that many pixels (a PCX file): 16,384 x 16,384
// colour numbers, a third as many RGB pixels.
constexpr int PictureSideLimit = 16384;
constexpr long long PicturePixelLimit = 64LL << 20;
constexpr long long PictureMemoryLimit = 256LL << 20;

// An area of a picture (or of the screen that shows one), in whole pixels: its top left pixel and
// its size.
struct PictureArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PictureArea&) const = default;
};

// What the caller asks of a reader beyond the picture itself.
struct PictureRequest {
    // When both are above 0, the picture will be scaled to fit this box: a reader whose library
    // can decode at a reduced scale (JPEG's 1/2, 1/4, 1/8) may do so, never below the box.
    int fitWidth = 0;
    int fitHeight = 0;
    // The grey a transparent pixel shows over, as each reader composites alpha: 255 white, 0
    // black.
    uint8_t background = 255;
    // The picture will be scaled to cover the box instead: a reduced scale keeps both sides at or
    // above it.
    bool cover = false;
    // When its width and height are above 0, only this area (in the upright picture's full-size
    // pixels) is fitted to the box: the reduced scale is chosen for it, and only a scale whose
    // pixels the area's edges do not cut.
    PictureArea area;
    // The caller takes a picture decoded in part: without a fit, a reader may decode only what of
    // `area` lies inside the picture (Picture's `cropped`).
    bool crop = false;
    // The most pixels the caller will hold: PicturePixelLimit, or fewer for a caller that holds
    // less (a fuzz target); a larger picture is refused before it is decoded.
    long long pixelLimit = PicturePixelLimit;
    // A stream may give the rows of an RGB picture as three planes (the row's red bytes, then its
    // green, then its blue), as a planar file holds them; `planarRgb` of the header says so.
    bool planarRgb = false;
    // A stream may give the rows of a picture of 1 bit a pixel as its decoded plane lines (each
    // plane's line of `planeLineBytes`, the leftmost pixel in the top bit); `planeLines` of the
    // header says so.
    bool planeLines = false;
    // The threads a reader may use for this one picture (its own and that many less one more),
    // where its library or its file lets the decoding be shared; the rows are the same for any
    // count.
    int threads = 1;
};

// A decoded picture, upright (any rotation its file records applied).
struct Picture {
    PictureFormat format = PictureFormat::Pcx;
    int width = 0;   // pixels of a row as decoded
    int height = 0;  // rows as decoded
    // The upright picture's size at full scale: width and height unless the reader decoded at a
    // reduced scale; areas and frames are given in these pixels.
    int fullWidth = 0;
    int fullHeight = 0;
    bool indexed = false;          // colour numbers and `palette`; else red, green, blue
    int frames = 1;                // frames or pages the file holds (GIF, TIFF, WebP, HEIF): the
                                   // first (HEIF: the primary image) is the one read
    bool planarRgb = false;        // a stream's RGB rows: `width` red bytes, then green, then blue
    int planeLines = 0;            // a stream's rows as this many plane lines of 1 bit a pixel
    int planeLineBytes = 0;        // bytes of each of those plane lines
    int colourCount = 0;           // indexed: the colour numbers 0..colourCount-1 are used
    uint8_t palette[256][3] = {};  // indexed: the colours, 8 bits each, over white
    // Rows top first: a colour number, or R, G, B (alpha over white). A picture cut short holds
    // its rows up to the one where its data ended; the rows after are colour 0 and take no memory.
    std::vector<uint8_t> pixels;
    bool paletteMissing = false;  // indexed: the file lacks its palette, greys stand in
    int truncatedLine = -1;       // the row in which the data ended (the rest colour 0), or -1
    // A picture stored in several scans (a progressive JPEG) cut short: the scan in which its data
    // ended, 1 the first. Past the first, every row holds what the scans before give, and the
    // rows above truncatedLine that scan's too; 0 for a picture of one scan.
    int truncatedScan = 0;
    // When truncatedLine counts the rows as the file stores them, before the picture was turned
    // upright by its orientation, how many there are; 0 when it counts the upright full-size rows.
    int truncatedStoredLines = 0;
    // Decoded in part (PictureRequest's `crop`), at full scale: the rows and columns are those of
    // the upright picture from column partLeft, row partTop on.
    bool cropped = false;
    int partLeft = 0;
    int partTop = 0;
    // A PCX picture the window program decodes itself (1 bit in each plane, run-length coded,
    // lines of at most 81 bytes) shows the rest of each plane line past the width, up to its
    // screen's 640 columns: those padding pixels' colour numbers, paddingWidth a row from column
    // `width` on, for the rows up to the screen's 480. Past them, as below the picture, colour 0.
    int paddingWidth = 0;
    std::vector<uint8_t> padding;
};

// The colour number of the padding pixel x (at or past the width), y (0 or more), or -1 where
// the picture has none.
inline int PaddingColour(const Picture& picture, int x, int y) {
    const int column = x - picture.width;
    if (column < 0 || column >= picture.paddingWidth) return -1;
    const std::size_t at = static_cast<std::size_t>(y) * picture.paddingWidth + column;
    return at < picture.padding.size() ? picture.padding[at] : -1;
}
