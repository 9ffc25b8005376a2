// StbImage.cpp — stb_image's implementation, BMP only, from memory only, sides within the one
// size limit.
#include "picture/private/StbImage.h"

#include <cstdint>
#include <vector>

#include "picture/Picture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS PictureSideLimit
#include <stb_image.h>

namespace {

uint32_t Get32(const uint8_t* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// A palette picture (1, 4 or 8 bits, a Windows header) whose palette, as stb_image counts it from
// the pixels' offset, has fewer entries than its colour numbers reach: the file with black entries
// added after the ones it has and its pixel offset moved by them, so that every colour number
// finds an entry (stb_image would read the missing ones from memory it never set); empty when the
// file needs none. `inside` is set when the pixels' offset lies inside the headers, where
// stb_image counts the palette below zero and reads no entry at all.
std::vector<uint8_t> WithWholePalette(const uint8_t* data, int size, bool& inside) {
    inside = false;
    if (size < 30 || data[0] != 'B' || data[1] != 'M') return {};
    const uint32_t offset = Get32(data + 10);
    const uint32_t headerSize = Get32(data + 14);
    const int bits = data[28] | data[29] << 8;
    if (headerSize == 12 || (bits != 1 && bits != 4 && bits != 8)) return {};
    if (headerSize > UINT32_MAX - 14 || offset < 14 + headerSize) {
        inside = true;
        return {};
    }
    if (offset > static_cast<uint32_t>(size)) return {};
    const uint32_t entries = (offset - 14 - headerSize) / 4;
    const uint32_t wanted = 1u << bits;
    if (entries == 0 || entries >= wanted) return {};  // none is refused by stb_image itself
    const std::size_t paletteEnd = 14 + headerSize + 4 * static_cast<std::size_t>(entries);
    const std::size_t added = 4 * static_cast<std::size_t>(wanted - entries);
    std::vector<uint8_t> file(data, data + paletteEnd);
    file.resize(paletteEnd + added, 0);
    file.insert(file.end(), data + paletteEnd, data + size);
    const uint32_t moved = offset + static_cast<uint32_t>(added);
    for (int k = 0; k < 4; ++k) file[10 + k] = static_cast<uint8_t>(moved >> (8 * k));
    return file;
}

}  // namespace

uint8_t* DecodeStbBmp(const uint8_t* data, int size, int& width, int& height, const char*& reason) {
    bool inside = false;
    const std::vector<uint8_t> whole = WithWholePalette(data, size, inside);
    if (inside) {  // refused as stb_image refuses a palette of no entries
        reason = "Corrupt BMP";
        return nullptr;
    }
    if (!whole.empty() && whole.size() <= static_cast<std::size_t>(INT32_MAX)) {
        data = whole.data();
        size = static_cast<int>(whole.size());
    }
    int channels = 0;
    uint8_t* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
    if (pixels == nullptr) reason = stbi_failure_reason();
    return pixels;
}

void FreeStbPixels(uint8_t* pixels) {
    stbi_image_free(pixels);
}
