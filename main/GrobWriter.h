// GrobWriter.h — writes the picked rectangle of the graphics screen, or rows of colour indices
// from elsewhere, as an HP 48 GROB in the calculator's ASCII transfer form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Fields width, height (2 x height for four greys) and pixel data of a width x height object
// whose rows come from `rows`, sent to `sink` in pieces of whole rows. Monochrome: colour 0 set;
// four greys: the bitmap of colours 0 and 1 set, then the bitmap of colours 0 and 2 set.
void WriteGrobFields(int width, int height, bool grey, const GrobRowSource& rows,
                     const GrobTextSink& sink);
