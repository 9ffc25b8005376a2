// ProgramEnd.cpp — program end, the pending I/O code and the standard I/O failure report.
#include <cstdio>
#include <string>

#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/private/Devices.h"

void EndProgram(int code) {
    throw ProgramExit{code, {}};
}

void SetIoError(uint16_t code) {
    if (Pc.ioResult == 0) Pc.ioResult = code;
}

uint16_t TakeIoError() {
    uint16_t code = Pc.ioResult;
    Pc.ioResult = 0;
    return code;
}

static std::string LocationText(const CodeLocation& where) {
    std::string file = where.file;
    std::size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    return file + ":" + std::to_string(where.line);
}

void IoFailureReport(uint16_t code, CodeLocation where) {
    Pc.ioResult = 0;
    std::string report =
        "Runtime error " + std::to_string(code) + " at " + LocationText(where) + ".";
    // The PC's console writes the report on the text screen: back there first, so it can be read.
    if (Pc.vga.graphicsOn) {
        Pc.reportAfterGraphics = true;
        EndGraphics();
    }
    ConsoleWriteRaw(report);
    ConsoleLineEndRaw();
    Pc.consoleLog += report + "\n";
    throw ProgramExit{code, report};
}

void CheckIo(CodeLocation where) {
    if (Pc.ioResult != 0) IoFailureReport(Pc.ioResult, where);
}

void HonourBreak() {
    if (!Pc.keyboard.breakRequested) return;
    Pc.keyboard.breakRequested = false;
    ConsoleWriteRaw("^C");
    ConsoleLineEndRaw();
    throw ProgramExit{255, {}};
}

std::string TerminalTextAtEnd() {
    if (Pc.reportAfterGraphics) return {};
    return TextScreenAsUtf8();
}

void PollFrontEnd() {
    if (Pc.frontEnd != nullptr) Pc.frontEnd->Poll();
    HonourBreak();
}
