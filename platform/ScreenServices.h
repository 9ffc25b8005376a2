// ScreenServices.h — every machine service picgrob uses: text console and keyboard, the 640x480
// 16-colour graphics screen and its palette, the mouse driver, the DOS disk and program end.
//
// The services run on an emulated PC that lives in memory (platform/Machine.h); a front end
// (platform/FrontEnd.h) shows it and feeds it input. The program's own code includes this header
// and nothing else of the platform.
//
// Failures. File and directory operations never throw on their own: a failure leaves an I/O result
// code pending (IoCode below). The caller either takes it (TakeIoError) or tests it (CheckIo),
// which ends the program with the standard I/O failure report "Runtime error N at LOCATION." and
// exit code N. While a code is pending, file operations do nothing. Console output and line input
// test by themselves before they write: a code left pending by an earlier operation ends the
// program there, with nothing written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------------------------
// I/O result codes and program end
// ---------------------------------------------------------------------------------------------

namespace IoCode {
constexpr uint16_t Ok = 0;
constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t InvalidFormat = 11;  // a picture whose header lies beyond the loader's limits
constexpr uint16_t InvalidDrive = 15;
constexpr uint16_t NoMoreFiles = 18;  // directory search found nothing (more)
constexpr uint16_t ShortRead = 100;
constexpr uint16_t ShortWrite = 101;
constexpr uint16_t DriveNotReady = 152;  // 150 + DOS critical error 2, reported without a prompt
}  // namespace IoCode

// Key codes as ReadKeyCode gives them: a key with a character gives its code; a key without one
// gives 0 (ExtendedKey), then its BIOS scan code at the next read.
namespace KeyCode {
constexpr uint8_t ExtendedKey = 0;
constexpr uint8_t Backspace = 8;
constexpr uint8_t Tab = 9;
constexpr uint8_t Enter = 13;
constexpr uint8_t Esc = 27;
constexpr uint8_t Plus = '+';
constexpr uint8_t Minus = '-';
// Scan codes, the second read of a key without a character.
constexpr uint8_t F1 = 59;  // F1 to F10 are 59 to 68
constexpr uint8_t Home = 71;
constexpr uint8_t Up = 72;
constexpr uint8_t PgUp = 73;
constexpr uint8_t Left = 75;
constexpr uint8_t Right = 77;
constexpr uint8_t End = 79;
constexpr uint8_t Down = 80;
constexpr uint8_t PgDn = 81;
constexpr uint8_t Insert = 82;
constexpr uint8_t Delete = 83;
}  // namespace KeyCode

// Where in the program an operation was called: filled in at the call site by default, so a
// failure report can name the caller's source file and line.
struct CodeLocation {
    constexpr CodeLocation(const char* fileName = __builtin_FILE(),
                           unsigned lineNumber = __builtin_LINE())
        : file(fileName), line(lineNumber) {}
    const char* file;
    unsigned line;
};

// Thrown to end the program; caught by the entry point (or a test), which exits with `code`.
// `report` holds the standard I/O failure report line when the end came from one, else is empty.
struct ProgramExit {
    int code = 0;
    std::string report;
};

// Ends the program with that exit code (unwinds to main).
[[noreturn]] void EndProgram(int code);

// Writes "Runtime error N at LOCATION." and a line end on the console (and standard error), then
// ends the program with exit code N. LOCATION is the caller's source file and line.
[[noreturn]] void IoFailureReport(uint16_t code, CodeLocation where = {});

// The I/O test: when a code is pending, the standard I/O failure report with that code.
void CheckIo(CodeLocation where = {});

// Gives the pending I/O code (0 if none) and clears it.
uint16_t TakeIoError();

// ---------------------------------------------------------------------------------------------
// Text console and keyboard (80x25, columns and rows from 1)
// ---------------------------------------------------------------------------------------------

// Console start-up: text mode 3 unless the screen is in a text mode; normal attribute taken from
// the cell at the cursor; direct output on.
void ConsoleStartup();

// Video BIOS mode set (mode 3): 80x25 16 colours, cleared, standard 8x16 font, height 16, visible
// cursor at 1,1, attribute = normal attribute, direct output on.
void SetTextMode(int mode);

// Clears the screen with the current attribute; cursor to 1,1.
void ClearTextScreen();

// Later text in foreground colour 0..15; background unchanged.
void SetTextColour(int colour);

// Next text at column, row; ignored when outside 1..80, 1..25.
void MoveTextCursor(int column, int row);

int TextCursorColumn();
int TextCursorRow();

// Text (code page 437) at the cursor in the current attribute; wraps after column 80 and scrolls
// up below row 25. Tests the pending I/O code first.
void WriteText(std::string_view text, CodeLocation where = {});

// Carriage return and line feed (scrolls below row 25). Tests the pending I/O code first.
void EndTextLine(CodeLocation where = {});

// on: characters go straight into video memory; off: through the BIOS character services. The
// screen shows the same either way.
void SetDirectTextOutput(bool on);

// Line input at the cursor: echo in the current colour, at most 126 characters, Backspace removes
// the last one, Esc the whole line, keys without a character are ignored; Enter ends it and moves
// the cursor to column 1 of the next row. Tests the pending I/O code first.
std::string ReadTextLine(CodeLocation where = {});

// Waits for a key and gives its code without echo; a key without a character gives 0 and then its
// scan code on the next call.
uint8_t ReadKeyCode();

// True while a key code is waiting; consumes nothing.
bool KeyWaiting();

// "a".."z" become "A".."Z"; every other code is unchanged.
uint8_t UpperCaseChar(uint8_t c);

// Returns after n milliseconds (virtual time under the script front end).
void WaitMilliseconds(unsigned n);

// CRT controller register 9 := k (the whole byte): text rows become k + 1 scan lines high.
void SetMaxScanLine(uint8_t k);

// Video BIOS 11h/10h: glyphs first..first+count-1 from table (bytesPerGlyph bytes each, top scan
// line first, bit 7 leftmost) replace those of the active font; the character height becomes
// bytesPerGlyph. Kept until the next mode set. Only font block 0 is shown.
void LoadTextFont(const uint8_t* table, int count, int first, int bytesPerGlyph, int block);

// Video BIOS 01h: cursor shape; bit 5 of startLine switches the cursor off.
void SetCursorShape(uint8_t startLine, uint8_t endLine);

// ---------------------------------------------------------------------------------------------
// Graphics screen, 640x480 in 16 colours (columns 0..639, rows 0..479)
// ---------------------------------------------------------------------------------------------

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr int PlaneSize = 65536;
constexpr int BytesPerPlaneLine = 80;

// A palette record: count byte (16), then 16 display colour numbers, entry 0 first.
struct PaletteRecord {
    uint8_t size = 16;
    int8_t colours[16] = {};
};

// Finds the adapter and its best mode: on the VGA, 640x480 in 16 colours.
void DetectGraphics(int16_t& driver, int16_t& mode);

// Enters the detected mode: all pixels 0, default palette map and colour registers, copy lines,
// drawing colour 15, solid fill 15, left/top text alignment. path: where the adapter file lies.
void StartGraphics(int16_t driver, int16_t mode, std::string_view path);

// Back to the text mode that was current before StartGraphics.
void EndGraphics();

// Lines and rectangles combine with the screen by exclusive or from now on (bars and text do not).
void SetXorLines();

// Lines and rectangles overwrite the screen from now on (the state after StartGraphics).
void SetCopyLines();

// Colour of lines, rectangles and text.
void SetDrawColour(int colour);

// Bars are filled solid in that colour.
void SetSolidFill(int colour);

// Straight line, both ends included, clipped to the screen.
void DrawLine(int x1, int y1, int x2, int y2);

// Outline as the four lines (x1,y1)-(x2,y1), (x2,y1)-(x2,y2), (x2,y2)-(x1,y2), (x1,y2)-(x1,y1).
void DrawRectangle(int x1, int y1, int x2, int y2);

// Filled rectangle, both corners included, clipped, opaque whatever the line mode.
void FillBar(int x1, int y1, int x2, int y2);

enum class HorizontalAlign { Left, Centre, Right };
enum class VerticalAlign { Top, Centre, Bottom };

// Anchor of drawn text relative to the point given to DrawText.
void SetTextAlignment(HorizontalAlign horizontal, VerticalAlign vertical);

// Text (code page 437) in the standard 8x8 font and the drawing colour; opaque only where glyph
// bits are set, clipped.
void DrawText(int x, int y, std::string_view text);

// Colour index 0..15 of that pixel; 0 outside the screen.
uint8_t ReadPixel(int x, int y);

// ReadPixel for count pixels of row y from column x rightwards, into colours[0..count-1].
void ReadPixelRow(int x, int y, int count, uint8_t* colours);

void ReadPaletteMap(PaletteRecord& record);
// Palette map entry 0..15 := display colour number 0..63.
void SetPaletteEntry(int entry, int colour);
void LoadPaletteMap(const PaletteRecord& record);
// Colour register 0..255 := red, green, blue of 6 bits each.
void SetColourRegister(int colourRegister, int red, int green, int blue);

// Later display-memory writes go to plane 0..3 only (map mask := 1 shl plane).
void SelectWritePlane(int plane);

// Stores count bytes unchanged at offset of every plane the map mask enables; bytes that would
// fall past the end of a plane are dropped.
void WritePlaneBytes(uint16_t offset, const uint8_t* bytes, std::size_t count);

// ---------------------------------------------------------------------------------------------
// Mouse driver
// ---------------------------------------------------------------------------------------------

// Driver function 0: FFFFh when a pointing device is there, 0 when not. The driver's pointer is
// hidden afterwards.
uint16_t MouseReset();

// Driver function 3: button word (bit 0 left, bit 1 right), column and row in pixels of 640x480.
void MouseStatus(uint16_t& buttons, int16_t& column, int16_t& row);

// ---------------------------------------------------------------------------------------------
// DOS disk
// ---------------------------------------------------------------------------------------------

namespace DosAttr {
constexpr uint8_t ReadOnly = 1;
constexpr uint8_t Hidden = 2;
constexpr uint8_t System = 4;
constexpr uint8_t VolumeLabel = 8;
constexpr uint8_t Directory = 16;
constexpr uint8_t Archive = 32;
}  // namespace DosAttr

// The directory-search record. searchState carries the search so that a copy of the record can
// continue it.
struct DirEntry {
    uint8_t searchState[21] = {};
    uint8_t attr = 0;
    uint32_t time = 0;
    uint32_t size = 0;
    std::string name;  // 8.3 DOS name, at most 12 characters
};

// Current drive and directory: "C:\PICS"; a root is "C:\". Never fails.
std::string GetCurrentDir();

// "X:" makes drive X current (15 when it cannot be); more than that, or no drive, then changes the
// directory (3 when not found). Failures stay pending.
void ChangeDir(std::string_view path);

// DOS directory search with 8.3 wildcards, case-blind. Files match whatever searchAttr; directories
// only with 16 in it; hidden and system entries never. Gives 0 when found, else a code (18 when
// nothing more, 3 for a bad path, 152 on a drive without a disk); a step that finds nothing leaves
// attr and name unchanged.
int FindFirstEntry(std::string_view pattern, uint8_t searchAttr, DirEntry& entry);
int FindNextEntry(DirEntry& entry);

// A binary file opened for reading in records of one byte. One that the program leaves open
// (it ended in the middle) gives its host file back when it goes, as DOS does at the end.
struct BinaryFile {
    int handle = -1;
    uint64_t size = 0;
    uint64_t position = 0;
    BinaryFile() = default;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();
};

// Opens an existing file for reading (pending code on failure: 2, 3 also for a name over 79
// characters, 4, 5, 152).
void OpenFileForReading(BinaryFile& file, std::string_view name);

// Reads up to count bytes; gives the number read (pending code on failure).
uint16_t ReadFileBytes(BinaryFile& file, uint8_t* buffer, uint16_t count);

// True when the position is at or past the file's size.
bool FileAtEnd(BinaryFile& file);

void CloseFile(BinaryFile& file);

class FileReplacement;

// A text file written through a buffer into a temporary file beside it, which replaces the named
// file only at a close without failure. One that the program leaves open (a failed write ended
// it) gives its host file back when it goes and removes the temporary file: nothing is replaced.
struct TextFile {
    bool toStandardOutput = false;
    std::string buffer;
    std::unique_ptr<FileReplacement> host;  // the host file's write under way; none when closed
    TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();
};

// Binds the name and creates the file; an existing one is replaced at the close (the empty name
// is standard output). Pending code on failure: 3 (also a name over 79 characters or one without
// a base name, "C:.HP"), 5 (also the file last opened for reading, by identity or by name, and a
// link another user made in a shared folder), 152 ...
void CreateTextFile(TextFile& file, std::string_view name);

// Appends text to the buffer, which reaches the disk when full and at the close; a write that
// stores fewer bytes than asked leaves 101 pending.
void WriteFileText(TextFile& file, std::string_view text);

// Carriage return and line feed.
void WriteFileLineEnd(TextFile& file);

// Flushes the buffer and closes; nothing is appended. Only then, and only without a failure,
// does the new text take the name; after a failure an existing file keeps its old contents.
void CloseTextFile(TextFile& file);
