// BoxFilterReference.h — test support: stb_image_resize's box filter over a whole picture, as
// the fit was made to give it, for the tests that hold the fit to it value for value.
#pragma once

#include <cstdint>
#include <vector>

#include "tone/Fit.h"

// The width x height values scaled to `size` by stb_image_resize's box filter, as they are.
std::vector<float> StbBoxLight(const std::vector<float>& values, int width, int height,
                               FitSize size);

// The width x height greys scaled to `size` by stb_image_resize's box filter, 8 bits in and out.
std::vector<uint8_t> StbBoxGrey(const std::vector<uint8_t>& greys, int width, int height,
                                FitSize size);
