// PngWriter.h — a small PNG encoder for screenshots: 8-bit RGB, unfiltered rows in stored
// (uncompressed) deflate blocks, so it needs no compression library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-32 (ISO 3309, as PNG chunks use it) of `size` bytes, continuing from `crc` (0 to start).
uint32_t Crc32(const uint8_t* bytes, std::size_t size, uint32_t crc = 0);

// Adler-32 (as zlib streams end with it) of `size` bytes, continuing from `adler` (1 to start).
uint32_t Adler32(const uint8_t* bytes, std::size_t size, uint32_t adler = 1);

// The whole PNG file of a width x height picture given as rows of red, green, blue bytes.
std::vector<uint8_t> EncodePng(const uint8_t* rgb, int width, int height);

// Writes that file; false when it cannot be created or fully written.
bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height);
