// TestPng.cpp — test support: PNG files written with libpng from samples held in the test.
#include "tests/support/TestPng.h"

#include <utility>

PngLayout Layout(int width, int height, int colourType, int bitDepth, std::vector<int> samples) {
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = colourType;
    layout.bitDepth = bitDepth;
    layout.samples = std::move(samples);
    return layout;
}

namespace {

void AppendBytes(png_structp png, png_bytep data, std::size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngLayout& layout) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(),
                     static_cast<int>(layout.paletteAlpha.size()), nullptr);
    if (layout.colourKey) png_set_tRNS(png, info, nullptr, 0, &layout.key);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(layout.height, std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < layout.height; ++y)
        for (int s = 0; s < layout.width * channels; ++s) {
            const int value =
                layout.samples[static_cast<std::size_t>(y) * layout.width * channels + s];
            std::vector<png_byte>& row = rows[y];
            if (layout.bitDepth == 16) {
                row[2 * s] = static_cast<png_byte>(value >> 8);
                row[2 * s + 1] = static_cast<png_byte>(value);
            } else if (layout.bitDepth == 8) {
                row[s] = static_cast<png_byte>(value);
            } else {
                const int perByte = 8 / layout.bitDepth;
                const int shift = 8 - layout.bitDepth * (s % perByte + 1);
                row[s / perByte] |= static_cast<png_byte>(value << shift);
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
