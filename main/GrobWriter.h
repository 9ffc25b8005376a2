// GrobWriter.h — writes the picked rectangle of the graphics screen, or rows of colour indices
// from elsewhere, as an HP 48 GROB in the calculator's ASCII transfer form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TextFile;

// The calculator's screen, the size of the movable frame.
constexpr int FrameWidth = 131;
constexpr int FrameHeight = 64;

// The calculator's ASCII transfer header, the file's first line.
constexpr std::string_view GrobHeaderLine = "%%HP: T(3)A(D)F(.);";

// Fills colours[0..width-1] with the colour indices 0..15 of row `row` (0 the top) of the
// object, left to right; a pixel without a picture is given as 15, clear in every bitmap.
using GrobRowSource = std::function<void(int row, uint8_t* colours)>;

// Takes the object's text piece by piece, in order.
using GrobTextSink = std::function<void(std::string_view piece)>;

// Writes GrobFileName for CurrentSelection and FourGreyMode, reading the pixels back from the
// screen; a pixel outside the screen counts as clear. A file failure ends the program with the
// standard I/O failure report.
void WriteGrobFile();

// Fields width, height and pixel data of a monochrome (colour 0 set) object.
void WriteMonoGrob(TextFile& file);

// Fields width, 2 x height and the two bitmaps (colours 0 and 1 set, then 0 and 2 set).
void WriteGreyGrob(TextFile& file);

// Fields width, height (2 x height for four greys) and pixel data of a width x height object
// whose rows come from `rows`, sent to `sink` in pieces of whole rows.
void WriteGrobFields(int width, int height, bool grey, const GrobRowSource& rows,
                     const GrobTextSink& sink);

// "0".."9", "A".."F" for 0..15.
std::string HexDigit(int value);
