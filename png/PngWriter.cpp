// PngWriter.cpp — PNG files through libpng: 8-bit RGB, libpng's default filters and compression,
// encoded in memory. libpng reports errors by longjmp, so the encoding function holds no C++
// objects that need destroying; only libpng's own structures, freed on either path.
#include "png/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace {

// libpng's failures end the write by jumping back to the setjmp in EncodePng; nothing printed.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

void FlushNothing(png_structp) {}

}  // namespace

bool EncodePng(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& png) {
    png.clear();
    if (width < 1 || height < 1) return false;
    png_structp writer =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
    png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, &info);
        return false;
    }
    png_set_write_fn(writer, &png, AppendBytes, FlushNothing);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        png_write_row(writer, rgb + rowBytes * static_cast<std::size_t>(y));
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height) {
    std::vector<uint8_t> png;
    if (!EncodePng(rgb, width, height, png)) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}
