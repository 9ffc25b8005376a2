// Files.cpp — the binary file the picture loader reads and the buffered text file the GROB output
// goes to, on host files named by DOS names (host paths for pcx2grob), with DOS I/O codes.
//
// Every operation does nothing while an I/O code is pending, as DOS programs expect. The closes
// are the exception in one respect: they always give the host file back, so that a failure met
// half-way never leaves a file open; with a code pending they just report nothing and write
// nothing. A text file is written through the host-file module's replacement (a hidden temporary
// file beside it, renamed over the named one at a close without failure), so a full disk or a
// failed write leaves an existing file as it was and no partial one.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "hostfs/HostFiles.h"
#include "hostfs/Replace.h"
#include "platform/Machine.h"
#include "platform/disk/DosDisk.h"
#include "platform/private/Devices.h"

namespace {

constexpr std::size_t MaxNameLength = 79;    // DOS takes no more of a file name
constexpr std::size_t FlushThreshold = 128;  // text output reaches the disk in pieces of this size
constexpr uint16_t FileNotOpen = 103;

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
    if (error == ENOENT)
        return IsHostFolder(FolderOf(hostPath)) ? IoCode::FileNotFound : IoCode::PathNotFound;
    return IoCodeOfErrno(error, IoCode::AccessDenied);
}

// The code of a file that cannot be created or replaced: a missing file can only mean a missing
// folder here; a file never written over, a folder, a device or a link of another user is 5.
uint16_t CreateFailureCode(const HostFault& fault) {
    switch (fault.fault) {
        case FileFault::None:
            return IoCode::Ok;
        case FileFault::FolderMissing:
            return IoCode::PathNotFound;
        case FileFault::System:
            return fault.error == ENOENT ? IoCode::PathNotFound
                                         : IoCodeOfErrno(fault.error, IoCode::AccessDenied);
        default:
            return IoCode::AccessDenied;
    }
}

// The files a created file never replaces: the one last opened for reading (the picture).
KeptFiles FilesNeverWritten() {
    KeptFiles kept;
    if (Pc.disk.readFile.known) kept.ids.push_back(Pc.disk.readFile);
    if (!Pc.disk.readFilePath.empty()) kept.paths.push_back(Pc.disk.readFilePath);
    return kept;
}

bool TextFileOpen(const TextFile& file) {
    return file.host != nullptr || file.toStandardOutput;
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

    if (file.toStandardOutput) {
        std::size_t written = std::fwrite(data.data(), 1, allowed, stdout);
        if (std::fflush(stdout) != 0) written = 0;
        if (written < data.size()) SetIoError(IoCode::ShortWrite);
        return;
    }
    HostFault fault;
    if (!file.host->Write(std::string_view(data).substr(0, allowed), fault)) {
        SetIoError(IoCodeOfErrno(fault.error, IoCode::ShortWrite));
        return;
    }
    if (freeSpace >= 0) freeSpace -= static_cast<long long>(allowed);
    if (allowed < data.size()) SetIoError(IoCode::ShortWrite);
}

// Back to the state of a file never opened (the host handle is already closed or given away).
void Forget(BinaryFile& file) {
    file.handle = -1;
    file.size = 0;
    file.position = 0;
}

void Forget(TextFile& file) {
    file.toStandardOutput = false;
    file.buffer.clear();
    file.host.reset();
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
    // Without waiting, so that a named pipe cannot hold the open; it is refused just below.
    int handle = OpenForReading(target.hostPath);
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
    Pc.disk.readFile = IdentityOfHandle(handle);
    Pc.disk.readFilePath = ComparablePath(target.hostPath);
}

uint16_t ReadFileBytes(BinaryFile& file, uint8_t* buffer, uint16_t count) {
    if (Pc.ioResult != 0) return 0;
    if (file.handle < 0) {
        SetIoError(FileNotOpen);
        return 0;
    }
    bool ended = false;
    int error = 0;
    const std::size_t got = ReadUpTo(file.handle, buffer, count, ended, error);
    if (error != 0) SetIoError(IoCodeOfErrno(error, IoCode::ShortRead));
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
    // A device or a pipe is taken only when named as a host path (pcx2grob -o /dev/null), and
    // written as it comes: there is nothing to replace.
    ReplacePlan plan;
    HostFault fault;
    auto host = std::make_unique<FileReplacement>();
    if (!PlanReplacement(target.hostPath, FilesNeverWritten(), Pc.disk.hostFileNames, plan,
                         fault) ||
        !host->Begin(plan, fault)) {
        SetIoError(CreateFailureCode(fault));
        return;
    }
    file.host = std::move(host);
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
    // An old file is given up only for a new one that is on the disk.
    HostFault fault;
    if (file.host != nullptr && Pc.ioResult == 0 && !file.host->Commit(fault))
        SetIoError(IoCodeOfErrno(fault.error, IoCode::ShortWrite));
    Forget(file);  // after a failure the write is abandoned: the old file stays as it was
}

BinaryFile::~BinaryFile() {
    if (handle >= 0) close(handle);
}

TextFile::TextFile() = default;

TextFile::~TextFile() = default;
