// fuzz_heif_reader.cpp — any bytes as HEIC and AVIF pictures through libheif: refused with a reason
// or decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/HeifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadHeifPicture, data, size);
}
