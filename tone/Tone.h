// Tone.h — choosing the GROB's set pixels from a picture's pixels: by colour number, or by the
// brightness of their colours, by threshold or by ordered dithering, for photos and shaded
// pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "grob/GrobLevels.h"
#include "picture/Colour.h"
#include "picture/Picture.h"
#include "tone/Dither.h"

// How the converter turns a picture's colours into the object's pixels.
enum class ToneRule {
    Index,       // the writer's own rule: colour 0 set (four greys: 0 both, 1 first, 2 second);
                 // colour numbers give four greys at most
    Brightness,  // by the luminance of the colour each pixel shows
};

struct ToneSettings {
    ToneRule rule = ToneRule::Index;
    int threshold = 128;  // 0..255: monochrome sets pixels darker than this; shifts the grey levels
    DitherMethod dither = DitherMethod::None;  // Bayer here; error diffusion is GreyLevels'
    int bitmaps = 1;  // 1 (two levels), 2 (four greys) or 3 (eight greys, by brightness only)
};

// The level (GrobLevelsOf: 0 black .. 3 white of four greys, 7 white of eight) of grey output, or
// 0 (set) / 3 (clear) of monochrome output, for a pixel of that brightness at column x, row y of
// the object. A plain cut compares the brightness with the threshold (greys: the limits between
// levels, evenly spaced, moved together); Bayer's
// dither takes the levels as mixes of light (the brightness, shifted by 128 - threshold, as linear
// light).
int ToneLevel(const ToneSettings& settings, int brightness, int x, int y);

// What the tone step keeps of a picture: the rule, and the brightness of each colour number.
struct PictureTone {
    ToneSettings settings;
    const Picture* picture = nullptr;
    int brightness[256] = {};  // palette colours as a VGA shows them (6 bits per component)
    // Brightness rule: the writer's colour for each brightness at each place of the 4 x 4 dither
    // cell (row, then column): ToneLevel worked out once, not for every pixel.
    uint8_t colourOf[4][4][256] = {};
    // The same as steps, sixteen pixels of a row at a time (pixel k at column k of its cell, by
    // the row's place in the cell): each pixel's colour at brightness 0, then at most three
    // steps, each the brightness from which it holds and the bits it changes in the colour.
    // `stepped` is false when a cell's colour changes more often than that.
    uint8_t stepBase[4][16] = {};
    uint8_t stepFrom[4][3][16] = {};
    uint8_t stepChange[4][3][16] = {};
    bool stepped = false;
    int rowsHeld = 0;               // the picture's rows in its pixels (fewer when cut short)
    std::vector<uint8_t> blankRow;  // colour 0, for the rows past those of a picture cut short
};

// The brightness (BrightnessOf) of `count` pixels given as their red, green and blue bytes.
void BrightnessOfPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int count,
                        uint8_t* brightness);

// Prepares the tone of `picture` (which must outlive it) under `settings`.
PictureTone PrepareTone(const ToneSettings& settings, const Picture& picture);

// The pixels of row `y` (0..height-1) of the tone's picture: its own, or past the rows a picture
// cut short holds, a row of colour 0.
const uint8_t* PictureRow(const PictureTone& tone, int y);

// Fills colours[0..width-1] with the GROB writer's colour index of each pixel of row `row` of the
// width-wide area whose top left pixel is left, top. Index rule: the picture's colour numbers (16
// and up as 15, clear). Brightness rule: the index whose bits the pixel's brightness asks for
// (set: 0; four greys: black 0, dark grey 1, light grey 2, white 15; eight greys: GrobEightLevels).
// A pixel outside the picture
// is what the window program shows there: a padding pixel of the picture's lines, else colour 0,
// black.
void ToneRow(const PictureTone& tone, int left, int top, int width, int row, uint8_t* colours);

// The same of one row of the picture given by its pixels (a colour number, or R, G, B, or the
// three planes of a planarRgb row), nullptr for a row below the picture; `y` is the picture's row
// (for its padding pixels), `row` the object's.
void ToneLine(const PictureTone& tone, const uint8_t* pixels, int y, int left, int width, int row,
              uint8_t* colours);
