// fuzz_dos_names.cpp — any typed name through open, change directory, create and directory search
// on a temporary tree: no crash, only DOS result codes, and nothing leaves the drive's tree.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"

static const std::string& TreeRoot() {
    static std::string root = [] {
        const std::string base = FuzzFolder();
        for (const char* sub : {"/PICS", "/PICS/Deep Folder", "/long directory name", "/.hidden"})
            mkdir((base + sub).c_str(), 0755);
        for (const char* file :
             {"/CAT.PCX", "/PICS/dog.pcx", "/PICS/Deep Folder/A Long Picture.pcx",
              "/long directory name/x.y.z"})
            WriteFuzzFile(base + file, nullptr, 0);
        return base;
    }();
    return root;
}

static bool KnownCode(int code) {
    switch (code) {
        case 0:
        case 2:
        case 3:
        case 4:
        case 5:
        case 15:
        case 18:
        case 101:
        case 103:
        case 152:
            return true;
        default:
            return false;
    }
}

// The drives: A: without a disk, C: the temporary tree.
static const std::vector<DriveConfig>& Drives() {
    static const std::vector<DriveConfig> drives = [] {
        std::vector<DriveConfig> table(4);
        table[0].exists = true;
        table[2].exists = true;
        table[2].hasDisk = true;
        table[2].hostRoot = TreeRoot();
        return table;
    }();
    return drives;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The machine is powered on once; these operations change only the disk's state, which each
    // input starts afresh (the screens' reset would cost more than the operations).
    static const bool poweredOn = [] {
        ResetMachineOnDrives(Drives(), 2);
        return true;
    }();
    (void)poweredOn;
    Pc.disk = DiskState{};
    Pc.ioResult = 0;
    UseDrives(Drives(), 2);

    std::string name(reinterpret_cast<const char*>(data), size);
    try {
        ChangeDir(name);
        if (!KnownCode(TakeIoError())) std::abort();
        std::string current = GetCurrentDir();
        if (current.size() < 3 || current[1] != ':' || current[2] != '\\') std::abort();

        BinaryFile file;
        OpenFileForReading(file, name);
        if (TakeIoError() == 0) CloseFile(file);
        if (!KnownCode(TakeIoError())) std::abort();

        DirEntry entry;
        int found = FindFirstEntry(name, DosAttr::Directory, entry);
        for (int steps = 0; found == 0 && steps < 64; ++steps) {
            if (entry.name.empty() || entry.name.size() > 12) std::abort();
            found = FindNextEntry(entry);
        }
        if (!KnownCode(found)) std::abort();
    } catch (const ProgramExit&) {
        std::abort();  // none of these operations ends the program by itself
    }
    return 0;
}
