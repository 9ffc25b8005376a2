// GrobRows.h — an object written in either form as its picture's rows come, one pass: the first
// bitmap's rows go out at once, the packed rows of the bitmaps below it are kept until the end (an
// eighth of a byte a pixel each); or every row kept and the whole object sent at the end, for an
// output that must take nothing of a picture found bad on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "grob/GrobText.h"

class GrobRowWriter {
public:
    // When the object goes to the sink.
    enum class Sending {
        AsRowsCome,  // each row of the first bitmap as it comes, in pieces
        AtFinish,    // nothing before Finish: every row is kept packed until then
    };

    // The object of a width x height picture of colour indices with `bitmaps` bitmaps (as
    // GrobOfColours makes it, then InvertGrob when `invert`), written to `sink` in the ASCII form,
    // or the binary one when `binary`, in pieces of about 32 KiB (the binary form's rows kept until
    // Finish in one), with `calculator`'s header.
    GrobRowWriter(int width, int height, int bitmaps, bool binary, bool invert, GrobTextSink sink,
                  Sending sending = Sending::AsRowsCome, const Calculator& calculator = Hp48);
    ~GrobRowWriter();

    // Takes the next row's colours[0..width-1] (overwritten); rows past `height` are not taken.
    void AddRow(uint8_t* colours);

    // Takes the next row as the plane lines of a picture of 1 bit a pixel: `planes` (1 to 4)
    // lines `lineBytes` apart, the leftmost pixel in the top bit, whose bits give plane n's bit of
    // each pixel's colour index (a plane past `planes` is 0); the row's pixels begin at byte
    // `firstByte` of each line and all lie inside it. Colour numbers give one or two bitmaps: not
    // for an object of three.
    void AddPlaneRow(const uint8_t* lines, int planes, std::size_t lineBytes,
                     std::size_t firstByte);

    // Writes what is left once the rows were added (rows not added are of GrobClearColour): the
    // rows kept, the last piece.
    void Finish();

    // True while no pixel of the rows added is set, in any bitmap.
    bool Blank() const { return setBits_ == 0; }

private:
    struct Packers;  // the bitmaps' colour rules, worked out once
    uint8_t* KeptRow(int bitmap, int y) const;
    void PutRow(const uint8_t* bytes);
    void Finished(uint8_t* bytes);  // a packed row inverted when asked, its bits counted
    void Flush();

    int width_;
    int height_;
    int bitmaps_;
    bool binary_;
    bool invert_;
    Sending sending_;
    std::size_t rowBytes_;
    GrobTextSink sink_;
    std::unique_ptr<Packers> packers_;
    // What is written next, sent once it is about 32 KiB: pieceSize_ of pieceRoom_ bytes.
    std::unique_ptr<char[]> piece_;
    std::size_t pieceSize_ = 0;
    std::size_t pieceRoom_ = 0;
    // The packed rows kept until Finish, in the object's order: the bitmaps below the first, or
    // every row when sent at Finish (not cleared first: each is written before it is read).
    std::unique_ptr<uint8_t[]> kept_;
    int keptRows_ = 0;
    std::vector<uint8_t> row_;  // the first bitmap's row while it is sent as rows come
    int rowsAdded_ = 0;
    uint8_t setBits_ = 0;  // 1 once a packed byte was not 0
};
