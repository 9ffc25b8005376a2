// fuzz_gif_reader.cpp — any bytes as GIF pictures through giflib: refused with a reason or
// decoded to a picture of its stated size.
#include "FuzzFormatReader.h"
#include "picture/private/GifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFormatReader(ReadGifPicture, data, size);
}
