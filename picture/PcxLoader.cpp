// PcxLoader.cpp — decodes a 16-colour planar PCX picture line by line into the graphics screen,
// behind a blacked-out palette, and gives palette entries 1 to 14 the header's colours.
//
// The run-length state lives for the whole picture: a run may reach over the end of a plane line
// or of a line. Lines past the screen's last are not decoded; the bytes of a plane line past the
// picture's width stay colour 0.
#include "picture/PcxLoader.h"

#include <cstring>

#include "platform/ScreenServices.h"

namespace {

constexpr int HeaderSize = 128;
constexpr int BlockSize = 512;
constexpr int MaxPlanes = 4;
constexpr int LineBufferBytes = 81;
constexpr int MaxLines = 32768;  // Ymax - Ymin at most 32,767

// The header fields the loader uses; all others are ignored.
struct PcxHeader {
    int16_t ymin = 0;
    int16_t ymax = 0;
    uint8_t colorMap[16][3] = {};
    uint8_t nPlanes = 0;
    int16_t bytesPerLine = 0;
};

// Byte source and run-length decoder state of one picture.
struct PcxReader {
    BinaryFile* file = nullptr;
    uint8_t buffer[BlockSize] = {};
    uint16_t filled = BlockSize;    // valid bytes in buffer; the count of the last short read
    uint16_t position = BlockSize;  // next byte to yield; equal to filled means refill first
    bool atEnd = false;             // the file holds no more bytes; never cleared
    int16_t runLeft = 0;            // while above 1 the next decoded byte repeats runValue
    uint8_t runValue = 0;
};

int16_t Word(const uint8_t* bytes, int offset) {
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

PcxHeader ParseHeader(const uint8_t* bytes) {
    PcxHeader header;
    header.ymin = Word(bytes, 6);
    header.ymax = Word(bytes, 10);
    for (int n = 0; n < 16; ++n)
        for (int c = 0; c < 3; ++c) header.colorMap[n][c] = bytes[16 + 3 * n + c];
    header.nPlanes = bytes[65];
    header.bytesPerLine = Word(bytes, 66);
    return header;
}

bool WithinLimits(const PcxHeader& header) {
    int lines = static_cast<int>(header.ymax) - header.ymin + 1;
    return header.nPlanes >= 1 && header.nPlanes <= MaxPlanes && header.bytesPerLine >= 1 &&
           header.bytesPerLine <= LineBufferBytes && lines >= 1 && lines <= MaxLines;
}

void RefillBuffer(PcxReader& reader) {
    bool atEnd = FileAtEnd(*reader.file);
    CheckIo();
    if (atEnd) {
        reader.atEnd = true;
        return;
    }
    uint16_t count = ReadFileBytes(*reader.file, reader.buffer, reader.filled);
    CheckIo();
    if (count < reader.filled) reader.filled = count;
    // A read that brings nothing although the file was not at its end (it shrank meanwhile) ends
    // the data too; otherwise the position would run past the buffer.
    if (count == 0) reader.atEnd = true;
}

uint8_t ReadRawByte(PcxReader& reader) {
    if (reader.atEnd) return 0;
    if (reader.position == reader.filled) {
        RefillBuffer(reader);
        reader.position = 0;
        if (reader.atEnd) return 0;
    }
    return reader.buffer[reader.position++];
}

uint8_t ReadPixelByte(PcxReader& reader) {
    if (reader.runLeft > 1) {
        --reader.runLeft;
        return reader.runValue;
    }
    uint8_t code = ReadRawByte(reader);
    if (code >= 0xC0) {
        reader.runLeft = static_cast<int16_t>(code & 0x3F);
        reader.runValue = ReadRawByte(reader);
    } else {
        reader.runLeft = 1;
        reader.runValue = code;
    }
    return reader.runValue;
}

// ReadPixelByte count times into bytes, the rest of a run at once.
void ReadPixelBytes(PcxReader& reader, uint8_t* bytes, int count) {
    int k = 0;
    while (k < count) {
        if (reader.runLeft > 1) {
            int repeats = reader.runLeft - 1 < count - k ? reader.runLeft - 1 : count - k;
            std::memset(bytes + k, reader.runValue, static_cast<std::size_t>(repeats));
            reader.runLeft = static_cast<int16_t>(reader.runLeft - repeats);
            k += repeats;
        } else {
            bytes[k++] = ReadPixelByte(reader);
        }
    }
}

// Closes the file on a refusal path, where the code to report is already known.
uint16_t CloseAndGive(BinaryFile& file, uint16_t code) {
    CloseFile(file);
    TakeIoError();
    return code;
}

}  // namespace

uint16_t LoadPcxPicture(std::string_view name) {
    BinaryFile file;
    OpenFileForReading(file, name);
    if (uint16_t code = TakeIoError(); code != IoCode::Ok) return code;

    uint8_t headerBytes[HeaderSize] = {};
    uint16_t headerCount = ReadFileBytes(file, headerBytes, HeaderSize);
    if (uint16_t code = TakeIoError(); code != IoCode::Ok) return CloseAndGive(file, code);
    if (headerCount < HeaderSize) return CloseAndGive(file, IoCode::ShortRead);
    PcxHeader header = ParseHeader(headerBytes);
    if (!WithinLimits(header)) return CloseAndGive(file, IoCode::InvalidFormat);

    PaletteRecord savedPalette;
    ReadPaletteMap(savedPalette);
    for (int entry = 0; entry < 16; ++entry) SetPaletteEntry(entry, 0);

    PcxReader reader;
    reader.file = &file;
    // Bytes past the picture's width are never decoded and stay colour 0.
    uint8_t lineBuffer[MaxPlanes][LineBufferBytes] = {};
    int lines = header.ymax - header.ymin + 1;
    if (lines > ScreenHeight) lines = ScreenHeight;
    for (int line = 0; line < lines; ++line) {
        for (int plane = 0; plane < header.nPlanes; ++plane)
            ReadPixelBytes(reader, lineBuffer[plane], header.bytesPerLine);
        auto offset = static_cast<uint16_t>(line * BytesPerPlaneLine);
        for (int plane = 0; plane < header.nPlanes; ++plane) {
            SelectWritePlane(plane);
            WritePlaneBytes(offset, lineBuffer[plane], BytesPerPlaneLine);
        }
    }
    CloseFile(file);
    CheckIo();

    // The register that the saved map names for each entry takes the header's colour.
    for (int entry = 1; entry <= 14; ++entry) {
        const uint8_t* colour = header.colorMap[entry];
        SetColourRegister(static_cast<uint8_t>(savedPalette.colours[entry]), colour[0] >> 2,
                          colour[1] >> 2, colour[2] >> 2);
    }
    LoadPaletteMap(savedPalette);
    return IoCode::Ok;
}
