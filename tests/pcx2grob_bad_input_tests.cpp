// pcx2grob_bad_input_tests.cpp — pcx2grob on pictures it cannot take: files cut short, headers
// beyond the loader's limits, a folder, a file the user may not read. Each run is made in a child
// process, so a crash shows as one and the unreadable file can be tried as an ordinary user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/ScreenServices.h"
#include "tests/support/BadPictures.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"
#include "tools/pcx2grob/Pcx2Grob.h"

namespace {

struct Outcome {
    std::string how;  // "exit N", or how the child died
    std::string err;  // what it wrote on standard error
};

// Runs pcx2grob with these arguments in a child process, standard error caught, standard output
// dropped; as nobody when `ordinaryUser` and the tests run as root.
Outcome RunConverter(std::vector<std::string> args, bool ordinaryUser = false) {
    args.insert(args.begin(), "pcx2grob");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"no pipe", {}};
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (ordinaryUser && !BecomeOrdinaryUser()) _exit(250);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int code = RunPcx2Grob(static_cast<int>(args.size()), argv.data());
        std::fflush(stderr);
        _exit(code);
    }
    close(pipeEnds[1]);
    Outcome outcome;
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(pipeEnds[0], chunk, sizeof chunk)) > 0) outcome.err.append(chunk, count);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        outcome.how = "no child";
    else if (WIFEXITED(status))
        outcome.how = "exit " + std::to_string(WEXITSTATUS(status));
    else
        outcome.how = "died of signal " + std::to_string(WTERMSIG(status));
    return outcome;
}

// The monochrome GROB of the whole 640x480 screen whose pixels have these colours.
std::string WholeScreenGrob(const std::function<int(int, int)>& colour) {
    const char* hex = "0123456789ABCDEF";
    std::string grob = "%%HP: T(3)A(D)F(.);\r\nGROB 640 480 ";
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; x += 4) {
            int digit = 0;
            for (int k = 0; k < 4; ++k)
                if (colour(x + k, y) == 0) digit |= 1 << k;
            grob += hex[digit];
        }
    return grob;
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

TEST(Pcx2GrobBadInput, EachIsRefusedSayingWhyOrConvertedWithTheRestInColourZero) {
    for (const bad_pictures::Case& c : bad_pictures::Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string picture = dir.File("BAD.PCX", c.bytes);
        std::string output = dir.path() + "/BAD.HP";
        Outcome outcome = RunConverter({"-o", output, picture});
        if (c.loads) {
            EXPECT_EQ(outcome.how, "exit 0") << outcome.err;
            EXPECT_EQ(outcome.err, "");
            EXPECT_TRUE(ReadHostFile(output) == WholeScreenGrob(c.colour))
                << "the output is not the picture with the rest in colour 0";
        } else {
            EXPECT_EQ(outcome.how, "exit 1");
            EXPECT_EQ(outcome.err, "pcx2grob: cannot read " + picture + ": " + c.reason + "\n");
            EXPECT_FALSE(Exists(output)) << "an output file was written";
        }
    }
}

TEST(Pcx2GrobBadInput, AFolderOrAFileTheUserMayNotReadIsRefusedAsAccessDenied) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // nobody may walk it and write the output
    std::string folder = dir.Dir("FOLDER.PCX");
    std::string secret = dir.File("SECRET.PCX", bad_pictures::Picture({}, {}));
    ASSERT_EQ(chmod(secret.c_str(), 0200), 0);
    for (const std::string& picture : {folder, secret}) {
        SCOPED_TRACE(picture);
        std::string output = dir.path() + "/OUT.HP";
        Outcome outcome = RunConverter({"-o", output, picture}, true);
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err,
                  "pcx2grob: cannot read " + picture + ": " + bad_pictures::AccessDenied + "\n");
        EXPECT_FALSE(Exists(output)) << "an output file was written";
    }
}

}  // namespace
