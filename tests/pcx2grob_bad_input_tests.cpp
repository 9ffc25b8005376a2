// pcx2grob_bad_input_tests.cpp — pcx2grob on pictures it cannot take: files cut short, headers
// it cannot read, a folder, a file the user may not read. Each run is made in a child
// process, so a crash shows as one and the unreadable file can be tried as an ordinary user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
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

// What pcx2grob says of each of the shared bad pictures that it refuses; a picture cut short is
// refused naming the line where its data ends, unless --partial asks for what there is.
std::string ConverterReason(const bad_pictures::Case& c) {
    const std::string layouts =
        " is not a PCX layout (1 bit in 1 to 4 planes, 2, 4 or 8 bits in 1 plane, 8 bits in 3 or 4 "
        "planes are)";
    const std::map<std::string, std::string> reasons = {
        {"empty file", "the file is empty"},
        {"cut inside the header",
         "too short for a PCX picture (100 bytes, the header alone takes 128)"},
        {"header one byte short",
         "too short for a PCX picture (127 bytes, the header alone takes 128)"},
        {"cut inside the data",
         "the picture data ends in line 203 of lines 0..479; the file is cut short (--partial "
         "converts what there is)"},
        {"cut between a run code and its value",
         "the picture data ends in line 49 of lines 0..479; the file is cut short (--partial "
         "converts what there is)"},
        {"NPlanes 0", "1 bit per pixel in 0 planes" + layouts},
        {"NPlanes 5", "1 bit per pixel in 5 planes" + layouts},
        {"NPlanes 255", "1 bit per pixel in 255 planes" + layouts},
        {"BytesPerLine 0", "BytesPerLine 0 is too small for 640 pixels of 1 bit (80 are needed)"},
        {"BytesPerLine -1", "BytesPerLine -1 is too small for 640 pixels of 1 bit (80 are needed)"},
        // Lines padded past 80 bytes are a picture like any other: these are cut short.
        {"BytesPerLine 82",
         "the picture data ends in line 3 of lines 0..479; the file is cut short (--partial "
         "converts what there is)"},
        {"BytesPerLine 32767",
         "the picture data ends in line 0 of lines 0..479; the file is cut short (--partial "
         "converts what there is)"},
        {"Ymax below Ymin", "Ymin 10 and Ymax 9 give a height of 0 lines (1 to 16384 are read)"},
        {"Ymin -32768 and Ymax 32767 (65,536 lines)",
         "Ymin -32768 and Ymax 32767 give a height of 65536 lines (1 to 16384 are read)"},
        {"Ymax 99,999 for 100,000 lines",
         "Ymin 0 and Ymax -31073 give a height of -31072 lines (1 to 16384 are read)"},
        {"100,000 lines of data under a 32,767-line header",
         "Ymin 0 and Ymax 32766 give a height of 32767 lines (1 to 16384 are read)"},
    };
    auto found = reasons.find(c.name);
    return found == reasons.end() ? "(no reason listed for " + c.name + ")" : found->second;
}

TEST(Pcx2GrobBadInput, EachIsRefusedSayingWhyOrWithPartialConvertedWithTheRestInColourZero) {
    for (const bad_pictures::Case& c : bad_pictures::Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string picture = dir.File("BAD.PCX", c.bytes);
        std::string output = dir.path() + "/BAD.HP";
        Outcome outcome = RunConverter({"-o", output, picture});
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err,
                  "pcx2grob: cannot read " + picture + ": " + ConverterReason(c) + "\n");
        EXPECT_FALSE(Exists(output)) << "an output file was written";
        if (c.loads && outcome.err.find("cut short") != std::string::npos) {
            // The window program's picture: the rest colour 0, said on standard error.
            Outcome partial = RunConverter({"--partial", "-o", output, picture});
            EXPECT_EQ(partial.how, "exit 0") << partial.err;
            const std::string where = ConverterReason(c).substr(0, ConverterReason(c).find(';'));
            EXPECT_EQ(partial.err, "pcx2grob: warning: " + picture + ": " + where +
                                       "; the rest is taken as colour 0\n");
            EXPECT_TRUE(ReadHostFile(output) == WholeScreenGrob(c.colour))
                << "the output is not the picture with the rest in colour 0";
        }
    }
}

TEST(Pcx2GrobBadInput, AFolderOrAFileTheUserMayNotReadIsRefusedSayingWhich) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // nobody may walk it and write the output
    std::string folder = dir.Dir("FOLDER.PCX");
    std::string secret = dir.File("SECRET.PCX", bad_pictures::Picture({}, {}));
    ASSERT_EQ(chmod(secret.c_str(), 0200), 0);
    const std::pair<std::string, std::string> cases[] = {
        {folder, "is a folder, not a picture"},
        {secret, bad_pictures::AccessDenied},
    };
    for (const auto& [picture, why] : cases) {
        SCOPED_TRACE(picture);
        std::string output = dir.path() + "/OUT.HP";
        Outcome outcome = RunConverter({"-o", output, picture}, true);
        EXPECT_EQ(outcome.how, "exit 1");
        EXPECT_EQ(outcome.err, "pcx2grob: cannot read " + picture + ": " + why + "\n");
        EXPECT_FALSE(Exists(output)) << "an output file was written";
    }
}

}  // namespace
