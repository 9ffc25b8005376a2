// fuzz_jpeg_reader.cpp — any bytes as JPEG pictures through libjpeg-turbo, EXIF orientations
// through libexif: refused with a reason or decoded to a picture of its stated size; and an area
// asked for alone, cropped and skipped to by libjpeg-turbo, decoded to a part inside the picture.
#include "FuzzFormatReader.h"
#include "picture/private/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFormatReader(ReadJpegPicture, data, size);
    if (size % 2 == 1) return 0;  // those ask for a fit, which takes the whole picture
    // The area placed by the input's size, so that crops start off the iMCU boundaries too.
    const std::vector<uint8_t> bytes(data, data + size);
    PictureRequest request;
    request.pixelLimit = FuzzPixelLimit;
    request.crop = true;
    request.area = {static_cast<int>(size % 41), static_cast<int>(size % 29), 131, 64};
    Picture picture;
    std::string error;
    if (!ReadJpegPicture(bytes.data(), bytes.size(), request, picture, error)) {
        FuzzCheck(!error.empty());
    } else if (picture.cropped) {
        FuzzCheck(picture.partLeft == request.area.left && picture.partTop == request.area.top);
        FuzzCheck(picture.width >= 1 && picture.width <= request.area.width);
        FuzzCheck(picture.height >= 1 && picture.height <= request.area.height);
        FuzzCheck(picture.partLeft + picture.width <= picture.fullWidth);
        FuzzCheck(picture.partTop + picture.height <= picture.fullHeight);
        FuzzCheck(picture.truncatedLine < 0);
        FuzzCheck(picture.pixels.size() ==
                  3 * static_cast<std::size_t>(picture.width) * picture.height);
    }
    return 0;
}
