// SearchHalftone.h — a halftone found by search: starting from error diffusion, pixels are
// toggled or swapped with a neighbour while that lowers the visible error, the difference of
// the object and the picture both blurred as an eye blurs the calculator's screen (direct binary
// search, Analoui and Allebach 1992). Affordable for a screen of a few thousand pixels.
#pragma once

#include <cstdint>
#include <vector>

// A picture in linear light: width x height values, 0 black .. 1 white, rows top first.
struct LightImage {
    int width = 0;
    int height = 0;
    std::vector<float> light;
};

// The eye's blur, in screen pixels: the standard deviation of a Gaussian.
constexpr float EyeBlur = 1.0f;

// The level (0 .. levelCount - 1) of each pixel by error diffusion of the picture's linear light
// (Floyd-Steinberg's weights, or Atkinson's, which drop a quarter of the error), rows left to
// right and right to left in turn; `levelLight` gives each level's light, rising from 0 to 1.
std::vector<uint8_t> DiffuseLight(const LightImage& image, const float* levelLight, int levelCount,
                                  bool atkinson = false);

// The light the search aims at for a picture's light `light`, `firstLevel` the light of the
// level above black: below it, a little lighter (first * (light / first)^(1 / 1.14)), above it
// the picture's own. An area of a few clear dots on black leaves a texture that the eye's blur
// does not hide; a denser pattern trades a small shift of tone for much less of it.
float HalftoneAim(float light, float firstLevel);

// Improves `levels` (one per pixel of `target`, each below levelCount) in place: each pixel in
// turn takes the other level, or swaps levels with one of its neighbours, that lowers the visible
// error most, until a whole pass changes nothing or `passes` passes are done (at most two of the
// first stage and three of the second, which later passes improve little). The error is the
// difference of the blurred object and the blurred HalftoneAim of the picture: first the squared
// difference of their linear light, then that of their CIE lightness (L*), which weighs a step in
// the shadows as the eye does.
void SearchHalftone(const LightImage& target, const float* levelLight, int levelCount,
                    std::vector<uint8_t>& levels, int passes = 12);

// The default halftone: error diffusion of the picture's HalftoneAim, improved by SearchHalftone.
// Starting from the aim's own diffusion, the search begins nearer its end than from the
// picture's, and ends nearer the eye's sight of the picture in fewer passes.
std::vector<uint8_t> SearchLevels(const LightImage& image, const float* levelLight, int levelCount);
