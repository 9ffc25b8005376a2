// Machine.h — the emulated PC's state: text screen, VGA, keyboard, mouse, disk and clock, as plain
// structs in one program-wide instance. Front ends and tests read and feed it; the program does
// not.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "hostfs/HostFiles.h"
#include "platform/ScreenServices.h"

struct FrontEnd;

// A rectangle of screen pixels, left and top included, right and bottom not.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What the screen shows differently since a front end last showed it: a few rectangles of the
// 640x480 pixel space (the text screen uses its top 400 lines), merged when there are many.
struct DirtyRegion {
    static constexpr int MaxRects = 8;
    ScreenRect rects[MaxRects];
    int count = 0;
};

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int TextScreenHeight = 400;  // scan lines the text screen shows, whatever the row height
constexpr int TextCellWidth = 8;

struct TextCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
};

struct TextScreen {
    int mode = 3;  // video mode last set (3: 80x25 colour text)
    TextCell cells[TextRows][TextColumns];
    int cursorColumn = 1;            // from 1
    int cursorRow = 1;               // from 1
    uint8_t attribute = 0x07;        // attribute of later text
    uint8_t normalAttribute = 0x07;  // found at the cursor by console start-up
    uint8_t cursorStart = 13;        // cursor shape; bit 5 hides it
    uint8_t cursorEnd = 14;
    uint8_t maxScanLine = 15;    // CRT register 9: rows are maxScanLine + 1 scan lines high
    uint8_t font[256][32] = {};  // active font, glyphHeight bytes per glyph used
    int glyphHeight = 16;
    bool directOutput = true;          // false: output through the BIOS character services
    unsigned long biosCharacters = 0;  // characters written through the BIOS path (for tests)
};

// The VGA in its 640x480 16-colour graphics mode, with the drawing state of the graphics layer
// the program draws through.
struct VgaState {
    bool graphicsOn = false;     // the graphics screen is shown, not the text screen
    int modeBeforeGraphics = 3;  // the text mode that ending graphics sets again
    // Video memory: bit j of a pixel's colour number is in plane j; a line is BytesPerPlaneLine
    // bytes of each plane, the leftmost pixel in a byte's high bit.
    uint8_t planes[4][PlaneSize] = {};
    uint8_t mapMask = 0x0F;  // the planes that plane writes go to, bit j for plane j
    // The 16 palette registers: the colour register (0..63) each colour number is shown in.
    int8_t paletteMap[16] = {};
    uint8_t colourRegisters[256][3] = {};  // the DAC's colours: 6-bit red, green, blue
    bool xorLines = false;    // lines are exclusive-ored into the screen rather than drawn over it
    uint8_t drawColour = 15;  // colour number of lines and text
    uint8_t fillColour = 15;  // colour number of filled bars
    // Where text stands against the point it is drawn at.
    HorizontalAlign horizontalAlign = HorizontalAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
};

// One event a front end posts: a key, a move of the pointer or a change of the buttons.
struct InputEvent {
    enum class Kind : uint8_t { Key, Move, Buttons };
    Kind kind = Kind::Key;
    uint8_t character = 0;  // Key: its character, 0 for a key without one
    uint8_t scanCode = 0;   // Key: the scan code that follows the 0
    uint16_t buttons = 0;   // Buttons: the button word after the change (bit 0 left, bit 1 right)
    int column = 0;         // Move, Buttons: the pointer's place, in 640x480 (clamped when taken)
    int row = 0;
};

// What the front ends posted and the keyboard and the mouse driver have not taken yet, oldest
// first (the rules of taking: Input.cpp).
struct InputQueue {
    static constexpr int MaxButtonChanges = 8;  // a later one pushes out the oldest
    std::deque<InputEvent> events;
};

struct KeyboardState {
    std::deque<uint8_t> codes;    // BIOS key codes: a key without a character is 0, scan code
    bool breakRequested = false;  // Ctrl-Break (or the window closed): ends at the next poll
};

struct MouseDevice {
    bool driverPresent = true;  // the front end has a pointing device
    uint16_t buttons = 0;       // bit 0 left, bit 1 right
    int16_t column = 320;
    int16_t row = 240;
    unsigned long statusPolls = 0;  // MouseStatus calls so far (tests tell the polls apart by it)
};

// One drive of the DOS disk: a host folder, or a drive without a disk.
struct DriveConfig {
    bool exists = false;
    bool hasDisk = false;
    std::string hostRoot;    // host folder that is the drive's root ("/" for C:)
    std::string currentDir;  // DOS path below the root without drive: "" is the root, "PICS\CATS"
};

// One entry a directory search found, as the search record gets it.
struct FoundEntry {
    uint8_t attr = 0;
    uint32_t time = 0;
    uint32_t size = 0;
    std::string name;
};

// The matches of one search, taken when it started. The record's searchState names the snapshot
// by its id and carries the index of the next match, so a copy of the record goes on alike.
struct SearchSnapshot {
    uint32_t id = 0;  // 0: slot unused
    std::vector<FoundEntry> matches;
};

constexpr int SearchSlots = 64;  // the oldest search is forgotten when a 65th starts

struct DiskState {
    DriveConfig drives[26];
    int currentDrive = 2;           // 0 for A:
    bool hostFileNames = false;     // file names are host paths (tests, tools), not DOS names
    long long freeSpaceLimit = -1;  // test seam: bytes the disk can still take, -1 unlimited
    // The host file last opened for reading (the picture), by identity and by name: a created
    // file never replaces it.
    HostFileId readFile;
    std::string readFilePath;
    // The searches under way: search `id` keeps its snapshot in searches[id % SearchSlots].
    std::array<SearchSnapshot, SearchSlots> searches;
    uint32_t lastSearchId = 0;  // the id the last search was given; counts on over resets
};

struct Machine {
    TextScreen text;
    VgaState vga;
    InputQueue input;
    KeyboardState keyboard;
    MouseDevice mouse;
    DiskState disk;
    uint16_t ioResult = 0;         // the pending I/O code
    uint64_t clockMs = 0;          // milliseconds waited so far (virtual under the script)
    uint64_t screenVersion = 0;    // bumped by every change of what the screen shows
    DirtyRegion dirty;             // where it changed since the front end last showed it
    FrontEnd* frontEnd = nullptr;  // null: no window, no input
    std::string consoleLog;        // the reports for standard error, printed when the program ends
    bool reportAfterGraphics = false;  // the failure report came while graphics were on
};

extern Machine Pc;

// Power-on state: text mode 3 cleared with the standard font, no keys, mouse present, default
// drives (A:, B: without disk; C: the host root; D: the home folder; current from the working
// directory), no front end.
void ResetMachine();

// ResetMachine on a fixed drive table (index 0 is A:, `current` the current drive) in place of the
// host's: no host folder is listed, so a run that starts often (a fuzz input) starts fast.
void ResetMachineOnDrives(const std::vector<DriveConfig>& drives, int current);

// The default drive table and current drive/directory from the host's working directory.
void UseDefaultDrives();

// Tests: replaces the drive table (index 0 is A:); the current drive becomes `current`.
void UseDrives(const std::vector<DriveConfig>& drives, int current);

// Front ends (and tests setting up a PC): input notifications, the only way input reaches the PC.
// Keys, moves and button changes are posted to Pc.input, in the order they happened; the keyboard
// and the mouse driver take them at the program's polls.
void KeyboardAddKey(uint8_t character, uint8_t scanCode);  // character 0: 0 then scanCode
void MouseMoved(int column, int row);  // the pointer moved; the buttons stay as they are
// The buttons changed to `buttons` with the pointer at column, row.
void MouseButtonsChanged(uint16_t buttons, int column, int row);
void PostInput(const InputEvent& event);   // any of the three above
void PointingDevicePresent(bool present);  // whether the mouse driver finds a mouse
void RequestBreak();  // Ctrl-Break or window closed: honoured at the next poll, whatever is queued

// Marks the pixels left..right-1, top..bottom-1 as changed (clipped to 640x480; front ends
// present only after a change).
void MarkScreenChanged(int left, int top, int right, int bottom);

// Marks the whole screen as changed: a mode set, a new font, new row heights or colours.
void ScreenChanged();

// Marks the text cell at column, row (from 1) as changed, at today's row height.
void MarkTextCellChanged(int column, int row);

// The region changed since the last call, for a front end that shows it now; the region is
// emptied.
DirtyRegion TakeDirtyRegion();

// The rows the text screen shows, code page 437 turned into UTF-8, trailing blanks dropped,
// trailing empty rows dropped; empty when the graphics screen is on.
std::string TextScreenAsUtf8();

// What the terminal keeps of the program's last screen: TextScreenAsUtf8, but nothing when the
// program ended with a failure report on the graphics screen (the window alone shows that report,
// back on the text screen; standard error has it).
std::string TerminalTextAtEnd();
