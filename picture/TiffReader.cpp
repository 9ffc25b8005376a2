// TiffReader.cpp — libtiff through dlopen on a file in memory (our own read, seek and size
// procedures), its messages caught per file by the open options' handlers, the first page's rows
// read a band of strips or tiles at a time through libtiff's RGBA interface.
#include "picture/private/TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "picture/private/FormatReader.h"
#include "picture/private/PixelSteps.h"
#include "sharedlib/SharedLibrary.h"

namespace {

constexpr PictureLibrary LibTiff{"libtiff.so.6", "libtiff6"};

// The most libtiff sets aside at once for one file (a strip or tile buffer, a tag's values): a
// strip as large as the largest picture read, in four samples of 16 bits a pixel, so that no
// picture inside the limits is refused for the way its strips are laid out.
constexpr tmsize_t SingleAllocationLimit = tmsize_t{8} * PicturePixelLimit;

struct TiffLibrary {
    SharedLibrary library;
    decltype(&TIFFOpenOptionsAlloc) optionsAlloc = nullptr;
    decltype(&TIFFOpenOptionsFree) optionsFree = nullptr;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) setAllocationLimit = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler = nullptr;
    decltype(&TIFFClientOpenExt) open = nullptr;
    decltype(&TIFFClose) close = nullptr;
    decltype(&TIFFNumberOfDirectories) directories = nullptr;
    decltype(&TIFFGetField) getField = nullptr;
    decltype(&TIFFRGBAImageOK) imageOk = nullptr;
    decltype(&TIFFRGBAImageBegin) imageBegin = nullptr;
    decltype(&TIFFRGBAImageGet) imageGet = nullptr;
    decltype(&TIFFRGBAImageEnd) imageEnd = nullptr;
    decltype(&TIFFIsTiled) isTiled = nullptr;
    decltype(&TIFFStripSize64) stripSize = nullptr;
    decltype(&TIFFTileSize64) tileSize = nullptr;
    decltype(&TIFFGetFieldDefaulted) getFieldDefaulted = nullptr;
};

const TiffLibrary* OpenTiff(std::string& error) {
    const auto held = HoldSharedLibraries();
    static TiffLibrary tiff;
    if (tiff.imageEnd != nullptr) return &tiff;
    const SharedLibrary& l = tiff.library;
    if (!OpenSharedLibrary(LibTiff.soname, LibTiff.package, "read TIFF pictures", tiff.library,
                           error) ||
        !BindSharedFunction(l, "TIFFOpenOptionsAlloc", tiff.optionsAlloc, error) ||
        !BindSharedFunction(l, "TIFFOpenOptionsFree", tiff.optionsFree, error) ||
        !BindSharedFunction(l, "TIFFOpenOptionsSetMaxSingleMemAlloc", tiff.setAllocationLimit,
                            error) ||
        !BindSharedFunction(l, "TIFFOpenOptionsSetErrorHandlerExtR", tiff.setErrorHandler, error) ||
        !BindSharedFunction(l, "TIFFOpenOptionsSetWarningHandlerExtR", tiff.setWarningHandler,
                            error) ||
        !BindSharedFunction(l, "TIFFClientOpenExt", tiff.open, error) ||
        !BindSharedFunction(l, "TIFFClose", tiff.close, error) ||
        !BindSharedFunction(l, "TIFFNumberOfDirectories", tiff.directories, error) ||
        !BindSharedFunction(l, "TIFFGetField", tiff.getField, error) ||
        !BindSharedFunction(l, "TIFFRGBAImageOK", tiff.imageOk, error) ||
        !BindSharedFunction(l, "TIFFRGBAImageBegin", tiff.imageBegin, error) ||
        !BindSharedFunction(l, "TIFFRGBAImageGet", tiff.imageGet, error) ||
        !BindSharedFunction(l, "TIFFIsTiled", tiff.isTiled, error) ||
        !BindSharedFunction(l, "TIFFStripSize64", tiff.stripSize, error) ||
        !BindSharedFunction(l, "TIFFTileSize64", tiff.tileSize, error) ||
        !BindSharedFunction(l, "TIFFGetFieldDefaulted", tiff.getFieldDefaulted, error))
        return nullptr;
    // Bound last: a library found wanting is not taken as open on the next call.
    if (!BindSharedFunction(l, "TIFFRGBAImageEnd", tiff.imageEnd, error)) return nullptr;
    return &tiff;
}

// The file in memory, and libtiff's first error about it.
struct MemoryFile {
    const uint8_t* data;
    std::size_t size;
    std::size_t at;
    char message[512];
    bool outOfMemory;  // that error is memory refused, no fault of the file
};

tmsize_t ReadFile(thandle_t handle, void* out, tmsize_t count) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (count < 0 || file->at > file->size) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(count), file->size - file->at);
    std::memcpy(out, file->data + file->at, n);
    file->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteFile(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t SeekFile(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file->at;
    if (whence == SEEK_END) base = file->size;
    // Past the end is allowed, as for a file; reads there give nothing.
    if (offset > ~toff_t{0} - base) return ~toff_t{0};
    file->at = static_cast<std::size_t>(std::min<toff_t>(base + offset, ~std::size_t{0}));
    return file->at;
}

int CloseFile(thandle_t) {
    return 0;
}

toff_t FileSize(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->size;
}

int NoMapping(thandle_t, void**, toff_t*) {
    return 0;
}

void NoUnmapping(thandle_t, void*, toff_t) {}

// The first error is kept; warnings (unknown tags and the like) are passed over. Returning 1
// keeps libtiff's global handlers, which print, from being called.
int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    const int error = errno;  // as the allocation that failed left it
    auto* file = static_cast<MemoryFile*>(user);
    if (file->message[0] != '\0') return 1;
    std::vsnprintf(file->message, sizeof file->message, format, arguments);
    // libtiff's words when an allocation of its own fails, and the system refused it: libtiff says
    // the same of a damaged directory's allocation of nothing.
    const std::string_view text = file->message;
    for (const char* refused : {"Out of memory", "out of memory", "Cannot allocate",
                                "Failed to allocate", "No space for"})
        if (error == ENOMEM && text.find(refused) != std::string_view::npos)
            file->outOfMemory = true;
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffHandles {
    const TiffLibrary* tiff;
    TIFFOpenOptions* options = nullptr;
    TIFF* file = nullptr;
    ~TiffHandles() {
        if (file != nullptr) tiff->close(file);
        if (options != nullptr) tiff->optionsFree(options);
    }
};

// `file` opened by libtiff into `handles`, its errors kept in `file`; false when libtiff cannot
// open it.
bool OpenHandles(MemoryFile* file, TiffHandles& handles) {
    const TiffLibrary* tiff = handles.tiff;
    handles.options = tiff->optionsAlloc();
    if (handles.options == nullptr) throw std::bad_alloc();
    tiff->setAllocationLimit(handles.options, SingleAllocationLimit);
    tiff->setErrorHandler(handles.options, OnError, file);
    tiff->setWarningHandler(handles.options, OnWarning, file);
    // "m": no mapping, the procedures read the memory themselves.
    handles.file = tiff->open("TIFF picture", "rm", file, ReadFile, WriteFile, SeekFile, CloseFile,
                              FileSize, NoMapping, NoUnmapping, handles.options);
    return handles.file != nullptr;
}

// Whether each strip or tile of this compression decodes alone, whatever was decoded before it,
// so that bands read on several handles give what one handle reading them in order gives.
bool PiecesDecodeAlone(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
        case COMPRESSION_LZW:
        case COMPRESSION_JPEG:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_LZMA:
        case COMPRESSION_ZSTD:
        case COMPRESSION_WEBP:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool StartsAsTiff(const uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    const bool little =
        data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool big =
        data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    return little || big;
}

namespace {

// The first page's rows, a band of whole strips (or rows of tiles) at a time through libtiff's
// RGBA interface, each band as TIFFReadRGBAImageOriented would give those rows of the page. An
// orientation that puts the last stored row first or turns the picture takes the page as one
// band: its first upright row may be the last one stored, or a column of it.
class TiffRows : public PictureRowSource {
public:
    TiffRows(const TiffLibrary* tiff, std::unique_ptr<MemoryFile> file)
        : file_(std::move(file)), handles_{tiff} {}
    TiffRows(const TiffRows&) = delete;
    TiffRows& operator=(const TiffRows&) = delete;
    ~TiffRows() override {
        if (!workers_.empty()) {
            {
                const std::lock_guard<std::mutex> held(lock_);
                stopping_ = true;
            }
            changed_.notify_all();
            for (std::thread& worker : workers_) worker.join();
        }
        if (begun_) handles_.tiff->imageEnd(&image_);
    }

    // Opens the first page; false with `error` as the whole page's reading would give it.
    bool Open(const PictureRequest& request, Picture& header, std::string& error);

    bool NextRow(Picture& header, uint8_t* row, std::string& error) override {
        if (next_ == bandEnd_ && !(workers_.empty() ? ReadBand(error) : TakeBand(error)))
            return false;
        const std::size_t width = static_cast<std::size_t>(header.width);
        const std::size_t at = (next_ - bandStart_) * width;
        if (!workers_.empty())
            std::memcpy(row, slots_[taken_ % slots_.size()].rgb.data() + at * 3, width * 3);
        else if (rgbBand_)
            std::memcpy(row, band_.data() + at * 3, width * 3);
        else
            ToRgb(band_.data() + at * 4, width, row);
        ++next_;
        return true;
    }

private:
    // `count` pixels as libtiff gives them, four bytes each, as RGB over the background into
    // `rgb` (which may be `raster` itself). libtiff gives alpha premultiplied: over the
    // background, each colour gains the background's share that alpha leaves.
    void ToRgb(const uint8_t* raster, std::size_t count, uint8_t* rgb) const {
        // Opaque pixels (libtiff's alpha of a page without one) are their colours; a row with
        // any other alpha is made again over the background.
        if (raster != rgb) {
            uint8_t alpha = 255;
            for (std::size_t k = 0; k < count; ++k) {
                rgb[3 * k] = raster[4 * k];
                rgb[3 * k + 1] = raster[4 * k + 1];
                rgb[3 * k + 2] = raster[4 * k + 2];
                alpha &= raster[4 * k + 3];
            }
            if (alpha == 255) return;
        }
        for (std::size_t k = 0; k < count; ++k) {
            uint32_t abgr = 0;
            std::memcpy(&abgr, raster + 4 * k, 4);
            const int lift = lift_[TIFFGetA(abgr)];
            rgb[3 * k] =
                static_cast<uint8_t>(std::min(255, static_cast<int>(TIFFGetR(abgr)) + lift));
            rgb[3 * k + 1] =
                static_cast<uint8_t>(std::min(255, static_cast<int>(TIFFGetG(abgr)) + lift));
            rgb[3 * k + 2] =
                static_cast<uint8_t>(std::min(255, static_cast<int>(TIFFGetB(abgr)) + lift));
        }
    }

    bool Failed(const char* what, std::string& error) const {
        if (file_->outOfMemory) throw std::bad_alloc();
        error =
            std::string("bad TIFF picture: ") + (file_->message[0] != '\0' ? file_->message : what);
        return false;
    }

    // The next band's rows into `band_`.
    bool ReadBand(std::string& error);

    // A band read by a worker: its rows as RGB, and what libtiff said while reading it.
    struct BandSlot {
        std::vector<uint8_t> rgb;
        bool ready = false;
        bool read = false;  // libtiff gave its rows
        char message[sizeof MemoryFile::message] = {};
        bool outOfMemory = false;
        std::exception_ptr thrown;
    };

    // Bands read ahead on `threads` workers, each with its own handle over the same bytes, when
    // the page has more than one band and its pieces decode alone.
    void StartWorkers(int threads, uint16_t compression);

    // A libtiff handle of a worker's own over the file's bytes, begun for the RGBA reading.
    struct BandHandle {
        BandHandle(const uint8_t* data, std::size_t size, const TiffLibrary* tiff);
        BandHandle(const BandHandle&) = delete;
        BandHandle& operator=(const BandHandle&) = delete;
        ~BandHandle();
        // What libtiff said since the last call, into `slot`.
        void Said(BandSlot& slot);

        MemoryFile file;
        TiffHandles handles;
        TIFFRGBAImage image{};
        bool begun = false;
        std::exception_ptr unopened;  // why it could not be opened
    };

    // Band `band`'s rows read through `image` into `slot` as RGB; false when libtiff cannot.
    bool ReadBandInto(TIFFRGBAImage& image, uint32_t band, BandSlot& slot) const;

    // A worker: the next band not yet begun, while the bands read ahead and not taken stay within
    // the slots.
    void Work();

    // The next band as its worker read it, once it is ready; false with `error` as the reading in
    // order would give it.
    bool TakeBand(std::string& error);

    std::vector<BandSlot> slots_;  // band k in slot k modulo their count
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable changed_;
    uint32_t bands_ = 0;      // the page's bands
    uint32_t begunBand_ = 0;  // the next band a worker begins
    uint32_t taken_ = 0;      // the band being taken; those before it are done with
    bool stopping_ = false;

    std::unique_ptr<MemoryFile> file_;
    TiffHandles handles_;
    TIFFRGBAImage image_{};
    bool begun_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t bandRows_ = 0;  // stored rows a band reads
    uint16_t orientation_ = ORIENTATION_TOPLEFT;
    uint8_t lift_[256] = {};  // what each alpha adds of the background
    std::vector<uint8_t> band_;
    bool rgbBand_ = false;  // band_ holds RGB rows, else libtiff's four bytes a pixel
    uint32_t bandStart_ = 0;
    uint32_t bandEnd_ = 0;
    uint32_t next_ = 0;
};

bool TiffRows::Open(const PictureRequest& request, Picture& header, std::string& error) {
    const TiffLibrary* tiff = handles_.tiff;
    for (int alpha = 0; alpha < 256; ++alpha)
        lift_[alpha] = static_cast<uint8_t>((request.background * (255 - alpha) + 127) / 255);
    errno = 0;  // a refused allocation sets it
    if (!OpenHandles(file_.get(), handles_)) return Failed("libtiff cannot open it", error);

    if (tiff->getField(handles_.file, TIFFTAG_IMAGEWIDTH, &width_) != 1 ||
        tiff->getField(handles_.file, TIFFTAG_IMAGELENGTH, &height_) != 1)
        return Failed("its first page gives no width or height", error);
    if (std::string limit = PictureSizeError("TIFF", width_, height_, request); !limit.empty()) {
        error = limit;
        return false;
    }
    char reason[1024] = {};
    if (tiff->imageOk(handles_.file, reason) != 1) {
        error = std::string("bad TIFF picture: ") + reason;
        return false;
    }
    // libtiff reads a strip or tile whole: one past its cap is refused naming it.
    const bool tiled = tiff->isTiled(handles_.file) != 0;
    const uint64_t piece = tiled ? tiff->tileSize(handles_.file) : tiff->stripSize(handles_.file);
    if (piece > static_cast<uint64_t>(SingleAllocationLimit)) {
        error = "the TIFF picture's " + std::string(tiled ? "tiles" : "strips") + " are " +
                std::to_string(piece >> 20) + " MiB each decoded, more than the " +
                std::to_string(SingleAllocationLimit >> 20) +
                " MiB libtiff is given at once (the largest picture read takes that in one strip)";
        return false;
    }
    if (tiff->getField(handles_.file, TIFFTAG_ORIENTATION, &orientation_) != 1)
        orientation_ = ORIENTATION_TOPLEFT;
    // The pages, counted before any row is read: what the count's walk finds wrong is no fault
    // of the first page, whose reading keeps its own first error.
    const MemoryFile before = *file_;
    const int pages = std::max(1, static_cast<int>(tiff->directories(handles_.file)));
    std::memcpy(file_->message, before.message, sizeof file_->message);
    file_->outOfMemory = before.outOfMemory;

    if (tiff->imageBegin(&image_, handles_.file, 1, reason) != 1)
        return Failed("libtiff cannot read its pixels", error);
    begun_ = true;
    image_.req_orientation = ORIENTATION_TOPLEFT;
    // A band of whole strips or rows of tiles, at least 16 rows.
    uint32_t pieceRows = 0;
    if (tiff->getField(handles_.file, tiled ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP,
                       &pieceRows) != 1 ||
        pieceRows == 0 || pieceRows > height_)
        pieceRows = height_;
    bandRows_ = std::min(height_, pieceRows * ((16 + pieceRows - 1) / pieceRows));
    if (orientation_ != ORIENTATION_TOPLEFT && orientation_ != ORIENTATION_TOPRIGHT)
        bandRows_ = height_;

    const bool swaps = OrientationSwapsSides(orientation_);
    header.format = PictureFormat::Tiff;
    header.width = header.fullWidth = static_cast<int>(swaps ? height_ : width_);
    header.height = header.fullHeight = static_cast<int>(swaps ? width_ : height_);
    header.frames = pages;
    uint16_t compression = COMPRESSION_NONE;
    if (tiff->getFieldDefaulted(handles_.file, TIFFTAG_COMPRESSION, &compression) != 1)
        compression = 0;
    StartWorkers(request.threads, compression);
    return true;
}

void TiffRows::StartWorkers(int threads, uint16_t compression) {
    bands_ = bandRows_ == 0 ? 0 : (height_ + bandRows_ - 1) / bandRows_;
    if (threads < 2 || bands_ < 2 || !PiecesDecodeAlone(compression) ||
        (orientation_ != ORIENTATION_TOPLEFT && orientation_ != ORIENTATION_TOPRIGHT))
        return;
    // A band for each worker to read and one to take, all of them within 32 MiB; past four
    // workers the time gained is small beside the memory each holds (its band and strip).
    const std::size_t bandBytes = std::size_t{4} * width_ * bandRows_;
    const std::size_t byMemory = (std::size_t{32} << 20) / (2 * bandBytes);
    const int count = static_cast<int>(
        std::min<std::size_t>({bands_, static_cast<std::size_t>(std::min(threads, 4)), byMemory}));
    if (count < 2) return;
    slots_.resize(static_cast<std::size_t>(count) + 1);
    workers_.reserve(count);
    // As many workers as the system starts; with none, this thread reads the bands itself.
    try {
        for (int w = 0; w < count; ++w) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        if (workers_.empty()) return;
    }
    // The workers' handles read every band: this one's buffers are given back.
    handles_.tiff->imageEnd(&image_);
    begun_ = false;
    handles_.tiff->close(handles_.file);
    handles_.file = nullptr;
}

void TiffRows::Work() {
    BandHandle handle(file_->data, file_->size, handles_.tiff);
    std::unique_lock<std::mutex> held(lock_);
    while (true) {
        changed_.wait(held, [&] {
            return stopping_ || begunBand_ >= bands_ || begunBand_ < taken_ + slots_.size();
        });
        if (stopping_ || begunBand_ >= bands_) break;
        const uint32_t band = begunBand_++;
        BandSlot& slot = slots_[band % slots_.size()];
        held.unlock();
        bool read = false;
        std::exception_ptr thrown = handle.unopened;
        if (!thrown) {
            try {
                read = ReadBandInto(handle.image, band, slot);
            } catch (...) {
                thrown = std::current_exception();
            }
        }
        held.lock();
        slot.read = read;
        slot.thrown = thrown;
        handle.Said(slot);
        slot.ready = true;
        changed_.notify_all();
    }
}

TiffRows::BandHandle::BandHandle(const uint8_t* data, std::size_t size, const TiffLibrary* tiff)
    : file{data, size, 0, {}, false}, handles{tiff} {
    // The same bytes opened on the first handle: failing here is memory refused.
    char reason[1024] = {};
    try {
        begun =
            OpenHandles(&file, handles) && tiff->imageBegin(&image, handles.file, 1, reason) == 1;
        if (!begun) throw std::bad_alloc();
    } catch (...) {
        unopened = std::current_exception();
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    // What the opening said was said by the first handle's opening already.
    file.message[0] = '\0';
    file.outOfMemory = false;
}

TiffRows::BandHandle::~BandHandle() {
    if (begun) handles.tiff->imageEnd(&image);
}

void TiffRows::BandHandle::Said(BandSlot& slot) {
    std::memcpy(slot.message, file.message, sizeof slot.message);
    slot.outOfMemory = file.outOfMemory;
    file.message[0] = '\0';
    file.outOfMemory = false;
}

bool TiffRows::ReadBandInto(TIFFRGBAImage& image, uint32_t band, BandSlot& slot) const {
    const uint32_t start = band * bandRows_;
    const uint32_t rows = std::min(bandRows_, height_ - start);
    const std::size_t pixelCount = static_cast<std::size_t>(width_) * rows;
    slot.rgb.resize(pixelCount * 4);
    image.row_offset = static_cast<int>(start);
    if (handles_.tiff->imageGet(&image, reinterpret_cast<uint32_t*>(slot.rgb.data()), width_,
                                rows) != 1)
        return false;
    ToRgb(slot.rgb.data(), pixelCount, slot.rgb.data());
    slot.rgb.resize(pixelCount * 3);
    return true;
}

bool TiffRows::TakeBand(std::string& error) {
    const uint32_t band = bandEnd_ == 0 ? 0 : taken_ + 1;
    BandSlot* slot = nullptr;
    {
        std::unique_lock<std::mutex> held(lock_);
        if (bandEnd_ != 0) {
            // The band taken before is done with: its slot may be read into again.
            slots_[taken_ % slots_.size()].ready = false;
            taken_ = band;
            changed_.notify_all();
        }
        slot = &slots_[band % slots_.size()];
        changed_.wait(held, [&] { return slot->ready; });
    }
    bandStart_ = bandEnd_;
    bandEnd_ = std::min(height_, bandStart_ + bandRows_);
    // libtiff's words about a piece (the row it names) depend on what its handle read before: a
    // band it said something of is read again after the band before it on a handle of its own,
    // as the one handle reading in order reads it.
    if (!slot->thrown && (!slot->read || slot->message[0] != '\0')) {
        BandHandle handle(file_->data, file_->size, handles_.tiff);
        if (handle.unopened) std::rethrow_exception(handle.unopened);
        if (band > 0) {
            BandSlot before;
            ReadBandInto(handle.image, band - 1, before);
            handle.Said(before);
        }
        slot->read = ReadBandInto(handle.image, band, *slot);
        handle.Said(*slot);
    }
    // The first error of the file is the one told, as one handle reading in order keeps it.
    if (file_->message[0] == '\0' && slot->message[0] != '\0') {
        std::memcpy(file_->message, slot->message, sizeof file_->message);
        file_->outOfMemory = slot->outOfMemory;
    }
    if (slot->thrown) std::rethrow_exception(slot->thrown);
    if (!slot->read) return Failed("libtiff cannot read its pixels", error);
    return true;
}

bool TiffRows::ReadBand(std::string& error) {
    const TiffLibrary* tiff = handles_.tiff;
    bandStart_ = bandEnd_;
    const uint32_t rows = std::min(bandRows_, height_ - bandStart_);
    bandEnd_ = bandStart_ + rows;
    // The pixels as libtiff gives them, four bytes each.
    const std::size_t pixelCount = static_cast<std::size_t>(width_) * rows;
    band_.resize(pixelCount * 4);
    image_.row_offset = static_cast<int>(bandStart_);
    if (tiff->imageGet(&image_, reinterpret_cast<uint32_t*>(band_.data()), width_, rows) != 1)
        return Failed("libtiff cannot read its pixels", error);
    if (bandEnd_ == height_) {
        // Its strip or tile buffer given back before the turn.
        tiff->imageEnd(&image_);
        begun_ = false;
        tiff->close(handles_.file);
        handles_.file = nullptr;
    }

    // A page turned upright is turned as RGB; the other bands' rows are made RGB as they are
    // pulled.
    if (orientation_ >= ORIENTATION_LEFTTOP && orientation_ <= ORIENTATION_LEFTBOT) {
        ToRgb(band_.data(), pixelCount, band_.data());
        band_.resize(pixelCount * 3);
        rgbBand_ = true;
    }

    // libtiff turns orientations 2 to 4 upright itself, and takes 5 to 8 for 1 to 4 (flipped as
    // those, not transposed): what is left for 5 and 7 is a transpose, for 6 and 8 a transverse.
    if (orientation_ >= ORIENTATION_LEFTTOP && orientation_ <= ORIENTATION_LEFTBOT) {
        int uprightWidth = static_cast<int>(width_);
        int uprightHeight = static_cast<int>(height_);
        TurnUpright(band_, uprightWidth, uprightHeight,
                    orientation_ == ORIENTATION_LEFTTOP || orientation_ == ORIENTATION_RIGHTBOT
                        ? ORIENTATION_LEFTTOP
                        : ORIENTATION_RIGHTBOT);
        // The upright rows are as many as the stored columns.
        bandEnd_ = static_cast<uint32_t>(uprightHeight);
    }
    return true;
}

}  // namespace

bool OpenTiffPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     PictureStream& stream, std::string& error) {
    if (!StartsAsTiff(data, size)) {
        error = "not a TIFF picture: the II or MM header is missing";
        return false;
    }
    const TiffLibrary* tiff = OpenTiff(error);
    if (tiff == nullptr) return false;
    auto file = std::make_unique<MemoryFile>();
    *file = MemoryFile{data, size, 0, {}, false};
    auto rows = std::make_unique<TiffRows>(tiff, std::move(file));
    if (!rows->Open(request, stream.header, error)) return false;
    stream.rowsWithData = stream.header.height;
    stream.source = std::move(rows);
    return true;
}

bool ReadTiffPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error) {
    return ReadStreamWhole(OpenTiffPicture, data, size, request, picture, error);
}

namespace {

std::string DamagedTiff(const uint8_t* data, std::size_t size) {
    using namespace std::string_view_literals;
    if (MatchingBytes(data, size, 0, "II*\0"sv) == 3 ||
        MatchingBytes(data, size, 0, "MM\0*"sv) == 3)
        return DamagedSignature("TIFF", data, size, 4, "49 49 2A 00 or 4D 4D 00 2A");
    return "";
}

constexpr const char* TiffMimeTypes[] = {"image/tiff"};
constexpr const char* TiffEndings[] = {"tif", "tiff"};
constexpr PictureLibrary TiffLibraries[] = {LibTiff};

}  // namespace

namespace {

// As far as the first page reaches: its directory, the values it keeps out of line and its
// strips or tiles (libtiff reads no other page). 0 until the bytes hold what tells that, and for
// a BigTIFF file (its byte limit is read).
std::size_t TiffFileEnd(const uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const bool little = data[0] == 'I';
    if ((little ? data[2] : data[3]) != 42) return 0;
    const auto get = [&](uint64_t at, int bytes) -> uint64_t {
        uint64_t value = 0;
        for (int b = 0; b < bytes; ++b)
            value |= static_cast<uint64_t>(data[at + (little ? b : bytes - 1 - b)]) << (8 * b);
        return value;
    };
    const uint64_t directory = get(4, 4);
    if (directory + 2 > size) return 0;
    const uint64_t entries = get(directory, 2);
    uint64_t end = directory + 2 + 12 * entries + 4;
    if (end > size) return 0;
    // Each entry's values: where they lie, how many, of what size.
    struct Values {
        uint64_t at = 0;
        uint64_t count = 0;
        int bytes = 0;
    };
    Values offsets, counts;
    for (uint64_t n = 0; n < entries; ++n) {
        const uint64_t entry = directory + 2 + 12 * n;
        const uint64_t tag = get(entry, 2);
        const uint64_t type = get(entry + 2, 2);
        const uint64_t count = get(entry + 4, 4);
        static constexpr int TypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        const int bytes = type < std::size(TypeBytes) ? TypeBytes[type] : 1;
        const uint64_t total = count * static_cast<uint64_t>(bytes);
        const uint64_t at = total > 4 ? get(entry + 8, 4) : entry + 8;
        end = std::max(end, at + total);
        if (tag == 273 || tag == 324 || tag == 513) offsets = {at, count, bytes};
        if (tag == 279 || tag == 325 || tag == 514) counts = {at, count, bytes};
    }
    if (end > size) return 0;
    // The strips or tiles (or the old JPEG data) the offsets and byte counts give.
    if (offsets.count > 0 && counts.count > 0 && (offsets.bytes == 2 || offsets.bytes == 4) &&
        (counts.bytes == 2 || counts.bytes == 4)) {
        const uint64_t pieces = std::min(offsets.count, counts.count);
        for (uint64_t k = 0; k < pieces; ++k)
            end = std::max(end, get(offsets.at + k * offsets.bytes, offsets.bytes) +
                                    get(counts.at + k * counts.bytes, counts.bytes));
    }
    return end <= size ? static_cast<std::size_t>(end) : 0;
}

}  // namespace

constinit const FormatReader TiffFormatReader{
    .facts = {PictureFormat::Tiff, "TIFF", TiffEndings, TiffLibraries, TiffMimeTypes,
              "libtiff's RGBA reading refuses a page cut short"},
    .startsAs = StartsAsTiff,
    .damaged = DamagedTiff,
    .fileEnd = TiffFileEnd,
    .openStream = OpenTiffPicture,
};
