// TrySelection.cpp — runs the area selection on a picture in the real window, for trying it by
// hand: TrySelection PICTURE.PCX [OUT.HP] [--grey]. File names are host paths.
#include <cstdio>
#include <cstring>
#include <string>

#include "loader/PcxLoader.h"
#include "main/ProgramState.h"
#include "main/SelectionLoop.h"
#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/frontend/SdlWindow.h"

namespace {

int Usage() {
    std::fputs("usage: TrySelection PICTURE.PCX [OUT.HP] [--grey]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string picturePath;
    std::string outputPath = "SELECTED.HP";
    bool outputGiven = false;
    bool fourGrey = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--grey") == 0) {
            fourGrey = true;
        } else if (picturePath.empty()) {
            picturePath = argv[k];
        } else if (!outputGiven) {
            outputPath = argv[k];
            outputGiven = true;
        } else {
            return Usage();
        }
    }
    if (picturePath.empty()) return Usage();

    ResetMachine();
    Pc.disk.hostFileNames = true;
    FrontEnd* window = OpenWindowFrontEnd("TrySelection");
    if (window == nullptr) return 1;
    AttachFrontEnd(window);

    int code = 0;
    try {
        int16_t driver = 0;
        int16_t mode = 0;
        DetectGraphics(driver, mode);
        StartGraphics(driver, mode, "");
        const uint16_t loaded = LoadPcxPicture(picturePath);
        if (loaded != 0) {
            EndGraphics();
            std::fprintf(stderr, "TrySelection: cannot load %s (I/O code %u)\n",
                         picturePath.c_str(), static_cast<unsigned>(loaded));
            code = 1;
        } else {
            GrobFileName = outputPath;
            FourGreyMode = fourGrey;
            SelectionLoop();
            EndGraphics();
        }
    } catch (const ProgramExit& exit) {
        // Ctrl-C, a closed window or a failed write of the output file (its report is in the log).
        code = exit.code;
    }

    AttachFrontEnd(nullptr);
    CloseWindowFrontEnd(window);
    if (!Pc.consoleLog.empty()) std::fputs(Pc.consoleLog.c_str(), stderr);
    return code;
}
