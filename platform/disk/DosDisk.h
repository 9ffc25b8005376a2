// DosDisk.h — the DOS disk's inner parts that the file services and the tests share: DOS names of
// host entries, 8.3 patterns, and the resolution of DOS paths into host paths (not for the
// program).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A DOS text up to its first NUL, as DOS takes an ASCIIZ string.
std::string_view UpToNul(std::string_view text);

// True when the host path names a folder (links followed).
bool IsHostDirectory(const std::string& hostPath);

// One host directory entry with the DOS name it shows under.
struct DosName {
    std::string hostName;  // as the host file system spells it (UTF-8)
    std::string dosName;   // 8.3, code page 437, upper case
};

// DOS names for the entries of one directory (host names, hidden ones already left out): a name
// that fits 8.3 in DOS characters and clashes with no other upper-cased is its upper-case form;
// the others get FIRST6~N.EXT, N counted in sorted host-name order. Result in DOS-name order.
std::vector<DosName> MakeDosNames(const std::vector<std::string>& hostNames);

// Lists a host directory (without ".", ".." and names starting with ".") with its DOS names, in
// DOS-name order. Gives 0 or the errno of the failure.
int ListDosNames(const std::string& hostDir, std::vector<DosName>& names);

// The entry a typed name (code page 437) stands for: its DOS name case-blind, else its host name
// exactly, else its host name case-blind. Null when none does.
const DosName* FindDosName(const std::vector<DosName>& names, std::string_view typed);

// True when a DOS name ("PIC.PCX", ".", "..") matches an 8.3 pattern with "*" and "?", case-blind.
bool DosPatternMatches(std::string_view pattern, std::string_view dosName);

// The DOS packed date and time (date in the high word) of a host time, clamped to 1980..2107.
uint32_t DosPackedTime(long long hostSeconds);

// A folder of a drive reached by a DOS path.
struct DosFolder {
    uint16_t code = 0;  // 0, or the I/O code why it cannot be reached (3, 5, 15, 152)
    std::vector<std::string> dosParts;   // DOS names below the drive's root; none for the root
    std::vector<std::string> hostPaths;  // host path of the root, then of each part

    const std::string& HostPath() const { return hostPaths.back(); }
};

// The folder a search pattern ("C:\PICS\*.PCX") looks in, and the pattern's last part ("*.PCX").
DosFolder SearchFolder(std::string_view pattern, std::string& namePattern);

// Forgets every directory search in progress.
void ForgetSearches();

// The code of a folder that cannot be listed: 5 when access is denied, else 3.
uint16_t FolderListingCode(int error);

// A host folder and a name in it.
std::string JoinHostPath(const std::string& dir, const std::string& name);

// A DOS file name resolved on the host.
struct HostFile {
    uint16_t code = 0;     // 0, or the I/O code of the failure (2, 3, 5, 15, 152)
    std::string hostPath;  // the file's host path when code is 0
};

// The host path of an existing entry named by a DOS path (drive, folders relative to the drive's
// current directory, last component): 2 when the last component is missing, 3 a folder.
HostFile ResolveExistingFile(std::string_view dosName);

// The host path under which a file of that DOS name is created: an existing entry matched
// case-blind, else the last component as given in its folder (3 when a folder is missing).
HostFile ResolveNewFile(std::string_view dosName);

// The I/O code of an errno from opening, reading or writing; `fallback` for the unexpected ones.
uint16_t IoCodeOfErrno(int error, uint16_t fallback);
