// PcxLoader.cpp — decodes a PCX picture line by line into the graphics screen, behind a
// blacked-out palette, and gives palette entries 1 to 14 the picture's colours.
//
// Planar 1-bit pictures, and every header that does not clearly say another layout, go through
// the loader's own run-length decoder: the run-length state lives for the whole picture, so a run
// may reach over the end of a plane line or of a line. Packed 2- and 4-bit pictures and raw files
// go through the general reader, and 256-colour and RGB pictures are refused. Lines past the
// screen's last are not decoded; the bytes of a plane line past the picture's width stay colour 0.
#include "loader/PcxLoader.h"

#include <cstring>
#include <string>
#include <vector>

#include "picture/PcxHeader.h"
#include "picture/PcxPicture.h"
#include "platform/ScreenServices.h"

namespace {

constexpr int BlockSize = 512;
constexpr int MaxPlanes = 4;
constexpr int LineBufferBytes = PcxWindowLineBytes;
// The general reader gives pcx2grob the padding pixels this screen shows.
static_assert(PcxWindowColumns == ScreenWidth && PcxWindowLines == ScreenHeight);
constexpr int MaxLines = 32768;  // Ymax - Ymin at most 32,767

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

// The loader's own decoder takes planar 1-bit pictures and every header that does not clearly
// say another layout: bits per pixel 0 or 1, unless a real PCX header (0Ah) says raw data.
bool OwnDecoderLayout(const PcxHeader& header) {
    const bool saysRaw =
        header.manufacturer == PcxManufacturer && header.encoding == PcxRawEncoding;
    return header.bitsPerPixel <= 1 && !saysRaw;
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

// ReadPixelByte count times into bytes, the rest of a run at once, and once the file has ended
// (no run left) all the zeros it would still yield at once, in the state they would leave.
void ReadPixelBytes(PcxReader& reader, uint8_t* bytes, int count) {
    int k = 0;
    while (k < count) {
        if (reader.atEnd && reader.runLeft <= 1) {
            std::memset(bytes + k, 0, static_cast<std::size_t>(count - k));
            reader.runLeft = 1;
            reader.runValue = 0;
            return;
        }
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

// Gives palette entries 1 to 14 their colours through the saved map, then shows the picture.
void ShowInColours(const PaletteRecord& savedPalette, const uint8_t colours[][3]) {
    // The register that the saved map names for each entry takes the picture's colour.
    for (int entry = 1; entry <= 14; ++entry) {
        const uint8_t* colour = colours[entry];
        SetColourRegister(static_cast<uint8_t>(savedPalette.colours[entry]), colour[0] >> 2,
                          colour[1] >> 2, colour[2] >> 2);
    }
    LoadPaletteMap(savedPalette);
}

// Planar 1-bit pictures and headers that do not say another layout, with the loader's own
// decoder reading the file block by block.
uint16_t LoadOwnLayout(BinaryFile& file, const PcxHeader& header) {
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
    ShowInColours(savedPalette, header.colorMap);
    return IoCode::Ok;
}

// The header and as much of the data as the screen's lines can take (a run-length byte pair
// per decoded byte at most), read in blocks.
std::vector<uint8_t> ReadShownPart(BinaryFile& file, const uint8_t* headerBytes,
                                   const PcxHeader& header) {
    const std::size_t lineBytes =
        static_cast<std::size_t>(header.nPlanes) * static_cast<uint16_t>(header.bytesPerLine);
    const std::size_t limit = PcxHeaderSize + 2 * lineBytes * ScreenHeight;
    std::vector<uint8_t> bytes(headerBytes, headerBytes + PcxHeaderSize);
    uint8_t block[BlockSize];
    while (bytes.size() < limit) {
        const bool atEnd = FileAtEnd(file);
        CheckIo();
        if (atEnd) break;
        const uint16_t count = ReadFileBytes(file, block, BlockSize);
        CheckIo();
        if (count == 0) break;
        bytes.insert(bytes.end(), block, block + count);
    }
    return bytes;
}

// Packed 2- and 4-bit pictures and raw files through the general reader; pictures of more than
// 16 colours are refused.
uint16_t LoadOtherLayout(BinaryFile& file, const uint8_t* headerBytes, const PcxHeader& header) {
    PcxFormat format;
    std::string error;
    if (!ReadPcxFormat(headerBytes, PcxHeaderSize, format, error) || format.rgb ||
        format.colourCount > 16)
        return CloseAndGive(file, IoCode::InvalidFormat);
    const std::vector<uint8_t> bytes = ReadShownPart(file, headerBytes, header);
    CloseFile(file);
    CheckIo();
    // The palette does not depend on the data of a picture of up to 16 colours.
    format.dataEnd = bytes.size();

    PaletteRecord savedPalette;
    ReadPaletteMap(savedPalette);
    for (int entry = 0; entry < 16; ++entry) SetPaletteEntry(entry, 0);

    const int planes = format.bitsPerPixel == 1 ? format.planes : format.bitsPerPixel;
    const int shownWidth = format.width < ScreenWidth ? format.width : ScreenWidth;
    const int lines = format.height < ScreenHeight ? format.height : ScreenHeight;
    std::vector<uint8_t> line(static_cast<std::size_t>(format.planes) * format.bytesPerLine);
    uint8_t colours[ScreenWidth] = {};
    PcxDecoder decoder = StartPcxDecoder(format, bytes.data());
    for (int y = 0; y < lines; ++y) {
        // Once the data has ended every line is colour 0: written at once, not pixel by pixel.
        const bool blank = decoder.ended;
        if (!blank) {
            DecodePcxLine(decoder, format, line.data());
            UnpackPcxLine(format, line.data(), shownWidth, colours);
        }
        auto offset = static_cast<uint16_t>(y * BytesPerPlaneLine);
        // Pixels past the picture's width stay colour 0: colours[] past shownWidth is never
        // written. Eight pixels at a time give one byte of each plane.
        uint8_t planeLines[MaxPlanes][BytesPerPlaneLine] = {};
        const int groups = blank ? 0 : (shownWidth + 7) / 8;
        for (int group = 0; group < groups; ++group) {
            const uint8_t* eight = colours + 8 * group;
            for (int plane = 0; plane < MaxPlanes; ++plane) {
                unsigned bits = 0;
                for (int k = 0; k < 8; ++k) bits = (bits << 1) | ((eight[k] >> plane) & 1u);
                planeLines[plane][group] = static_cast<uint8_t>(bits);
            }
        }
        for (int plane = 0; plane < planes; ++plane) {
            SelectWritePlane(plane);
            WritePlaneBytes(offset, planeLines[plane], BytesPerPlaneLine);
        }
    }
    ShowInColours(savedPalette, format.palette);
    return IoCode::Ok;
}

}  // namespace

uint16_t LoadPcxPicture(std::string_view name) {
    BinaryFile file;
    OpenFileForReading(file, name);
    if (uint16_t code = TakeIoError(); code != IoCode::Ok) return code;

    uint8_t headerBytes[PcxHeaderSize] = {};
    uint16_t headerCount = ReadFileBytes(file, headerBytes, PcxHeaderSize);
    if (uint16_t code = TakeIoError(); code != IoCode::Ok) return CloseAndGive(file, code);
    if (headerCount < PcxHeaderSize) return CloseAndGive(file, IoCode::ShortRead);
    const PcxHeader header = ParsePcxHeader(headerBytes);
    if (OwnDecoderLayout(header)) return LoadOwnLayout(file, header);
    return LoadOtherLayout(file, headerBytes, header);
}
