// output_faults_tests.cpp — the output file cannot be written: a missing folder, a file or folder
// the user may not write, a full disk, a drive without a disk. The GROB writer and the whole
// program end with "Runtime error N at ..." and exit code N, and the picture file stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "picture/PcxLoader.h"
#include "tests/program/DialogueSupport.h"
#include "tests/support/OrdinaryUser.h"

namespace {

constexpr uint8_t YesKey = PICGROB_FRENCH ? 'o' : 'y';
constexpr long long Unlimited = -1;

// Where the output goes and what the disk leaves of it.
enum class Left { Nothing, Unchanged, FirstBytes };

struct Fault {
    const char* name;
    const char* output;   // the output name as the program is given it
    long long freeSpace;  // bytes the disk can still take
    bool asOrdinaryUser;  // permission bits count only for an ordinary user
    int code;             // the runtime error
    Left left;
};

const Fault Faults[] = {
    {"missing folder", "NOFOLDER\\OUT.HP", Unlimited, false, 3, Left::Nothing},
    {"read-only file", "LOCKED.HP", Unlimited, true, 5, Left::Unchanged},
    {"read-only folder", "LOCKED\\OUT.HP", Unlimited, true, 5, Left::Nothing},
    {"full disk", "OUT.HP", 1000, false, 101, Left::FirstBytes},
    {"disk with no room at all", "OUT.HP", 0, false, 101, Left::FirstBytes},
    {"drive without a disk", "A:OUT.HP", Unlimited, false, 152, Left::Nothing},
};

// The host file a DOS output name of the table lands in (none for drive A:).
std::string HostOutput(const TempDir& folder, const Fault& fault) {
    std::string name = fault.output;
    if (name.rfind("A:", 0) == 0) return {};
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    return folder.path() + "/" + name;
}

// A picture with every colour in it, so that both bitmaps of a four-grey object have content.
std::vector<uint8_t> BusyPicture() {
    TestPicture picture = TestPicture::FromRows({}, ScreenWidth, ScreenHeight, 0);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            picture.at(x, y) = static_cast<uint8_t>((x / 3 + y / 5 + x * y) % 16);
    return EncodePcx(picture);
}

class OutputFaults : public ::testing::Test {
protected:
    void SetUp() override {
        pictureBytes = BusyPicture();
        picturePath = folder.File("PICTURE.PCX", pictureBytes);
        folder.File("LOCKED.HP", "an older object");
        folder.Dir("LOCKED");
        ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);  // an ordinary user may walk the tree
        ASSERT_EQ(chmod((folder.path() + "/LOCKED.HP").c_str(), 0444), 0);
        ASSERT_EQ(chmod((folder.path() + "/LOCKED").c_str(), 0555), 0);
    }

    // What a failing run left behind, as one line to compare.
    std::string Outcome(const RunResult& result, const Fault& fault, const std::string& full) {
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
        std::string written = ReadHostFile(host);
        if (fault.left == Left::Unchanged && written != "an older object")
            outcome += "; the existing file was changed";
        if (fault.left == Left::Nothing && !host.empty() && access(host.c_str(), F_OK) == 0)
            outcome += "; an output file exists";
        if (fault.left == Left::FirstBytes &&
            (access(host.c_str(), F_OK) != 0 ||
             written != full.substr(0, static_cast<std::size_t>(fault.freeSpace))))
            outcome += "; the output is not the first " + std::to_string(fault.freeSpace) +
                       " bytes of the object";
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

// The picture on the graphics screen of a machine whose C: is the folder, A: a drive without disk.
void LoadPictureFromDriveC(const TempDir& folder) {
    UseFolderAsDriveC(folder);
    StartGraphics(0, 0, "");
    ASSERT_EQ(LoadPcxPicture("PICTURE.PCX"), 0);
}

TEST_F(OutputFaults, TheWriterEndsWithTheRuntimeErrorOfEachFault) {
    // The whole screen in four greys: an object of 153,600 digits, written in many pieces.
    const Selection wholeScreen{639, 479, 0, 0};
    LoadPictureFromDriveC(folder);
    CurrentSelection = wholeScreen;
    FourGreyMode = true;
    GrobFileName = "FULL.HP";
    WriteGrobFile();
    const std::string full = ReadHostFile(folder.path() + "/FULL.HP");
    ASSERT_EQ(full.size(), 34u + 2 * 480 * 160);

    for (const Fault& fault : Faults) {
        SCOPED_TRACE(fault.name);
        std::string outcome = Run(fault, [&] {
            LoadPictureFromDriveC(folder);
            Pc.disk.freeSpaceLimit = fault.freeSpace;
            CurrentSelection = wholeScreen;
            FourGreyMode = true;
            GrobFileName = fault.output;
            ScriptFrontEnd script;
            return Outcome(RunScripted(script, [] { WriteGrobFile(); }), fault, full);
        });
        EXPECT_EQ(outcome, Expected(fault));
    }
}

TEST_F(OutputFaults, TheProgramEndsWithTheRuntimeErrorAfterTheConfirmedFrame) {
    // The object the same frame gives where it can be written.
    LoadPictureFromDriveC(folder);
    CurrentSelection = Selection{100, 80, 230, 143};
    FourGreyMode = false;
    GrobFileName = "FULL.HP";
    WriteGrobFile();
    const std::string full = ReadHostFile(folder.path() + "/FULL.HP");
    ASSERT_EQ(full.size(), 33u + 64 * 34);

    for (const Fault& fault : Faults) {
        SCOPED_TRACE(fault.name);
        std::string outcome = Run(fault, [&] {
            UseFolderAsDriveC(folder);
            Pc.disk.freeSpaceLimit = fault.freeSpace;
            ScriptFrontEnd script;
            script.TypeLine("PICTURE");
            script.TypeLine(fault.output);
            script.Key('n');
            script.Mouse(2, 100, 80);
            script.Mouse(2, 100, 80);
            script.Mouse(0, 100, 80);
            script.Key(YesKey);
            return Outcome(RunProgram(script), fault, full);
        });
        EXPECT_EQ(outcome, Expected(fault));
    }
}

}  // namespace
