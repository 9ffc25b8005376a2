// PicgrobMain.cpp — entry of picgrob-fr and picgrob-en: the program on the emulated PC, shown in an
// SDL2 window; what the text screen shows at the end stays on the terminal and, until a key, in
// the window.
#include <cstdio>

#include "main/Picgrob.h"
#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/frontend/SdlWindow.h"

namespace {

#if PICGROB_FRENCH
constexpr const char* EndedTitle =
    PICGROB_PROGRAM_NAME " : programme terminé, une touche ferme la fenêtre";
#else
constexpr const char* EndedTitle = PICGROB_PROGRAM_NAME ": program ended, press a key to close";
#endif

}  // namespace

int main() {
    ResetMachine();
    FrontEnd* window = OpenWindowFrontEnd(PICGROB_PROGRAM_NAME);
    if (window == nullptr) return NoWindowExitCode;
    AttachFrontEnd(window);
    int code = RunPicgrob();
    AttachFrontEnd(nullptr);
    std::fputs(TerminalTextAtEnd().c_str(), stdout);
    std::fflush(stdout);
    if (!Pc.consoleLog.empty()) std::fputs(Pc.consoleLog.c_str(), stderr);
    std::fflush(stderr);
    HoldEndScreen(window, EndedTitle);
    CloseWindowFrontEnd(window);
    return code;
}
