// FormatReader.h — what the entry knows of a format: its facts and its reader's parts (signature,
// the rule for a file that almost begins as its files do, the bytes a file may use, the reader).
// Each format's reader defines its own; PictureReader.cpp lists them in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "picture/PictureFormats.h"
#include "picture/PictureReader.h"

// A format's streaming reader: the header read into `stream`, its rows to come from its source.
using OpenStream = bool (*)(const uint8_t* data, std::size_t size, const PictureRequest& request,
                            PictureStream& stream, std::string& error);

struct FormatReader {
    PictureFormatFacts facts;
    // True when the bytes begin with the format's signature. Missing for the one format that
    // takes the files no signature claims (PCX, whose first byte is all its signature).
    bool (*startsAs)(const uint8_t* data, std::size_t size) = nullptr;
    // The format that takes unclaimed files: true for those it reads (or explains as damaged);
    // the rest are refused as no format's.
    bool (*takesUnclaimed)(const uint8_t* data, std::size_t size) = nullptr;
    // The refusal of a file no signature claims that begins almost as this format's files do
    // (a damaged signature), or "" when it does not; missing when the format has no such rule.
    std::string (*damaged)(const uint8_t* data, std::size_t size) = nullptr;
    // The most bytes a file beginning with these `size` bytes can use (`size` when its header is
    // refused); missing for a format whose header does not bound its data (WholeFileLimit).
    std::size_t (*byteLimit)(const uint8_t* start, std::size_t size) = nullptr;
    // Where a file beginning with these `size` bytes ends, when they hold its end (its end marker,
    // chunk or trailer, or as far as its header's sizes reach), or 0 when more must be read to
    // tell; missing for a format whose end is told only by its byte limit.
    std::size_t (*fileEnd)(const uint8_t* data, std::size_t size) = nullptr;
    // The reader of a whole picture, missing when the format is read only as a stream.
    bool (*readWhole)(const uint8_t* data, std::size_t size, const PictureRequest& request,
                      Picture& picture, std::string& error) = nullptr;
    // The streaming reader, missing for a format read only whole (its rows handed out from it).
    OpenStream openStream = nullptr;
};

// `stream` made of a picture decoded whole: its header, then its rows handed out from it.
void StreamWholePicture(Picture whole, PictureStream& stream);

// The whole picture of the file in `data` read through the streaming reader `open`, its memory
// taken as the data fills rows: as DecodePicture gives it.
bool ReadStreamWhole(OpenStream open, const uint8_t* data, std::size_t size,
                     const PictureRequest& request, Picture& picture, std::string& error);

// Each format's reader, defined beside its code.
extern const FormatReader PcxFormatReader;
extern const FormatReader PngFormatReader;
extern const FormatReader JpegFormatReader;
extern const FormatReader HeicFormatReader;
extern const FormatReader AvifFormatReader;
extern const FormatReader GifFormatReader;
extern const FormatReader WebpFormatReader;
extern const FormatReader TiffFormatReader;
extern const FormatReader BmpFormatReader;
extern const FormatReader NetpbmFormatReader;

// Room for what else than pixels a file holds: text, colour profiles, other chunks.
constexpr std::size_t ChunkRoom = 16 * 1024 * 1024;
// The bytes of a file whose header does not bound its data: at most eight bytes a pixel (16-bit
// RGBA stored as it is) of the largest picture read, and room for what else it holds.
constexpr std::size_t WholeFileLimit = static_cast<std::size_t>(8 * PicturePixelLimit) + ChunkRoom;

// --- Files that begin almost as a format's do ---------------------------------------------------
// A file whose signature is damaged, or whose first bytes are a format's though its header is not,
// is refused naming that format, never taken for a PCX file gone wrong.

// "89 50 4E 47": the first `count` bytes (fewer when the file is shorter).
std::string FirstBytes(const uint8_t* data, std::size_t size, std::size_t count);

// How many of the bytes of `pattern` the file holds at `at` (0 when it is too short for them).
std::size_t MatchingBytes(const uint8_t* data, std::size_t size, std::size_t at,
                          std::string_view pattern);

// A signature of `length` bytes that is there but damaged: "bad PNG picture: its signature is
// damaged: it begins 89 70 4E 47 0D 0A 1A 0A, a PNG file 89 50 4E 47 0D 0A 1A 0A".
std::string DamagedSignature(const char* format, const uint8_t* data, std::size_t size,
                             std::size_t length, const char* signature);

// The 32-bit big-endian number at `bytes`.
inline uint32_t BigEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}
