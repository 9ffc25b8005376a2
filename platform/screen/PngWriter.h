// PngWriter.h — PNG files of screenshots and previews: 8-bit RGB pictures written compressed
// through libpng.
#pragma once

#include <cstdint>

// Writes the width x height picture given as rows of red, green, blue bytes as a PNG file at
// `path`; false when the file cannot be created or fully written, or the size is not 1 or more.
bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height);
