// Transfer.cpp — one send to the calculator: the objects written to a private folder, the port
// checked, the child program run under our timer, and its end told as the user needs it.
#include "transfer/Transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "transfer/private/ChildProcess.h"
#include "transfer/private/KermitSession.h"
#include "transfer/private/SerialPort.h"

namespace {

// Kermit with every control character prefixed may take two characters a byte, and packets
// and acknowledgements add a fifth; ten bits a character on the line.
constexpr int LineCharactersPerByteTimesTwo = 5;
// Added once to every time limit, on top of the answer time and the doubled line time.
constexpr int MarginSeconds = 5;

const char* const KermitPackage = "ckermit";
const char* const XModemPackage = "lrzsz";

constexpr const char* WorkFolderPrefix = "picgrob-send-";
constexpr const char* WorkLockName = "lock";  // held by the run that uses the folder
constexpr int UnlockedFolderSeconds = 60;     // a folder without its lock yet, or from a run before
// The kermit's process id and the lock file of its port, one a line: a killed run's kermit is
// killed with it and leaves its lock, which the next run removes with the folder.
constexpr const char* KermitNoteName = "kermit";

// Removes a work folder of ours, `name` in the folder `parent`: the files in it, then itself.
void RemoveWorkFolder(int parent, const char* name) {
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    if (DIR* entries = fdopendir(folder)) {
        while (const dirent* entry = readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(folder, entry->d_name, 0);
        }
        closedir(entries);
    } else {
        close(folder);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// The text of the file `name` in the folder, at most a few hundred bytes.
std::string ReadSmallFile(int folder, const char* name) {
    std::string text;
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) text.assign(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// Removes the port's lock file that the killed run's kermit left (KermitNoteName), when it still
// names that kermit: another process may come to have its number, and the lock would pass for
// that one's.
void RemoveKermitLock(int folder) {
    const std::string note = ReadSmallFile(folder, KermitNoteName);
    const std::size_t end = note.find('\n');
    if (end == std::string::npos) return;
    const long kermit = std::strtol(note.c_str(), nullptr, 10);
    const std::string lock = note.substr(end + 1, note.find('\n', end + 1) - end - 1);
    // Only a lock file of the lock folder itself: "/var/lock/LCK.." and a device's name.
    const std::string lockFiles = LockFilePath("");
    if (kermit <= 0 || lock.rfind(lockFiles, 0) != 0 ||
        lock.find('/', lockFiles.size()) != std::string::npos)
        return;
    const std::size_t slash = lock.rfind('/');
    const int folderOfLock =
        open(lock.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderOfLock < 0) return;
    const std::string name = lock.substr(slash + 1);
    if (std::strtol(ReadSmallFile(folderOfLock, name.c_str()).c_str(), nullptr, 10) == kermit)
        unlinkat(folderOfLock, name.c_str(), 0);
    close(folderOfLock);
}

// Removes the work folders that runs of this user left when they were killed: those whose lock no
// live run holds (a lock goes with its process, however it ends), and the port's lock their
// kermit left.
void RemoveAbandonedWorkFolders(const std::string& tmp) {
    const int parent = open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    DIR* entries = fdopendir(parent);
    if (entries == nullptr) {
        close(parent);
        return;
    }
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::vector<std::string> abandoned;
    while (const dirent* entry = readdir(entries)) {
        if (std::strncmp(entry->d_name, WorkFolderPrefix, std::strlen(WorkFolderPrefix)) != 0)
            continue;
        struct stat info {};
        if (fstatat(parent, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
            continue;
        const int folder =
            openat(parent, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        const int lock = openat(folder, WorkLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        const bool gone = lock >= 0
                              ? flock(lock, LOCK_EX | LOCK_NB) == 0
                              : errno == ENOENT && now - info.st_mtime > UnlockedFolderSeconds;
        if (lock >= 0) close(lock);
        if (gone) {
            RemoveKermitLock(folder);
            abandoned.emplace_back(entry->d_name);
        }
        close(folder);
    }
    for (const std::string& name : abandoned) RemoveWorkFolder(parent, name.c_str());
    closedir(entries);
}

// A folder of our own for the files the child reads, removed with them; locked while it is ours,
// so that the next run can tell it from a killed run's.
class WorkFolder {
public:
    bool Make(std::string& reason) {
        const char* tmp = std::getenv("TMPDIR");
        const std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        RemoveAbandonedWorkFolders(parent);
        std::string pattern = parent + "/" + WorkFolderPrefix + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            reason = "cannot make a temporary folder for the transfer: " +
                     std::string(std::strerror(errno));
            return false;
        }
        path_ = pattern;
        // The lock is taken under another name and then put in place, so that it is never seen
        // unlocked.
        const std::string taking = path_ + "/" + WorkLockName + ".new";
        lock_ = open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (lock_ >= 0 && flock(lock_, LOCK_EX) == 0 &&
            rename(taking.c_str(), (path_ + "/" + WorkLockName).c_str()) == 0) {
            names_.emplace_back(WorkLockName);
        } else {
            names_.push_back(std::string(WorkLockName) + ".new");
        }
        return true;
    }
    // Writes a file of that name in the folder; false with `reason`.
    bool Write(const std::string& name, std::string_view bytes, std::string& reason) {
        const std::string path = path_ + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool written = fd >= 0;
        std::size_t at = 0;
        while (written && at < bytes.size()) {
            const ssize_t put = write(fd, bytes.data() + at, bytes.size() - at);
            if (put < 0 && errno == EINTR) continue;
            written = put > 0;
            if (written) at += static_cast<std::size_t>(put);
        }
        if (fd >= 0 && close(fd) != 0) written = false;
        names_.push_back(name);
        if (!written)
            reason =
                "cannot write the object for the transfer: " + std::string(std::strerror(errno));
        return written;
    }
    std::string Read(const std::string& name) const {
        std::string text;
        const int fd = open((path_ + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        close(fd);
        return text;
    }
    void Note(const std::string& name) { names_.push_back(name); }
    const std::string& path() const { return path_; }
    ~WorkFolder() {
        if (path_.empty()) return;
        for (const std::string& n : names_) unlink((path_ + "/" + n).c_str());
        rmdir(path_.c_str());
        if (lock_ >= 0) close(lock_);
    }
    WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

private:
    std::string path_;
    int lock_ = -1;
    std::vector<std::string> names_;
};

// The path as the child sees it from its own folder.
std::string AbsolutePath(const std::string& path) {
    // The child runs in the work folder, where a relative port path would lead elsewhere: "ttyS0"
    // given in /dev becomes "/dev/ttyS0". An empty path, or any path when the current folder can't
    // be told, comes back unchanged.
    if (path.empty() || path.front() == '/') return path;
    // With a null buffer getcwd allocates the text itself, hence the free below.
    char* here = getcwd(nullptr, 0);
    if (here == nullptr) return path;
    std::string absolute = std::string(here) + "/" + path;
    std::free(here);
    return absolute;
}

std::string MissingProgram(const char* program, const char* what, const char* package) {
    return std::string(what) + " is needed to send: the program `" + program +
           "` is not installed; it comes with Debian's " + package +
           " package (sudo apt-get install " + package + ")";
}

// The child's own lines, without C-Kermit's banner and our markers, joined by "; ".
std::string ProgramWords(const std::string& output) {
    std::string words;
    std::size_t start = 0;
    while (start < output.size()) {
        // Either character ends a line, so CR LF yields an empty line between them, which the
        // blank check below drops. "A\r\n  B\n" becomes "A; B".
        std::size_t end = output.find_first_of("\r\n", start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line.rfind(KermitMarker, 0) == 0 || line.find("Copyright (C)") != std::string::npos ||
            line.find("Trustees of Columbia") != std::string::npos ||
            line.find("Open Source 3-clause") != std::string::npos) {
            continue;
        }
        if (!words.empty()) words += "; ";
        words += line;
    }
    return words;
}

// What our script said about a name: "sent", "failed REASON" ...; the text after the word.
bool MarkerSaid(const std::string& output, const std::string& word, std::string& rest) {
    // Finds the first place where the marker, a space and the word stand together and takes the
    // rest of that line, trimmed of blanks and a final CR. With the word "failed PIC", a line
    // ending in "failed PIC no answer" gives "no answer". When nothing is found, rest keeps its
    // old value, so callers look at it only after true.
    const std::string key = std::string(KermitMarker) + " " + word;
    const std::size_t at = output.find(key);
    if (at == std::string::npos) return false;
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    rest = output.substr(at + key.size(), end - at - key.size());
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    return true;
}

std::string StartAdvice(const TransferRequest& request) {
    if (request.protocol == TransferProtocol::XModem) {
        return "type '" + request.objects.front().name + "' XRECV on the calculator" +
               (request.calculator == &Hp48 ? " (a 48G, 48G+ or 48GX)" : "");
    }
    return request.server ? "start SERVER on the calculator" : "start RECV on the calculator";
}

std::string LineAdvice(const TransferRequest& request) {
    return "check the cable and the calculator's IOPAR (" + std::to_string(request.baud) +
           " baud, parity 0, wire)";
}

std::string StoppedAdvice(const TransferRequest& request) {
    return request.protocol == TransferProtocol::Kermit
               ? "press ATTN (ON) on the calculator if it still waits"
               : "sx told the calculator to stop";
}

std::string ProgressText(const TransferProgress& p) {
    return std::to_string(p.done) + " of " + std::to_string(p.total) + " bytes of " + p.name;
}

TransferOutcome Failure(std::string message) {
    return {false, std::move(message)};
}

// The time since the calculator's last answer (or since the start, before the first): the
// transfer is given up on once it is longer than the time it may take to answer.
class AnswerWatch {
public:
    explicit AnswerWatch(int seconds) : seconds_(seconds) {}
    // The count of answers so far; a higher one than before is a new answer.
    void Answers(std::size_t count) {
        if (count <= answers_) return;
        answers_ = count;
        last_ = Clock::now();
    }
    // False once the calculator has been silent too long, and from then on.
    bool Waiting() {
        silent_ = silent_ || Clock::now() - last_ >= std::chrono::seconds(seconds_);
        return !silent_;
    }
    bool Silent() const { return silent_; }
    int Seconds() const { return seconds_; }

private:
    using Clock = std::chrono::steady_clock;
    int seconds_;
    std::size_t answers_ = 0;
    Clock::time_point last_ = Clock::now();
    bool silent_ = false;
};

// The outcome of a child that ended by our timer or a cancel, or by itself without success; with
// `silent`, the timer was the calculator's silence of `seconds`.
TransferOutcome Ended(const TransferRequest& request, const ChildResult& child, int seconds,
                      const TransferProgress& progress, bool anyAnswer, bool silent) {
    if (child.end == ChildEnd::Cancelled) {
        return Failure("sending cancelled" +
                       (anyAnswer ? " after " + ProgressText(progress) : std::string()) + ": " +
                       StoppedAdvice(request));
    }
    if (child.end == ChildEnd::TimedOut) {
        if (!anyAnswer) {
            return Failure("the calculator did not answer within " + std::to_string(seconds) +
                           " s: " + StartAdvice(request) + ", and " + LineAdvice(request));
        }
        return Failure("the calculator stopped answering after " + ProgressText(progress) + " (" +
                       (silent ? "no answer for " + std::to_string(seconds) + " s"
                               : std::to_string(seconds) + " s in all") +
                       "): " + StoppedAdvice(request) + "; " + LineAdvice(request) +
                       ", and send again");
    }
    if (child.end == ChildEnd::Signalled) {
        return Failure(request.protocol == TransferProtocol::Kermit
                           ? "kermit was ended by signal " + std::to_string(child.status)
                           : "sx was ended by signal " + std::to_string(child.status));
    }
    return Failure(child.error);
}

TransferOutcome SendKermit(const TransferRequest& request, WorkFolder& folder, int seconds) {
    const std::string program = FindProgram("kermit");
    if (program.empty()) return Failure(MissingProgram("kermit", "C-Kermit", KermitPackage));
    std::string reason;
    const int check = OpenSerialPort(request.port, reason);
    if (check < 0) return Failure(reason);
    close(check);

    std::vector<KermitFile> files;
    for (std::size_t i = 0; i < request.objects.size(); ++i) {
        const std::string file = "object" + std::to_string(i + 1);
        const auto& bytes = request.objects[i].bytes;
        if (!folder.Write(
                file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                reason)) {
            return Failure(reason);
        }
        files.push_back({file, request.objects[i].name});
    }
    const std::string script =
        KermitScript(files, {request.baud, request.server, request.answerSeconds});
    if (!folder.Write("send.ksc", script, reason)) return Failure(reason);
    folder.Note(std::string(KermitPacketLogName));

    ChildCommand command;
    command.program = program;
    command.arguments = {"-Y", "-B", "-C", "take send.ksc"};
    command.environment = {std::string(KermitPortVariable) + "=" + AbsolutePath(request.port)};
    command.folder = folder.path();
    // C-Kermit passes over SIGTERM and SIGHUP for moments while it starts, and a signal that
    // comes then is lost: the kermit of a killed pcx2grob would go on sending. Killed, it leaves
    // its port's lock file, which the next send removes (KermitNoteName).
    command.deathSignal = SIGKILL;
    const std::string portLock = LockFilePath(request.port);
    command.started = [&folder, &portLock](pid_t kermit) {
        std::string ignored;
        folder.Write(KermitNoteName, std::to_string(kermit) + "\n" + portLock + "\n", ignored);
    };

    KermitPacketLog log;
    std::size_t logRead = 0;
    TransferProgress progress;
    bool anyAnswer = false;
    AnswerWatch watch(request.answerSeconds + MarginSeconds);
    const auto follow = [&] {
        const std::string text = folder.Read(std::string(KermitPacketLogName));
        if (text.size() <= logRead) return;
        log.Feed(std::string_view(text).substr(logRead));
        logRead = text.size();
        anyAnswer = log.answered();
        watch.Answers(log.answers());
        if (log.file() < 0 || static_cast<std::size_t>(log.file()) >= request.objects.size())
            return;
        const TransferObject& object = request.objects[static_cast<std::size_t>(log.file())];
        const TransferProgress now{object.name, std::min(log.acknowledged(), object.bytes.size()),
                                   object.bytes.size()};
        if (now.name != progress.name || now.done != progress.done) {
            progress = now;
            if (request.progress) request.progress(progress);
        }
    };
    // C-Kermit gives up by its own retries after the answer time; the watch is there should it not.
    const ChildResult child = RunChild(command, seconds, nullptr, [&follow, &watch] {
        follow();
        return watch.Waiting();
    });
    follow();
    if (child.end != ChildEnd::Exited)
        return Ended(request, child, watch.Silent() ? watch.Seconds() : seconds, progress,
                     anyAnswer, watch.Silent());

    std::string said;
    if (child.status == KermitLineFailed) {
        const std::string words = ProgramWords(child.output);
        if (words.find("Locked by process") != std::string::npos) {
            return Failure(request.port + ": " + words +
                           ": another program (a Kermit, a terminal) has the port; end it, or "
                           "remove its lock in /var/lock when that process is gone");
        }
        return Failure(request.port + ": " + (words.empty() ? "can't open device" : words) +
                       ": check the port's name, and that you are in the dialout group");
    }
    for (const TransferObject& object : request.objects) {
        if (MarkerSaid(child.output, "failed " + object.name, said)) {
            const std::string kermitSaid = said.empty() ? std::string() : " (Kermit: " + said + ")";
            if (!anyAnswer) {
                return Failure("the calculator did not answer" + kermitSaid + ": " +
                               StartAdvice(request) + ", and " + LineAdvice(request));
            }
            std::string message = "Kermit could not send " + object.name + kermitSaid;
            if (progress.name == object.name) message += " after " + ProgressText(progress);
            return Failure(message + ": " + StoppedAdvice(request) + "; " + LineAdvice(request) +
                           ", and send again");
        }
        if (!MarkerSaid(child.output, "sent " + object.name, said)) {
            const std::string words = ProgramWords(child.output);
            return Failure("kermit ended (status " + std::to_string(child.status) + ") before " +
                           object.name + " was sent" + (words.empty() ? "" : ": " + words));
        }
    }
    if (child.status != 0) {
        return Failure("kermit ended with status " + std::to_string(child.status) + ": " +
                       ProgramWords(child.output));
    }
    TransferOutcome outcome{true, {}};
    if (request.server && MarkerSaid(child.output, "finish-failed", said)) {
        outcome.message = "sent, but the calculator did not leave SERVER" +
                          (said.empty() ? std::string() : " (" + said + ")") +
                          ": press ATTN (ON) on it";
    }
    return outcome;
}

// sx prints "Xmodem sectors/kbytes sent:   3/ 0k" as blocks go.
std::size_t XModemBlocksSent(const std::string& output) {
    // The count is printed again and again, so the last one is taken. strtoul skips the blanks and
    // stops at the slash: "   3/ 0k" gives 3. Without the key, or without digits after it, the
    // result is 0.
    const std::string key = "sectors/kbytes sent:";
    const std::size_t at = output.rfind(key);
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoul(output.c_str() + at + key.size(), nullptr, 10));
}

TransferOutcome SendXModem(const TransferRequest& request, WorkFolder& folder, int seconds) {
    if (request.objects.size() != 1) return Failure("XModem sends one object at a time");
    const std::string program = FindProgram("sx");
    if (program.empty()) return Failure(MissingProgram("sx", "XModem's sender", XModemPackage));
    std::string reason;
    const TransferObject& object = request.objects.front();
    if (!folder.Write("object",
                      std::string_view(reinterpret_cast<const char*>(object.bytes.data()),
                                       object.bytes.size()),
                      reason)) {
        return Failure(reason);
    }
    const int port = OpenSerialPort(request.port, reason);
    if (port < 0) return Failure(reason);
    PortLock lock;
    if (!lock.Take(request.port, reason)) {
        close(port);
        return Failure(request.port + ": " + reason +
                       ": another program (a Kermit, a terminal) has the port; end it, or remove "
                       "its lock in /var/lock when that process is gone");
    }
    if (!SetHp48Line(port, request.baud, reason)) {
        close(port);
        return Failure(request.port + ": " + reason);
    }

    ChildCommand command;
    command.program = program;
    command.arguments = {"-X", "-b", "object"};
    command.folder = folder.path();
    command.input = port;
    command.output = port;

    TransferProgress progress{object.name, 0, object.bytes.size()};
    std::string seen;
    bool anyAnswer = false;
    // sx waits for an answer as long as it is let: a calculator silent for the answer time, at
    // first or after a block, is given up on, however long the object would take on the line.
    AnswerWatch watch(request.answerSeconds);
    const auto follow = [&](std::string_view piece) {
        seen.append(piece);
        if (seen.size() > 4096) seen.erase(0, seen.size() - 4096);
        const std::size_t blocks = XModemBlocksSent(seen);
        const std::size_t done = std::min(blocks * 128, object.bytes.size());
        watch.Answers(blocks);
        if (blocks > 0) anyAnswer = true;
        if (done != progress.done) {
            progress.done = done;
            if (request.progress) request.progress(progress);
        }
    };
    const ChildResult child =
        RunChild(command, seconds, follow, [&watch] { return watch.Waiting(); });
    close(port);
    if (child.end != ChildEnd::Exited)
        return Ended(request, child, watch.Silent() ? watch.Seconds() : seconds, progress,
                     anyAnswer, watch.Silent());
    if (child.status != 0) {
        const std::string words = ProgramWords(child.output);
        return Failure(
            "sx could not send " + object.name + " (status " + std::to_string(child.status) +
            (words.empty() ? ""
                           : ": " + words.substr(words.size() > 200 ? words.size() - 200 : 0)) +
            "): " + StartAdvice(request) + ", and " + LineAdvice(request));
    }
    if (progress.done != progress.total) {
        progress.done = progress.total;
        if (request.progress) request.progress(progress);
    }
    return {true, {}};
}

// The calculator's line speeds, slowest first: "1200, 2400, 4800 or 9600".
std::string SpeedsText(const Calculator& calculator) {
    std::vector<int> speeds(calculator.speeds.begin(), calculator.speeds.end());
    std::sort(speeds.begin(), speeds.end());
    std::string text;
    for (std::size_t n = 0; n < speeds.size(); ++n) {
        if (n > 0) text += n + 1 == speeds.size() ? " or " : ", ";
        text += std::to_string(speeds[n]);
    }
    return text;
}

}  // namespace

bool IsCalculatorName(std::string_view name, const Calculator& calculator) {
    return calculator.takesName(name);
}

std::string CalculatorNameFrom(std::string_view fileName, const Calculator& calculator) {
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const std::size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
    // Each character the calculator takes at the end of what is kept.
    std::string name;
    for (char c : fileName) {
        name += c;
        if (!calculator.takesName(name)) name.pop_back();
    }
    return name;
}

bool IsSupportedBaud(int baud, const Calculator& calculator) {
    return RunsAtSpeed(calculator, baud);
}

int TransferTimeLimit(const TransferRequest& request, std::size_t bytes) {
    // Multiplied before halving, so that the factor of two and a half survives whole numbers. Each
    // object adds 200 characters for what is exchanged around its data.
    const std::size_t characters =
        bytes * LineCharactersPerByteTimesTwo / 2 + 200 * request.objects.size();
    // Ten bits a character, rounded up to whole seconds. One object of 1000 bytes at 9600 baud:
    // 2700 characters, 27000 bits, 3 s. The rate must not be 0, which SendToCalculator makes sure
    // of before calling.
    const std::size_t lineSeconds = (characters * 10 + static_cast<std::size_t>(request.baud) - 1) /
                                    static_cast<std::size_t>(request.baud);
    // The line time counts twice to leave room for repeated packets and pauses: the 3 s above give
    // the answer time plus 6 and 5 seconds.
    return request.answerSeconds + 2 * static_cast<int>(lineSeconds) + MarginSeconds;
}

TransferOutcome SendToCalculator(const TransferRequest& request) {
    if (request.objects.empty()) return Failure("nothing to send");
    const Calculator& calculator = *request.calculator;
    for (const TransferObject& object : request.objects) {
        if (!IsCalculatorName(object.name, calculator)) {
            return Failure("'" + object.name + "' is not a name the calculator takes");
        }
    }
    if (!IsSupportedBaud(request.baud, calculator)) {
        return Failure("the calculator's port runs at " + SpeedsText(calculator) + " baud");
    }
    if (!SpeaksProtocol(calculator, request.protocol)) {
        return Failure("the " + std::string(calculator.name) + " does not speak " +
                       (request.protocol == TransferProtocol::Kermit ? "Kermit" : "XModem"));
    }
    if (request.protocol == TransferProtocol::Kermit && !request.server &&
        request.objects.size() > 1) {
        return Failure("RECV takes one object: send several to the calculator's SERVER");
    }
    std::size_t bytes = 0;
    for (const TransferObject& object : request.objects) bytes += object.bytes.size();
    const int seconds = TransferTimeLimit(request, bytes);
    WorkFolder folder;
    std::string reason;
    if (!folder.Make(reason)) return Failure(reason);
    return request.protocol == TransferProtocol::Kermit ? SendKermit(request, folder, seconds)
                                                        : SendXModem(request, folder, seconds);
}
