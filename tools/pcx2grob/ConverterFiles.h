// ConverterFiles.h — the converter's files: inputs read without blocking and within the bounds of
// what they can hold, whatever kind of file they are; outputs written through the host-file
// module, never over an input of the run, its faults said in the converter's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostfs/HostFiles.h"
#include "hostfs/Replace.h"

// Far more than the largest GROB file read (4096 x 4096 pixels and a header).
constexpr std::size_t GrobFileLimit = 8 * 1024 * 1024;

// What an input file held.
struct InputFile {
    std::vector<uint8_t> bytes;
    HostFileId id;
    bool grob = false;  // it begins as a GROB text or a binary transfer file
};

// Reads the file `path` ("-": standard input, left open): opened without waiting (a FIFO without
// a writer gives nothing at once),
// then read as the data comes, up to the bound its first bytes set: GrobFileLimit for a GROB
// file, for a picture the most that a picture of its header's size can take; what lies past a
// picture's bound is not read. False with `reason` ("is a folder, not a picture", "not found",
// "too large for a GROB file" ...).
bool ReadInputFile(const std::string& path, InputFile& input, std::string& reason);

// The files of the run's pictures, which no output writes over: by identity and by name.
KeptFiles InputsOfRun(const std::vector<std::string>& names);

// Whether `path` ("-": standard output) can be written without writing anything yet: false with
// `reason` when it is a folder, one of `kept`, a link another user made in a shared folder, in a
// folder that does not exist or cannot be written, or standard output is closed.
bool CheckOutputFile(const std::string& path, const KeptFiles& kept, std::string& reason);

// Writes all the bytes on standard output; false with `reason` ("disk full", "standard output is
// closed" ...).
bool WriteStandardOutput(std::string_view bytes, std::string& reason);

// Writes the bytes as the file `path` ("-": standard output) through the host-file module: a
// failure leaves an existing file as it was and no partial one (a device or a pipe is written as
// it is). False with `reason`.
bool WriteOutputFile(const std::string& path, std::string_view bytes, const KeptFiles& kept,
                     std::string& reason);
