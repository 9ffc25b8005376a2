// GrobBinary.h — a calculator's binary transfer form of a GROB (Kermit's binary mode): written
// from the object, and read.
//
// The file: the calculator's binary header (the HP 48's "HPHP48-") and a version letter, then the
// object as the calculator stores it, two nibbles a byte, the first nibble in the low half: the
// prolog 02B1E, the length in nibbles from the length field to the object's end (15 + the data's
// nibbles), the height and the width, each of these four a 5-nibble number written low nibble
// first; then the rows, top first, 2 * ceil(width / 8) nibbles each, in the order of the ASCII
// form's digits (the leftmost pixel of each four the lowest bit of its nibble): the object's own
// bytes. A grey object is one GROB of its bitmaps stacked, as in the ASCII form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/Calculator.h"
#include "grob/Grob.h"

constexpr uint32_t GrobProlog = 0x02B1E;

// The binary transfer file of the object for `calculator` (width and height 1..GrobSideLimit).
std::vector<uint8_t> EncodeBinaryGrob(const Grob& grob, const Calculator& calculator = Hp48);

// The file's bytes before the rows of a width x height object: the header, prolog, length, height
// and width (they end on a whole byte, so the rows follow as the object keeps them).
std::vector<uint8_t> BinaryGrobHead(int width, int height, const Calculator& calculator = Hp48);

// The size in bytes of EncodeBinaryGrob's file for a width x height object (of any size).
constexpr std::size_t BinaryGrobSize(int width, int height, const Calculator& calculator = Hp48) {
    // The header and its letter, then the prolog, length, height and width (5 nibbles each) and
    // the rows.
    return calculator.binaryHeader.size() + 1 + 10 +
           GrobRowBytes(width) * static_cast<std::size_t>(height);
}

// True when the bytes begin as a binary transfer file of a calculator described does
// (Calculators: the HP 48's "HPHP48-").
bool StartsAsBinaryGrob(std::string_view bytes);

// Reads a binary transfer file holding one GROB into `grob`; false with `error` naming what is
// wrong (header, prolog, sizes, a length that disagrees with them, short or trailing data). The
// data's bits past the width are not kept.
bool ParseBinaryGrob(std::string_view bytes, Grob& grob, std::string& error);
