// FileBrowser.cpp — the text-mode picker: pages of PCX files, subdirectories and drive letters of
// the current directory, a marker moved by the cursor keys, Enter to open or choose, Esc to leave.
#include "main/FileBrowser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/ScreenServices.h"

namespace {

constexpr int PageSize = 23;           // entries on a page: rows 2 to 24
constexpr uint8_t PcxFileAttr = 32;    // archive and nothing else
constexpr uint8_t DirectoryAttr = 16;  // directory and nothing else
constexpr int NextPageDrives = 4;      // a next page lists A: to D: whatever was counted
constexpr int MaxDrives = 26;          // there is no drive after Z:
constexpr std::size_t MaxText = 255;
constexpr std::size_t HeaderDirMax = 58;  // "---------- " + text + " ----------" fits 80 columns

constexpr int HeaderColour = 6;
constexpr int FileColour = 11;
constexpr int DirectoryColour = 10;
constexpr int DriveColour = 14;
constexpr int MarkerColour = 7;

// The browser's state, set afresh by each call of BrowsePcxFile.
struct BrowserState {
    DirEntry heldEntry;                          // the record every search step fills
    bool heldFound = false;                      // whether the last search step found an entry
    std::array<DirEntry, PageSize + 1> entries;  // the page, entries[1] to entries[23]
    uint16_t entryCount = 0;                     // entries listed so far on the page being built
    int16_t lastLine = 0;                        // entries on the page shown
    int16_t selLine = 1;                         // the selected entry
    int16_t markLine = PageSize;                 // where the key loop last drew the marker
    uint16_t driveCount = 0;                     // drive letters from A counted at start
};

BrowserState browser;

int16_t Larger(int16_t a, int16_t b) {
    return a > b ? a : b;
}
int16_t Smaller(int16_t a, int16_t b) {
    return a < b ? a : b;
}

// The cursor-off request; the end line has no visible effect while the cursor is off.
void HideTextCursor() {
    SetCursorShape(0x20, 0);
}

// The directory text as the header shows it: at most 58 characters, so the header keeps row 1.
// A longer text keeps its drive and its last directories, with "..." for those left out.
std::string HeaderDirText(const std::string& dir) {
    if (dir.size() <= HeaderDirMax) return dir;
    const std::string lead = dir.substr(0, 3) + "...";  // "C:\..."
    const std::size_t room = HeaderDirMax - lead.size();
    std::size_t tailStart = dir.size();
    // Take whole "\NAME" parts from the end while they fit.
    for (;;) {
        std::size_t slash = dir.rfind('\\', tailStart - 1);
        if (slash == std::string::npos || slash < 2 || dir.size() - slash > room) break;
        tailStart = slash;
        if (slash == 2) break;
    }
    if (tailStart == dir.size()) {
        // Even the last directory alone is too long: keep its beginning.
        std::size_t slash = dir.rfind('\\');
        return lead + dir.substr(slash, room);
    }
    return lead + dir.substr(tailStart);
}

// Header on row 1; the cursor ends at column 1 of row 2.
void WriteHeader() {
    SetTextColour(HeaderColour);
    std::string dir = HeaderDirText(GetCurrentDir());
    WriteText("---------- " + dir + " ----------");
    // A header of exactly 80 characters has wrapped the cursor to row 2 already.
    if (TextCursorRow() == 1) EndTextLine();
}

// Puts a copy of heldEntry on the page as its next entry.
void AddEntry() {
    ++browser.entryCount;
    browser.entries[browser.entryCount] = browser.heldEntry;
}

// Lists the PCX files of the search held in heldEntry, from heldEntry on.
void FileLoop() {
    BrowserState& s = browser;
    while (s.heldFound && s.entryCount < PageSize) {
        if (s.heldEntry.attr == PcxFileAttr) {
            AddEntry();
            WriteText("    " + s.heldEntry.name);
            EndTextLine();
        }
        s.heldFound = FindNextEntry(s.heldEntry) == 0;
    }
}

// Lists the directories of the search held in heldEntry, after the "." skip, then marks
// heldEntry as ".." when the search stopped on anything but a plain directory.
void DirectoryLoop() {
    BrowserState& s = browser;
    if (s.heldEntry.name == ".") s.heldFound = FindNextEntry(s.heldEntry) == 0;
    while (s.heldFound && s.entryCount < PageSize) {
        if (s.heldEntry.attr == DirectoryAttr) {
            AddEntry();
            WriteText("    " + s.heldEntry.name);
            MoveTextCursor(20, TextCursorRow());
            WriteText("<DIR>");
            EndTextLine();
        }
        s.heldFound = FindNextEntry(s.heldEntry) == 0;
    }
    if (s.heldEntry.attr != DirectoryAttr) {
        s.heldEntry.attr = DirectoryAttr;
        s.heldEntry.name = "..";
    }
}

// A new directory search from the start of the current directory.
void DirectoryPhase() {
    SetTextColour(DirectoryColour);
    browser.heldFound = FindFirstEntry("*.*", DirectoryAttr, browser.heldEntry) == 0;
    DirectoryLoop();
}

// Lists the drive letters from A:, at most driveLimit of them, as far as the page has room.
void DrivePhase(int driveLimit) {
    BrowserState& s = browser;
    int driveIndex = 0;
    SetTextColour(DriveColour);
    while (s.entryCount < PageSize && driveIndex < driveLimit) {
        s.heldEntry.name = std::string(1, static_cast<char>('A' + driveIndex)) + ":";
        s.heldEntry.attr = DirectoryAttr;
        AddEntry();
        ++driveIndex;
        WriteText("    " + s.heldEntry.name);
        EndTextLine();
    }
}

// The middle of what the phase listed; 0 becomes 1.
void SelectMiddle() {
    browser.selLine = static_cast<int16_t>(std::max(browser.entryCount / 2, 1));
}

// Ends a page build: the page's length, and the marker on the selected entry.
void ShowPage() {
    BrowserState& s = browser;
    s.lastLine = static_cast<int16_t>(s.entryCount);
    MoveTextCursor(1, s.selLine + 1);
    SetTextColour(MarkerColour);
    WriteText("-->");
}

// Begins a page build: cleared screen, header, no entries yet, PCX file colour.
void StartPage() {
    ClearTextScreen();
    WriteHeader();
    browser.entryCount = 0;
    SetTextColour(FileColour);
}

// Builds and shows a page from the start of the current directory.
void ListFirstPage() {
    BrowserState& s = browser;
    StartPage();
    s.heldFound = FindFirstEntry("*.pcx", PcxFileAttr, s.heldEntry) == 0;
    FileLoop();
    SelectMiddle();
    if (s.entryCount < PageSize) DirectoryPhase();
    DrivePhase(s.driveCount);
    ShowPage();
}

// Builds and shows the page after a full one, going on with the search held in heldEntry.
void ListNextPage() {
    BrowserState& s = browser;
    StartPage();
    if (s.heldEntry.attr == PcxFileAttr) {
        FileLoop();
        SelectMiddle();
        if (s.entryCount < PageSize) DirectoryPhase();
    } else {
        SetTextColour(DirectoryColour);
        DirectoryLoop();
        SelectMiddle();
    }
    DrivePhase(NextPageDrives);
    ShowPage();
}

// Counts the drive letters from A: that can be made current; the first that cannot ends the count.
uint16_t CountDrives() {
    int i = 1;
    for (;;) {
        if (TakeIoError() != 0) break;
        if (i == MaxDrives) return MaxDrives;  // Z: was there; no letter follows it
        ChangeDir(std::string(1, static_cast<char>('a' + i)) + ":");
        ++i;
    }
    return static_cast<uint16_t>(i - 1);
}

}  // namespace

std::string BrowsePcxFile() {
    browser = BrowserState{};
    ClearTextScreen();
    SetTextMode(3);
    HideTextCursor();
    std::string chosenPath;
    const std::string startDir = GetCurrentDir();
    browser.driveCount = CountDrives();
    ChangeDir(startDir);
    CheckIo();
    ListFirstPage();
    browser.markLine = PageSize;

    uint8_t lastKey = 0;
    do {
        SetTextColour(MarkerColour);
        if (browser.markLine != browser.selLine) {
            MoveTextCursor(1, browser.markLine + 1);
            WriteText("   ");
            MoveTextCursor(1, browser.selLine + 1);
            WriteText("-->");
        }
        browser.markLine = browser.selLine;
        lastKey = ReadKeyCode();
        switch (lastKey) {
            case KeyCode::Enter: {
                if (browser.selLine < 1 || browser.selLine > browser.lastLine) break;  // empty page
                const DirEntry& entry = browser.entries[browser.selLine];
                if (entry.attr == PcxFileAttr) {
                    lastKey = KeyCode::Esc;
                    std::string dir = GetCurrentDir();
                    if (dir.empty() || dir.back() != '\\') dir += '\\';
                    chosenPath = (dir + entry.name).substr(0, MaxText);
                } else {
                    ChangeDir(entry.name);
                    ListFirstPage();
                }
                break;
            }
            case KeyCode::Plus:
                if (browser.lastLine == PageSize) {
                    ListNextPage();
                } else {
                    ListFirstPage();
                }
                break;
            case KeyCode::ExtendedKey:
                switch (ReadKeyCode()) {
                    case KeyCode::Up:
                        if (browser.selLine > 1) --browser.selLine;
                        break;
                    case KeyCode::Down:
                        if (browser.selLine < browser.lastLine) ++browser.selLine;
                        break;
                    case KeyCode::Home:
                        browser.selLine = 1;
                        break;
                    case KeyCode::End:
                        browser.selLine = Larger(browser.lastLine, 1);
                        break;
                    case KeyCode::PgUp:
                        browser.selLine = Larger(1, static_cast<int16_t>(browser.selLine - 5));
                        break;
                    case KeyCode::PgDn:
                        browser.selLine = Larger(
                            Smaller(static_cast<int16_t>(browser.selLine + 5), browser.lastLine),
                            1);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    } while (lastKey != KeyCode::Esc);

    ChangeDir(startDir);
    CheckIo();
    SetTextMode(3);
    return chosenPath;
}
