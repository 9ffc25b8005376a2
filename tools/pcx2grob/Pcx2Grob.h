// Pcx2Grob.h — the batch converter: a PCX picture's area to a GROB file, no window.
#pragma once

// Runs the converter on a command line; gives the exit code (0 written, 1 picture or output
// failure, 2 usage error). Messages go to standard error.
int RunPcx2Grob(int argc, char** argv);
