// Title.cpp — the title screen: the banner, the program's title line and the first prompt, drawn
// in the program's own font.
#include "main/Title.h"

#include <string>

#include "main/BuildTexts.h"
#include "platform/ScreenServices.h"

namespace {

// The banner as it reads: '#' stands for the calculator glyph FCh that draws the figure.
// clang-format off
constexpr const char* Banner[6] = {
    "HH   HH  PPPPPP   #######",
    "HH   HH  PP   PP ##     ##",
    "HHHHHHH  PP   PP ## ### ##",
    "HHHHHHH  PPPPPP  ##     ##    GROB CREW",
    "HH   HH  PP       ######",
    "HH   HH  PP       # ## #",
};
// clang-format on
constexpr char BannerFigureMark = '#';
constexpr char CalculatorGlyph = '\xFC';

constexpr const char* TitleLine = "   \xFD 's  picgrob  (v 2.2)";
constexpr const char* TitleUnderline = "   ---------------------------------";

// One row of the title: its colour and its text, either common (text) or the build's own
// (buildText); the last row has no line end.
struct TitleRow {
    int colour;
    const char* text;
    const char* BuildTexts::*buildText;
};

constexpr int Red = 4;
constexpr int Yellow = 14;
constexpr int Green = 2;
constexpr int LightBlue = 9;

constexpr TitleRow TitleScreen[] = {
    {Red, Banner[0], nullptr},
    {Red, Banner[1], nullptr},
    {Red, Banner[2], nullptr},
    {Red, Banner[3], nullptr},
    {Red, Banner[4], nullptr},
    {Red, Banner[5], nullptr},
    {Red, "", nullptr},
    {Yellow, nullptr, &BuildTexts::presents},
    {Yellow, "", nullptr},
    {Yellow, "", nullptr},
    {Yellow, TitleLine, nullptr},
    {Red, TitleUnderline, nullptr},
    {Red, "", nullptr},
    {Green, nullptr, &BuildTexts::namesHeading},
    {LightBlue, nullptr, &BuildTexts::pictureNamePrompt},
};
constexpr int BannerRows = 6;
constexpr int TitleRowCount = sizeof TitleScreen / sizeof TitleScreen[0];

std::string BannerText(const char* row) {
    std::string text = row;
    for (char& c : text) {
        if (c == BannerFigureMark) c = CalculatorGlyph;
    }
    return text;
}

}  // namespace

void LoadCustomFont() {
    LoadTextFont(CustomFont, 255, 0, 16, 0);
}

void DrawTitle() {
    int colour = -1;
    for (int rowIndex = 0; rowIndex < TitleRowCount; ++rowIndex) {
        const TitleRow& row = TitleScreen[rowIndex];
        if (row.colour != colour) {
            colour = row.colour;
            SetTextColour(colour);
        }
        const char* text = row.buildText != nullptr ? BuildText.*row.buildText : row.text;
        if (*text != '\0') WriteText(rowIndex < BannerRows ? BannerText(text) : std::string(text));
        if (rowIndex + 1 < TitleRowCount) EndTextLine();
    }
}
