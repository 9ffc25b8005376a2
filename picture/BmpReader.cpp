// BmpReader.cpp — the BMP headers read here (sizes for the limit, and the run-length layouts),
// uncompressed pictures handed to stb_image, RLE4 and RLE8 and OS/2 1.x palette pictures decoded
// here.
#include "picture/private/BmpReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/private/FormatReader.h"
#include "picture/private/PixelSteps.h"
#include "picture/private/StbImage.h"

namespace {

constexpr int BiRgb = 0;
constexpr int BiRle8 = 1;
constexpr int BiRle4 = 2;

uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct BmpHeader {
    uint32_t pixelOffset = 0;
    uint32_t infoSize = 0;
    long long width = 0;
    long long height = 0;  // negative: rows top first
    int bitsPerPixel = 0;
    int compression = BiRgb;
    uint32_t coloursUsed = 0;
};

bool KnownInfoSize(uint32_t size) {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

bool ReadHeader(const uint8_t* data, std::size_t size, BmpHeader& header, std::string& error) {
    if (size < 26) {
        error = "bad BMP picture: the file is shorter than its headers";
        return false;
    }
    header.pixelOffset = Get32(data + 10);
    header.infoSize = Get32(data + 14);
    const uint8_t* info = data + 18;
    if (header.infoSize == 12) {
        header.width = Get16(info);
        header.height = static_cast<int16_t>(Get16(info + 2));
        header.bitsPerPixel = static_cast<int>(Get16(info + 6));
        return true;
    }
    if (size < 14 + 40) {
        error = "bad BMP picture: the file is shorter than its headers";
        return false;
    }
    header.width = static_cast<int32_t>(Get32(info));
    header.height = static_cast<int32_t>(Get32(info + 4));
    header.bitsPerPixel = static_cast<int>(Get16(info + 10));
    header.compression = static_cast<int>(Get32(info + 12));
    header.coloursUsed = Get32(info + 28);
    return true;
}

// The run-length codes of RLE8 (two pixels a byte for RLE4) into colour numbers, bottom row
// first as stored; pixels the codes skip or never reach stay colour 0. Codes that run out before
// the picture's last row leave `endedRow` the stored row they end in (else -1).
void DecodeRunLength(const uint8_t* codes, std::size_t count, bool rle4, int width, int height,
                     std::vector<uint8_t>& index, int& endedRow) {
    endedRow = -1;
    index.assign(static_cast<std::size_t>(width) * height, 0);
    long long x = 0;
    long long y = 0;
    std::size_t at = 0;
    auto put = [&](int colour) {
        if (x < width && y < height) index[static_cast<std::size_t>(y) * width + x] = colour;
        ++x;
    };
    while (y < height) {
        if (count - at < 2) {
            endedRow = static_cast<int>(y);
            return;
        }
        const int first = codes[at];
        const int second = codes[at + 1];
        at += 2;
        if (first > 0) {
            for (int n = 0; n < first; ++n)
                put(rle4 ? (n % 2 == 0 ? second >> 4 : second & 15) : second);
            continue;
        }
        if (second == 0) {  // end of the row
            x = 0;
            ++y;
        } else if (second == 1) {  // end of the picture
            return;
        } else if (second == 2) {  // a move right and up
            if (count - at < 2) continue;
            x += codes[at];
            y += codes[at + 1];
            at += 2;
        } else {  // `second` colour numbers as they are, padded to a whole word
            const std::size_t bytes = rle4 ? (static_cast<std::size_t>(second) + 1) / 2 : second;
            if (count - at < bytes) {
                at = count;
                continue;
            }
            for (int n = 0; n < second; ++n) {
                const int byte = codes[at + (rle4 ? n / 2 : n)];
                put(rle4 ? (n % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            at += (bytes + 1) & ~std::size_t{1};
            if (at > count) at = count;
        }
    }
}

// The rows from stored row `stored` on (counted from the first the file stores) made colour 0,
// and the picture marked as cut short there.
void CutShortFrom(int stored, int rows, bool topFirst, Picture& picture) {
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    const std::size_t lost = static_cast<std::size_t>(rows - stored) * rowBytes;
    auto from =
        picture.pixels.begin() + (topFirst ? static_cast<std::ptrdiff_t>(stored * rowBytes) : 0);
    std::fill(from, from + static_cast<std::ptrdiff_t>(lost), 0);
    picture.truncatedLine = stored;
    // Stored bottom row first, the lines are counted as the file stores them.
    if (!topFirst) picture.truncatedStoredLines = rows;
}

// The palette's colours (BGR entries of four bytes, three in an OS/2 1.x header); colour numbers
// past it show black. False with `error` when it lies past the end of the file.
bool ReadPalette(const uint8_t* data, std::size_t size, const BmpHeader& header,
                 uint8_t (&palette)[256][3], std::string& error) {
    const std::size_t paletteAt = 14 + static_cast<std::size_t>(header.infoSize);
    const bool os2 = header.infoSize == 12;
    const std::size_t entryBytes = os2 ? 3 : 4;
    const uint32_t most = 1u << header.bitsPerPixel;
    uint32_t colours =
        header.coloursUsed == 0 || header.coloursUsed > most ? most : header.coloursUsed;
    // An OS/2 1.x header gives no count: the palette is what lies before the pixels.
    if (os2 && header.pixelOffset >= paletteAt)
        colours = std::min<uint32_t>(colours, (header.pixelOffset - paletteAt) / entryBytes);
    if (size < paletteAt || (size - paletteAt) / entryBytes < colours ||
        header.pixelOffset > size) {
        error = "bad BMP picture: its palette or pixel data lies past the end of the file";
        return false;
    }
    std::memset(palette, 0, sizeof palette);
    for (uint32_t k = 0; k < colours; ++k) {
        const uint8_t* entry = data + paletteAt + entryBytes * k;
        palette[k][0] = entry[2];
        palette[k][1] = entry[1];
        palette[k][2] = entry[0];
    }
    return true;
}

// The picture's RGB from its colour numbers, stored bottom row first unless `topFirst`.
void PaletteToRgb(const std::vector<uint8_t>& index, const uint8_t (&palette)[256][3], int width,
                  int height, bool topFirst, Picture& picture) {
    std::vector<uint8_t> rgb(index.size() * 3);
    for (int y = 0; y < height; ++y) {
        const int stored = topFirst ? y : height - 1 - y;
        const uint8_t* in = index.data() + static_cast<std::size_t>(stored) * width;
        uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, out += 3) std::memcpy(out, palette[in[x]], 3);
    }
    picture.width = picture.fullWidth = width;
    picture.height = picture.fullHeight = height;
    picture.pixels = std::move(rgb);
}

bool ReadRunLengthBmp(const uint8_t* data, std::size_t size, const BmpHeader& header,
                      Picture& picture, std::string& error) {
    const bool rle4 = header.compression == BiRle4;
    if (header.bitsPerPixel != (rle4 ? 4 : 8)) {
        error = "bad BMP picture: " + std::string(rle4 ? "RLE4" : "RLE8") + " with " +
                std::to_string(header.bitsPerPixel) + " bits a pixel";
        return false;
    }
    if (header.height < 0) {
        error = "bad BMP picture: a run-length picture stored top row first";
        return false;
    }
    uint8_t palette[256][3];
    if (!ReadPalette(data, size, header, palette, error)) return false;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    std::vector<uint8_t> index;
    int endedRow = -1;
    DecodeRunLength(data + header.pixelOffset, size - header.pixelOffset, rle4, width, height,
                    index, endedRow);
    PaletteToRgb(index, palette, width, height, false, picture);
    if (endedRow >= 0) CutShortFrom(endedRow, height, false, picture);
    return true;
}

// An uncompressed OS/2 1.x picture of 1, 4 or 8 bits, whose three-byte palette entries stb_image
// misreads. Its first `rowsHeld` stored rows are known to lie in the file.
bool ReadOs2PaletteBmp(const uint8_t* data, std::size_t size, const BmpHeader& header, int rowsHeld,
                       Picture& picture, std::string& error) {
    uint8_t palette[256][3];
    if (!ReadPalette(data, size, header, palette, error)) return false;
    const int bits = header.bitsPerPixel;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height < 0 ? -header.height : header.height);
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> index(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < rowsHeld; ++y) {
        const uint8_t* row = data + header.pixelOffset + rowBytes * y;
        uint8_t* out = index.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            out[x] = static_cast<uint8_t>(row[bit / 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1));
        }
    }
    PaletteToRgb(index, palette, width, height, header.height < 0, picture);
    return true;
}

struct StbPixels {
    uint8_t* pixels = nullptr;
    ~StbPixels() {
        if (pixels != nullptr) FreeStbPixels(pixels);
    }
};

}  // namespace

bool StartsAsBmp(const uint8_t* data, std::size_t size) {
    return size >= 18 && data[0] == 'B' && data[1] == 'M' && KnownInfoSize(Get32(data + 14));
}

namespace {

// The stored rows of an uncompressed picture the file holds whole; stb_image reads zeros past
// the end of the data.
int RowsHeld(const BmpHeader& header, std::size_t size) {
    const long long rows = header.height < 0 ? -header.height : header.height;
    const unsigned long long rowBytes =
        (static_cast<unsigned long long>(header.width) * header.bitsPerPixel + 31) / 32 * 4;
    const unsigned long long dataBytes = header.pixelOffset > size ? 0 : size - header.pixelOffset;
    return static_cast<int>(
        std::min<unsigned long long>(rows, rowBytes == 0 ? rows : dataBytes / rowBytes));
}

// The whole picture of a BMP file whose header was read and kept the limit: run-length pictures,
// and uncompressed ones stored bottom row first and cut short (their first upright rows are the
// ones missing).
bool ReadBmpWhole(const uint8_t* data, std::size_t size, const BmpHeader& header,
                  const PictureRequest& request, Picture& picture, std::string& error) {
    const long long rows = header.height < 0 ? -header.height : header.height;
    picture = Picture{};
    picture.format = PictureFormat::Bmp;
    if (header.infoSize != 12 && (header.compression == BiRle8 || header.compression == BiRle4))
        return ReadRunLengthBmp(data, size, header, picture, error);

    // The rows the file holds; stb_image reads zeros past the end of the data, and the rows it
    // lacks are made colour 0 after.
    const int rowsHeld = RowsHeld(header, size);
    const bool topFirst = header.height < 0;
    if (header.infoSize == 12 &&
        (header.bitsPerPixel == 1 || header.bitsPerPixel == 4 || header.bitsPerPixel == 8)) {
        if (!ReadOs2PaletteBmp(data, size, header, rowsHeld, picture, error)) return false;
        if (rowsHeld < rows) CutShortFrom(rowsHeld, static_cast<int>(rows), topFirst, picture);
        return true;
    }
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        error = "bad BMP picture: the file is larger than 2 GiB";
        return false;
    }
    int width = 0;
    int height = 0;
    const char* reason = "stb_image cannot read it";
    StbPixels stb;
    stb.pixels = DecodeStbBmp(data, static_cast<int>(size), width, height, reason);
    if (stb.pixels == nullptr) {
        error = std::string("bad BMP picture: ") + reason;
        return false;
    }
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    std::vector<uint8_t> pixels(stb.pixels, stb.pixels + pixelCount * 4);
    RgbaOverBackground(pixels, pixelCount, request.background);
    picture.width = picture.fullWidth = width;
    picture.height = picture.fullHeight = height;
    picture.pixels = std::move(pixels);
    if (rowsHeld < rows) CutShortFrom(rowsHeld, static_cast<int>(rows), topFirst, picture);
    return true;
}

// The rows of an uncompressed BMP picture, upright, a band of stored rows at a time: stb_image
// decodes each band as a file of the same headers whose height is the band's, so that every
// pixel is what it gives for the whole file (OS/2 1.x palette rows, which it misreads, decoded
// here). A picture stored top row first and cut short ends at the row its data ends in.
class BmpRows : public PictureRowSource {
public:
    BmpRows(const uint8_t* data, std::size_t size, const BmpHeader& header, int background)
        : data_(data), size_(size), header_(header), background_(background) {
        width_ = static_cast<int>(header.width);
        height_ = static_cast<int>(header.height < 0 ? -header.height : header.height);
        topFirst_ = header.height < 0;
        rowBytes_ = (static_cast<std::size_t>(width_) * header.bitsPerPixel + 31) / 32 * 4;
        rowsHeld_ = RowsHeld(header, size);
        os2Palette_ =
            header.infoSize == 12 &&
            (header.bitsPerPixel == 1 || header.bitsPerPixel == 4 || header.bitsPerPixel == 8);
        // About 256 KiB of the file's rows a band.
        bandRows_ = static_cast<int>(std::clamp<std::size_t>(
            (std::size_t{256} << 10) / std::max<std::size_t>(rowBytes_, 1), 1, 1024));
    }

    // The palette, or stb_image's reading of the first band (what it refuses is in the
    // headers); false with `error`.
    bool Open(std::string& error);

    bool NextRow(Picture& header, uint8_t* row, std::string& error) override {
        const std::size_t bytes = static_cast<std::size_t>(width_) * 3;
        if (next_ >= rowsHeld_) {
            // Top row first and cut short: the rest is colour 0.
            if (header.truncatedLine < 0) header.truncatedLine = rowsHeld_;
            std::memset(row, 0, bytes);
            ++next_;
            return true;
        }
        if (os2Palette_) {
            const uint8_t* in = data_ + header_.pixelOffset + rowBytes_ * StoredRow(next_);
            const int bits = header_.bitsPerPixel;
            for (int x = 0; x < width_; ++x, row += 3) {
                const int bit = x * bits;
                std::memcpy(row, palette_[in[bit / 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1)],
                            3);
            }
            ++next_;
            return true;
        }
        if (next_ == bandEnd_ && !ReadBand(error)) return false;
        std::memcpy(row, band_.data() + static_cast<std::size_t>(next_ - bandStart_) * bytes,
                    bytes);
        ++next_;
        return true;
    }

    // Top row first, the file's rows above the next band's.
    std::size_t BytesPassed() const override {
        if (!topFirst_ || os2Palette_) return 0;
        return header_.pixelOffset + rowBytes_ * static_cast<std::size_t>(bandStart_);
    }

private:
    int StoredRow(int y) const { return topFirst_ ? y : height_ - 1 - y; }

    // The upright rows from bandEnd_ on, as many as a band holds, into band_ as RGB over the
    // background.
    bool ReadBand(std::string& error);

    const uint8_t* data_;
    std::size_t size_;
    BmpHeader header_;
    int background_;
    int width_ = 0;
    int height_ = 0;
    bool topFirst_ = false;
    std::size_t rowBytes_ = 0;
    int rowsHeld_ = 0;
    bool os2Palette_ = false;
    uint8_t palette_[256][3] = {};
    int bandRows_ = 1;
    // A 32-bit picture without bit fields whose alpha is 0 throughout is opaque (stb_image's
    // rule for the whole file): whether its alpha is.
    bool alphaAllZero_ = false;
    std::vector<uint8_t> file_;  // the headers, then a band's stored rows
    std::vector<uint8_t> band_;
    int bandStart_ = 0;
    int bandEnd_ = 0;
    int next_ = 0;
};

bool BmpRows::Open(std::string& error) {
    if (os2Palette_) return ReadPalette(data_, size_, header_, palette_, error);
    if (size_ > static_cast<std::size_t>(INT32_MAX)) {
        error = "bad BMP picture: the file is larger than 2 GiB";
        return false;
    }
    file_.assign(data_, data_ + header_.pixelOffset);
    if (header_.infoSize != 12 && header_.bitsPerPixel == 32 && header_.compression == BiRgb) {
        alphaAllZero_ = true;
        const std::size_t end =
            std::min(size_, header_.pixelOffset + rowBytes_ * static_cast<std::size_t>(height_));
        for (std::size_t at = header_.pixelOffset + 3; at < end; at += 4)
            if (data_[at] != 0) {
                alphaAllZero_ = false;
                break;
            }
    }
    return ReadBand(error);
}

bool BmpRows::ReadBand(std::string& error) {
    bandStart_ = bandEnd_;
    bandEnd_ = std::min(bandStart_ + bandRows_, rowsHeld_);
    const int rows = bandEnd_ - bandStart_;
    if (rows <= 0) return true;
    // The band's stored rows lie together: from its first upright row on when stored top row
    // first, else from its last.
    const int firstStored = topFirst_ ? bandStart_ : height_ - bandEnd_;
    file_.resize(header_.pixelOffset);
    const uint8_t* from = data_ + header_.pixelOffset + rowBytes_ * firstStored;
    file_.insert(file_.end(), from, from + rowBytes_ * rows);
    // The height field: 16 bits in an OS/2 1.x header, else 32, negative for top row first.
    const int32_t height = topFirst_ ? -rows : rows;
    if (header_.infoSize == 12) {
        file_[20] = static_cast<uint8_t>(height);
        file_[21] = static_cast<uint8_t>(height >> 8);
    } else {
        for (int b = 0; b < 4; ++b) file_[22 + b] = static_cast<uint8_t>(height >> (8 * b));
    }
    int width = 0;
    int decodedRows = 0;
    const char* reason = "stb_image cannot read it";
    StbPixels stb;
    stb.pixels =
        DecodeStbBmp(file_.data(), static_cast<int>(file_.size()), width, decodedRows, reason);
    if (stb.pixels == nullptr) {
        error = std::string("bad BMP picture: ") + reason;
        return false;
    }
    const std::size_t pixelCount = static_cast<std::size_t>(width_) * rows;
    band_.resize(pixelCount * 3);
    const uint8_t* in = stb.pixels;
    // A band whose alpha is 0 throughout is taken as opaque by stb_image; in a picture whose
    // alpha is not, its alpha is 0.
    bool bandAlphaZero = false;
    if (header_.infoSize != 12 && header_.bitsPerPixel == 32 && header_.compression == BiRgb &&
        !alphaAllZero_) {
        bandAlphaZero = true;
        for (std::size_t at = 3; at < rowBytes_ * rows; at += 4)
            if (from[at] != 0) {
                bandAlphaZero = false;
                break;
            }
    }
    for (std::size_t k = 0; k < pixelCount; ++k, in += 4) {
        const int alpha = bandAlphaZero ? 0 : in[3];
        band_[3 * k] = OverBackground(in[0], alpha, background_);
        band_[3 * k + 1] = OverBackground(in[1], alpha, background_);
        band_[3 * k + 2] = OverBackground(in[2], alpha, background_);
    }
    return true;
}

}  // namespace

bool OpenBmpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    PictureStream& stream, std::string& error) {
    if (!StartsAsBmp(data, size)) {
        error = "not a BMP picture: the BM signature or a known header is missing";
        return false;
    }
    BmpHeader header;
    if (!ReadHeader(data, size, header, error)) return false;
    const long long rows = header.height < 0 ? -header.height : header.height;
    if (std::string limit = PictureSizeError("BMP", header.width, rows, request); !limit.empty()) {
        error = limit;
        return false;
    }
    // Read in bands: a picture whose rows begin after its headers, the first of them in the file,
    // and every row when stored bottom row first.
    const bool runLength =
        header.infoSize != 12 && (header.compression == BiRle8 || header.compression == BiRle4);
    const std::size_t headersEnd = 14 + static_cast<std::size_t>(header.infoSize) +
                                   (header.infoSize == 40 && header.compression == 3 ? 12 : 0);
    const int rowsHeld = RowsHeld(header, size);
    if (runLength || header.pixelOffset < headersEnd || header.pixelOffset > size || rowsHeld < 1 ||
        (header.height > 0 && rowsHeld < rows)) {
        Picture whole;
        if (!ReadBmpWhole(data, size, header, request, whole, error)) return false;
        StreamWholePicture(std::move(whole), stream);
        return true;
    }
    auto source = std::make_unique<BmpRows>(data, size, header, request.background);
    if (!source->Open(error)) return false;
    Picture& picture = stream.header;
    picture.format = PictureFormat::Bmp;
    picture.width = picture.fullWidth = static_cast<int>(header.width);
    picture.height = picture.fullHeight = static_cast<int>(rows);
    stream.rowsWithData = std::min(picture.height, rowsHeld + 1);
    stream.source = std::move(source);
    return true;
}

bool ReadBmpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    Picture& picture, std::string& error) {
    return ReadStreamWhole(OpenBmpPicture, data, size, request, picture, error);
}

namespace {

// A file with BMP's zeroed reserved bytes: its "BM" with a header BMP does not have, or one
// letter of "BM" with a header it has.
std::string DamagedBmp(const uint8_t* data, std::size_t size) {
    using namespace std::string_view_literals;
    if (size < 18 || MatchingBytes(data, size, 6, "\0\0\0\0"sv) != 4) return "";
    const uint32_t infoSize = Get32(data + 14);
    const std::size_t bm = MatchingBytes(data, size, 0, "BM");
    if (bm == 2)
        return "bad BMP picture: its info header of " + std::to_string(infoSize) +
               " bytes is none of BMP's (12, 40, 52, 56, 64, 108 or 124)";
    if (bm == 1 && KnownInfoSize(infoSize))
        return DamagedSignature("BMP", data, size, 2, "42 4D (BM)");
    return "";
}

constexpr const char* BmpMimeTypes[] = {"image/bmp"};
constexpr const char* BmpEndings[] = {"bmp"};

}  // namespace

namespace {

// What the header's picture can take: its rows as stored, or run-length codes of at most two
// bytes a pixel with a row's end and the picture's.
std::size_t BmpByteLimit(const uint8_t* start, std::size_t size) {
    BmpHeader header;
    std::string error;
    if (!StartsAsBmp(start, size) || !ReadHeader(start, size, header, error)) return size;
    const unsigned long long width = static_cast<unsigned long long>(std::llabs(header.width));
    const unsigned long long rows = static_cast<unsigned long long>(std::llabs(header.height));
    if (width > PictureSideLimit || rows > PictureSideLimit) return size;
    const bool runLength =
        header.infoSize != 12 && (header.compression == BiRle8 || header.compression == BiRle4);
    const unsigned long long data =
        runLength ? (2 * width + 2) * rows + 2
                  : (width * static_cast<unsigned>(header.bitsPerPixel) + 31) / 32 * 4 * rows;
    return static_cast<std::size_t>(
        std::min<unsigned long long>(header.pixelOffset + data, WholeFileLimit));
}

}  // namespace

constinit const FormatReader BmpFormatReader{
    .facts = {PictureFormat::Bmp, "BMP", BmpEndings, {}, BmpMimeTypes},
    .startsAs = StartsAsBmp,
    .damaged = DamagedBmp,
    .byteLimit = BmpByteLimit,
    .openStream = OpenBmpPicture,
};
