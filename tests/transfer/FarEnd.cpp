// FarEnd.cpp — the far end's processes of the line tests.
#include "FarEnd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

const std::string StandIn = std::string(PICGROB_SOURCE_DIR) + "/tests/transfer/hp48_standin.py";

namespace {

// The far end's C-Kermit set as the HP 48 is (FarKermit).
const std::string Hp48Settings =
    "set carrier-watch off\nset line far\nset speed 9600\nset flow none\nset parity none\n"
    "set receive packet-length 94\nset block-check 3\nset receive control-prefix 35\n"
    "set receive timeout 10\nset file type binary\nset transfer mode manual\n"
    "set file names literal\nset file collision overwrite\nlog packets received.log\n"
    "cd in\n";

}  // namespace

FarProcess::FarProcess(const std::vector<std::string>& command, const std::string& folder) {
    std::vector<std::string> words{"timeout", "60"};
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid_, pid_);
}

FarProcess::~FarProcess() {
    if (pid_ <= 0 || ended_) return;
    kill(-pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

int FarProcess::Wait(int seconds) {
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

FarProcess FarKermit(TempDir& dir, const std::string& script, const std::string& commands) {
    dir.File(script, Hp48Settings + commands);
    return FarProcess({"kermit", "-Y", "-B", "-C", "take " + script}, dir.path());
}

bool AwaitPath(const std::string& path) {
    for (int i = 0; i < 250; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

LinePair::LinePair(const TempDir& dir)
    : port(dir.path() + "/port"),
      far(dir.path() + "/far"),
      socat({"socat", "pty,raw,echo=0,link=" + port, "pty,raw,echo=0,link=" + far}, dir.path()) {
    EXPECT_TRUE(AwaitPath(port) && AwaitPath(far)) << "socat made no pseudo-terminals";
}

int KermitsOn(const std::string& port) {
    const std::string variable = "PICGROB_PORT=" + port;
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream name(entry.path() / "comm");
        std::string comm;
        if (!(name >> comm) || comm != "kermit") continue;
        std::ifstream environment(entry.path() / "environ", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(environment)),
                               std::istreambuf_iterator<char>());
        for (std::size_t at = 0; at < text.size(); at = text.find('\0', at) + 1) {
            if (text.compare(at, variable.size() + 1, variable + '\0') == 0) ++count;
            if (text.find('\0', at) == std::string::npos) break;
        }
    }
    return count;
}

bool AwaitKermits(const std::string& port, int count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (KermitsOn(port) != count) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
