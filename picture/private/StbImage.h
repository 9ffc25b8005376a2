// StbImage.h — stb_image's BMP decoder from memory, compiled once in its own file (the library's
// code builds without our warnings).
#pragma once

#include <cstdint>

// RGBA pixels of the BMP file in `data` (to be freed with FreeStbPixels), or nullptr with
// `reason` set to stb_image's.
uint8_t* DecodeStbBmp(const uint8_t* data, int size, int& width, int& height, const char*& reason);

void FreeStbPixels(uint8_t* pixels);
