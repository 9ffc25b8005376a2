// fuzz_netpbm_reader.cpp — any bytes as netpbm pictures through libnetpbm, its errors caught:
// refused with a reason or decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/NetpbmReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadNetpbmPicture, data, size);
}
