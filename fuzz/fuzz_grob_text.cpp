// fuzz_grob_text.cpp — any bytes as a GROB file for the preview (ASCII text or binary transfer
// form): the reader never crashes, explains every refusal, and what it accepts is a well-formed
// object that reads back the same from its own ASCII text and binary form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "grob/GrobBinary.h"
#include "grob/GrobText.h"
#include "tone/Preview.h"

namespace {

// The object as the ASCII form writes it, with the calculator's header line, made here pixel by
// pixel (not by the writer under test).
std::string AsGrobText(const Grob& object) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "%%HP: T(3)A(D)F(.);\r\nGROB " + std::to_string(object.width) + " " +
                       std::to_string(object.height) + " ";
    const int rowDigits = 2 * ((object.width + 7) / 8);
    for (int y = 0; y < object.height; ++y)
        for (int group = 0; group < rowDigits; ++group) {
            int digit = 0;
            for (int k = 0; k < 4; ++k) {
                const int x = 4 * group + k;
                if (x < object.width && object.Pixel(x, y)) digit |= 1 << k;
            }
            text.push_back(Digits[digit]);
        }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Grob object;
    std::string error;
    if (!ParseGrobFile(bytes, object, error)) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    const bool binaryForm = StartsAsBinaryGrob(bytes);
    if (object.width < 1 || object.height < 1 ||
        object.width > (binaryForm ? GrobSideLimit : GrobTextWidthLimit) ||
        object.height > (binaryForm ? GrobSideLimit : GrobTextHeightLimit))
        std::abort();
    const std::size_t rowBytes = GrobRowBytes(object.width);
    if (object.bits.size() != rowBytes * object.height) std::abort();
    // The padding bits past the width are clear.
    if (object.width % 8 != 0)
        for (int y = 0; y < object.height; ++y)
            if (object.Row(y)[rowBytes - 1] >> (object.width % 8) != 0) std::abort();

    const std::string text = AsGrobText(object);
    if (GrobText(object) != text) std::abort();
    Grob again;
    if (!ParseGrobText(text, again, error) || !(object == again)) std::abort();
    // The binary form holds objects of at most GrobSideLimit a side.
    if (object.width <= GrobSideLimit && object.height <= GrobSideLimit) {
        const std::vector<uint8_t> binary = EncodeBinaryGrob(object);
        Grob fromBinary;
        const std::string_view binaryBytes(reinterpret_cast<const char*>(binary.data()),
                                           binary.size());
        if (!ParseGrobFile(binaryBytes, fromBinary, error) || !(object == fromBinary)) std::abort();
    }

    // The preview of a small object, in every reading.
    if (static_cast<long>(object.width) * object.height <= 64 * 64) {
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        PreviewRefusal refusal;
        if (!RenderGrobPreview(object, 1, 2, rgb, width, height, refusal)) std::abort();
        if (rgb.size() != static_cast<size_t>(width) * height * 3) std::abort();
        for (const int bitmaps : {2, 3}) {
            const bool accepted =
                RenderGrobPreview(object, bitmaps, 1, rgb, width, height, refusal);
            if (accepted != (object.height % bitmaps == 0)) std::abort();
        }
    }
    return 0;
}
