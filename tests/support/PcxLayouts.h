// PcxLayouts.h — test support: PCX files of every layout written from a picture held in the
// test, raw or run-length coded, with any padding, made without the reader under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PcxLayoutFile {
    int bitsPerPixel = 1;
    int planes = 4;
    bool runLength = true;
    int version = 5;
    int padding = -1;  // bytes past what the width needs; -1: up to an even count
    int xmin = 0;      // where the header places the picture
    int ymin = 0;
    uint8_t headerPalette[16][3] = {};
    bool trailingPalette = true;   // 256 colours: the 0Ch marker and the palette at the end
    uint8_t palette[256][3] = {};  // the trailing palette
    bool runsOverLines = false;    // run-length: code the whole picture as one run stream
};

// The PCX file of a width x height picture: `pixels` holds a colour number a pixel (row by row),
// or red, green, blue (and alpha for 4 planes of 8 bits) for 3 and 4 planes of 8 bits.
std::vector<uint8_t> EncodePcxLayout(const PcxLayoutFile& layout, int width, int height,
                                     const std::vector<uint8_t>& pixels);

// "4 bits x 1 plane, run-length", for test traces.
std::string LayoutName(const PcxLayoutFile& layout);
