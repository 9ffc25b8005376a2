// pcx2grob_safety_tests.cpp — pcx2grob never hangs, never reads without bound and never loses a
// file: a FIFO and an endless pipe as input, outputs that are the picture itself (by name, by
// link, by the default name), a preview on the output, a full disk over an existing output, a
// preview refused before anything is written, a closed standard output. Each run is a child
// process that the harness ends when it takes longer than a bound.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/PrivateDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tests/support/TestPng.h"
#include "tools/pcx2grob/ConverterFiles.h"
#include "tools/pcx2grob/Options.h"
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
        EXPECT_EQ(outcome.err, "pcx2grob: cannot read " + fifo + ": the file is empty\n")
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
    EXPECT_EQ(grob.err, "pcx2grob: cannot read /dev/stdin: too large for a GROB file (more than " +
                            std::to_string(GrobFileLimit >> 20) + " MiB)\n");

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

// However the two names are spelt, and by identity where the files exist.
TEST_F(Pcx2GrobSafety, APreviewOnTheOutputIsAUsageErrorAndWritesNothing) {
    const std::string output = dir.path() + "/o.hp";
    const std::string old = dir.File("OLD.HP", "the good old object");
    ASSERT_EQ(link(old.c_str(), (dir.path() + "/hard.png").c_str()), 0);
    ASSERT_EQ(symlink("PIC.HP", (dir.path() + "/ahead.png").c_str()), 0);  // nothing there yet
    const std::string cwd = CurrentFolder();
    const std::string up = "../" + dir.path().substr(dir.path().rfind('/') + 1);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-o", output, "--preview", output, "PIC.PCX"},
             {"-o", output, "--preview", up + "/o.hp", "PIC.PCX"},
             {"-o", "p.png", "--preview", "./p.png", "PIC.PCX"},
             {"-o", "p.png", "--preview", dir.path() + "/p.png", "PIC.PCX"},
             {"--preview", "PIC.HP", "PIC.PCX"},
             {"--preview", "./PIC.HP", "PIC.PCX"},
             {"--output-dir", ".", "--preview", "PIC.HP", "PIC.PCX"},
             {"--output-dir", up, "--preview", "./PIC.HP", "PIC.PCX"},
             {"--preview", "ahead.png", "PIC.PCX"},
             {"-o", "OLD.HP", "--preview", "hard.png", "PIC.PCX"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Outcome outcome = RunChild(args);
        EXPECT_EQ(outcome.how, "exit 2");
        EXPECT_EQ(outcome.err.rfind("pcx2grob: --preview ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(" are one file\n"), std::string::npos) << outcome.err;
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(Entries(dir.path()), "OLD.HP PIC.PCX ahead.png hard.png");
    EXPECT_EQ(ReadHostFile(old), "the good old object");
}

// A name of one of the process's own descriptors, however spelt, writes to that descriptor as
// "-" does: the file behind it keeps its inode and its earlier lines. One that is not open for
// writing is refused, nothing written.
TEST_F(Pcx2GrobSafety, ANameOfAnOpenDescriptorWritesToItAndNeverReplacesTheFileBehindIt) {
    const std::string log = dir.path() + "/log.txt";
    const std::string other = dir.File("other.txt", "kept as it is\n");
    ASSERT_EQ(symlink("/dev/stdout", (dir.path() + "/out-link").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/3", (dir.path() + "/three-link").c_str()), 0);
    const std::string output = dir.path() + "/o.hp";
    const std::string preview = dir.path() + "/p.png";
    struct Case {
        std::vector<std::string> args;
        int descriptor;      // log.txt is open there, appended to
        std::string begins;  // what follows the log's earlier line
    } cases[] = {
        {{"-o", "/dev/stdout"}, 1, "%%HP: "},
        {{"-o", "/dev/fd/1"}, 1, "%%HP: "},
        {{"-o", "/proc/self/fd/1"}, 1, "%%HP: "},
        {{"-o", "/proc/thread-self/fd/1"}, 1, "%%HP: "},
        {{"-o", "/dev/fd/../fd/1"}, 1, "%%HP: "},
        {{"-o", dir.path() + "/out-link"}, 1, "%%HP: "},
        {{"--binary", "-o", "/dev/fd/3"}, 3, "HPHP48-"},
        {{"-o", dir.path() + "/three-link"}, 3, "%%HP: "},
        {{"--no-output", "--preview", "/dev/stdout"}, 1, "\x89PNG"},
        {{"-o", output, "--preview", "/dev/fd/3"}, 3, "\x89PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        dir.File("log.txt", "an earlier line\n");
        const HostFileId before = IdentityOf(log);
        std::vector<std::string> args = c.args;
        args.push_back(picturePath);
        const int descriptor = c.descriptor;
        Outcome outcome = RunChild(args, [&log, descriptor] {
            const int handle = open(log.c_str(), O_WRONLY | O_APPEND);
            if (handle < 0 || dup2(handle, descriptor) < 0) _exit(252);
        });
        EXPECT_EQ(outcome.how, "exit 0") << outcome.err;
        EXPECT_TRUE(IdentityOf(log) == before);
        EXPECT_EQ(ReadHostFile(log).rfind("an earlier line\n" + c.begins, 0), 0u);
        unlink(output.c_str());
        EXPECT_EQ(Entries(dir.path()), "PIC.PCX log.txt other.txt out-link three-link");
    }

    // Standard input read from a file, and a descriptor that is not open, take no object.
    for (const char* name : {"/dev/stdin", "/dev/fd/0", "/dev/fd/7"}) {
        SCOPED_TRACE(name);
        Outcome outcome = RunChild({"-o", name, picturePath}, [&other] {
            const int handle = open(other.c_str(), O_RDONLY);
            if (handle < 0 || dup2(handle, STDIN_FILENO) < 0) _exit(252);
        });
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err.rfind(std::string("pcx2grob: cannot write ") + name + ": ", 0), 0u)
            << outcome.err;
        EXPECT_EQ(ReadHostFile(other), "kept as it is\n");
        EXPECT_EQ(Entries(dir.path()), "PIC.PCX log.txt other.txt out-link three-link");
    }
}

// Standard output, or any one output, takes one writer: a preview and an object on it, however
// either is spelt, is a usage error, found before anything is written.
TEST_F(Pcx2GrobSafety, APreviewAndTheObjectOnOneStreamAreAUsageError) {
    const std::string printed = dir.path() + "/printed";
    dir.File("printed", "an earlier line\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--preview", "-", "-o", "-", picturePath},
        {"--preview", "/dev/stdout", "-o", "-", picturePath},
        {"--preview", "-", "-o", "/proc/self/fd/1", picturePath},
        {"--preview", "/dev/fd/1", "-"},
        {"--preview", "/dev/fd/3", "-o", "/dev/fd/1", picturePath},
        {"--preview", printed, "-o", "-", picturePath},
        {"--preview", "-", "-o", printed, picturePath},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const std::string picture = picturePath;
        Outcome outcome = RunChild(args, [&printed, &picture] {
            const int handle = open(printed.c_str(), O_WRONLY | O_APPEND);
            const int input = open(picture.c_str(), O_RDONLY);
            if (handle < 0 || input < 0 || dup2(handle, STDOUT_FILENO) < 0 || dup2(handle, 3) < 0 ||
                dup2(input, STDIN_FILENO) < 0)
                _exit(252);
        });
        EXPECT_EQ(outcome.how, "exit 2");
        EXPECT_EQ(outcome.err.rfind("pcx2grob: --preview ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(" are one "), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadHostFile(printed), "an earlier line\n");
        EXPECT_EQ(Entries(dir.path()), "PIC.PCX printed");
    }
}

// A command line that is refused is refused whole, before any object is written: standard input
// given twice, and --tone index with a picture of RGB pixels anywhere in the run (a file, or
// standard input read once and kept for its turn).
TEST_F(Pcx2GrobSafety, AUsageErrorOfTheRunIsFoundBeforeAnythingIsWritten) {
    const std::string printed = dir.path() + "/printed";
    const std::vector<uint8_t> rgb =
        EncodePng(Layout(2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 9, 9, 9}));
    dir.File("RGB.PNG", rgb);
    const std::string twice = "standard input (-) is read once: it is given twice";
    const std::string noNumbers =
        " is a PNG picture of RGB pixels, which have no colour numbers; its tone is brightness";
    const std::string cwd = CurrentFolder();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const struct {
        std::vector<std::string> args;
        std::string input;  // standard input's file
        std::string err;    // the usage error, after "pcx2grob: "
    } cases[] = {
        {{"PIC.PCX", "-", "-"}, "PIC.PCX", twice},
        {{"-", "PIC.PCX", "-"}, "PIC.PCX", twice},
        {{"--output-dir", ".", "PIC.PCX", "--", "-", "-"}, "PIC.PCX", twice},
        {{"--tone", "index", "PIC.PCX", "RGB.PNG"}, "PIC.PCX", "--tone index: RGB.PNG" + noNumbers},
        {{"--tone", "index", "PIC.PCX", "-"},
         "RGB.PNG",
         "--tone index: standard input" + noNumbers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const std::string picture = dir.path() + "/" + c.input;
        Outcome outcome = RunChild(c.args, [&printed, &picture] {
            const int handle = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int input = open(picture.c_str(), O_RDONLY);
            if (handle < 0 || input < 0 || dup2(handle, STDOUT_FILENO) < 0 ||
                dup2(input, STDIN_FILENO) < 0)
                _exit(252);
        });
        EXPECT_EQ(outcome.how, "exit 2");
        EXPECT_EQ(outcome.err, "pcx2grob: " + c.err + "\n" + std::string(TryHelpLine));
        EXPECT_EQ(ReadHostFile(printed), "");
        EXPECT_EQ(Entries(dir.path()), "PIC.PCX RGB.PNG printed");
        unlink(printed.c_str());
    }
    // Standard input kept for its turn is converted as it came.
    const std::string png = dir.path() + "/RGB.PNG";
    Outcome outcome = RunChild({"--tone", "index", "PIC.PCX", "-"}, [&printed, &png] {
        const int handle = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int input = open("PIC.PCX", O_RDONLY);
        if (handle < 0 || input < 0 || dup2(handle, STDOUT_FILENO) < 0 ||
            dup2(input, STDIN_FILENO) < 0)
            _exit(252);
    });
    EXPECT_EQ(outcome.how, "exit 0") << outcome.err;
    EXPECT_EQ(ReadHostFile(printed), ReadHostFile(dir.path() + "/PIC.HP"));
    EXPECT_EQ(ReadHostFile(printed).rfind("%%HP: ", 0), 0u);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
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

// A plain conversion writes the object as the picture's rows come: a picture found cut short on
// the way leaves an existing output as it was and no other file, and writes nothing on standard
// output; one found whole replaces it.
TEST_F(Pcx2GrobSafety, APictureFoundCutShortOnTheWayLeavesEveryOutputAsItWas) {
    const TestPicture picture = TestPicture::FromRows({}, 640, 480, 3);
    std::vector<uint8_t> bytes = EncodePcx(picture);
    const std::string whole = dir.File("WHOLE.PCX", bytes);
    bytes.resize(bytes.size() * 3 / 4);
    const std::string cut = dir.File("CUT.PCX", bytes);
    const std::string folder = dir.Dir("out");
    const std::string output = folder + "/OUT.HP";
    const std::string printed = dir.path() + "/printed";
    for (const char* form : {"--grey", "--binary"}) {
        SCOPED_TRACE(form);
        dir.File("out/OUT.HP", "the good old object");
        Outcome outcome = RunChild({form, "-o", output, cut});
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_NE(outcome.err.find("the file is cut short"), std::string::npos) << outcome.err;
        EXPECT_EQ(Entries(folder), "OUT.HP");
        EXPECT_EQ(ReadHostFile(output), "the good old object");
        const auto toFile = [&printed] {
            const int handle = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (handle < 0 || dup2(handle, STDOUT_FILENO) < 0) _exit(252);
        };
        outcome = RunChild({form, "-o", "-", cut}, toFile);
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(ReadHostFile(printed), "");
        outcome = RunChild({form, "-o", output, whole});
        EXPECT_EQ(outcome.how, "exit 0") << outcome.err;
        EXPECT_EQ(Entries(folder), "OUT.HP");
        EXPECT_NE(ReadHostFile(output), "the good old object");
    }
}

// Standard output that takes nothing fails the run, whatever was to be written there.
TEST_F(Pcx2GrobSafety, AStandardOutputThatTakesNothingIsSaidAsItIs) {
    const auto closed = [] { close(STDOUT_FILENO); };
    const auto full = [] {
        const int device = open("/dev/full", O_WRONLY);
        if (device < 0 || dup2(device, STDOUT_FILENO) < 0) _exit(253);
    };
    struct Case {
        std::vector<std::string> args;
        std::function<void()> prepare;
        std::string err;
    } cases[] = {
        {{"-o", "-", picturePath}, closed, "standard output: standard output is closed"},
        {{"-o", "-", picturePath}, full, "standard output: disk full"},
        {{"--help"}, full, "the help to standard output: disk full"},
        {{"--version"}, full, "the version to standard output: disk full"},
        {{"--version"}, closed, "the version to standard output: standard output is closed"},
        {{"--list-options"}, full, "the option list to standard output: disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        Outcome outcome = RunChild(c.args, c.prepare);
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err, "pcx2grob: cannot write " + c.err + "\n");
    }
}

// A child that cannot have a private disk says so first on standard error and exits 254.
constexpr const char* NoPrivateDisk = "(no private disk)\n";

void MountOrGiveUp(const std::string& folder, int kib) {
    if (!MountPrivateTmpfs(folder, kib)) {
        std::fputs(NoPrivateDisk, stderr);
        _exit(254);
    }
}

// An old object in a folder that takes no new file, on a disk too small for the new one: the
// object is written in place, and when the disk fills up the old bytes are put back.
TEST_F(Pcx2GrobSafety, AnOldOutputThatCannotBeReplacedIsKeptWhenTheDiskFills) {
    const std::string big = dir.File("BIG.PCX", EncodePcx(TestPicture::FromRows({}, 640, 480, 0)));
    const std::string disk = dir.Dir("disk");
    const std::string output = disk + "/OUT.HP";
    const auto prepare = [&disk, &output] {
        MountOrGiveUp(disk, 16);
        const int old = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (old < 0 || write(old, "the good old object", 19) != 19) _exit(252);
        close(old);
        // No new entry in the folder, for root too.
        if (chmod(disk.c_str(), 0555) != 0 || !DropCapabilities()) _exit(253);
    };
    const auto after = [&disk, &output] {
        std::fprintf(stderr, "left: %s; %s\n", Entries(disk).c_str(), ReadHostFile(output).c_str());
    };
    Outcome outcome = RunChild({"-o", output, big}, prepare, after);
    if (outcome.err == NoPrivateDisk) GTEST_SKIP() << "no private mount on this system";
    EXPECT_EQ(outcome.how, "exit 1");
    EXPECT_EQ(outcome.err, "pcx2grob: cannot write " + output +
                               ": disk full\nleft: OUT.HP; the good old object\n");
}

// A new file where none can be made says why: a read-only file system, a folder without write
// permission, a --output-dir that is a file.
TEST_F(Pcx2GrobSafety, AnOutputThatCannotBeMadeSaysWhatStandsInTheWay) {
    const std::string disk = dir.Dir("disk");
    const auto readOnly = [&disk] {
        MountOrGiveUp(disk, 16);
        const int old = open((disk + "/OLD.HP").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (old < 0 || close(old) != 0 || !RemountReadOnly(disk)) _exit(253);
    };
    for (const char* name : {"NEW.HP", "OLD.HP"}) {
        SCOPED_TRACE(name);
        const std::string output = disk + "/" + name;
        Outcome outcome = RunChild({"-o", output, picturePath}, readOnly);
        if (outcome.err == NoPrivateDisk) GTEST_SKIP() << "no private mount on this system";
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err, "pcx2grob: cannot write " + output + ": read-only file system\n");
    }

    const std::string locked = dir.Dir("locked");
    const auto noPermission = [&locked] {
        if (chmod(locked.c_str(), 0555) != 0 || !DropCapabilities()) _exit(253);
    };
    Outcome denied = RunChild({"-o", locked + "/NEW.HP", picturePath}, noPermission);
    EXPECT_EQ(denied.how, "exit 1");
    EXPECT_EQ(denied.err, "pcx2grob: cannot write " + locked +
                              "/NEW.HP: access denied (the folder " + locked +
                              " cannot be written)\n");

    Outcome file = RunChild({"--output-dir", picturePath, picturePath});
    EXPECT_EQ(file.how, "exit 1");
    EXPECT_EQ(file.err, "pcx2grob: --output-dir " + picturePath + ": not a folder\n");
    Outcome missing = RunChild({"--output-dir", dir.path() + "/nope", picturePath});
    EXPECT_EQ(missing.err, "pcx2grob: --output-dir " + dir.path() + "/nope: no such folder\n");
}

// A PCX header claiming 16384 x 16384 colours, run-length coded, and `data` bytes after it.
std::string ClaimingPcx(std::size_t data) {
    std::string file(128, '\0');
    const std::pair<int, int> fields[] = {{8, 16383}, {10, 16383}, {66, 16384}, {68, 1}};
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[65] = 1;
    for (const auto& [at, value] : fields) {
        file[at] = static_cast<char>(value & 0xFF);
        file[at + 1] = static_cast<char>(value >> 8);
    }
    return file + std::string(data, '\0');
}

// Memory follows what a file holds: a header claiming 16384 x 16384 over two bytes of data is
// refused as cut short without its picture's memory; a picture that runs out of memory (a sparse
// file whose zeros are its data) fails alone and the run goes on. Under an address-space limit
// a little above what the process has.
TEST_F(Pcx2GrobSafety, MemoryIsTakenAsDataFillsItAndRunningOutFailsOnePicture) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's shadow memory takes no address-space limit";
#endif
    const std::string claim = dir.File("claim.pcx", ClaimingPcx(2));
    const std::string huge = dir.File("huge.pcx", ClaimingPcx(0));
    ASSERT_EQ(truncate(huge.c_str(), 300 << 20), 0);
    const std::string out = dir.Dir("out");
    const auto limited = [] {
        long size = 0;  // kB of address space now
        std::FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "VmSize: %ld", &size) == 1) break;
        if (status != nullptr) std::fclose(status);
        const rlimit limit{static_cast<rlim_t>(size + 64 * 1024) * 1024,
                           static_cast<rlim_t>(size + 64 * 1024) * 1024};
        if (size == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(253);
    };
    Outcome outcome = RunChild({"--output-dir", out, claim, huge, picturePath}, limited);
    EXPECT_EQ(outcome.how, "exit 1");
    const std::string expected = "pcx2grob: cannot read " + claim +
                                 ": the picture data ends in line 0 of lines 0..16383; the file "
                                 "is cut short (--partial converts what there is)\npcx2grob: "
                                 "cannot convert " +
                                 huge + ": out of memory (this process may use ";
    EXPECT_EQ(outcome.err.rfind(expected, 0), 0u) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(" MiB, the limit ulimit -v sets)\n")) << outcome.err;
    EXPECT_EQ(ReadHostFile(out + "/PIC.HP").rfind("%%HP: T(3)A(D)F(.);\r\nGROB 16 8 ", 0), 0u);
}

// A TIFF of 16-bit RGB, width x height black pixels in one strip compressed by deflate: a small
// file whose strip is the whole picture decoded.
std::string OneStripTiff(uint32_t width, uint32_t height) {
    z_stream zip{};
    EXPECT_EQ(deflateInit(&zip, 9), Z_OK);
    const std::vector<uint8_t> row(static_cast<std::size_t>(width) * 6, 0);
    std::string data;
    std::vector<uint8_t> out(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        zip.next_in = const_cast<uint8_t*>(row.data());
        zip.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        int status = Z_OK;
        do {
            zip.next_out = out.data();
            zip.avail_out = static_cast<uInt>(out.size());
            status = deflate(&zip, y < height ? Z_NO_FLUSH : Z_FINISH);
            data.append(reinterpret_cast<const char*>(out.data()), out.size() - zip.avail_out);
        } while (zip.avail_out == 0 || (y == height && status != Z_STREAM_END));
    }
    deflateEnd(&zip);
    // Header, then the first page's directory of 10 entries, then the three samples' bits.
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t bitsAt = 8 + 2 + 10 * 12 + 4;
    const uint32_t dataAt = bitsAt + 6;
    const Entry entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 3, bitsAt},
        {259, 3, 1, 8},     {262, 3, 1, 2},      {273, 4, 1, dataAt},
        {277, 3, 1, 3},     {278, 4, 1, height}, {279, 4, 1, static_cast<uint32_t>(data.size())},
        {284, 3, 1, 1},
    };
    std::string file = "II*";
    const auto put = [&file](uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) file += static_cast<char>(value >> (8 * b) & 0xFF);
    };
    file += '\0';
    put(8, 4);
    put(10, 2);
    for (const Entry& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(entry.count, 4);
        put(entry.value, entry.type == 3 && entry.count == 1 ? 2 : 4);
        if (entry.type == 3 && entry.count == 1) put(0, 2);
    }
    put(0, 4);
    for (int sample = 0; sample < 3; ++sample) put(16, 2);
    return file + data;
}

// Runs `prepare` with an address-space limit of `extraMiB` above what the child has.
void LimitMemory(long extraMiB) {
    long size = 0;  // kB of address space now
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmSize: %ld", &size) == 1) break;
    if (status != nullptr) std::fclose(status);
    const auto bytes = static_cast<rlim_t>(size + extraMiB * 1024) * 1024;
    const rlimit limit{bytes, bytes};
    if (size == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(253);
}

// A picture inside the pixel limit converts however its strips are laid out; a library's own cap
// and running out of memory say so and name the limit, never calling the picture bad.
TEST_F(Pcx2GrobSafety, APictureInsideTheLimitsIsNotRefusedForItsStripsAndMemoryFaultsNameTheLimit) {
    const std::string tiff = dir.File("wide.tif", OneStripTiff(16384, 4096));
    const std::string out = dir.Dir("out");
    // Its object is black throughout, which is warned of (-q).
    Outcome outcome = RunChild({"-q", "--fit", "131x64", "-o", out + "/wide.hp", tiff});
    EXPECT_EQ(outcome.how, "exit 0") << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadHostFile(out + "/wide.hp").rfind("%%HP: T(3)A(D)F(.);\r\nGROB 131 33 ", 0), 0u);
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's shadow memory takes no address-space limit";
#endif
    // A progressive JPEG's header claiming 16384 x 4096: libjpeg sets its coefficients aside.
    std::string claim = ReadHostFile(std::string(PICGROB_SOURCE_DIR) +
                                     "/tests/fixtures/formats/cjpeg-progressive-37x23.jpg");
    const std::size_t frame = claim.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    claim.replace(frame + 5, 4, std::string("\x10\x00\x40\x00", 4));
    const std::string jpeg = dir.File("claim.jpg", claim);
    for (const std::string& picture : {tiff, jpeg}) {
        SCOPED_TRACE(picture);
        outcome = RunChild({"--partial", "--fit", "131x64", "-o", out + "/limited.hp", picture},
                           [] { LimitMemory(160); });
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err.find("bad "), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(": out of memory (this process may use "), std::string::npos)
            << outcome.err;
        EXPECT_NE(outcome.err.find(" MiB, the limit ulimit -v sets)"), std::string::npos)
            << outcome.err;
    }
}

// Standard input takes memory as its picture needs it: a picture of any format followed by
// endless zeros is read to its end (or as far as its header's picture can take), under an
// address-space limit far below what reading on would take, and gives the object of its file.
TEST_F(Pcx2GrobSafety, StandardInputTakesMemoryAsItsPictureNeeds) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's shadow memory takes no address-space limit";
#endif
    const std::string fixtures = std::string(PICGROB_SOURCE_DIR) + "/tests/fixtures/";
    const char* const pictures[] = {
        "formats/cjpeg-baseline-33x17.jpg",        "formats/cjpeg-progressive-37x23.jpg",
        "png/imagemagick-rgba-33x17.png",          "png/netpbm-interlaced-33x17.png",
        "formats/imagemagick-animated-33x17.gif",  "formats/graphicsmagick-interlaced-37x23.gif",
        "formats/cwebp-lossy-33x17.webp",          "formats/img2webp-animated-37x23.webp",
        "formats/imagemagick-lzw-33x17.tif",       "formats/tiffcp-tiled-zip-33x17.tif",
        "formats/imagemagick-two-pages-33x17.tif", "formats/heif-enc-33x17.heic",
        "formats/imagemagick-37x23.avif",          "formats/netpbm-24-37x23.bmp",
        "formats/graphicsmagick-rle8-37x23.bmp",   "formats/netpbm-raw16-37x23.pgm",
        "formats/netpbm-plain-33x17.ppm",          "formats/netpbm-plain-33x17.pbm",
        "formats/ffmpeg-alpha-33x17.pam",
    };
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        const std::string picture = ReadHostFile(fixtures + name);
        const std::string piped = dir.path() + "/piped.hp";
        // -q: an animation's frames past the first are warned of.
        const Outcome outcome = RunChild({"-q", "-o", piped, "-"}, [&picture] {
            FeedStandardInputEndlessly(picture, std::string(1 << 16, '\0'));
            LimitMemory(256);
        });
        EXPECT_EQ(outcome.how, "exit 0") << outcome.err;
        EXPECT_EQ(outcome.err, "");
        const std::string file = dir.path() + "/file.hp";
        EXPECT_EQ(RunChild({"-o", file, fixtures + name}).how, "exit 0");
        EXPECT_EQ(ReadHostFile(piped), ReadHostFile(file));
    }
}

// The kernel's rule for protected links: in a sticky folder everyone may write, root follows
// only its own links and the folder owner's, never one another user planted.
TEST_F(Pcx2GrobSafety, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string shared = dir.Dir("shared");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string victim = dir.File("victim", "root's own file");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    // Each run refused, saying why: the link is named.
    const auto refused = [&](const std::string& link,
                             const std::vector<std::vector<std::string>>& runs) {
        for (const std::vector<std::string>& args : runs) {
            SCOPED_TRACE(args[0]);
            Outcome outcome = RunChild(args);
            EXPECT_EQ(outcome.how, "exit 1");
            EXPECT_NE(outcome.err.find(": " + link +
                                       " is a link another user made in a folder "
                                       "everyone may write: not followed\n"),
                      std::string::npos)
                << outcome.err;
        }
    };
    const std::string planted = shared + "/out.HP";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(lchown(planted.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    refused(planted,
            {{"-o", planted, picturePath}, {"--preview", planted, "--no-output", picturePath}});
    EXPECT_EQ(ReadHostFile(victim), "root's own file");
    struct stat info {};
    ASSERT_EQ(lstat(planted.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // Nor is one planted as a folder on the way to the output.
    const std::string rootOnly = dir.Dir("root-only");
    ASSERT_EQ(chmod(rootOnly.c_str(), 0700), 0);
    const std::string folderLink = shared + "/pics";
    ASSERT_EQ(symlink(rootOnly.c_str(), folderLink.c_str()), 0);
    ASSERT_EQ(lchown(folderLink.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    refused(folderLink, {{"-o", folderLink + "/out.HP", picturePath},
                         {"--output-dir", folderLink, picturePath},
                         {"--preview", folderLink + "/p.png", "--no-output", picturePath}});
    EXPECT_EQ(Entries(rootOnly), "");

    // Root's own link there is followed as it always is.
    const std::string own = shared + "/own.HP";
    ASSERT_EQ(symlink(victim.c_str(), own.c_str()), 0);
    EXPECT_EQ(RunChild({"-o", own, picturePath}).how, "exit 0");
    EXPECT_EQ(ReadHostFile(victim).rfind("%%HP: T(3)A(D)F(.);", 0), 0u);
}

// The names of the files opened in a folder while `run` runs, one a line, as inotify saw them.
// Changes are watched too, so that two opens with a change between are not taken for one.
std::string OpenedIn(const std::string& folder, const std::function<void()>& run) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_ATTRIB | IN_MODIFY) < 0)
        return "no inotify";
    run();
    std::string opened;
    alignas(inotify_event) char events[65536];
    ssize_t count = 0;
    while ((count = read(watch, events, sizeof events)) > 0) {
        for (char* at = events; at < events + count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && (event->mask & IN_OPEN) != 0)
                opened += std::string(event->name) + "\n";
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    return opened;
}

// A temporary file is opened once, when it is made, and written through that handle only: never
// opened again by its name, which another user could have swapped for a link by then.
TEST_F(Pcx2GrobSafety, ATemporaryFileIsWrittenOnlyThroughTheHandleThatMadeIt) {
    const std::string out = dir.Dir("out");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--preview", out + "/p.png", "--no-output", picturePath},
          std::vector<std::string>{"-o", out + "/o.HP", picturePath}}) {
        SCOPED_TRACE(args[1]);
        const std::string name = args[1].substr(out.size() + 1);
        dir.File("out/" + name, "an older file");  // its mode is given to the new one
        const std::string opened =
            OpenedIn(out, [&args] { EXPECT_EQ(RunChild(args).how, "exit 0"); });
        const std::string temporary = "." + name + "-";
        std::size_t opens = 0;
        for (std::size_t at = opened.find(temporary); at != std::string::npos;
             at = opened.find(temporary, at + 1))
            ++opens;
        EXPECT_EQ(opens, 1u) << opened;
    }
}

// SIGINT, SIGTERM or SIGHUP while a large object is written: the temporary file goes, the old
// object stays. The signal is sent as soon as the temporary file appears. So too when several
// workers write at once: every temporary file goes, each object is the old or the whole new one.
TEST_F(Pcx2GrobSafety, ASignalWhileWritingLeavesNoTemporaryFileAndTheOldObject) {
    const std::vector<uint8_t> bigPicture = EncodePcx(TestPicture::FromRows({}, 4096, 4096, 0));
    const std::string one = dir.Dir("one");
    const std::string four = dir.Dir("four");
    struct SignalCase {
        std::string out;                 // the folder written
        std::vector<std::string> names;  // of the pictures, each written to OUT/NAME.HP
        std::vector<std::string> options;
    };
    const SignalCase cases[] = {
        {one, {"BIG"}, {"-o", one + "/BIG.HP"}},
        {four, {"B0", "B1", "B2", "B3"}, {"-j", "4", "--output-dir", four}},
    };
    for (const SignalCase& c : cases) {
        const std::string& out = c.out;
        std::vector<std::string> args = c.options;
        std::string outputs;
        for (const std::string& name : c.names) {
            args.push_back(dir.File(name + ".PCX", bigPicture));
            outputs += (outputs.empty() ? "" : " ") + name + ".HP";
        }
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(outputs + ", signal " + std::to_string(signal));
            bool caught = false;  // the signal came while an object was written
            for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
                for (const std::string& name : c.names)
                    dir.File(out.substr(dir.path().size() + 1) + "/" + name + ".HP",
                             "the good old object");
                const int watch = inotify_init1(IN_CLOEXEC);
                ASSERT_GE(inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
                const pid_t child = fork();
                if (child == 0) {
                    const rlimit noCore{0, 0};  // SIGQUIT would leave a core file
                    setrlimit(RLIMIT_CORE, &noCore);
                    std::vector<std::string> line = {"pcx2grob"};
                    line.insert(line.end(), args.begin(), args.end());
                    std::vector<char*> argv;
                    for (std::string& arg : line) argv.push_back(arg.data());
                    argv.push_back(nullptr);
                    _exit(RunPcx2Grob(static_cast<int>(line.size()), argv.data()));
                }
                alignas(inotify_event) char event[4096];
                if (read(watch, event, sizeof event) > 0) kill(child, signal);
                close(watch);
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                EXPECT_EQ(Entries(out), outputs);
                bool kept = false;
                for (const std::string& name : c.names) {
                    const std::string left = ReadHostFile(out + "/" + name + ".HP");
                    kept = kept || left == "the good old object";
                    // Else the signal came once the new object was in place, complete.
                    if (left != "the good old object") {
                        EXPECT_EQ(left.size(), 36u + 4096 * 1024) << left.substr(0, 40);
                    }
                }
                caught = WIFSIGNALED(status) && WTERMSIG(status) == signal && kept;
            }
            EXPECT_TRUE(caught) << "the writes always ended before the signal came";
        }
    }
}

}  // namespace

// A picture file that another program cuts shorter while it is mapped: the pages past its new end
// read as zeros rather than ending the run with SIGBUS (which would leave the temporary output
// behind), and the input says it changed, so its object is refused.
TEST_F(Pcx2GrobSafety, APictureCutShorterWhileItIsReadIsToldChangedNotACrash) {
    const std::string path =
        dir.File("BIG.PCX", EncodePcx(TestPicture::FromRows({}, 640, 480, 15)));
    InputFile input;
    std::string reason;
    ASSERT_TRUE(ReadInputFile(path, input, reason)) << reason;
    ASSERT_GT(input.Size(), 4096u);  // a page past the one the cut leaves
    EXPECT_FALSE(input.Changed());
    ASSERT_EQ(truncate(path.c_str(), 128), 0);
    EXPECT_EQ(input.Data()[input.Size() - 1], 0);
    EXPECT_TRUE(input.Changed());
}
