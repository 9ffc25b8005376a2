// ConverterFiles.h — the converter's files: inputs read without blocking and within the bounds of
// what they can hold, whatever kind of file they are; outputs written through a temporary file
// beside them, never over an input of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Far more than the largest GROB file read (4096 x 4096 pixels and a header).
constexpr std::size_t GrobFileLimit = 8 * 1024 * 1024;

// Which file a name stands for on the host: device and inode, links followed.
struct HostFileId {
    bool known = false;  // false: no such file (yet)
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const HostFileId& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// The file a name stands for now; unknown when there is none.
HostFileId IdentityOf(const std::string& path);

// What an input file held.
struct InputFile {
    std::vector<uint8_t> bytes;
    HostFileId id;
    bool grob = false;  // it begins as a GROB text or a binary transfer file
};

// Reads the file `path`: opened without waiting (a FIFO without a writer gives nothing at once),
// then read as the data comes, up to the bound its first bytes set: GrobFileLimit for a GROB
// file, for a picture the most that a picture of its header's size can take; what lies past a
// picture's bound is not read. False with `reason` ("is a folder, not a picture", "not found",
// "too large for a GROB file" ...).
bool ReadInputFile(const std::string& path, InputFile& input, std::string& reason);

// Whether `path` ("-": standard output) can be written without writing anything yet: false with
// `reason` when it is a folder, one of `inputs`, in a folder that does not exist or cannot be
// written, or standard output is closed.
bool CheckOutputFile(const std::string& path, const std::vector<HostFileId>& inputs,
                     std::string& reason);

// Writes the bytes as the file `path` ("-": standard output): into a temporary file in the same
// folder that replaces the file only when complete, so a failure leaves an existing file as it
// was and no partial one (a device or a pipe is written as it is). False with `reason`.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& reason);

// The same with the contents written by `write` into the temporary file it is given (a PNG
// writer); false from it fails the whole write.
bool WriteOutputThrough(const std::string& path,
                        const std::function<bool(const std::string& temporary)>& write,
                        std::string& reason);
