// Tone.cpp — the choice of set pixels: colour numbers as they are, or the colour's luminance by a
// threshold or a Bayer 4x4 dither to two, four or eight levels, as colour indices for the GROB
// writer.
#include "tone/Tone.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "picture/PictureReader.h"
#include "tone/Light.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Ordered dither thresholds 0..15; neighbouring cells differ as much as possible.
constexpr int Bayer[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

#if defined(__SSE2__)
// The brightness of sixteen pixels, as BrightnessOf: the sum 299 R + 587 G + 114 B + 500 in
// 32-bit lanes (pairs of 16-bit products), then divided by 1000 as a single float times 0.001f,
// cut to a whole number. The float holds the sum exactly; 0.001f lies a little above 1/1000, so
// the product is never below the quotient's whole part, and at most 0.00003 above an exact
// quotient, far from the next whole number (the sum's remainder is at most 999/1000).
__m128i BrightnessOfSixteen(__m128i red, __m128i green, __m128i blue) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i redGreen = _mm_set1_epi32(299 | (587 << 16));
    const __m128i blueOne = _mm_set1_epi32(114 | (500 << 16));
    const __m128i one = _mm_set1_epi16(1);
    const __m128 thousandth = _mm_set1_ps(0.001f);
    const auto quarter = [&](__m128i redGreenPairs, __m128i blueOnePairs) {
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(redGreenPairs, redGreen),
                                          _mm_madd_epi16(blueOnePairs, blueOne));
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), thousandth));
    };
    const __m128i redLow = _mm_unpacklo_epi8(red, zero), redHigh = _mm_unpackhi_epi8(red, zero);
    const __m128i greenLow = _mm_unpacklo_epi8(green, zero);
    const __m128i greenHigh = _mm_unpackhi_epi8(green, zero);
    const __m128i blueLow = _mm_unpacklo_epi8(blue, zero);
    const __m128i blueHigh = _mm_unpackhi_epi8(blue, zero);
    const __m128i first = _mm_packs_epi32(
        quarter(_mm_unpacklo_epi16(redLow, greenLow), _mm_unpacklo_epi16(blueLow, one)),
        quarter(_mm_unpackhi_epi16(redLow, greenLow), _mm_unpackhi_epi16(blueLow, one)));
    const __m128i second = _mm_packs_epi32(
        quarter(_mm_unpacklo_epi16(redHigh, greenHigh), _mm_unpacklo_epi16(blueHigh, one)),
        quarter(_mm_unpackhi_epi16(redHigh, greenHigh), _mm_unpackhi_epi16(blueHigh, one)));
    return _mm_packus_epi16(first, second);
}

__m128i Load16(const uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
#endif

// Works out the tone's steps from its colours (PictureTone::stepBase and the rest): each cell's
// once, then given to the four pixels of each sixteen at its column.
void PrepareSteps(PictureTone& tone) {
    tone.stepped = true;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const uint8_t* colours = tone.colourOf[row][column];
            uint8_t from[3] = {255, 255, 255};  // the steps not taken change nothing
            uint8_t change[3] = {0, 0, 0};
            int steps = 0;
            for (int b = 1; b < 256; ++b) {
                if (colours[b] == colours[b - 1]) continue;
                if (steps == 3) {
                    tone.stepped = false;
                    return;
                }
                from[steps] = static_cast<uint8_t>(b);
                change[steps] = colours[b] ^ colours[b - 1];
                ++steps;
            }
            for (int lane = column; lane < 16; lane += 4) {
                tone.stepBase[row][lane] = colours[0];
                for (int step = 0; step < 3; ++step) {
                    tone.stepFrom[row][step][lane] = from[step];
                    tone.stepChange[row][step][lane] = change[step];
                }
            }
        }
}

}  // namespace

void BrightnessOfPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int count,
                        uint8_t* brightness) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(brightness + i),
                         BrightnessOfSixteen(Load16(red + i), Load16(green + i), Load16(blue + i)));
#endif
    for (; i < count; ++i)
        brightness[i] = static_cast<uint8_t>(BrightnessOf(red[i], green[i], blue[i]));
}

int ToneLevel(const ToneSettings& settings, int brightness, int x, int y) {
    if (settings.dither != DitherMethod::Bayer) {
        // A plain cut of the picture's own brightness.
        if (settings.bitmaps == 1) return brightness < settings.threshold ? 0 : 3;
        // Brightness on a scale of three (seven) steps (0 black .. 3 (7) white, T-128 shifting
        // it), in units of 1/(255*32) of a step, rounded to the nearest level.
        const int steps = GrobWhiteLevel(settings.bitmaps);
        const int total = steps * (brightness - settings.threshold + 128) * 32 + 16 * 255;
        if (total < 0) return 0;
        const int level = total / (255 * 32);
        return level > steps ? steps : level;
    }
    // Bayer's dither mixes the levels as light: the brightness (T-128 shifting it) as linear
    // light, in steps of a level, raised by the cell's fraction of a step.
    const int cell = Bayer[y & 3][x & 3];
    const float light = BrightnessLight(brightness - settings.threshold + 128);
    const int steps = settings.bitmaps == 1 ? 1 : GrobWhiteLevel(settings.bitmaps);
    const int level = static_cast<int>(light * steps + (2 * cell + 1) / 32.0f);
    const int clamped = level < 0 ? 0 : level > steps ? steps : level;
    return settings.bitmaps == 1 ? 3 * clamped : clamped;
}

PictureTone PrepareTone(const ToneSettings& settings, const Picture& picture) {
    PictureTone tone;
    tone.settings = settings;
    tone.picture = &picture;
    tone.rowsHeld = PictureRowsHeld(picture);
    if (tone.rowsHeld < picture.height) tone.blankRow.assign(PictureRowBytes(picture), 0);
    // Colours by brightness, for the brightness rule only.
    if (settings.rule == ToneRule::Brightness) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int b = 0; b < 256; ++b)
                    tone.colourOf[y][x][b] =
                        GrobLevelColour(settings.bitmaps, ToneLevel(settings, b, x, y));
        PrepareSteps(tone);
    }
    if (picture.indexed)
        for (int n = 0; n < 256; ++n) {
            uint8_t shown[3];
            for (int c = 0; c < 3; ++c)
                shown[c] = EightBitColour(static_cast<uint8_t>(picture.palette[n][c] >> 2));
            tone.brightness[n] = Brightness(shown);
        }
    return tone;
}

const uint8_t* PictureRow(const PictureTone& tone, int y) {
    if (y >= tone.rowsHeld) return tone.blankRow.data();
    return tone.picture->pixels.data() +
           static_cast<std::size_t>(y) * PictureRowBytes(*tone.picture);
}

void ToneRow(const PictureTone& tone, int left, int top, int width, int row, uint8_t* colours) {
    const Picture& picture = *tone.picture;
    const int y = top + row;
    ToneLine(tone, y < picture.height ? PictureRow(tone, y) : nullptr, y, left, width, row,
             colours);
}

void ToneLine(const PictureTone& tone, const uint8_t* pixels, int y, int left, int width, int row,
              uint8_t* colours) {
    const Picture& picture = *tone.picture;
    const bool byIndex = tone.settings.rule == ToneRule::Index;
    const bool rowInside = pixels != nullptr;
    if (byIndex) {
        // Colour numbers as they are; past the picture its padding pixels, then colour 0.
        const int inside = rowInside ? std::clamp(picture.width - left, 0, width) : 0;
        if (picture.colourCount <= 16) {
            if (inside > 0) std::memcpy(colours, pixels + left, static_cast<std::size_t>(inside));
        } else {
            for (int i = 0; i < inside; ++i) colours[i] = std::min<uint8_t>(pixels[left + i], 15);
        }
        std::memset(colours + inside, 0, static_cast<std::size_t>(width - inside));
        if (rowInside && picture.paddingWidth > 0)
            for (int i = inside; i < width; ++i)
                colours[i] = static_cast<uint8_t>(std::max(PaddingColour(picture, left + i, y), 0));
        return;
    }
    const uint8_t(*cells)[256] = tone.colourOf[row & 3];
    // A 24-bit row wholly inside the picture, the usual case, goes without the per-pixel checks.
    if (!picture.indexed && rowInside && left + width <= picture.width && picture.planarRgb) {
        // Straight from the planes: the brightness of a few pixels at a time, then their colours.
        const uint8_t* red = pixels + left;
        const uint8_t* green = red + picture.width;
        const uint8_t* blue = green + picture.width;
        int i = 0;
#if defined(__SSE2__)
        if (tone.stepped) {
            // Sixteen pixels at a time: each colour the base one changed by every step whose
            // brightness the pixel reaches.
            const int cellRow = row & 3;
            const __m128i base = Load16(tone.stepBase[cellRow]);
            __m128i from[3], change[3];
            for (int step = 0; step < 3; ++step) {
                from[step] = Load16(tone.stepFrom[cellRow][step]);
                change[step] = Load16(tone.stepChange[cellRow][step]);
            }
            for (; i + 16 <= width; i += 16) {
                const __m128i brightness =
                    BrightnessOfSixteen(Load16(red + i), Load16(green + i), Load16(blue + i));
                __m128i colour = base;
                for (int step = 0; step < 3; ++step) {
                    const __m128i reached =
                        _mm_cmpeq_epi8(_mm_max_epu8(brightness, from[step]), brightness);
                    colour = _mm_xor_si128(colour, _mm_and_si128(reached, change[step]));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + i), colour);
            }
        }
#endif
        // Whole steps of a fixed count, their brightness many pixels at a time.
        constexpr int Step = 64;
        uint8_t brightness[Step];
        for (; i + Step <= width; i += Step) {
            BrightnessOfPlanes(red + i, green + i, blue + i, Step, brightness);
            for (int k = 0; k < Step; k += 4) {
                colours[i + k] = cells[0][brightness[k]];
                colours[i + k + 1] = cells[1][brightness[k + 1]];
                colours[i + k + 2] = cells[2][brightness[k + 2]];
                colours[i + k + 3] = cells[3][brightness[k + 3]];
            }
        }
        for (; i < width; ++i) colours[i] = cells[i & 3][BrightnessOf(red[i], green[i], blue[i])];
        return;
    }
    if (!picture.indexed && rowInside && left + width <= picture.width) {
        const uint8_t* rgb = pixels + 3 * static_cast<std::size_t>(left);
        // Four pixels a step, one for each column of the dither cell.
        int i = 0;
        for (; i + 4 <= width; i += 4, rgb += 12) {
            colours[i] = cells[0][BrightnessOf(rgb[0], rgb[1], rgb[2])];
            colours[i + 1] = cells[1][BrightnessOf(rgb[3], rgb[4], rgb[5])];
            colours[i + 2] = cells[2][BrightnessOf(rgb[6], rgb[7], rgb[8])];
            colours[i + 3] = cells[3][BrightnessOf(rgb[9], rgb[10], rgb[11])];
        }
        for (; i < width; ++i, rgb += 3) colours[i] = cells[i & 3][Brightness(rgb)];
        return;
    }
    const std::size_t plane = picture.planarRgb ? static_cast<std::size_t>(picture.width) : 1;
    const std::size_t step = picture.planarRgb ? 1 : 3;
    for (int i = 0; i < width; ++i) {
        const int x = left + i;
        const bool inside = rowInside && x < picture.width;
        int brightness = 0;
        if (inside && picture.indexed) {
            brightness = tone.brightness[pixels[x]];
        } else if (inside) {
            const uint8_t* red = pixels + step * x;
            brightness = BrightnessOf(red[0], red[plane], red[2 * plane]);
        } else if (const int padding = rowInside ? PaddingColour(picture, x, y) : -1;
                   padding >= 0) {
            brightness = tone.brightness[padding];
        }
        colours[i] = cells[i & 3][brightness];
    }
}
