// CompareScaled.cpp — the window test's judge: scales the renderer's whole picture (a 640-wide
// PPM) into the letterboxed area of a window capture's size, nearest-pixel with black bars, and
// says whether the capture shows exactly that. Several renders may be given (the cursor's two
// blink phases): the capture must equal one of them.
//   CompareScaled CAPTURE.ppm RENDER.ppm [RENDER.ppm...]   (exit 0: equal to one)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/FrameScaler.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPpm(const char* path, Picture& picture) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return false;
    int maxValue = 0;
    const bool header =
        std::fscanf(in, "P6 %d %d %d", &picture.width, &picture.height, &maxValue) == 3 &&
        std::fgetc(in) != EOF && maxValue == 255 && picture.width > 0 && picture.height > 0;
    if (header) {
        picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    }
    const bool read =
        header && std::fread(picture.rgb.data(), 1, picture.rgb.size(), in) == picture.rgb.size();
    std::fclose(in);
    return read;
}

// How many capture pixels differ from the render scaled to the capture's size; the first one
// in `first`.
long Differences(const Picture& capture, const Picture& render, std::string& first) {
    std::vector<uint32_t> expected(static_cast<std::size_t>(capture.width) * capture.height);
    PixelTarget target{expected.data(), capture.width, capture.height,
                       static_cast<int>(capture.width * sizeof(uint32_t)), PixelLayout{}};
    const ScreenRect area = LetterboxArea(capture.width, capture.height);
    FillLetterboxBars(area, target);
    ScaleFrameRect(render.rgb.data(), render.height, {0, 0, ScreenWidth, render.height}, area,
                   target);
    long count = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const unsigned char* got = &capture.rgb[k * 3];
        const uint32_t want = expected[k];
        if (got[0] == ((want >> 16) & 0xFF) && got[1] == ((want >> 8) & 0xFF) &&
            got[2] == (want & 0xFF)) {
            continue;
        }
        if (count++ == 0) {
            char text[160];
            std::snprintf(text, sizeof text, "(%zu, %zu) is %d,%d,%d, expected %u,%u,%u",
                          k % capture.width, k / capture.width, got[0], got[1], got[2],
                          (want >> 16) & 0xFF, (want >> 8) & 0xFF, want & 0xFF);
            first = text;
        }
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: CompareScaled CAPTURE.ppm RENDER.ppm [RENDER.ppm...]\n");
        return 2;
    }
    Picture capture;
    if (!ReadPpm(argv[1], capture)) {
        std::fprintf(stderr, "CompareScaled: cannot read %s\n", argv[1]);
        return 2;
    }
    for (int k = 2; k < argc; ++k) {
        Picture render;
        if (!ReadPpm(argv[k], render) || render.width != ScreenWidth || render.height > 480) {
            std::fprintf(stderr, "CompareScaled: cannot read %s as a render\n", argv[k]);
            return 2;
        }
        std::string first;
        const long count = Differences(capture, render, first);
        if (count == 0) {
            std::printf("equal to %s at %dx%d\n", argv[k], capture.width, capture.height);
            return 0;
        }
        std::printf("%s: %ld of %d pixels differ at %dx%d, first %s\n", argv[k], count,
                    capture.width * capture.height, capture.width, capture.height, first.c_str());
    }
    return 1;
}
