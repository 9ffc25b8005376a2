// GrobText.cpp — the ASCII transfer form: the writer (header line, "GROB ", size fields, rows of
// hexadecimal digits, two a byte of the object) and the reader with its messages.
#include "grob/GrobText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grob/private/ColourRows.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr std::string_view TextLineEnd = "\r\n";
constexpr std::string_view GrobWord = "GROB ";
constexpr std::size_t PieceSize = 32768;

// The two digits of a byte of the object, low nibble first (worked out by the compiler).
struct DigitPairs {
    char digits[256][2] = {};
    constexpr DigitPairs() {
        for (int byte = 0; byte < 256; ++byte) {
            digits[byte][0] = HexDigits[byte & 15];
            digits[byte][1] = HexDigits[byte >> 4];
        }
    }
};
constexpr DigitPairs TwoDigits;

// The header line, "GROB " and the width and height fields, each its own piece.
void WriteTextStart(int width, int height, const GrobTextSink& sink, const Calculator& calculator) {
    sink(calculator.asciiHeader);
    sink(TextLineEnd);
    sink(GrobWord);
    sink(std::to_string(width));
    sink(" ");
    sink(std::to_string(height));
    sink(" ");
}

// The digits of `rows` rows of `rowBytes` bytes, rowAt(y) giving row y, in pieces of whole rows;
// a piece holds at least one row.
template <typename RowAt>
void WriteDigitRows(std::size_t rowBytes, int rows, const RowAt& rowAt, const GrobTextSink& sink) {
    const std::size_t rowDigits = 2 * rowBytes;
    const std::size_t pieceSize = std::max(PieceSize, rowDigits);
    std::string piece;
    piece.reserve(pieceSize);
    for (int y = 0; y < rows; ++y) {
        if (piece.size() + rowDigits > pieceSize) {
            sink(piece);
            piece.clear();
        }
        const uint8_t* bytes = rowAt(y);
        // The row's digits straight into the piece's room, not a character at a time.
        const std::size_t start = piece.size();
        piece.resize(start + rowDigits);
        PutGrobDigits(bytes, rowBytes, piece.data() + start);
    }
    if (!piece.empty()) sink(piece);
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

int DigitValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A character as a message shows it: 'x', or its code when it is not printable.
std::string Shown(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 0x21 && code < 0x7F) return std::string("'") + ch + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte %02Xh", code);
    return text;
}

// The text from `at` to the next blank, at most a few characters, for a message.
std::string WordAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end]) && end - at < 16) ++end;
    return std::string(text.substr(at, end - at));
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// A size field at `at` (at a non-blank): digits only, 1..limit, then a blank or the end.
bool ReadSize(std::string_view text, std::size_t& at, const char* what, int limit, int& value,
              std::string& error) {
    const std::string word = WordAt(text, at);
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    long number = 0;
    bool digitsOnly = end > at;
    for (std::size_t k = at; k < end && digitsOnly; ++k) {
        if (text[k] < '0' || text[k] > '9')
            digitsOnly = false;
        else if (number <= limit)
            number = number * 10 + (text[k] - '0');
    }
    if (!digitsOnly || number < 1 || number > limit) {
        error = std::string("bad ") + what + " \"" + word + "\": a whole number from 1 to " +
                std::to_string(limit) + " was expected";
        return false;
    }
    value = static_cast<int>(number);
    at = end;
    return true;
}

}  // namespace

std::string GrobTextHead(int width, int height, const Calculator& calculator) {
    std::string head;
    WriteTextStart(
        width, height, [&head](std::string_view piece) { head += piece; }, calculator);
    return head;
}

char* PutGrobDigits(const uint8_t* bytes, std::size_t count, char* digits) {
    std::size_t b = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: each nibble n as '0' + n, and 'A' - '0' - 10 more past 9; the low
    // nibbles' digits interleaved before the high ones'.
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i letters = _mm_set1_epi8('A' - '0' - 10);
    const auto digitsOf = [&](__m128i values) {
        const __m128i past = _mm_and_si128(_mm_cmpgt_epi8(values, nine), letters);
        return _mm_add_epi8(_mm_add_epi8(values, zero), past);
    };
    for (; b + 16 <= count; b += 16, digits += 32) {
        const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + b));
        const __m128i low = digitsOf(_mm_and_si128(packed, nibble));
        const __m128i high = digitsOf(_mm_and_si128(_mm_srli_epi16(packed, 4), nibble));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits), _mm_unpacklo_epi8(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + 16), _mm_unpackhi_epi8(low, high));
    }
#endif
    for (; b < count; ++b, digits += 2) std::memcpy(digits, TwoDigits.digits[bytes[b]], 2);
    return digits;
}

void WriteGrobText(const Grob& grob, const GrobTextSink& sink, const Calculator& calculator) {
    WriteTextStart(grob.width, grob.height, sink, calculator);
    WriteDigitRows(
        GrobRowBytes(grob.width), grob.height, [&grob](int y) { return grob.Row(y); }, sink);
}

void WriteGrobText(int width, int height, int bitmapCount, const GrobColourRows& rows,
                   const GrobTextSink& sink, const Calculator& calculator) {
    const BitmapColours bitmaps = ColoursOfBitmaps(bitmapCount);
    WriteTextStart(width, bitmaps.count * height, sink, calculator);
    // The row's colours, packed in place into the row of the object.
    std::vector<uint8_t> colours(static_cast<std::size_t>(width), GrobClearColour);
    for (int bitmap = 0; bitmap < bitmaps.count; ++bitmap) {
        const ColourRowPacker packer(bitmaps.sets[bitmap]);
        WriteDigitRows(
            GrobRowBytes(width), height,
            [&](int y) {
                rows(y, colours.data());
                packer.Pack(colours.data(), width, colours.data());
                return static_cast<const uint8_t*>(colours.data());
            },
            sink);
    }
}

std::string GrobText(const Grob& grob, const Calculator& calculator) {
    std::string text;
    text.reserve(calculator.asciiHeader.size() + 32 + 2 * grob.bits.size());
    WriteGrobText(
        grob, [&text](std::string_view piece) { text += piece; }, calculator);
    return text;
}

bool StartsAsGrobText(std::string_view text) {
    const std::size_t start = SkipBlanks(text, 0);
    if (start == text.size()) return !text.empty();
    text.remove_prefix(start);
    return text.starts_with("%%HP") || text.starts_with("GROB");
}

bool ParseGrobText(std::string_view text, Grob& grob, std::string& error) {
    // The calculator passes over blank lines and blanks before the object, as before any word.
    const std::size_t blanks = SkipBlanks(text, 0);
    text.remove_prefix(blanks);
    if (text.empty() && blanks > 0) {
        error = "not a GROB: the text holds nothing but blanks";
        return false;
    }
    std::size_t at = 0;
    if (text.starts_with("%%HP")) {
        if (!text.starts_with("%%HP:")) {
            error = "bad header line: it should begin with \"%%HP:\"";
            return false;
        }
        const std::size_t lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos) {
            error = "the %%HP header line has no line end";
            return false;
        }
        std::string_view header = text.substr(0, lineEnd);
        if (header.ends_with('\r')) header.remove_suffix(1);
        if (!header.ends_with(';')) {
            error = "bad header line: it should end with \";\"";
            return false;
        }
        at = SkipBlanks(text, lineEnd + 1);
    } else if (!text.starts_with("GROB")) {
        error = "missing header: the text begins with neither \"%%HP:\" nor \"GROB\"";
        return false;
    }

    if (at >= text.size()) {
        error = "not a GROB: nothing follows the header line";
        return false;
    }
    if (text.substr(at, 4) != "GROB" || (at + 4 < text.size() && !IsBlank(text[at + 4]))) {
        error = "not a GROB: the object begins with \"" + WordAt(text, at) + "\"";
        return false;
    }
    at = SkipBlanks(text, at + 4);
    if (at >= text.size()) {
        error = "no width after \"GROB\"";
        return false;
    }
    int width = 0;
    int height = 0;
    if (!ReadSize(text, at, "width", GrobTextWidthLimit, width, error)) return false;
    at = SkipBlanks(text, at);
    if (at >= text.size()) {
        error = "no height after the width";
        return false;
    }
    if (!ReadSize(text, at, "height", GrobTextHeightLimit, height, error)) return false;
    at = SkipBlanks(text, at);

    std::string_view data = text.substr(at);
    while (!data.empty() && IsBlank(data.back())) data.remove_suffix(1);
    const std::size_t rowBytes = GrobRowBytes(width);
    const std::size_t expected = 2 * rowBytes * static_cast<std::size_t>(height);
    const std::string sizeText = std::to_string(width) + " x " + std::to_string(height);
    for (std::size_t k = 0; k < data.size(); ++k) {
        const char ch = data[k];
        if (DigitValue(ch) >= 0) continue;
        const std::string where = " after " + std::to_string(k) + " hex digits";
        if (IsBlank(ch))
            error = "a blank or line end inside the pixel data" + where;
        else if (ch >= 'a' && ch <= 'f')
            error = "lower-case hex digit " + Shown(ch) + where +
                    " (the calculator writes 0-9 and A-F)";
        else
            error = Shown(ch) + " is not a hex digit (pixel data," + where + ")";
        return false;
    }
    if (data.size() != expected) {
        error = std::string(data.size() < expected ? "too few" : "too many") +
                " hex digits: " + std::to_string(data.size()) + ", where a " + sizeText +
                " GROB has " + std::to_string(expected);
        return false;
    }

    grob = Grob::Clear(width, height);
    // The bits of the last byte of a row that lie inside the width.
    const auto lastMask = static_cast<uint8_t>(width % 8 == 0 ? 0xFF : (1u << (width % 8)) - 1);
    for (int y = 0; y < height; ++y) {
        const char* digits = data.data() + static_cast<std::size_t>(y) * 2 * rowBytes;
        uint8_t* row = grob.Row(y);
        for (std::size_t b = 0; b < rowBytes; ++b)
            row[b] = static_cast<uint8_t>(DigitValue(digits[2 * b]) | DigitValue(digits[2 * b + 1])
                                                                          << 4);
        row[rowBytes - 1] &= lastMask;
    }
    return true;
}
