// WindowProbe.cpp — a small program on the emulated PC for the window test and the benchmark: it
// logs every key code it reads and every change of the mouse state to the file named on its
// command line, and busy-polls like the selection loop does.
//
// Keys: g shows the graphics screen (a crosshair follows the mouse), t the text screen again,
// p logs the number of frames presented so far, b waits for the next key in a blocking read (as
// the dialogue does) instead of polling, Esc ends. Ctrl+C or closing the window ends it
// the Ctrl-Break way (logged as "exit 255"). For the pixel test: on the text screen other
// printable keys are echoed, l writes thirty lines (scrolling), m moves a browser's marker down a
// row, f loads a font of our own, r steps CRT register 9 (15, 7, 3, 31, 15); on the graphics
// screen i loads picture lines; s saves the whole render with the cursor shown and hidden as
// LOGFILE-render-N-on.ppm and -off.ppm and logs "saved N".
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/ScreenServices.h"
#include "platform/display/Render.h"
#include "platform/frontend/SdlWindow.h"

namespace {

std::FILE* logFile = nullptr;
std::string logPath;
FrontEnd* window = nullptr;
int markerRow = 3;
int registerNineStep = 0;
int picturesLoaded = 0;
int saves = 0;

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

bool SaveRender(const std::string& path, bool blinkOn) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(ScreenWidth) * ScreenHeight * 3);
    int width = 0, height = 0;
    RenderScreen(rgb.data(), width, height, blinkOn);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    const bool written = std::fwrite(rgb.data(), 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

// The text screen's changes of the pixel test.
void ChangeTextScreen(uint8_t code) {
    switch (code) {
        case 'l':
            for (int k = 0; k < 30; ++k) {
                WriteText("scrolled line " + std::to_string(k));
                EndTextLine();
            }
            break;
        case 'm': {
            const int column = TextCursorColumn(), row = TextCursorRow();
            MoveTextCursor(1, markerRow);
            WriteText("   ");
            markerRow = markerRow % 20 + 1;
            MoveTextCursor(1, markerRow);
            WriteText("-->");
            MoveTextCursor(column, row);
            break;
        }
        case 'f': {
            uint8_t glyphs[26][16];
            for (int letter = 0; letter < 26; ++letter) {
                for (int line = 0; line < 16; ++line)
                    glyphs[letter][line] = static_cast<uint8_t>((0x81 | (line * 3)) ^ letter);
            }
            LoadTextFont(&glyphs[0][0], 26, 'a', 16, 0);
            break;
        }
        case 'r': {
            constexpr uint8_t Steps[] = {7, 3, 31, 15};
            SetMaxScanLine(Steps[registerNineStep++ % 4]);
            break;
        }
        default:
            if (code >= 32 && code < 127) WriteText(std::string(1, static_cast<char>(code)));
            break;
    }
}

// Picture lines written plane by plane, as the loader does, a new band at each load.
void LoadPictureLines() {
    std::vector<uint8_t> bytes(BytesPerPlaneLine * 40);
    const int firstLine = (picturesLoaded++ * 40) % 440;
    for (int plane = 0; plane < 4; ++plane) {
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<uint8_t>((k * 29 + plane * 71 + firstLine) & 0xFF);
        SelectWritePlane(plane);
        WritePlaneBytes(static_cast<uint16_t>(firstLine * BytesPerPlaneLine), bytes.data(),
                        bytes.size());
    }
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
        } else if (code == 's') {
            const std::string base = logPath + "-render-" + std::to_string(++saves);
            if (SaveRender(base + "-on.ppm", true) && SaveRender(base + "-off.ppm", false))
                Log("saved " + std::to_string(saves));
        } else if (code == 'i' && graphics) {
            LoadPictureLines();
        } else if (!graphics) {
            ChangeTextScreen(code);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WindowProbe LOGFILE\n");
        return 2;
    }
    logPath = argv[1];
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
