// PicgrobMain.cpp — entry of picgrob-fr and picgrob-en: the program on the emulated PC, shown in an
// SDL2 window; what the text screen shows at the end stays on the terminal.
#include <cstdio>

#include "main/Picgrob.h"
#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/frontend/SdlWindow.h"

int main() {
    ResetMachine();
    FrontEnd* window = OpenWindowFrontEnd(PICGROB_PROGRAM_NAME);
    if (window == nullptr) return 1;
    AttachFrontEnd(window);
    int code = RunPicgrob();
    AttachFrontEnd(nullptr);
    CloseWindowFrontEnd(window);
    std::fputs(TextScreenAsUtf8().c_str(), stdout);
    std::fflush(stdout);
    if (!Pc.consoleLog.empty()) std::fputs(Pc.consoleLog.c_str(), stderr);
    return code;
}
