// pcx2grob_send_tests.cpp — pcx2grob --send: its options' checks, objects written then sent in
// the form written (XModem: the binary form), GROB files sent as they are, several to a server,
// and a Ctrl+C to the running program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FarEnd.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tools/pcx2grob/Options.h"

namespace {

// A 131 x 64 picture with black diagonal bands on white, written as `name` in the folder.
std::string WritePicture(TempDir& dir, const std::string& name) {
    TestPicture picture;
    picture.width = 131;
    picture.height = 64;
    picture.pixels.assign(131 * 64, 15);
    StandardPalette(picture.palette);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 131; ++x) {
            if ((x + y) % 9 < 3) picture.at(x, y) = 0;
        }
    }
    return dir.File(name, EncodePcx(picture));
}

TEST(Pcx2GrobSendOptions, ChecksSayWhatIsWrong) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--protocol", "xmodem", "A.PCX"}, "--protocol needs --send"},
        {{"--server", "A.PCX"}, "--server needs --send"},
        {{"--no-output", "A.PCX"}, "--no-output needs --preview or --send"},
        {{"--send", "P", "--as", "2X", "A.PCX"},
         "--as 2X: the calculator takes names of letters and digits, a letter first"},
        {{"--send", "P", "--as", "", "A.PCX"}, "--as needs a NAME"},
        {{"--send", "P", "--baud", "19200", "A.PCX"}, "--baud wants 9600, 4800, 2400 or 1200"},
        {{"--send", "P", "--protocol", "ymodem", "A.PCX"}, "--protocol wants kermit or xmodem"},
        {{"--send", "P", "A.PCX", "B.PCX"},
         "--send to the calculator's RECV takes one object; with several, run SERVER on it and "
         "give --server"},
        {{"--send", "P", "--server", "--as", "X", "A.PCX", "B.PCX"},
         "--as names one object; with several, each goes by its own name"},
        {{"--send", "P", "--protocol", "xmodem", "A.PCX", "B.PCX"},
         "--protocol xmodem sends one object: XRECV takes one"},
        {{"--send", "P", "--protocol", "xmodem", "--server", "A.PCX"},
         "--server is Kermit's: XRECV takes one object by XModem"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ConverterOutcome outcome = RunConverter(args);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.err, "pcx2grob: " + message + "\n" + TryHelpLine);
    }
}

class Pcx2GrobSendForms : public ::testing::TestWithParam<bool> {};

TEST_P(Pcx2GrobSendForms, WriteTheObjectThenSendItAsWrittenUnderThePicturesName) {
    const bool binary = GetParam();
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    const std::string picture = WritePicture(dir, "2-Cats.pcx");
    FarProcess receiver({"python3", StandIn, "kermit", line.far, dir.path() + "/in"}, dir.path());
    std::vector<std::string> args = {"--send", line.port, "-o", dir.path() + "/cat.hp", picture};
    if (binary) args.insert(args.begin(), "--binary");

    const ConverterOutcome outcome = RunConverter(args);

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "") << "quiet when standard error is no terminal";
    EXPECT_EQ(receiver.Wait(10), 0);
    const std::string written = ReadHostFile(dir.path() + "/cat.hp");
    EXPECT_EQ(written.rfind(binary ? "HPHP48-" : "%%HP", 0), 0u);
    EXPECT_EQ(ReadHostFile(dir.path() + "/in/Cats"), written);
}

INSTANTIATE_TEST_SUITE_P(AsciiAndBinary, Pcx2GrobSendForms, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Binary" : "Ascii"; });

// For the 49 family the object goes with its header, and --info says after it what the
// calculator's BYTES will show, as --info says of the file written.
TEST(Pcx2GrobSend, AnHp50gObjectGoesWithItsHeaderAndIsDescribedOnceSent) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    const std::string picture = WritePicture(dir, "Cats.pcx");
    FarProcess receiver({"python3", StandIn, "kermit", line.far, dir.path() + "/in"}, dir.path());
    const std::string file = dir.path() + "/cat.hp";

    const ConverterOutcome outcome = RunConverter(
        {"--calculator", "50g", "--binary", "--info", "--send", line.port, "-o", file, picture});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(receiver.Wait(10), 0);
    const std::string written = ReadHostFile(file);
    EXPECT_EQ(written.rfind("HPHP49-C", 0), 0u);
    EXPECT_EQ(ReadHostFile(dir.path() + "/in/Cats"), written);
    const ConverterOutcome info = RunConverter({"--info", file});
    ASSERT_EQ(info.out.rfind(file + ": binary, header \"HPHP49-\" letter C", 0), 0u) << info.out;
    EXPECT_EQ(outcome.err, "pcx2grob: Cats: " + info.out.substr(file.size() + 2));
}

TEST(Pcx2GrobSend, ByXModemSendsTheBinaryFormOfAnAsciiObjectOrFile) {
    TempDir dir;
    const std::string picture = WritePicture(dir, "cat.pcx");
    ASSERT_EQ(RunConverter({"--binary", "-o", dir.path() + "/binary.hp", picture}).code, 0);
    ASSERT_EQ(RunConverter({"-o", dir.path() + "/ascii.hp", picture}).code, 0);
    std::string expected = ReadHostFile(dir.path() + "/binary.hp");
    expected.resize((expected.size() + 127) / 128 * 128, '\x1A');
    // The picture converted with --no-output, and the ASCII file given as it is.
    for (const std::string& input : {picture, dir.path() + "/ascii.hp"}) {
        SCOPED_TRACE(input);
        const std::string port = dir.path() + "/port";
        unlink((dir.path() + "/received").c_str());
        FarProcess receiver(
            {"socat", "pty,raw,echo=0,link=" + port, "SYSTEM:exec rx -X -b received,pipes"},
            dir.path());
        ASSERT_TRUE(AwaitPath(port));
        std::vector<std::string> args = {"--send", port, "--protocol", "xmodem", input};
        if (input == picture) args.insert(args.begin(), "--no-output");

        const ConverterOutcome outcome = RunConverter(args);

        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(receiver.Wait(10), 0);
        EXPECT_EQ(ReadHostFile(dir.path() + "/received"), expected);
        EXPECT_FALSE(input == picture && access((dir.path() + "/cat.HP").c_str(), F_OK) == 0)
            << "--no-output wrote a file";
    }
}

TEST(Pcx2GrobSend, SeveralObjectsGoToAServerAndEndIt) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    FarProcess server = FarKermit(dir, "serve.ksc", "server\nexit 0\n");
    const std::string picture = WritePicture(dir, "first.pcx");
    ASSERT_EQ(RunConverter({"--binary", "-o", dir.path() + "/second.hp", picture}).code, 0);

    const ConverterOutcome outcome = RunConverter(
        {"--send", line.port, "--server", "--no-output", picture, dir.path() + "/second.hp"});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(server.Wait(10), 0) << "the server was not ended";
    EXPECT_EQ(ReadHostFile(dir.path() + "/in/second"), ReadHostFile(dir.path() + "/second.hp"));
    ASSERT_EQ(RunConverter({"-o", dir.path() + "/first.hp", picture}).code, 0);
    EXPECT_EQ(ReadHostFile(dir.path() + "/in/first"), ReadHostFile(dir.path() + "/first.hp"));
}

TEST(Pcx2GrobSend, AGrobFileGoesUnderTheNameGivenAndFailuresAreStatusOne) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    const std::string picture = WritePicture(dir, "cat.pcx");
    const std::string object = dir.path() + "/cat.hp";
    ASSERT_EQ(RunConverter({"-o", object, picture}).code, 0);
    {
        FarProcess receiver({"python3", StandIn, "kermit", line.far, dir.path() + "/in"},
                            dir.path());
        const ConverterOutcome outcome =
            RunConverter({"--send", line.port, "--as", "Pic1", object});
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(receiver.Wait(10), 0);
        EXPECT_EQ(ReadHostFile(dir.path() + "/in/Pic1"), ReadHostFile(object));
    }
    const std::string noName = WritePicture(dir, "123.pcx");
    // Objects cut short would reach the calculator as they are: never sent.
    const std::string written = ReadHostFile(object);
    const std::string cutText = dir.File("cut.hp", written.substr(0, written.size() / 2));
    ASSERT_EQ(RunConverter({"--binary", "-o", dir.path() + "/bin.hp", picture}).code, 0);
    const std::string cutBinary =
        dir.File("cutbin.hp", ReadHostFile(dir.path() + "/bin.hp").substr(0, 40));
    const struct {
        std::vector<std::string> args;
        std::string said;
    } failures[] = {
        {{"--send", dir.path() + "/ttyNONE", object},
         "pcx2grob: cannot send to " + dir.path() + "/ttyNONE: no such port"},
        {{"--send", line.port, "--no-output", noName},
         "pcx2grob: cannot send " + noName + ": its name gives no name the calculator takes"},
        {{"--send", line.port, cutText}, "pcx2grob: cannot send " + cutText + ": "},
        {{"--send", line.port, cutBinary}, "pcx2grob: cannot send " + cutBinary + ": "},
        {{"--send", line.port, "--no-output", "--grey", object},
         "pcx2grob: " + object +
             " is a GROB file: only --grey, --greys, --calculator, --preview FILE.png, --scale, "
             "--send PORT, --protocol, --baud, --as, --server, --force, --jobs, --info and --quiet "
             "apply to it"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.said);
        const ConverterOutcome outcome = RunConverter(f.args);
        EXPECT_NE(outcome.code, 0);
        EXPECT_EQ(outcome.err.rfind(f.said, 0), 0u) << outcome.err;
    }
}

// Starts the real program under `timeout 30` with that standard input, its standard error into
// the file `errors`.
pid_t StartConverter(const std::vector<std::string>& args, const std::string& input,
                     const std::string& errors) {
    std::vector<std::string> words = {"timeout", "30",
                                      std::string(PICGROB_BINARY_DIR) + "/pcx2grob"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t program = fork();
    if (program == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return program;
}

int ExitCode(pid_t program) {
    int status = 0;
    if (waitpid(program, &status, 0) != program || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(Pcx2GrobSend, StandardInputsObjectGoesOnlyUnderAGivenName) {
    TempDir dir;
    LinePair line(dir);
    dir.Dir("in");
    const std::string picture = WritePicture(dir, "cat.pcx");
    const std::string errors = dir.path() + "/errors";

    EXPECT_EQ(ExitCode(StartConverter({"--send", line.port, "--no-output", "-"}, picture, errors)),
              1);
    EXPECT_EQ(ReadHostFile(errors),
              "pcx2grob: cannot send standard input's object: it has no name; give one with --as "
              "NAME\n");

    FarProcess receiver({"python3", StandIn, "kermit", line.far, dir.path() + "/in"}, dir.path());
    EXPECT_EQ(ExitCode(StartConverter({"--send", line.port, "--no-output", "--as", "Cat", "-"},
                                      picture, errors)),
              0)
        << ReadHostFile(errors);
    EXPECT_EQ(receiver.Wait(10), 0);
    ASSERT_EQ(RunConverter({"-o", dir.path() + "/cat.hp", picture}).code, 0);
    EXPECT_EQ(ReadHostFile(dir.path() + "/in/Cat"), ReadHostFile(dir.path() + "/cat.hp"));
}

// The real program, interrupted while it waits for the calculator, as Ctrl+C does.
TEST(Pcx2GrobSend, InterruptedEndsItsKermitAndSaysPressAttn) {
    TempDir dir;
    LinePair line(dir);
    const std::string picture = WritePicture(dir, "cat.pcx");
    const std::string errors = dir.path() + "/errors";
    const pid_t program =
        StartConverter({"--send", line.port, "--no-output", picture}, "/dev/null", errors);
    EXPECT_TRUE(AwaitKermits(line.port, 1)) << ReadHostFile(errors);
    // timeout passes the signal on to pcx2grob.
    kill(program, SIGINT);

    EXPECT_EQ(ExitCode(program), 1);
    const std::string said = ReadHostFile(errors);
    EXPECT_NE(said.find("pcx2grob: cannot send to " + line.port + ": sending cancelled"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("ATTN"), std::string::npos) << said;
    EXPECT_EQ(KermitsOn(line.port), 0);
}

// The names in a folder, sorted, joined by spaces.
std::string Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

// The real program, with its temporary files in `tmp`, ended by SIGQUIT (as Ctrl+\ sends it) or
// killed while its kermit starts or waits for the calculator: its kermit goes with it, and a
// work folder it could not remove, and the port's lock its kermit left, are removed by the next
// send.
TEST(Pcx2GrobSend, NoTransferOutlivesTheProgramHoweverItEnds) {
    TempDir dir;
    LinePair line(dir);
    const std::string picture = WritePicture(dir, "cat.pcx");
    const std::string tmp = dir.Dir("tmp");
    const std::string program = std::string(PICGROB_BINARY_DIR) + "/pcx2grob";
    const std::string errors = dir.path() + "/errors";
    char device[PATH_MAX];
    ASSERT_NE(realpath(line.port.c_str(), device), nullptr);
    const std::string portLock =
        "/var/lock/LCK.." + std::filesystem::path(device).filename().string();
    const auto start = [&](const std::vector<std::string>& args) {
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        const pid_t child = fork();
        if (child == 0) {
            setenv("TMPDIR", tmp.c_str(), 1);
            const int null = open("/dev/null", O_RDWR);
            const int said = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(null, 0);
            dup2(null, 1);
            dup2(said, 2);
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    };
    // Each signal sent as soon as the kermit runs, while it may still be starting; SIGKILL once
    // more when the kermit has locked the port.
    for (const auto& [signal, locked] :
         {std::pair{SIGQUIT, false}, std::pair{SIGKILL, false}, std::pair{SIGKILL, true}}) {
        SCOPED_TRACE(std::string(strsignal(signal)) + (locked ? ", port locked" : ""));
        const pid_t sender = start({"--send", line.port, "--no-output", picture});
        ASSERT_TRUE(AwaitKermits(line.port, 1)) << ReadHostFile(errors);
        if (locked) {
            ASSERT_TRUE(AwaitPath(portLock)) << portLock;
        }
        kill(sender, signal);
        int status = 0;
        ASSERT_EQ(waitpid(sender, &status, 0), sender);
        if (signal == SIGQUIT) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        }
        EXPECT_TRUE(AwaitKermits(line.port, 0)) << ReadHostFile(errors);
        if (signal == SIGKILL) {
            EXPECT_EQ(Entries(tmp).rfind("picgrob-send-", 0), 0u) << Entries(tmp);
            const pid_t next = start({"--send", dir.path() + "/ttyNONE", "--no-output", picture});
            ASSERT_EQ(waitpid(next, &status, 0), next);
            // Nor the lock its kermit took on the port, which would pass for the lock of any
            // process that comes to have that number.
            EXPECT_NE(access(portLock.c_str(), F_OK), 0) << portLock;
        }
        EXPECT_EQ(Entries(tmp), "");
    }
}

}  // namespace
