// PpmPixels.cpp — a binary PPM's header read with sscanf, the rest its pixels.
#include "tests/support/PpmPixels.h"

#include <gtest/gtest.h>

#include <cstdio>

std::vector<uint8_t> PpmPixels(const std::string& file, int& width, int& height) {
    int maxval = 0;
    int consumed = 0;
    EXPECT_EQ(std::sscanf(file.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed), 3);
    EXPECT_EQ(maxval, 255);
    if (consumed <= 0 || static_cast<std::size_t>(consumed) >= file.size()) return {};
    return std::vector<uint8_t>(file.begin() + consumed + 1, file.end());
}
