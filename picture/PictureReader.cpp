// PictureReader.cpp — the table of formats, each one's facts and reader defined beside its code,
// and the one entry over it: PCX, PNG, GIF, WebP, TIFF, BMP and netpbm stream row by row (each
// reader says what it still decodes whole); a format read only whole is decoded at the open and
// handed out row by row.
#include "picture/PictureReader.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "picture/private/FormatReader.h"

namespace {

// Every format, in the order lists name them; signatures are tried in this order, and the one
// format without a signature takes what no other claims.
const FormatReader* const Formats[] = {
    &PcxFormatReader, &PngFormatReader,  &JpegFormatReader, &HeicFormatReader, &AvifFormatReader,
    &GifFormatReader, &WebpFormatReader, &TiffFormatReader, &BmpFormatReader,  &NetpbmFormatReader,
};

const FormatReader& ReaderOf(PictureFormat format) {
    for (const FormatReader* reader : Formats)
        if (reader->facts.format == format) return *reader;
    return *Formats[0];
}

// The reader of the format whose signature the bytes begin with, or of the one that takes the
// files no signature claims.
const FormatReader& ReaderOf(const uint8_t* data, std::size_t size) {
    const FormatReader* unclaimed = Formats[0];
    for (const FormatReader* reader : Formats) {
        if (reader->startsAs == nullptr)
            unclaimed = reader;
        else if (reader->startsAs(data, size))
            return *reader;
    }
    return *unclaimed;
}

// Why a file that no signature claims and that the format taking such files does not take is
// refused: the format it almost is, or every format read.
std::string UnknownFormatText(const uint8_t* data, std::size_t size) {
    if (size == 0) return "the file is empty";
    for (const FormatReader* reader : Formats)
        if (reader->damaged != nullptr)
            if (std::string damaged = reader->damaged(data, size); !damaged.empty()) return damaged;
    return "not a picture of a format read here (" + PictureFormatList() + "): it begins " +
           FirstBytes(data, size, 8);
}

// The reader for the file in `data`, or nullptr with `error` when no format takes it.
const FormatReader* ReaderFor(const uint8_t* data, std::size_t size, std::string& error) {
    const FormatReader& reader = ReaderOf(data, size);
    if (reader.startsAs == nullptr && !reader.takesUnclaimed(data, size)) {
        error = UnknownFormatText(data, size);
        return nullptr;
    }
    return &reader;
}

}  // namespace

namespace {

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

}  // namespace

void StreamWholePicture(Picture whole, PictureStream& stream) {
    std::vector<uint8_t> pixels = std::move(whole.pixels);
    stream.rowsWithData = whole.height;
    stream.header = std::move(whole);
    stream.header.pixels = {};
    stream.source = std::make_unique<WholeRows>(std::move(pixels));
}

bool ReadStreamWhole(OpenStream open, const uint8_t* data, std::size_t size,
                     const PictureRequest& request, Picture& picture, std::string& error) {
    PictureStream stream;
    if (!open(data, size, request, stream, error)) return false;
    // Memory for the rows the data can fill; a row past them is decoded only when it comes.
    const std::size_t rowBytes = PictureRowBytes(stream.header);
    std::vector<uint8_t> pixels;
    pixels.reserve(rowBytes * static_cast<std::size_t>(stream.rowsWithData));
    // A picture found cut short at the open holds every row already.
    const bool cutAtOpen = stream.header.truncatedLine >= 0;
    for (int y = 0; y < stream.header.height && (cutAtOpen || stream.header.truncatedLine < 0);
         ++y) {
        pixels.resize(rowBytes * static_cast<std::size_t>(y + 1));
        if (!ReadPictureRow(stream, pixels.data() + rowBytes * y, error)) return false;
    }
    picture = std::move(stream.header);
    picture.pixels = std::move(pixels);
    return true;
}

const std::vector<const PictureFormatFacts*>& PictureFormats() {
    static const std::vector<const PictureFormatFacts*> facts = [] {
        std::vector<const PictureFormatFacts*> all;
        for (const FormatReader* reader : Formats) all.push_back(&reader->facts);
        return all;
    }();
    return facts;
}

const PictureFormatFacts& PictureFormatFactsOf(PictureFormat format) {
    return ReaderOf(format).facts;
}

std::string PictureFormatList(const char* last) {
    std::string list;
    const std::size_t count = std::size(Formats);
    for (std::size_t n = 0; n < count; ++n) {
        if (n > 0) list += n + 1 == count ? std::string(" ") + last + " " : ", ";
        list += Formats[n]->facts.name;
    }
    return list;
}

const char* PictureFormatName(PictureFormat format) {
    return ReaderOf(format).facts.name;
}

PictureFormat FormatOfPicture(const uint8_t* data, std::size_t size) {
    return ReaderOf(data, size).facts.format;
}

std::size_t PictureByteLimit(const uint8_t* start, std::size_t size) {
    const FormatReader& reader = ReaderOf(start, size);
    return reader.byteLimit != nullptr ? reader.byteLimit(start, size) : WholeFileLimit;
}

std::size_t PictureFileEnd(const uint8_t* data, std::size_t size) {
    const FormatReader& reader = ReaderOf(data, size);
    return reader.fileEnd != nullptr ? reader.fileEnd(data, size) : 0;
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
    const FormatReader* reader = ReaderFor(data, size, error);
    if (reader == nullptr) return false;
    if (reader->openStream != nullptr)
        return reader->openStream(data, size, request, stream, error);
    Picture whole;
    if (!reader->readWhole(data, size, request, whole, error)) return false;
    StreamWholePicture(std::move(whole), stream);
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
    const FormatReader* reader = ReaderFor(data, size, error);
    if (reader == nullptr) return false;
    if (reader->readWhole != nullptr) return reader->readWhole(data, size, request, picture, error);
    return ReadStreamWhole(reader->openStream, data, size, request, picture, error);
}

std::string PictureTruncationText(const Picture& picture) {
    const std::string stored = picture.truncatedStoredLines > 0
                                   ? " as the file stores them, before the picture is put upright"
                                   : "";
    if (picture.truncatedScan > 1 && picture.truncatedLine == 0)
        return "the picture data ends after its scan " + std::to_string(picture.truncatedScan - 1);
    const int lines =
        picture.truncatedStoredLines > 0 ? picture.truncatedStoredLines : picture.fullHeight;
    return "the picture data ends in line " + std::to_string(picture.truncatedLine) +
           " of lines 0.." + std::to_string(lines - 1) +
           (picture.truncatedScan > 1 ? " of its scan " + std::to_string(picture.truncatedScan)
                                      : std::string()) +
           stored;
}

std::string PictureTruncationRest(const Picture& picture) {
    if (picture.truncatedScan <= 1) return "the rest is taken as colour 0";
    const std::string before =
        picture.truncatedScan == 2
            ? "its first scan gives"
            : "its first " + std::to_string(picture.truncatedScan - 1) + " scans give";
    return "the picture is what " + before +
           (picture.truncatedLine > 0 ? ", and that scan above its line" : "") +
           ", without the detail of any later scans";
}
