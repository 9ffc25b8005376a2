// PhotoTone.h — the path for photos: the area as a grey picture, fitted to the calculator's
// screen, then given its levels by threshold, Bayer or error diffusion.
#pragma once

#include <cstdint>
#include <vector>

#include "tone/Dither.h"
#include "tone/SearchHalftone.h"
#include "tone/Tone.h"

// The width x height area at left, top of the tone's picture as the tone step sees it: under the
// brightness rule each pixel's brightness; under the index rule the grey its colour number shows
// (GrobColourGrey: 0 black; four greys: 1 dark grey 85, 2 light grey 170; any other white 255). A
// pixel past the picture is black (0), as the window program shows it.
GreyImage AreaGreyImage(const PictureTone& tone, int left, int top, int width, int height);

// The level 0 (black) .. GrobWhiteLevel (white) of each pixel (monochrome: 0 or 3) under the
// settings' threshold, levels and dither: a plain threshold, the Bayer dither of ToneLevel, or
// error diffusion.
std::vector<uint8_t> GreyLevels(const GreyImage& image, const ToneSettings& settings);

// The area as the brightness rule's photo path sees it: each pixel's brightness, shifted by
// 128 - threshold for the diffusing methods, as linear light (a pixel past the picture black).
LightImage AreaLightImage(const PictureTone& tone, int left, int top, int width, int height);

// The level 0 (black) .. GrobWhiteLevel (white) of each pixel (monochrome: 0 or 3) of a picture in
// linear light under the settings: the levels are the screen's mixes of light (four greys: thirds;
// eight greys: sevenths).
// A plain threshold and Bayer's dither go through ToneLevel on each pixel's brightness; error
// diffusion spreads the error of light; the search improves Floyd-Steinberg's by the eye's error.
std::vector<uint8_t> LightLevels(const LightImage& image, const ToneSettings& settings);
