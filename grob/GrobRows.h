// GrobRows.h — an object written in either form as its picture's rows come, one pass: monochrome
// rows and the first bitmap of four greys go out at once, the second bitmap's packed rows are
// kept until the end (an eighth of a byte a pixel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grob/GrobText.h"

class GrobRowWriter {
public:
    // The object of a width x height picture of colour indices (as GrobOfColours makes it, then
    // InvertGrob when `invert`), written to `sink` in the ASCII form, or the binary one when
    // `binary`.
    GrobRowWriter(int width, int height, bool grey, bool binary, bool invert, GrobTextSink sink);
    ~GrobRowWriter();

    // Takes the next row's colours[0..width-1] (overwritten); at most `height` rows.
    void AddRow(uint8_t* colours);

    // Takes the next row as the plane lines of a picture of 1 bit a pixel: `planes` (1 to 4)
    // lines `lineBytes` apart, the leftmost pixel in the top bit, whose bits give plane n's bit of
    // each pixel's colour index (a plane past `planes` is 0); the row's pixels begin at byte
    // `firstByte` of each line and all lie inside it.
    void AddPlaneRow(const uint8_t* lines, int planes, std::size_t lineBytes,
                     std::size_t firstByte);

    // Writes what is left once every row was added: the second bitmap, the last piece.
    void Finish();

    // True while no pixel of the rows added is set, in any bitmap.
    bool Blank() const { return setBits_ == 0; }

private:
    struct Packers;  // the bitmaps' colour rules, worked out once
    void PutRow(const uint8_t* bytes);
    void Finished(uint8_t* bytes);  // a packed row inverted when asked, its bits counted
    void Flush();

    int width_;
    bool grey_;
    bool binary_;
    bool invert_;
    std::size_t rowBytes_;
    GrobTextSink sink_;
    std::unique_ptr<Packers> packers_;
    std::string piece_;            // what is written next, sent once it is about 32 KiB
    std::vector<uint8_t> second_;  // four greys: the second bitmap's rows so far
    std::vector<uint8_t> row_;     // the row packed from plane lines
    uint8_t setBits_ = 0;          // the OR of every packed byte
};
