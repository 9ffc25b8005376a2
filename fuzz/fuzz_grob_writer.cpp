// fuzz_grob_writer.cpp — any selection (corners anywhere, off the screen too) and any picture:
// the writer never reads outside the screen and always writes a well-formed GROB of the right size.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "platform/Machine.h"

static std::string OutputPath() {
    static std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/picgrob-fuzz-" +
               std::to_string(getpid()) + ".hp";
    }();
    return path;
}

static int16_t Get16(const uint8_t* data) {
    return static_cast<int16_t>(data[0] | (data[1] << 8));
}

static int16_t Near(int16_t from, int16_t step) {
    return static_cast<int16_t>(std::clamp(from + step % 300, -32768, 32767));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    ResetMachine();
    Pc.disk.hostFileNames = true;
    int16_t driver = 0, mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
    // Keep the area small enough to stay fast: corners within 300 pixels of each other (clamped,
    // not wrapped, at the ends of the 16-bit range).
    CurrentSelection.anchorX = Get16(data);
    CurrentSelection.anchorY = Get16(data + 2);
    CurrentSelection.cornerX = Near(CurrentSelection.anchorX, Get16(data + 4));
    CurrentSelection.cornerY = Near(CurrentSelection.anchorY, Get16(data + 6));
    FourGreyMode = (data[8] & 1) != 0;
    for (size_t i = 9; i < size; ++i) Pc.vga.planes[i % 4][(i * 7919) % 38400] = data[i];
    GrobFileName = OutputPath();

    try {
        WriteGrobFile();
    } catch (const ProgramExit&) {
        std::abort();
    }

    std::FILE* file = std::fopen(OutputPath().c_str(), "rb");
    if (file == nullptr) std::abort();
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);

    long width =
        std::labs(static_cast<long>(CurrentSelection.cornerX) - CurrentSelection.anchorX) + 1;
    long height =
        std::labs(static_cast<long>(CurrentSelection.cornerY) - CurrentSelection.anchorY) + 1;
    long digitsPerRow = 2 * ((width + 7) / 8);
    long rows = FourGreyMode ? 2 * height : height;
    std::string head =
        "%%HP: T(3)A(D)F(.);\r\nGROB " + std::to_string(width) + " " + std::to_string(rows) + " ";
    if (text.compare(0, head.size(), head) != 0) std::abort();
    if (static_cast<long>(text.size() - head.size()) != digitsPerRow * rows) std::abort();
    for (size_t i = head.size(); i < text.size(); ++i)
        if (std::strchr("0123456789ABCDEF", text[i]) == nullptr || text[i] == '\0') std::abort();
    return 0;
}
