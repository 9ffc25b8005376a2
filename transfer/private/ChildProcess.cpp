// ChildProcess.cpp — fork and exec of one transfer program, ended with us, a poll loop over its
// output, our signals and the clock, and the end of its process group.
#include "transfer/private/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr std::size_t OutputKept = 64 * 1024;
constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t signalWriteEnd = -1;

void NoteSignal(int) {
    const int saved = errno;
    const int fd = signalWriteEnd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
    errno = saved;
}

// Catches the cancel signals for as long as it lives, giving back the earlier handlers after.
class SignalCatch {
public:
    SignalCatch() {
        if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            pipe_[0] = pipe_[1] = -1;
            return;
        }
        signalWriteEnd = pipe_[1];
        struct sigaction action {};
        action.sa_handler = NoteSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(CaughtSignals); ++i) {
            sigaction(CaughtSignals[i], &action, &earlier_[i]);
        }
    }
    ~SignalCatch() {
        if (pipe_[0] < 0) return;
        for (std::size_t i = 0; i < std::size(CaughtSignals); ++i) {
            sigaction(CaughtSignals[i], &earlier_[i], nullptr);
        }
        signalWriteEnd = -1;
        close(pipe_[0]);
        close(pipe_[1]);
    }
    SignalCatch(const SignalCatch&) = delete;
    SignalCatch& operator=(const SignalCatch&) = delete;
    int readEnd() const { return pipe_[0]; }

private:
    int pipe_[2] = {-1, -1};
    struct sigaction earlier_[std::size(CaughtSignals)]{};
};

void Keep(std::string& kept, std::string_view piece) {
    kept.append(piece);
    if (kept.size() > OutputKept) kept.erase(0, kept.size() - OutputKept);
}

// Reads what is waiting on the non-blocking pipe; false at its end.
bool ReadPipe(int fd, ChildResult& result, const std::function<void(std::string_view)>& onOutput) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            const std::string_view piece(buffer, static_cast<std::size_t>(got));
            Keep(result.output, piece);
            if (onOutput) onOutput(piece);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Ends the child's whole group: SIGTERM, and SIGKILL when it is still there after two seconds.
void EndGroup(pid_t child) {
    kill(-child, SIGTERM);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (waitpid(child, &status, WNOHANG) == child) return;
        usleep(20 * 1000);
    }
    kill(-child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

ChildResult RunChild(const ChildCommand& command, int seconds,
                     const std::function<void(std::string_view)>& onOutput,
                     const std::function<bool()>& onTick) {
    ChildResult result;
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    std::vector<std::string> argumentText{command.program};
    argumentText.insert(argumentText.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argumentText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentText = command.environment;
    for (char** e = environ; *e != nullptr; ++e) environmentText.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environmentText) envp.push_back(e.data());
    envp.push_back(nullptr);

    const int nullDevice = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    if (nullDevice < 0 || pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
        result.error = std::string("cannot start a program: ") + std::strerror(errno);
        for (int fd : {nullDevice, outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]}) {
            if (fd >= 0) close(fd);
        }
        return result;
    }
    const int childInput = command.input >= 0 ? command.input : nullDevice;
    const int childOutput = command.output >= 0 ? command.output : outputPipe[1];

    SignalCatch signals;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The child is ended with us, however we end (killed too): a transfer never goes on
        // without the program that started it.
        prctl(PR_SET_PDEATHSIG, command.deathSignal);
        if (getppid() != parent) _exit(127);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        for (int s : CaughtSignals) sigaction(s, &standard, nullptr);
        sigaction(SIGPIPE, &standard, nullptr);
        setpgid(0, 0);
        int failure = 0;
        if (chdir(command.folder.c_str()) != 0 || dup2(childInput, 0) < 0 ||
            dup2(childOutput, 1) < 0 || dup2(outputPipe[1], 2) < 0) {
            failure = errno;
        } else {
            execve(argv[0], argv.data(), envp.data());
            failure = errno;
        }
        [[maybe_unused]] ssize_t ignored = write(errorPipe[1], &failure, sizeof failure);
        _exit(127);
    }
    close(nullDevice);
    close(outputPipe[1]);
    close(errorPipe[1]);
    if (child < 0) {
        result.error = std::string("cannot start ") + command.program + ": " + std::strerror(errno);
        close(outputPipe[0]);
        close(errorPipe[0]);
        return result;
    }
    setpgid(child, child);  // also here, so the group exists before we could signal it
    if (command.started) command.started(child);

    int startError = 0;
    ssize_t got = 0;
    while ((got = read(errorPipe[0], &startError, sizeof startError)) < 0 && errno == EINTR) {
    }
    close(errorPipe[0]);
    int status = 0;
    if (got == static_cast<ssize_t>(sizeof startError)) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        close(outputPipe[0]);
        result.error = "cannot run " + command.program + ": " + std::strerror(startError);
        return result;
    }

    fcntl(outputPipe[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool pipeOpen = true;
    for (;;) {
        pollfd watched[2] = {{signals.readEnd(), POLLIN, 0}, {outputPipe[0], POLLIN, 0}};
        poll(watched, pipeOpen ? 2 : 1, 100);
        if (pipeOpen && watched[1].revents != 0) {
            pipeOpen = ReadPipe(outputPipe[0], result, onOutput);
        }
        const bool goOn = !onTick || onTick();
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (pipeOpen) ReadPipe(outputPipe[0], result, onOutput);
            if (WIFEXITED(status)) {
                result.end = ChildEnd::Exited;
                result.status = WEXITSTATUS(status);
            } else {
                result.end = ChildEnd::Signalled;
                result.status = WTERMSIG(status);
            }
            break;
        }
        char noted = 0;
        if (signals.readEnd() >= 0 && read(signals.readEnd(), &noted, 1) == 1) {
            EndGroup(child);
            result.end = ChildEnd::Cancelled;
            break;
        }
        if (!goOn || std::chrono::steady_clock::now() >= deadline) {
            EndGroup(child);
            result.end = ChildEnd::TimedOut;
            break;
        }
    }
    if (pipeOpen) ReadPipe(outputPipe[0], result, onOutput);
    close(outputPipe[0]);
    // A cancel that came while the child was ending still cancels: the transfer did not finish
    // as the user wanted.
    char noted = 0;
    if (result.end == ChildEnd::Exited && signals.readEnd() >= 0 &&
        read(signals.readEnd(), &noted, 1) == 1) {
        result.end = ChildEnd::Cancelled;
    }
    return result;
}
