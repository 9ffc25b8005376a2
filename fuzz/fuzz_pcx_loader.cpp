// fuzz_pcx_loader.cpp — any bytes as a picture file: the loader never crashes, keeps to the
// visible screen, and a refused file leaves the screen and palette untouched.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture/PcxLoader.h"
#include "platform/Machine.h"

static std::string PicturePath() {
    static std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/picgrob-fuzz-" +
               std::to_string(getpid()) + ".pcx";
    }();
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(PicturePath().c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    ResetMachine();
    Pc.disk.hostFileNames = true;
    int16_t driver = 0, mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
    // A marker pattern shows whether a refused file touched the screen.
    for (int plane = 0; plane < 4; ++plane) std::memset(Pc.vga.planes[plane], 0xA5, 38400);
    static VgaState before;
    before = Pc.vga;

    uint16_t result = 0;
    try {
        result = LoadPcxPicture(PicturePath());
    } catch (const ProgramExit&) {
        std::abort();  // a readable regular file never ends the program
    }
    if (result != 0) {
        if (std::memcmp(before.planes, Pc.vga.planes, sizeof before.planes) != 0) std::abort();
        if (std::memcmp(before.paletteMap, Pc.vga.paletteMap, sizeof before.paletteMap) != 0)
            std::abort();
        if (std::memcmp(before.colourRegisters, Pc.vga.colourRegisters,
                        sizeof before.colourRegisters) != 0)
            std::abort();
    } else {
        // Lines past the visible screen are dropped, never kept in the planes' hidden part.
        for (int plane = 0; plane < 4; ++plane)
            for (int offset = 38400; offset < PlaneSize; ++offset)
                if (Pc.vga.planes[plane][offset] != 0) std::abort();
        // The palette map is back as it was before decoding.
        if (std::memcmp(before.paletteMap, Pc.vga.paletteMap, sizeof before.paletteMap) != 0)
            std::abort();
        for (auto& reg : Pc.vga.colourRegisters)
            for (uint8_t component : reg)
                if (component > 63) std::abort();
    }
    return 0;
}
