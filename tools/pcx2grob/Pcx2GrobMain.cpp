// Pcx2GrobMain.cpp — entry of pcx2grob.
#include "tools/pcx2grob/Pcx2Grob.h"

int main(int argc, char** argv) {
    return RunPcx2Grob(argc, argv);
}
