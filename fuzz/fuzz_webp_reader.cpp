// fuzz_webp_reader.cpp — any bytes as WebP pictures, still and animated, through libwebp and
// libwebpdemux: refused with a reason or decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/WebpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadWebpPicture, data, size);
}
