// ProgramState.cpp — the program-wide values set by the dialogue and the selection loop.
#include "main/ProgramState.h"

std::string PcxFileName;
std::string GrobFileName;
bool FourGreyMode = false;
Selection CurrentSelection;

void ResetProgramState() {
    PcxFileName.clear();
    GrobFileName.clear();
    FourGreyMode = false;
    CurrentSelection = Selection{};
}
