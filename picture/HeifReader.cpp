// HeifReader.cpp — libheif's C interface through dlopen: a context read from memory without a
// copy, its primary image decoded to interleaved 8-bit RGB (or RGBA), its transformations applied.
// The image is decoded whole: libheif 1.15 offers a grid's tiles to no one but its own decoder.
#include "picture/private/HeifReader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "picture/private/FormatReader.h"
#include "picture/private/PixelSteps.h"
#include "sharedlib/SharedLibrary.h"

namespace {

constexpr PictureLibrary LibHeif{"libheif.so.1", "libheif1"};

struct HeifLibrary {
    SharedLibrary library;
    decltype(&heif_init) init = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_set_maximum_image_size_limit) sizeLimit = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryHandle = nullptr;
    decltype(&heif_context_get_number_of_top_level_images) imageCount = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_image_handle_has_alpha_channel) handleHasAlpha = nullptr;
    decltype(&heif_decoding_options_alloc) optionsAlloc = nullptr;
    decltype(&heif_decoding_options_free) optionsFree = nullptr;
    decltype(&heif_decode_image) decode = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_get_plane_readonly) plane = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
};

const HeifLibrary* OpenHeif(const char* format, std::string& error) {
    const auto held = HoldSharedLibraries();
    static HeifLibrary heif;
    if (heif.imageRelease != nullptr) return &heif;
    const SharedLibrary& l = heif.library;
    if (!OpenSharedLibrary(LibHeif.soname, LibHeif.package,
                           std::string("read ") + format + " pictures", heif.library, error) ||
        !BindSharedFunction(l, "heif_init", heif.init, error) ||
        !BindSharedFunction(l, "heif_context_alloc", heif.contextAlloc, error) ||
        !BindSharedFunction(l, "heif_context_free", heif.contextFree, error) ||
        !BindSharedFunction(l, "heif_context_set_maximum_image_size_limit", heif.sizeLimit,
                            error) ||
        !BindSharedFunction(l, "heif_context_read_from_memory_without_copy", heif.readFromMemory,
                            error) ||
        !BindSharedFunction(l, "heif_context_get_primary_image_handle", heif.primaryHandle,
                            error) ||
        !BindSharedFunction(l, "heif_context_get_number_of_top_level_images", heif.imageCount,
                            error) ||
        !BindSharedFunction(l, "heif_image_handle_release", heif.handleRelease, error) ||
        !BindSharedFunction(l, "heif_image_handle_get_width", heif.handleWidth, error) ||
        !BindSharedFunction(l, "heif_image_handle_get_height", heif.handleHeight, error) ||
        !BindSharedFunction(l, "heif_image_handle_has_alpha_channel", heif.handleHasAlpha, error) ||
        !BindSharedFunction(l, "heif_decoding_options_alloc", heif.optionsAlloc, error) ||
        !BindSharedFunction(l, "heif_decoding_options_free", heif.optionsFree, error) ||
        !BindSharedFunction(l, "heif_decode_image", heif.decode, error) ||
        !BindSharedFunction(l, "heif_image_get_width", heif.imageWidth, error) ||
        !BindSharedFunction(l, "heif_image_get_height", heif.imageHeight, error) ||
        !BindSharedFunction(l, "heif_image_get_plane_readonly", heif.plane, error))
        return nullptr;
    // Bound last: a library found wanting is not taken as open on the next call.
    if (!BindSharedFunction(l, "heif_image_release", heif.imageRelease, error)) return nullptr;
    // Registers the decoders built into the library; kept for the rest of the run.
    heif.init(nullptr);
    return &heif;
}

// libheif's objects, released however the reading ends.
struct HeifObjects {
    const HeifLibrary* heif;
    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;
    heif_decoding_options* options = nullptr;
    heif_image* image = nullptr;
    ~HeifObjects() {
        if (image != nullptr) heif->imageRelease(image);
        if (options != nullptr) heif->optionsFree(options);
        if (handle != nullptr) heif->handleRelease(handle);
        if (context != nullptr) heif->contextFree(context);
    }
};

bool IsBrand(const uint8_t* p, const char* brand) {
    return std::memcmp(p, brand, 4) == 0;
}

}  // namespace

bool StartsAsHeif(const uint8_t* data, std::size_t size, bool& avif) {
    avif = false;
    if (size < 12 || !IsBrand(data + 4, "ftyp")) return false;
    const uint32_t boxSize = BigEndian32(data);
    if (boxSize < 16 || boxSize > size || boxSize % 4 != 0) return false;
    // The major brand, then the compatible ones (past the minor version).
    bool heif = false;
    for (uint32_t at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
        const uint8_t* brand = data + at;
        if (IsBrand(brand, "avif") || IsBrand(brand, "avis")) avif = heif = true;
        for (const char* other : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
            if (IsBrand(brand, other)) heif = true;
    }
    return heif;
}

bool ReadHeifPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error) {
    bool avif = false;
    if (!StartsAsHeif(data, size, avif)) {
        error = "not a HEIC or AVIF picture: no HEIF file-type box";
        return false;
    }
    const char* format = avif ? "AVIF" : "HEIC";
    const HeifLibrary* heif = OpenHeif(format, error);
    if (heif == nullptr) return false;
    auto failed = [&](const heif_error& reason) {
        error = std::string("bad ") + format + " picture: " + reason.message;
        return false;
    };

    HeifObjects objects{heif};
    objects.context = heif->contextAlloc();
    if (objects.context == nullptr) throw std::bad_alloc();
    heif->sizeLimit(objects.context, PictureSideLimit);
    heif_error result = heif->readFromMemory(objects.context, data, size, nullptr);
    if (result.code != heif_error_Ok) return failed(result);
    result = heif->primaryHandle(objects.context, &objects.handle);
    if (result.code != heif_error_Ok) return failed(result);

    // The handle's size is the upright one, its transformations applied.
    const int width = heif->handleWidth(objects.handle);
    const int height = heif->handleHeight(objects.handle);
    if (std::string limit = PictureSizeError(format, width, height, request); !limit.empty()) {
        error = limit;
        return false;
    }
    const bool alpha = heif->handleHasAlpha(objects.handle) != 0;
    objects.options = heif->optionsAlloc();
    if (objects.options == nullptr) throw std::bad_alloc();
    objects.options->convert_hdr_to_8bit = 1;
    result = heif->decode(objects.handle, &objects.image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          objects.options);
    if (result.code != heif_error_Ok) return failed(result);

    const int decodedWidth = heif->imageWidth(objects.image, heif_channel_interleaved);
    const int decodedHeight = heif->imageHeight(objects.image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif->plane(objects.image, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    if (plane == nullptr || decodedWidth < 1 || decodedHeight < 1 ||
        PictureSizeError(format, decodedWidth, decodedHeight, request) != "" ||
        stride < decodedWidth * channels) {
        error = std::string("bad ") + format + " picture: libheif gave no 8-bit RGB image";
        return false;
    }

    const std::size_t pixelCount = static_cast<std::size_t>(decodedWidth) * decodedHeight;
    std::vector<uint8_t> pixels(pixelCount * channels);
    for (int y = 0; y < decodedHeight; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * decodedWidth * channels,
                    plane + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(decodedWidth) * channels);
    if (alpha) RgbaOverBackground(pixels, pixelCount, request.background);

    picture = Picture{};
    picture.format = avif ? PictureFormat::Avif : PictureFormat::Heif;
    picture.width = picture.fullWidth = decodedWidth;
    picture.height = picture.fullHeight = decodedHeight;
    picture.pixels = std::move(pixels);
    picture.frames = std::max(1, heif->imageCount(objects.context));
    return true;
}

namespace {

bool StartsAsHeic(const uint8_t* data, std::size_t size) {
    bool avif = false;
    return StartsAsHeif(data, size, avif) && !avif;
}

bool StartsAsAvif(const uint8_t* data, std::size_t size) {
    bool avif = false;
    return StartsAsHeif(data, size, avif) && avif;
}

// An ISO file-type box that no signature took: one of a HEIF brand is damaged; any other names
// what it is.
std::string DamagedHeif(const uint8_t* data, std::size_t size) {
    if (MatchingBytes(data, size, 4, "ftyp") != 4 || size < 12) return "";
    const std::string brand(reinterpret_cast<const char*>(data) + 8, 4);
    for (const char* known :
         {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"})
        if (brand == known)
            return "bad HEIC or AVIF picture: its ftyp box is damaged (a size of " +
                   std::to_string(BigEndian32(data)) + " bytes)";
    const bool printable =
        std::all_of(brand.begin(), brand.end(), [](char c) { return c >= ' ' && c <= '~'; });
    return "not a HEIC or AVIF picture: its ftyp box names no brand of theirs (its major brand "
           "is " +
           (printable ? brand : FirstBytes(data + 8, 4, 4)) + ")";
}

constexpr const char* HeicMimeTypes[] = {"image/heic", "image/heif"};
constexpr const char* HeicEndings[] = {"heic", "heif"};
constexpr const char* AvifMimeTypes[] = {"image/avif"};
constexpr const char* AvifEndings[] = {"avif"};
constexpr PictureLibrary HeifLibraries[] = {LibHeif};

}  // namespace

namespace {

// After the last of its top-level boxes: at a box whose type is no box's (not four printable
// characters) or whose size is none. 0 while a box goes on past the bytes, and for a last box
// whose size says "to the end of the file".
std::size_t HeifFileEnd(const uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 8) {
        uint64_t box = BigEndian32(data + at);
        for (int k = 4; k < 8; ++k)
            if (data[at + k] < 0x20 || data[at + k] > 0x7E) return at;
        std::size_t header = 8;
        if (box == 1) {
            if (size - at < 16) return 0;
            box = static_cast<uint64_t>(BigEndian32(data + at + 8)) << 32 |
                  BigEndian32(data + at + 12);
            header = 16;
        } else if (box == 0) {
            return 0;
        }
        if (box < header) return at;
        if (box > size - at) return 0;
        at += static_cast<std::size_t>(box);
    }
    return 0;
}

}  // namespace

constinit const FormatReader HeicFormatReader{
    .facts = {PictureFormat::Heif, "HEIC", HeicEndings, HeifLibraries, HeicMimeTypes,
              "libheif decodes a picture only whole"},
    .startsAs = StartsAsHeic,
    .damaged = DamagedHeif,
    .fileEnd = HeifFileEnd,
    .readWhole = ReadHeifPicture,
};

constinit const FormatReader AvifFormatReader{
    .facts = {PictureFormat::Avif, "AVIF", AvifEndings, HeifLibraries, AvifMimeTypes,
              "libheif decodes a picture only whole"},
    .startsAs = StartsAsAvif,
    .fileEnd = HeifFileEnd,
    .readWhole = ReadHeifPicture,
};
