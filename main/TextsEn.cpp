// TextsEn.cpp — the English build's texts and keys.
#include "main/BuildTexts.h"

// Fills BuildText by position, so values must keep the members' order; the yes key stays a capital
// because the dialogue compares it with upper-cased input.
const BuildTexts BuildText = {
    'E',
    1,
    "                                proudly Presents ",
    "Names of the files (without extension) :",
    "   - PCX's picture name ( enter = search )    : ",
    "   - GROB HP picture name ( enter = same name ) : ",
    "       Picture in 4 Colours   ( y = yes )          ? ",
    'Y',
    "Can't find the file : ",
    " or Read/Write error",
    "  Size: ",
    "Are you sure ?",
};
