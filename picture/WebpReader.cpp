// WebpReader.cpp — libwebp's incremental decoding into our own buffer, its rows handed out as it
// decodes them (its status says why it refuses), and libwebpdemux's animation decoder for
// animated files, both through dlopen.
#include "picture/private/WebpReader.h"

#include <sys/mman.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "picture/private/FormatReader.h"
#include "picture/private/PixelSteps.h"
#include "sharedlib/SharedLibrary.h"

namespace {

constexpr PictureLibrary LibWebp{"libwebp.so.7", "libwebp7"};
constexpr PictureLibrary LibWebpDemux{"libwebpdemux.so.2", "libwebpdemux2"};

struct WebpLibrary {
    SharedLibrary library;
    decltype(&WebPGetFeaturesInternal) getFeatures = nullptr;
    decltype(&WebPInitDecoderConfigInternal) initConfig = nullptr;
    decltype(&WebPDecode) decode = nullptr;
    decltype(&WebPFreeDecBuffer) freeBuffer = nullptr;
    decltype(&WebPIDecode) incremental = nullptr;
    decltype(&WebPIUpdate) update = nullptr;
    decltype(&WebPIDecGetRGB) decodedRows = nullptr;
    decltype(&WebPIDelete) deleteIncremental = nullptr;
};

struct WebpDemuxLibrary {
    SharedLibrary library;
    decltype(&WebPAnimDecoderOptionsInitInternal) initOptions = nullptr;
    decltype(&WebPAnimDecoderNewInternal) create = nullptr;
    decltype(&WebPAnimDecoderGetInfo) info = nullptr;
    decltype(&WebPAnimDecoderGetNext) next = nullptr;
    decltype(&WebPAnimDecoderDelete) destroy = nullptr;
};

const WebpLibrary* OpenWebp(std::string& error) {
    const auto held = HoldSharedLibraries();
    static WebpLibrary webp;
    if (webp.freeBuffer != nullptr) return &webp;
    const SharedLibrary& l = webp.library;
    if (!OpenSharedLibrary(LibWebp.soname, LibWebp.package, "read WebP pictures", webp.library,
                           error) ||
        !BindSharedFunction(l, "WebPGetFeaturesInternal", webp.getFeatures, error) ||
        !BindSharedFunction(l, "WebPInitDecoderConfigInternal", webp.initConfig, error) ||
        !BindSharedFunction(l, "WebPDecode", webp.decode, error) ||
        !BindSharedFunction(l, "WebPIDecode", webp.incremental, error) ||
        !BindSharedFunction(l, "WebPIUpdate", webp.update, error) ||
        !BindSharedFunction(l, "WebPIDecGetRGB", webp.decodedRows, error) ||
        !BindSharedFunction(l, "WebPIDelete", webp.deleteIncremental, error))
        return nullptr;
    // Bound last: a library found wanting is not taken as open on the next call.
    if (!BindSharedFunction(l, "WebPFreeDecBuffer", webp.freeBuffer, error)) return nullptr;
    return &webp;
}

const WebpDemuxLibrary* OpenWebpDemux(std::string& error) {
    const auto held = HoldSharedLibraries();
    static WebpDemuxLibrary demux;
    if (demux.destroy != nullptr) return &demux;
    const SharedLibrary& l = demux.library;
    if (!OpenSharedLibrary(LibWebpDemux.soname, LibWebpDemux.package, "read animated WebP pictures",
                           demux.library, error) ||
        !BindSharedFunction(l, "WebPAnimDecoderOptionsInitInternal", demux.initOptions, error) ||
        !BindSharedFunction(l, "WebPAnimDecoderNewInternal", demux.create, error) ||
        !BindSharedFunction(l, "WebPAnimDecoderGetInfo", demux.info, error) ||
        !BindSharedFunction(l, "WebPAnimDecoderGetNext", demux.next, error))
        return nullptr;
    if (!BindSharedFunction(l, "WebPAnimDecoderDelete", demux.destroy, error)) return nullptr;
    return &demux;
}

const char* StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported feature";
        case VP8_STATUS_SUSPENDED:
            return "decoding suspended";
        case VP8_STATUS_USER_ABORT:
            return "decoding aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the file is cut short";
        default:
            return "unknown status";
    }
}

// The rows of a still picture cut short that libwebp's incremental decoder gives, into the
// buffer `config` names; -1 when it gives none (its data is bad, not only short).
int DecodedRowsOfCutShort(const WebpLibrary& webp, const uint8_t* data, std::size_t size,
                          WebPDecoderConfig& config) {
    WebPIDecoder* decoder = webp.incremental(nullptr, 0, &config);
    if (decoder == nullptr) throw std::bad_alloc();
    const VP8StatusCode status = webp.update(decoder, data, size);
    int rows = -1;
    int width = 0, height = 0, stride = 0;
    if ((status == VP8_STATUS_SUSPENDED || status == VP8_STATUS_OK) &&
        webp.decodedRows(decoder, &rows, &width, &height, &stride) == nullptr)
        rows = 0;
    webp.deleteIncremental(decoder);
    return status == VP8_STATUS_SUSPENDED ? rows : -1;
}

struct AnimationDecoder {
    const WebpDemuxLibrary* demux;
    WebPAnimDecoder* decoder = nullptr;
    ~AnimationDecoder() {
        if (decoder != nullptr) demux->destroy(decoder);
    }
};

// The first frame of an animation, composed on its width x height canvas, as RGBA into the
// `bytes` at `rgba`; `frames` the animation's count of them.
bool FirstFrame(const uint8_t* data, std::size_t size, int width, int height, uint8_t* rgba,
                std::size_t bytes, int& frames, std::string& error) {
    const WebpDemuxLibrary* demux = OpenWebpDemux(error);
    if (demux == nullptr) return false;
    WebPAnimDecoderOptions options;
    if (!demux->initOptions(&options, WEBP_DEMUX_ABI_VERSION)) {
        error = std::string(LibWebpDemux.soname) + " is of another version than the one built for";
        return false;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData whole{data, size};
    AnimationDecoder animation{demux};
    animation.decoder = demux->create(&whole, &options, WEBP_DEMUX_ABI_VERSION);
    WebPAnimInfo info{};
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (animation.decoder == nullptr || !demux->info(animation.decoder, &info) ||
        info.canvas_width != static_cast<uint32_t>(width) ||
        info.canvas_height != static_cast<uint32_t>(height) ||
        !demux->next(animation.decoder, &frame, &timestamp)) {
        error = "bad WebP picture: libwebpdemux cannot decode its first frame";
        return false;
    }
    std::memcpy(rgba, frame, bytes);
    frames = static_cast<int>(std::min<uint32_t>(info.frame_count, 1u << 30));
    return true;
}

}  // namespace

bool StartsAsWebp(const uint8_t* data, std::size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

namespace {

// Bytes given to libwebp's incremental decoder at each step: a lossy picture's rows come a few at
// a time from little data; a lossless picture's decoder takes up again from the start of a row
// at each step, so it is given more at once.
constexpr std::size_t LossyStepBytes = 8 * 1024;
constexpr std::size_t LosslessStepBytes = 64 * 1024;

struct IncrementalDecoder {
    const WebpLibrary* webp;
    WebPIDecoder* decoder = nullptr;
    ~IncrementalDecoder() {
        if (decoder != nullptr) webp->deleteIncremental(decoder);
    }
};

// Memory for a whole decoded picture whose pages are given back to the system from its start as
// its rows are taken: libwebp's decoder writes each row once, top first, and never reads its
// output again.
class RowsBuffer {
public:
    RowsBuffer() = default;
    RowsBuffer(const RowsBuffer&) = delete;
    RowsBuffer& operator=(const RowsBuffer&) = delete;
    ~RowsBuffer() {
        if (data_ != nullptr) munmap(data_, size_);
    }

    void Allocate(std::size_t size) {
        void* memory =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<uint8_t*>(memory);
        size_ = size;
    }

    uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

    // The pages wholly before `bytes` are given back (read again, they are zeros), once there are
    // a megabyte of them.
    void GiveBack(std::size_t bytes) {
        static const std::size_t Page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t end = std::min(bytes, size_) / Page * Page;
        if (end < given_ + (std::size_t{1} << 20)) return;
        madvise(data_ + given_, end - given_, MADV_DONTNEED);
        given_ = end;
    }

private:
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t given_ = 0;
};

// A still picture's rows as libwebp's incremental decoder gives them, more of the file given to it
// whenever the next row is not decoded yet (into one buffer of the picture, which its decoder
// writes; an animation's first frame decoded whole at the open). A file cut short ends at the
// first row not decoded; the rest is colour 0.
class WebpRows : public PictureRowSource {
public:
    WebpRows(const WebpLibrary* webp, const uint8_t* data, std::size_t size, int background)
        : webp_(webp), data_(data), size_(size), background_(background), decoder_{webp} {}

    // Reads the features, and the first frame of an animation; false with `error`.
    bool Open(const PictureRequest& request, Picture& header, std::string& error);

    bool NextRow(Picture& header, uint8_t* row, std::string& error) override {
        const std::size_t width = static_cast<std::size_t>(header.width);
        const int y = next_++;
        while (y >= decodedRows_ && !ended_)
            if (!DecodeMore(header, error)) return false;
        if (y >= decodedRows_) {
            if (header.truncatedLine < 0) header.truncatedLine = decodedRows_;
            std::memset(row, 0, width * 3);
            return true;
        }
        const std::size_t rowBytes = width * (opaque_ ? 3 : 4);
        const uint8_t* in = pixels_.Data() + static_cast<std::size_t>(y) * rowBytes;
        if (opaque_) {
            std::memcpy(row, in, width * 3);
        } else {
            for (std::size_t x = 0; x < width; ++x, in += 4, row += 3) {
                row[0] = OverBackground(in[0], in[3], background_);
                row[1] = OverBackground(in[1], in[3], background_);
                row[2] = OverBackground(in[2], in[3], background_);
            }
        }
        // The rows taken, but for the two above the decoded ones (which a decoder smoothing
        // across rows may write with the next), are not needed again.
        if (y + 2 < decodedRows_) pixels_.GiveBack(static_cast<std::size_t>(y) * rowBytes);
        return true;
    }

private:
    // More of the file to the decoder, and the rows it has decoded; false with `error` when the
    // data is bad.
    bool DecodeMore(Picture& header, std::string& error);

    // The picture's decoding as WebPDecode gives it, once the incremental decoder refused the
    // data: a picture whole, or cut short, or the refusal's reason.
    bool DecodeWhole(std::string& error);

    const WebpLibrary* webp_;
    const uint8_t* data_;
    std::size_t size_;
    int background_;
    WebPDecoderConfig config_{};
    IncrementalDecoder decoder_;
    bool opaque_ = false;
    RowsBuffer pixels_;
    std::size_t given_ = 0;  // bytes given to the decoder
    int decodedRows_ = 0;
    bool ended_ = false;
    int next_ = 0;
};

bool WebpRows::Open(const PictureRequest& request, Picture& header, std::string& error) {
    if (!webp_->initConfig(&config_, WEBP_DECODER_ABI_VERSION)) {
        error = std::string(LibWebp.soname) + " is of another version than the one built for";
        return false;
    }
    VP8StatusCode status =
        webp_->getFeatures(data_, size_, &config_.input, WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) {
        error = std::string("bad WebP picture: ") + StatusText(status);
        return false;
    }
    // An animation's features give its canvas.
    const int width = config_.input.width;
    const int height = config_.input.height;
    if (std::string limit = PictureSizeError("WebP", width, height, request); !limit.empty()) {
        error = limit;
        return false;
    }
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    // A still picture with no alpha is decoded as RGB, a quarter less to make and hold, and
    // nothing to lay over the background.
    opaque_ = !config_.input.has_animation && !config_.input.has_alpha;
    pixels_.Allocate(pixelCount * (opaque_ ? 3 : 4));
    header.format = PictureFormat::Webp;
    header.width = header.fullWidth = width;
    header.height = header.fullHeight = height;
    if (config_.input.has_animation) {
        if (!FirstFrame(data_, size_, width, height, pixels_.Data(), pixels_.Size(), header.frames,
                        error)) {
            const std::size_t riff = static_cast<std::size_t>(data_[4]) | data_[5] << 8 |
                                     data_[6] << 16 | static_cast<std::size_t>(data_[7]) << 24;
            if (size_ < 8 + riff)
                error +=
                    "; the file is cut short, and --partial does not apply to an animated "
                    "WebP picture (libwebpdemux decodes a frame only whole)";
            return false;
        }
        decodedRows_ = height;
        ended_ = true;
        return true;
    }
    config_.output.colorspace = opaque_ ? MODE_RGB : MODE_RGBA;
    config_.output.is_external_memory = 1;
    config_.output.u.RGBA.rgba = pixels_.Data();
    config_.output.u.RGBA.stride = width * (opaque_ ? 3 : 4);
    config_.output.u.RGBA.size = pixels_.Size();
    // One thread: libwebp's second one (its in-loop filter and output) gives the same rows, but
    // the incremental decoder waits for it at every step, and on a loaded machine the run took
    // longer with it.
    config_.options.use_threads = 0;
    decoder_.decoder = webp_->incremental(nullptr, 0, &config_);
    if (decoder_.decoder == nullptr) throw std::bad_alloc();
    // The first rows, so that what libwebp refuses in the headers is told at the open.
    return DecodeMore(header, error);
}

bool WebpRows::DecodeMore(Picture& header, std::string& error) {
    given_ =
        std::min(size_, given_ + (config_.input.format == 2 ? LosslessStepBytes : LossyStepBytes));
    const VP8StatusCode status = webp_->update(decoder_.decoder, data_, given_);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) {
        webp_->deleteIncremental(decoder_.decoder);
        decoder_.decoder = nullptr;
        return DecodeWhole(error);
    }
    int rows = 0, width = 0, height = 0, stride = 0;
    if (webp_->decodedRows(decoder_.decoder, &rows, &width, &height, &stride) == nullptr) rows = 0;
    decodedRows_ = std::max(decodedRows_, rows);
    if (status == VP8_STATUS_SUSPENDED && given_ < size_) return true;
    webp_->deleteIncremental(decoder_.decoder);
    decoder_.decoder = nullptr;
    // Whole as the RIFF header says it is: every row is decoded. A file cut short (or that stops
    // short of its RIFF header's size) is what WebPDecode makes of it.
    const std::size_t riff = static_cast<std::size_t>(data_[4]) | data_[5] << 8 | data_[6] << 16 |
                             static_cast<std::size_t>(data_[7]) << 24;
    if (status != VP8_STATUS_OK || size_ < 8 + riff) return DecodeWhole(error);
    ended_ = true;
    decodedRows_ = header.height;
    webp_->freeBuffer(&config_.output);
    return true;
}

bool WebpRows::DecodeWhole(std::string& error) {
    ended_ = true;
    const VP8StatusCode status = webp_->decode(data_, size_, &config_);
    webp_->freeBuffer(&config_.output);
    if (status == VP8_STATUS_OK) {
        decodedRows_ = config_.input.height;
        return true;
    }
    // Cut short, the rows the incremental decoder gives before the data ends.
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
        const int rows = DecodedRowsOfCutShort(*webp_, data_, size_, config_);
        webp_->freeBuffer(&config_.output);
        if (rows >= 0) {
            decodedRows_ = rows;
            return true;
        }
    }
    error = std::string("bad WebP picture: ") + StatusText(status);
    return false;
}

}  // namespace

bool OpenWebpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     PictureStream& stream, std::string& error) {
    if (!StartsAsWebp(data, size)) {
        error = "not a WebP picture: the RIFF WEBP header is missing";
        return false;
    }
    const WebpLibrary* webp = OpenWebp(error);
    if (webp == nullptr) return false;
    auto rows = std::make_unique<WebpRows>(webp, data, size, request.background);
    if (!rows->Open(request, stream.header, error)) return false;
    stream.rowsWithData = stream.header.height;
    stream.source = std::move(rows);
    return true;
}

bool ReadWebpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error) {
    return ReadStreamWhole(OpenWebpPicture, data, size, request, picture, error);
}

namespace {

std::string DamagedWebp(const uint8_t* data, std::size_t size) {
    const std::size_t riff = MatchingBytes(data, size, 0, "RIFF");
    const std::size_t webp = MatchingBytes(data, size, 8, "WEBP");
    if ((riff == 4 && webp >= 3) || (riff >= 3 && webp == 4))
        return DamagedSignature("WebP", data, size, 12,
                                "52 49 46 46 (RIFF), a size, 57 45 42 50 (WEBP)");
    return "";
}

constexpr const char* WebpMimeTypes[] = {"image/webp"};
constexpr const char* WebpEndings[] = {"webp"};
constexpr PictureLibrary WebpLibraries[] = {LibWebp, LibWebpDemux};

}  // namespace

namespace {

// As far as the RIFF header's size reaches (a chunk of odd size is padded to an even one).
std::size_t WebpFileEnd(const uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::size_t riff = static_cast<std::size_t>(data[4]) | data[5] << 8 | data[6] << 16 |
                             static_cast<std::size_t>(data[7]) << 24;
    const std::size_t end = 8 + riff + (riff & 1);
    return end <= size ? end : 0;
}

}  // namespace

constinit const FormatReader WebpFormatReader{
    .facts = {PictureFormat::Webp, "WebP", WebpEndings, WebpLibraries, WebpMimeTypes},
    .startsAs = StartsAsWebp,
    .damaged = DamagedWebp,
    .fileEnd = WebpFileEnd,
    .openStream = OpenWebpPicture,
};
