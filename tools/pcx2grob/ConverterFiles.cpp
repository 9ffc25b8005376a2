// ConverterFiles.cpp — the converter's inputs and outputs on host files: a non-blocking open and
// bounded reads for any kind of input, temporary files renamed into place for every output.
#include "tools/pcx2grob/ConverterFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "picture/PcxPicture.h"
#include "tools/pcx2grob/GrobBinary.h"
#include "tools/pcx2grob/PictureInput.h"
#include "tools/pcx2grob/Preview.h"

namespace {

constexpr std::size_t GrobStartBytes = 8;               // enough to tell a GROB file ("HPHP48-E")
constexpr std::size_t PngHeaderBytes = 33;              // signature and the IHDR chunk
constexpr std::size_t PcxPaletteBytes = 769;            // the 0Ch marker and 256 colours at the end
constexpr std::size_t PngChunkRoom = 16 * 1024 * 1024;  // text, profiles and other chunks
constexpr std::size_t ReadBlock = 65536;
constexpr std::size_t MaxTemporaryBase = 200;  // bytes of a file's name kept in its temporary's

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

uint32_t BigEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The most bytes a picture beginning with `start` can use; `start.size()` when its header is
// refused (reading on would not change that). Run-length data takes at most two bytes for each
// byte it gives.
std::size_t PictureByteLimit(const std::vector<uint8_t>& start) {
    if (KindOfPicture(start.data(), start.size()) == PictureKind::Png) {
        if (start.size() < PngHeaderBytes) return start.size();
        const uint64_t width = BigEndian32(start.data() + 16);
        const uint64_t height = BigEndian32(start.data() + 20);
        if (width < 1 || height < 1 || width > PcxSideLimit || height > PcxSideLimit)
            return start.size();
        // Up to four channels of 16 bits, a filter byte a row; deflate may store them as they are.
        const uint64_t raw = height * (1 + width * 8);
        return static_cast<std::size_t>(2 * raw + PngChunkRoom);
    }
    PcxFormat format;
    std::string error;
    if (start.size() < static_cast<std::size_t>(PcxHeaderSize) ||
        !ReadPcxFormat(start.data(), start.size(), format, error))
        return start.size();
    const uint64_t data =
        static_cast<uint64_t>(format.planes) * format.bytesPerLine * format.height;
    return static_cast<std::size_t>(PcxHeaderSize + 2 * data + PcxPaletteBytes);
}

// Reads until `input` holds `wanted` bytes or the data ends; false with errno on a failure.
bool ReadUpTo(int handle, std::vector<uint8_t>& bytes, std::size_t wanted, bool& ended) {
    while (bytes.size() < wanted) {
        const std::size_t room = std::min(wanted - bytes.size(), ReadBlock);
        const std::size_t had = bytes.size();
        bytes.resize(had + room);
        const ssize_t count = read(handle, bytes.data() + had, room);
        bytes.resize(had + (count > 0 ? static_cast<std::size_t>(count) : 0));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) {
            ended = true;
            return true;
        }
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The reason of a failed open: a missing file is "path not found" when its folder is missing too.
std::string OpenFailure(int error, const std::string& path) {
    if (error == ENOENT && !IsFolder(FolderOf(path))) return "path not found";
    return ReasonOfErrno(error);
}

HostFileId IdOfStat(const struct stat& info) {
    return HostFileId{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The file a link leads to, so that writing it keeps the link; the path itself otherwise.
std::string RealFileBehindLink(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char real[PATH_MAX];
    return realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

bool StandardOutputOpen() {
    return fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

bool WriteAll(int handle, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(handle, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// A new hidden file beside `path`; its handle, or -1 with errno set.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > MaxTemporaryBase) base.resize(MaxTemporaryBase);
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, "-%d-%u.tmp", static_cast<int>(getpid()), serial++);
        temporary = folder + "." + base + suffix;
        const int handle =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (handle >= 0 || errno != EEXIST) return handle;
    }
    return -1;
}

// How an output is written: directly (standard output, a device, a pipe), in place (a writable
// file in a folder that takes no new entry) or through a temporary file.
enum class WriteWay { StandardOutput, Direct, InPlace, Replace };

struct OutputPlan {
    WriteWay way = WriteWay::Replace;
    std::string path;  // the file written (behind a link)
    bool existed = false;
    struct stat old {};
};

bool PlanOutput(const std::string& name, OutputPlan& plan, std::string& reason) {
    if (name == "-") {
        plan.way = WriteWay::StandardOutput;
        if (!StandardOutputOpen()) {
            reason = "standard output is closed";
            return false;
        }
        return true;
    }
    plan.path = RealFileBehindLink(name);
    plan.existed = stat(plan.path.c_str(), &plan.old) == 0;
    if (plan.existed && S_ISDIR(plan.old.st_mode)) {
        reason = "is a folder";
        return false;
    }
    if (plan.existed && !S_ISREG(plan.old.st_mode)) {
        plan.way = WriteWay::Direct;
        return true;
    }
    const std::string folder = FolderOf(plan.path);
    if (!IsFolder(folder)) {
        reason = "path not found";
        return false;
    }
    if (plan.existed && access(plan.path.c_str(), W_OK) != 0) {
        reason = ReasonOfErrno(errno);
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        if (!plan.existed) {
            reason = "access denied (the folder " + folder + " cannot be written)";
            return false;
        }
        plan.way = WriteWay::InPlace;
        return true;
    }
    plan.way = WriteWay::Replace;
    return true;
}

// Writes through the plan; `fill` writes the contents into an open handle or, when it is -1,
// into the named file.
bool CarryOut(const OutputPlan& plan,
              const std::function<bool(int handle, const std::string& path)>& fill,
              std::string& reason) {
    if (plan.way == WriteWay::StandardOutput) {
        if (!fill(STDOUT_FILENO, {})) {
            reason = errno == EBADF ? "standard output is closed" : ReasonOfErrno(errno);
            return false;
        }
        return true;
    }
    if (plan.way == WriteWay::Direct || plan.way == WriteWay::InPlace) {
        const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY |
                          (plan.way == WriteWay::InPlace ? O_TRUNC : O_NONBLOCK);
        const int handle = open(plan.path.c_str(), flags);
        if (handle < 0) {
            reason = ReasonOfErrno(errno);
            return false;
        }
        if (plan.way == WriteWay::Direct)
            fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
        bool written = fill(handle, plan.path);
        const int error = errno;
        if (close(handle) != 0 && written) written = false;
        if (!written) reason = ReasonOfErrno(error);
        return written;
    }
    std::string temporary;
    const int handle = CreateTemporaryBeside(plan.path, temporary);
    if (handle < 0) {
        reason = ReasonOfErrno(errno);
        return false;
    }
    if (plan.existed) {
        // The new file keeps the old one's permissions (and owner, where we may set it).
        fchmod(handle, plan.old.st_mode & 07777);
        [[maybe_unused]] int owned =
            geteuid() == 0 ? fchown(handle, plan.old.st_uid, plan.old.st_gid) : 0;
    }
    bool written = fill(handle, temporary);
    int error = errno;
    // An old file is given up only for a new one that is on the disk.
    if (written && plan.existed && fsync(handle) != 0 && errno != EINVAL) {
        written = false;
        error = errno;
    }
    if (close(handle) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), plan.path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        reason = ReasonOfErrno(error);
    }
    return written;
}

}  // namespace

HostFileId IdentityOf(const std::string& path) {
    struct stat info {};
    if (path == "-" || stat(path.c_str(), &info) != 0) return {};
    return IdOfStat(info);
}

bool ReadInputFile(const std::string& path, InputFile& input, std::string& reason) {
    input = InputFile{};
    // Without waiting: a FIFO that no one writes opens at once and then reads as empty.
    int handle = -1;
    do {
        handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        reason = OpenFailure(errno, path);
        return false;
    }
    struct stat info {};
    if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(handle);
        reason = "is a folder, not a picture";
        return false;
    }
    input.id = IdOfStat(info);
    // From here on reads wait for data as a pipe gives it.
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);

    bool ended = false;
    bool good =
        ReadUpTo(handle, input.bytes, std::max<std::size_t>(GrobStartBytes, PcxHeaderSize), ended);
    if (good) {
        const std::string_view start(reinterpret_cast<const char*>(input.bytes.data()),
                                     input.bytes.size());
        input.grob = StartsAsGrobText(start) || StartsAsBinaryGrob(start);
        if (input.grob) {
            good = ended || ReadUpTo(handle, input.bytes, GrobFileLimit + 1, ended);
            if (good && input.bytes.size() > GrobFileLimit) {
                close(handle);
                reason = "too large for a GROB file (more than " +
                         std::to_string(GrobFileLimit / (1024 * 1024)) + " MiB)";
                input.bytes = {};
                return false;
            }
        } else if (!ended) {
            good = ReadUpTo(handle, input.bytes, PictureByteLimit(input.bytes), ended);
        }
    }
    const int error = errno;
    close(handle);
    if (!good) {
        reason = ReasonOfErrno(error);
        input.bytes = {};
        return false;
    }
    return true;
}

bool CheckOutputFile(const std::string& path, const std::vector<HostFileId>& inputs,
                     std::string& reason) {
    const HostFileId id = IdentityOf(path);
    for (const HostFileId& input : inputs) {
        if (id == input) {
            reason = "it is the picture itself (the same file), which is never written over";
            return false;
        }
    }
    OutputPlan plan;
    return PlanOutput(path, plan, reason);
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& reason) {
    OutputPlan plan;
    if (!PlanOutput(path, plan, reason)) return false;
    return CarryOut(
        plan, [bytes](int handle, const std::string&) { return WriteAll(handle, bytes); }, reason);
}

bool WriteOutputThrough(const std::string& path,
                        const std::function<bool(const std::string& temporary)>& write,
                        std::string& reason) {
    OutputPlan plan;
    if (!PlanOutput(path, plan, reason)) return false;
    if (plan.way == WriteWay::StandardOutput) {
        reason = "cannot be standard output";
        return false;
    }
    return CarryOut(
        plan,
        [&write](int, const std::string& file) {
            errno = 0;
            const bool written = write(file);
            if (!written && errno == 0) errno = EIO;
            return written;
        },
        reason);
}
