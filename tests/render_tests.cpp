// render_tests.cpp — the renderer that the window and the screenshots share: graphics colours
// through the palette, text cells, row height and cursor, and screenshots saved as PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/ScreenServices.h"
#include "platform/display/Render.h"
#include "platform/private/Devices.h"
#include "tests/support/PngPixels.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.red << "," << c.green << "," << c.blue << ")";
}

struct Frame {
    std::vector<unsigned char> rgb = std::vector<unsigned char>(640 * 480 * 3);
    int width = 0;
    int height = 0;
    Rgb At(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Frame Render(bool blinkOn = false) {
    Frame frame;
    RenderScreen(frame.rgb.data(), frame.width, frame.height, blinkOn);
    return frame;
}

constexpr Rgb Black{0, 0, 0};
constexpr Rgb Blue{0, 0, 0xAA};
constexpr Rgb Brown{0xAA, 0x55, 0};
constexpr Rgb Red{0xAA, 0, 0};
constexpr Rgb LightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb Yellow{0xFF, 0xFF, 0x55};
constexpr Rgb White{0xFF, 0xFF, 0xFF};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMachine(); }

    // Glyph 1 of the active font as ASCII rows ('#' a set bit); the rest of its lines blank.
    static void DrawGlyphOne(const std::vector<std::string>& rows) {
        for (auto& line : Pc.text.font[1]) line = 0;
        for (std::size_t line = 0; line < rows.size(); ++line) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (rows[line][bit] == '#') bits = static_cast<uint8_t>(bits | (0x80 >> bit));
            }
            Pc.text.font[1][line] = bits;
        }
    }

    // Scan line `line` of the cell at column, row (from 0), as '#' for foreground and '.' else.
    static std::string CellLine(const Frame& frame, int column, int top, int line, Rgb foreground) {
        std::string out;
        for (int x = 0; x < 8; ++x)
            out += frame.At(column * 8 + x, top + line) == foreground ? '#' : '.';
        return out;
    }
};

TEST_F(RenderTest, GraphicsPixelsGoThroughPaletteMapAndColourRegisters) {
    StartGraphicsScreen();
    SetDrawColour(5);
    DrawLine(10, 20, 10, 20);
    SetDrawColour(6);
    DrawLine(11, 20, 11, 20);

    Frame frame = Render();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(frame.At(10, 20), (Rgb{0xAA, 0, 0xAA}));
    EXPECT_EQ(frame.At(11, 20), Brown);  // entry 6 selects register 14h
    EXPECT_EQ(frame.At(639, 479), Black);

    // A changed register recolours every pixel whose entry selects it: 6 bits to 8 rounded
    SetColourRegister(5, 63, 32, 1);
    EXPECT_EQ(Render().At(10, 20), (Rgb{255, 130, 4}));
    // A changed map entry selects another register
    SetPaletteEntry(5, 0x3F);
    EXPECT_EQ(Render().At(10, 20), White);
}

TEST_F(RenderTest, DefaultGraphicsColoursAreTheSixteenStandardOnes) {
    StartGraphicsScreen();
    for (int colour = 0; colour < 16; ++colour) {
        SetDrawColour(colour);
        DrawLine(colour, 0, colour, 0);
    }
    const Rgb expected[16] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    const Frame frame = Render();
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(frame.At(colour, 0), expected[colour]) << colour;
}

TEST_F(RenderTest, TextCellsShowGlyphInForegroundOverBackground) {
    // Given glyph 1 drawn as rows, in yellow on blue at column 3, row 2 (from 0)
    const std::vector<std::string> glyph = {"#.......", ".#......", "..######", "########"};
    DrawGlyphOne(glyph);
    Pc.text.cells[2][3] = {1, 0x1E};
    Pc.text.cells[0][79] = {' ', 0xC7};  // blink bit set: the background is still red

    const Frame frame = Render();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 400);
    for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(CellLine(frame, 3, 32, line, Yellow), glyph[line]) << line;
    }
    EXPECT_EQ(frame.At(24, 32 + 1), Blue);
    EXPECT_EQ(frame.At(24, 32 + 15), Blue);
    EXPECT_EQ(frame.At(79 * 8 + 7, 15), Red);
    EXPECT_EQ(frame.At(0, 0), Black);
}

TEST_F(RenderTest, CursorShowsItsLinesWhenOnAndBlinking) {
    DrawGlyphOne({});
    Pc.text.cells[4][9] = {1, 0x47};
    Pc.text.cursorColumn = 10;
    Pc.text.cursorRow = 5;
    Pc.text.cursorStart = 13;
    Pc.text.cursorEnd = 14;
    const int top = 4 * 16;

    const Frame blinking = Render(true);
    for (int line = 0; line < 16; ++line) {
        const bool cursorLine = line == 13 || line == 14;
        EXPECT_EQ(CellLine(blinking, 9, top, line, LightGrey), cursorLine ? "########" : "........")
            << line;
    }
    EXPECT_EQ(blinking.At(72, top), Red);
    EXPECT_EQ(CellLine(Render(false), 9, top, 13, LightGrey), "........");

    Pc.text.cursorStart = 0x20 | 13;  // bit 5: cursor off
    EXPECT_EQ(CellLine(Render(true), 9, top, 13, LightGrey), "........");
}

TEST_F(RenderTest, RowHeightFollowsTheMaximumScanLineRegister) {
    // Given a glyph with a different pattern on each of its first lines, on every cell
    DrawGlyphOne({"#.......", ".#......", "..#.....", "...#....", "....#..."});
    for (auto& row : Pc.text.cells) {
        for (TextCell& cell : row) cell = {1, 0x07};
    }

    // When rows are 2 scan lines high
    SetMaxScanLine(1);
    Frame frame = Render();

    // Then each row shows only the top 2 glyph lines; row 2 starts at scan line 2; the 25 rows
    // end at scan line 50 and the rest of the screen is blank
    ASSERT_EQ(frame.height, 400);
    EXPECT_EQ(CellLine(frame, 0, 0, 0, LightGrey), "#.......");
    EXPECT_EQ(CellLine(frame, 0, 0, 1, LightGrey), ".#......");
    EXPECT_EQ(CellLine(frame, 0, 0, 2, LightGrey), "#.......");
    EXPECT_EQ(CellLine(frame, 0, 0, 3, LightGrey), ".#......");
    EXPECT_EQ(CellLine(frame, 5, 0, 48, LightGrey), "#.......");
    for (int scanLine = 50; scanLine < 400; ++scanLine) {
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(frame.At(x, scanLine), Black) << x << "," << scanLine;
    }

    // Rows taller than the glyphs: blank below the glyph, and only the rows that fit are shown
    SetMaxScanLine(31);
    frame = Render();
    EXPECT_EQ(CellLine(frame, 0, 32, 0, LightGrey), "#.......");
    EXPECT_EQ(CellLine(frame, 0, 32, 20, LightGrey), "........");
    EXPECT_EQ(CellLine(frame, 0, 384, 4, LightGrey), "....#...");
}

TEST_F(RenderTest, FontLoadAndModeSetRestoreSixteenLineRows) {
    SetMaxScanLine(1);
    uint8_t table[16] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                         0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    LoadTextFont(table, 1, 'Q', 16, 0);
    Pc.text.cells[1][0] = {'Q', 0x07};
    Frame frame = Render();
    EXPECT_EQ(CellLine(frame, 0, 16, 0, LightGrey), "########");
    EXPECT_EQ(CellLine(frame, 0, 16, 7, LightGrey), "#......#");
    EXPECT_EQ(CellLine(frame, 0, 16, 15, LightGrey), "########");

    SetMaxScanLine(1);
    SetTextMode(3);
    EXPECT_EQ(Pc.text.maxScanLine, 15);
    EXPECT_EQ(Pc.text.glyphHeight, 16);
}

TEST_F(RenderTest, ScreenshotPngReadsBackAsTheRenderedPixels) {
    // Given a graphics screen with a picture in every colour
    StartGraphicsScreen();
    for (int y = 0; y < 480; ++y) {
        SetDrawColour(y % 16);
        DrawLine(0, y, 639, 479 - y);
    }
    TempDir dir;
    const std::string png = dir.path() + "/screen.png";

    // When it is saved and read back
    std::string error;
    ASSERT_TRUE(SaveScreenPng(png.c_str(), error)) << error;
    RgbPicture back;
    ASSERT_TRUE(ReadPngPixels(png, back));

    // Then the picture has the screen's size and exactly its pixels
    const Frame frame = Render();
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
    EXPECT_TRUE(back.rgb == frame.rgb);

    // A text screen is saved at its own size
    ResetMachine();
    ASSERT_TRUE(SaveScreenPng(png.c_str(), error)) << error;
    ASSERT_TRUE(ReadPngPixels(png, back));
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 400);
}

TEST_F(RenderTest, ScreenshotToAnUnwritablePlaceFails) {
    std::string error;
    EXPECT_FALSE(SaveScreenPng("/nonexistent-folder/screen.png", error));
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
