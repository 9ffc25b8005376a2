// BoxFilterReference.cpp — stb_image_resize called as the fit takes it: one channel in linear
// values, the edge pixels repeated, the box filter both ways.
#include "tests/support/BoxFilterReference.h"

#include <stb_image_resize.h>

#include <new>

std::vector<float> StbBoxLight(const std::vector<float>& values, int width, int height,
                               FitSize size) {
    std::vector<float> out(static_cast<std::size_t>(size.width) * size.height);
    if (stbir_resize_float_generic(values.data(), width, height, width * 4, out.data(), size.width,
                                   size.height, size.width * 4, 1, STBIR_ALPHA_CHANNEL_NONE, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR,
                                   nullptr) == 0)
        throw std::bad_alloc();
    return out;
}

std::vector<uint8_t> StbBoxGrey(const std::vector<uint8_t>& greys, int width, int height,
                                FitSize size) {
    std::vector<uint8_t> out(static_cast<std::size_t>(size.width) * size.height);
    if (stbir_resize_uint8_generic(greys.data(), width, height, width, out.data(), size.width,
                                   size.height, size.width, 1, STBIR_ALPHA_CHANNEL_NONE, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR,
                                   nullptr) == 0)
        throw std::bad_alloc();
    return out;
}
