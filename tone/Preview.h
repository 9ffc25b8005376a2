// Preview.h — draws a GROB as the calculator's screen shows it (monochrome, four or eight greys),
// as rows of RGB for a preview picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calculator/Calculator.h"
#include "grob/Grob.h"

constexpr long PreviewPixelLimit = 50000000;  // largest preview picture, in screen pixels
constexpr int DefaultPreviewScale = 3;        // screen pixels per side of a calculator pixel
constexpr int MaxPreviewScale = 16;

// Why a preview is not drawn: what is wrong with the object or the scale, in words, or a picture
// over PreviewPixelLimit, which the caller words with what would make it smaller.
struct PreviewRefusal {
    std::string reason;     // the object's or the scale's fault; empty when `oversize`
    bool oversize = false;  // the picture would be `width` x `height`, over PreviewPixelLimit
    int width = 0;
    int height = 0;
};

// The calculator screen's picture of the object as RGB rows in its shades (Calculator::shades),
// scale x scale screen pixels for each calculator pixel. With `bitmaps` 2 or 3 the object's rows
// are that many bitmaps stacked, the first on top, shown as one picture of that part of the height
// in four or eight shades (GrobLevels.h: the bitmaps' weights). False with `refusal` for an
// object whose height the bitmaps do not divide, a scale outside 1..MaxPreviewScale or a picture
// over PreviewPixelLimit.
bool RenderGrobPreview(const Grob& grob, int bitmaps, int scale, std::vector<uint8_t>& rgb,
                       int& width, int& height, PreviewRefusal& refusal,
                       const Calculator& calculator = Hp48);
