// PreviewSteps.h — the converter's previews: the calculator screen's picture of the object about
// to be written or of a GROB file given by the user, made in memory first and written last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grob/Grob.h"
#include "hostfs/Replace.h"

// A preview picture: width x height rows of red, green, blue.
struct PreviewImage {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
};

// The preview of the object about to be written; false with `error`.
bool RenderObjectPreview(const Grob& grob, bool grey, int scale, PreviewImage& image,
                         std::string& error);

// The preview of the GROB file `name` whose bytes are given (ASCII or binary form); false with
// `error` naming the file and what is wrong with it.
bool RenderFilePreview(const std::string& name, std::string_view bytes, bool grey, int scale,
                       PreviewImage& image, std::string& error);

// Opens libpng, so that a run whose preview cannot be encoded fails before it writes anything;
// false with `reason` naming libpng's Debian package.
bool OpenPreviewEncoder(std::string& reason);

// Writes the preview as the PNG file `pngPath`, encoded in memory and written only through the
// handle of a temporary file beside it, never over one of `kept`; false with `error` saying why
// it could not be written.
bool WritePreviewImage(const std::string& pngPath, const PreviewImage& image, const KeptFiles& kept,
                       std::string& error);
