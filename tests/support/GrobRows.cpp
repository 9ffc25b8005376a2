// GrobRows.cpp — test support: a GROB text's bitmaps decoded into rows of characters.
#include "tests/support/GrobRows.h"

#include <cstddef>
#include <cstdio>

std::vector<std::string> GrobBitmapRows(const std::string& grob, int bitmap) {
    const std::size_t start = grob.find("GROB ");
    if (start == std::string::npos) return {};
    int width = 0;
    int height = 0;
    char data[2] = {};  // the first digit: there is pixel data
    if (std::sscanf(grob.c_str() + start, "GROB %d %d %1c", &width, &height, data) != 3 ||
        width < 1 || height < 1)
        return {};
    // The digits follow the blank after the height.
    const std::size_t heightBlank = grob.find(' ', grob.find(' ', start + 5) + 1);
    if (heightBlank == std::string::npos) return {};
    const std::size_t digits = heightBlank + 1;
    const std::size_t rowDigits = 2 * ((static_cast<std::size_t>(width) + 7) / 8);
    if (grob.size() < digits + rowDigits * static_cast<std::size_t>(height)) return {};
    const int rowsPerBitmap = bitmap < 0 ? height : height / 2;
    const int first = bitmap <= 0 ? 0 : rowsPerBitmap;
    std::vector<std::string> rows;
    for (int y = first; y < first + rowsPerBitmap; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const char digit = grob[digits + static_cast<std::size_t>(y) * rowDigits + x / 4];
            const int value = digit <= '9' ? digit - '0' : digit - 'A' + 10;
            row += ((value >> (x % 4)) & 1) != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> GrobGreyRows(const std::string& grob) {
    const std::vector<std::string> first = GrobBitmapRows(grob, 0);
    const std::vector<std::string> second = GrobBitmapRows(grob, 1);
    std::vector<std::string> rows = first;
    for (std::size_t y = 0; y < rows.size() && y < second.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const bool a = first[y][x] == '#';
            const bool b = second[y][x] == '#';
            rows[y][x] = a && b ? 'B' : a ? '1' : b ? '2' : '.';
        }
    return rows;
}
