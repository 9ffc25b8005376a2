// PictureReader.cpp — the table of formats (signature, name, reader) and the one entry over it:
// PCX and PNG stream row by row; a format read only whole is decoded at the open and handed out
// row by row.
#include "picture/PictureReader.h"

#include <algorithm>
#include <cstring>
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
    PcxRows(const PcxFormat& format, const uint8_t* data)
        : format_(format),
          decoder_(StartPcxDecoder(format_, data)),
          line_(static_cast<std::size_t>(format.planes) * format.bytesPerLine) {}

    bool NextRow(Picture& header, uint8_t* row, std::string&) override {
        const bool whole = DecodePcxLine(decoder_, format_, line_.data());
        UnpackPcxLine(format_, line_.data(), format_.width, row);
        if (!whole && header.truncatedLine < 0) header.truncatedLine = row_;
        ++row_;
        return true;
    }

private:
    PcxFormat format_;
    PcxDecoder decoder_;
    std::vector<uint8_t> line_;
    int row_ = 0;
};

bool OpenPcx(const uint8_t* data, std::size_t size, const PictureRequest&, PictureStream& stream,
             std::string& error) {
    PcxFormat format;
    if (!ReadPcxFormat(data, size, format, error)) return false;
    Picture& header = stream.header;
    header.format = PictureFormat::Pcx;
    header.width = header.fullWidth = format.width;
    header.height = header.fullHeight = format.height;
    header.indexed = !format.rgb;
    header.colourCount = format.colourCount;
    std::memcpy(header.palette, format.palette, sizeof header.palette);
    header.paletteMissing = format.paletteMissing;
    stream.source = std::make_unique<PcxRows>(format, data);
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

const FormatRow& RowOf(PictureFormat format) {
    for (const FormatRow& row : Formats)
        if (row.format == format) return row;
    return Formats[std::size(Formats) - 1];
}

uint32_t BigEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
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
            if (width < 1 || height < 1 || width > PictureSideLimit || height > PictureSideLimit)
                return size;
            // Up to four channels of 16 bits, a filter byte a row; deflate may store them as
            // they are.
            const uint64_t raw = height * (1 + width * 8);
            return static_cast<std::size_t>(2 * raw + PngChunkRoom);
        }
        case PictureFormat::Pcx: {
            // Run-length data takes at most two bytes for each byte it gives.
            PcxFormat format;
            std::string error;
            if (size < static_cast<std::size_t>(PcxHeaderSize) ||
                !ReadPcxFormat(start, size, format, error))
                return size;
            const uint64_t data =
                static_cast<uint64_t>(format.planes) * format.bytesPerLine * format.height;
            return static_cast<std::size_t>(PcxHeaderSize + 2 * data + PcxPaletteBytes);
        }
        default:
            return WholeFileLimit;
    }
}

std::size_t PictureRowBytes(const Picture& header) {
    return static_cast<std::size_t>(header.width) * (header.indexed ? 1 : 3);
}

bool OpenPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                 PictureStream& stream, std::string& error) {
    stream = PictureStream{};
    const FormatRow& row = RowOf(FormatOfPicture(data, size));
    if (row.openStream != nullptr) return row.openStream(data, size, request, stream, error);
    Picture whole;
    if (!row.readWhole(data, size, request, whole, error)) return false;
    std::vector<uint8_t> pixels = std::move(whole.pixels);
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

bool DecodePicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                   Picture& picture, std::string& error) {
    const FormatRow& format = RowOf(FormatOfPicture(data, size));
    if (format.readWhole != nullptr) return format.readWhole(data, size, request, picture, error);
    PictureStream stream;
    if (!OpenPicture(data, size, request, stream, error)) return false;
    const std::size_t rowBytes = PictureRowBytes(stream.header);
    std::vector<uint8_t> pixels(rowBytes * static_cast<std::size_t>(stream.header.height));
    for (int y = 0; y < stream.header.height; ++y)
        if (!ReadPictureRow(stream, pixels.data() + rowBytes * y, error)) return false;
    picture = std::move(stream.header);
    picture.pixels = std::move(pixels);
    return true;
}

std::string PictureTruncationText(const Picture& picture) {
    return "the picture data ends in line " + std::to_string(picture.truncatedLine) +
           " of lines 0.." + std::to_string(picture.height - 1);
}
