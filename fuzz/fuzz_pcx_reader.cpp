// fuzz_pcx_reader.cpp — any bytes as a PCX file for the general reader: it never reads past the
// buffer, refuses with a reason or gives a picture of the header's size whose colour numbers
// fit its palette; pictures too large to hold here are decoded line by line instead.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/PcxPicture.h"

namespace {

constexpr long HeldPixelLimit = 1L << 22;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Every colour number below the count of colours.
void CheckColours(const PcxFormat& format, const uint8_t* pixels, std::size_t count) {
    if (format.rgb || format.colourCount > 255) return;
    for (std::size_t k = 0; k < count; ++k) Check(pixels[k] < format.colourCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    PcxFormat format;
    std::string error;
    if (!ReadPcxFormat(bytes.data(), bytes.size(), format, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(format.width >= 1 && format.width <= PcxSideLimit);
    Check(format.height >= 1 && format.height <= PcxSideLimit);
    Check(format.dataEnd <= bytes.size());
    const std::size_t pixelBytes = format.rgb ? 3 : 1;
    if (static_cast<long>(format.width) * format.height <= HeldPixelLimit) {
        PcxPicture picture;
        Check(ReadPcxPicture(bytes.data(), bytes.size(), picture, error));
        Check(picture.pixels.size() ==
              pixelBytes * static_cast<std::size_t>(picture.width) * picture.height);
        Check(picture.truncatedLine >= -1 && picture.truncatedLine < picture.height);
        CheckColours(format, picture.pixels.data(), picture.pixels.size());
        return 0;
    }
    // Line by line until the data ends: the work follows the input, not the header.
    std::vector<uint8_t> line(static_cast<std::size_t>(format.planes) * format.bytesPerLine);
    std::vector<uint8_t> pixels(pixelBytes * static_cast<std::size_t>(format.width));
    PcxDecoder decoder = StartPcxDecoder(format, bytes.data());
    for (int y = 0; y < format.height; ++y) {
        const bool whole = DecodePcxLine(decoder, format, line.data());
        UnpackPcxLine(format, line.data(), format.width, pixels.data());
        CheckColours(format, pixels.data(), pixels.size());
        if (!whole) break;
    }
    return 0;
}
