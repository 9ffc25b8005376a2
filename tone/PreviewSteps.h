// PreviewSteps.h — the calculator screen's picture of an object about to be written or of a GROB
// file's bytes, drawn in memory as rows of RGB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grob/Grob.h"
#include "tone/Preview.h"

// A preview picture: width x height rows of red, green, blue.
struct PreviewImage {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
};

// The preview of the object about to be written; false with `refusal`.
bool RenderObjectPreview(const Grob& grob, int bitmaps, int scale, PreviewImage& image,
                         PreviewRefusal& refusal);

// The preview of the GROB file whose bytes are given (ASCII or binary form); false with
// `refusal`, its reason also what is wrong with the file's bytes.
bool RenderFilePreview(std::string_view bytes, int bitmaps, int scale, PreviewImage& image,
                       PreviewRefusal& refusal);
