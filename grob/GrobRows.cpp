// GrobRows.cpp — the one-pass object writer: each row packed by the bitmaps' colour rules, its
// bytes put as digits (ASCII form) or as they are (binary form) into pieces for the sink.
#include "grob/GrobRows.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "grob/Grob.h"
#include "grob/GrobBinary.h"
#include "grob/private/ColourRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t PieceSize = 32768;

}  // namespace

// Every bitmap's bits of a row in one pass: for each two neighbouring colours, at each of the
// four places of two pixels in a byte, bitmap n's two bits in byte n; for plane lines, the
// bitmaps' rules over the planes.
struct GrobRowWriter::Packers {
    uint32_t sets[GrobMaxBitmaps] = {};
    uint32_t pairs[4][16][16] = {};
    std::optional<PlaneRule> planes;  // made for the first row of plane lines
#if defined(__SSE2__)
    // Each bitmap's set colours, in every byte, the last repeated to the end (an empty set's are
    // all 0xFF, which no colour index is).
    __m128i members[GrobMaxBitmaps][16] = {};
    int memberCount[GrobMaxBitmaps] = {0, 0, 0};
#endif

    explicit Packers(const BitmapColours& bitmaps) {
        for (int bitmap = 0; bitmap < bitmaps.count; ++bitmap) sets[bitmap] = bitmaps.sets[bitmap];
        uint32_t pair[16][16];
        for (int left = 0; left < 16; ++left)
            for (int right = 0; right < 16; ++right) {
                uint32_t bits = 0;
                for (int bitmap = 0; bitmap < GrobMaxBitmaps; ++bitmap)
                    bits |= (((sets[bitmap] >> left) & 1u) | ((sets[bitmap] >> right) & 1u) << 1)
                            << (8 * bitmap);
                pair[left][right] = bits;
            }
        for (int place = 0; place < 4; ++place)
            for (int left = 0; left < 16; ++left)
                for (int right = 0; right < 16; ++right)
                    pairs[place][left][right] = pair[left][right] << (2 * place);
#if defined(__SSE2__)
        for (int bitmap = 0; bitmap < GrobMaxBitmaps; ++bitmap)
            for (int colour = 0; colour < 16; ++colour)
                if (((sets[bitmap] >> colour) & 1u) != 0)
                    members[bitmap][memberCount[bitmap]++] =
                        _mm_set1_epi8(static_cast<char>(colour));
        for (int bitmap = 0; bitmap < GrobMaxBitmaps; ++bitmap)
            for (int n = memberCount[bitmap]; n < 16; ++n)
                members[bitmap][n] =
                    n == 0 ? _mm_set1_epi8(static_cast<char>(0xFF)) : members[bitmap][n - 1];
#endif
    }

    // Packs colours[0..width-1] into the rows of the bitmaps, rows[n] bitmap n's; rows[0] may be
    // `colours` itself (byte b written once colours[8b..8b+7] were read), and a bitmap not wanted
    // gives rows[0] (the first is written last).
    void Pack(const uint8_t* colours, int width, uint8_t* const rows[GrobMaxBitmaps]) const {
        uint8_t* const first = rows[0];
        uint8_t* const second = rows[1];
        uint8_t* const third = rows[2];
        int x = 0;
        std::size_t b = 0;
#if defined(__SSE2__)
        // Sixteen colours at a time: a pixel is set where its colour is one of the set's, the
        // leftmost in the lowest bit as the byte mask has it.
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const bool wantSecond = second != first;
        const bool wantThird = third != first;
        const int firstCount = memberCount[0];
        const int secondCount = wantSecond ? memberCount[1] : 0;
        const int thirdCount = wantThird ? memberCount[2] : 0;
        // Two colours at a time (a set's last colour is repeated past it).
        const auto bitsOf = [](__m128i c, const __m128i* set, int count) {
            __m128i in = _mm_or_si128(_mm_cmpeq_epi8(c, set[0]), _mm_cmpeq_epi8(c, set[1]));
            for (int n = 2; n < count; n += 2)
                in = _mm_or_si128(
                    in, _mm_or_si128(_mm_cmpeq_epi8(c, set[n]), _mm_cmpeq_epi8(c, set[n + 1])));
            return static_cast<uint16_t>(_mm_movemask_epi8(in));
        };
        for (; x + 16 <= width; x += 16, b += 2) {
            const __m128i c = _mm_and_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + x)), nibble);
            // Two bytes of each, the low one first (as on every machine with SSE2).
            const uint16_t firstBytes = bitsOf(c, members[0], firstCount);
            if (wantThird) {
                const uint16_t thirdBytes = bitsOf(c, members[2], thirdCount);
                std::memcpy(third + b, &thirdBytes, 2);
            }
            if (wantSecond) {
                const uint16_t secondBytes = bitsOf(c, members[1], secondCount);
                std::memcpy(second + b, &secondBytes, 2);
            }
            std::memcpy(first + b, &firstBytes, 2);
        }
#endif
        for (; x + 8 <= width; x += 8, ++b) {
            const uint8_t* c = colours + x;
            const uint32_t bits = pairs[0][c[0] & 15][c[1] & 15] | pairs[1][c[2] & 15][c[3] & 15] |
                                  pairs[2][c[4] & 15][c[5] & 15] | pairs[3][c[6] & 15][c[7] & 15];
            third[b] = static_cast<uint8_t>(bits >> 16);
            second[b] = static_cast<uint8_t>(bits >> 8);
            first[b] = static_cast<uint8_t>(bits);
        }
        if (x < width) {
            unsigned last[GrobMaxBitmaps] = {0, 0, 0};
            for (int k = 0; x + k < width; ++k)
                for (int bitmap = 0; bitmap < GrobMaxBitmaps; ++bitmap)
                    last[bitmap] |= ((sets[bitmap] >> (colours[x + k] & 15)) & 1u) << k;
            third[b] = static_cast<uint8_t>(last[2]);
            second[b] = static_cast<uint8_t>(last[1]);
            first[b] = static_cast<uint8_t>(last[0]);
        }
    }
};

GrobRowWriter::GrobRowWriter(int width, int height, int bitmaps, bool binary, bool invert,
                             GrobTextSink sink, Sending sending, const Calculator& calculator)
    : width_(width),
      height_(height),
      bitmaps_(bitmaps),
      binary_(binary),
      invert_(invert),
      sending_(sending),
      rowBytes_(GrobRowBytes(width)),
      sink_(std::move(sink)) {
    packers_ = std::make_unique<Packers>(ColoursOfBitmaps(bitmaps));
    const int rows = bitmaps * height;
    std::string head;
    if (binary) {
        const std::vector<uint8_t> bytes = BinaryGrobHead(width, rows, calculator);
        head.assign(bytes.begin(), bytes.end());
    } else {
        head = GrobTextHead(width, rows, calculator);
    }
    // Room for a piece and the row that ends it, not cleared first; the binary form's kept rows
    // go to the sink as they are, never through a piece.
    const std::size_t rowSize = (binary ? 1 : 2) * rowBytes_;
    pieceRoom_ =
        binary && sending == Sending::AtFinish
            ? head.size()
            : std::min(PieceSize + rowSize, head.size() + rowSize * static_cast<std::size_t>(rows));
    piece_ = std::make_unique_for_overwrite<char[]>(pieceRoom_);
    std::memcpy(piece_.get(), head.data(), head.size());
    pieceSize_ = head.size();
    keptRows_ = sending == Sending::AtFinish ? rows : (bitmaps - 1) * height;
    if (keptRows_ > 0)
        kept_ = std::make_unique_for_overwrite<uint8_t[]>(rowBytes_ *
                                                          static_cast<std::size_t>(keptRows_));
    if (sending == Sending::AsRowsCome) row_.resize(rowBytes_);
}

GrobRowWriter::~GrobRowWriter() = default;

uint8_t* GrobRowWriter::KeptRow(int bitmap, int y) const {
    const int row = (sending_ == Sending::AtFinish ? bitmap : bitmap - 1) * height_ + y;
    return kept_.get() + static_cast<std::size_t>(row) * rowBytes_;
}

void GrobRowWriter::PutRow(const uint8_t* bytes) {
    if (binary_) {
        std::memcpy(piece_.get() + pieceSize_, bytes, rowBytes_);
        pieceSize_ += rowBytes_;
    } else {
        pieceSize_ = static_cast<std::size_t>(
            PutGrobDigits(bytes, rowBytes_, piece_.get() + pieceSize_) - piece_.get());
    }
    if (pieceSize_ >= PieceSize) Flush();
}

void GrobRowWriter::Flush() {
    if (pieceSize_ == 0) return;
    sink_(std::string_view(piece_.get(), pieceSize_));
    pieceSize_ = 0;
}

void GrobRowWriter::AddRow(uint8_t* colours) {
    if (rowsAdded_ >= height_) return;
    // The first bitmap's row sent as rows come is packed over the row's own colours; the bitmaps
    // an object lacks are empty, and their bits go over the first's.
    uint8_t* first = sending_ == Sending::AtFinish ? KeptRow(0, rowsAdded_) : colours;
    uint8_t* const rows[GrobMaxBitmaps] = {first, bitmaps_ > 1 ? KeptRow(1, rowsAdded_) : first,
                                           bitmaps_ > 2 ? KeptRow(2, rowsAdded_) : first};
    packers_->Pack(colours, width_, rows);
    for (int bitmap = 1; bitmap < bitmaps_; ++bitmap) Finished(rows[bitmap]);
    Finished(first);
    if (sending_ == Sending::AsRowsCome) PutRow(first);
    ++rowsAdded_;
}

void GrobRowWriter::AddPlaneRow(const uint8_t* lines, int planes, std::size_t lineBytes,
                                std::size_t firstByte) {
    if (rowsAdded_ >= height_) return;
    uint8_t* first = sending_ == Sending::AtFinish ? KeptRow(0, rowsAdded_) : row_.data();
    uint8_t* second = bitmaps_ > 1 ? KeptRow(1, rowsAdded_) : nullptr;
    const uint8_t* line[4] = {};
    for (int plane = 0; plane < planes; ++plane)
        line[plane] = lines + static_cast<std::size_t>(plane) * lineBytes + firstByte;
    if (!packers_->planes) packers_->planes.emplace(packers_->sets[0], packers_->sets[1]);
    packers_->planes->PackRow(line, planes, rowBytes_, first, second);
    // The bits past the width are clear, as in every row of the object.
    const int lastBits = width_ % 8;
    const auto lastMask = static_cast<uint8_t>(lastBits == 0 ? 0xFF : (1 << lastBits) - 1);
    if (rowBytes_ > 0) {
        first[rowBytes_ - 1] &= lastMask;
        if (second != nullptr) second[rowBytes_ - 1] &= lastMask;
    }
    if (second != nullptr) Finished(second);
    Finished(first);
    if (sending_ == Sending::AsRowsCome) PutRow(first);
    ++rowsAdded_;
}

void GrobRowWriter::Finished(uint8_t* bytes) {
    if (invert_ && rowBytes_ > 0) {
        // As InvertGrob: every bit of the row, the bits past the width kept clear.
        for (std::size_t b = 0; b < rowBytes_; ++b) bytes[b] = static_cast<uint8_t>(~bytes[b]);
        const int lastBits = width_ % 8;
        bytes[rowBytes_ - 1] &= static_cast<uint8_t>(lastBits == 0 ? 0xFF : (1 << lastBits) - 1);
    }
    // Once a pixel is set the rows need not be looked at; before, eight bytes at a time, then the
    // rest.
    if (setBits_ != 0) return;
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
    if (rowsAdded_ < height_) {
        std::vector<uint8_t> clear(static_cast<std::size_t>(width_));
        while (rowsAdded_ < height_) {
            std::fill(clear.begin(), clear.end(), GrobClearColour);
            AddRow(clear.data());
        }
    }
    if (binary_ && sending_ == Sending::AtFinish) {
        Flush();
        const std::size_t size = rowBytes_ * static_cast<std::size_t>(keptRows_);
        if (size > 0) sink_(std::string_view(reinterpret_cast<const char*>(kept_.get()), size));
        return;
    }
    for (int row = 0; row < keptRows_; ++row)
        PutRow(kept_.get() + static_cast<std::size_t>(row) * rowBytes_);
    Flush();
}
