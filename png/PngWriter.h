// PngWriter.h — PNG files of screenshots and previews: 8-bit RGB pictures encoded compressed
// through libpng.
#pragma once

#include <cstdint>
#include <vector>

// The PNG file of the width x height picture given as rows of red, green, blue bytes, in `png`;
// false when the size is not 1 or more or memory runs out.
bool EncodePng(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& png);

// Writes that PNG file at `path`; false when the file cannot be created or fully written, or the
// size is not 1 or more.
bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height);
