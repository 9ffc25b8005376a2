// fuzz_grob_writer.cpp — any selection (corners anywhere, off the screen too) and any picture:
// the writer never reads outside the screen and always writes a well-formed GROB of the right size.
// The object goes to standard output, which is a file in memory here: no disk, no folder work.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "main/GrobWriter.h"
#include "main/ProgramState.h"

namespace {

int16_t Get16(const uint8_t* data) {
    return static_cast<int16_t>(data[0] | (data[1] << 8));
}

// A corner up to `reach` - 1 pixels from the other.
int16_t Near(int16_t from, int16_t step, int reach) {
    return static_cast<int16_t>(std::clamp(from + step % reach, -32768, 32767));
}

// Reaches that give widths of one to three digits with odd and even digit counts, the
// calculator's 131 x 64 frame, and three-digit height fields in four greys, at about 80 x 36
// pixels an input.
constexpr int WidthReach = 160;
constexpr int HeightReach = 72;

// Standard output turned into a file in memory, once; its handle.
int CapturedOutput() {
    static const int handle = [] {
        const int memory = memfd_create("grob", MFD_CLOEXEC);
        if (memory < 0 || std::fflush(stdout) != 0 || dup2(memory, STDOUT_FILENO) < 0) std::abort();
        return memory;
    }();
    return handle;
}

// What the input wrote to standard output.
std::string TakeOutput() {
    const int handle = CapturedOutput();
    struct stat info {};
    if (fstat(handle, &info) != 0) std::abort();
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    if (pread(handle, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        std::abort();
    // Empty again for the next input (the two handles share one offset).
    if (ftruncate(handle, 0) != 0 || lseek(handle, 0, SEEK_SET) != 0) std::abort();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    CapturedOutput();
    ResetFuzzMachine();
    int16_t driver = 0, mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
    // Keep the area small enough to stay fast: corners near each other (clamped, not wrapped, at
    // the ends of the 16-bit range).
    CurrentSelection.anchorX = Get16(data);
    CurrentSelection.anchorY = Get16(data + 2);
    CurrentSelection.cornerX = Near(CurrentSelection.anchorX, Get16(data + 4), WidthReach);
    CurrentSelection.cornerY = Near(CurrentSelection.anchorY, Get16(data + 6), HeightReach);
    FourGreyMode = (data[8] & 1) != 0;
    for (size_t i = 9; i < size; ++i) Pc.vga.planes[i % 4][(i * 7919) % 38400] = data[i];
    GrobFileName = "";  // standard output

    try {
        WriteGrobFile();
    } catch (const ProgramExit&) {
        std::abort();
    }

    const std::string text = TakeOutput();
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
    if (!HexDigitsOnly(text, head.size())) std::abort();
    return 0;
}
