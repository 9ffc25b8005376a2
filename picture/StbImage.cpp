// StbImage.cpp — stb_image's implementation, BMP only, from memory only, sides within the one
// size limit.
#include "picture/private/StbImage.h"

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

uint8_t* DecodeStbBmp(const uint8_t* data, int size, int& width, int& height, const char*& reason) {
    int channels = 0;
    uint8_t* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
    if (pixels == nullptr) reason = stbi_failure_reason();
    return pixels;
}

void FreeStbPixels(uint8_t* pixels) {
    stbi_image_free(pixels);
}
