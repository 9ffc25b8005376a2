// ConverterFiles.cpp — the converter's inputs and outputs on host files: bounded reads for any
// kind of input, outputs through the host-file module, and the messages of their faults.
#include "tools/pcx2grob/ConverterFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "calculator/Calculator.h"
#include "grob/Grob.h"
#include "picture/Picture.h"
#include "picture/PictureReader.h"

static_assert(GrobTextWidthLimit >= PictureSideLimit &&
                  GrobTextHeightLimit >= GrobMaxBitmaps * PictureSideLimit,
              "the ASCII form read holds every object written, of eight greys too");

namespace {

// Enough to tell a GROB file: the longest binary header and its letter.
constexpr std::size_t GrobStartBytes = [] {
    std::size_t most = 0;
    for (const Calculator* calculator : Calculators)
        most = std::max(most, calculator->binaryHeader.size() + 1);
    return most;
}();

// What an errno says, in the converter's words.
std::string ReasonOfErrno(int error) {
    switch (error) {
        case ENOENT:
            return "not found";
        case EACCES:
        case EPERM:
            return "access denied";
        case EISDIR:
            return "is a folder";
        case ENOTDIR:
            return "a part of the path is not a folder";
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case EFBIG:
            return "file too large for the file system or the file size limit";
        case EROFS:
            return "read-only file system";
        case ENXIO:
            return "a pipe that nobody reads";
        case EPIPE:
            return "the reading end of the pipe is closed";
        default:
            return std::strerror(error);
    }
}

// What a fault of the host-file module says, in the converter's words.
std::string ReasonOfFault(const HostFault& fault) {
    switch (fault.fault) {
        case FileFault::None:
            return {};
        case FileFault::FolderMissing:
            return "path not found";
        case FileFault::IsFolder:
            return "is a folder";
        case FileFault::NotRegular:
            return "not a file";
        case FileFault::Kept:
            return "it is the picture itself (the same file), which is never written over";
        case FileFault::SharedLink:
            return fault.path +
                   " is a link another user made in a folder everyone may write: not followed";
        case FileFault::CannotKeepOld:
            return "the folder " + fault.path +
                   " takes no new file, and the old file cannot be kept to put back after a "
                   "failure: left as it is";
        case FileFault::System:
            break;
    }
    if ((fault.error == EACCES || fault.error == EPERM) && IsHostFolder(fault.path))
        return "access denied (the folder " + fault.path + " cannot be written)";
    return ReasonOfErrno(fault.error);
}

// The reason of a failed open: a missing file is "path not found" when its folder is missing too.
std::string OpenFailure(int error, const std::string& path) {
    if (error == ENOENT && !IsHostFolder(FolderOf(path))) return "path not found";
    return ReasonOfErrno(error);
}

// A descriptor as messages name it.
std::string DescriptorName(int descriptor) {
    if (descriptor == STDOUT_FILENO) return "standard output";
    if (descriptor == STDERR_FILENO) return "standard error";
    return "descriptor " + std::to_string(descriptor);
}

// Whether the descriptor takes writing: open, not for reading only, and not one of the run's
// pictures (a descriptor appending to one).
bool CheckDescriptor(int descriptor, const KeptFiles& kept, std::string& reason) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1) {
        reason = DescriptorName(descriptor) +
                 (descriptor == STDOUT_FILENO ? " is closed" : " is not open");
        return false;
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
        reason = DescriptorName(descriptor) + " is open for reading only";
        return false;
    }
    struct stat info {};
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        std::find(kept.ids.begin(), kept.ids.end(), IdentityOfHandle(descriptor)) !=
            kept.ids.end()) {
        reason = ReasonOfFault(HostFault{FileFault::Kept, EACCES, {}});
        return false;
    }
    return true;
}

// Writes all the bytes on the descriptor; false with `reason`.
bool WriteDescriptor(int descriptor, std::string_view bytes, std::string& reason) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int error = count == 0 ? ENOSPC : errno;
            reason = error == EBADF ? DescriptorName(descriptor) +
                                          (descriptor == STDOUT_FILENO ? " is closed"
                                                                       : " is not open for writing")
                                    : ReasonOfErrno(error);
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// The file, pipe or socket an output reaches, for telling two outputs apart; unknown for a
// device, which takes any number of writers.
HostFileId OutputIdentity(const std::string& path, int descriptor) {
    struct stat info {};
    const int got = descriptor >= 0 ? fstat(descriptor, &info) : stat(path.c_str(), &info);
    if (got != 0 || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return {};
    return HostFileId{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// Reads the rest of a picture from a pipe or device in growing pieces, up to its byte limit or
// its end once the bytes tell it (what follows is not read, however long it goes on).
bool ReadPicture(int handle, std::size_t limit, std::vector<uint8_t>& bytes, bool& ended,
                 int& error) {
    constexpr std::size_t FirstPiece = 64 * 1024;
    ended = false;
    while (!ended && bytes.size() < limit) {
        const std::size_t wanted = std::min(limit, std::max(FirstPiece, 2 * bytes.size()));
        if (!ReadInto(handle, bytes, wanted, ended, error)) return false;
        if (const std::size_t end = PictureFileEnd(bytes.data(), bytes.size()); end > 0) {
            bytes.resize(std::min(end, bytes.size()));
            bytes.shrink_to_fit();
            return true;
        }
    }
    return true;
}

}  // namespace

bool ReadInputFile(const std::string& path, InputFile& input, std::string& reason) {
    input = InputFile{};
    // "-" is standard input, read as it comes and left open. Any other file is opened without
    // waiting: a FIFO that no one writes opens at once and then reads as empty.
    const bool standardInput = path == "-";
    if (standardInput && isatty(STDIN_FILENO)) {
        reason = "is a terminal, not a picture (pipe or redirect a picture into it)";
        return false;
    }
    const int handle = standardInput ? STDIN_FILENO : OpenForReading(path);
    if (handle < 0) {
        reason = OpenFailure(errno, path);
        return false;
    }
    auto done = [&] {
        if (!standardInput) close(handle);
    };
    struct stat info {};
    errno = 0;
    if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
        done();
        reason = standardInput && errno == EBADF ? "is closed" : "is a folder, not a picture";
        return false;
    }
    input.id = IdentityOfHandle(handle);

    bool ended = false;
    int error = 0;
    bool good =
        ReadInto(handle, input.bytes, std::max(GrobStartBytes, PictureStartBytes), ended, error);
    if (good) {
        const std::string_view start(reinterpret_cast<const char*>(input.bytes.data()),
                                     input.bytes.size());
        input.grob = StartsAsGrob(start);
        if (input.grob) {
            good = ended || ReadInto(handle, input.bytes, GrobFileLimit + 1, ended, error);
            if (good && input.bytes.size() > GrobFileLimit) {
                done();
                reason = "too large for a GROB file (more than " +
                         std::to_string(GrobFileLimit / (1024 * 1024)) + " MiB)";
                input.bytes = {};
                return false;
            }
        } else if (!ended) {
            const std::size_t limit = PictureByteLimit(input.bytes.data(), input.bytes.size());
            // A regular file is mapped up to its bound: its pages come as the decoder reaches
            // them and go once it has passed them, so the file is never held whole.
            const auto fileSize = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
            const std::size_t mapped = std::min(fileSize, limit);
            if (S_ISREG(info.st_mode) && mapped > input.bytes.size() &&
                lseek(handle, 0, SEEK_CUR) == static_cast<off_t>(input.bytes.size()) &&
                input.Map(handle, mapped)) {
                input.bytes = {};
            } else {
                good = ReadPicture(handle, limit, input.bytes, ended, error);
            }
        }
    }
    done();
    if (!good) {
        reason = ReasonOfErrno(error);
        input.bytes = {};
        return false;
    }
    return true;
}

bool WriteStandardOutput(std::string_view bytes, std::string& reason) {
    return WriteDescriptor(STDOUT_FILENO, bytes, reason);
}

int OutputDescriptor(const std::string& path) {
    return path == "-" ? STDOUT_FILENO : OwnDescriptorOf(path);
}

bool OneOutput(const std::string& first, const std::string& second) {
    const int firstDescriptor = OutputDescriptor(first);
    const int secondDescriptor = OutputDescriptor(second);
    if (firstDescriptor < 0 && secondDescriptor < 0) return OneWrittenFile(first, second);
    if (firstDescriptor == secondDescriptor) return true;
    return OutputIdentity(first, firstDescriptor) == OutputIdentity(second, secondDescriptor);
}

KeptFiles InputsOfRun(const std::vector<std::string>& names) {
    KeptFiles kept;
    for (const std::string& name : names) {
        if (name == "-") continue;
        if (const HostFileId id = IdentityOf(name); id.known) kept.ids.push_back(id);
        kept.paths.push_back(ComparablePath(name));
    }
    return kept;
}

bool CheckOutputFile(const std::string& path, const KeptFiles& kept, std::string& reason) {
    if (const int descriptor = OutputDescriptor(path); descriptor >= 0)
        return CheckDescriptor(descriptor, kept, reason);
    ReplacePlan plan;
    HostFault fault;
    if (PlanReplacement(path, kept, true, plan, fault)) return true;
    reason = ReasonOfFault(fault);
    return false;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, const KeptFiles& kept,
                     std::string& reason) {
    if (const int descriptor = OutputDescriptor(path); descriptor >= 0)
        return CheckDescriptor(descriptor, kept, reason) &&
               WriteDescriptor(descriptor, bytes, reason);
    ReplacePlan plan;
    HostFault fault;
    FileReplacement replacement;
    if (PlanReplacement(path, kept, true, plan, fault) && replacement.Begin(plan, fault) &&
        replacement.Write(bytes, fault) && replacement.Commit(fault))
        return true;
    reason = ReasonOfFault(fault);
    return false;
}

bool OutputWriter::Begin(const std::string& path, const KeptFiles& kept, std::string& reason) {
    descriptor_ = OutputDescriptor(path);
    if (descriptor_ >= 0) {
        atOnce_ = true;
        return CheckDescriptor(descriptor_, kept, reason);
    }
    ReplacePlan plan;
    HostFault fault;
    if (!PlanReplacement(path, kept, true, plan, fault)) {
        reason = ReasonOfFault(fault);
        return false;
    }
    atOnce_ = plan.way == WriteWay::Device;
    if (replacement_.Begin(plan, fault)) return true;
    reason = ReasonOfFault(fault);
    return false;
}

bool OutputWriter::Write(std::string_view bytes, std::string& reason) {
    if (descriptor_ >= 0) return WriteDescriptor(descriptor_, bytes, reason);
    HostFault fault;
    if (replacement_.Write(bytes, fault)) return true;
    reason = ReasonOfFault(fault);
    replacement_.Abandon();
    return false;
}

bool OutputWriter::Commit(std::string& reason) {
    if (descriptor_ >= 0) return true;
    HostFault fault;
    if (replacement_.Commit(fault)) return true;
    reason = ReasonOfFault(fault);
    return false;
}

InputFile::~InputFile() {
    Unmap();
}

InputFile::InputFile(InputFile&& other) noexcept {
    *this = std::move(other);
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this == &other) return *this;
    Unmap();
    bytes = std::move(other.bytes);
    id = other.id;
    grob = other.grob;
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    released_ = std::exchange(other.released_, 0);
    return *this;
}

namespace {

// The mapped inputs (one a thread that reads pictures), for the bus error handler: a page past
// the end of a file cut shorter while mapped faults with SIGBUS, and the handler puts zero pages
// in the rest of that mapping so the decoder reads on, and marks the input as changed.
struct BusWatch {
    std::atomic<uint8_t*> start{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> shrank{false};
};
constexpr int BusWatchCount = 512;
BusWatch busWatches[BusWatchCount];
static_assert(std::atomic<uint8_t*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the bus error handler reads them");

void OnBusError(int signal, siginfo_t* info, void*) {
    auto* at = static_cast<uint8_t*>(info->si_addr);
    for (BusWatch& watch : busWatches) {
        uint8_t* start = watch.start.load();
        const std::size_t size = watch.size.load();
        if (start == nullptr || at < start || at >= start + size) continue;
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        uint8_t* from = start + static_cast<std::size_t>(at - start) / page * page;
        if (mmap(from, static_cast<std::size_t>(start + size - from), PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            watch.shrank = true;
            return;
        }
        break;
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// The watch of the mapping at `start`, or nullptr.
BusWatch* WatchOf(const uint8_t* start) {
    if (start == nullptr) return nullptr;
    for (BusWatch& watch : busWatches)
        if (watch.start.load() == start) return &watch;
    return nullptr;
}

void WatchBusErrors() {
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    (void)installed;
}

}  // namespace

bool InputFile::Map(int handle, std::size_t size) {
    Unmap();
    WatchBusErrors();
    void* start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0);
    if (start == MAP_FAILED) return false;
    // A free watch taken; with none (more mappings at once than watches) the file is read.
    for (BusWatch& watch : busWatches) {
        // A free watch has no size, so the handler matches nothing in it until it is set.
        uint8_t* none = nullptr;
        if (!watch.start.compare_exchange_strong(none, static_cast<uint8_t*>(start))) continue;
        watch.shrank = false;
        watch.size = size;
        madvise(start, size, MADV_SEQUENTIAL);
        mapped_ = static_cast<uint8_t*>(start);
        mappedSize_ = size;
        released_ = 0;
        return true;
    }
    munmap(start, size);
    return false;
}

bool InputFile::Changed() const {
    const BusWatch* watch = WatchOf(mapped_);
    return watch != nullptr && watch->shrank.load();
}

void InputFile::Release(std::size_t offset) const {
    if (mapped_ == nullptr) return;
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A mebibyte at a time: each call costs a system call.
    const std::size_t upTo = std::min(offset, mappedSize_) / page * page;
    if (upTo < released_ + (std::size_t{1} << 20)) return;
    madvise(mapped_ + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

void InputFile::Unmap() {
    if (BusWatch* watch = WatchOf(mapped_); watch != nullptr) {
        watch->size = 0;
        watch->start = nullptr;
    }
    if (mapped_ != nullptr) munmap(mapped_, mappedSize_);
    mapped_ = nullptr;
    mappedSize_ = 0;
}
