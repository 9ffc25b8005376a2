// GrobWriter.cpp — writes the picked rectangle of the graphics screen as an HP 48 GROB text file:
// the transfer header line, "GROB ", width, height and the rows of hexadecimal digits.
#include "main/GrobWriter.h"

#include <cstdlib>

#include "main/ProgramState.h"
#include "platform/ScreenServices.h"

namespace {

// Weight of a column in its digit: the leftmost of each four is the least significant bit.
constexpr int BitWeight[4] = {1, 2, 4, 8};

constexpr char HexDigits[] = "0123456789ABCDEF";

// Which colour indices give set (dark) bits, as a bit mask over the indices.
constexpr uint32_t MonoSet = 1u << 0;
constexpr uint32_t FirstGreySet = (1u << 0) | (1u << 1);
constexpr uint32_t SecondGreySet = (1u << 0) | (1u << 2);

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

// One screen row's colour indices, read once for all columns of the area.
struct PixelRow {
    uint8_t colours[ScreenWidth] = {};
    bool onScreen = false;

    void Read(int y) {
        onScreen = y >= 0 && y < ScreenHeight;
        if (onScreen) ReadPixelRow(0, y, ScreenWidth, colours);
    }
};

// Which colour indices give set bits in one bitmap: 1 for set, 0 for clear.
struct SetColours {
    uint8_t set[16] = {};
    explicit SetColours(uint32_t mask) {
        for (int c = 0; c < 16; ++c) set[c] = static_cast<uint8_t>((mask >> c) & 1u);
    }
};

// The digit of the group of `columns` columns (four, or fewer at the row's end) from x: the sum
// of the weights of its set pixels. A pixel off the screen counts as clear and is not read.
int GroupDigit(const PixelRow& row, const SetColours& sets, int x, int columns) {
    int digit = 0;
    for (int k = 0; k < columns; ++k) {
        const int column = x + k;
        if (row.onScreen && column >= 0 && column < ScreenWidth)
            digit += sets.set[row.colours[column]] * BitWeight[k];
    }
    return digit;
}

// Digits of a whole group of four columns that lie on the screen: the weights of two columns at
// once from a table over their two colour indices.
struct PairDigits {
    uint8_t weights[16][16] = {};
    explicit PairDigits(const SetColours& sets) {
        for (int left = 0; left < 16; ++left)
            for (int right = 0; right < 16; ++right)
                weights[left][right] = static_cast<uint8_t>(sets.set[left] * BitWeight[0] +
                                                            sets.set[right] * BitWeight[1]);
    }
    char Digit(const uint8_t* c) const {
        return HexDigits[weights[c[0] & 15][c[1] & 15] | (weights[c[2] & 15][c[3] & 15] << 2)];
    }
};

// One bitmap: rows top to bottom, four columns a digit, a "0" after rows of an odd digit count.
// The digits go to the file in pieces of whole rows, each write tested at once; a row has at
// most 16,385 digits (corners are 16-bit), so one always fits in a piece.
void WriteBitmap(TextFile& file, const GrobArea& area, uint32_t setMask) {
    const SetColours sets(setMask);
    const PairDigits pairs(sets);
    const bool oddDigitCount = ((area.width - 1) / 4) % 2 == 0;
    const int rowDigits = (area.width + 3) / 4 + (oddDigitCount ? 1 : 0);
    PixelRow row;
    char piece[32768];
    std::size_t used = 0;
    for (int j = 0; j < area.height; ++j) {
        if (used + static_cast<std::size_t>(rowDigits) > sizeof piece) {
            WriteChecked(file, std::string_view(piece, used));
            used = 0;
        }
        row.Read(area.top + j);
        for (int i = 0; i < area.width; i += 4) {
            const int x = area.left + i;
            const int columns = area.width - i < 4 ? area.width - i : 4;
            if (columns == 4 && row.onScreen && x >= 0 && x + 4 <= ScreenWidth)
                piece[used++] = pairs.Digit(row.colours + x);
            else
                piece[used++] = HexDigits[GroupDigit(row, sets, x, columns)];
        }
        if (oddDigitCount) piece[used++] = '0';
    }
    if (used > 0) WriteChecked(file, std::string_view(piece, used));
}

}  // namespace

std::string HexDigit(int value) {
    return std::string(1, HexDigits[value & 0x0F]);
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
