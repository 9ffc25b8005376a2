// JpegReader.cpp — libjpeg-turbo from memory, its errors caught by setjmp in small steps (header,
// start, rows) that hold no C++ objects, so a longjmp out of libjpeg skips no destructor;
// libjpeg-turbo opened with dlopen for the first JPEG picture, libexif only for a file with EXIF
// data.
#include "picture/private/JpegReader.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "picture/private/FormatReader.h"
#include "picture/private/JpegLib.h"
#include "picture/private/PixelSteps.h"
#include "sharedlib/SharedLibrary.h"

namespace {

constexpr PictureLibrary LibJpeg{"libjpeg.so.62", "libjpeg62-turbo"};
constexpr PictureLibrary LibExif{"libexif.so.12", "libexif12"};

// A progressive file of more scans than this is refused: each scan is a pass over the whole
// picture, and a small file can hold thousands of them.
constexpr int ScanLimit = 1000;
// Memory libjpeg may take for one picture (a progressive picture's coefficients at the largest
// size read are at most 512 MiB: four components of two bytes a pixel).
constexpr long MemoryLimit = 1L << 30;

// The libjpeg calls the reader makes, bound when the first JPEG picture comes.
struct JpegLibrary {
    SharedLibrary library;
    decltype(&jpeg_std_error) stdError = nullptr;
    decltype(&jpeg_CreateDecompress) createDecompress = nullptr;
    decltype(&jpeg_destroy_decompress) destroyDecompress = nullptr;
    decltype(&jpeg_mem_src) memorySource = nullptr;
    decltype(&jpeg_save_markers) saveMarkers = nullptr;
    decltype(&jpeg_read_header) readHeader = nullptr;
    decltype(&jpeg_start_decompress) startDecompress = nullptr;
    decltype(&jpeg_read_scanlines) readScanlines = nullptr;
    decltype(&jpeg_has_multiple_scans) hasMultipleScans = nullptr;
    decltype(&jpeg_consume_input) consumeInput = nullptr;
    decltype(&jpeg_start_output) startOutput = nullptr;
    decltype(&jpeg_crop_scanline) cropScanline = nullptr;
    decltype(&jpeg_skip_scanlines) skipScanlines = nullptr;
};

JpegLibrary Jpeg;  // bound once; its calls are made only after OpenJpeg succeeded

bool OpenJpeg(std::string& error) {
    const auto held = HoldSharedLibraries();
    if (Jpeg.readScanlines != nullptr) return true;
    const SharedLibrary& l = Jpeg.library;
    if (!OpenSharedLibrary(LibJpeg.soname, LibJpeg.package, "read JPEG pictures", Jpeg.library,
                           error) ||
        !BindSharedFunction(l, "jpeg_std_error", Jpeg.stdError, error) ||
        !BindSharedFunction(l, "jpeg_CreateDecompress", Jpeg.createDecompress, error) ||
        !BindSharedFunction(l, "jpeg_destroy_decompress", Jpeg.destroyDecompress, error) ||
        !BindSharedFunction(l, "jpeg_mem_src", Jpeg.memorySource, error) ||
        !BindSharedFunction(l, "jpeg_save_markers", Jpeg.saveMarkers, error) ||
        !BindSharedFunction(l, "jpeg_read_header", Jpeg.readHeader, error) ||
        !BindSharedFunction(l, "jpeg_start_decompress", Jpeg.startDecompress, error) ||
        !BindSharedFunction(l, "jpeg_has_multiple_scans", Jpeg.hasMultipleScans, error) ||
        !BindSharedFunction(l, "jpeg_consume_input", Jpeg.consumeInput, error) ||
        !BindSharedFunction(l, "jpeg_start_output", Jpeg.startOutput, error) ||
        !BindSharedFunction(l, "jpeg_crop_scanline", Jpeg.cropScanline, error) ||
        !BindSharedFunction(l, "jpeg_skip_scanlines", Jpeg.skipScanlines, error))
        return false;
    // Bound last: a library found wanting is not taken as open on the next call.
    return BindSharedFunction(l, "jpeg_read_scanlines", Jpeg.readScanlines, error);
}

// Everything libjpeg's callbacks touch: plain data only.
struct JpegState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool created;
    bool scans;               // stored in several scans, read in libjpeg's buffered-image mode
    bool cutShort;            // libjpeg found the data ended before the picture did
    JDIMENSION cutShortRow;   // the output row being decoded then (a picture of one scan)
    int cutShortScan;         // the scan being read then (a picture of several)
    JDIMENSION cutShortLine;  // the full-size stored line that scan had reached
};

JpegState& StateOf(j_common_ptr common) {
    return *static_cast<JpegState*>(common->client_data);
}

[[noreturn]] void OnError(j_common_ptr common) {
    JpegState& state = StateOf(common);
    (*common->err->format_message)(common, state.message);
    std::longjmp(state.jump, 1);
}

// Warnings are not printed: a cut-short file is noted, and so is a sequential picture's data
// stopping at a marker before its last row (libjpeg makes up the rest alike); the rest
// (extraneous bytes, a damaged marker libjpeg gets past) are what every viewer passes over.
void OnMessage(j_common_ptr common, int level) {
    if (level >= 0) return;
    JpegState& state = StateOf(common);
    const int code = common->err->msg_code;
    const bool dataEnded =
        code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && !state.info.progressive_mode);
    if (dataEnded && !state.cutShort) {
        const jpeg_decompress_struct& info = state.info;
        state.cutShort = true;
        state.cutShortRow = info.output_scanline;
        state.cutShortScan = info.input_scan_number;
        // An iMCU row is max_v_samp_factor blocks of eight lines of the full-size picture.
        state.cutShortLine = std::min<JDIMENSION>(
            info.input_iMCU_row * static_cast<JDIMENSION>(info.max_v_samp_factor) * DCTSIZE,
            info.image_height);
    }
    ++common->err->num_warnings;
}

void OnProgress(j_common_ptr common) {
    JpegState& state = StateOf(common);
    if (state.info.input_scan_number > ScanLimit) {
        std::snprintf(state.message, sizeof state.message, "more than %d scans", ScanLimit);
        std::longjmp(state.jump, 1);
    }
}

bool ReadHeader(JpegState& state, const uint8_t* data, std::size_t size) {
    if (setjmp(state.jump) != 0) return false;
    Jpeg.createDecompress(&state.info, JPEG_LIB_VERSION, sizeof state.info);
    state.created = true;
    state.info.mem->max_memory_to_use = MemoryLimit;
    state.info.progress = &state.progress;
    Jpeg.memorySource(&state.info, data, static_cast<unsigned long>(size));
    Jpeg.saveMarkers(&state.info, JPEG_APP0 + 1, 0xFFFF);
    Jpeg.readHeader(&state.info, TRUE);
    return true;
}

// The coefficients of a block in the order a progressive scan's spectral selection counts them
// (zigzag), each as its row * 8 + column.
constexpr uint8_t ZigzagOrder[DCTSIZE2] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// True when libjpeg-turbo's IDCT of `size` x `size` pixels a block reads the coefficients of
// row (or column) `index`: its reduced IDCTs pass over some (1x1 all but the DC, 2x2 the even
// ones but the first, 4x4 the fifth).
constexpr bool IdctReads(int size, int index) {
    switch (size) {
        case 1:
            return index == 0;
        case 2:
            return index == 0 || index % 2 == 1;
        case 4:
            return index != 4;
        default:
            return true;
    }
}

// True when the scans of a progressive picture read so far hold the last bit of every
// coefficient that the IDCT of each component reads at the scale decoded: the later scans add
// nothing to its rows. At 1/8 that is the DC alone, but for the chroma of a subsampled picture,
// which libjpeg scales up through a larger IDCT, some AC too.
bool ScaledCoefficientsComplete(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode || info.coef_bits == nullptr) return false;
    for (int c = 0; c < info.num_components; ++c) {
        const int size = info.comp_info[c].DCT_scaled_size;
        for (int k = 0; k < DCTSIZE2; ++k)
            if (IdctReads(size, ZigzagOrder[k] / DCTSIZE) &&
                IdctReads(size, ZigzagOrder[k] % DCTSIZE) && info.coef_bits[c][k] != 0)
                return false;
    }
    return true;
}

// Starts the decode at 1/`divisor` scale. A picture of several scans is taken in whole before its
// rows are made, so that a file cut short still gives what its complete scans hold; with
// `stopEarly` (a file whose markers show it whole) only up to the scan that completes what its
// rows read.
bool Start(JpegState& state, J_COLOR_SPACE output, int divisor, bool stopEarly) {
    if (setjmp(state.jump) != 0) return false;
    state.info.out_color_space = output;
    state.info.scale_num = 1;
    state.info.scale_denom = static_cast<unsigned>(divisor);
    state.scans = Jpeg.hasMultipleScans(&state.info) != 0;
    state.info.buffered_image = state.scans ? TRUE : FALSE;
    Jpeg.startDecompress(&state.info);
    if (!state.scans) return true;
    for (;;) {
        const int read = Jpeg.consumeInput(&state.info);
        if (read == JPEG_REACHED_EOI || read == JPEG_SUSPENDED) break;
        if (state.info.input_scan_number > ScanLimit) {
            std::snprintf(state.message, sizeof state.message, "more than %d scans", ScanLimit);
            return false;
        }
        if (stopEarly && read == JPEG_SCAN_COMPLETED && ScaledCoefficientsComplete(state.info)) {
            // Block smoothing would only estimate coefficients still to come, which the rows
            // never read.
            state.info.do_block_smoothing = FALSE;
            break;
        }
    }
    Jpeg.startOutput(&state.info, state.info.input_scan_number);
    return true;
}

// True when every coefficient of a progressive picture has its last bit (a file that lacks only
// its end marker is whole).
bool FullyRefined(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode || info.coef_bits == nullptr) return false;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0) return false;
    return true;
}

// CMYK samples of one row as RGB; Adobe's files (the marker) store them inverted.
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x) {
        int c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        rgb[3 * x] = static_cast<uint8_t>((c * k + 127) / 255);
        rgb[3 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[3 * x + 2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
}

// The decoded rows and columns kept: columns left..left+width-1 of the output rows
// top..top+height-1.
struct RowWindow {
    JDIMENSION left = 0;
    JDIMENSION top = 0;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
};

// The window's rows into `rgb` (its width * 3 bytes a row), from the output row libjpeg is at: a
// row kept whole as decoded straight there, any other (CMYK, a row above the window, one whose
// columns it crops) through `line` (output_width samples).
bool ReadRows(JpegState& state, const RowWindow& window, uint8_t* rgb, uint8_t* line) {
    if (setjmp(state.jump) != 0) return false;
    const jpeg_decompress_struct& info = state.info;
    const bool cmyk = info.output_components == 4;
    const bool whole = !cmyk && window.left == 0 && window.width == info.output_width;
    while (info.output_scanline < window.top + window.height) {
        const JDIMENSION y = info.output_scanline;
        uint8_t* out = y >= window.top
                           ? rgb + static_cast<std::size_t>(y - window.top) * window.width * 3
                           : nullptr;
        JSAMPROW row = out != nullptr && whole ? out : line;
        if (Jpeg.readScanlines(&state.info, &row, 1) != 1) break;
        if (out == nullptr || whole) continue;
        if (cmyk)
            CmykToRgb(line + std::size_t{4} * window.left, out, window.width,
                      info.saw_Adobe_marker != 0);
        else
            std::memcpy(out, line + std::size_t{3} * window.left, std::size_t{3} * window.width);
    }
    return true;
}

// Crops the output rows to the columns from `left` on, `width` of them (libjpeg moves the left
// edge to an iMCU boundary, giving back both), and skips the first `top` rows.
bool CropAndSkip(JpegState& state, JDIMENSION& left, JDIMENSION& width, JDIMENSION top) {
    if (setjmp(state.jump) != 0) return false;
    Jpeg.cropScanline(&state.info, &left, &width);
    if (top > 0) Jpeg.skipScanlines(&state.info, top);
    return true;
}

struct JpegStateHolder {
    std::unique_ptr<JpegState> state = std::make_unique<JpegState>();
    ~JpegStateHolder() {
        if (state->created) Jpeg.destroyDecompress(&state->info);
    }
};

// libexif's functions, opened once.
struct ExifLibrary {
    SharedLibrary library;
    decltype(&exif_data_new_from_data) newFromData = nullptr;
    decltype(&exif_data_unref) unref = nullptr;
    decltype(&exif_data_get_byte_order) byteOrder = nullptr;
    decltype(&exif_content_get_entry) getEntry = nullptr;
    decltype(&exif_get_short) getShort = nullptr;
};

const ExifLibrary* OpenExif(std::string& error) {
    const auto held = HoldSharedLibraries();
    static ExifLibrary exif;
    if (exif.getShort != nullptr) return &exif;
    if (!OpenSharedLibrary(LibExif.soname, LibExif.package, "read JPEG pictures", exif.library,
                           error) ||
        !BindSharedFunction(exif.library, "exif_data_new_from_data", exif.newFromData, error) ||
        !BindSharedFunction(exif.library, "exif_data_unref", exif.unref, error) ||
        !BindSharedFunction(exif.library, "exif_data_get_byte_order", exif.byteOrder, error) ||
        !BindSharedFunction(exif.library, "exif_content_get_entry", exif.getEntry, error) ||
        !BindSharedFunction(exif.library, "exif_get_short", exif.getShort, error))
        return nullptr;
    return &exif;
}

// The orientation (1..8) of the file's EXIF data, 1 when it records none; 0 with `error` when
// libexif cannot be opened.
int ExifOrientation(const jpeg_decompress_struct& info, std::string& error) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6 ||
            std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        const ExifLibrary* exif = OpenExif(error);
        if (exif == nullptr) return 0;
        ExifData* data = exif->newFromData(marker->data, marker->data_length);
        if (data == nullptr) throw std::bad_alloc();
        int orientation = 1;
        ExifEntry* entry = exif->getEntry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
            entry->size >= 2 && entry->data != nullptr) {
            const int value = exif->getShort(entry->data, exif->byteOrder(data));
            if (value >= 1 && value <= 8) orientation = value;
        }
        exif->unref(data);
        return orientation;
    }
    return 1;
}

}  // namespace

JpegExtent MeasureJpeg(const uint8_t* data, std::size_t size) {
    JpegExtent extent;
    std::size_t at = 2;   // past the start-of-image marker
    bool inScan = false;  // in the entropy-coded data that follows a scan's header
    while (at < size) {
        if (inScan) {
            // Entropy-coded data runs up to a marker: FF not followed by 00 (a stuffed FF), by
            // a restart marker or by another FF (fill).
            if (data[at] != 0xFF) {  // to the next FF at once: a photo's data is megabytes
                const void* ff = std::memchr(data + at, 0xFF, size - at);
                at = ff != nullptr
                         ? static_cast<std::size_t>(static_cast<const uint8_t*>(ff) - data)
                         : size;
                continue;
            }
            if (at + 1 >= size) {
                ++at;
                continue;
            }
            const uint8_t next = data[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
                continue;
            }
            if (next == 0xFF) {
                ++at;
                continue;
            }
            inScan = false;
        }
        if (data[at] != 0xFF) {  // bytes between segments, which libjpeg passes over too
            ++at;
            continue;
        }
        std::size_t marker = at;
        while (marker + 1 < size && data[marker + 1] == 0xFF) ++marker;  // fill bytes
        if (marker + 1 >= size) break;
        const uint8_t code = data[marker + 1];
        if (code == 0xD9) {
            extent.whole = true;
            extent.used = marker + 2;
            return extent;
        }
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // markers without a segment
            at = marker + 2;
            continue;
        }
        const std::size_t length =
            marker + 3 < size ? static_cast<std::size_t>(data[marker + 2]) << 8 | data[marker + 3]
                              : 0;
        if (marker + 3 >= size || marker + 2 + length > size) {
            // A segment cut short: libjpeg is given the data up to its marker, which it reads
            // as the end of the file rather than as a damaged segment.
            extent.used = at;
            return extent;
        }
        at = marker + 2 + length;
        inScan = code == 0xDA;
    }
    extent.used = size;
    return extent;
}

bool StartsAsJpeg(const uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

int JpegScaleDivisor(int width, int height, const PictureRequest& request) {
    if (request.fitWidth <= 0 || request.fitHeight <= 0) return 1;
    long long left = 0, top = 0, right = width, bottom = height;
    if (request.area.width > 0 && request.area.height > 0) {
        left = std::clamp<long long>(request.area.left, 0, width);
        top = std::clamp<long long>(request.area.top, 0, height);
        right = std::clamp<long long>(left + request.area.width, left, width);
        bottom = std::clamp<long long>(top + request.area.height, top, height);
    }
    const bool whole = left == 0 && top == 0 && right == width && bottom == height;
    const long long areaWidth = right - left;
    const long long areaHeight = bottom - top;
    // The fitted picture is the full one times min(fitWidth / width, fitHeight / height) (max
    // when it covers the box); a divisor d keeps each side at or above it while d times that
    // factor is at most 1. A part of
    // the picture takes a divisor only when its edges fall between the reduced picture's pixels,
    // whatever the orientation (the picture's sides too), so no pixel of it holds the outside.
    for (const int divisor : {8, 4, 2}) {
        const bool wideEnough = request.fitWidth * static_cast<long long>(divisor) <= areaWidth;
        const bool tallEnough = request.fitHeight * static_cast<long long>(divisor) <= areaHeight;
        const bool large = request.cover ? wideEnough && tallEnough : wideEnough || tallEnough;
        const bool aligned =
            whole || (width % divisor == 0 && height % divisor == 0 && left % divisor == 0 &&
                      top % divisor == 0 && right % divisor == 0 && bottom % divisor == 0);
        if (large && aligned) return divisor;
    }
    return 1;
}

namespace {

// False with the reason of a failed libjpeg step in `error`; memory refused is no fault of the
// picture: the converter says so, naming the limit.
bool Failed(const JpegState& state, std::string& error) {
    if (state.errors.msg_code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
    if (state.errors.msg_code == JERR_NO_BACKING_STORE)
        error = "the JPEG picture needs more memory than the " + std::to_string(MemoryLimit >> 20) +
                " MiB libjpeg is given for one picture";
    else
        error = std::string("bad JPEG picture: ") + state.message;
    return false;
}

// What the header tells the reader.
struct JpegHeader {
    int orientation = 1;  // the EXIF orientation, 1..8
    bool cmyk = false;    // CMYK or YCCK, asked of libjpeg as CMYK
    int fullWidth = 0;    // the upright picture's size
    int fullHeight = 0;
};

// A new decode of the file's `used` bytes (MeasureJpeg's) up to its header, the header's facts
// in `header`; false with `error`.
bool OpenJpegHeader(JpegState& state, const uint8_t* data, std::size_t used,
                    const PictureRequest& request, JpegHeader& header, std::string& error) {
    state.info.err = Jpeg.stdError(&state.errors);
    state.errors.error_exit = OnError;
    state.errors.emit_message = OnMessage;
    state.progress.progress_monitor = OnProgress;
    state.info.client_data = &state;
    if (!ReadHeader(state, data, used)) return Failed(state, error);
    header.orientation = ExifOrientation(state.info, error);
    if (header.orientation == 0) return false;
    const long long storedWidth = state.info.image_width;
    const long long storedHeight = state.info.image_height;
    if (std::string limit = PictureSizeError("JPEG", storedWidth, storedHeight, request);
        !limit.empty()) {
        error = limit;
        return false;
    }
    const bool swaps = OrientationSwapsSides(header.orientation);
    header.fullWidth = static_cast<int>(swaps ? storedHeight : storedWidth);
    header.fullHeight = static_cast<int>(swaps ? storedWidth : storedHeight);
    const J_COLOR_SPACE stored = state.info.jpeg_color_space;
    header.cmyk = stored == JCS_CMYK || stored == JCS_YCCK;
    return true;
}

// False with `error` when libjpeg gives other samples a pixel than the colours asked for.
bool CheckSamples(const JpegState& state, const JpegHeader& header, std::string& error) {
    if (state.info.output_components == (header.cmyk ? 4 : 3)) return true;
    error = "bad JPEG picture: " + std::to_string(state.info.output_components) +
            " samples a pixel where " + (header.cmyk ? "4" : "3") + " were asked for";
    return false;
}

// The rectangle of the stored picture (its first column and row, and its size) that the
// rectangle x0..x1-1, y0..y1-1 of the upright picture shows: every orientation maps a
// rectangle to a rectangle.
RowWindow StoredRectangle(int orientation, long long x0, long long y0, long long x1, long long y1,
                          long long storedWidth, long long storedHeight) {
    long long left = x0, top = y0, right = x1, bottom = y1;
    if (OrientationSwapsSides(orientation)) std::swap(left, top), std::swap(right, bottom);
    // Mirrored across: upright 2, 3, 7, 8 read the stored columns from the right; flipped:
    // 3, 4, 6, 7 the stored rows from the bottom.
    if (orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8)
        std::tie(left, right) = std::pair(storedWidth - right, storedWidth - left);
    if (orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7)
        std::tie(top, bottom) = std::pair(storedHeight - bottom, storedHeight - top);
    return {static_cast<JDIMENSION>(left), static_cast<JDIMENSION>(top),
            static_cast<JDIMENSION>(right - left), static_cast<JDIMENSION>(bottom - top)};
}

// Decodes only the request's area, at full scale: what of it lies inside the picture, mapped to
// the stored picture's pixels, libjpeg's output cropped to its columns and the rows above it
// skipped, the rows below it never decoded, then turned upright. The crop and the skip start an
// iMCU (a column and a row of blocks at most) before the part, so that the smooth upsampling of
// its chroma sees the same neighbours as in the whole picture and its pixels are those of a
// whole decode. False, for the picture to be decoded whole, when the area is all or none of it,
// and when libjpeg finds its data wanting: the whole decode tells where it ends, or what is wrong.
bool ReadJpegArea(const uint8_t* data, const JpegExtent& extent, const PictureRequest& request,
                  Picture& picture) {
    JpegStateHolder holder;
    JpegState& state = *holder.state;
    JpegHeader header;
    std::string ignored;
    if (!OpenJpegHeader(state, data, extent.used, request, header, ignored)) return false;
    const PictureArea& area = request.area;
    const long long x0 = std::clamp<long long>(area.left, 0, header.fullWidth);
    const long long y0 = std::clamp<long long>(area.top, 0, header.fullHeight);
    const long long x1 = std::clamp<long long>(x0 + area.width, x0, header.fullWidth);
    const long long y1 = std::clamp<long long>(y0 + area.height, y0, header.fullHeight);
    if (x1 == x0 || y1 == y0 || (x1 - x0 == header.fullWidth && y1 - y0 == header.fullHeight))
        return false;
    const RowWindow part = StoredRectangle(header.orientation, x0, y0, x1, y1,
                                           state.info.image_width, state.info.image_height);
    if (!Start(state, header.cmyk ? JCS_CMYK : JCS_RGB, 1, false) || state.cutShort ||
        !CheckSamples(state, header, ignored))
        return false;
    RowWindow window = part;
    // A progressive picture that lacks the last bits of some coefficients has its blocks smoothed
    // across their neighbours, which a crop would cut: it is decoded in full width from the top.
    if (!state.info.progressive_mode || FullyRefined(state.info)) {
        const JDIMENSION marginX = static_cast<JDIMENSION>(state.info.max_h_samp_factor) * DCTSIZE;
        const JDIMENSION marginY = static_cast<JDIMENSION>(state.info.max_v_samp_factor) * DCTSIZE;
        JDIMENSION left = part.left - std::min(part.left, marginX);
        JDIMENSION width =
            std::min(part.left + part.width + marginX, state.info.output_width) - left;
        if (!CropAndSkip(state, left, width, part.top - std::min(part.top, marginY))) return false;
        window.left = part.left - left;
    }
    std::vector<uint8_t> rgb(std::size_t{3} * part.width * part.height);
    std::vector<uint8_t> line(static_cast<std::size_t>(state.info.output_width) *
                              static_cast<std::size_t>(state.info.output_components));
    if (!ReadRows(state, window, rgb.data(), line.data()) || state.cutShort) return false;
    picture = Picture{};
    picture.format = PictureFormat::Jpeg;
    int width = static_cast<int>(part.width);
    int height = static_cast<int>(part.height);
    TurnUpright(rgb, width, height, header.orientation);
    picture.width = width;
    picture.height = height;
    picture.fullWidth = header.fullWidth;
    picture.fullHeight = header.fullHeight;
    picture.cropped = true;
    picture.partLeft = static_cast<int>(x0);
    picture.partTop = static_cast<int>(y0);
    picture.pixels = std::move(rgb);
    return true;
}

// Decodes the whole picture, at the request's reduced scale; a file cut short gives what its
// data holds and says where it ends.
bool ReadWholeJpeg(const uint8_t* data, const JpegExtent& extent, const PictureRequest& request,
                   Picture& picture, std::string& error) {
    JpegStateHolder holder;
    JpegState& state = *holder.state;
    JpegHeader header;
    if (!OpenJpegHeader(state, data, extent.used, request, header, error)) return false;
    const int orientation = header.orientation;
    const long long storedHeight = state.info.image_height;
    const int divisor = JpegScaleDivisor(header.fullWidth, header.fullHeight, request);
    // A progressive picture at a reduced scale stops at the scan that completes what its rows
    // read when its markers show the file whole; one cut short is read to where it ends, which
    // the warning names.
    if (!Start(state, header.cmyk ? JCS_CMYK : JCS_RGB, divisor, extent.whole && divisor > 1))
        return Failed(state, error);
    if (!CheckSamples(state, header, error)) return false;
    int width = static_cast<int>(state.info.output_width);
    int height = static_cast<int>(state.info.output_height);
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::vector<uint8_t> line(header.cmyk ? static_cast<std::size_t>(width) * 4 : 0);
    const RowWindow window{0, 0, state.info.output_width, state.info.output_height};
    if (!ReadRows(state, window, rgb.data(), line.data())) return Failed(state, error);

    picture = Picture{};
    picture.format = PictureFormat::Jpeg;
    const int storedLines = static_cast<int>(storedHeight);
    if (state.scans && state.cutShort && state.cutShortLine >= state.info.image_height) {
        // Cut between scans: the next one is missing, unless the last was the last there is.
        if (FullyRefined(state.info)) state.cutShort = false;
        picture.truncatedScan = state.cutShortScan + 1;
        picture.truncatedLine = 0;
    } else if (state.scans && state.cutShort) {
        picture.truncatedScan = state.cutShortScan;
        picture.truncatedLine = static_cast<int>(state.cutShortLine);
    } else if (state.cutShort && state.cutShortRow >= state.info.output_height) {
        state.cutShort = false;  // every row was decoded before the data ended
    } else if (state.cutShort) {
        // The first full-size line of the first row made up.
        picture.truncatedLine = static_cast<int>(
            (static_cast<long long>(state.cutShortRow) * storedLines + height - 1) / height);
    }
    if (state.cutShort && picture.truncatedScan <= 1) {
        // The rows from the one being decoded on are what libjpeg made up: colour 0, as a cut
        // PCX has it (in the stored picture, before it is turned upright).
        const long long row =
            state.scans
                ? (static_cast<long long>(picture.truncatedLine) * height + storedLines - 1) /
                      storedLines
                : static_cast<long long>(state.cutShortRow);
        std::fill(rgb.begin() + static_cast<std::ptrdiff_t>(row) * width * 3, rgb.end(), 0);
    }
    if (!state.cutShort) {
        picture.truncatedLine = -1;
        picture.truncatedScan = 0;
    } else if (orientation > 2) {
        picture.truncatedStoredLines = storedLines;
    }
    TurnUpright(rgb, width, height, orientation);
    picture.width = width;
    picture.height = height;
    picture.fullWidth = header.fullWidth;
    picture.fullHeight = header.fullHeight;
    picture.pixels = std::move(rgb);
    return true;
}

}  // namespace

bool ReadJpegPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error) {
    if (!StartsAsJpeg(data, size)) {
        error = "not a JPEG picture: the start-of-image marker is missing";
        return false;
    }
    if (!OpenJpeg(error)) return false;
    // An area without a fit, of a file whose markers show it whole, is decoded alone. Below the
    // area a sequential picture is not decoded at all, so a fault in its data there goes
    // unnoticed; the area's pixels are the picture's all the same.
    const bool alone = request.crop && request.area.width > 0 && request.area.height > 0 &&
                       (request.fitWidth <= 0 || request.fitHeight <= 0);
    // A file that ends with an end marker is given whole, without the walk over its data (libjpeg
    // stops at the first end marker): the pages of a mapped file past the area are never read.
    const bool ended = size >= 4 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
    if (alone && ended && ReadJpegArea(data, {size, true}, request, picture)) return true;
    // Given up to its end marker, or to the start of a segment the file cuts short.
    const JpegExtent extent = MeasureJpeg(data, size);
    if (alone && !ended && extent.whole && ReadJpegArea(data, extent, request, picture))
        return true;
    return ReadWholeJpeg(data, extent, request, picture, error);
}

namespace {

std::string DamagedJpeg(const uint8_t* data, std::size_t size) {
    using namespace std::string_view_literals;
    if (MatchingBytes(data, size, 0, "\xFF\xD8"sv) == 2 ||
        MatchingBytes(data, size, 6, "JFIF") == 4 || MatchingBytes(data, size, 6, "Exif") == 4)
        return DamagedSignature("JPEG", data, size, 3, "FF D8 FF");
    return "";
}

constexpr const char* JpegMimeTypes[] = {"image/jpeg"};
constexpr const char* JpegEndings[] = {"jpg", "jpeg", "jpe"};
constexpr PictureLibrary JpegLibraries[] = {LibJpeg, LibExif};

}  // namespace

namespace {

std::size_t JpegFileEnd(const uint8_t* data, std::size_t size) {
    const JpegExtent extent = MeasureJpeg(data, size);
    return extent.whole ? extent.used : 0;
}

}  // namespace

constinit const FormatReader JpegFormatReader{
    .facts = {PictureFormat::Jpeg, "JPEG", JpegEndings, JpegLibraries, JpegMimeTypes},
    .startsAs = StartsAsJpeg,
    .damaged = DamagedJpeg,
    .fileEnd = JpegFileEnd,
    .readWhole = ReadJpegPicture,
};
