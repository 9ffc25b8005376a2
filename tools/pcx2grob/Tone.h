// Tone.h — choosing the GROB's set pixels by the brightness of their shown colours instead of
// their colour numbers, by threshold or by ordered dithering, for photos and shaded pictures.
#pragma once

// How the converter turns a picture's colours into the object's pixels.
enum class ToneRule {
    Index,       // the writer's own rule: colour 0 set (four greys: 0 both, 1 first, 2 second)
    Brightness,  // by the luminance of the colour each pixel shows
};

struct ToneSettings {
    ToneRule rule = ToneRule::Index;
    int threshold = 128;  // 0..255: monochrome sets pixels darker than this; shifts the grey levels
    bool dither = false;  // ordered 4x4 Bayer dithering instead of a plain threshold
    bool grey = false;    // four levels (two bitmaps) instead of two
};

// Luminance 0..255 (Rec. 601 weights) of the colour that colour index 0..15 shows now, through
// the palette map and the colour registers.
int ShownBrightness(int colourIndex);

// The grey level 0 (black) .. 3 (white) of four-grey output, or 0 (set) / 3 (clear) of monochrome
// output, for a pixel of that brightness at column x, row y of the object.
int ToneLevel(const ToneSettings& settings, int brightness, int x, int y);

// Under ToneRule::Brightness, rewrites each pixel of the width x height area at left, top of the
// graphics screen to the colour index that the GROB writer turns into the bits its brightness
// asks for (set: 0; four greys: black 0, dark grey 1, light grey 2, white 15). Pixels of the area
// off the screen are left alone. Does nothing under ToneRule::Index.
void ApplyTone(const ToneSettings& settings, int left, int top, int width, int height);
