// PreviewSteps.cpp — previews made from GROB text: the writer's own output, written once more to
// a temporary file, or a file given by the user.
#include "tools/pcx2grob/PreviewSteps.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "platform/ScreenServices.h"
#include "platform/screen/PngWriter.h"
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

// A new empty temporary file; its path, or empty when none could be made.
std::string MakeTemporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/pcx2grob-preview-XXXXXX";
    const int handle = mkstemp(pattern.data());
    if (handle < 0) return {};
    close(handle);
    return pattern;
}

}  // namespace

bool IsGrobTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char start[8] = {};
    file.read(start, sizeof start);
    const std::string_view begin(start, static_cast<std::size_t>(file.gcount()));
    return StartsAsGrobText(begin) || StartsAsBinaryGrob(begin);
}

bool PreviewSelection(int scale, const std::string& pngPath, std::string& error) {
    const std::string temporary = MakeTemporaryFile();
    if (temporary.empty()) {
        error = "cannot make a temporary file for the preview";
        return false;
    }
    const std::string outputName = GrobFileName;
    GrobFileName = temporary;
    bool written = true;
    try {
        WriteGrobFile();
    } catch (const ProgramExit& exit) {
        error = "cannot write the temporary file " + temporary + " (I/O error " +
                std::to_string(exit.code) + ")";
        TakeIoError();
        written = false;
    }
    GrobFileName = outputName;
    std::string text;
    const bool read = written && ReadWholeFile(temporary, text, error);
    std::remove(temporary.c_str());
    return read && WriteGrobPreview(text, FourGreyMode, scale, pngPath, error);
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
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    if (!RenderGrobPreview(object, grey, scale, rgb, width, height, error)) {
        error = grobPath + ": " + error;
        return false;
    }
    if (!WritePngFile(pngPath.c_str(), rgb.data(), width, height)) {
        error = "cannot write the preview " + pngPath;
        return false;
    }
    return true;
}
