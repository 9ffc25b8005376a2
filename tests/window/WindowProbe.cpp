// WindowProbe.cpp — a small program on the emulated PC for the window test and the benchmark: it
// logs every key code it reads and every change of the mouse state to the file named on its
// command line, and busy-polls like the selection loop does.
//
// Keys: g shows the graphics screen (a crosshair follows the mouse), t the text screen again,
// p logs the number of frames presented so far, b waits for the next key in a blocking read (as
// the dialogue does) instead of polling, Esc ends. Ctrl+C or closing the window ends it
// the Ctrl-Break way (logged as "exit 255").
#include <cstdio>
#include <string>

#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/ScreenServices.h"
#include "platform/frontend/SdlWindow.h"

namespace {

std::FILE* logFile = nullptr;
FrontEnd* window = nullptr;

void Log(const std::string& line) {
    std::fprintf(logFile, "%s\n", line.c_str());
    std::fflush(logFile);
}

void ShowTextScreen() {
    SetTextMode(3);
    WriteText("Window probe: keys and mouse are logged.");
    EndTextLine();
    WriteText("g graphics, t text, p frames presented, b blocking read, Esc ends.");
    EndTextLine();
}

// The crosshair is drawn by exclusive or, so drawing it again at the same place erases it.
void DrawCrosshair(int column, int row) {
    SetXorLines();
    SetDrawColour(15);
    DrawLine(column - 8, row, column + 8, row);
    DrawLine(column, row - 8, column, row + 8);
}

void ShowGraphicsScreen(int column, int row) {
    int16_t driver = 0, mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
    SetSolidFill(1);
    FillBar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    SetCopyLines();
    SetDrawColour(14);
    DrawRectangle(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    DrawText(8, 8, "Window probe: graphics screen");
    DrawCrosshair(column, row);
}

void Probe() {
    ShowTextScreen();
    bool graphics = false;
    uint16_t lastButtons = 0xFFFF;
    int16_t lastColumn = -1, lastRow = -1;
    for (;;) {
        uint16_t buttons;
        int16_t column, row;
        MouseStatus(buttons, column, row);
        if (buttons != lastButtons || column != lastColumn || row != lastRow) {
            Log("mouse " + std::to_string(buttons) + " " + std::to_string(column) + " " +
                std::to_string(row));
            if (graphics) {
                DrawCrosshair(lastColumn, lastRow);
                DrawCrosshair(column, row);
            }
            lastButtons = buttons;
            lastColumn = column;
            lastRow = row;
        }
        if (!KeyWaiting()) continue;
        uint8_t code = ReadKeyCode();
        Log("key " + std::to_string(code));
        if (code == 0) {
            Log("key " + std::to_string(ReadKeyCode()));
        } else if (code == 27) {
            return;
        } else if (code == 'g' && !graphics) {
            graphics = true;
            ShowGraphicsScreen(lastColumn, lastRow);
        } else if (code == 't' && graphics) {
            graphics = false;
            EndGraphics();
            ShowTextScreen();
        } else if (code == 'b') {
            Log("key " + std::to_string(ReadKeyCode()));
        } else if (code == 'p') {
            Log("presents " + std::to_string(WindowPresentCount(window)));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WindowProbe LOGFILE\n");
        return 2;
    }
    logFile = std::fopen(argv[1], "w");
    if (logFile == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    ResetMachine();
    window = OpenWindowFrontEnd("WindowProbe");
    if (window == nullptr) return 1;
    AttachFrontEnd(window);
    int code = 0;
    try {
        Probe();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    Log("presents " + std::to_string(WindowPresentCount(window)));
    Log("exit " + std::to_string(code));
    AttachFrontEnd(nullptr);
    CloseWindowFrontEnd(window);
    std::fclose(logFile);
    return code;
}
