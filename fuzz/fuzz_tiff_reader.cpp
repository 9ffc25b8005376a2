// fuzz_tiff_reader.cpp — any bytes as TIFF pictures through libtiff: refused with a reason or
// decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadTiffPicture, data, size);
}
