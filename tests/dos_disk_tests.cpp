// dos_disk_tests.cpp — the DOS disk on host folders: short names, patterns, drives, current
// directories, and the directory search with its records.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/disk/DosDisk.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int DriveA = 0;
constexpr int DriveC = 2;
constexpr int DriveD = 3;

DriveConfig Folder(const std::string& hostRoot, const std::string& currentDir = "") {
    return DriveConfig{true, true, hostRoot, currentDir};
}

DriveConfig NoDisk() {
    return DriveConfig{true, false, "", ""};
}

std::string Dos(const std::vector<DosName>& names, const std::string& host) {
    for (const DosName& name : names)
        if (name.hostName == host) return name.dosName;
    return "(none)";
}

// Every record a search gives: its names in order, or the code that ended it at once.
std::vector<std::string> Search(const std::string& pattern, uint8_t attr,
                                int* firstCode = nullptr) {
    std::vector<std::string> found;
    DirEntry entry;
    int code = FindFirstEntry(pattern, attr, entry);
    if (firstCode != nullptr) *firstCode = code;
    while (code == 0) {
        found.push_back(entry.name);
        code = FindNextEntry(entry);
    }
    EXPECT_TRUE(found.empty() || code == IoCode::NoMoreFiles) << pattern;
    return found;
}

using Names = std::vector<std::string>;

// A: and B: without a disk, C: and D: two trees, E: on absent.
class DosDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        disk.Dir("PICS/Holiday Snaps");
        disk.File("PICS/CAT.PCX", "cat");
        disk.File("PICS/VeryLongName.pcx", "long one");
        disk.File("PICS/.secret.pcx", "hidden");
        disk.File("readme.txt", "root file");
        disk.Dir("Games");
        disk.Dir(".hidden");
        other.Dir("Work");
        UseDrives({NoDisk(), NoDisk(), Folder(disk.path()), Folder(other.path())}, DriveC);
    }

    TempDir disk;
    TempDir other;
};

// ---- Names ------------------------------------------------------------------------------------

TEST(DosNames, ShortNamesOfHostNames) {
    struct Case {
        const char* host;
        const char* dos;
    } cases[] = {
        {"cat.pcx", "CAT.PCX"},
        {"README", "README"},
        {"x~1.hp", "X~1.HP"},
        {"VeryLongName.pcx", "VERYLO~1.PCX"},
        {"my pic.pcx", "MYPIC~1.PCX"},
        {"a.b.c", "AB~1.C"},
        {"photo.jpeg", "PHOTO~1.JPE"},
        {"trailing.", "TRAILI~1"},
        {"Caf\xC3\xA9.pcx", "CAF\x82.PCX"},          // é is in code page 437
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "~1.TXT"},  // Japanese is not
        {"a+b.pcx", "AB~1.PCX"},                     // "+" is no DOS character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(Dos(MakeDosNames({c.host}), c.host), c.dos);
    }
}

TEST(DosNames, ClashesAreNumberedInSortedHostOrderWhateverTheListingOrder) {
    Names hosts = {"photo.PCX", "VeryLongNameB.pcx", "Photo.pcx", "VeryLongNameA.pcx",
                   "VERYLO~1.PCX"};
    for (int shuffle = 0; shuffle < 3; ++shuffle) {
        std::rotate(hosts.begin(), hosts.begin() + 1, hosts.end());
        std::vector<DosName> names = MakeDosNames(hosts);
        EXPECT_EQ(Dos(names, "Photo.pcx"), "PHOTO~1.PCX");
        EXPECT_EQ(Dos(names, "photo.PCX"), "PHOTO~2.PCX");
        EXPECT_EQ(Dos(names, "VERYLO~1.PCX"), "VERYLO~1.PCX");  // a fitting name keeps its own
        EXPECT_EQ(Dos(names, "VeryLongNameA.pcx"), "VERYLO~2.PCX");
        EXPECT_EQ(Dos(names, "VeryLongNameB.pcx"), "VERYLO~3.PCX");
        // And the result comes in DOS-name order.
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                                   [](auto& a, auto& b) { return a.dosName < b.dosName; }));
    }
}

TEST(DosNames, TheTenthOfAStemGivesUpACharacterForTheNumber) {
    Names hosts;
    for (char c = 'a'; c <= 'j'; ++c) hosts.push_back(std::string("LongPicture_") + c + ".pcx");
    std::vector<DosName> names = MakeDosNames(hosts);
    EXPECT_EQ(Dos(names, "LongPicture_i.pcx"), "LONGPI~9.PCX");
    EXPECT_EQ(Dos(names, "LongPicture_j.pcx"), "LONGP~10.PCX");
}

TEST(DosNames, LookupTakesTheDosNameOrTheHostName) {
    std::vector<DosName> names =
        MakeDosNames({"VeryLongName.pcx", "Photo.pcx", "photo.pcx", "Makefile"});
    struct Case {
        const char* typed;
        const char* host;  // null: nothing found
    } cases[] = {
        {"verylo~1.pcx", "VeryLongName.pcx"},
        {"VeryLongName.pcx", "VeryLongName.pcx"},
        {"VERYLONGNAME.PCX", "VeryLongName.pcx"},
        {"photo.pcx", "photo.pcx"},  // exact first
        {"PHOTO.PCX", "Photo.pcx"},
        {"PHOTO~2.PCX", "photo.pcx"},
        {"makefile.", "Makefile"},  // a dot that ends a name is dropped
        {"VeryLong", nullptr},
        {"*.pcx", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const DosName* found = FindDosName(names, c.typed);
        if (c.host == nullptr)
            EXPECT_EQ(found, nullptr);
        else if (found == nullptr)
            ADD_FAILURE() << "nothing found";
        else
            EXPECT_EQ(found->hostName, c.host);
    }
}

TEST(DosNames, PatternsMatchAsDosDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.pcx", "CAT.PCX", true},
        {"*.PCX", "cat.pcx", true},
        {"*.pcx", "CAT.PC", false},
        {"*.pcx", "CAT", false},

        {"*.*", "CAT.PCX", true},
        {"*.*", "README", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*", "README", true},
        {"*", "CAT.PCX", false},
        {"C*T.PCX", "COAT.PCX", true},  // "*" ends the field
        {"PIC?.PCX", "PIC.PCX", true},
        {"PIC?.PCX", "PIC1.PCX", true},
        {"PIC?.PCX", "PIC12.PCX", false},
        {"?AT.*", "CAT.HP", true},
        {"?AT.*", "AT.HP", false},
        {"CAT.P?X", "CAT.PCX", true},
        {"CAT.PCX", "CAT.PCX", true},
        {"VERYLONGER.PCX", "VERYLONG.PCX", true},
        {"", "CAT.PCX", false},
        {".", ".", true},
        {".", "..", false},
        {"*.", "README", true},
        {"*.", "CAT.PCX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(DosPatternMatches(c.pattern, c.name), c.matches);
    }
}

TEST(DosNames, PackedTimeOfLocalTime) {
    std::tm local{};
    local.tm_year = 2001 - 1900;
    local.tm_mon = 8;  // September
    local.tm_mday = 9;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    uint32_t packed = DosPackedTime(std::mktime(&local));
    EXPECT_EQ(packed >> 16, (21u << 9) | (9u << 5) | 9u);
    EXPECT_EQ(packed & 0xFFFF, (13u << 11) | (45u << 5) | 15u);
    EXPECT_EQ(DosPackedTime(0) >> 16, (0u << 9) | (1u << 5) | 1u);  // before 1980: 1980-01-01
}

// ---- Drives and current directories -----------------------------------------------------------

TEST_F(DosDiskTest, CurrentDirIsDriveColonBackslashAndDosNames) {
    EXPECT_EQ(GetCurrentDir(), "C:\\");
    ChangeDir("pics\\holiday snaps");
    EXPECT_EQ(TakeIoError(), 0);
    EXPECT_EQ(GetCurrentDir(), "C:\\PICS\\HOLIDA~1");
}

TEST_F(DosDiskTest, ChangeDirPathForms) {
    struct Case {
        const char* path;
        const char* after;
    } cases[] = {
        {"\\PICS", "C:\\PICS"},
        {"/pics/", "C:\\PICS"},
        {"PICS\\..\\GAMES", "C:\\GAMES"},
        {"./pics/./HOLIDA~1", "C:\\PICS\\HOLIDA~1"},
        {"C:\\Pics\\Holiday Snaps", "C:\\PICS\\HOLIDA~1"},
        {"c:pics", "C:\\PICS"},  // relative to C:'s own current directory
        {"\\", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ChangeDir("C:\\");
        ChangeDir(c.path);
        EXPECT_EQ(TakeIoError(), 0);
        EXPECT_EQ(GetCurrentDir(), c.after);
    }
}

TEST_F(DosDiskTest, FailedChangeLeavesEverythingAndStaysPendingUntilTaken) {
    struct Case {
        const char* path;
        uint16_t code;
    } cases[] = {
        {"\\..", IoCode::PathNotFound},    {"\\PICS\\..\\..", IoCode::PathNotFound},
        {"NOWHERE", IoCode::PathNotFound}, {"readme.txt", IoCode::PathNotFound},
        {"E:", IoCode::InvalidDrive},      {"e:\\PICS", IoCode::InvalidDrive},
        {"1:", IoCode::InvalidDrive},      {"\\.hidden", IoCode::PathNotFound},
        {"", IoCode::PathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ChangeDir("C:\\PICS");
        ChangeDir(c.path);
        ChangeDir("\\GAMES");  // does nothing while the code is pending
        EXPECT_EQ(GetCurrentDir(), "C:\\PICS");
        EXPECT_EQ(Pc.disk.drives[DriveD].currentDir, "");
        EXPECT_EQ(TakeIoError(), c.code);
        EXPECT_EQ(TakeIoError(), 0);
    }
}

TEST_F(DosDiskTest, ADriveGivenWithAMissingDirectoryIsMadeCurrentAllTheSame) {
    struct Case {
        const char* path;
        const char* current;  // GetCurrentDir afterwards
        uint16_t code;
    } cases[] = {
        {"D:\\NOWHERE", "D:\\", IoCode::PathNotFound},
        {"A:\\PICS", "A:\\", IoCode::DriveNotReady},
        {"E:\\PICS", "C:\\PICS", IoCode::InvalidDrive},  // an absent drive is never current
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ChangeDir("C:\\PICS");
        ChangeDir(c.path);
        EXPECT_EQ(TakeIoError(), c.code);
        EXPECT_EQ(GetCurrentDir(), c.current);
        EXPECT_EQ(Pc.disk.drives[DriveC].currentDir, "PICS");  // C:'s own directory is kept
    }
}

TEST_F(DosDiskTest, EachDriveKeepsItsOwnCurrentDirectory) {
    ChangeDir("\\PICS");
    ChangeDir("d:");
    EXPECT_EQ(GetCurrentDir(), "D:\\");
    ChangeDir("WORK");
    ChangeDir("C:\\GAMES");  // changes C:'s directory and makes C: current
    EXPECT_EQ(GetCurrentDir(), "C:\\GAMES");
    ChangeDir("D:");
    EXPECT_EQ(GetCurrentDir(), "D:\\WORK");
    EXPECT_EQ(TakeIoError(), 0);
}

TEST_F(DosDiskTest, DriveWithoutDiskCanBeCurrentButNotRead) {
    ChangeDir("a:");
    EXPECT_EQ(TakeIoError(), 0);
    EXPECT_EQ(GetCurrentDir(), "A:\\");
    ChangeDir("\\");
    EXPECT_EQ(TakeIoError(), 0);  // its root is where it stands
    DirEntry entry;
    entry.name = "KEPT";
    EXPECT_EQ(FindFirstEntry("*.*", DosAttr::Directory, entry), IoCode::DriveNotReady);
    EXPECT_EQ(FindFirstEntry("B:*.pcx", 0, entry), IoCode::DriveNotReady);
    EXPECT_EQ(entry.name, "KEPT");
    EXPECT_EQ(FindFirstEntry("E:\\*.*", 0, entry), IoCode::InvalidDrive);
}

TEST(DosDriveTable, UseDrivesLeavesOutTheAbsentOnes) {
    ResetMachine();
    TempDir disk;
    UseDrives({DriveConfig{}, NoDisk(), Folder(disk.path())}, DriveC);
    ChangeDir("A:");
    EXPECT_EQ(TakeIoError(), IoCode::InvalidDrive);
    ChangeDir("B:");
    EXPECT_EQ(TakeIoError(), 0);
    ChangeDir("D:");
    EXPECT_EQ(TakeIoError(), IoCode::InvalidDrive);
    EXPECT_EQ(GetCurrentDir(), "B:\\");
}

// The default table comes from the host's home and working folders; both are put back after.
class DefaultDrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        savedHome = home != nullptr ? home : "";
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        savedCwd = buffer;
    }
    void TearDown() override {
        EXPECT_EQ(chdir(savedCwd.c_str()), 0);
        setenv("HOME", savedHome.c_str(), 1);
        ResetMachine();
    }
    std::string savedHome;
    std::string savedCwd;
};

TEST_F(DefaultDrivesTest, WorkingFolderInTheHomeIsOnD) {
    TempDir home;
    std::string work = home.Dir("My Pictures/cats");
    home.Dir(".config/x");
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_EQ(chdir(work.c_str()), 0);
    ResetMachine();
    EXPECT_EQ(GetCurrentDir(), "D:\\MYPICT~1\\CATS");
    ChangeDir("C:");
    EXPECT_EQ(GetCurrentDir(), "C:\\");
    ChangeDir("A:");
    ChangeDir("B:");
    EXPECT_EQ(TakeIoError(), 0);
    ChangeDir("E:");
    EXPECT_EQ(TakeIoError(), IoCode::InvalidDrive);

    // A hidden folder has no DOS name: the current directory stops above it.
    ASSERT_EQ(chdir((home.path() + "/.config/x").c_str()), 0);
    ResetMachine();
    EXPECT_EQ(GetCurrentDir(), "D:\\");
}

TEST_F(DefaultDrivesTest, WorkingFolderElsewhereIsOnCWithTheHostRoot) {
    // The folders above the tree carry 8.3 names, whose DOS names do not move when other tests
    // add and remove their own temporary folders beside them.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/PGXXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } remove{base};
    TempDir home;
    std::string work = base + "/Long Folder Name";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_EQ(chdir(work.c_str()), 0);
    ResetMachine();
    std::string current = GetCurrentDir();
    EXPECT_EQ(current.substr(0, 3), "C:\\");
    EXPECT_EQ(current.substr(current.size() - 9), "\\LONGFO~1");
    // The DOS path leads back to the same folder.
    ChangeDir(current);
    EXPECT_EQ(TakeIoError(), 0);
    EXPECT_EQ(GetCurrentDir(), current);
    std::fclose(std::fopen((work + "/here.pcx").c_str(), "w"));
    EXPECT_EQ(Search("*.pcx", 0), Names{"HERE.PCX"});
}

// ---- Directory search -------------------------------------------------------------------------

TEST_F(DosDiskTest, SubdirectoryListsDotAndDotDotFirstThenDosNameOrder) {
    disk.File("PICS/b.hp");
    EXPECT_EQ(Search("C:\\PICS\\*.*", DosAttr::Directory),
              (Names{".", "..", "B.HP", "CAT.PCX", "HOLIDA~1", "VERYLO~1.PCX"}));
    EXPECT_EQ(Search("\\*.*", DosAttr::Directory), (Names{"GAMES", "PICS", "README.TXT"}));
}

TEST_F(DosDiskTest, FilesMatchWhateverTheAttributeDirectoriesOnlyWith16) {
    disk.File("PICS/locked.pcx");
    ASSERT_EQ(chmod((disk.path() + "/PICS/locked.pcx").c_str(), 0444), 0);
    ChangeDir("PICS");
    EXPECT_EQ(Search("*.*", 0), (Names{"CAT.PCX", "LOCKED.PCX", "VERYLO~1.PCX"}));
    EXPECT_EQ(Search("*.pcx", DosAttr::Archive), (Names{"CAT.PCX", "LOCKED.PCX", "VERYLO~1.PCX"}));
    EXPECT_EQ(Search("h*.*", DosAttr::Directory), (Names{"HOLIDA~1"}));

    DirEntry entry;
    ASSERT_EQ(FindFirstEntry("LOCKED.PCX", 0, entry), 0);
    EXPECT_EQ(entry.attr, DosAttr::Archive | DosAttr::ReadOnly);
    ASSERT_EQ(FindFirstEntry("cat.pcx", 0, entry), 0);
    EXPECT_EQ(entry.attr, DosAttr::Archive);
    EXPECT_EQ(entry.size, 3u);
    ASSERT_EQ(FindFirstEntry("HOLIDA~1", DosAttr::Directory, entry), 0);
    EXPECT_EQ(entry.attr, DosAttr::Directory);
    ASSERT_EQ(FindFirstEntry("..", DosAttr::Directory, entry), 0);
    EXPECT_EQ(entry.attr, DosAttr::Directory);
}

TEST_F(DosDiskTest, HiddenAndSystemEntriesAreNeverFound) {
    std::string pics = disk.path() + "/PICS/";
    ASSERT_EQ(mkfifo((pics + "pipe.pcx").c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere", (pics + "broken.pcx").c_str()), 0);
    ASSERT_EQ(symlink(pics.c_str(), (disk.path() + "/linked").c_str()), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = pics + "sock.pcx";
    if (socketPath.size() < sizeof address.sun_path) {
        socketPath.copy(address.sun_path, socketPath.size());
        EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    close(sock);

    EXPECT_EQ(Search("C:\\PICS\\*.pcx", DosAttr::Directory), (Names{"CAT.PCX", "VERYLO~1.PCX"}));
    int code = 0;
    EXPECT_EQ(Search("C:\\PICS\\.secret.pcx", 0, &code), Names{});
    EXPECT_EQ(code, IoCode::NoMoreFiles);
    // A link to a folder is the folder.
    EXPECT_EQ(Search("C:\\LINKED\\c*.*", 0), Names{"CAT.PCX"});
    EXPECT_EQ(Search("C:\\L*.*", DosAttr::Directory), Names{"LINKED"});
}

TEST_F(DosDiskTest, SearchCodesForNothingAndForBadPaths) {
    DirEntry entry;
    entry.attr = 77;
    entry.name = "KEPT";
    EXPECT_EQ(FindFirstEntry("*.xyz", DosAttr::Directory, entry), IoCode::NoMoreFiles);
    EXPECT_EQ(FindFirstEntry("GAMES\\*.*", 0, entry), IoCode::NoMoreFiles);  // "." needs 16
    EXPECT_EQ(FindFirstEntry("NOWHERE\\*.*", 0, entry), IoCode::PathNotFound);
    EXPECT_EQ(FindFirstEntry("readme.txt\\*.*", 0, entry), IoCode::PathNotFound);
    EXPECT_EQ(entry.attr, 77);
    EXPECT_EQ(entry.name, "KEPT");
    EXPECT_EQ(FindNextEntry(entry), IoCode::NoMoreFiles);
    EXPECT_EQ(Pc.ioResult, 0);  // searches give their code, they leave none pending

    ASSERT_EQ(FindFirstEntry("readme.txt", 0, entry), 0);
    EXPECT_EQ(FindNextEntry(entry), IoCode::NoMoreFiles);
    EXPECT_EQ(entry.name, "README.TXT");
    EXPECT_EQ(entry.attr, DosAttr::Archive);
}

TEST_F(DosDiskTest, ACopyOfTheRecordGoesOnWithTheSameSearch) {
    ChangeDir("PICS");
    DirEntry held;
    ASSERT_EQ(FindFirstEntry("*.*", DosAttr::Directory, held), 0);
    ASSERT_EQ(FindNextEntry(held), 0);  // ".."
    DirEntry copy = held;
    // Another search in between does not disturb either.
    DirEntry root;
    ASSERT_EQ(FindFirstEntry("\\*.*", DosAttr::Directory, root), 0);
    Names fromHeld, fromCopy;
    while (FindNextEntry(held) == 0) fromHeld.push_back(held.name);
    while (FindNextEntry(copy) == 0) fromCopy.push_back(copy.name);
    EXPECT_EQ(fromHeld, (Names{"CAT.PCX", "HOLIDA~1", "VERYLO~1.PCX"}));
    EXPECT_EQ(fromCopy, fromHeld);
    EXPECT_EQ(root.name, "GAMES");
}

TEST_F(DosDiskTest, AForgottenSearchEndsQuietly) {
    DirEntry first;
    ASSERT_EQ(FindFirstEntry("\\*.*", DosAttr::Directory, first), 0);
    DirEntry later;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(FindFirstEntry("\\*.*", DosAttr::Directory, later), 0);
    EXPECT_EQ(FindNextEntry(first), IoCode::NoMoreFiles);
    EXPECT_EQ(first.name, "GAMES");
    ASSERT_EQ(FindNextEntry(later), 0);
    EXPECT_EQ(later.name, "PICS");
    DirEntry blank;
    EXPECT_EQ(FindNextEntry(blank), IoCode::NoMoreFiles);
}

// The searches are part of the machine: a reset forgets them, and a record kept from before the
// reset does not go on with a search started after it.
TEST_F(DosDiskTest, AResetMachineForgetsTheSearchesUnderWay) {
    DirEntry before;
    ASSERT_EQ(FindFirstEntry("\\*.*", DosAttr::Directory, before), 0);
    ResetMachine();
    UseDrives({NoDisk(), NoDisk(), Folder(disk.path()), Folder(other.path())}, DriveC);
    DirEntry kept = before;
    EXPECT_EQ(FindNextEntry(kept), IoCode::NoMoreFiles);
    DirEntry after;
    ASSERT_EQ(FindFirstEntry("\\*.*", DosAttr::Directory, after), 0);
    EXPECT_EQ(FindNextEntry(before), IoCode::NoMoreFiles);
    ASSERT_EQ(FindNextEntry(after), 0);
    EXPECT_EQ(after.name, "PICS");
}

TEST_F(DosDiskTest, RecordCarriesThePackedModificationTime) {
    std::tm local{};
    local.tm_year = 1999 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
    local.tm_isdst = -1;
    utimbuf times{};
    times.actime = times.modtime = std::mktime(&local);
    ASSERT_EQ(utime((disk.path() + "/readme.txt").c_str(), &times), 0);
    DirEntry entry;
    ASSERT_EQ(FindFirstEntry("README.TXT", 0, entry), 0);
    EXPECT_EQ(entry.time, ((19u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u));
    EXPECT_EQ(entry.size, 9u);
}

}  // namespace
