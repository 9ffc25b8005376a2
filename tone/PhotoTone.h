// PhotoTone.h — the path for photos: the area as a grey picture taken as the picture's rows
// come, fitted to the calculator's screen, then given its levels by threshold, Bayer or error
// diffusion.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tone/Dither.h"
#include "tone/Fit.h"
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

// The area of the tone's picture as the photo path takes it, a row of the picture at a time as it
// is read: each of the area's rows turned into greys (AreaGreyImage) or, under the brightness
// rule, into linear light (each brightness shifted by 128 - threshold for the diffusing methods),
// and scaled to `size` when given (RowFit), so that only the scaled picture, or without a size
// the area's rows, is held.
class PhotoArea {
public:
    // `tone` (of the picture's header, whose padding may grow as rows are read) must outlive it.
    PhotoArea(const PictureTone& tone, PictureArea area, std::optional<FitSize> size);

    // Row `y` of the picture as read (PictureRowBytes of the header); rows outside the area are
    // passed over. Rows come top first. Past the line where a cut-short picture's data ended, a
    // row of colour 0 is taken only once a row of something else comes after it, or at the end:
    // a header that promises far more rows than its data holds costs nothing until then.
    void Row(int y, const uint8_t* pixels);
    // Under the brightness rule: the area in light, after the picture's last row (the area's
    // rows past the picture black).
    LightImage TakeLight();
    // Under the index rule: the area in greys, likewise.
    GreyImage TakeGrey();

private:
    void Add(const uint8_t* greys);  // the next row of the area in greys
    void TakeBlankRows();            // the rows of colour 0 held back
    void Finish();                   // those, and the area's rows past the picture

    const PictureTone& tone_;
    PictureArea area_;
    bool light_;  // the brightness rule: taken as light
    int added_ = 0;
    int blankFrom_ = 0;           // the first row of colour 0 held back
    int blankRows_ = 0;           // how many
    std::vector<uint8_t> blank_;  // a row of colour 0
    uint8_t shades_[256] = {};    // the grey each colour number shows
    float lights_[256] = {};      // the light each grey gives
    std::vector<uint8_t> greys_;
    std::vector<float> row_;
    RowFit fit_;
};

// The level 0 (black) .. GrobWhiteLevel (white) of each pixel (monochrome: 0 or 3) of a picture in
// linear light under the settings: the levels are the screen's mixes of light (four greys: thirds;
// eight greys: sevenths).
// A plain threshold and Bayer's dither go through ToneLevel on each pixel's brightness; error
// diffusion spreads the error of light; the search improves Floyd-Steinberg's by the eye's error.
std::vector<uint8_t> LightLevels(const LightImage& image, const ToneSettings& settings);
