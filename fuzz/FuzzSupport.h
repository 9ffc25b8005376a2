// FuzzSupport.h — what the fuzz targets share: one small temporary folder (on tmpfs where there
// is one) as drive C:, and a machine reset onto it that lists no host folder.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Machine.h"

// The folder, made once per process and removed with its files at the exit.
inline const std::string& FuzzFolder() {
    static const std::string folder = [] {
        // /dev/shm is memory: the inputs never go to a disk.
        struct stat info {};
        const char* tmp = std::getenv("TMPDIR");
        std::string base =
            stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0
                ? "/dev/shm"
                : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
        std::string path = base + "/picgrob-fuzz-XXXXXX";
        if (mkdtemp(path.data()) == nullptr) std::abort();
        return path;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            nftw(
                FuzzFolder().c_str(),
                [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); },
                16, FTW_DEPTH | FTW_PHYS);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

// A file of the folder by its host path.
inline std::string FuzzFile(const std::string& name) {
    return FuzzFolder() + "/" + name;
}

// Power-on state with A: and B: without a disk and C: the folder, current.
inline void ResetFuzzMachine() {
    const DriveConfig floppy{true, false, "", ""};
    const DriveConfig folder{true, true, FuzzFolder(), ""};
    ResetMachineOnDrives({floppy, floppy, folder}, 2);
}

// Writes the bytes as the whole host file; false when it cannot.
inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The targets' own checks run over whole screens and files; kept out of the coverage feedback
// and out of the address checks: every traced comparison and checked byte of them would cost
// more than the code under test.
__attribute__((no_sanitize("coverage", "address"), noinline)) inline bool AllBytesAre(
    const uint8_t* bytes, size_t count, uint8_t value) {
    // Eight bytes at a time and no early exit, so that the loop runs at memory speed.
    const uint64_t pattern = value * 0x0101010101010101ull;
    uint64_t differ = 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        differ |= word ^ pattern;
    }
    for (; i < count; ++i) differ |= static_cast<uint8_t>(bytes[i] ^ value);
    return differ == 0;
}

// True when every character from `from` on is one of the upper-case hexadecimal digits.
__attribute__((no_sanitize("coverage", "address"), noinline)) inline bool HexDigitsOnly(
    const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Reads the whole host file (empty when missing).
inline std::string ReadFuzzFile(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char chunk[8192];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return text;
}
