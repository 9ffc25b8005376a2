// PngWriter.cpp — PNG files through libpng: 8-bit RGB, libpng's default filters and compression,
// encoded in memory. libpng reports errors through a callback that jumps back to the setjmp of
// the encoding step, which holds no C++ objects that need destroying; libpng's own structures are
// freed on either path.
#include "png/PngWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "png/PngLibrary.h"

namespace {

// Everything libpng's callbacks touch: plain data only.
struct WriteState {
    std::jmp_buf jump;
    char message[256];
    std::vector<uint8_t>* bytes;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(Png.getErrorPtr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<WriteState*>(Png.getIoPtr(png));
    try {
        state->bytes->insert(state->bytes->end(), data, data + length);
    } catch (...) {
        Png.error(png, "out of memory");
    }
}

void FlushNothing(png_structp) {}

// Writes the header and the rows; false after a libpng error, its message in `state`.
bool Encode(png_structp writer, png_infop info, WriteState& state, const uint8_t* rgb, int width,
            int height) {
    if (setjmp(state.jump) != 0) return false;
    Png.setWriteFn(writer, &state, AppendBytes, FlushNothing);
    Png.setIhdr(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
    Png.writeInfo(writer, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        Png.writeRow(writer, rgb + rowBytes * static_cast<std::size_t>(y));
    Png.writeEnd(writer, nullptr);
    return true;
}

}  // namespace

bool EncodePng(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& png,
               std::string& error) {
    png.clear();
    if (width < 1 || height < 1) {
        error = "the picture is empty";
        return false;
    }
    if (!OpenPngLibrary("", error)) return false;
    WriteState state{};
    state.bytes = &png;
    png_structp writer = Png.createWriteStruct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = writer != nullptr ? Png.createInfoStruct(writer) : nullptr;
    const bool encoded = info != nullptr && Encode(writer, info, state, rgb, width, height);
    Png.destroyWriteStruct(&writer, info != nullptr ? &info : nullptr);
    if (!encoded) {
        error = info == nullptr ? "out of memory" : state.message;
        png.clear();
    }
    return encoded;
}

bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height, std::string& error) {
    std::vector<uint8_t> png;
    if (!EncodePng(rgb, width, height, png, error)) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        error = std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}
