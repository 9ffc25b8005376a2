// Files.cpp — the binary file the picture loader reads and the buffered text file the GROB output
// goes to, on host files named by DOS names (host paths for pcx2grob), with DOS I/O codes.
//
// Every operation does nothing while an I/O code is pending, as DOS programs expect. The closes
// are the exception in one respect: they always give the host file back, so that a failure met
// half-way never leaves a file open; with a code pending they just report nothing and write
// nothing. A text file is written to a hidden temporary file in the same folder that is renamed
// over the named one at a close without failure, so a full disk or a failed write leaves an
// existing file as it was and no partial one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Devices.h"
#include "platform/Machine.h"
#include "platform/disk/DosDisk.h"

namespace {

constexpr std::size_t MaxNameLength = 79;    // DOS takes no more of a file name
constexpr std::size_t FlushThreshold = 128;  // text output reaches the disk in pieces of this size
constexpr uint16_t FileNotOpen = 103;
constexpr std::size_t MaxTemporaryBase = 200;  // bytes of a file's name kept in its temporary

// The host path a file name stands for: a host path as it is for pcx2grob, else a DOS name.
HostFile HostPathOf(std::string_view name, bool forCreate) {
    name = UpToNul(name);
    if (Pc.disk.hostFileNames) {
        if (name.empty()) return {IoCode::FileNotFound, {}};
        return {IoCode::Ok, std::string(name)};
    }
    // A longer name is refused, never cut: what is left could name another file or folder.
    if (name.size() > MaxNameLength) return {IoCode::PathNotFound, {}};
    return forCreate ? ResolveNewFile(name) : ResolveExistingFile(name);
}

// The code of a failed open; a missing file is 3 when its folder is missing too.
uint16_t OpenFailureCode(int error, const std::string& hostPath) {
    if (error == ENOENT) {
        std::size_t slash = hostPath.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
        return IsHostDirectory(folder) ? IoCode::FileNotFound : IoCode::PathNotFound;
    }
    return IoCodeOfErrno(error, IoCode::AccessDenied);
}

int OpenRetrying(const std::string& path, int flags) {
    int handle = -1;
    do {
        handle = open(path.c_str(), flags, 0666);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

// The code of a failed create: a missing file can only mean a missing folder here.
uint16_t CreateFailureCode(int error, const std::string& hostPath) {
    uint16_t code = OpenFailureCode(error, hostPath);
    return code == IoCode::FileNotFound ? IoCode::PathNotFound : code;
}

// The file a link leads to, so that replacing it keeps the link; the path itself otherwise (a
// dangling link included).
std::string RealFileBehindLink(const std::string& hostPath) {
    struct stat info {};
    if (lstat(hostPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return hostPath;
    char real[PATH_MAX];
    return realpath(hostPath.c_str(), real) != nullptr ? std::string(real) : hostPath;
}

bool IsFileLastRead(const struct stat& info) {
    return Pc.disk.readFileKnown && Pc.disk.readFileDevice == static_cast<uint64_t>(info.st_dev) &&
           Pc.disk.readFileInode == static_cast<uint64_t>(info.st_ino);
}

// Creates a new hidden file in the folder of `hostPath` (hidden entries are never listed on the
// DOS disk), with the permissions a new file gets; its handle, or -1 with errno set.
int CreateTemporaryBeside(const std::string& hostPath, std::string& temporary) {
    std::size_t slash = hostPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : hostPath.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    // Short enough that the temporary name still fits where the name itself fits.
    if (base.size() > MaxTemporaryBase) base.resize(MaxTemporaryBase);
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%d-%u.tmp", static_cast<int>(getpid()), serial++);
        temporary = folder + "." + base + suffix;
        int handle = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY);
        if (handle >= 0 || errno != EEXIST) return handle;
    }
    return -1;
}

bool TextFileOpen(const TextFile& file) {
    return file.handle >= 0 || file.toStandardOutput;
}

// Writes the buffer out; fewer bytes stored than asked (a full disk, the free-space limit that
// tests set) leaves 101 pending. The buffer is empty afterwards either way.
void FlushTextBuffer(TextFile& file) {
    if (file.buffer.empty()) return;
    std::string data;
    data.swap(file.buffer);
    std::size_t allowed = data.size();
    long long& freeSpace = Pc.disk.freeSpaceLimit;
    if (!file.toStandardOutput && freeSpace >= 0 && static_cast<long long>(allowed) > freeSpace)
        allowed = static_cast<std::size_t>(freeSpace);

    std::size_t written = 0;
    if (file.toStandardOutput) {
        written = std::fwrite(data.data(), 1, allowed, stdout);
        if (std::fflush(stdout) != 0) written = 0;
    } else {
        while (written < allowed) {
            ssize_t count = write(file.handle, data.data() + written, allowed - written);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            written += static_cast<std::size_t>(count);
        }
        if (freeSpace >= 0) freeSpace -= static_cast<long long>(written);
    }
    if (written < data.size()) SetIoError(IoCode::ShortWrite);
}

// Back to the state of a file never opened (the host handle is already closed or given away).
void Forget(BinaryFile& file) {
    file.handle = -1;
    file.size = 0;
    file.position = 0;
}

void Forget(TextFile& file) {
    file.handle = -1;
    file.toStandardOutput = false;
    file.buffer.clear();
    file.hostPath.clear();
    file.temporaryPath.clear();
    file.replacing = false;
}

}  // namespace

void OpenFileForReading(BinaryFile& file, std::string_view name) {
    if (Pc.ioResult != 0) return;
    if (file.handle >= 0) close(file.handle);  // opening an open file starts it anew
    Forget(file);
    HostFile target = HostPathOf(name, false);
    if (target.code != IoCode::Ok) {
        SetIoError(target.code);
        return;
    }
    // Non-blocking, so that a named pipe cannot hold the open; it is refused just below.
    int handle = OpenRetrying(target.hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0) {
        SetIoError(OpenFailureCode(errno, target.hostPath));
        return;
    }
    struct stat info {};
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);  // a directory, a device, a pipe: no picture file
        SetIoError(IoCode::AccessDenied);
        return;
    }
    file.handle = handle;
    file.size = static_cast<uint64_t>(info.st_size);
    file.position = 0;
    Pc.disk.readFileKnown = true;
    Pc.disk.readFileDevice = static_cast<uint64_t>(info.st_dev);
    Pc.disk.readFileInode = static_cast<uint64_t>(info.st_ino);
}

uint16_t ReadFileBytes(BinaryFile& file, uint8_t* buffer, uint16_t count) {
    if (Pc.ioResult != 0) return 0;
    if (file.handle < 0) {
        SetIoError(FileNotOpen);
        return 0;
    }
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = read(file.handle, buffer + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetIoError(IoCodeOfErrno(errno, IoCode::ShortRead));
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    file.position += got;
    return static_cast<uint16_t>(got);
}

bool FileAtEnd(BinaryFile& file) {
    if (Pc.ioResult != 0) return true;
    if (file.handle < 0) {
        SetIoError(FileNotOpen);
        return true;
    }
    struct stat info {};
    if (fstat(file.handle, &info) == 0) file.size = static_cast<uint64_t>(info.st_size);
    return file.position >= file.size;
}

void CloseFile(BinaryFile& file) {
    if (file.handle < 0) {
        if (Pc.ioResult == 0) SetIoError(FileNotOpen);
        return;
    }
    close(file.handle);
    Forget(file);
}

void CreateTextFile(TextFile& file, std::string_view name) {
    if (Pc.ioResult != 0) return;
    if (TextFileOpen(file)) {
        CloseTextFile(file);  // creating an open file closes it first
        if (Pc.ioResult != 0) return;
    }
    Forget(file);
    if (UpToNul(name).empty()) {
        file.toStandardOutput = true;
        return;
    }
    HostFile target = HostPathOf(name, true);
    if (target.code != IoCode::Ok) {
        SetIoError(target.code);
        return;
    }
    const std::string hostPath = RealFileBehindLink(target.hostPath);
    // An existing entry must take writing as it is (a read-only file, a folder: 5); the probe
    // opens it without truncating it.
    int existing = OpenRetrying(hostPath, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (existing < 0 && errno != ENOENT) {
        SetIoError(CreateFailureCode(errno, hostPath));
        return;
    }
    struct stat info {};
    if (existing >= 0) {
        if (fstat(existing, &info) != 0 || IsFileLastRead(info)) {
            close(existing);  // the picture itself is never written over
            SetIoError(IoCode::AccessDenied);
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe is taken only when named as a host path (pcx2grob -o
            // /dev/null), and written as it comes: there is nothing to replace.
            if (!Pc.disk.hostFileNames) {
                close(existing);
                SetIoError(IoCode::AccessDenied);
                return;
            }
            int flags = fcntl(existing, F_GETFL);
            if (flags >= 0) fcntl(existing, F_SETFL, flags & ~O_NONBLOCK);
            file.handle = existing;
            file.hostPath = hostPath;
            return;
        }
        close(existing);
    }
    std::string temporary;
    int handle = CreateTemporaryBeside(hostPath, temporary);
    if (handle < 0) {
        int error = errno;
        if (existing < 0 || (error != EACCES && error != EPERM)) {
            SetIoError(CreateFailureCode(error, hostPath));
            return;
        }
        // A writable file in a folder that takes no new entry can only be written in place.
        handle = OpenRetrying(hostPath, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (handle < 0) {
            SetIoError(CreateFailureCode(errno, hostPath));
            return;
        }
        temporary.clear();
    } else if (existing >= 0) {
        // The new file keeps the old one's permissions (and owner, where we may set it).
        fchmod(handle, info.st_mode & 07777);
        [[maybe_unused]] int owned = geteuid() == 0 ? fchown(handle, info.st_uid, info.st_gid) : 0;
    }
    file.handle = handle;
    file.hostPath = hostPath;
    file.temporaryPath = temporary;
    file.replacing = existing >= 0;
}

void WriteFileText(TextFile& file, std::string_view text) {
    if (Pc.ioResult != 0) return;
    if (!TextFileOpen(file)) {
        SetIoError(FileNotOpen);
        return;
    }
    file.buffer.append(text);
    if (file.buffer.size() >= FlushThreshold) FlushTextBuffer(file);
}

void WriteFileLineEnd(TextFile& file) {
    WriteFileText(file, "\r\n");
}

void CloseTextFile(TextFile& file) {
    if (!TextFileOpen(file)) {
        if (Pc.ioResult == 0) SetIoError(FileNotOpen);
        return;
    }
    if (Pc.ioResult == 0) FlushTextBuffer(file);
    if (file.handle >= 0) {
        // An old file is given up only for a new one that is on the disk.
        if (Pc.ioResult == 0 && file.replacing && !file.temporaryPath.empty() &&
            fdatasync(file.handle) != 0 && errno != EINVAL)
            SetIoError(IoCode::ShortWrite);
        // A close that fails can mean the data never reached the disk (network file systems).
        if (close(file.handle) != 0 && errno != EINTR && Pc.ioResult == 0)
            SetIoError(IoCode::ShortWrite);
        file.handle = -1;
    }
    if (!file.temporaryPath.empty()) {
        if (Pc.ioResult == 0 && rename(file.temporaryPath.c_str(), file.hostPath.c_str()) != 0)
            SetIoError(IoCodeOfErrno(errno, IoCode::AccessDenied));
        if (Pc.ioResult != 0) unlink(file.temporaryPath.c_str());
    }
    Forget(file);
}

BinaryFile::~BinaryFile() {
    if (handle >= 0) close(handle);
}

TextFile::~TextFile() {
    if (handle >= 0) close(handle);
    if (!temporaryPath.empty()) unlink(temporaryPath.c_str());
}
