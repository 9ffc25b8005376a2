// PhotoTone.cpp — the grey picture of an area read through the tone's brightness table, a row at a
// time into the fit, and its levels by the same ToneLevel as the plain path or by error diffusion.
#include "tone/PhotoTone.h"

#include <algorithm>

#include "picture/PictureReader.h"
#include "tone/Light.h"

namespace {

// The grey each colour number of the tone's picture shows, as AreaGreyImage says.
void ShadesOf(const PictureTone& tone, uint8_t shades[256]) {
    const bool byIndex = tone.settings.rule == ToneRule::Index;
    for (int n = 0; n < 256; ++n)
        shades[n] = byIndex ? GrobColourGrey(n, tone.settings.bitmaps)
                            : static_cast<uint8_t>(tone.brightness[n]);
}

// out[0..width-1]: the greys of row y of the picture from column left, its pixels given (nullptr
// for a row below the picture: black).
void AreaGreyRow(const PictureTone& tone, const uint8_t shades[256], const uint8_t* row, int y,
                 int left, int width, uint8_t* out) {
    const Picture& picture = *tone.picture;
    if (row == nullptr) {
        std::fill(out, out + width, 0);
        return;
    }
    // The pixels inside the picture's width, then those past it (its padding, else black).
    const int inside = std::clamp(picture.width - left, 0, width);
    const uint8_t* pixel =
        inside > 0 ? row + (picture.indexed ? 1 : 3) * static_cast<std::size_t>(left) : row;
    if (!picture.indexed) {
        // A block of pixels at a time into planes, whose brightness goes many pixels a step.
        constexpr int Block = 64;
        uint8_t red[Block], green[Block], blue[Block];
        for (int i = 0; i < inside; i += Block) {
            const int count = std::min(Block, inside - i);
            for (int k = 0; k < count; ++k, pixel += 3) {
                red[k] = pixel[0];
                green[k] = pixel[1];
                blue[k] = pixel[2];
            }
            BrightnessOfPlanes(red, green, blue, count, out + i);
        }
    } else
        for (int i = 0; i < inside; ++i) out[i] = shades[pixel[i]];
    for (int i = inside; i < width; ++i) {
        const int padding = PaddingColour(picture, left + i, y);
        out[i] = padding >= 0 ? shades[padding] : 0;
    }
}

}  // namespace

GreyImage AreaGreyImage(const PictureTone& tone, int left, int top, int width, int height) {
    const Picture& picture = *tone.picture;
    uint8_t shades[256];
    ShadesOf(tone, shades);
    GreyImage image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height)};
    for (int j = 0; j < height; ++j) {
        const int y = top + j;
        AreaGreyRow(tone, shades, y < picture.height ? PictureRow(tone, y) : nullptr, y, left,
                    width, image.value.data() + static_cast<std::size_t>(j) * width);
    }
    return image;
}

PhotoArea::PhotoArea(const PictureTone& tone, PictureArea area, std::optional<FitSize> size)
    : tone_(tone),
      area_(area),
      light_(tone.settings.rule == ToneRule::Brightness),
      greys_(static_cast<std::size_t>(area.width)),
      fit_(area.width, area.height, size.value_or(FitSize{area.width, area.height})) {
    ShadesOf(tone, shades_);
    if (!light_) return;
    const int shift = DiffusesError(tone.settings.dither) ? 128 - tone.settings.threshold : 0;
    for (int n = 0; n < 256; ++n) lights_[n] = BrightnessLight(n + shift);
    row_.resize(static_cast<std::size_t>(area.width));
}

void PhotoArea::Row(int y, const uint8_t* pixels) {
    if (y < area_.top || y - area_.top >= area_.height) return;
    const Picture& picture = *tone_.picture;
    if (picture.truncatedLine >= 0 && y > picture.truncatedLine) {
        const std::size_t bytes = PictureRowBytes(picture);
        if (std::all_of(pixels, pixels + bytes, [](uint8_t byte) { return byte == 0; })) {
            if (blankRows_++ == 0) blankFrom_ = y;
            return;
        }
    }
    TakeBlankRows();
    AreaGreyRow(tone_, shades_, pixels, y, area_.left, area_.width, greys_.data());
    Add(greys_.data());
}

void PhotoArea::TakeBlankRows() {
    if (blankRows_ == 0) return;
    blank_.assign(PictureRowBytes(*tone_.picture), 0);
    for (int k = 0; k < blankRows_; ++k) {
        AreaGreyRow(tone_, shades_, blank_.data(), blankFrom_ + k, area_.left, area_.width,
                    greys_.data());
        Add(greys_.data());
    }
    blankRows_ = 0;
}

void PhotoArea::Add(const uint8_t* greys) {
    ++added_;
    if (!light_) return fit_.AddGreyRow(greys);
    for (int i = 0; i < area_.width; ++i) row_[i] = lights_[greys[i]];
    fit_.AddRow(row_.data());
}

void PhotoArea::Finish() {
    TakeBlankRows();
    std::fill(greys_.begin(), greys_.end(), 0);
    while (added_ < area_.height) Add(greys_.data());
}

LightImage PhotoArea::TakeLight() {
    Finish();
    return fit_.TakeLight();
}

GreyImage PhotoArea::TakeGrey() {
    Finish();
    return fit_.TakeGrey();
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
    levels =
        settings.dither == DitherMethod::Search
            ? SearchLevels(image, levelLight, count)
            : DiffuseLight(image, levelLight, count, settings.dither == DitherMethod::Atkinson);
    // Monochrome's two levels are GrobLevels' black and white.
    if (settings.bitmaps == 1)
        for (uint8_t& level : levels) level = static_cast<uint8_t>(3 * level);
    return levels;
}
