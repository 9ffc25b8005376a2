// PictureInput.cpp — PNG pictures put in the general PCX reader's form (8 bits, one plane of
// colour numbers or three of RGB), so every later step treats both kinds alike.
#include "tools/pcx2grob/PictureInput.h"

#include "tools/pcx2grob/PngReader.h"

PictureKind KindOfPicture(const uint8_t* data, std::size_t size) {
    return StartsAsPng(data, size) ? PictureKind::Png : PictureKind::Pcx;
}

bool DecodePicture(const uint8_t* data, std::size_t size, PcxPicture& picture, std::string& error) {
    if (KindOfPicture(data, size) == PictureKind::Pcx)
        return ReadPcxPicture(data, size, picture, error);
    PngPicture png;
    if (!ReadPngPicture(data, size, png, error)) return false;
    picture = PcxPicture{};
    PcxFormat& format = picture.format;
    format.width = picture.width = png.width;
    format.height = picture.height = png.height;
    format.bitsPerPixel = 8;
    format.rgb = !png.indexed;
    format.planes = png.indexed ? 1 : 3;
    format.bytesPerLine = png.width;
    format.colourCount = png.indexed ? 256 : 0;
    if (png.indexed) {
        for (int n = 0; n < 256; ++n)
            for (int c = 0; c < 3; ++c) format.palette[n][c] = png.palette[3 * n + c];
        picture.pixels = std::move(png.index);
    } else {
        picture.pixels = std::move(png.rgb);
    }
    return true;
}
