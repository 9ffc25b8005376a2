// pcx2grob_safety_tests.cpp — pcx2grob never hangs, never reads without bound and never loses a
// file: a FIFO and an endless pipe as input, outputs that are the picture itself (by name, by
// link, by the default name), a preview on the output, a full disk over an existing output, a
// preview refused before anything is written, a closed standard output. Each run is a child
// process that the harness ends when it takes longer than a bound.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tools/pcx2grob/Pcx2Grob.h"

namespace {

// The working folder; get_current_dir_name's copy is freed here.
std::string CurrentFolder() {
    char* path = get_current_dir_name();
    const std::string folder = path != nullptr ? path : "";
    std::free(path);
    return folder;
}

constexpr int RunBoundSeconds = 60;  // a run that takes longer has hung

struct Outcome {
    std::string how;  // "exit N", "hung", or how the child died
    std::string err;  // what it wrote on standard error
};

// Runs pcx2grob in a child process; `prepare` runs in the child first (standard input, limits),
// `after` once it has ended (what it prints goes with standard error). Standard error is caught,
// standard output goes to /dev/null unless `prepare` sets it.
Outcome RunChild(std::vector<std::string> args, const std::function<void()>& prepare = {},
                 const std::function<void()>& after = {}) {
    args.insert(args.begin(), "pcx2grob");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"no pipe", {}};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (prepare) prepare();
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int code = RunPcx2Grob(static_cast<int>(args.size()), argv.data());
        if (after) after();
        std::fflush(stderr);
        _exit(code);
    }
    close(pipeEnds[1]);
    Outcome outcome;
    // Standard error until it closes, within the bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RunBoundSeconds);
    bool hung = false;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) == 0) {
            hung = true;
            break;
        }
        char chunk[4096];
        const ssize_t count = read(pipeEnds[0], chunk, sizeof chunk);
        if (count <= 0) break;
        outcome.err.append(chunk, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    if (hung) kill(child, SIGKILL);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        outcome.how = "no child";
    else if (hung)
        outcome.how = "hung";
    else if (WIFEXITED(status))
        outcome.how = "exit " + std::to_string(WEXITSTATUS(status));
    else
        outcome.how = "died of signal " + std::to_string(WTERMSIG(status));
    return outcome;
}

// In the child: standard input becomes a pipe fed by a grandchild with `chunk` again and again
// until nobody reads (after `start`, once).
void FeedStandardInputEndlessly(const std::string& start, const std::string& chunk) {
    int ends[2];
    if (pipe(ends) != 0) _exit(251);
    if (fork() == 0) {
        close(ends[0]);
        signal(SIGPIPE, SIG_DFL);
        if (write(ends[1], start.data(), start.size()) < 0) _exit(0);
        while (write(ends[1], chunk.data(), chunk.size()) > 0) {
        }
        _exit(0);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

// The names in a folder, hidden ones too, sorted: no temporary file may stay behind.
std::string Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

class Pcx2GrobSafety : public ::testing::Test {
protected:
    void SetUp() override {
        TestPicture picture = TestPicture::FromRows({"0F0F", "F0F0"}, 16, 8, 15);
        pictureBytes = EncodePcx(picture);
        picturePath = dir.File("PIC.PCX", pictureBytes);
    }

    std::string PictureText() const { return {pictureBytes.begin(), pictureBytes.end()}; }

    TempDir dir;
    std::vector<uint8_t> pictureBytes;
    std::string picturePath;
};

TEST_F(Pcx2GrobSafety, AFifoWithoutWriterEndsAtOnceAsAnEmptyFile) {
    const std::string fifo = dir.path() + "/p.pcx";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string output = dir.path() + "/o.hp";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", output, fifo},
          std::vector<std::string>{"--preview", dir.path() + "/y.png", fifo}}) {
        SCOPED_TRACE(args.front());
        Outcome outcome = RunChild(args);
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err.rfind("pcx2grob: cannot read " + fifo + ": too short", 0), 0u)
            << outcome.err;
    }
    EXPECT_EQ(Entries(dir.path()), "PIC.PCX p.pcx");
}

TEST_F(Pcx2GrobSafety, AnEndlessPipeIsReadOnlyAsFarAsItsKindCanReach) {
    // An endless GROB text is refused once past the limit of a GROB file.
    const std::string png = dir.path() + "/y.png";
    Outcome grob = RunChild({"--preview", png, "/dev/stdin"},
                            [] { FeedStandardInputEndlessly("GROB\n", std::string(4096, 'G')); });
    EXPECT_EQ(grob.how, "exit 1");
    EXPECT_EQ(grob.err,
              "pcx2grob: cannot read /dev/stdin: too large for a GROB file (more than 8 MiB)\n");

    // A picture's header followed by endless bytes: what its 16 x 8 lines can take is read, the
    // object written.
    const std::string output = dir.path() + "/o.hp";
    const std::string header = PictureText().substr(0, 128);
    Outcome picture = RunChild({"-o", output, "/dev/stdin"}, [&header] {
        FeedStandardInputEndlessly(header, std::string(4096, '\x0F'));
    });
    EXPECT_EQ(picture.how, "exit 0") << picture.err;
    EXPECT_EQ(ReadHostFile(output).rfind("%%HP: T(3)A(D)F(.);\r\nGROB 16 8 ", 0), 0u);

    // Anything else stops at a header that is no picture's.
    Outcome junk = RunChild({"-o", dir.path() + "/j.hp", "/dev/stdin"},
                            [] { FeedStandardInputEndlessly("", std::string(4096, 'y')); });
    EXPECT_EQ(junk.how, "exit 1");
    EXPECT_EQ(junk.err.rfind("pcx2grob: cannot read /dev/stdin: ", 0), 0u) << junk.err;
    EXPECT_EQ(Entries(dir.path()), "PIC.PCX o.hp");
}

TEST_F(Pcx2GrobSafety, AnOutputThatIsThePictureIsRefusedBeforeAnythingIsWritten) {
    const std::string link = dir.path() + "/LINK.PCX";
    ASSERT_EQ(symlink("PIC.PCX", link.c_str()), 0);
    const std::string hard = dir.path() + "/HARD.PCX";
    ASSERT_EQ(::link(picturePath.c_str(), hard.c_str()), 0);
    const std::string picHp = dir.File("PIC.HP", pictureBytes);  // a picture named as an object
    const std::string cwd = CurrentFolder();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {"by name", {"-o", picturePath, picturePath}, picturePath},
        {"by another spelling", {"-o", dir.path() + "/./PIC.PCX", picturePath}, picturePath},
        {"by a link", {"-o", link, picturePath}, link},
        {"by a hard link", {"-o", hard, picturePath}, hard},
        {"as a preview", {"--preview", picturePath, "--no-output", picturePath}, picturePath},
        {"by the default name", {"PIC.HP"}, "PIC.HP"},
    };
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = RunChild(c.args);
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_NE(outcome.err.find("it is the picture itself"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("pcx2grob: cannot write ", 0), 0u) << outcome.err;
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(ReadHostFile(picturePath), PictureText());
    EXPECT_EQ(ReadHostFile(picHp), PictureText());
    EXPECT_EQ(Entries(dir.path()), "HARD.PCX LINK.PCX PIC.HP PIC.PCX");
}

TEST_F(Pcx2GrobSafety, APreviewOnTheOutputIsAUsageErrorAndWritesNothing) {
    const std::string output = dir.path() + "/o.hp";
    const std::string cwd = CurrentFolder();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", output, "--preview", output, picturePath},
          std::vector<std::string>{
              "-o", output, "--preview",
              dir.path() + "/../" + dir.path().substr(dir.path().rfind('/') + 1) + "/o.hp",
              picturePath},
          std::vector<std::string>{"--preview", "PIC.HP", picturePath}}) {
        SCOPED_TRACE(args[1]);
        Outcome outcome = RunChild(args);
        EXPECT_EQ(outcome.how, "exit 2");
        EXPECT_NE(outcome.err.find("one file"), std::string::npos) << outcome.err;
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(Entries(dir.path()), "PIC.PCX");
}

TEST_F(Pcx2GrobSafety, APreviewTooLargeIsRefusedBeforeTheObjectIsWritten) {
    TestPicture whole = TestPicture::FromRows({}, 640, 480, 15);
    const std::string big = dir.File("BIG.PCX", EncodePcx(whole));
    const std::string output = dir.path() + "/BIG.HP";
    Outcome outcome =
        RunChild({"-o", output, "--preview", dir.path() + "/big.png", "--scale", "16", big});
    EXPECT_EQ(outcome.how, "exit 1");
    EXPECT_NE(outcome.err.find("give a smaller --scale"), std::string::npos) << outcome.err;
    EXPECT_EQ(Entries(dir.path()), "BIG.PCX PIC.PCX");
}

// The conversion over an existing output on a disk that fills up: a small tmpfs mounted in a
// mount namespace of the child where that is allowed, else a file size limit. The child looks at
// the disk afterwards (the tmpfs goes with it).
TEST_F(Pcx2GrobSafety, AFullDiskLeavesTheExistingOutputAsItWasAndNoPartialFile) {
    TestPicture whole = TestPicture::FromRows({}, 640, 480, 0);
    const std::string big = dir.File("BIG.PCX", EncodePcx(whole));
    const std::string disk = dir.Dir("disk");
    const std::string output = disk + "/OUT.HP";
    const auto prepare = [&disk, &output] {
        const bool tmpfs = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                           mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") == 0;
        const int old = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (old < 0 || write(old, "the good old object", 19) != 19) _exit(252);
        close(old);
        if (!tmpfs) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{16384, 16384};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(253);
        }
        std::fprintf(stderr, tmpfs ? "(tmpfs)\n" : "(limit)\n");
    };
    const auto after = [&disk, &output] {
        std::fprintf(stderr, "left: %s; %s\n", Entries(disk).c_str(), ReadHostFile(output).c_str());
    };
    Outcome outcome = RunChild({"-o", output, big}, prepare, after);
    EXPECT_EQ(outcome.how, "exit 1");
    const bool tmpfs = outcome.err.rfind("(tmpfs)\n", 0) == 0;
    const std::string reason =
        tmpfs ? "disk full" : "file too large for the file system or the file size limit";
    EXPECT_EQ(outcome.err, std::string(tmpfs ? "(tmpfs)\n" : "(limit)\n") +
                               "pcx2grob: cannot write " + output + ": " + reason +
                               "\nleft: OUT.HP; the good old object\n");
}

TEST_F(Pcx2GrobSafety, AClosedStandardOutputIsSaidSoNotADiskFull) {
    Outcome outcome = RunChild({"-o", "-", picturePath}, [] { close(STDOUT_FILENO); });
    EXPECT_EQ(outcome.how, "exit 1");
    EXPECT_EQ(outcome.err, "pcx2grob: cannot write standard output: standard output is closed\n");
}

}  // namespace
