// ProgramRun.cpp — test support: a run under a script front end with its outcome caught, and the
// graphics screen started as the program starts it.
#include "tests/support/ProgramRun.h"

RunResult RunScripted(ScriptFrontEnd& script, const std::function<void()>& body) {
    struct Detach {
        ~Detach() { AttachFrontEnd(nullptr); }
    };
    RunResult result;
    AttachFrontEnd(&script);
    {
        Detach detach;
        try {
            body();
            result.exitCode = 0;
        } catch (const ProgramExit& exit) {
            result.exitCode = exit.code;
            result.report = exit.report;
        } catch (const ScriptExhausted& exhausted) {
            result.stuck = true;
            result.why = exhausted.why;
            result.screen = exhausted.screen;
        }
    }
    if (!result.stuck) result.screen = TerminalTextAtEnd();
    return result;
}

void StartGraphicsScreen() {
    int16_t driver = 0;
    int16_t mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
}
