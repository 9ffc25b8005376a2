// DosDisk.cpp — the DOS disk on the host file system: drives and their current directories, and
// DOS paths resolved into host paths.
//
// Paths are resolved component by component: each one is looked up among the DOS names of its
// folder (platform/DosNames.cpp), so a drive's current directory is kept as DOS names and ".." is
// taken within the drive, never above its root.
#include "platform/disk/DosDisk.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/private/Devices.h"
#include "platform/screen/CodePage437.h"

namespace {

constexpr int DriveCount = 26;
constexpr int DriveC = 2;
constexpr int DriveD = 3;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// A DOS path split into its drive and components.
struct DosPath {
    int drive = 0;
    bool driveGiven = false;
    bool absolute = false;                // starts at the drive's root
    std::vector<std::string> components;  // empty components dropped
    bool endsWithSeparator = false;
};

// Drive letter (either case) to index; -1 for anything else.
int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

DosPath ParseDosPath(std::string_view text) {
    DosPath path;
    path.drive = Pc.disk.currentDrive;
    if (text.size() >= 2 && text[1] == ':') {
        path.drive = DriveIndex(text[0]);
        path.driveGiven = true;
        text.remove_prefix(2);
    }
    path.absolute = !text.empty() && IsSeparator(text.front());
    path.endsWithSeparator = !text.empty() && IsSeparator(text.back());
    std::string component;
    for (char c : text) {
        if (IsSeparator(c)) {
            if (!component.empty()) path.components.push_back(component);
            component.clear();
        } else {
            component.push_back(c);
        }
    }
    if (!component.empty()) path.components.push_back(component);
    return path;
}

std::vector<std::string> SplitDosDir(const std::string& dosDir) {
    return ParseDosPath(dosDir).components;
}

const DriveConfig* ExistingDrive(int drive) {
    if (drive < 0 || drive >= DriveCount || !Pc.disk.drives[drive].exists) return nullptr;
    return &Pc.disk.drives[drive];
}

// Goes one component down from the folder (".", ".." included); false with the code on failure.
bool Descend(DosFolder& folder, const std::string& component) {
    if (component == ".") return true;
    if (component == "..") {
        if (folder.dosParts.empty()) {
            folder.code = IoCode::PathNotFound;
            return false;
        }
        folder.dosParts.pop_back();
        folder.hostPaths.pop_back();
        return true;
    }
    std::vector<DosName> names;
    if (int error = ListDosNames(folder.HostPath(), names); error != 0) {
        folder.code = FolderListingCode(error);
        return false;
    }
    const DosName* found = FindDosName(names, component);
    std::string hostPath = found != nullptr ? JoinHostPath(folder.HostPath(), found->hostName) : "";
    if (found == nullptr || !IsHostDirectory(hostPath)) {
        folder.code = IoCode::PathNotFound;
        return false;
    }
    folder.dosParts.push_back(found->dosName);
    folder.hostPaths.push_back(hostPath);
    return true;
}

// The folder that `count` leading components of the path name, from the drive's root or its
// current directory. The drive must exist and have a disk.
DosFolder WalkFolders(const DosPath& path, std::size_t count) {
    const DriveConfig& drive = Pc.disk.drives[path.drive];
    DosFolder folder;
    folder.hostPaths.push_back(drive.hostRoot);
    if (!path.absolute) {
        for (const std::string& part : SplitDosDir(drive.currentDir))
            if (!Descend(folder, part)) return folder;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!Descend(folder, path.components[i])) return folder;
    return folder;
}

std::string JoinDos(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += '\\';
        joined += part;
    }
    return joined;
}

// The drive code of a path for an operation that reads the disk: 15 absent, 152 without a disk.
uint16_t DriveCode(const DosPath& path) {
    const DriveConfig* drive = ExistingDrive(path.drive);
    if (drive == nullptr) return IoCode::InvalidDrive;
    if (!drive->hasDisk) return IoCode::DriveNotReady;
    return IoCode::Ok;
}

// Host text of a name typed in code page 437 (ASCII stays, the rest becomes UTF-8).
std::string HostSpelling(std::string_view typed) {
    std::string host;
    for (char c : typed) {
        auto code = static_cast<uint8_t>(c);
        if (code < 0x80)
            host.push_back(c);
        else
            AppendUtf8(host, Cp437Unicode[code]);
    }
    return host;
}

// Folder and last component of a file name; the folder alone when the name ends in a separator.
struct FileLocation {
    uint16_t code = 0;
    DosFolder folder;
    std::string last;  // empty: the name is the folder itself
};

FileLocation LocateFile(std::string_view name) {
    FileLocation location;
    DosPath path = ParseDosPath(name);
    if (uint16_t code = DriveCode(path); code != IoCode::Ok) {
        location.code = code;
        return location;
    }
    if (path.components.empty() && !path.absolute) {
        location.code = IoCode::FileNotFound;  // "" or "C:" names no file
        return location;
    }
    std::size_t folders = path.components.size();
    if (!path.endsWithSeparator && folders > 0) location.last = path.components[--folders];
    if (location.last == "." || location.last == "..") {
        ++folders;  // the folder itself is named
        location.last.clear();
    }
    location.folder = WalkFolders(path, folders);
    location.code = location.folder.code;
    return location;
}

// Characters the host would take but a DOS name never holds, and a name without a base name
// before its extension (".HP", what "C:" or "\" become with an extension).
bool ValidNewName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        if (static_cast<uint8_t>(c) < 0x20) return false;
        if (std::string_view("\"*:<>?|").find(c) != std::string_view::npos) return false;
    }
    return true;
}

// The host's home folder, its real path; "/" when there is none.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    std::string path = home != nullptr ? home : "";
    if (path.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            path = entry->pw_dir;
    }
    char real[PATH_MAX];
    if (!path.empty() && realpath(path.c_str(), real) != nullptr) return real;
    return path.empty() ? "/" : path;
}

// The DOS path of host folders below a drive's root; it stops at the first folder that has no
// DOS name (a hidden one, or one in a folder that cannot be listed).
std::string DosPathOfHostFolders(const std::string& hostRoot, const std::string& relative) {
    std::vector<std::string> parts;
    std::string hostDir = hostRoot;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        std::vector<DosName> names;
        if (ListDosNames(hostDir, names) != 0) break;
        const DosName* found = nullptr;
        for (const DosName& name : names)
            if (name.hostName == component) found = &name;
        if (found == nullptr) break;
        parts.push_back(found->dosName);
        hostDir = JoinHostPath(hostDir, component);
    }
    return JoinDos(parts);
}

}  // namespace

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

bool IsHostDirectory(const std::string& hostPath) {
    struct stat info {};
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

uint16_t FolderListingCode(int error) {
    if (error == EACCES || error == EPERM) return IoCode::AccessDenied;
    return IoCode::PathNotFound;
}

std::string JoinHostPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

void UseDefaultDrives() {
    for (DriveConfig& drive : Pc.disk.drives) drive = DriveConfig{};
    for (int floppy = 0; floppy < 2; ++floppy) Pc.disk.drives[floppy].exists = true;
    Pc.disk.drives[DriveC] = DriveConfig{true, true, "/", ""};
    std::string home = HomeFolder();
    Pc.disk.drives[DriveD] = DriveConfig{true, true, home, ""};

    char buffer[PATH_MAX];
    std::string cwd = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    bool inHome = cwd == home || home == "/" ||
                  (cwd.size() > home.size() && cwd.compare(0, home.size(), home) == 0 &&
                   cwd[home.size()] == '/');
    if (inHome) {
        Pc.disk.currentDrive = DriveD;
        Pc.disk.drives[DriveD].currentDir =
            DosPathOfHostFolders(home, home == "/" ? cwd : cwd.substr(home.size()));
    } else {
        Pc.disk.currentDrive = DriveC;
        Pc.disk.drives[DriveC].currentDir = DosPathOfHostFolders("/", cwd);
    }
}

void UseDrives(const std::vector<DriveConfig>& drives, int current) {
    for (int i = 0; i < DriveCount; ++i)
        Pc.disk.drives[i] = i < static_cast<int>(drives.size()) ? drives[i] : DriveConfig{};
    Pc.disk.currentDrive = current;
}

void ResetDiskState() {
    Pc.disk.hostFileNames = false;
    Pc.disk.freeSpaceLimit = -1;
    Pc.disk.readFile = HostFileId{};
    Pc.disk.readFilePath.clear();
    ForgetSearches();
}

std::string GetCurrentDir() {
    int drive = Pc.disk.currentDrive;
    if (drive < 0 || drive >= DriveCount) drive = DriveC;
    std::string dir = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    return dir + Pc.disk.drives[drive].currentDir;
}

void ChangeDir(std::string_view text) {
    if (Pc.ioResult != 0) return;
    text = UpToNul(text);
    DosPath path = ParseDosPath(text);
    const DriveConfig* drive = ExistingDrive(path.drive);
    if (drive == nullptr) {
        SetIoError(IoCode::InvalidDrive);
        return;
    }
    if (path.driveGiven && text.size() == 2) {
        Pc.disk.currentDrive = path.drive;
        return;
    }
    if (text.empty()) {
        SetIoError(IoCode::PathNotFound);
        return;
    }
    // The drive is made current first; a directory that then cannot be found leaves it current.
    if (path.driveGiven) Pc.disk.currentDrive = path.drive;
    std::string newDir;
    if (!drive->hasDisk) {
        // Without a disk only the root, where the drive already stands, can be named.
        for (const std::string& component : path.components) {
            if (component != ".") {
                SetIoError(IoCode::DriveNotReady);
                return;
            }
        }
    } else {
        DosFolder folder = WalkFolders(path, path.components.size());
        if (folder.code != IoCode::Ok) {
            SetIoError(folder.code);
            return;
        }
        newDir = JoinDos(folder.dosParts);
    }
    Pc.disk.drives[path.drive].currentDir = newDir;
}

DosFolder SearchFolder(std::string_view pattern, std::string& namePattern) {
    DosPath path = ParseDosPath(UpToNul(pattern));
    namePattern.clear();
    DosFolder folder;
    if (uint16_t code = DriveCode(path); code != IoCode::Ok) {
        folder.code = code;
        return folder;
    }
    std::size_t folders = path.components.size();
    if (!path.endsWithSeparator && folders > 0) namePattern = path.components[--folders];
    return WalkFolders(path, folders);
}

HostFile ResolveExistingFile(std::string_view dosName) {
    FileLocation location = LocateFile(UpToNul(dosName));
    if (location.code != IoCode::Ok) return {location.code, {}};
    if (location.last.empty()) return {IoCode::Ok, location.folder.HostPath()};
    std::vector<DosName> names;
    if (int error = ListDosNames(location.folder.HostPath(), names); error != 0)
        return {FolderListingCode(error), {}};
    const DosName* found = FindDosName(names, location.last);
    if (found == nullptr) return {IoCode::FileNotFound, {}};
    return {IoCode::Ok, JoinHostPath(location.folder.HostPath(), found->hostName)};
}

HostFile ResolveNewFile(std::string_view dosName) {
    FileLocation location = LocateFile(UpToNul(dosName));
    if (location.code == IoCode::FileNotFound) location.code = IoCode::PathNotFound;
    if (location.code != IoCode::Ok) return {location.code, {}};
    if (location.last.empty()) return {IoCode::Ok, location.folder.HostPath()};
    std::vector<DosName> names;
    if (int error = ListDosNames(location.folder.HostPath(), names); error != 0)
        return {FolderListingCode(error), {}};
    if (const DosName* found = FindDosName(names, location.last); found != nullptr)
        return {IoCode::Ok, JoinHostPath(location.folder.HostPath(), found->hostName)};
    if (!ValidNewName(location.last)) return {IoCode::PathNotFound, {}};
    return {IoCode::Ok, JoinHostPath(location.folder.HostPath(), HostSpelling(location.last))};
}

uint16_t IoCodeOfErrno(int error, uint16_t fallback) {
    switch (error) {
        case 0:
            return IoCode::Ok;
        case ENOENT:
            return IoCode::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return IoCode::PathNotFound;
        case EMFILE:
        case ENFILE:
            return IoCode::TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
        case ENXIO:
        case ENODEV:
            return IoCode::AccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoCode::ShortWrite;
        default:
            return fallback;
    }
}
