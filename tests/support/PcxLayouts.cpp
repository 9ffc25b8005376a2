// PcxLayouts.cpp — test support: writes PCX files of every layout from a picture in memory, as a
// plain encoder separate from the reader.
#include "tests/support/PcxLayouts.h"

namespace {

void PutWord(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void EncodeRuns(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    size_t k = 0;
    while (k < bytes.size()) {
        const uint8_t value = bytes[k];
        size_t run = 1;
        while (k + run < bytes.size() && bytes[k + run] == value && run < 63) ++run;
        if (run > 1 || value >= 0xC0) {
            out.push_back(static_cast<uint8_t>(0xC0 | run));
            out.push_back(value);
        } else {
            out.push_back(value);
        }
        k += run;
    }
}

// The plane lines of row y, planes one after the other.
std::vector<uint8_t> LineBytes(const PcxLayoutFile& layout, int width, int bytesPerLine,
                               const std::vector<uint8_t>& pixels, int y) {
    std::vector<uint8_t> line(static_cast<size_t>(layout.planes) * bytesPerLine, 0);
    const int bits = layout.bitsPerPixel;
    for (int x = 0; x < width; ++x) {
        if (bits == 8 && layout.planes > 1) {
            for (int p = 0; p < layout.planes; ++p)
                line[static_cast<size_t>(p) * bytesPerLine + x] =
                    pixels[(static_cast<size_t>(y) * width + x) * layout.planes + p];
            continue;
        }
        const uint8_t colour = pixels[static_cast<size_t>(y) * width + x];
        if (bits == 1) {
            for (int p = 0; p < layout.planes; ++p)
                if ((colour >> p) & 1)
                    line[static_cast<size_t>(p) * bytesPerLine + x / 8] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
            const int perByte = 8 / bits;
            const int shift = 8 - bits * (x % perByte + 1);
            line[x / perByte] |= static_cast<uint8_t>(colour << shift);
        }
    }
    return line;
}

}  // namespace

std::vector<uint8_t> EncodePcxLayout(const PcxLayoutFile& layout, int width, int height,
                                     const std::vector<uint8_t>& pixels) {
    int bytesPerLine = (width * layout.bitsPerPixel + 7) / 8;
    bytesPerLine += layout.padding >= 0 ? layout.padding : bytesPerLine % 2;
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = static_cast<uint8_t>(layout.version);
    out[2] = layout.runLength ? 1 : 0;
    out[3] = static_cast<uint8_t>(layout.bitsPerPixel);
    PutWord(out, 4, layout.xmin);
    PutWord(out, 6, layout.ymin);
    PutWord(out, 8, layout.xmin + width - 1);
    PutWord(out, 10, layout.ymin + height - 1);
    PutWord(out, 12, 72);
    PutWord(out, 14, 72);
    for (int n = 0; n < 16; ++n)
        for (int c = 0; c < 3; ++c) out[16 + 3 * n + c] = layout.headerPalette[n][c];
    out[65] = static_cast<uint8_t>(layout.planes);
    PutWord(out, 66, bytesPerLine);
    PutWord(out, 68, 1);
    std::vector<uint8_t> stream;
    for (int y = 0; y < height; ++y) {
        const std::vector<uint8_t> line = LineBytes(layout, width, bytesPerLine, pixels, y);
        if (!layout.runLength) {
            out.insert(out.end(), line.begin(), line.end());
        } else if (layout.runsOverLines) {
            stream.insert(stream.end(), line.begin(), line.end());
        } else {
            // Each plane line coded on its own, as most writers do.
            for (int p = 0; p < layout.planes; ++p)
                EncodeRuns(out, std::vector<uint8_t>(line.begin() + p * bytesPerLine,
                                                     line.begin() + (p + 1) * bytesPerLine));
        }
    }
    if (layout.runsOverLines) EncodeRuns(out, stream);
    if (layout.bitsPerPixel == 8 && layout.planes == 1 && layout.trailingPalette) {
        out.push_back(0x0C);
        for (int n = 0; n < 256; ++n)
            for (int c = 0; c < 3; ++c) out.push_back(layout.palette[n][c]);
    }
    return out;
}

std::string LayoutName(const PcxLayoutFile& layout) {
    return std::to_string(layout.bitsPerPixel) + " bits x " + std::to_string(layout.planes) +
           " planes, " + (layout.runLength ? "run-length" : "raw") + ", version " +
           std::to_string(layout.version) + ", padding " + std::to_string(layout.padding);
}
