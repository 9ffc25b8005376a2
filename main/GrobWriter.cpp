// GrobWriter.cpp — writes the picked rectangle of the graphics screen as an HP 48 GROB text file:
// the transfer header line, "GROB ", width, height and the rows of hexadecimal digits.
#include "main/GrobWriter.h"

#include <cstdlib>

#include "main/ProgramState.h"
#include "platform/ScreenServices.h"

namespace {

// Weight of a column in its digit: the leftmost of each four is the least significant bit.
constexpr int BitWeight[4] = {1, 2, 4, 8};

// Which colour indices give set (dark) bits, as a mask of 16 bits.
constexpr uint16_t MonoSet = 1u << 0;
constexpr uint16_t FirstGreySet = (1u << 0) | (1u << 1);
constexpr uint16_t SecondGreySet = (1u << 0) | (1u << 2);

// The rectangle as the writer walks it. Computed in int so that corners far apart cannot wrap.
struct GrobArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

GrobArea AreaOfSelection() {
    const Selection& s = CurrentSelection;
    GrobArea area;
    area.left = s.anchorX < s.cornerX ? s.anchorX : s.cornerX;
    area.top = s.anchorY < s.cornerY ? s.anchorY : s.cornerY;
    area.width = std::abs(s.cornerX - s.anchorX) + 1;
    area.height = std::abs(s.cornerY - s.anchorY) + 1;
    return area;
}

void WriteChecked(TextFile& file, std::string_view text) {
    WriteFileText(file, text);
    CheckIo();
}

void WriteSizeFields(TextFile& file, int width, int height) {
    WriteChecked(file, std::to_string(width));
    WriteChecked(file, " ");
    WriteChecked(file, std::to_string(height));
    WriteChecked(file, " ");
}

// A pixel outside the screen counts as clear; nothing outside the frame buffer is read.
bool PixelSet(int x, int y, uint16_t setColours) {
    if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return false;
    return (setColours >> ReadPixel(x, y)) & 1u;
}

// One bitmap: rows top to bottom, four columns a digit, a "0" after rows of an odd digit count.
void WriteBitmap(TextFile& file, const GrobArea& area, uint16_t setColours) {
    int accumulator = 0;
    for (int j = 0; j < area.height; ++j) {
        for (int i = 0; i < area.width; ++i) {
            if (PixelSet(area.left + i, area.top + j, setColours)) accumulator += BitWeight[i % 4];
            if ((i + 1) % 4 == 0 || i == area.width - 1) {
                WriteChecked(file, HexDigit(accumulator));
                accumulator = 0;
            }
            if (i == area.width - 1 && ((area.width - 1) / 4) % 2 == 0) WriteChecked(file, "0");
        }
    }
}

}  // namespace

std::string HexDigit(int value) {
    return std::string(1, "0123456789ABCDEF"[value & 0x0F]);
}

void WriteMonoGrob(TextFile& file) {
    GrobArea area = AreaOfSelection();
    WriteSizeFields(file, area.width, area.height);
    WriteBitmap(file, area, MonoSet);
}

void WriteGreyGrob(TextFile& file) {
    GrobArea area = AreaOfSelection();
    WriteSizeFields(file, area.width, 2 * area.height);
    WriteBitmap(file, area, FirstGreySet);
    WriteBitmap(file, area, SecondGreySet);
}

void WriteGrobFile() {
    TextFile file;
    CreateTextFile(file, GrobFileName);
    CheckIo();
    WriteChecked(file, "%%HP: T(3)A(D)F(.);");
    WriteFileLineEnd(file);
    CheckIo();
    WriteChecked(file, "GROB ");
    if (FourGreyMode)
        WriteGreyGrob(file);
    else
        WriteMonoGrob(file);
    CloseTextFile(file);
    CheckIo();
}
