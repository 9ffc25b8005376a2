// GrobWriter.h — writes the picked rectangle of the graphics screen as an HP 48 GROB in the
// calculator's ASCII transfer form.
#pragma once

// Writes GrobFileName for CurrentSelection and FourGreyMode, reading the pixels back from the
// screen; a pixel outside the screen counts as clear. A file failure ends the program with the
// standard I/O failure report.
void WriteGrobFile();
