// ConverterRun.h — test support: pcx2grob run in-process on a command line, with what it printed.
#pragma once

#include <string>
#include <vector>

struct ConverterOutcome {
    int code = -1;    // exit code
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs pcx2grob with these arguments (without the program name), capturing both outputs.
ConverterOutcome RunConverter(std::vector<std::string> args);

// True when `err` is a usage error as pcx2grob gives one: "pcx2grob: " and one line of what is
// wrong, then the line that points to --help.
bool IsOneLineUsageError(const std::string& err);
