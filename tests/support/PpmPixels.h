// PpmPixels.h — test support: the pixels of a binary PPM of maxval 255, as the fixtures' reference
// readings are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The RGB bytes of the PPM file's contents `file`, its size into `width` and `height`; a test
// failure when it is not a binary PPM of maxval 255.
std::vector<uint8_t> PpmPixels(const std::string& file, int& width, int& height);
