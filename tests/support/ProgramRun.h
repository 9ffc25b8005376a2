// ProgramRun.h — test support: running code on the emulated PC under a script, with its outcome
// caught, and starting the graphics screen as the program does.
#pragma once

#include <functional>
#include <string>

#include "platform/Machine.h"
#include "platform/frontend/Script.h"

// The outcome of a run.
struct RunResult {
    int exitCode = -1;
    bool stuck = false;  // the script ran out (ScriptExhausted); `why` and `screen` tell more
    std::string why;
    std::string screen;  // the text screen at the end, as the terminal would keep it
    std::string report;  // the standard I/O failure report line, if any
};

// Attaches `script`, runs `body` until it ends the program (or returns: exit code 0), detaches.
// The machine is NOT reset here: set it up (ResetMachine, UseDrives, files) before.
RunResult RunScripted(ScriptFrontEnd& script, const std::function<void()>& body);

// Detects and starts the graphics screen as the program does (cleared, default palette).
void StartGraphicsScreen();
