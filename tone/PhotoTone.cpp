// PhotoTone.cpp — the grey picture of an area read through the tone's brightness table, and its
// levels by the same ToneLevel as the plain path or by error diffusion.
#include "tone/PhotoTone.h"

#include <algorithm>

#include "tone/Light.h"

GreyImage AreaGreyImage(const PictureTone& tone, int left, int top, int width, int height) {
    const Picture& picture = *tone.picture;
    const bool byIndex = tone.settings.rule == ToneRule::Index;
    uint8_t shades[256];
    for (int n = 0; n < 256; ++n)
        shades[n] = byIndex ? GrobColourGrey(n, tone.settings.bitmaps)
                            : static_cast<uint8_t>(tone.brightness[n]);
    GreyImage image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height)};
    for (int j = 0; j < height; ++j) {
        uint8_t* out = image.value.data() + static_cast<std::size_t>(j) * width;
        const int y = top + j;
        if (y >= picture.height) {
            std::fill(out, out + width, 0);
            continue;
        }
        const uint8_t* row = PictureRow(tone, y);
        for (int i = 0; i < width; ++i) {
            const int x = left + i;
            if (x >= picture.width) {
                const int padding = PaddingColour(picture, x, y);
                out[i] = padding >= 0 ? shades[padding] : 0;
            } else if (!picture.indexed)
                out[i] = static_cast<uint8_t>(Brightness(row + 3 * x));
            else
                out[i] = shades[row[x]];
        }
    }
    return image;
}

std::vector<uint8_t> GreyLevels(const GreyImage& image, const ToneSettings& settings) {
    if (DiffusesError(settings.dither))
        return DiffuseError(image, settings.dither, settings.bitmaps, settings.threshold);
    std::vector<uint8_t> levels(image.value.size());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
            levels[at] = static_cast<uint8_t>(ToneLevel(settings, image.value[at], x, y));
        }
    return levels;
}

LightImage AreaLightImage(const PictureTone& tone, int left, int top, int width, int height) {
    const GreyImage grey = AreaGreyImage(tone, left, top, width, height);
    const int shift = DiffusesError(tone.settings.dither) ? 128 - tone.settings.threshold : 0;
    float lights[256];
    for (int n = 0; n < 256; ++n) lights[n] = BrightnessLight(n + shift);
    LightImage image{width, height, std::vector<float>(grey.value.size())};
    for (std::size_t p = 0; p < grey.value.size(); ++p) image.light[p] = lights[grey.value[p]];
    return image;
}

std::vector<uint8_t> LightLevels(const LightImage& image, const ToneSettings& settings) {
    std::vector<uint8_t> levels;
    if (!DiffusesError(settings.dither)) {
        levels.resize(image.light.size());
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
                levels[at] = static_cast<uint8_t>(
                    ToneLevel(settings, LightBrightness(image.light[at]), x, y));
            }
        return levels;
    }
    const int count = GrobGreyCount(settings.bitmaps);
    float levelLight[GrobGreyCount(GrobMaxBitmaps)];
    for (int k = 0; k < count; ++k) levelLight[k] = LevelLight(k, count);
    levels = DiffuseLight(image, levelLight, count, settings.dither == DitherMethod::Atkinson);
    if (settings.dither == DitherMethod::Search) SearchHalftone(image, levelLight, count, levels);
    // Monochrome's two levels are GrobLevels' black and white.
    if (settings.bitmaps == 1)
        for (uint8_t& level : levels) level = static_cast<uint8_t>(3 * level);
    return levels;
}
