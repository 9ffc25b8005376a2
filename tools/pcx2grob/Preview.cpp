// Preview.cpp — the GROB text reader (header line, "GROB", size fields, hex rows) and the
// calculator-screen rendering of its one or two bitmaps, written with the project's PNG encoder.
#include "tools/pcx2grob/Preview.h"

#include <cstdio>

#include "platform/screen/PngWriter.h"

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

int DigitValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A character as a message shows it: 'x', or its code when it is not printable.
std::string Shown(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 0x21 && code < 0x7F) return std::string("'") + ch + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte %02Xh", code);
    return text;
}

// The text from `at` to the next blank, at most a few characters, for a message.
std::string WordAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end]) && end - at < 16) ++end;
    return std::string(text.substr(at, end - at));
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// A size field at `at` (at a non-blank): digits only, 1..GrobSideLimit, then a blank or the end.
bool ReadSize(std::string_view text, std::size_t& at, const char* what, int& value,
              std::string& error) {
    const std::string word = WordAt(text, at);
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    long number = 0;
    bool digitsOnly = end > at;
    for (std::size_t k = at; k < end && digitsOnly; ++k) {
        if (text[k] < '0' || text[k] > '9')
            digitsOnly = false;
        else if (number <= GrobSideLimit)
            number = number * 10 + (text[k] - '0');
    }
    if (!digitsOnly || number < 1 || number > GrobSideLimit) {
        error = std::string("bad ") + what + " \"" + word + "\": a whole number from 1 to " +
                std::to_string(GrobSideLimit) + " was expected";
        return false;
    }
    value = static_cast<int>(number);
    at = end;
    return true;
}

}  // namespace

bool StartsAsGrobText(std::string_view text) {
    return text.starts_with("%%HP") || text.starts_with("GROB");
}

bool ParseGrobText(std::string_view text, GrobObject& object, std::string& error) {
    std::size_t at = 0;
    if (text.starts_with("%%HP")) {
        if (!text.starts_with("%%HP:")) {
            error = "bad header line: it should begin with \"%%HP:\"";
            return false;
        }
        const std::size_t lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos) {
            error = "the %%HP header line has no line end";
            return false;
        }
        std::string_view header = text.substr(0, lineEnd);
        if (header.ends_with('\r')) header.remove_suffix(1);
        if (!header.ends_with(';')) {
            error = "bad header line: it should end with \";\"";
            return false;
        }
        at = SkipBlanks(text, lineEnd + 1);
    } else if (!text.starts_with("GROB")) {
        error = "missing header: the text begins with neither \"%%HP:\" nor \"GROB\"";
        return false;
    }

    if (at >= text.size()) {
        error = "not a GROB: nothing follows the header line";
        return false;
    }
    if (text.substr(at, 4) != "GROB" || (at + 4 < text.size() && !IsBlank(text[at + 4]))) {
        error = "not a GROB: the object begins with \"" + WordAt(text, at) + "\"";
        return false;
    }
    at = SkipBlanks(text, at + 4);
    if (at >= text.size()) {
        error = "no width after \"GROB\"";
        return false;
    }
    int width = 0;
    int height = 0;
    if (!ReadSize(text, at, "width", width, error)) return false;
    at = SkipBlanks(text, at);
    if (at >= text.size()) {
        error = "no height after the width";
        return false;
    }
    if (!ReadSize(text, at, "height", height, error)) return false;
    at = SkipBlanks(text, at);

    std::string_view data = text.substr(at);
    while (!data.empty() && IsBlank(data.back())) data.remove_suffix(1);
    const std::size_t rowDigits = 2 * static_cast<std::size_t>((width + 7) / 8);
    const std::size_t expected = rowDigits * static_cast<std::size_t>(height);
    const std::string sizeText = std::to_string(width) + " x " + std::to_string(height);
    for (std::size_t k = 0; k < data.size(); ++k) {
        const char ch = data[k];
        if (DigitValue(ch) >= 0) continue;
        const std::string where = " after " + std::to_string(k) + " hex digits";
        if (IsBlank(ch))
            error = "a blank or line end inside the pixel data" + where;
        else if (ch >= 'a' && ch <= 'f')
            error = "lower-case hex digit " + Shown(ch) + where +
                    " (the calculator writes 0-9 and A-F)";
        else
            error = Shown(ch) + " is not a hex digit (pixel data," + where + ")";
        return false;
    }
    if (data.size() != expected) {
        error = std::string(data.size() < expected ? "too few" : "too many") +
                " hex digits: " + std::to_string(data.size()) + ", where a " + sizeText +
                " GROB has " + std::to_string(expected);
        return false;
    }

    object.width = width;
    object.height = height;
    object.set.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::string_view row =
            data.substr(static_cast<std::size_t>(y) * rowDigits, rowDigits);
        for (int x = 0; x < width; ++x) {
            const int digit = DigitValue(row[static_cast<std::size_t>(x / 4)]);
            object.set[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint8_t>((digit >> (x % 4)) & 1);
        }
    }
    return true;
}

bool RenderGrobPreview(const GrobObject& object, bool grey, int scale, std::vector<uint8_t>& rgb,
                       int& width, int& height, std::string& error) {
    if (scale < 1 || scale > MaxPreviewScale) {
        error = "the preview scale must be from 1 to " + std::to_string(MaxPreviewScale);
        return false;
    }
    if (grey && object.height % 2 != 0) {
        error = "a four-grey GROB has an even height (two bitmaps); this one is " +
                std::to_string(object.height) + " high";
        return false;
    }
    const int shownHeight = grey ? object.height / 2 : object.height;
    const long pixels = static_cast<long>(object.width) * scale * shownHeight * scale;
    if (pixels > PreviewPixelLimit) {
        error = "the preview would be " + std::to_string(object.width * scale) + " x " +
                std::to_string(shownHeight * scale) + " pixels; give a smaller --scale";
        return false;
    }
    width = object.width * scale;
    height = shownHeight * scale;
    rgb.assign(static_cast<std::size_t>(pixels) * 3, 0);
    const std::size_t secondBitmap = static_cast<std::size_t>(shownHeight) * object.width;
    for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < object.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * object.width + x;
            // Shade: 3 both or monochrome set, 2 first only, 1 second only, 0 neither.
            const int shade =
                grey ? 2 * object.set[at] + object.set[secondBitmap + at] : 3 * object.set[at];
            const uint8_t* colour = PreviewShades[shade];
            for (int dy = 0; dy < scale; ++dy) {
                uint8_t* out = rgb.data() + (static_cast<std::size_t>(y * scale + dy) * width +
                                             static_cast<std::size_t>(x) * scale) *
                                                3;
                for (int dx = 0; dx < scale; ++dx, out += 3) {
                    out[0] = colour[0];
                    out[1] = colour[1];
                    out[2] = colour[2];
                }
            }
        }
    }
    return true;
}

bool WriteObjectPreview(const GrobObject& object, bool grey, int scale, const std::string& pngPath,
                        const std::string& source, std::string& error) {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    if (!RenderGrobPreview(object, grey, scale, rgb, width, height, error)) {
        if (!source.empty()) error = source + ": " + error;
        return false;
    }
    if (!WritePngFile(pngPath.c_str(), rgb.data(), width, height)) {
        error = "cannot write the preview " + pngPath;
        return false;
    }
    return true;
}

bool WriteGrobPreview(std::string_view grobText, bool grey, int scale, const std::string& pngPath,
                      std::string& error) {
    GrobObject object;
    return ParseGrobText(grobText, object, error) &&
           WriteObjectPreview(object, grey, scale, pngPath, "", error);
}
