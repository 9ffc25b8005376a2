// NetpbmReader.cpp — libnetpbm through dlopen on the bytes as a memory stream, a row a pull. Its
// errors end the process unless a jump buffer is set: each call into it is a small step with its
// own setjmp that holds no C++ objects, and the message comes through our error function.
#include "picture/private/NetpbmReader.h"

#include <netpbm/pam.h>
#include <netpbm/pbm.h>
#include <netpbm/pgm.h>
#include <netpbm/ppm.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "picture/private/FormatReader.h"
#include "picture/private/PixelSteps.h"
#include "sharedlib/SharedLibrary.h"

namespace {

constexpr PictureLibrary LibNetpbm{"libnetpbm.so.11", "libnetpbm11"};

struct NetpbmLibrary {
    SharedLibrary library;
    decltype(&pm_setjmpbuf) setJump = nullptr;
    decltype(&pm_setusererrormsgfn) setErrorFunction = nullptr;
    decltype(&pm_setusermessagefn) setMessageFunction = nullptr;
    decltype(&pnm_readpaminit) readHeader = nullptr;
    decltype(&pnm_allocpamrow) allocateRow = nullptr;
    decltype(&pnm_readpamrow) readRow = nullptr;
    decltype(&pm_freerow) freeRow = nullptr;
};

// libnetpbm's last error message (its error function is given no context of ours).
char errorMessage[512];

// Held from a picture's open to its last row: libnetpbm's jump buffer and our error message are
// the process's, so pictures read on several threads take turns (one thread may hold several
// pictures: each call sets its own jump buffer).
std::recursive_mutex netpbmTurn;

void OnError(const char* message) {
    std::snprintf(errorMessage, sizeof errorMessage, "%s", message);
}

void OnMessage(const char*) {}

const NetpbmLibrary* OpenNetpbm(std::string& error) {
    const auto held = HoldSharedLibraries();
    static NetpbmLibrary netpbm;
    if (netpbm.freeRow != nullptr) return &netpbm;
    const SharedLibrary& l = netpbm.library;
    if (!OpenSharedLibrary(LibNetpbm.soname, LibNetpbm.package, "read netpbm pictures",
                           netpbm.library, error) ||
        !BindSharedFunction(l, "pm_setjmpbuf", netpbm.setJump, error) ||
        !BindSharedFunction(l, "pm_setusererrormsgfn", netpbm.setErrorFunction, error) ||
        !BindSharedFunction(l, "pm_setusermessagefn", netpbm.setMessageFunction, error) ||
        !BindSharedFunction(l, "pnm_readpaminit", netpbm.readHeader, error) ||
        !BindSharedFunction(l, "pnm_allocpamrow", netpbm.allocateRow, error) ||
        !BindSharedFunction(l, "pnm_readpamrow", netpbm.readRow, error))
        return nullptr;
    // Bound last: a library found wanting is not taken as open on the next call.
    if (!BindSharedFunction(l, "pm_freerow", netpbm.freeRow, error)) return nullptr;
    netpbm.setErrorFunction(OnError);
    netpbm.setMessageFunction(OnMessage);
    return &netpbm;
}

// The header as far as the tuple type (what PAM_STRUCT_SIZE(tuple_type) says, without its
// member access through a null pointer).
constexpr int HeaderSize = offsetof(struct pam, tuple_type) + sizeof(pam::tuple_type);

struct Jump {
    std::jmp_buf buffer;
};

// The steps into libnetpbm, each returning false after one of its errors.
bool ReadHeader(const NetpbmLibrary& netpbm, std::FILE* file, struct pam& header, Jump& jump) {
    if (setjmp(jump.buffer) != 0) return false;
    netpbm.setJump(&jump.buffer);
    netpbm.readHeader(file, &header, HeaderSize);
    return true;
}

bool AllocateRow(const NetpbmLibrary& netpbm, const struct pam& header, tuple*& row, Jump& jump) {
    if (setjmp(jump.buffer) != 0) return false;
    netpbm.setJump(&jump.buffer);
    row = netpbm.allocateRow(&header);
    return true;
}

bool ReadRow(const NetpbmLibrary& netpbm, const struct pam& header, tuple* row, Jump& jump) {
    if (setjmp(jump.buffer) != 0) return false;
    netpbm.setJump(&jump.buffer);
    netpbm.readRow(&header, row);
    return true;
}

// The jump buffer unset (a later error with none would end the process) and the stream and row
// freed, however the reading ends.
struct NetpbmHandles {
    const NetpbmLibrary* netpbm;
    std::FILE* file = nullptr;
    tuple* row = nullptr;
    ~NetpbmHandles() {
        netpbm->setJump(nullptr);
        if (row != nullptr) netpbm->freeRow(row);
        if (file != nullptr) std::fclose(file);
    }
};

// The bytes of a raw image's rows, or 0 for a plain one (whose length cannot be told).
unsigned long long RawImageBytes(const struct pam& header) {
    const unsigned long long width = static_cast<unsigned>(header.width);
    const unsigned long long height = static_cast<unsigned>(header.height);
    if (header.format == RPBM_FORMAT) return (width + 7) / 8 * height;
    if (header.format == RPGM_FORMAT || header.format == RPPM_FORMAT || header.format == PAM_FORMAT)
        return width * height * header.depth * (header.maxval > 255 ? 2 : 1);
    return 0;
}

// The whole rows of samples the plain (text) image data in `data` holds: each 0 or 1 a sample of
// a plain PBM, each number a sample of a plain PGM or PPM; comments run to the line's end. A
// number the data ends in may be cut short and is not counted. All the rows when the data holds
// anything else, for libnetpbm to refuse.
long long PlainRowsHeld(const uint8_t* data, std::size_t size, const struct pam& header) {
    const bool bits = header.format == PBM_FORMAT;
    const long long perRow =
        static_cast<long long>(header.width) * (header.format == PPM_FORMAT ? 3 : 1);
    long long samples = 0;
    bool inNumber = false;
    for (std::size_t at = 0; at < size; ++at) {
        const uint8_t c = data[at];
        if (c == '#') {
            while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
            inNumber = false;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        // Anything else is libnetpbm's to refuse: every row is given it to read.
        if (!digit && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return header.height;
        if (bits) {
            samples += c == '0' || c == '1' ? 1 : 0;
        } else if (digit && !inNumber) {
            ++samples;
        }
        inNumber = digit;
    }
    if (inNumber && !bits) --samples;  // the last number may go on past the end
    return perRow > 0 ? samples / perRow : 0;
}

}  // namespace

bool StartsAsNetpbm(const uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7';
}

namespace {

// A netpbm picture's rows as libnetpbm reads them, one a pull; libnetpbm is held from the open
// until the last row is read (or the stream is given up), and the rows past those the data holds
// are colour 0.
class NetpbmRows : public PictureRowSource {
public:
    NetpbmRows(const NetpbmLibrary* netpbm, int background)
        : turn_(netpbmTurn),
          handles_(std::make_unique<NetpbmHandles>(NetpbmHandles{netpbm})),
          header_(std::make_unique<struct pam>()),
          jump_(std::make_unique<Jump>()),
          background_(background) {}

    // Reads the header; false with `error`.
    bool Open(const uint8_t* data, std::size_t size, const PictureRequest& request,
              Picture& picture, std::string& error);

    long long RowsHeld() const { return rowsHeld_; }

    bool NextRow(Picture& header, uint8_t* out, std::string& error) override {
        const int width = header_->width;
        if (next_ >= rowsHeld_) {
            if (header.truncatedLine < 0) header.truncatedLine = static_cast<int>(rowsHeld_);
            std::memset(out, 0, static_cast<std::size_t>(width) * 3);
            ++next_;
            return true;
        }
        const NetpbmLibrary& netpbm = *handles_->netpbm;
        errorMessage[0] = '\0';
        if (!ReadRow(netpbm, *header_, handles_->row, *jump_)) {
            error = std::string("bad netpbm picture: ") + errorMessage;
            return false;
        }
        ++next_;
        const unsigned depth = header_->depth;
        const unsigned long maxval = header_->maxval;
        const bool alpha = depth == 2 || depth == 4;
        const bool colour = depth >= 3;
        auto eight = [maxval](sample value) {
            return static_cast<int>((std::min<sample>(value, maxval) * 255 + maxval / 2) / maxval);
        };
        for (int x = 0; x < width; ++x, out += 3) {
            const sample* s = handles_->row[x];
            const int a = alpha ? eight(s[depth - 1]) : 255;
            const int r = eight(s[0]);
            out[0] = OverBackground(r, a, background_);
            out[1] = colour ? OverBackground(eight(s[1]), a, background_) : out[0];
            out[2] = colour ? OverBackground(eight(s[2]), a, background_) : out[0];
        }
        if (next_ == rowsHeld_) {
            // libnetpbm is given back once the rows the data holds are read.
            passed_ = BytesPassed();
            handles_.reset();
            turn_.unlock();
        }
        return true;
    }

    // What libnetpbm's stream has read.
    std::size_t BytesPassed() const override {
        if (handles_ == nullptr) return passed_;
        const long at = std::ftell(handles_->file);
        return at < 0 ? 0 : static_cast<std::size_t>(at);
    }

private:
    std::unique_lock<std::recursive_mutex> turn_;
    std::unique_ptr<NetpbmHandles> handles_;
    std::unique_ptr<struct pam> header_;
    std::unique_ptr<Jump> jump_;
    int background_;
    long long rowsHeld_ = 0;
    long long next_ = 0;
    std::size_t passed_ = 0;
};

bool NetpbmRows::Open(const uint8_t* data, std::size_t size, const PictureRequest& request,
                      Picture& picture, std::string& error) {
    const NetpbmLibrary& netpbm = *handles_->netpbm;
    handles_->file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (handles_->file == nullptr) throw std::bad_alloc();
    auto failed = [&] {
        error = std::string("bad netpbm picture: ") + errorMessage;
        return false;
    };
    struct pam& header = *header_;
    errorMessage[0] = '\0';
    if (!ReadHeader(netpbm, handles_->file, header, *jump_)) return failed();
    if (std::string limit = PictureSizeError("netpbm", header.width, header.height, request);
        !limit.empty()) {
        error = limit;
        return false;
    }
    const unsigned depth = header.depth;
    if (depth < 1 || depth > 4) {
        error = "bad netpbm picture: a PAM of " + std::to_string(depth) + " planes (" +
                header.tuple_type + ") is not a picture of grey or RGB, with or without alpha";
        return false;
    }
    if (header.maxval < 1 || header.maxval > 65535) {
        error = "bad netpbm picture: its maxval " + std::to_string(header.maxval) +
                " is not between 1 and 65535";
        return false;
    }
    // An image shorter than its header says is read as far as its whole rows go (libnetpbm's
    // own refusal, in the middle of a row, would leave that row's buffer behind); the rest is
    // colour 0.
    const long at = std::ftell(handles_->file);
    const std::size_t left = at < 0 ? 0 : size - static_cast<std::size_t>(at);
    const unsigned long long raw = RawImageBytes(header);
    rowsHeld_ = std::min<long long>(header.height,
                                    raw > 0 ? static_cast<long long>(left / (raw / header.height))
                                            : PlainRowsHeld(data + (size - left), left, header));
    if (!AllocateRow(netpbm, header, handles_->row, *jump_)) return failed();
    picture.format = PictureFormat::Netpbm;
    picture.width = picture.fullWidth = header.width;
    picture.height = picture.fullHeight = header.height;
    if (rowsHeld_ == 0) {
        passed_ = BytesPassed();
        handles_.reset();
        turn_.unlock();
    }
    return true;
}

}  // namespace

bool OpenNetpbmPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                       PictureStream& stream, std::string& error) {
    if (!StartsAsNetpbm(data, size)) {
        error = "not a netpbm picture: the signature P1 to P7 is missing";
        return false;
    }
    const NetpbmLibrary* netpbm = nullptr;
    {
        const std::lock_guard<std::recursive_mutex> turn(netpbmTurn);
        netpbm = OpenNetpbm(error);
    }
    if (netpbm == nullptr) return false;
    auto rows = std::make_unique<NetpbmRows>(netpbm, request.background);
    if (!rows->Open(data, size, request, stream.header, error)) return false;
    stream.rowsWithData =
        static_cast<int>(std::min<long long>(stream.header.height, rows->RowsHeld() + 1));
    stream.source = std::move(rows);
    return true;
}

bool ReadNetpbmPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                       Picture& picture, std::string& error) {
    return ReadStreamWhole(OpenNetpbmPicture, data, size, request, picture, error);
}

namespace {

constexpr const char* NetpbmMimeTypes[] = {"image/x-portable-bitmap", "image/x-portable-graymap",
                                           "image/x-portable-pixmap", "image/x-portable-anymap"};
constexpr const char* NetpbmEndings[] = {"pbm", "pgm", "ppm", "pnm", "pam"};
constexpr PictureLibrary NetpbmLibraries[] = {LibNetpbm};

}  // namespace

namespace {

bool IsNetpbmSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Past blanks and comments, then the number there; false when the bytes end first or hold no
// number there.
bool NextNumber(const uint8_t* data, std::size_t size, std::size_t& at, unsigned long long& value) {
    while (at < size && (IsNetpbmSpace(data[at]) || data[at] == '#')) {
        if (data[at] == '#')
            while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
        else
            ++at;
    }
    if (at >= size || data[at] < '0' || data[at] > '9') return false;
    value = 0;
    while (at < size && data[at] >= '0' && data[at] <= '9' && value < (1ULL << 40))
        value = value * 10 + (data[at++] - '0');
    return at < size;  // a number the bytes end in may go on
}

// After the first image: its header's rows of samples, raw or as text (after the last sample of a
// plain image, or at a byte that is none of its, for libnetpbm to refuse).
std::size_t NetpbmFileEnd(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const char kind = static_cast<char>(data[1]);
    unsigned long long width = 0, height = 0, depth = 1, maxval = 1;
    std::size_t at = 2;
    if (kind == '7') {
        // PAM: lines of a word and its value, up to ENDHDR.
        while (true) {
            const uint8_t* line = data + at;
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(line, '\n', size - at));
            if (end == nullptr) return 0;
            const std::string text(reinterpret_cast<const char*>(line), end - line);
            at += text.size() + 1;
            unsigned long long value = 0;
            char word[16] = {};
            if (text.rfind("ENDHDR", 0) == 0) break;
            if (std::sscanf(text.c_str(), " %15s %llu", word, &value) != 2) continue;
            const std::string key = word;
            if (key == "WIDTH") width = value;
            if (key == "HEIGHT") height = value;
            if (key == "DEPTH") depth = value;
            if (key == "MAXVAL") maxval = value;
        }
    } else {
        if (!NextNumber(data, size, at, width) || !NextNumber(data, size, at, height)) return 0;
        if (kind != '1' && kind != '4' && !NextNumber(data, size, at, maxval)) return 0;
        depth = kind == '3' || kind == '6' ? 3 : 1;
        if (kind >= '4') ++at;  // the one blank before the raw samples
    }
    if (width > PictureSideLimit || height > PictureSideLimit || depth > 4) return size;
    if (kind >= '4') {
        const unsigned long long bytes = kind == '4'
                                             ? (width + 7) / 8 * height
                                             : width * height * depth * (maxval > 255 ? 2 : 1);
        return at + bytes <= size ? static_cast<std::size_t>(at + bytes) : 0;
    }
    unsigned long long samples = width * height * depth;
    unsigned long long value = 0;
    while (samples > 0) {
        if (kind == '1') {
            while (at < size && (IsNetpbmSpace(data[at]) || data[at] == '#')) {
                if (data[at] == '#')
                    while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
                else
                    ++at;
            }
            if (at >= size) return 0;
            if (data[at] != '0' && data[at] != '1') return at + 1;
            ++at;
        } else if (!NextNumber(data, size, at, value)) {
            return at < size && data[at] != '#' && !IsNetpbmSpace(data[at]) ? at + 1 : 0;
        }
        --samples;
    }
    // With the byte that ends its last number (a line end, as files have it).
    return kind == '1' ? at : at + 1;
}

}  // namespace

constinit const FormatReader NetpbmFormatReader{
    .facts = {PictureFormat::Netpbm, "netpbm", NetpbmEndings, NetpbmLibraries, NetpbmMimeTypes},
    .startsAs = StartsAsNetpbm,
    .fileEnd = NetpbmFileEnd,
    .openStream = OpenNetpbmPicture,
};
