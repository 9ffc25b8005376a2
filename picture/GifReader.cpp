// GifReader.cpp — giflib's record-by-record reading through dlopen, from memory, stopping at the
// first image: only its rows are decoded, a line a pull, however many frames follow.
#include "picture/private/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "picture/private/FormatReader.h"
#include "picture/private/PixelSteps.h"
#include "sharedlib/SharedLibrary.h"

namespace {

constexpr PictureLibrary LibGif{"libgif.so.7", "libgif7"};

struct GifLibrary {
    SharedLibrary library;
    decltype(&DGifOpen) open = nullptr;
    decltype(&DGifCloseFile) close = nullptr;
    decltype(&DGifGetRecordType) recordType = nullptr;
    decltype(&DGifGetImageDesc) imageDesc = nullptr;
    decltype(&DGifGetLine) line = nullptr;
    decltype(&DGifGetExtension) extension = nullptr;
    decltype(&DGifGetExtensionNext) extensionNext = nullptr;
    decltype(&DGifExtensionToGCB) controlBlock = nullptr;
    decltype(&GifErrorString) errorString = nullptr;
};

const GifLibrary* OpenGif(std::string& error) {
    const auto held = HoldSharedLibraries();
    static GifLibrary gif;
    if (gif.errorString != nullptr) return &gif;
    const SharedLibrary& l = gif.library;
    if (!OpenSharedLibrary(LibGif.soname, LibGif.package, "read GIF pictures", gif.library,
                           error) ||
        !BindSharedFunction(l, "DGifOpen", gif.open, error) ||
        !BindSharedFunction(l, "DGifCloseFile", gif.close, error) ||
        !BindSharedFunction(l, "DGifGetRecordType", gif.recordType, error) ||
        !BindSharedFunction(l, "DGifGetImageDesc", gif.imageDesc, error) ||
        !BindSharedFunction(l, "DGifGetLine", gif.line, error) ||
        !BindSharedFunction(l, "DGifGetExtension", gif.extension, error) ||
        !BindSharedFunction(l, "DGifGetExtensionNext", gif.extensionNext, error) ||
        !BindSharedFunction(l, "DGifExtensionToGCB", gif.controlBlock, error))
        return nullptr;
    // Bound last: a library found wanting is not taken as open on the next call.
    if (!BindSharedFunction(l, "GifErrorString", gif.errorString, error)) return nullptr;
    return &gif;
}

struct MemoryInput {
    const uint8_t* data;
    std::size_t size;
    std::size_t at;
};

int ReadFromMemory(GifFileType* file, GifByteType* out, int count) {
    auto* input = static_cast<MemoryInput*>(file->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                                input->size - input->at);
    std::memcpy(out, input->data + input->at, n);
    input->at += n;
    return static_cast<int>(n);
}

struct GifHandle {
    const GifLibrary* gif;
    GifFileType* file = nullptr;
    ~GifHandle() {
        int ignored = 0;
        if (file != nullptr) gif->close(file, &ignored);
    }
};

// The rows of an interlaced image in the order they are stored: every 8th from 0, every 8th from
// 4, every 4th from 2, every 2nd from 1.
std::vector<int> InterlacedRows(int height) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
    return rows;
}

}  // namespace

bool StartsAsGif(const uint8_t* data, std::size_t size) {
    return size >= 6 &&
           (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

namespace {
std::size_t GifBlocksEnd(const uint8_t* data, std::size_t size, int* images);
}  // namespace

namespace {

// The first image's rows on its screen, a row a pull (an interlaced image, whose rows come in
// passes over the whole of it, decoded whole at the open); what no frame covers, and a
// transparent pixel, shows the background.
class GifRows : public PictureRowSource {
public:
    GifRows(const GifLibrary* gif, const uint8_t* data, std::size_t size, int background)
        : input_{data, size, 0}, handle_{gif}, background_(background) {}

    // Reads the records up to the first image and its descriptor; false with `error`.
    bool Open(const PictureRequest& request, Picture& header, std::string& error);

    bool NextRow(Picture& header, uint8_t* row, std::string& error) override {
        const std::size_t bytes = static_cast<std::size_t>(width_) * 3;
        const int y = next_++;
        if (header.truncatedLine >= 0) {
            std::memset(row, 0, bytes);
            return true;
        }
        if (!whole_.empty()) {
            std::memcpy(row, whole_.data() + static_cast<std::size_t>(y) * bytes, bytes);
            return true;
        }
        std::memset(row, background_, bytes);
        const GifImageDesc& frame = handle_.file->Image;
        if (y < frame.Top || y >= frame.Top + frame.Height) return true;
        if (handle_.gif->line(handle_.file, line_.data(), frame.Width) == GIF_ERROR) {
            // The file ends in the image's data: its rows up to the one being read are kept, the
            // rest colour 0.
            if (!CutShort()) return Failed(error);
            header.truncatedLine = y;
            std::memset(row, 0, bytes);
            return true;
        }
        Paint(row + static_cast<std::size_t>(frame.Left) * 3);
        return true;
    }

    // giflib reads the file once through, keeping none of it to read again.
    std::size_t BytesPassed() const override { return whole_.empty() ? input_.at : 0; }

private:
    bool Failed(std::string& error) const {
        GifFileType* file = handle_.file;
        if (file->Error == D_GIF_ERR_NOT_ENOUGH_MEM) throw std::bad_alloc();
        const char* reason = handle_.gif->errorString(file->Error);
        error = std::string("bad GIF picture: ") + (reason != nullptr ? reason : "giflib failed");
        return false;
    }

    bool CutShort() const {
        return handle_.file->Error == D_GIF_ERR_READ_FAILED && input_.at >= input_.size;
    }

    // The decoded line's colours over `out` (the frame's first pixel of the row).
    void Paint(uint8_t* out) const {
        const int frameWidth = handle_.file->Image.Width;
        for (int x = 0; x < frameWidth; ++x, out += 3) {
            const int index = line_[static_cast<std::size_t>(x)];
            if (index == transparent_) continue;
            // A colour number past the table shows black.
            if (index >= map_->ColorCount) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            out[0] = map_->Colors[index].Red;
            out[1] = map_->Colors[index].Green;
            out[2] = map_->Colors[index].Blue;
        }
    }

    // The rows of an interlaced image, in their passes, into whole_.
    bool ReadInterlaced(std::string& error);

    MemoryInput input_;
    GifHandle handle_;
    int background_;
    int transparent_ = NO_TRANSPARENT_COLOR;
    const ColorMapObject* map_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<GifPixelType> line_;
    std::vector<uint8_t> whole_;  // an interlaced image's screen
    int next_ = 0;
};

bool GifRows::Open(const PictureRequest& request, Picture& header, std::string& error) {
    const GifLibrary* gif = handle_.gif;
    int openError = 0;
    handle_.file = gif->open(&input_, ReadFromMemory, &openError);
    if (handle_.file == nullptr) {
        if (openError == D_GIF_ERR_NOT_ENOUGH_MEM) throw std::bad_alloc();
        error = std::string("bad GIF picture: ") + gif->errorString(openError);
        return false;
    }
    GifFileType* file = handle_.file;

    // Records up to the first image; its graphic control block, when one comes before it.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (gif->recordType(file, &record) == GIF_ERROR) return Failed(error);
        if (record == IMAGE_DESC_RECORD_TYPE) break;
        if (record == TERMINATE_RECORD_TYPE) {
            error = "bad GIF picture: it holds no image";
            return false;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (gif->extension(file, &code, &block) == GIF_ERROR) return Failed(error);
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (gif->controlBlock(block[0], block + 1, &control) == GIF_OK)
                    transparent_ = control.TransparentColor;
            }
            while (block != nullptr)
                if (gif->extensionNext(file, &block) == GIF_ERROR) return Failed(error);
        }
    }
    if (gif->imageDesc(file) == GIF_ERROR) return Failed(error);

    const GifImageDesc& frame = file->Image;
    const long long frameRight = static_cast<long long>(frame.Left) + frame.Width;
    const long long frameBottom = static_cast<long long>(frame.Top) + frame.Height;
    const long long width = std::max<long long>(file->SWidth, frameRight);
    const long long height = std::max<long long>(file->SHeight, frameBottom);
    if (std::string limit = PictureSizeError("GIF", width, height, request); !limit.empty()) {
        error = limit;
        return false;
    }
    if (frame.Width < 1 || frame.Height < 1) {
        error = "bad GIF picture: its first image is empty";
        return false;
    }
    map_ = frame.ColorMap != nullptr ? frame.ColorMap : file->SColorMap;
    if (map_ == nullptr || map_->Colors == nullptr) {
        error = "bad GIF picture: its first image has no colour table";
        return false;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    line_.resize(static_cast<std::size_t>(frame.Width));
    if (frame.Interlace && !ReadInterlaced(error)) return false;

    header.format = PictureFormat::Gif;
    header.width = header.fullWidth = width_;
    header.height = header.fullHeight = height_;
    // The images the file holds, as far as its blocks can be walked.
    int images = 0;
    GifBlocksEnd(input_.data, input_.size, &images);
    header.frames = std::max(1, images);
    return true;
}

bool GifRows::ReadInterlaced(std::string& error) {
    const GifImageDesc& frame = handle_.file->Image;
    whole_.assign(static_cast<std::size_t>(width_) * height_ * 3,
                  static_cast<uint8_t>(background_));
    const std::vector<int> rows = InterlacedRows(frame.Height);
    for (int n = 0; n < frame.Height; ++n) {
        if (handle_.gif->line(handle_.file, line_.data(), frame.Width) == GIF_ERROR) {
            const bool cutShort = CutShort();
            Failed(error);
            if (cutShort)
                error +=
                    "; --partial does not apply to an interlaced GIF picture (its rows come in "
                    "passes over the whole picture)";
            return false;
        }
        const int y = frame.Top + rows[static_cast<std::size_t>(n)];
        Paint(whole_.data() + (static_cast<std::size_t>(y) * width_ + frame.Left) * 3);
    }
    return true;
}

}  // namespace

bool OpenGifPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    PictureStream& stream, std::string& error) {
    if (!StartsAsGif(data, size)) {
        error = "not a GIF picture: the GIF87a or GIF89a signature is missing";
        return false;
    }
    const GifLibrary* gif = OpenGif(error);
    if (gif == nullptr) return false;
    auto rows = std::make_unique<GifRows>(gif, data, size, request.background);
    if (!rows->Open(request, stream.header, error)) return false;
    stream.rowsWithData = stream.header.height;
    stream.source = std::move(rows);
    return true;
}

bool ReadGifPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    Picture& picture, std::string& error) {
    return ReadStreamWhole(OpenGifPicture, data, size, request, picture, error);
}

namespace {

std::string DamagedGif(const uint8_t* data, std::size_t size) {
    if (MatchingBytes(data, size, 0, "GIF") == 3 || MatchingBytes(data, size, 0, "GIF89a") >= 5 ||
        MatchingBytes(data, size, 0, "GIF87a") >= 5)
        return DamagedSignature("GIF", data, size, 6,
                                "47 49 46 38 37 61 or 47 49 46 38 39 61 (GIF87a or GIF89a)");
    return "";
}

constexpr const char* GifMimeTypes[] = {"image/gif"};
constexpr const char* GifEndings[] = {"gif"};
constexpr PictureLibrary GifLibraries[] = {LibGif};

}  // namespace

namespace {

// After the trailer, walking the screen descriptor, its palette and the blocks; at a byte that
// begins no block (giflib says what is wrong there); 0 when the bytes end first. `images`, when
// given, counts the image descriptors walked.
std::size_t GifBlocksEnd(const uint8_t* data, std::size_t size, int* images) {
    constexpr std::size_t ScreenEnd = 13;  // signature and logical screen descriptor
    if (size < ScreenEnd) return 0;
    std::size_t at = ScreenEnd;
    if ((data[10] & 0x80) != 0) at += std::size_t{3} << ((data[10] & 7) + 1);
    // Past a run of data sub-blocks ended by an empty one; false when the bytes end first.
    const auto skipSubBlocks = [&] {
        while (at < size) {
            const std::size_t length = data[at];
            ++at;
            if (length == 0) return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        const uint8_t introducer = data[at];
        if (introducer == 0x3B) return at + 1;
        if (introducer == 0x21) {  // an extension: its label, then sub-blocks
            at += 2;
            if (!skipSubBlocks()) return 0;
        } else if (introducer == 0x2C) {  // an image: its descriptor, palette, code size, data
            if (images != nullptr) ++*images;
            if (size - at < 10) return 0;
            const uint8_t flags = data[at + 9];
            at += 10;
            if ((flags & 0x80) != 0) at += std::size_t{3} << ((flags & 7) + 1);
            ++at;
            if (!skipSubBlocks()) return 0;
        } else {
            return at;
        }
    }
    return 0;
}

std::size_t GifFileEnd(const uint8_t* data, std::size_t size) {
    return GifBlocksEnd(data, size, nullptr);
}

}  // namespace

constinit const FormatReader GifFormatReader{
    .facts = {PictureFormat::Gif, "GIF", GifEndings, GifLibraries, GifMimeTypes},
    .startsAs = StartsAsGif,
    .damaged = DamagedGif,
    .fileEnd = GifFileEnd,
    .openStream = OpenGifPicture,
};
