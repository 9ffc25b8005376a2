// browser_tests.cpp — the PCX file browser run under a script on temporary drive trees: pages,
// marker, paging, Enter on files, directories and drives, Esc, and failed changes of directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "main/FileBrowser.h"
#include "platform/Machine.h"
#include "platform/ScreenServices.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

// Keys as the script types them: extended keys carry 0x100 with their scan code.
constexpr int Enter = KeyCode::Enter;
constexpr int Esc = KeyCode::Esc;
constexpr int Plus = KeyCode::Plus;
// The 0x100 bit is a mark for Press alone: it tests the bit, strips it and hands the low byte to
// ExtendedKey. Without it a scan code would be typed as an ordinary character.
constexpr int Home = 0x100 | KeyCode::Home;
constexpr int Up = 0x100 | KeyCode::Up;
constexpr int PgUp = 0x100 | KeyCode::PgUp;
constexpr int Left = 0x100 | KeyCode::Left;
constexpr int End = 0x100 | KeyCode::End;
constexpr int Down = 0x100 | KeyCode::Down;
constexpr int PgDn = 0x100 | KeyCode::PgDn;

// The text screen as it was at one moment.
struct Snapshot {
    // Zero-based, whereas Row and Attr take the one-based numbers of the screen: Row(1) reads
    // cells[0]. WaitForInput fills the array with a raw copy of Pc.text.cells, so element type and
    // dimensions have to match that array.
    TextCell cells[TextRows][TextColumns];
    uint8_t cursorStart = 0;

    // Row 1..25 as text, trailing blanks dropped.
    std::string Row(int row) const {
        std::string text;
        for (const TextCell& cell : cells[row - 1])
            text.push_back(static_cast<char>(cell.character));
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
        // the empty text and not an error.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // Column comes before row here, the reverse of the array's own index order.
    uint8_t Attr(int column, int row) const { return cells[row - 1][column - 1].attribute; }

    // What rows 2 to 24 list from column 5 on, up to the last listed row.
    std::vector<std::string> Listing() const {
        // Takes the four columns of the marker and its blank off, so an entry reads the same with
        // or without the marker: "--> CAT.PCX" gives "CAT.PCX". A blank row between two entries
        // stays in the result as "", so a gap in the page makes a comparison fail.
        std::vector<std::string> listing;
        for (int row = 2; row <= 24; ++row) {
            std::string text = Row(row);
            // Row has already dropped trailing blanks, so a row that holds just the marker has 3
            // characters; the size test keeps substr from throwing on such short rows.
            listing.push_back(text.size() > 4 ? text.substr(4) : "");
        }
        while (!listing.empty() && listing.back().empty()) listing.pop_back();
        return listing;
    }

    // The lines (row - 1) whose columns 1 to 3 hold the marker.
    std::vector<int> MarkerLines() const {
        std::vector<int> lines;
        for (int row = 1; row <= TextRows; ++row)
            if (Row(row).rfind("-->", 0) == 0) lines.push_back(row - 1);
        return lines;
    }
};

// How a directory row reads from column 5: the name, then "<DIR>" at column 20.
std::string DirRow(const std::string& name) {
    // Pads the name to 15 characters, which puts "<DIR>" at 5 + 15 = column 20; ".." gets 13
    // blanks. The subtraction is unsigned, so a name longer than 15 would ask for a huge string;
    // DOS names have at most 12.
    return name + std::string(15 - name.size(), ' ') + "<DIR>";
}

// A script that keeps the screen each time the browser waits for a key: screens[i] is what was
// shown before key i was given. onWait(i) runs at that moment too (to change the disk meanwhile).
class RecordingScript : public ScriptFrontEnd {
public:
    std::vector<Snapshot> screens;
    // Called after the snapshot is stored and before the key is handed over. A change made to the
    // disk in onWait(i) is therefore absent from screens[i] but in place when the browser acts on
    // key i.
    std::function<void(std::size_t)> onWait;

    void Press(std::initializer_list<int> keys) {
        for (int key : keys) {
            if (key & 0x100) {
                ExtendedKey(static_cast<uint8_t>(key & 0xFF));
            } else {
                Key(static_cast<uint8_t>(key));
            }
        }
    }

    // The snapshot has to be pushed first, because screens.size() - 1 is then the number of this
    // wait. The base class comes last, once the screen is kept and the disk changed. So screens[0]
    // is the first page, and screens[n] shows the effect of the first n keys.
    void WaitForInput() override {
        Snapshot snapshot;
        std::memcpy(snapshot.cells, Pc.text.cells, sizeof snapshot.cells);
        snapshot.cursorStart = Pc.text.cursorStart;
        screens.push_back(snapshot);
        if (onWait) onWait(screens.size() - 1);
        ScriptFrontEnd::WaitForInput();
    }
};

struct BrowseOutcome {
    RunResult run;
    // Stays empty both when the browser returns the empty text and when the program ends with a
    // runtime error before the assignment, so tests that expect no choice look at the exit code
    // too where that matters.
    std::string chosen;
};

BrowseOutcome Browse(RecordingScript& script) {
    BrowseOutcome outcome;
    outcome.run = RunScripted(script, [&] { outcome.chosen = BrowsePcxFile(); });
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. After a
    // stuck run the caller still goes on, and screens.at() throws if too few waits were recorded.
    EXPECT_FALSE(outcome.run.stuck) << outcome.run.why << "\n" << outcome.run.screen;
    return outcome;
}

DriveConfig NoDisk() {
    // Present but without a disk, which differs from the default DriveConfig{} used below for a
    // letter that does not exist: counting of drives goes past the one and stops at the other.
    return DriveConfig{true, false, "", ""};
}
DriveConfig Folder(const std::string& host, const std::string& current = "") {
    return DriveConfig{true, true, host, current};
}

// Names F01.PCX, F02.PCX, ... in order.
std::string Numbered(const char* stem, int n, const char* extension) {
    // Two padded digits keep alphabetical and numerical order the same up to 99 (F09 before F10),
    // which the expected listings count on. An empty extension gives directory names such as D01.
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d%s", stem, n, extension);
    return name;
}

std::vector<std::string> Drives(char last) {
    std::vector<std::string> drives;
    for (char letter = 'A'; letter <= last; ++letter)
        drives.push_back(std::string(1, letter) + ":");
    return drives;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    // The first list is a copy owned by this function, so it can grow without touching the
    // caller's; that also lets tests pass a braced list.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Positions in the list given to UseDrives, counted from A: as 0. They serve as the current drive
// there and as index into Pc.disk.drives.
constexpr int C = 2;
constexpr int D = 3;

// A: and B: without disk, C: and D: temporary folders; C:\ current.
class BrowserTest : public ::testing::Test {
protected:
    TempDir c;
    TempDir d;

    // Googletest builds a new fixture for each test, so the folders start out empty. Tests that
    // loop over a table share one fixture and have to repeat this reset and drive setup for every
    // case.
    void SetUp() override {
        ResetMachine();
        UseDrives({NoDisk(), NoDisk(), Folder(c.path()), Folder(d.path())}, C);
    }

    void PcxFiles(const std::string& folder, int count) {
        // The folder is put directly before the name, so it must be empty for the root or end in a
        // slash: "BIG/" gives BIG/F01.PCX.
        for (int n = 1; n <= count; ++n) c.File(folder + Numbered("F", n, ".PCX"));
    }
};

TEST_F(BrowserTest, FirstPageShowsHeaderFilesDirectoriesAndDrivesInTheirColours) {
    // Given C:\PICS with two PCX files, a text file and a subdirectory
    c.File("PICS/CAT.PCX");
    c.File("PICS/DOG.PCX");
    c.File("PICS/NOTES.TXT");
    c.Dir("PICS/OLD");
    // Changes just the current directory of the drive SetUp has already installed; the browser
    // then starts in PICS and not in the root.
    Pc.disk.drives[C].currentDir = "PICS";
    RecordingScript script;
    script.Press({Esc});

    BrowseOutcome outcome = Browse(script);

    const Snapshot& page = script.screens.at(0);
    EXPECT_EQ(page.Row(1), "---------- C:\\PICS ----------");
    EXPECT_EQ(page.Attr(1, 1), 0x06);
    // Files come first, then directories, then drives. NOTES.TXT is on the disk but must not
    // appear.
    EXPECT_EQ(page.Listing(), (std::vector<std::string>{"CAT.PCX", "DOG.PCX", DirRow(".."),
                                                        DirRow("OLD"), "A:", "B:", "C:", "D:"}));
    EXPECT_EQ(page.Row(2), "--> CAT.PCX");
    EXPECT_EQ(page.Attr(1, 2), 0x07);   // the marker
    // Entries start on row 2, so row 3 is DOG.PCX, row 5 is OLD and row 6 is A:. DOG.PCX is looked
    // at because the marker stands on the row of CAT.PCX.
    EXPECT_EQ(page.Attr(5, 3), 0x0B);   // PCX file
    EXPECT_EQ(page.Attr(5, 5), 0x0A);   // directory name
    EXPECT_EQ(page.Attr(20, 5), 0x0A);  // its <DIR>
    EXPECT_EQ(page.Attr(5, 6), 0x0E);   // drive
    // Listing stops at row 24, so the bottom row needs a check of its own.
    EXPECT_EQ(page.Row(25), "");
    EXPECT_TRUE(page.cursorStart & 0x20) << "the cursor is hidden while browsing";
    EXPECT_EQ(outcome.chosen, "");
}

TEST_F(BrowserTest, MarkerStartsInTheMiddleOfThePcxFiles) {
    struct Case {
        int files;
        int line;
    };
    // The expected line is half the number of PCX files on the page, rounded down, and at least 1:
    // 3 files give 1, 4 give 2, 23 give 11. With 30 files the page holds just 23 of them, so the
    // answer is 11 and not 15.
    for (Case test :
         {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{23, 11}, Case{30, 11}}) {
        SCOPED_TRACE(std::to_string(test.files) + " PCX files");
        // A folder of its own for each case, since files left from the case before would change
        // the count.
        TempDir root;
        ResetMachine();
        UseDrives({NoDisk(), NoDisk(), Folder(root.path()), Folder(d.path())}, C);
        root.Dir("SUB");
        for (int n = 1; n <= test.files; ++n) root.File(Numbered("F", n, ".PCX"));
        RecordingScript script;
        script.Press({Esc});

        Browse(script);

        EXPECT_EQ(script.screens.at(0).MarkerLines(), std::vector<int>{test.line});
    }
}

TEST_F(BrowserTest, EmptyRootListsOnlyTheDrivesWithTheMarkerOnA) {
    RecordingScript script;
    script.Press({Esc});

    Browse(script);

    const Snapshot& page = script.screens.at(0);
    EXPECT_EQ(page.Row(1), "---------- C:\\ ----------");
    EXPECT_EQ(page.Listing(), (std::vector<std::string>{"A:", "B:", "C:", "D:"}));
    EXPECT_EQ(page.MarkerLines(), std::vector<int>{1});
}

TEST_F(BrowserTest, CursorKeysMoveTheMarkerWithinThePage) {
    // 19 PCX files and four drives: a page of 23 entries with the marker starting on line 9.
    struct Case {
        const char* keys;
        // An initializer_list does not own its elements. Here they live as long as the array of
        // cases, because the list is a member set directly in that array's initialiser.
        std::initializer_list<int> press;
        int line;
    };
    const Case cases[] = {
        {"Home, Up", {Home, Up}, 1},
        {"End, Down", {End, Down}, 23},
        {"Home, Down x3, PgUp", {Home, Down, Down, Down, PgUp}, 1},
        {"End, Up x3, PgDn", {End, Up, Up, Up, PgDn}, 23},
        {"PgDn", {PgDn}, 14},
        {"PgUp", {PgUp}, 4},
        {"End, Home", {End, Home}, 1},
        {"Up, Up", {Up, Up}, 7},
        {"Left and 'x' change nothing", {Left, 'x'}, 9},
    };
    PcxFiles("", 19);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.keys);
        ResetMachine();
        UseDrives({NoDisk(), NoDisk(), Folder(c.path()), Folder(d.path())}, C);
        RecordingScript script;
        script.Press(test.press);
        // Esc comes last so that the browser waits once more after the keys under test; that wait
        // supplies the final snapshot.
        script.Press({Esc});

        Browse(script);

        ASSERT_EQ(script.screens.front().MarkerLines(), std::vector<int>{9});
        const Snapshot& last = script.screens.back();
        EXPECT_EQ(last.MarkerLines(), std::vector<int>{test.line}) << "one marker, on the new line";
        EXPECT_EQ(last.Listing().size(), 23u);
    }
}

TEST_F(BrowserTest, OnlyPlainArchivedFilesAndPlainDirectoriesAreListed) {
    // The DOS layer gives host files 32 or 33 and folders 16; attribute 0 (no archive flag) and 48
    // (a directory with the archive flag) cannot be made from host files, so they are not set up.
    c.File("GOOD.PCX");
    std::string locked = c.File("LOCKED.PCX");
    // Taking the owner's write permission away makes the DOS layer report the file as read-only,
    // attribute 33 in place of 32, and such a file must stay off the list although its name ends
    // in .PCX.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    c.File("PICTURE.BMP");
    c.File(".hidden.pcx");
    c.Dir("SUB");
    RecordingScript script;
    script.Press({Esc});

    Browse(script);

    EXPECT_EQ(script.screens.at(0).Listing(),
              (std::vector<std::string>{"GOOD.PCX", DirRow("SUB"), "A:", "B:", "C:", "D:"}));
}

TEST_F(BrowserTest, DotIsNeverListedAndDotDotOnlyInASubdirectory) {
    c.Dir("PICS/INNER");
    RecordingScript script;
    script.Press({Enter, Esc});  // C:\ lists PICS on line 1; Enter opens it

    Browse(script);

    EXPECT_EQ(script.screens.at(0).Listing(), Concat({DirRow("PICS")}, Drives('D')));
    EXPECT_EQ(script.screens.at(1).Row(1), "---------- C:\\PICS ----------");
    EXPECT_EQ(script.screens.at(1).Listing(), Concat({DirRow(".."), DirRow("INNER")}, Drives('D')));
}

TEST_F(BrowserTest, DrivesAreCountedUpToTheFirstMissingLetterAndANextPageListsAToD) {
    // C:\BIG holds 23 PCX files: its first page is full and '+' shows a next page.
    TempDir e;
    struct Case {
        const char* table;
        std::vector<DriveConfig> drives;
        // Counting stops at the first absent letter: with D: missing the first page ends at C:,
        // even though E: exists. The page reached with '+' lists A: to D: in all three cases,
        // whatever drives there are.
        char firstPageLast;
    };
    const Case cases[] = {
        {"A: to D:", {NoDisk(), NoDisk(), Folder(c.path()), Folder(d.path())}, 'D'},
        {"A: to E:",
         {NoDisk(), NoDisk(), Folder(c.path()), Folder(d.path()), Folder(e.path())},
         'E'},
        {"A: to C: and E:",
         {NoDisk(), NoDisk(), Folder(c.path()), DriveConfig{}, Folder(e.path())},
         'C'},
    };
    PcxFiles("BIG/", 23);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.table);
        ResetMachine();
        UseDrives(test.drives, C);
        RecordingScript script;
        script.Press({Enter, Plus, Esc});

        BrowseOutcome outcome = Browse(script);

        EXPECT_EQ(outcome.run.exitCode, 0);
        EXPECT_EQ(script.screens.at(0).Listing(),
                  Concat({DirRow("BIG")}, Drives(test.firstPageLast)));
        EXPECT_EQ(script.screens.at(1).Listing().size(), 23u);
        EXPECT_EQ(script.screens.at(2).Listing(), Concat({DirRow("..")}, Drives('D')));
        EXPECT_EQ(script.screens.at(2).MarkerLines(), std::vector<int>{1});
    }
}

TEST_F(BrowserTest, PlusOnAPageOfFewerThan23EntriesListsTheFirstPageAgain) {
    // 18 PCX files and four drives make 22 entries; a file added meanwhile shows it is read anew.
    PcxFiles("", 18);
    RecordingScript script;
    // Step 1 is the wait after End and before '+'. The file is thus missing from the page on
    // screen and found when the first page is read again, where E.PCX sorts before F01.PCX.
    script.onWait = [&](std::size_t step) {
        if (step == 1) c.File("E.PCX");
    };
    script.Press({End, Plus, Esc});

    Browse(script);

    EXPECT_EQ(script.screens.at(1).MarkerLines(), std::vector<int>{22});
    const Snapshot& again = script.screens.at(2);
    EXPECT_EQ(again.Listing().front(), "E.PCX");
    // 19 files and four drives now fill the page exactly.
    EXPECT_EQ(again.Listing().size(), 23u);
    EXPECT_EQ(again.MarkerLines(), std::vector<int>{9}) << "back in the middle of the 19 PCX files";
}

TEST_F(BrowserTest, MoreThan23PcxFilesGoOnOnTheNextPageThenTheDirectoriesFromTheStart) {
    PcxFiles("", 30);
    c.Dir("DIRA");
    c.Dir("DIRB");
    RecordingScript script;
    // The first '+' finds a full page of 23 and moves on; the second finds 7 files, 2 directories
    // and 4 drives, 13 entries, and so returns to the start.
    script.Press({Plus, Plus, Esc});

    Browse(script);

    std::vector<std::string> first;
    for (int n = 1; n <= 23; ++n) first.push_back(Numbered("F", n, ".PCX"));
    EXPECT_EQ(script.screens.at(0).Listing(), first);
    EXPECT_EQ(script.screens.at(0).MarkerLines(), std::vector<int>{11});

    std::vector<std::string> next;
    for (int n = 24; n <= 30; ++n) next.push_back(Numbered("F", n, ".PCX"));
    EXPECT_EQ(script.screens.at(1).Listing(),
              Concat(Concat(next, {DirRow("DIRA"), DirRow("DIRB")}), Drives('D')));
    EXPECT_EQ(script.screens.at(1).MarkerLines(), std::vector<int>{3})
        << "middle of the 7 PCX files";

    // 13 entries: '+' starts over.
    EXPECT_EQ(script.screens.at(2).Listing(), first);
}

TEST_F(BrowserTest, APageFilledWithDirectoriesGoesOnAsItsSearchStopped) {
    struct Case {
        const char* what;
        int directories;
        bool fileAfter;
        std::vector<std::string> nextPage;
    };
    const Case cases[] = {
        {"a file after the 23rd directory", 23, true, Concat({DirRow("..")}, Drives('D'))},
        {"a 24th directory", 24, true, Concat({DirRow("D24")}, Drives('D'))},
        {"the 23rd directory last", 23, false, Drives('D')},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir root;
        ResetMachine();
        UseDrives({NoDisk(), NoDisk(), Folder(root.path()), Folder(d.path())}, C);
        for (int n = 1; n <= test.directories; ++n) root.Dir(Numbered("D", n, ""));
        // E.TXT sorts after the D names, so the search meets it once the directories are through.
        if (test.fileAfter) root.File("E.TXT");
        RecordingScript script;
        script.Press({Plus, Esc});

        Browse(script);

        EXPECT_EQ(script.screens.at(0).Listing().size(), 23u);
        // With D23 on the last line, neither a drive nor a further directory got onto the first
        // page.
        EXPECT_EQ(script.screens.at(0).Listing().back(), DirRow("D23"));
        EXPECT_EQ(script.screens.at(1).Listing(), test.nextPage);
    }
}

TEST_F(BrowserTest, APageWhoseSearchHasNoMoreToListGoesOnWithAToDOnly) {
    // Both roots hold SUB, which a next page must not list: the first page either stopped its
    // file search on a read-only PCX file, or was filled by the drives after the directories.
    struct Case {
        const char* what;
        int pcxFiles;
        bool readOnlyAfter;
        std::vector<std::string> firstPageEnd;
    };
    // In the first case G.PCX sorts after F23.PCX and is met when the page is already full. In the
    // second, 19 files, SUB and four drives make 24 entries for 23 lines, so D: falls off the end;
    // the next page still begins at A:.
    const Case cases[] = {
        {"23 PCX files, then a read-only one", 23, true, {Numbered("F", 23, ".PCX")}},
        {"19 PCX files, SUB and the drives", 19, false, {DirRow("SUB"), "A:", "B:", "C:"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir root;
        ResetMachine();
        UseDrives({NoDisk(), NoDisk(), Folder(root.path()), Folder(d.path())}, C);
        root.Dir("SUB");
        for (int n = 1; n <= test.pcxFiles; ++n) root.File(Numbered("F", n, ".PCX"));
        if (test.readOnlyAfter) {
            std::filesystem::permissions(root.File("G.PCX"), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
        RecordingScript script;
        script.Press({Plus, Esc});

        Browse(script);

        std::vector<std::string> first = script.screens.at(0).Listing();
        ASSERT_EQ(first.size(), 23u);
        // Compares the two lists from their ends backwards, so just the tail of the page is
        // checked. This reads as many entries as firstPageEnd has, which the size check above
        // guarantees.
        EXPECT_TRUE(
            std::equal(test.firstPageEnd.rbegin(), test.firstPageEnd.rend(), first.rbegin()));
        EXPECT_EQ(script.screens.at(1).Listing(), Drives('D'));
        EXPECT_EQ(script.screens.at(1).MarkerLines(), std::vector<int>{1});
    }
}

TEST_F(BrowserTest, AnEmptyFloppyDriveShowsTheHeaderAndTheDrivesFromWhichAnotherCanBeChosen) {
    c.File("P.PCX");
    RecordingScript script;
    script.Press({Down, Enter, End, Up, Enter, Esc});  // A:, then from there C:

    BrowseOutcome outcome = Browse(script);

    const Snapshot& floppy = script.screens.at(2);
    EXPECT_EQ(floppy.Row(1), "---------- A:\\ ----------");
    EXPECT_EQ(floppy.Listing(), Drives('D'));
    EXPECT_EQ(floppy.MarkerLines(), std::vector<int>{1});
    EXPECT_EQ(script.screens.at(5).Row(1), "---------- C:\\ ----------");
    EXPECT_EQ(script.screens.at(5).Listing(), Concat({"P.PCX"}, Drives('D')));
    // Reading a drive without a disk must not end the program; it is treated as a directory with
    // nothing in it.
    EXPECT_EQ(outcome.run.exitCode, 0);
    EXPECT_EQ(GetCurrentDir(), "C:\\");
}

TEST_F(BrowserTest, ChoosingAFileGivesItsFullNameAndTheStartIsCurrentAgain) {
    // Start in D:\WORK; go to drive C:, into PICS, choose PIC.PCX.
    d.Dir("WORK");
    c.File("PICS/PIC.PCX", "picture");
    UseDrives({NoDisk(), NoDisk(), Folder(c.path()), Folder(d.path(), "WORK")}, D);
    RecordingScript script;
    script.Press({Down, Down, Down, Enter, Enter, Enter});

    BrowseOutcome outcome = Browse(script);

    EXPECT_EQ(script.screens.at(0).Listing(), Concat({DirRow("..")}, Drives('D')));
    EXPECT_EQ(script.screens.at(5).Row(1), "---------- C:\\PICS ----------");
    EXPECT_EQ(outcome.run.exitCode, 0);
    EXPECT_EQ(outcome.chosen, "C:\\PICS\\PIC.PCX");
    EXPECT_EQ(GetCurrentDir(), "D:\\WORK");
    EXPECT_EQ(Pc.text.mode, 3);
    EXPECT_FALSE(Pc.text.cursorStart & 0x20) << "the cursor is visible again";
    EXPECT_EQ(outcome.run.screen, "") << "the screen is cleared";
    BinaryFile file;
    // D:\WORK is current again by now, so the open succeeds just because the name carries its
    // drive and full path.
    OpenFileForReading(file, outcome.chosen);
    EXPECT_EQ(TakeIoError(), 0) << "the name opens the file";
    CloseFile(file);
}

TEST_F(BrowserTest, AFileInARootGetsOneBackslash) {
    c.File("PIC.PCX");
    RecordingScript script;
    script.Press({Enter});

    BrowseOutcome outcome = Browse(script);

    // The text of a root directory already ends in a backslash, unlike C:\PICS, so joining path
    // and name must not add a second one.
    EXPECT_EQ(outcome.chosen, "C:\\PIC.PCX");
}

TEST_F(BrowserTest, EscAfterWanderingGivesTheEmptyTextWithTheStartCurrentAgain) {
    // Start in C:\PICS; D: stands in WORK, which its entry opens; then up to D:\ and Esc.
    c.Dir("PICS");
    d.Dir("WORK");
    UseDrives({NoDisk(), NoDisk(), Folder(c.path(), "PICS"), Folder(d.path(), "WORK")}, C);
    RecordingScript script;
    // C:\PICS lists ".." and four drives; End therefore stands on D:. The second Enter takes "..",
    // the first entry of D:\WORK.
    script.Press({End, Enter, Enter, Esc});

    BrowseOutcome outcome = Browse(script);

    EXPECT_EQ(script.screens.at(2).Row(1), "---------- D:\\WORK ----------");
    EXPECT_EQ(script.screens.at(3).Row(1), "---------- D:\\ ----------");
    EXPECT_EQ(outcome.run.exitCode, 0);
    EXPECT_EQ(outcome.chosen, "");
    EXPECT_EQ(GetCurrentDir(), "C:\\PICS");
}

TEST_F(BrowserTest, AFailedChangeOfDirectoryEndsTheProgramWithItsCode) {
    PcxFiles("BIG/", 23);
    c.Dir("GONE");
    c.Dir("PICS");
    TempDir e;
    struct Case {
        const char* what;
        std::string startDir;
        std::initializer_list<int> keys;
        std::size_t removeAt;  // the wait at which `removed` goes from the host
        std::string removed;
        uint16_t code;
    };
    // A directory that cannot be entered gives code 3, a drive that does not exist gives 15. A
    // removeAt of 99 is a wait these short scripts do not reach, so nothing is removed.
    const Case cases[] = {
        {"a listed directory removed", "", {Down, Enter}, 0, "GONE", 3},  // BIG, GONE, PICS
        {"D: of a next page absent", "BIG", {Plus, End, Enter}, 99, "", 15},
        {"the starting directory missing", "NONE", {Esc}, 99, "", 3},
        {"the starting directory removed", "PICS", {Esc}, 0, "PICS", 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ResetMachine();
        UseDrives(
            {NoDisk(), NoDisk(), Folder(c.path(), test.startDir), DriveConfig{}, Folder(e.path())},
            C);
        RecordingScript script;
        script.onWait = [&](std::size_t step) {
            // This call removes a directory only when it is empty and throws otherwise, which is
            // why GONE and PICS are created without files.
            if (step == test.removeAt) std::filesystem::remove(c.path() + "/" + test.removed);
        };
        script.Press(test.keys);

        BrowseOutcome outcome = Browse(script);

        EXPECT_EQ(outcome.run.exitCode, test.code);
        // Finding the text at position 0 means the report begins with it; what follows " at " is
        // left open.
        EXPECT_EQ(
            outcome.run.report.rfind("Runtime error " + std::to_string(test.code) + " at ", 0), 0u)
            << outcome.run.report;
        EXPECT_NE(outcome.run.screen.find("Runtime error " + std::to_string(test.code) + " at "),
                  std::string::npos);
        // Puts the directory back, because all the cases share the folder and the first one counts
        // on GONE being the second entry.
        if (!test.removed.empty()) c.Dir(test.removed);
    }
}

TEST_F(BrowserTest, ALongDirectoryTextKeepsTheHeaderOnRow1) {
    struct Case {
        std::string dir;
        std::string header;
    };
    // The dashes and blanks take 22 columns, leaving 58 for the directory: 58 characters fill the
    // row to 80 and stay whole, 59 do not. Levels then go from the front, replaced by "...", until
    // the text fits. For the third case five levels make 7 + 44 = 51 characters, while six would
    // make 60.
    const Case cases[] = {
        {"AAAAAAA1\\AAAAAAA2\\AAAAAAA3\\AAAAAAA4\\AAAAAAA5\\BBBBBB.BBB",  // 58 characters with
                                                                          // C:\ .
         "---------- C:\\AAAAAAA1\\AAAAAAA2\\AAAAAAA3\\AAAAAAA4\\AAAAAAA5\\BBBBBB.BBB ----------"},
        {"AAAAAAA1\\AAAAAAA2\\AAAAAAA3\\AAAAAAA4\\AAAAAAA5\\BBBBBBB.BBB",  // 59
         "---------- C:\\...\\AAAAAAA2\\AAAAAAA3\\AAAAAAA4\\AAAAAAA5\\BBBBBBB.BBB ----------"},
        {"LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\LEVEL006\\LEVEL007\\LEVEL008",
         "---------- C:\\...\\LEVEL004\\LEVEL005\\LEVEL006\\LEVEL007\\LEVEL008 ----------"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.dir);
        std::string host = test.dir;
        // The host's paths are written with slashes, the DOS current directory with backslashes;
        // both have to name the same folder.
        for (char& ch : host)
            if (ch == '\\') ch = '/';
        c.File(host + "/X.PCX");
        ResetMachine();
        UseDrives({NoDisk(), NoDisk(), Folder(c.path(), test.dir), Folder(d.path())}, C);
        RecordingScript script;
        script.Press({Esc});

        Browse(script);

        const Snapshot& page = script.screens.at(0);
        EXPECT_EQ(page.Row(1), test.header);
        EXPECT_LE(test.header.size(), 80u);
        // A header running over the end of row 1 would disturb this row, so the first entry is
        // checked along with the header.
        EXPECT_EQ(page.Row(2), "--> X.PCX");
        EXPECT_EQ(page.Listing(), Concat({"X.PCX", DirRow("..")}, Drives('D')));
    }
}

TEST_F(BrowserTest, LongHostNamesAreShownAndChosenByTheirDosNames) {
    c.File("holiday picture.pcx", "picture");
    c.Dir("summer holidays");
    RecordingScript script;
    script.Press({Enter});

    BrowseOutcome outcome = Browse(script);

    // Blanks are dropped and the first six letters kept before "~1", so "holiday picture" becomes
    // HOLIDA~1.
    EXPECT_EQ(script.screens.at(0).Listing(),
              Concat({"HOLIDA~1.PCX", DirRow("SUMMER~1")}, Drives('D')));
    EXPECT_EQ(outcome.chosen, "C:\\HOLIDA~1.PCX");
    BinaryFile file;
    // Opening by the short name shows that it leads back to the long-named host file.
    OpenFileForReading(file, outcome.chosen);
    EXPECT_EQ(TakeIoError(), 0);
    CloseFile(file);
}

}  // namespace
