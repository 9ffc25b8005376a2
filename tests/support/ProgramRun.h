// ProgramRun.h — test support: running code on a fresh emulated PC under a script, temporary
// directory trees, and small PCX pictures drawn in the test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Creates a file (parents too) with that content; gives its full host path.
    std::string File(const std::string& relative, const std::string& content = "");
    std::string File(const std::string& relative, const std::vector<uint8_t>& content);
    std::string Dir(const std::string& relative);

private:
    std::string path_;
};

// A 16-colour picture drawn in the test: `rows` of characters '0'-'9', 'A'-'F' (colour index per
// pixel), padded with colour `fill` to `width` x `height`.
struct TestPicture {
    int width = 640;
    int height = 480;
    std::vector<uint8_t> pixels;  // width * height colour indices
    uint8_t palette[16][3] = {};  // header colour map, 8-bit components
    static TestPicture FromRows(const std::vector<std::string>& rows, int width = 640,
                                int height = 480, uint8_t fill = 15);
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Encodes as a 4-plane PCX (version 5, RLE) with BytesPerLine = ceil(width / 8) rounded up to even.
std::vector<uint8_t> EncodePcx(const TestPicture& picture);

// The standard EGA palette as 8-bit header colours (colour 0 black, 15 white).
void StandardPalette(uint8_t palette[16][3]);

// Reads a whole host file (empty when missing).
std::string ReadHostFile(const std::string& path);
