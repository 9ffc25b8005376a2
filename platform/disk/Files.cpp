// Files.cpp — the binary file the picture loader reads and the buffered text file the GROB output
// goes to, on host files named by DOS names (host paths for pcx2grob), with DOS I/O codes.
//
// Every operation does nothing while an I/O code is pending, as DOS programs expect. The closes
// are the exception in one respect: they always give the host file back, so that a failure met
// half-way never leaves a file open; with a code pending they just report nothing and write
// nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/Devices.h"
#include "platform/Machine.h"
#include "platform/disk/DosDisk.h"

namespace {

constexpr std::size_t MaxNameLength = 79;    // DOS takes no more of a file name
constexpr std::size_t FlushThreshold = 128;  // text output reaches the disk in pieces of this size
constexpr uint16_t FileNotOpen = 103;

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The host path a file name stands for: a host path as it is for pcx2grob, else a DOS name.
HostFile HostPathOf(std::string_view name, bool forCreate) {
    name = UpToNul(name);
    if (Pc.disk.hostFileNames) {
        if (name.empty()) return {IoCode::FileNotFound, {}};
        return {IoCode::Ok, std::string(name)};
    }
    name = name.substr(0, MaxNameLength);
    return forCreate ? ResolveNewFile(name) : ResolveExistingFile(name);
}

bool IsHostDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
    int handle = OpenRetrying(target.hostPath,
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0) {
        uint16_t code = OpenFailureCode(errno, target.hostPath);
        SetIoError(code == IoCode::FileNotFound ? IoCode::PathNotFound : code);
        return;
    }
    struct stat info {};
    bool regular = fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
    // A device or a pipe is taken only when named as a host path (pcx2grob -o /dev/null).
    if (!regular && !Pc.disk.hostFileNames) {
        close(handle);
        SetIoError(IoCode::AccessDenied);
        return;
    }
    int flags = fcntl(handle, F_GETFL);
    if (flags >= 0) fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    file.handle = handle;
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
        // A close that fails can mean the data never reached the disk (network file systems).
        if (close(file.handle) != 0 && errno != EINTR) SetIoError(IoCode::ShortWrite);
    }
    Forget(file);
}

BinaryFile::~BinaryFile() {
    if (handle >= 0) close(handle);
}

TextFile::~TextFile() {
    if (handle >= 0) close(handle);
}
