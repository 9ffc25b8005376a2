// PreviewSteps.cpp — the converter's previews: rendered in memory from a GROB text or file, and
// encoded as PNG in memory and written through a temporary file beside the named one.
#include "tools/pcx2grob/PreviewSteps.h"

#include "platform/screen/PngWriter.h"
#include "tools/pcx2grob/ConverterFiles.h"
#include "tools/pcx2grob/GrobBinary.h"
#include "tools/pcx2grob/Preview.h"

bool RenderTextPreview(std::string_view grobText, bool grey, int scale, PreviewImage& image,
                       std::string& error) {
    GrobObject object;
    return ParseGrobText(grobText, object, error) &&
           RenderGrobPreview(object, grey, scale, image.rgb, image.width, image.height, error);
}

bool RenderFilePreview(const std::string& name, std::string_view bytes, bool grey, int scale,
                       PreviewImage& image, std::string& error) {
    GrobObject object;
    if (!ParseGrobFile(bytes, object, error) ||
        !RenderGrobPreview(object, grey, scale, image.rgb, image.width, image.height, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

bool WritePreviewImage(const std::string& pngPath, const PreviewImage& image, const KeptFiles& kept,
                       std::string& error) {
    std::vector<uint8_t> png;
    std::string reason = "out of memory";
    const bool written =
        EncodePng(image.rgb.data(), image.width, image.height, png) &&
        WriteOutputFile(pngPath,
                        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                        kept, reason);
    if (!written) error = "cannot write the preview " + pngPath + ": " + reason;
    return written;
}
