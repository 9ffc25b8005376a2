// PreviewSteps.cpp — the previews drawn in memory from the object or from a GROB file's bytes.
#include "tone/PreviewSteps.h"

#include "tone/Preview.h"

bool RenderObjectPreview(const Grob& grob, int bitmaps, int scale, PreviewImage& image,
                         std::string& error) {
    return RenderGrobPreview(grob, bitmaps, scale, image.rgb, image.width, image.height, error);
}

bool RenderFilePreview(const std::string& name, std::string_view bytes, int bitmaps, int scale,
                       PreviewImage& image, std::string& error) {
    Grob grob;
    if (!ParseGrobFile(bytes, grob, error) ||
        !RenderGrobPreview(grob, bitmaps, scale, image.rgb, image.width, image.height, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}
