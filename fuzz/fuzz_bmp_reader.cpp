// fuzz_bmp_reader.cpp — any bytes as BMP pictures through stb_image and our run-length decoder:
// refused with a reason or decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadBmpPicture, data, size);
}
