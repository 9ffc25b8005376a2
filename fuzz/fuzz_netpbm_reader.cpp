// fuzz_netpbm_reader.cpp — any bytes as netpbm pictures through libnetpbm, its errors caught:
// refused with a reason or decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/NetpbmReader.h"

// libnetpbm's header reader ends in its error function with its copy of a PAM header line still
// held: the jump out of the library leaves those few bytes behind, inside the library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libnetpbm.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadNetpbmPicture, data, size);
}
