// CodePage437.cpp — conversions between code page 437 and Unicode / UTF-8.
#include "platform/screen/CodePage437.h"

// Converts between code page 437 bytes and Unicode. Going out, Cp437ToUtf8 looks each byte up in
// Cp437Unicode and AppendUtf8 encodes the result, so U+00E9 becomes C3 A9. Coming in, DecodeUtf8
// yields one code point per call and moves the caller's position on, and UnicodeToCp437 searches
// the same table backwards. AppendUtf8 does not check its argument, so surrogates would be encoded
// as they stand.
void AppendUtf8(std::string& out, char32_t unicode) {
    if (unicode < 0x80) {
        out += static_cast<char>(unicode);
    } else if (unicode < 0x800) {
        out += static_cast<char>(0xC0 | (unicode >> 6));
        out += static_cast<char>(0x80 | (unicode & 0x3F));
    } else if (unicode < 0x10000) {
        out += static_cast<char>(0xE0 | (unicode >> 12));
        out += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unicode & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (unicode >> 18));
        out += static_cast<char>(0x80 | ((unicode >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unicode & 0x3F));
    }
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, codes from 0x80 up would be negative table indexes without this
        // cast.
        uint8_t code = static_cast<uint8_t>(c);
        AppendUtf8(out, code == 0 ? U' ' : Cp437Unicode[code]);
    }
    return out;
}

// Leaves `code` untouched when it returns false. Codes below 0x80 map to themselves, control codes
// included, before any glyph is searched for.
bool UnicodeToCp437(char32_t unicode, uint8_t& code) {
    if (unicode < 0x80) {
        code = static_cast<uint8_t>(unicode);
        return true;
    }
    for (int i = 0x80; i < 256; ++i) {
        if (Cp437Unicode[i] == unicode) {
            code = static_cast<uint8_t>(i);
            return true;
        }
    }
    for (int i = 1; i < 0x20; ++i) {
        if (Cp437Unicode[i] == unicode) {
            code = static_cast<uint8_t>(i);
            return true;
        }
    }
    // Neither loop covers 0x7F, so its house glyph is matched here.
    if (unicode == 0x2302) {
        code = 0x7F;
        return true;
    }
    // Characters that look the same as a code page 437 glyph and are what keyboards type.
    struct LookAlike {
        char32_t unicode;
        uint8_t code;
    };
    static constexpr LookAlike LookAlikes[] = {
        {0x03B2, 0xE1},  // Greek beta: the PC's sharp s doubles as beta
        {0x03BC, 0xE6},  // Greek mu: the micro sign
        {0x2126, 0xEA},  // ohm sign: Greek capital omega
    };
    for (const LookAlike& alike : LookAlikes) {
        if (alike.unicode == unicode) {
            code = alike.code;
            return true;
        }
    }
    return false;
}

// Returns false only at the end of the text; malformed input still returns true, with U+FFFD.
bool DecodeUtf8(std::string_view text, std::size_t& position, char32_t& unicode) {
    if (position >= text.size()) return false;
    auto byteAt = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byteAt(position);
    int length = 0;
    char32_t value = 0;
    // The least value that needs this length: C1 81 decodes to 0x41, below 0x80, and is refused.
    char32_t smallest = 0;
    if (lead < 0x80) {
        unicode = lead;
        ++position;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    }
    // A stray continuation byte or a lead from 0xF8 up leaves length 0 and fails here, as does a
    // sequence cut off by the end.
    bool good = length > 0 && position + length <= text.size();
    for (int i = 1; good && i < length; ++i) {
        uint8_t next = byteAt(position + i);
        if ((next & 0xC0) != 0x80) good = false;
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (good && (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))) {
        good = false;
    }
    if (!good) {
        unicode = 0xFFFD;
        // Skipping just one byte lets decoding resume at the next character: E2 41 gives U+FFFD,
        // then A.
        ++position;
        return true;
    }
    unicode = value;
    position += length;
    return true;
}
