// fuzz_jpeg_reader.cpp — any bytes as JPEG pictures through libjpeg-turbo, EXIF orientations
// through libexif: refused with a reason or decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadJpegPicture, data, size);
}
