// PreviewSteps.cpp — the previews drawn in memory from the object or from a GROB file's bytes.
#include "tone/PreviewSteps.h"

bool RenderObjectPreview(const Grob& grob, int bitmaps, int scale, PreviewImage& image,
                         PreviewRefusal& refusal) {
    return RenderGrobPreview(grob, bitmaps, scale, image.rgb, image.width, image.height, refusal);
}

bool RenderFilePreview(std::string_view bytes, int bitmaps, int scale, PreviewImage& image,
                       PreviewRefusal& refusal) {
    Grob grob;
    return ParseGrobFile(bytes, grob, refusal.reason) &&
           RenderGrobPreview(grob, bitmaps, scale, image.rgb, image.width, image.height, refusal);
}
