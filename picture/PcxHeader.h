// PcxHeader.h — the 128-byte header of a PCX file, its fields and how they are read, for the
// window program's loader, the general reader and the converter alike.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PcxHeaderSize = 128;

// What of a picture the window program's 640 x 480 screen shows: its loader decodes a planar
// picture's lines of up to 81 bytes, and the screen takes 80 of them (640 pixels) for 480 lines.
constexpr int PcxWindowColumns = 640;
constexpr int PcxWindowLines = 480;
constexpr int PcxWindowLineBytes = 81;
constexpr uint8_t PcxManufacturer = 0x0A;  // ZSoft's mark in byte 0 of every real file
constexpr uint8_t PcxRawEncoding = 0;
constexpr uint8_t PcxRunLengthEncoding = 1;

// Every field of the header, numbers little-endian in the file.
struct PcxHeader {
    uint8_t manufacturer = 0;  // byte 0
    uint8_t version = 0;       // byte 1: 0, 2, 3 (no palette), 4, 5
    uint8_t encoding = 0;      // byte 2: 0 raw, 1 run-length
    uint8_t bitsPerPixel = 0;  // byte 3: bits of one pixel in one plane
    int16_t xmin = 0;          // bytes 4..11: the picture spans Xmin..Xmax, Ymin..Ymax
    int16_t ymin = 0;
    int16_t xmax = 0;
    int16_t ymax = 0;
    int16_t hDpi = 0;  // bytes 12..15: resolution, unused
    int16_t vDpi = 0;
    uint8_t colorMap[16][3] = {};  // bytes 16..63: 16 colours of red, green, blue 0..255
    uint8_t reserved = 0;          // byte 64
    uint8_t nPlanes = 0;           // byte 65
    int16_t bytesPerLine = 0;      // bytes 66..67: bytes of one plane line
    int16_t paletteInfo = 0;       // bytes 68..69: 1 colour, 2 grey; unused
};

// The header held in the first PcxHeaderSize bytes.
inline PcxHeader ParsePcxHeader(const uint8_t* bytes) {
    auto word = [bytes](int at) { return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    PcxHeader header;
    header.manufacturer = bytes[0];
    header.version = bytes[1];
    header.encoding = bytes[2];
    header.bitsPerPixel = bytes[3];
    header.xmin = word(4);
    header.ymin = word(6);
    header.xmax = word(8);
    header.ymax = word(10);
    header.hDpi = word(12);
    header.vDpi = word(14);
    for (int n = 0; n < 16; ++n)
        for (int c = 0; c < 3; ++c) header.colorMap[n][c] = bytes[16 + 3 * n + c];
    header.reserved = bytes[64];
    header.nPlanes = bytes[65];
    header.bytesPerLine = word(66);
    header.paletteInfo = word(68);
    return header;
}
