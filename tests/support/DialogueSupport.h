// DialogueSupport.h — shared by the whole-program tests of the dialogue, the title and the
// screenshots: a script front end that also notes what the screen showed at each key wait, and a
// disk of one temporary folder as drive C:.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "main/Picgrob.h"
#include "main/ProgramState.h"
#include "platform/Machine.h"
#include "platform/frontend/Script.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"

// What the program showed when it blocked for a key.
struct KeyWait {
    TextScreen text;
    bool graphicsOn = false;
    std::vector<uint8_t> statusArea;  // graphics rows 460..479, one colour index per pixel
};

// The script front end, watching: each blocking key read and the first poll on the graphics screen.
class WatchingScript : public ScriptFrontEnd {
public:
    std::vector<KeyWait> waits;
    bool sawGraphicsPoll = false;
    std::deque<uint8_t> keysAtFirstGraphicsPoll;
    uint8_t pixelAtFirstGraphicsPoll = 0xFF;  // the picture's pixel at 0,0 then

    void Poll() override {
        if (Pc.vga.graphicsOn && !sawGraphicsPoll) {
            sawGraphicsPoll = true;
            keysAtFirstGraphicsPoll = Pc.keyboard.codes;
            pixelAtFirstGraphicsPoll = ReadPixel(0, 0);
        }
        ScriptFrontEnd::Poll();
    }

    void WaitForInput() override {
        KeyWait wait;
        wait.text = Pc.text;
        wait.graphicsOn = Pc.vga.graphicsOn;
        if (wait.graphicsOn) {
            for (int y = 460; y < 480; ++y) {
                for (int x = 0; x < ScreenWidth; ++x) wait.statusArea.push_back(ReadPixel(x, y));
            }
        }
        waits.push_back(std::move(wait));
        ScriptFrontEnd::WaitForInput();
    }
};

// Row 1..25 of a text screen as its 80 character codes, trailing blanks dropped.
inline std::string RowText(const TextScreen& text, int row) {
    std::string line;
    for (const TextCell& cell : text.cells[row - 1]) line += static_cast<char>(cell.character);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The text of a row from a column on, trailing blanks dropped.
inline std::string RowTextFrom(const TextScreen& text, int row, int column) {
    std::string line = RowText(text, row);
    return line.size() < static_cast<std::size_t>(column) ? std::string() : line.substr(column - 1);
}

inline int ForegroundAt(const TextScreen& text, int column, int row) {
    return text.cells[row - 1][column - 1].attribute & 0x0F;
}

// Runs the whole program under the script; the exit code is the one RunPicgrob gives.
inline RunResult RunProgram(ScriptFrontEnd& script) {
    int code = -1;
    RunResult result = RunScripted(script, [&code] { code = RunPicgrob(); });
    if (!result.stuck) result.exitCode = code;
    return result;
}

// A fresh machine whose drive C: is the folder (current, in subfolder currentDir), with empty
// floppy drives A: and B:, and the program's values as at its start.
inline void UseFolderAsDriveC(const TempDir& folder, const std::string& currentDir = "") {
    ResetMachine();
    ResetProgramState();
    DriveConfig floppy{true, false, "", ""};
    DriveConfig disk{true, true, folder.path(), currentDir};
    UseDrives({floppy, floppy, disk}, 2);
}

// A white picture with a few black pixels at the given places.
inline std::vector<uint8_t> WhitePictureWithBlackAt(
    const std::vector<std::pair<int, int>>& blacks) {
    TestPicture picture = TestPicture::FromRows({}, 640, 480, 15);
    for (const auto& [x, y] : blacks) picture.at(x, y) = 0;
    return EncodePcx(picture);
}
