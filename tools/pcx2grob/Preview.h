// Preview.h — reads a GROB in the calculator's ASCII transfer form and draws it as the
// calculator's screen shows it (monochrome or four greys), saved as a PNG picture.
//
// A GROB text, as read here: an optional header line "%%HP:...;" ended by LF or CR LF, then
// "GROB", the width, the height and the pixel data, separated by blanks, tabs or line ends. The
// width and height are whole decimal numbers from 1 to GrobSideLimit. The pixel data is one run
// of exactly 2 * ceil(width / 8) * height digits 0-9 and A-F (upper case, as the calculator
// writes them), rows top first, the leftmost pixel of each four the lowest bit of its digit.
// Blanks and line ends may follow the data; nothing else may.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int GrobSideLimit = 4096;           // largest width or height read
constexpr long PreviewPixelLimit = 50000000;  // largest preview picture, in screen pixels
constexpr int DefaultPreviewScale = 3;        // screen pixels per side of a calculator pixel
constexpr int MaxPreviewScale = 16;

// The calculator screen's shades, lightest first: clear (the background), the second bitmap
// only (light grey), the first bitmap only (dark grey), both bitmaps (a monochrome set pixel).
constexpr uint8_t PreviewShades[4][3] = {
    {190, 202, 172},
    {136, 146, 124},
    {82, 90, 76},
    {28, 34, 28},
};

// A GROB's pixels: width x height, row by row from the top left, 1 set (dark), 0 clear.
struct GrobObject {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> set;
};

// True when the text begins as a GROB text does: with "%%HP" or with "GROB".
bool StartsAsGrobText(std::string_view text);

// Reads a GROB text (form above) into `object`; false with `error` naming what is wrong.
bool ParseGrobText(std::string_view text, GrobObject& object, std::string& error);

// The calculator screen's picture of the object as RGB rows, scale x scale screen pixels for
// each calculator pixel. grey: the upper half of the object is the first bitmap, the lower half
// the second, shown as one picture of half the height in four shades. False with `error` for a
// four-grey object of odd height, a scale outside 1..MaxPreviewScale or a picture over
// PreviewPixelLimit.
bool RenderGrobPreview(const GrobObject& object, bool grey, int scale, std::vector<uint8_t>& rgb,
                       int& width, int& height, std::string& error);

// Renders the object and writes the PNG file `pngPath`. False with `error`: what the rendering
// refuses (preceded by "SOURCE: " when `source` is not empty), or that the file could not be
// written.
bool WriteObjectPreview(const GrobObject& object, bool grey, int scale, const std::string& pngPath,
                        const std::string& source, std::string& error);

// Parses the GROB text, renders it and writes the PNG file `pngPath`; false with `error` naming
// what is wrong with the text or that the file could not be written.
bool WriteGrobPreview(std::string_view grobText, bool grey, int scale, const std::string& pngPath,
                      std::string& error);
