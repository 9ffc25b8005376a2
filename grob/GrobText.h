// GrobText.h — a calculator's ASCII transfer form of a GROB: the header line, "GROB", the width,
// the height and the rows as hexadecimal digits; written piece by piece as a sink takes it, and
// read.
//
// The text written: the calculator's header line (Calculator::asciiHeader), CR LF, "GROB ", the
// width, a blank, the height (the picture's times its bitmaps), a blank, then each row of the
// object top first as 2 * ceil(width / 8) digits 0-9 and A-F, the first digit the low nibble of the
// row's first byte (see Grob: the leftmost of each four pixels is the lowest bit of its digit). No
// line end follows.
//
// The text read: any blanks and line ends (the calculator passes over them), an optional header
// line "%%HP:...;" ended by LF or CR LF, then "GROB", the width, the height and the pixel data,
// separated by blanks, tabs or line ends. The width and height are whole decimal numbers from 1
// to GrobTextWidthLimit and GrobTextHeightLimit. The pixel data is one run of exactly
// 2 * ceil(width / 8) * height digits (upper case, as the calculator writes them). Blanks and line
// ends may follow the data; nothing else may. The digits' bits past the width are not kept.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "calculator/Calculator.h"
#include "grob/Grob.h"

// Takes the object's text piece by piece, in order.
using GrobTextSink = std::function<void(std::string_view piece)>;

// Sends the text of the object to `sink`: the header line, "GROB " and the size fields in pieces of
// their own, then the digits in pieces of whole rows, 32 KiB or one row at most.
void WriteGrobText(const Grob& grob, const GrobTextSink& sink, const Calculator& calculator = Hp48);

// Sends the text of GrobOfColours(width, height, bitmaps, rows) in the same pieces, one bitmap
// after the other, made row by row as it goes (the rows are read once a bitmap): it holds one row
// and one piece, never the whole object.
void WriteGrobText(int width, int height, int bitmaps, const GrobColourRows& rows,
                   const GrobTextSink& sink, const Calculator& calculator = Hp48);

// The text of a width x height object before its digits: the header line, "GROB " and the size
// fields.
std::string GrobTextHead(int width, int height, const Calculator& calculator = Hp48);

// Puts the two digits of each of the `count` bytes of the object at `digits`; gives the end.
char* PutGrobDigits(const uint8_t* bytes, std::size_t count, char* digits);

// The whole text of the object.
std::string GrobText(const Grob& grob, const Calculator& calculator = Hp48);

// True when the text begins as a GROB text does: with "%%HP" or with "GROB" after any blanks and
// line ends; also when it is blanks alone (the start of a longer file may hold no more).
bool StartsAsGrobText(std::string_view text);

// Reads a GROB text (form above) into `grob`; false with `error` naming what is wrong.
bool ParseGrobText(std::string_view text, Grob& grob, std::string& error);
