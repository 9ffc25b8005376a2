// PngReader.cpp — libpng from memory (opened for the first PNG picture), its errors caught by
// setjmp in small steps (header, rows) that hold no C++ objects, so a longjmp out of libpng skips
// no destructor.
#include "picture/private/PngReader.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "picture/private/FormatReader.h"
#include "picture/private/PixelSteps.h"
#include "png/PngLibrary.h"

namespace {

// Memory libpng may set aside for one chunk even when the file is smaller (a compressed text or
// colour profile can unpack to more than it takes in the file).
constexpr std::size_t ChunkMemoryFloor = 1 << 20;

// Where a walk over the file's chunks is (the start of a chunk), and whether it reached the end
// chunk or a chunk libpng will report itself.
struct ChunkWalk {
    std::size_t at = 8;
    bool done = false;
};

// The first chunk, up to the end chunk, whose length says far more than the file holds: libpng
// would set that much memory aside before finding the file short (its own length check only
// warns). Empty when none does; a chunk merely cut short is left to libpng's own report, and so
// is the image data, which libpng reads in pieces of its own (a file cut short in one long IDAT
// chunk is a picture cut short). The walk goes on from where it is over the chunks that start
// before `upTo`, stopping at the first image data chunk when `toImageData`: a picture read row by
// row walks over its image data as the decoder reads it, so that its pages are touched once.
std::string ChunkPastTheEnd(const uint8_t* bytes, std::size_t size, ChunkWalk& walk,
                            std::size_t upTo, bool toImageData) {
    while (!walk.done && walk.at < upTo && size - walk.at >= 8) {
        const std::size_t at = walk.at;
        const uint32_t length = static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 |
                                bytes[at + 2] << 8 | bytes[at + 3];
        const std::string type(reinterpret_cast<const char*>(bytes + at + 4), 4);
        if (toImageData && type == "IDAT") break;
        const std::size_t room = size - at - 8;
        if (length > room && length > ChunkMemoryFloor && type != "IDAT") {
            walk.done = true;
            bool printable = true;
            for (char c : type)
                printable = printable && std::isalpha(static_cast<unsigned char>(c));
            return "bad PNG picture: its " + (printable ? type + " chunk" : std::string("chunk")) +
                   " says " + std::to_string(length) + " bytes, more than the file holds";
        }
        // libpng says the rest.
        if (type == "IEND" || length > room || room - length < 4)
            walk.done = true;
        else
            walk.at += 12 + length;
    }
    return {};
}

// True when the chunks of the file reach its end chunk. A file whose last bytes are that chunk
// (the usual file) is told by them alone: walking the chunks would touch every page of a mapped
// file before the decoder reads it, and hold them all at once.
bool HoldsEndChunk(const uint8_t* bytes, std::size_t size) {
    constexpr std::size_t EndChunkBytes = 12;  // length 0, "IEND", its CRC
    if (size >= 8 + EndChunkBytes &&
        std::memcmp(bytes + size - EndChunkBytes, "\0\0\0\0IEND", 8) == 0)
        return true;
    std::size_t at = 8;
    while (size - at >= 12) {
        const std::size_t length = BigEndian32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
        if (length > size - at - 12) return false;
        at += 12 + length;
    }
    return false;
}

// Everything libpng's callbacks touch: plain data only.
struct ReadState {
    std::jmp_buf jump;
    char message[256];
    char warning[256];  // the first warning: libpng gives its detail there before some errors
    const uint8_t* bytes;
    std::size_t size;
    std::size_t at;
    bool cutShort;  // libpng asked for bytes past the end of the file
};

// The picture's shape as the header gives it, after the transformations asked for.
struct Shape {
    png_uint_32 width;
    png_uint_32 height;
    int colourType;  // as read: palette, RGB or RGB with alpha
    std::size_t rowBytes;
    int paletteCount;
    png_color palette[256];
    png_byte alpha[256];  // palette transparency, 255 where none is given
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(Png.getErrorPtr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(Png.getErrorPtr(png));
    if (state->warning[0] == '\0')
        std::snprintf(state->warning, sizeof state->warning, "%s", message);
}

// libpng's error, with the first warning when there was one.
std::string Reason(const ReadState& state) {
    std::string reason = std::string("bad PNG picture: ") + state.message;
    if (state.warning[0] != '\0') reason += std::string(" (") + state.warning + ")";
    return reason;
}

void ReadBytes(png_structp png, png_bytep out, std::size_t count) {
    auto* state = static_cast<ReadState*>(Png.getIoPtr(png));
    if (count > state->size - state->at) {
        state->cutShort = true;
        Png.error(png, "the file is cut short");
    }
    std::memcpy(out, state->bytes + state->at, count);
    state->at += count;
}

// Reads the header and sets the transformations: 8 bits a sample, palette pictures one colour
// number a byte, others RGB with alpha when they have any. False after a libpng error.
bool ReadShape(png_structp png, png_infop info, ReadState& state, Shape& shape) {
    if (setjmp(state.jump) != 0) return false;
    Png.readInfo(png, info);
    const int type = Png.getColorType(png, info);
    if (Png.getBitDepth(png, info) == 16) Png.setStrip16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        Png.setPacking(png);
        png_colorp colours = nullptr;
        int count = 0;
        Png.getPlte(png, info, &colours, &count);
        shape.paletteCount = count;
        for (int k = 0; k < count; ++k) shape.palette[k] = colours[k];
        for (int k = 0; k < 256; ++k) shape.alpha[k] = 255;
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (Png.getTrns(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha != nullptr)
            for (int k = 0; k < alphaCount && k < 256; ++k) shape.alpha[k] = alpha[k];
    } else {
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            Png.setExpandGray1To8(png);
            Png.setGrayToRgb(png);
        }
        if (Png.getValid(png, info, PNG_INFO_tRNS) != 0) Png.setTrnsToAlpha(png);
    }
    Png.setInterlaceHandling(png);
    Png.readUpdateInfo(png, info);
    shape.width = Png.getImageWidth(png, info);
    shape.height = Png.getImageHeight(png, info);
    shape.colourType = Png.getColorType(png, info);
    shape.rowBytes = Png.getRowbytes(png, info);
    return true;
}

bool ReadImage(png_structp png, ReadState& state, png_bytepp rows) {
    if (setjmp(state.jump) != 0) return false;
    Png.readImage(png, rows);
    return true;
}

// Reads the next row of a picture that is not interlaced; false after a libpng error.
bool ReadOneRow(png_structp png, ReadState& state, png_bytep row) {
    if (setjmp(state.jump) != 0) return false;
    Png.readRow(png, row, nullptr);
    return true;
}

bool ReadEnd(png_structp png, png_infop info, ReadState& state) {
    if (setjmp(state.jump) != 0) return false;
    Png.readEnd(png, info);
    return true;
}

// The refusal of an interlaced picture cut short: its rows come in passes over the whole picture,
// so no row is whole before the last pass.
std::string InterlacedCutShort(const ReadState& state) {
    return Reason(state) +
           "; --partial does not apply to an interlaced PNG picture (its rows "
           "come in passes over the whole picture)";
}

// libpng's structures, freed however the reading ends.
struct PngHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngHandles() {
        if (png != nullptr) Png.destroyReadStruct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

}  // namespace

bool StartsAsPng(const uint8_t* bytes, std::size_t size) {
    return size >= PngSignature.size() &&
           std::memcmp(bytes, PngSignature.data(), PngSignature.size()) == 0;
}

namespace {

// Checks the file, sets libpng up on it and reads the header into `shape`; false with `error`.
// The chunks are checked (ChunkPastTheEnd) to the end, or with `walk` up to the image data, the
// caller walking on as it reads.
bool StartPng(const uint8_t* bytes, std::size_t size, ReadState& state, PngHandles& handles,
              Shape& shape, std::string& error, ChunkWalk* walk = nullptr) {
    if (!StartsAsPng(bytes, size)) {
        error = "not a PNG picture: the PNG signature is missing";
        return false;
    }
    if (!OpenPngLibrary("read PNG pictures", error)) return false;
    ChunkWalk whole;
    if (std::string past =
            ChunkPastTheEnd(bytes, size, walk != nullptr ? *walk : whole, size, walk != nullptr);
        !past.empty()) {
        error = past;
        return false;
    }
    state.message[0] = '\0';
    state.warning[0] = '\0';
    state.bytes = bytes;
    state.size = size;
    state.at = 0;
    state.cutShort = false;
    handles.png = Png.createReadStruct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (handles.png != nullptr) handles.info = Png.createInfoStruct(handles.png);
    if (handles.png == nullptr || handles.info == nullptr) throw std::bad_alloc();
    Png.setReadFn(handles.png, &state, ReadBytes);
    Png.setUserLimits(handles.png, PngSideLimit, PngSideLimit);
    // No chunk can hold more than the file does: a length that says otherwise is refused before
    // libpng sets memory aside for it (it would otherwise take up to 2 GiB for a tiny file).
    Png.setChunkMallocMax(handles.png, std::max<std::size_t>(size, ChunkMemoryFloor));
    // libpng reads its compressed rows ahead in blocks; from a file cut short (no end chunk in
    // it) it reads a byte at a time, so that every row whose data the file holds is decoded.
    if (!HoldsEndChunk(bytes, size)) Png.setCompressionBufferSize(handles.png, 1);

    if (!ReadShape(handles.png, handles.info, state, shape)) {
        error = Reason(state);
        return false;
    }
    if (static_cast<long long>(shape.width) * shape.height > PngPixelLimit) {
        error = "the PNG picture is " + std::to_string(shape.width) + " x " +
                std::to_string(shape.height) + " pixels; at most " + std::to_string(PngPixelLimit) +
                " are read";
        return false;
    }
    const bool indexed = shape.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool alpha = (shape.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const std::size_t channels = indexed ? 1 : alpha ? 4 : 3;
    if (shape.rowBytes != channels * shape.width) {
        error = "bad PNG picture: unexpected row layout";
        return false;
    }
    return true;
}

}  // namespace

bool ReadPngPicture(const uint8_t* bytes, std::size_t size, PngPicture& picture, std::string& error,
                    int background) {
    auto state = std::make_unique<ReadState>();
    PngHandles handles;
    auto shape = std::make_unique<Shape>();
    if (!StartPng(bytes, size, *state, handles, *shape, error)) return false;
    const bool indexed = shape->colourType == PNG_COLOR_TYPE_PALETTE;
    const bool alpha = (shape->colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const std::size_t channels = indexed ? 1 : alpha ? 4 : 3;
    const std::size_t pixels = static_cast<std::size_t>(shape->width) * shape->height;
    std::vector<uint8_t> samples(pixels * channels);
    // A picture cut short in its rows holds those before the one its data ends in; one cut after
    // its last row (its end chunk) is whole.
    int truncatedRow = -1;
    if (Png.getInterlaceType(handles.png, handles.info) != PNG_INTERLACE_NONE) {
        std::vector<png_bytep> rows(shape->height);
        for (png_uint_32 y = 0; y < shape->height; ++y)
            rows[y] = samples.data() + y * shape->rowBytes;
        if (!ReadImage(handles.png, *state, rows.data())) {
            error = state->cutShort ? InterlacedCutShort(*state) : Reason(*state);
            return false;
        }
    } else {
        for (png_uint_32 y = 0; y < shape->height && truncatedRow < 0; ++y) {
            if (ReadOneRow(handles.png, *state, samples.data() + y * shape->rowBytes)) continue;
            if (!state->cutShort) {
                error = Reason(*state);
                return false;
            }
            truncatedRow = static_cast<int>(y);
        }
    }
    if (truncatedRow < 0 && !ReadEnd(handles.png, handles.info, *state) && !state->cutShort) {
        error = Reason(*state);
        return false;
    }

    picture = PngPicture{};
    picture.truncatedRow = truncatedRow;
    picture.width = static_cast<int>(shape->width);
    picture.height = static_cast<int>(shape->height);
    picture.indexed = indexed;
    if (indexed) {
        // Colour numbers past the palette show as black, as libpng leaves them.
        picture.palette.assign(3 * 256, 0);
        for (int k = 0; k < shape->paletteCount; ++k) {
            picture.palette[3 * k] =
                OverBackground(shape->palette[k].red, shape->alpha[k], background);
            picture.palette[3 * k + 1] =
                OverBackground(shape->palette[k].green, shape->alpha[k], background);
            picture.palette[3 * k + 2] =
                OverBackground(shape->palette[k].blue, shape->alpha[k], background);
        }
        picture.index = std::move(samples);
    } else if (alpha) {
        // In place: each RGB pixel lands at or before the RGBA pixel it comes from.
        for (std::size_t k = 0; k < pixels; ++k) {
            const uint8_t* in = samples.data() + 4 * k;
            const int a = in[3];
            const uint8_t red = OverBackground(in[0], a, background);
            const uint8_t green = OverBackground(in[1], a, background);
            const uint8_t blue = OverBackground(in[2], a, background);
            samples[3 * k] = red;
            samples[3 * k + 1] = green;
            samples[3 * k + 2] = blue;
        }
        samples.resize(3 * pixels);
        samples.shrink_to_fit();
        picture.rgb = std::move(samples);
    } else {
        picture.rgb = std::move(samples);
    }
    // The rows from the one the data ends in are colour 0.
    std::vector<uint8_t>& held = indexed ? picture.index : picture.rgb;
    if (truncatedRow >= 0)
        std::fill(held.begin() + static_cast<std::ptrdiff_t>(truncatedRow) *
                                     static_cast<std::ptrdiff_t>(held.size() / shape->height),
                  held.end(), 0);
    return true;
}

namespace {

// A PNG picture row by row: libpng's state between pulls and one row of samples (an interlaced
// picture, whose rows come in passes, is read whole at the open).
class PngRows : public PictureRowSource {
public:
    PngRows() : state(std::make_unique<ReadState>()), shape(std::make_unique<Shape>()) {}

    bool NextRow(Picture& header, uint8_t* row, std::string& error) override {
        const uint8_t* in = nullptr;
        const std::size_t width = shape->width;
        if (header.truncatedLine >= 0) {
            // Past the end of the data: colour 0.
            std::memset(row, 0, header.indexed ? width : 3 * width);
            ++next;
            return true;
        }
        if (interlaced) {
            in = samples.data() + shape->rowBytes * next;
        } else {
            if (!ReadOneRow(handles.png, *state, samples.data())) {
                if (!state->cutShort) {
                    error = Reason(*state);
                    return false;
                }
                header.truncatedLine = static_cast<int>(next);
                return NextRow(header, row, error);
            }
            in = samples.data();
            // The chunks the decoder has read into, then at the last row the rest.
            const std::size_t upTo = next + 1 == shape->height ? state->size : state->at;
            if (std::string past = ChunkPastTheEnd(state->bytes, state->size, walk, upTo, false);
                !past.empty()) {
                error = past;
                return false;
            }
        }
        ++next;
        if (header.indexed || (shape->colourType & PNG_COLOR_MASK_ALPHA) == 0) {
            std::memcpy(row, in, shape->rowBytes);
        } else {
            for (std::size_t k = 0; k < width; ++k, in += 4, row += 3) {
                row[0] = OverBackground(in[0], in[3], background);
                row[1] = OverBackground(in[1], in[3], background);
                row[2] = OverBackground(in[2], in[3], background);
            }
        }
        // A file cut only after the last row's data is whole.
        if (!interlaced && next == shape->height && !ReadEnd(handles.png, handles.info, *state) &&
            !state->cutShort) {
            error = Reason(*state);
            return false;
        }
        return true;
    }

    // An interlaced picture was read whole at the open; libpng may hold a chunk's worth of what
    // it has read.
    std::size_t BytesPassed() const override { return interlaced ? 0 : state->at; }

    std::unique_ptr<ReadState> state;
    PngHandles handles;
    std::unique_ptr<Shape> shape;
    bool interlaced = false;
    std::vector<uint8_t> samples;  // one row, or every row of an interlaced picture
    png_uint_32 next = 0;
    int background = 255;  // the grey alpha shows over
    ChunkWalk walk;        // the chunks checked so far
};

}  // namespace

bool OpenPngPicture(const uint8_t* bytes, std::size_t size, const PictureRequest& request,
                    PictureStream& stream, std::string& error) {
    auto rows = std::make_unique<PngRows>();
    rows->background = request.background;
    if (!StartPng(bytes, size, *rows->state, rows->handles, *rows->shape, error, &rows->walk))
        return false;
    const Shape& shape = *rows->shape;
    Picture& header = stream.header;
    header.format = PictureFormat::Png;
    header.width = header.fullWidth = static_cast<int>(shape.width);
    header.height = header.fullHeight = static_cast<int>(shape.height);
    header.indexed = shape.colourType == PNG_COLOR_TYPE_PALETTE;
    if (header.indexed) {
        // Colour numbers past the palette show as black, as libpng leaves them.
        header.colourCount = 256;
        for (int k = 0; k < shape.paletteCount; ++k) {
            header.palette[k][0] =
                OverBackground(shape.palette[k].red, shape.alpha[k], request.background);
            header.palette[k][1] =
                OverBackground(shape.palette[k].green, shape.alpha[k], request.background);
            header.palette[k][2] =
                OverBackground(shape.palette[k].blue, shape.alpha[k], request.background);
        }
    }
    rows->interlaced =
        Png.getInterlaceType(rows->handles.png, rows->handles.info) != PNG_INTERLACE_NONE;
    if (rows->interlaced) {
        if (std::string past = ChunkPastTheEnd(bytes, size, rows->walk, size, false);
            !past.empty()) {
            error = past;
            return false;
        }
        rows->samples.resize(shape.rowBytes * shape.height);
        std::vector<png_bytep> pointers(shape.height);
        for (png_uint_32 y = 0; y < shape.height; ++y)
            pointers[y] = rows->samples.data() + y * shape.rowBytes;
        if (!ReadImage(rows->handles.png, *rows->state, pointers.data())) {
            error = rows->state->cutShort ? InterlacedCutShort(*rows->state) : Reason(*rows->state);
            return false;
        }
        if (!ReadEnd(rows->handles.png, rows->handles.info, *rows->state) &&
            !rows->state->cutShort) {
            error = Reason(*rows->state);
            return false;
        }
    } else {
        rows->samples.resize(shape.rowBytes);
    }
    stream.source = std::move(rows);
    return true;
}

namespace {

constexpr std::size_t PngHeaderBytes = 33;  // signature and the IHDR chunk

// A whole PNG picture in the entry's form: a palette picture as colour numbers 0..255 and its
// palette, any other as RGB over white.
bool ReadPngWhole(const uint8_t* data, std::size_t size, const PictureRequest& request,
                  Picture& picture, std::string& error) {
    PngPicture png;
    if (!ReadPngPicture(data, size, png, error, request.background)) return false;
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
    picture.truncatedLine = png.truncatedRow;
    return true;
}

// What the IHDR chunk's picture can take.
std::size_t PngByteLimit(const uint8_t* start, std::size_t size) {
    if (size < PngHeaderBytes) return size;
    const uint64_t width = BigEndian32(start + 16);
    const uint64_t height = BigEndian32(start + 20);
    if (width < 1 || height < 1 || width > PictureSideLimit || height > PictureSideLimit ||
        static_cast<long long>(width * height) > PngPixelLimit)
        return size;
    // Up to four channels of 16 bits, a filter byte a row; deflate may store them as they are (5
    // bytes of each block of 65,535), in chunks of 12 bytes more each (a sixty-fourth is room for
    // chunks down to 768 bytes).
    const uint64_t raw = height * (1 + width * 8);
    return static_cast<std::size_t>(raw + raw / 64 + ChunkRoom);
}

// After the end chunk.
std::size_t PngFileEnd(const uint8_t* data, std::size_t size) {
    std::size_t at = 8;
    while (size >= at + 12) {
        const std::size_t length = BigEndian32(data + at);
        if (length > size - at - 12) return 0;
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end) return at;
    }
    return 0;
}

std::string DamagedPng(const uint8_t* data, std::size_t size) {
    if (MatchingBytes(data, size, 0, PngSignature) >= 6 ||
        MatchingBytes(data, size, 1, "PNG") == 3 || MatchingBytes(data, size, 12, "IHDR") == 4)
        return DamagedSignature("PNG", data, size, 8, "89 50 4E 47 0D 0A 1A 0A");
    return "";
}

constexpr const char* PngMimeTypes[] = {"image/png"};
constexpr const char* PngEndings[] = {"png"};
constexpr PictureLibrary PngLibraries[] = {{PngSoname, PngPackage}};

}  // namespace

constinit const FormatReader PngFormatReader{
    .facts = {PictureFormat::Png, "PNG", PngEndings, PngLibraries, PngMimeTypes},
    .startsAs = StartsAsPng,
    .damaged = DamagedPng,
    .byteLimit = PngByteLimit,
    .fileEnd = PngFileEnd,
    .readWhole = ReadPngWhole,
    .openStream = OpenPngPicture,
};
