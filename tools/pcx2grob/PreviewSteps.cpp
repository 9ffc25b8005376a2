// PreviewSteps.cpp — the converter's previews: rendered in memory from the object or a GROB file,
// encoded as PNG in memory and written through a temporary file beside the named one.
#include "tools/pcx2grob/PreviewSteps.h"

#include "png/PngLibrary.h"
#include "png/PngWriter.h"
#include "tools/pcx2grob/ConverterFiles.h"
#include "tools/pcx2grob/Preview.h"

bool RenderObjectPreview(const Grob& grob, bool grey, int scale, PreviewImage& image,
                         std::string& error) {
    return RenderGrobPreview(grob, grey, scale, image.rgb, image.width, image.height, error);
}

bool RenderFilePreview(const std::string& name, std::string_view bytes, bool grey, int scale,
                       PreviewImage& image, std::string& error) {
    Grob grob;
    if (!ParseGrobFile(bytes, grob, error) ||
        !RenderGrobPreview(grob, grey, scale, image.rgb, image.width, image.height, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

bool OpenPreviewEncoder(std::string& reason) {
    return OpenPngLibrary("", reason);
}

bool WritePreviewImage(const std::string& pngPath, const PreviewImage& image, const KeptFiles& kept,
                       std::string& error) {
    std::vector<uint8_t> png;
    std::string reason;
    const bool written =
        EncodePng(image.rgb.data(), image.width, image.height, png, reason) &&
        WriteOutputFile(pngPath,
                        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                        kept, reason);
    if (!written) error = "cannot write the preview " + pngPath + ": " + reason;
    return written;
}
