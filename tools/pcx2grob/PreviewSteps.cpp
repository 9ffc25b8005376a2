// PreviewSteps.cpp — the preview of a GROB file given by the user, in the ASCII or the binary
// transfer form.
#include "tools/pcx2grob/PreviewSteps.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include "tools/pcx2grob/GrobBinary.h"
#include "tools/pcx2grob/Preview.h"

namespace {

// Far more than the text of the largest GROB read (4096 x 4096 pixels and a header).
constexpr std::streamoff GrobTextLimit = 8 * 1024 * 1024;

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size > GrobTextLimit) {
        error = path + " is too large for a GROB text";
        return false;
    }
    file.seekg(0, std::ios::beg);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace

bool IsGrobTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char start[8] = {};
    file.read(start, sizeof start);
    const std::string_view begin(start, static_cast<std::size_t>(file.gcount()));
    return StartsAsGrobText(begin) || StartsAsBinaryGrob(begin);
}

bool PreviewGrobFile(const std::string& grobPath, bool grey, int scale, const std::string& pngPath,
                     std::string& error) {
    std::string text;
    if (!ReadWholeFile(grobPath, text, error)) return false;
    GrobObject object;
    if (!ParseGrobFile(text, object, error)) {
        error = grobPath + ": " + error;
        return false;
    }
    return WriteObjectPreview(object, grey, scale, pngPath, grobPath, error);
}
