// fuzz_same_object.cpp — any bytes as a picture for both programs: wherever the window program's
// loader and the converter's reader both take the picture, the screen's colours are the
// converter's, padding pixels of the lines included (so the objects made of them, by the one
// writer of colour rows, are too).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "loader/PcxLoader.h"
#include "picture/PictureReader.h"
#include "tone/Tone.h"

namespace {

// Each byte of a plane as eight pixels, one byte each, holding the byte's bit for that pixel (the
// leftmost pixel in the top bit).
struct PlaneBits {
    uint64_t pixels[256] = {};
    constexpr PlaneBits() {
        for (int byte = 0; byte < 256; ++byte)
            for (int x = 0; x < 8; ++x)
                if ((byte >> (7 - x)) & 1) pixels[byte] |= uint64_t{1} << (8 * x);
    }
};
constexpr PlaneBits Bits;

// The colour number of each pixel of screen row y, from the VGA's planes, eight pixels a step;
// kept out of the coverage feedback and the address checks, as the other whole-screen checks.
__attribute__((no_sanitize("coverage", "address"), noinline)) void ScreenRow(int y,
                                                                             uint8_t* colours) {
    const std::size_t line = static_cast<std::size_t>(y) * BytesPerPlaneLine;
    for (int at = 0; at < BytesPerPlaneLine; ++at) {
        uint64_t eight = 0;
        for (int plane = 0; plane < 4; ++plane)
            eight |= Bits.pixels[Pc.vga.planes[plane][line + at]] << plane;
        std::memcpy(colours + 8 * at, &eight, 8);
    }
}

// The machine is powered on once: a load changes only the graphics screen, the palette, the
// disk's state and the pending code, which each input starts afresh (StartGraphics clears the
// screen and sets the default palette), not the whole machine.
void StartScreen() {
    static const DiskState poweredOn = [] {
        ResetFuzzMachine();
        Pc.disk.hostFileNames = true;  // the DOS names have a target of their own
        return Pc.disk;
    }();
    Pc.disk = poweredOn;
    Pc.ioResult = 0;
    Pc.consoleLog.clear();
    int16_t driver = 0, mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The converter's reader, the rows the screen can show; bytes of another format are the other
    // readers' targets' business.
    if (FormatOfPicture(data, size) != PictureFormat::Pcx) return 0;
    PictureStream stream;
    std::string error;
    if (!OpenPicture(data, size, PictureRequest{}, stream, error)) return 0;
    if (stream.header.format != PictureFormat::Pcx || !stream.header.indexed ||
        stream.header.colourCount > 16)
        return 0;
    const int rows = std::min(stream.header.height, ScreenHeight);
    std::vector<uint8_t> pixels(PictureRowBytes(stream.header) * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y)
        if (!ReadPictureRow(stream, pixels.data() + PictureRowBytes(stream.header) * y, error))
            std::abort();  // a PCX file is read as far as it goes
    Picture converted = std::move(stream.header);
    converted.height = rows;
    converted.pixels = std::move(pixels);

    // The window program's loader, on the bytes as a file of drive C:.
    static const std::string picture = FuzzFile("SAME.PCX");
    if (!WriteFuzzFile(picture, data, size)) return 0;
    StartScreen();
    try {
        if (LoadPcxPicture(picture) != 0) return 0;
    } catch (const ProgramExit&) {
        std::abort();  // a readable regular file never ends the program
    }

    // The rows that hold the picture; below them both give colour 0 (every plane's bytes clear on
    // the screen; the converter's rows are toned there too).
    ToneSettings settings;
    settings.bitmaps = 2;
    const PictureTone tone = PrepareTone(settings, converted);
    uint8_t shown[ScreenWidth];
    uint8_t toned[ScreenWidth];
    for (int y = 0; y < rows; ++y) {
        ScreenRow(y, shown);
        ToneRow(tone, 0, 0, ScreenWidth, y, toned);
        if (std::memcmp(shown, toned, ScreenWidth) != 0) std::abort();
    }
    const std::size_t below = static_cast<std::size_t>(rows) * BytesPerPlaneLine;
    for (const auto& plane : Pc.vga.planes)
        if (!AllBytesAre(plane + below, ScreenHeight * BytesPerPlaneLine - below, 0)) std::abort();
    for (int y = rows; y < ScreenHeight; ++y) {
        ToneRow(tone, 0, 0, ScreenWidth, y, toned);
        if (!AllBytesAre(toned, ScreenWidth, 0)) std::abort();
    }
    return 0;
}
