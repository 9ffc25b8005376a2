// fuzz_pcx_loader.cpp — any bytes as a picture file: the loader never crashes, keeps to the
// visible screen, and a refused file leaves the screen and palette untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "loader/PcxLoader.h"

namespace {

constexpr uint8_t Marker = 0xA5;  // shows whether a refused file touched the screen
constexpr int VisibleBytes = 38400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string picture = FuzzFile("PIC.PCX");
    if (!WriteFuzzFile(picture, data, size)) return 0;

    ResetFuzzMachine();
    Pc.disk.hostFileNames = true;  // the DOS names have a target of their own
    int16_t driver = 0, mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
    for (auto& plane : Pc.vga.planes) std::memset(plane, Marker, VisibleBytes);
    int8_t paletteMap[sizeof Pc.vga.paletteMap];
    uint8_t colourRegisters[sizeof Pc.vga.colourRegisters];
    std::memcpy(paletteMap, Pc.vga.paletteMap, sizeof paletteMap);
    std::memcpy(colourRegisters, Pc.vga.colourRegisters, sizeof colourRegisters);

    uint16_t result = 0;
    try {
        result = LoadPcxPicture(picture);
    } catch (const ProgramExit&) {
        std::abort();  // a readable regular file never ends the program
    }
    if (std::memcmp(paletteMap, Pc.vga.paletteMap, sizeof paletteMap) != 0) std::abort();
    // Lines past the visible screen are dropped, never kept in the planes' hidden part (looked at
    // when the header has such lines: reading the part costs more than most loads).
    const bool tall = size >= 12 && (static_cast<int16_t>(data[10] | data[11] << 8) -
                                     static_cast<int16_t>(data[6] | data[7] << 8)) >= 480;
    for (const auto& plane : Pc.vga.planes) {
        if (tall && !AllBytesAre(plane + VisibleBytes, PlaneSize - VisibleBytes, 0)) std::abort();
        if (result != 0 && !AllBytesAre(plane, VisibleBytes, Marker)) std::abort();
    }
    if (result != 0) {
        if (std::memcmp(colourRegisters, Pc.vga.colourRegisters, sizeof colourRegisters) != 0)
            std::abort();
    } else {
        for (auto& reg : Pc.vga.colourRegisters)
            for (uint8_t component : reg)
                if (component > 63) std::abort();
    }
    return 0;
}
