// GrobRows.cpp — the one-pass object writer: each row packed by the bitmaps' colour rules, its
// bytes put as digits (ASCII form) or as they are (binary form) into pieces for the sink.
#include "grob/GrobRows.h"

#include <algorithm>
#include <cstring>

#include "grob/Grob.h"
#include "grob/GrobBinary.h"
#include "grob/private/ColourRows.h"

namespace {

constexpr std::size_t PieceSize = 32768;

}  // namespace

struct GrobRowWriter::Packers {
    ColourRowPacker first;
    ColourRowPacker second;
};

GrobRowWriter::GrobRowWriter(int width, int height, bool grey, bool binary, bool invert,
                             GrobTextSink sink)
    : width_(width),
      grey_(grey),
      binary_(binary),
      invert_(invert),
      rowBytes_(GrobRowBytes(width)),
      sink_(std::move(sink)) {
    const BitmapColours bitmaps = ColoursOfBitmaps(grey);
    packers_ = std::make_unique<Packers>(
        Packers{ColourRowPacker(bitmaps.sets[0]), ColourRowPacker(bitmaps.sets[grey ? 1 : 0])});
    const int rows = (grey ? 2 : 1) * height;
    if (binary) {
        const std::vector<uint8_t> head = BinaryGrobHead(width, rows);
        piece_.assign(head.begin(), head.end());
    } else {
        piece_ = GrobTextHead(width, rows);
    }
    piece_.reserve(PieceSize + 2 * rowBytes_);
    if (grey) second_.reserve(rowBytes_ * static_cast<std::size_t>(height));
}

GrobRowWriter::~GrobRowWriter() = default;

void GrobRowWriter::PutRow(const uint8_t* bytes) {
    const std::size_t start = piece_.size();
    if (binary_) {
        piece_.append(reinterpret_cast<const char*>(bytes), rowBytes_);
    } else {
        piece_.resize(start + 2 * rowBytes_);
        PutGrobDigits(bytes, rowBytes_, piece_.data() + start);
    }
    if (piece_.size() >= PieceSize) Flush();
}

void GrobRowWriter::Flush() {
    if (piece_.empty()) return;
    sink_(piece_);
    piece_.clear();
}

void GrobRowWriter::AddRow(uint8_t* colours) {
    if (grey_) {
        // The second bitmap first, from the colours, before the first packs over them.
        const std::size_t at = second_.size();
        second_.resize(at + rowBytes_);
        packers_->second.Pack(colours, width_, second_.data() + at);
        Finished(second_.data() + at);
    }
    packers_->first.Pack(colours, width_, colours);
    Finished(colours);
    PutRow(colours);
}

void GrobRowWriter::Finished(uint8_t* bytes) {
    if (invert_ && rowBytes_ > 0) {
        // As InvertGrob: every bit of the row, the bits past the width kept clear.
        for (std::size_t b = 0; b < rowBytes_; ++b) bytes[b] = static_cast<uint8_t>(~bytes[b]);
        const int lastBits = width_ % 8;
        bytes[rowBytes_ - 1] &= static_cast<uint8_t>(lastBits == 0 ? 0xFF : (1 << lastBits) - 1);
    }
    for (std::size_t b = 0; b < rowBytes_; ++b) setBits_ |= bytes[b];
}

void GrobRowWriter::Finish() {
    for (std::size_t at = 0; at < second_.size(); at += rowBytes_) PutRow(second_.data() + at);
    Flush();
}
