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

// The set pixels of 64 neighbouring pixels (eight bytes of each plane line), by a bitmap's set
// colours: for each, the pixels whose every plane bit is that colour's; each byte's bits then in
// the object's order (a plane line's leftmost pixel is its top bit, the object's its lowest).
uint64_t SetPixels(const uint8_t* colours, int count, const uint64_t planes[4]) {
    uint64_t set = 0;
    for (int n = 0; n < count; ++n) {
        uint64_t match = ~uint64_t{0};
        for (int plane = 0; plane < 4; ++plane)
            match &= ((colours[n] >> plane) & 1) != 0 ? planes[plane] : ~planes[plane];
        set |= match;
    }
    set = ((set >> 1) & 0x5555555555555555u) | ((set & 0x5555555555555555u) << 1);
    set = ((set >> 2) & 0x3333333333333333u) | ((set & 0x3333333333333333u) << 2);
    return ((set >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((set & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

}  // namespace

// Both bitmaps' bits of a row in one pass: for each two neighbouring colours, at each of the four
// places of two pixels in a byte, the first bitmap's two bits in the low byte and the second's in
// the high one.
struct GrobRowWriter::Packers {
    uint32_t sets[2] = {};
    uint16_t pairs[4][16][16] = {};
    uint8_t members[2][16] = {};  // each bitmap's set colours
    int memberCount[2] = {0, 0};

    explicit Packers(const BitmapColours& bitmaps) {
        sets[0] = bitmaps.sets[0];
        sets[1] = bitmaps.count > 1 ? bitmaps.sets[1] : 0;
        for (int bitmap = 0; bitmap < 2; ++bitmap)
            for (int colour = 0; colour < 16; ++colour)
                if ((sets[bitmap] >> colour) & 1u)
                    members[bitmap][memberCount[bitmap]++] = static_cast<uint8_t>(colour);
        for (int place = 0; place < 4; ++place)
            for (int left = 0; left < 16; ++left)
                for (int right = 0; right < 16; ++right) {
                    unsigned bits = 0;
                    for (int bitmap = 0; bitmap < 2; ++bitmap)
                        bits |=
                            (((sets[bitmap] >> left) & 1u) | ((sets[bitmap] >> right) & 1u) << 1)
                            << (2 * place + 8 * bitmap);
                    pairs[place][left][right] = static_cast<uint16_t>(bits);
                }
    }

    // Packs colours[0..width-1] into the rows of both bitmaps; `first` may be `colours` itself,
    // and `second` may be `first` when only the first is wanted (it is written last).
    void Pack(const uint8_t* colours, int width, uint8_t* first, uint8_t* second) const {
        int x = 0;
        std::size_t b = 0;
        for (; x + 8 <= width; x += 8, ++b) {
            const uint8_t* c = colours + x;
            const unsigned bits = pairs[0][c[0] & 15][c[1] & 15] | pairs[1][c[2] & 15][c[3] & 15] |
                                  pairs[2][c[4] & 15][c[5] & 15] | pairs[3][c[6] & 15][c[7] & 15];
            second[b] = static_cast<uint8_t>(bits >> 8);
            first[b] = static_cast<uint8_t>(bits);
        }
        if (x < width) {
            unsigned last[2] = {0, 0};
            for (int k = 0; x + k < width; ++k)
                for (int bitmap = 0; bitmap < 2; ++bitmap)
                    last[bitmap] |= ((sets[bitmap] >> (colours[x + k] & 15)) & 1u) << k;
            second[b] = static_cast<uint8_t>(last[1]);
            first[b] = static_cast<uint8_t>(last[0]);
        }
    }
};

GrobRowWriter::GrobRowWriter(int width, int height, bool grey, bool binary, bool invert,
                             GrobTextSink sink)
    : width_(width),
      grey_(grey),
      binary_(binary),
      invert_(invert),
      rowBytes_(GrobRowBytes(width)),
      sink_(std::move(sink)) {
    packers_ = std::make_unique<Packers>(ColoursOfBitmaps(grey));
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
        const std::size_t at = second_.size();
        second_.resize(at + rowBytes_);
        packers_->Pack(colours, width_, colours, second_.data() + at);
        Finished(second_.data() + at);
    } else {
        // Monochrome's second bitmap is empty: its bits go over the row's own colours too.
        packers_->Pack(colours, width_, colours, colours);
    }
    Finished(colours);
    PutRow(colours);
}

void GrobRowWriter::AddPlaneRow(const uint8_t* lines, int planes, std::size_t lineBytes,
                                std::size_t firstByte) {
    row_.resize(rowBytes_ + 8);
    const std::size_t at = second_.size();
    if (grey_) second_.resize(at + rowBytes_ + 8);  // room for the last eight bytes' store
    // Eight bytes of each line at a time, then the rest a byte at a time.
    for (std::size_t b = 0; b < rowBytes_;) {
        const std::size_t take = rowBytes_ - b >= 8 ? 8 : 1;
        uint64_t bits[4] = {0, 0, 0, 0};
        for (int plane = 0; plane < planes; ++plane)
            std::memcpy(&bits[plane],
                        lines + static_cast<std::size_t>(plane) * lineBytes + firstByte + b, take);
        const uint64_t first = SetPixels(packers_->members[0], packers_->memberCount[0], bits);
        std::memcpy(row_.data() + b, &first, 8);
        if (grey_) {
            const uint64_t second = SetPixels(packers_->members[1], packers_->memberCount[1], bits);
            std::memcpy(second_.data() + at + b, &second, 8);
        }
        b += take;
    }
    // The bits past the width are clear, as in every row of the object.
    const int lastBits = width_ % 8;
    const auto lastMask = static_cast<uint8_t>(lastBits == 0 ? 0xFF : (1 << lastBits) - 1);
    if (rowBytes_ > 0) {
        row_[rowBytes_ - 1] &= lastMask;
        if (grey_) second_[at + rowBytes_ - 1] &= lastMask;
    }
    if (grey_) {
        second_.resize(at + rowBytes_);
        Finished(second_.data() + at);
    }
    Finished(row_.data());
    PutRow(row_.data());
}

void GrobRowWriter::Finished(uint8_t* bytes) {
    if (invert_ && rowBytes_ > 0) {
        // As InvertGrob: every bit of the row, the bits past the width kept clear.
        for (std::size_t b = 0; b < rowBytes_; ++b) bytes[b] = static_cast<uint8_t>(~bytes[b]);
        const int lastBits = width_ % 8;
        bytes[rowBytes_ - 1] &= static_cast<uint8_t>(lastBits == 0 ? 0xFF : (1 << lastBits) - 1);
    }
    // Eight bytes at a time, then the rest.
    uint64_t any = 0;
    std::size_t b = 0;
    for (; b + 8 <= rowBytes_; b += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + b, 8);
        any |= word;
    }
    for (; b < rowBytes_; ++b) any |= bytes[b];
    if (any != 0) setBits_ = 1;
}

void GrobRowWriter::Finish() {
    for (std::size_t at = 0; at < second_.size(); at += rowBytes_) PutRow(second_.data() + at);
    Flush();
}
