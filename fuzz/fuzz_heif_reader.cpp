// fuzz_heif_reader.cpp — any bytes as HEIC and AVIF pictures through libheif: refused with a reason
// or decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/HeifReader.h"

// libheif's AV1 decoder, dav1d, leaves 40 bytes behind on some damaged pictures, inside the
// library: not ours to find.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadHeifPicture, data, size);
}
