// CaptureWindow.cpp — saves what an X window shows as a binary PPM, for the window tests that
// compare it with the renderer's picture.
//   CaptureWindow WINDOW_ID OUT.ppm
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The 8-bit value of the channel that `mask` selects in `pixel`.
unsigned Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    // Counts the zero bits below the mask, which a zero mask would never let end, hence the early
    // return above.
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    unsigned long value = (pixel & mask) >> shift;
    // The largest value the field can hold, so a full channel maps to 255 whatever its width. With
    // mask 0x07E0, shift is 5 and top is 63: a field of 63 gives 255, and 32 gives 32 * 255 / 63 =
    // 129, rounded down.
    unsigned long top = mask >> shift;
    return static_cast<unsigned>(value * 255 / top);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: CaptureWindow WINDOW_ID OUT.ppm\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "CaptureWindow: no display\n");
        return 1;
    }
    // Base 0 takes the ID in decimal or, with a 0x prefix, in hexadecimal.
    const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        std::fprintf(stderr, "CaptureWindow: no window %s\n", argv[1]);
        return 1;
    }
    // The X server refuses this request unless the window is viewable and lies within the screen.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "CaptureWindow: cannot read the window's pixels\n");
        return 1;
    }
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(image->width) * image->height * 3);
    // Top row first, red, green, blue per pixel: the order P6 data needs.
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb.push_back(static_cast<unsigned char>(Channel(pixel, image->red_mask)));
            rgb.push_back(static_cast<unsigned char>(Channel(pixel, image->green_mask)));
            rgb.push_back(static_cast<unsigned char>(Channel(pixel, image->blue_mask)));
        }
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    XDestroyImage(image);
    XCloseDisplay(display);
    // fclose comes first so that the file is closed even after a short write; its result also
    // reports buffered bytes that failed to reach the disk.
    return std::fclose(out) == 0 && written ? 0 : 1;
}
