// PictureReader.cpp — the table of formats (signature, name, reader) and the one entry over it:
// PCX and PNG stream row by row; a format read only whole is decoded at the open and handed out
// row by row.
#include "picture/PictureReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "picture/PcxPicture.h"
#include "picture/private/BmpReader.h"
#include "picture/private/GifReader.h"
#include "picture/private/HeifReader.h"
#include "picture/private/JpegReader.h"
#include "picture/private/NetpbmReader.h"
#include "picture/private/PngReader.h"
#include "picture/private/TiffReader.h"
#include "picture/private/WebpReader.h"

namespace {

using StartsAs = bool (*)(const uint8_t* data, std::size_t size);
using ReadWhole = bool (*)(const uint8_t* data, std::size_t size, const PictureRequest& request,
                           Picture& picture, std::string& error);
using OpenStream = bool (*)(const uint8_t* data, std::size_t size, const PictureRequest& request,
                            PictureStream& stream, std::string& error);

constexpr std::size_t PngHeaderBytes = 33;              // signature and the IHDR chunk
constexpr std::size_t PngChunkRoom = 16 * 1024 * 1024;  // text, profiles and other chunks
constexpr std::size_t PcxPaletteBytes = 769;            // the 0Ch marker and 256 colours at the end
constexpr long long PcxRunGrowth = 63;                  // bytes a run-length byte gives at most
// A format whose header does not bound its data: at most eight bytes a pixel (16-bit RGBA stored
// as it is) of the largest picture read, and room for what else its file holds.
constexpr std::size_t WholeFileLimit =
    static_cast<std::size_t>(8 * PicturePixelLimit) + PngChunkRoom;

// PNG through libpng, in the entry's picture form: a palette picture as colour numbers 0..255
// and its palette, any other as RGB over white.
bool ReadPng(const uint8_t* data, std::size_t size, const PictureRequest&, Picture& picture,
             std::string& error) {
    PngPicture png;
    if (!ReadPngPicture(data, size, png, error)) return false;
    picture = Picture{};
    picture.format = PictureFormat::Png;
    picture.width = picture.fullWidth = png.width;
    picture.height = picture.fullHeight = png.height;
    picture.indexed = png.indexed;
    if (png.indexed) {
        picture.colourCount = 256;
        for (int n = 0; n < 256; ++n)
            for (int c = 0; c < 3; ++c) picture.palette[n][c] = png.palette[3 * n + c];
        picture.pixels = std::move(png.index);
    } else {
        picture.pixels = std::move(png.rgb);
    }
    return true;
}

bool StartsAsHeic(const uint8_t* data, std::size_t size) {
    bool avif = false;
    return StartsAsHeif(data, size, avif) && !avif;
}

bool StartsAsAvif(const uint8_t* data, std::size_t size) {
    bool avif = false;
    return StartsAsHeif(data, size, avif) && avif;
}

// PCX, line by line: the run-length decoder's state and one line of planes.
class PcxRows : public PictureRowSource {
public:
    PcxRows(const PcxFormat& format, const uint8_t* data, bool planar, bool planeLines)
        : format_(format),
          decoder_(StartPcxDecoder(format_, data)),
          planar_(planar),
          planeLines_(planeLines),
          // Three planes of exactly the width are the row itself, decoded in place; so are
          // plane lines given as they are.
          inPlace_(planeLines ||
                   (planar && format.planes == 3 && format.bytesPerLine == format.width)) {
        if (!inPlace_) line_.resize(static_cast<std::size_t>(format.planes) * format.bytesPerLine);
    }

    bool NextRow(Picture& header, uint8_t* row, std::string&) override {
        uint8_t* line = inPlace_ ? row : line_.data();
        const bool whole = DecodePcxLine(decoder_, format_, line);
        if (planeLines_) {
            // The decoded plane lines are the row.
        } else if (planar_ && !inPlace_) {
            for (int plane = 0; plane < 3; ++plane)
                std::memcpy(row + static_cast<std::size_t>(plane) * format_.width,
                            line + static_cast<std::size_t>(plane) * format_.bytesPerLine,
                            static_cast<std::size_t>(format_.width));
        } else if (!planar_ && header.paddingWidth > 0 && row_ < PcxWindowLines) {
            // The whole shown line, whose pixels past the width are the row's padding.
            padded_.resize(static_cast<std::size_t>(format_.width + header.paddingWidth));
            UnpackPcxLine(format_, line, static_cast<int>(padded_.size()), padded_.data());
            std::memcpy(row, padded_.data(), static_cast<std::size_t>(format_.width));
            header.padding.insert(header.padding.end(), padded_.begin() + format_.width,
                                  padded_.end());
        } else if (!planar_) {
            UnpackPcxLine(format_, line, format_.width, row);
        }
        if (!whole && header.truncatedLine < 0) header.truncatedLine = row_;
        ++row_;
        return true;
    }

    std::size_t BytesPassed() const override { return decoder_.position; }

private:
    PcxFormat format_;
    PcxDecoder decoder_;
    bool planar_;                  // RGB rows given as their three planes
    bool planeLines_;              // 1-bit rows given as their decoded plane lines
    bool inPlace_;                 // rows decoded straight into the row
    std::vector<uint8_t> line_;    // one line of every plane, unless decoded in place
    std::vector<uint8_t> padded_;  // the shown pixels of a padded line
    int row_ = 0;
};

bool OpenPcx(const uint8_t* data, std::size_t size, const PictureRequest& request,
             PictureStream& stream, std::string& error) {
    PcxFormat format;
    if (!ReadPcxFormat(data, size, format, error)) return false;
    const long long decoded =
        static_cast<long long>(format.width) * format.height * (format.rgb ? 3 : 1);
    if (decoded > PictureMemoryLimit) {
        error = "the picture is " + std::to_string(format.width) + " x " +
                std::to_string(format.height) + " pixels of " + (format.rgb ? "RGB" : "colours") +
                ", " + std::to_string(decoded >> 20) + " MiB decoded; at most " +
                std::to_string(PictureMemoryLimit >> 20) + " MiB are read";
        return false;
    }
    // Raw data gives a byte for a byte, run-length data at most 63.
    const long long lineBytes = static_cast<long long>(format.planes) * format.bytesPerLine;
    const long long dataBytes =
        static_cast<long long>(format.dataEnd) - std::min<long long>(PcxHeaderSize, format.dataEnd);
    const long long filled = dataBytes * (format.header.encoding == 1 ? PcxRunGrowth : 1);
    stream.rowsWithData =
        static_cast<int>(std::min<long long>(format.height, filled / lineBytes + 1));
    Picture& header = stream.header;
    header.format = PictureFormat::Pcx;
    header.width = header.fullWidth = format.width;
    header.height = header.fullHeight = format.height;
    header.indexed = !format.rgb;
    header.colourCount = format.colourCount;
    std::memcpy(header.palette, format.palette, sizeof header.palette);
    header.paletteMissing = format.paletteMissing;
    header.planarRgb = format.rgb && request.planarRgb;
    if (request.planeLines && format.bitsPerPixel == 1) {
        header.planeLines = format.planes;
        header.planeLineBytes = format.bytesPerLine;
    }
    // The padding the window program shows: the rest of each plane line up to its 640 columns.
    if (format.bitsPerPixel == 1 && format.header.encoding == PcxRunLengthEncoding &&
        format.bytesPerLine <= PcxWindowLineBytes)
        header.paddingWidth =
            std::max(0, std::min(8 * format.bytesPerLine, PcxWindowColumns) - format.width);
    stream.source =
        std::make_unique<PcxRows>(format, data, header.planarRgb, header.planeLines > 0);
    return true;
}

// The rows of a picture decoded whole.
class WholeRows : public PictureRowSource {
public:
    explicit WholeRows(std::vector<uint8_t> pixels) : pixels_(std::move(pixels)) {}

    bool NextRow(Picture& header, uint8_t* row, std::string&) override {
        const std::size_t bytes = PictureRowBytes(header);
        std::memcpy(row, pixels_.data() + at_, bytes);
        at_ += bytes;
        return true;
    }

private:
    std::vector<uint8_t> pixels_;
    std::size_t at_ = 0;
};

struct FormatRow {
    PictureFormat format;
    const char* name;
    StartsAs startsAs;
    ReadWhole readWhole;    // the reader of a whole picture, or nullptr: the rows of its stream
    OpenStream openStream;  // the streaming reader, or nullptr when it reads only whole pictures
};

// Every format, in the order their signatures are tried; PCX, whose first byte is all its
// signature, also takes what no other claims.
const FormatRow Formats[] = {
    {PictureFormat::Png, "PNG", StartsAsPng, ReadPng, OpenPngPicture},
    {PictureFormat::Jpeg, "JPEG", StartsAsJpeg, ReadJpegPicture, nullptr},
    {PictureFormat::Heif, "HEIC", StartsAsHeic, ReadHeifPicture, nullptr},
    {PictureFormat::Avif, "AVIF", StartsAsAvif, ReadHeifPicture, nullptr},
    {PictureFormat::Gif, "GIF", StartsAsGif, ReadGifPicture, nullptr},
    {PictureFormat::Webp, "WebP", StartsAsWebp, ReadWebpPicture, nullptr},
    {PictureFormat::Tiff, "TIFF", StartsAsTiff, ReadTiffPicture, nullptr},
    {PictureFormat::Bmp, "BMP", StartsAsBmp, ReadBmpPicture, nullptr},
    {PictureFormat::Netpbm, "netpbm", StartsAsNetpbm, ReadNetpbmPicture, nullptr},
    {PictureFormat::Pcx, "PCX", nullptr, nullptr, OpenPcx},
};

uint32_t BigEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// --- Files that begin almost as a format's do ------------------------------------------------
// A file whose signature is damaged, or whose first bytes are a format's though its header is
// not, is refused naming that format, never taken for a PCX file gone wrong.

// "89 50 4E 47": the first `count` bytes (fewer when the file is shorter).
std::string FirstBytes(const uint8_t* data, std::size_t size, std::size_t count) {
    static const char* const Digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t n = 0; n < std::min(size, count); ++n) {
        if (n > 0) text += ' ';
        text += Digits[data[n] >> 4];
        text += Digits[data[n] & 0x0F];
    }
    return text;
}

// How many of the bytes of `pattern` the file holds at `at` (0 when it is too short for them).
std::size_t Matching(const uint8_t* data, std::size_t size, std::size_t at,
                     std::string_view pattern) {
    if (size < at + pattern.size()) return 0;
    std::size_t same = 0;
    for (std::size_t n = 0; n < pattern.size(); ++n)
        same += data[at + n] == static_cast<uint8_t>(pattern[n]) ? 1 : 0;
    return same;
}

// A signature of `length` bytes that is there but damaged: "bad PNG picture: its signature is
// damaged: it begins 89 70 4E 47 0D 0A 1A 0A, a PNG file 89 50 4E 47 0D 0A 1A 0A".
std::string DamagedSignature(const char* format, const uint8_t* data, std::size_t size,
                             std::size_t length, const char* signature) {
    return std::string("bad ") + format + " picture: its signature is damaged: it begins " +
           FirstBytes(data, size, length) + ", a " + format + " file " + signature;
}

// The refusal of a file that begins as a format's files usually do but its reader does not take
// as one, or "" when it begins as none does.
std::string DamagedFormatText(const uint8_t* data, std::size_t size) {
    using namespace std::string_view_literals;
    if (Matching(data, size, 0, PngSignature) >= 6 || Matching(data, size, 1, "PNG") == 3 ||
        Matching(data, size, 12, "IHDR") == 4)
        return DamagedSignature("PNG", data, size, 8, "89 50 4E 47 0D 0A 1A 0A");
    if (Matching(data, size, 0, "GIF") == 3 || Matching(data, size, 0, "GIF89a") >= 5 ||
        Matching(data, size, 0, "GIF87a") >= 5)
        return DamagedSignature("GIF", data, size, 6,
                                "47 49 46 38 37 61 or 47 49 46 38 39 61 (GIF87a or GIF89a)");
    if (Matching(data, size, 0, "\xFF\xD8"sv) == 2 || Matching(data, size, 6, "JFIF") == 4 ||
        Matching(data, size, 6, "Exif") == 4)
        return DamagedSignature("JPEG", data, size, 3, "FF D8 FF");
    const std::size_t riff = Matching(data, size, 0, "RIFF");
    const std::size_t webp = Matching(data, size, 8, "WEBP");
    if ((riff == 4 && webp >= 3) || (riff >= 3 && webp == 4))
        return DamagedSignature("WebP", data, size, 12,
                                "52 49 46 46 (RIFF), a size, 57 45 42 50 (WEBP)");
    if (Matching(data, size, 0, "II*\0"sv) == 3 || Matching(data, size, 0, "MM\0*"sv) == 3)
        return DamagedSignature("TIFF", data, size, 4, "49 49 2A 00 or 4D 4D 00 2A");
    if (Matching(data, size, 4, "ftyp") == 4 && size >= 12) {
        const std::string brand(reinterpret_cast<const char*>(data) + 8, 4);
        for (const char* known :
             {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"})
            if (brand == known)
                return "bad HEIC or AVIF picture: its ftyp box is damaged (a size of " +
                       std::to_string(BigEndian32(data)) + " bytes)";
        const bool printable =
            std::all_of(brand.begin(), brand.end(), [](char c) { return c >= ' ' && c <= '~'; });
        return "not a HEIC or AVIF picture: its ftyp box names no brand of theirs (its major "
               "brand is " +
               (printable ? brand : FirstBytes(data + 8, 4, 4)) + ")";
    }
    if (size >= 18 && Matching(data, size, 6, "\0\0\0\0"sv) == 4) {
        const uint32_t infoSize = static_cast<uint32_t>(data[14]) | data[15] << 8 | data[16] << 16 |
                                  static_cast<uint32_t>(data[17]) << 24;
        const bool knownInfo = infoSize == 12 || infoSize == 40 || infoSize == 52 ||
                               infoSize == 56 || infoSize == 64 || infoSize == 108 ||
                               infoSize == 124;
        const std::size_t bm = Matching(data, size, 0, "BM");
        if (bm == 2)
            return "bad BMP picture: its info header of " + std::to_string(infoSize) +
                   " bytes is none of BMP's (12, 40, 52, 56, 64, 108 or 124)";
        if (bm == 1 && knownInfo) return DamagedSignature("BMP", data, size, 2, "42 4D (BM)");
    }
    return "";
}

// A PCX file's first byte is 0Ah; one whose version, encoding and bits per pixel are a PCX
// file's is taken as a damaged one, for the PCX reader to say what is wrong.
bool BeginsAsPcx(const uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == PcxManufacturer) return true;
    if (size < static_cast<std::size_t>(PcxHeaderSize)) return false;
    const uint8_t version = data[1];
    const uint8_t bits = data[3];
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (data[2] == PcxRawEncoding || data[2] == PcxRunLengthEncoding) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// Why a file that no signature claims and that does not begin as a PCX file is refused: the
// format it almost is, or every format read.
std::string UnknownFormatText(const uint8_t* data, std::size_t size) {
    if (size == 0) return "the file is empty";
    if (std::string damaged = DamagedFormatText(data, size); !damaged.empty()) return damaged;
    return "not a picture of a format read here (PCX, PNG, JPEG, HEIC, AVIF, GIF, WebP, TIFF, BMP "
           "or netpbm): it begins " +
           FirstBytes(data, size, 8);
}

const FormatRow& RowOf(PictureFormat format) {
    for (const FormatRow& row : Formats)
        if (row.format == format) return row;
    return Formats[std::size(Formats) - 1];
}

}  // namespace

const char* PictureFormatName(PictureFormat format) {
    return RowOf(format).name;
}

PictureFormat FormatOfPicture(const uint8_t* data, std::size_t size) {
    for (const FormatRow& row : Formats)
        if (row.startsAs != nullptr && row.startsAs(data, size)) return row.format;
    return PictureFormat::Pcx;
}

std::size_t PictureByteLimit(const uint8_t* start, std::size_t size) {
    switch (FormatOfPicture(start, size)) {
        case PictureFormat::Png: {
            if (size < PngHeaderBytes) return size;
            const uint64_t width = BigEndian32(start + 16);
            const uint64_t height = BigEndian32(start + 20);
            if (width < 1 || height < 1 || width > PictureSideLimit || height > PictureSideLimit ||
                static_cast<long long>(width * height) > PngPixelLimit)
                return size;
            // Up to four channels of 16 bits, a filter byte a row; deflate may store them as they
            // are (5 bytes of each block of 65,535), in chunks of 12 bytes more each (a sixty-
            // fourth is room for chunks down to 768 bytes).
            const uint64_t raw = height * (1 + width * 8);
            return static_cast<std::size_t>(raw + raw / 64 + PngChunkRoom);
        }
        case PictureFormat::Pcx: {
            // Raw data is what it gives; run-length data takes at most two bytes for each.
            PcxFormat format;
            std::string error;
            if (size < static_cast<std::size_t>(PcxHeaderSize) ||
                !ReadPcxFormat(start, size, format, error))
                return size;
            const uint64_t decoded =
                static_cast<uint64_t>(format.width) * format.height * (format.rgb ? 3 : 1);
            if (decoded > static_cast<uint64_t>(PictureMemoryLimit)) return size;
            const uint64_t data =
                static_cast<uint64_t>(format.planes) * format.bytesPerLine * format.height;
            return static_cast<std::size_t>(
                PcxHeaderSize + (format.header.encoding == 1 ? 2 : 1) * data + PcxPaletteBytes);
        }
        default:
            return WholeFileLimit;
    }
}

std::size_t PictureRowBytes(const Picture& header) {
    if (header.planeLines > 0)
        return static_cast<std::size_t>(header.planeLines) * header.planeLineBytes;
    return static_cast<std::size_t>(header.width) * (header.indexed ? 1 : 3);
}

int PictureRowsHeld(const Picture& picture) {
    const std::size_t rowBytes = PictureRowBytes(picture);
    return rowBytes == 0 ? 0 : static_cast<int>(picture.pixels.size() / rowBytes);
}

bool OpenPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                 PictureStream& stream, std::string& error) {
    stream = PictureStream{};
    const FormatRow& row = RowOf(FormatOfPicture(data, size));
    if (row.format == PictureFormat::Pcx && !BeginsAsPcx(data, size)) {
        error = UnknownFormatText(data, size);
        return false;
    }
    if (row.openStream != nullptr) return row.openStream(data, size, request, stream, error);
    Picture whole;
    if (!row.readWhole(data, size, request, whole, error)) return false;
    std::vector<uint8_t> pixels = std::move(whole.pixels);
    stream.rowsWithData = whole.height;
    stream.header = std::move(whole);
    stream.header.pixels = {};
    stream.source = std::make_unique<WholeRows>(std::move(pixels));
    return true;
}

bool ReadPictureRow(PictureStream& stream, uint8_t* row, std::string& error) {
    error.clear();
    if (stream.source == nullptr || stream.rowsRead >= stream.header.height) return false;
    if (!stream.source->NextRow(stream.header, row, error)) return false;
    ++stream.rowsRead;
    return true;
}

std::size_t PictureBytesPassed(const PictureStream& stream) {
    return stream.source != nullptr ? stream.source->BytesPassed() : 0;
}

bool DecodePicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                   Picture& picture, std::string& error) {
    const FormatRow& format = RowOf(FormatOfPicture(data, size));
    if (format.format == PictureFormat::Pcx && !BeginsAsPcx(data, size)) {
        error = UnknownFormatText(data, size);
        return false;
    }
    if (format.readWhole != nullptr) return format.readWhole(data, size, request, picture, error);
    PictureStream stream;
    if (!OpenPicture(data, size, request, stream, error)) return false;
    // Memory for the rows the data can fill; a row past them is decoded only when it comes.
    const std::size_t rowBytes = PictureRowBytes(stream.header);
    std::vector<uint8_t> pixels;
    pixels.reserve(rowBytes * static_cast<std::size_t>(stream.rowsWithData));
    for (int y = 0; y < stream.header.height && stream.header.truncatedLine < 0; ++y) {
        pixels.resize(rowBytes * static_cast<std::size_t>(y + 1));
        if (!ReadPictureRow(stream, pixels.data() + rowBytes * y, error)) return false;
    }
    picture = std::move(stream.header);
    picture.pixels = std::move(pixels);
    return true;
}

std::string PictureTruncationText(const Picture& picture) {
    return "the picture data ends in line " + std::to_string(picture.truncatedLine) +
           " of lines 0.." + std::to_string(picture.height - 1);
}
