// ProgramState.h — the program-wide values that the dialogue sets once and later steps only read,
// and the picked rectangle that the selection loop hands to the GROB writer.
#pragma once

#include <cstdint>
#include <string>

// Results of the dialogue (texts of at most 255 characters, code page 437).
extern std::string PcxFileName;   // the picture to load
extern std::string GrobFileName;  // the output file to create
extern bool FourGreyMode;         // true: a four-grey object; false: monochrome

// The picked rectangle: two opposite corners in screen coordinates, in any order.
struct Selection {
    int16_t anchorX = 0;
    int16_t anchorY = 0;
    int16_t cornerX = 0;
    int16_t cornerY = 0;
};
extern Selection CurrentSelection;

// Gives every value above its value at the program's start: no names, monochrome, a rectangle of
// the pixel at 0,0. For test fixtures that run parts of the program one after the other.
void ResetProgramState();
