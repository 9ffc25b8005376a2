// PngWriter.h — PNG files of screenshots and previews: 8-bit RGB pictures encoded compressed
// through libpng, opened when the first one is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The PNG file of the width x height picture given as rows of red, green, blue bytes, in `png`;
// false with `error` saying why when the size is not 1 or more, memory runs out or libpng is
// missing.
bool EncodePng(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& png,
               std::string& error);

// Writes that PNG file at `path`; false with `error` when it cannot be encoded, or the file cannot
// be created or fully written.
bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height, std::string& error);
