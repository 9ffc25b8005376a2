// GrobWriter.cpp — writes the picked rectangle of the graphics screen as an HP 48 GROB text file:
// the transfer header line, "GROB ", width, height and the rows of hexadecimal digits.
#include "main/GrobWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "main/ProgramState.h"
#include "platform/ScreenServices.h"

namespace {

// Weight of a column in its digit: the leftmost of each four is the least significant bit.
constexpr int BitWeight[4] = {1, 2, 4, 8};

constexpr char HexDigits[] = "0123456789ABCDEF";

// A colour index that is clear in every bitmap, for pixels without a picture.
constexpr uint8_t ClearColour = 15;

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

void WriteSizeFields(const GrobTextSink& sink, int width, int height) {
    sink(std::to_string(width));
    sink(" ");
    sink(std::to_string(height));
    sink(" ");
}

// The rows of the area of the screen: a pixel off the screen counts as clear and is not read.
GrobRowSource ScreenRows(const GrobArea& area) {
    return [area](int row, uint8_t* colours) {
        const int y = area.top + row;
        std::fill(colours, colours + area.width, ClearColour);
        if (y < 0 || y >= ScreenHeight) return;
        const int first = std::max(area.left, 0);
        const int end = std::min(area.left + area.width, ScreenWidth);
        if (first < end) ReadPixelRow(first, y, end - first, colours + (first - area.left));
    };
}

GrobTextSink FileSink(TextFile& file) {
    return [&file](std::string_view piece) { WriteChecked(file, piece); };
}

// Which colour indices give set bits in one bitmap: 1 for set, 0 for clear.
struct SetColours {
    uint8_t set[16] = {};
    explicit SetColours(uint32_t mask) {
        for (int c = 0; c < 16; ++c) set[c] = static_cast<uint8_t>((mask >> c) & 1u);
    }
};

// Digits of a whole group of four columns: the weights of two columns at once from a table over
// their two colour indices.
struct PairDigits {
    uint8_t weights[16][16] = {};
    explicit PairDigits(const SetColours& sets) {
        for (int left = 0; left < 16; ++left)
            for (int right = 0; right < 16; ++right)
                weights[left][right] = static_cast<uint8_t>(sets.set[left] * BitWeight[0] +
                                                            sets.set[right] * BitWeight[1]);
    }
    int Nibble(const uint8_t* c) const {
        return weights[c[0] & 15][c[1] & 15] | (weights[c[2] & 15][c[3] & 15] << 2);
    }
    char Digit(const uint8_t* c) const { return HexDigits[Nibble(c)]; }
};

// The two digits of eight columns, by the byte of their two nibbles (first nibble low).
struct DigitPairs {
    char digits[256][2] = {};
    DigitPairs() {
        for (int byte = 0; byte < 256; ++byte) {
            digits[byte][0] = HexDigits[byte & 15];
            digits[byte][1] = HexDigits[byte >> 4];
        }
    }
};
const DigitPairs TwoDigits;

// One bitmap: rows top to bottom, four columns a digit, a "0" after rows of an odd digit count.
// The digits go to the sink in pieces of whole rows; a piece holds at least one row.
void WriteBitmap(int width, int height, const GrobRowSource& rows, uint32_t setMask,
                 const GrobTextSink& sink) {
    const SetColours sets(setMask);
    const PairDigits pairs(sets);
    const bool oddDigitCount = ((width - 1) / 4) % 2 == 0;
    const std::size_t rowDigits =
        static_cast<std::size_t>((width + 3) / 4 + (oddDigitCount ? 1 : 0));
    // The row's colours, padded with clear pixels to whole groups of four.
    std::vector<uint8_t> colours(static_cast<std::size_t>(width) + 3, ClearColour);
    std::string piece;
    const std::size_t pieceSize = std::max<std::size_t>(32768, rowDigits);
    piece.reserve(pieceSize);
    for (int j = 0; j < height; ++j) {
        if (piece.size() + rowDigits > pieceSize) {
            sink(piece);
            piece.clear();
        }
        rows(j, colours.data());
        // The row's digits straight into the piece's room, not a character at a time.
        const std::size_t start = piece.size();
        piece.resize(start + rowDigits);
        char* digit = piece.data() + start;
        int i = 0;
        for (; i + 8 <= width; i += 8, digit += 2) {
            const uint8_t* eight = colours.data() + i;
            std::memcpy(digit, TwoDigits.digits[pairs.Nibble(eight) | pairs.Nibble(eight + 4) << 4],
                        2);
        }
        for (; i < width; i += 4) *digit++ = pairs.Digit(colours.data() + i);
        if (oddDigitCount) *digit = '0';
    }
    if (!piece.empty()) sink(piece);
}

}  // namespace

void WriteGrobFields(int width, int height, bool grey, const GrobRowSource& rows,
                     const GrobTextSink& sink) {
    WriteSizeFields(sink, width, grey ? 2 * height : height);
    if (!grey) {
        WriteBitmap(width, height, rows, MonoSet, sink);
        return;
    }
    WriteBitmap(width, height, rows, FirstGreySet, sink);
    WriteBitmap(width, height, rows, SecondGreySet, sink);
}

void WriteGrobFile() {
    TextFile file;
    CreateTextFile(file, GrobFileName);
    CheckIo();
    WriteChecked(file, GrobHeaderLine);
    WriteFileLineEnd(file);
    CheckIo();
    WriteChecked(file, "GROB ");
    const GrobArea area = AreaOfSelection();
    WriteGrobFields(area.width, area.height, FourGreyMode, ScreenRows(area), FileSink(file));
    CloseTextFile(file);
    CheckIo();
}
