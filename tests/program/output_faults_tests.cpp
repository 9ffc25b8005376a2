// output_faults_tests.cpp — the output file cannot be written: a missing folder, a file or folder
// the user may not write, a full disk, a drive without a disk, the picture itself, a name too long
// to take. The GROB writer and the whole program end with "Runtime error N at ..." and exit code
// N; the picture file and an existing output stay as they were, and no partial output is left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "loader/PcxLoader.h"
#include "main/BuildTexts.h"
#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "tests/support/DialogueSupport.h"
#include "tests/support/OrdinaryUser.h"

namespace {

const uint8_t YesKey = BuildText.language == 'F' ? 'o' : 'y';  // the build's own yes
constexpr long long Unlimited = -1;

// What the disk leaves of the output: nothing, or the existing file `OLD.HP` as it was.
enum class Left { Nothing, OldFile };

struct Fault {
    const char* name;
    std::string output;   // the output name as the program is given it
    long long freeSpace;  // bytes the disk can still take
    bool asOrdinaryUser;  // permission bits count only for an ordinary user
    int code;             // the runtime error
    Left left;
};

constexpr const char* OldObject = "an older object";

// The dialogue answered with the picture and the output name, no four greys, then a frame picked
// at (100, 80) and confirmed: the program goes on to write the output.
void PickAFrameFor(ScriptFrontEnd& script, const std::string& picture, const std::string& output) {
    script.TypeLine(picture);
    script.TypeLine(output);
    script.Key('n');
    script.Mouse(2, 100, 80);
    script.Mouse(2, 100, 80);
    script.Mouse(0, 100, 80);
    script.Key(YesKey);
}

// "\.\.\...\" + name, of `length` characters.
std::string PaddedName(const std::string& name, std::size_t length) {
    std::string padded = name;
    while (padded.size() + 2 <= length - 1) padded = ".\\" + padded;
    return "\\" + padded;
}

const Fault Faults[] = {
    {"missing folder", "NOFOLDER\\OUT.HP", Unlimited, false, 3, Left::Nothing},
    {"read-only file", "LOCKED.HP", Unlimited, true, 5, Left::OldFile},
    {"read-only folder", "LOCKED\\OUT.HP", Unlimited, true, 5, Left::Nothing},
    {"full disk", "OUT.HP", 1000, false, 101, Left::Nothing},
    {"disk with no room at all", "OUT.HP", 0, false, 101, Left::Nothing},
    {"full disk over an existing object", "OLD.HP", 1000, false, 101, Left::OldFile},
    {"drive without a disk", "A:OUT.HP", Unlimited, false, 152, Left::Nothing},
    {"the picture itself", "PICTURE.PCX", Unlimited, false, 5, Left::Nothing},
    {"the picture by another path", "..\\PICTURES\\picture.pcx", Unlimited, false, 5,
     Left::Nothing},
    // "C:" and "\\" typed as the output name, with the extension the dialogue gives them.
    {"no base name", "C:.HP", Unlimited, false, 3, Left::Nothing},
    {"no base name in the root", "\\.HP", Unlimited, false, 3, Left::Nothing},
    // Cut to 79 characters, the name would be OLD.HP.
    {"a name over 79 characters", PaddedName("OLD.HP", 79) + "X", Unlimited, false, 3,
     Left::OldFile},
};

// The host file a DOS output name of the table lands in (none for drive A:, nor one that is
// the picture, nor one that names too much, nor one without a base name).
std::string HostOutput(const TempDir& folder, const Fault& fault) {
    std::string name = fault.output;
    const std::size_t last = name.find_last_of(":\\");
    const bool noBaseName = name[last == std::string::npos ? 0 : last + 1] == '.';
    if (name.rfind("A:", 0) == 0 || name.size() > 79 || fault.code == 5 || noBaseName) return {};
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    return folder.path() + "/PICTURES/" + name;
}

// A picture with every colour in it, so that both bitmaps of a four-grey object have content.
std::vector<uint8_t> BusyPicture() {
    TestPicture picture = TestPicture::FromRows({}, ScreenWidth, ScreenHeight, 0);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            picture.at(x, y) = static_cast<uint8_t>((x / 3 + y / 5 + x * y) % 16);
    return EncodePcx(picture);
}

// Every entry below the folder (hidden ones too), as relative paths in name order.
std::string TreeEntries(const std::string& root, const std::string& below = "") {
    std::vector<std::string> names;
    if (DIR* dir = opendir((root + "/" + below).c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(below.empty() ? entry->d_name : below + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
        std::string inner = TreeEntries(root, name);
        if (!inner.empty()) joined += " " + inner;
    }
    return joined;
}

class OutputFaults : public ::testing::Test {
protected:
    void SetUp() override {
        pictureBytes = BusyPicture();
        picturePath = folder.File("PICTURES/PICTURE.PCX", pictureBytes);
        folder.File("PICTURES/LOCKED.HP", OldObject);
        folder.File("PICTURES/OLD.HP", OldObject);
        folder.Dir("PICTURES/LOCKED");
        // An ordinary user may walk the tree and write in PICTURES.
        ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod((folder.path() + "/PICTURES").c_str(), 0777), 0);
        ASSERT_EQ(chmod((folder.path() + "/PICTURES/LOCKED.HP").c_str(), 0444), 0);
        ASSERT_EQ(chmod((folder.path() + "/PICTURES/OLD.HP").c_str(), 0666), 0);
        ASSERT_EQ(chmod((folder.path() + "/PICTURES/LOCKED").c_str(), 0555), 0);
    }

    // What a failing run left behind, as one line to compare.
    std::string Outcome(const RunResult& result, const Fault& fault) {
        if (result.stuck) return "stuck: " + result.why + "\n" + result.screen;
        std::string outcome = "exit " + std::to_string(result.exitCode);
        // The report stands on the console and, as a copy, on standard error; the whole program
        // catches the end itself, the writer alone hands the report up with it.
        std::string report = Pc.consoleLog;
        if (!report.empty() && report.back() == '\n') report.pop_back();
        if (!result.report.empty() && result.report != report)
            outcome += "; handed up: " + result.report;
        const std::string start = "Runtime error " + std::to_string(result.exitCode) + " at ";
        bool reportForm = report.rfind(start, 0) == 0 && report.size() > start.size() + 1 &&
                          report.back() == '.' && report.find('\n') == std::string::npos;
        outcome += reportForm ? "; " + start + "..." : "; report: " + Pc.consoleLog;
        if (ReadHostFile(picturePath) != std::string(pictureBytes.begin(), pictureBytes.end()))
            outcome += "; the picture changed";
        std::string host = HostOutput(folder, fault);
        if (fault.left == Left::Nothing && !host.empty() && access(host.c_str(), F_OK) == 0)
            outcome += "; an output file exists";
        for (const char* old : {"LOCKED.HP", "OLD.HP"})
            if (ReadHostFile(folder.path() + "/PICTURES/" + old) != OldObject)
                outcome += std::string("; ") + old + " was changed";
        // Nothing else in the tree: no partial or temporary file anywhere.
        std::string entries = TreeEntries(folder.path());
        if (entries !=
            "PICTURES PICTURES/LOCKED PICTURES/LOCKED.HP PICTURES/OLD.HP "
            "PICTURES/PICTURE.PCX")
            outcome += "; the tree holds " + entries;
        return outcome;
    }

    static std::string Expected(const Fault& fault) {
        std::string code = std::to_string(fault.code);
        return "exit " + code + "; Runtime error " + code + " at ...";
    }

    // Runs `body` (which gives an outcome line), in a child as nobody when the fault needs an
    // ordinary user and the tests run as root.
    static std::string Run(const Fault& fault, const std::function<std::string()>& body) {
        if (!fault.asOrdinaryUser || geteuid() != 0) return body();
        return AsOrdinaryUser(body);
    }

    TempDir folder;
    std::vector<uint8_t> pictureBytes;
    std::string picturePath;
};

// The picture on the graphics screen of a machine whose C: is the folder, current in PICTURES,
// A: a drive without disk.
void LoadPictureFromDriveC(const TempDir& folder) {
    UseFolderAsDriveC(folder, "PICTURES");
    StartGraphics(0, 0, "");
    ASSERT_EQ(LoadPcxPicture("PICTURE.PCX"), 0);
}

// The size of the object a selection gives where it can be written (then removed again).
std::size_t WrittenSize(const TempDir& folder) {
    GrobFileName = "FULL.HP";
    WriteGrobFile();
    const std::string path = folder.path() + "/PICTURES/FULL.HP";
    std::size_t size = ReadHostFile(path).size();
    unlink(path.c_str());
    return size;
}

TEST_F(OutputFaults, TheWriterEndsWithTheRuntimeErrorOfEachFault) {
    // The whole screen in four greys: an object of 153,600 digits, written in many pieces.
    const Selection wholeScreen{639, 479, 0, 0};
    LoadPictureFromDriveC(folder);
    CurrentSelection = wholeScreen;
    FourGreyMode = true;
    ASSERT_EQ(WrittenSize(folder), 34u + 2 * 480 * 160);

    for (const Fault& fault : Faults) {
        SCOPED_TRACE(fault.name);
        std::string outcome = Run(fault, [&] {
            LoadPictureFromDriveC(folder);
            Pc.disk.freeSpaceLimit = fault.freeSpace;
            CurrentSelection = wholeScreen;
            FourGreyMode = true;
            GrobFileName = fault.output;
            ScriptFrontEnd script;
            return Outcome(RunScripted(script, [] { WriteGrobFile(); }), fault);
        });
        EXPECT_EQ(outcome, Expected(fault));
    }
}

TEST_F(OutputFaults, TheProgramEndsWithTheRuntimeErrorAfterTheConfirmedFrame) {
    // The object the same frame gives where it can be written.
    LoadPictureFromDriveC(folder);
    CurrentSelection = Selection{100, 80, 230, 143};
    FourGreyMode = false;
    ASSERT_EQ(WrittenSize(folder), 33u + 64 * 34);

    for (const Fault& fault : Faults) {
        SCOPED_TRACE(fault.name);
        std::string outcome = Run(fault, [&] {
            UseFolderAsDriveC(folder, "PICTURES");
            Pc.disk.freeSpaceLimit = fault.freeSpace;
            ScriptFrontEnd script;
            PickAFrameFor(script, "PICTURE", fault.output);
            return Outcome(RunProgram(script), fault);
        });
        EXPECT_EQ(outcome, Expected(fault));
    }
}

// The picture named as the output in another way than by its own name: its short DOS name, or
// Enter when the picture's extension is ".HP", so that the default output name is the picture's.
TEST_F(OutputFaults, TheProgramRefusesToWriteOverItsPictureByAnyName) {
    struct Case {
        const char* hostName;  // the picture's file
        const char* typed;     // its name as typed
        const char* output;    // the output name as typed; "" is Enter
    } cases[] = {
        {"Holiday picture.pcx", "Holiday picture.pcx", "HOLIDA~1.PCX"},
        {"Holiday picture.pcx", "HOLIDA~1", "holiday picture.pcx"},
        {"PIC.HP", "PIC.HP", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir pictures;
        const std::string path = pictures.File(c.hostName, pictureBytes);
        UseFolderAsDriveC(pictures);
        ScriptFrontEnd script;
        PickAFrameFor(script, c.typed, c.output);
        RunResult result = RunProgram(script);
        EXPECT_EQ(result.exitCode, IoCode::AccessDenied) << result.why << result.screen;
        EXPECT_EQ(Pc.consoleLog.rfind("Runtime error 5 at ", 0), 0u) << Pc.consoleLog;
        EXPECT_EQ(ReadHostFile(path), std::string(pictureBytes.begin(), pictureBytes.end()));
        EXPECT_EQ(TreeEntries(pictures.path()), c.hostName);
    }
}

}  // namespace
