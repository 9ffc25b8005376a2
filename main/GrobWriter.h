// GrobWriter.h — writes the picked rectangle of the graphics screen as an HP 48 GROB in the
// calculator's ASCII transfer form.
#pragma once

#include <cstdint>
#include <string>

struct TextFile;

// Writes GrobFileName for CurrentSelection and FourGreyMode, reading the pixels back from the
// screen; a pixel outside the screen counts as clear. A file failure ends the program with the
// standard I/O failure report.
void WriteGrobFile();

// Fields width, height and pixel data of a monochrome (colour 0 set) object.
void WriteMonoGrob(TextFile& file);

// Fields width, 2 x height and the two bitmaps (colours 0 and 1 set, then 0 and 2 set).
void WriteGreyGrob(TextFile& file);

// "0".."9", "A".."F" for 0..15.
std::string HexDigit(int value);
