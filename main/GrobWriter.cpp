// GrobWriter.cpp — writes the picked rectangle of the graphics screen as an HP 48 GROB text file,
// the screen's rows going to the ASCII writer and its text to the file as it comes.
#include "main/GrobWriter.h"

#include <algorithm>
#include <cstdlib>

#include "grob/GrobText.h"
#include "main/ProgramState.h"
#include "picture/Picture.h"
#include "platform/ScreenServices.h"

namespace {

// The rectangle as the writer walks it. Computed in int so that corners far apart cannot wrap.
PictureArea AreaOfSelection() {
    const Selection& s = CurrentSelection;
    PictureArea area;
    area.left = s.anchorX < s.cornerX ? s.anchorX : s.cornerX;
    area.top = s.anchorY < s.cornerY ? s.anchorY : s.cornerY;
    area.width = std::abs(s.cornerX - s.anchorX) + 1;
    area.height = std::abs(s.cornerY - s.anchorY) + 1;
    return area;
}

// The rows of the area of the screen: a pixel off the screen counts as clear and is not read.
GrobColourRows ScreenRows(const PictureArea& area) {
    return [area](int row, uint8_t* colours) {
        const int y = area.top + row;
        std::fill(colours, colours + area.width, GrobClearColour);
        if (y < 0 || y >= ScreenHeight) return;
        const int first = std::max(area.left, 0);
        const int end = std::min(area.left + area.width, ScreenWidth);
        if (first < end) ReadPixelRow(first, y, end - first, colours + (first - area.left));
    };
}

}  // namespace

void WriteGrobFile() {
    TextFile file;
    CreateTextFile(file, GrobFileName);
    CheckIo();
    const PictureArea area = AreaOfSelection();
    WriteGrobText(area.width, area.height, FourGreyMode ? 2 : 1, ScreenRows(area),
                  [&file](std::string_view piece) {
                      WriteFileText(file, piece);
                      CheckIo();
                  });
    CloseTextFile(file);
    CheckIo();
}
