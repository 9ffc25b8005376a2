// Dither.h — the dither setting, and error-diffusion dithering of a grey picture in memory to the
// GROB's two, four or eight levels: Floyd-Steinberg and Atkinson, in serpentine order, for photos.
#pragma once

#include <cstdint>
#include <vector>

// A grey picture: width x height brightness values, 0 black .. 255 white, rows top first.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> value;
};

// How the levels of a picture are chosen.
enum class DitherMethod {
    None,            // a plain threshold
    Bayer,           // ordered 4x4 dithering (ToneLevel)
    FloydSteinberg,  // 7/16 ahead, 3/16, 5/16, 1/16 on the next row: the whole error passed on
    Atkinson,        // 1/8 to six neighbours over two rows: a quarter dropped, crisper contrast
    Search,          // Floyd-Steinberg of a slightly lighter aim, then pixels toggled and
                     // swapped while the visible error falls (SearchHalftone.h)
};

// Whether the method diffuses the error over the picture, so that it needs the whole picture,
// not one row at a time.
constexpr bool DiffusesError(DitherMethod method) {
    return method == DitherMethod::FloydSteinberg || method == DitherMethod::Atkinson ||
           method == DitherMethod::Search;
}

// The level of every pixel under `method` (FloydSteinberg or Atkinson), rows top first: 0 black
// .. GrobWhiteLevel(bitmaps) white, as GrobLevelsOf(bitmaps) numbers them (monochrome, one bitmap:
// 0 and 3). Each pixel takes the
// level nearest to its brightness plus the error passed on from pixels already done; rows go left
// to right and right to left in turn. `threshold` (0..255, 128 neutral) shifts brightness as the
// plain threshold does: a monochrome pixel is black when its brightness with the error is below it.
std::vector<uint8_t> DiffuseError(const GreyImage& image, DitherMethod method, int bitmaps,
                                  int threshold = 128);
