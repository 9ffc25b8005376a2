// TextConsole.cpp — the 80x25 text screen as the console: mode set, colours, cursor, output with
// wrap and scroll, line input, the video BIOS font and cursor services and CRT register 9.
#include <cstring>
#include <string>

#include "platform/Machine.h"
#include "platform/private/Devices.h"
#include "platform/screen/CodePage437.h"

namespace {

constexpr int StandardGlyphHeight = 16;
constexpr int LineInputLimit = 126;

void LoadStandardFont() {
    std::memset(Pc.text.font, 0, sizeof Pc.text.font);
    for (int code = 0; code < 256; ++code) {
        std::memcpy(Pc.text.font[code], StandardFont8x16[code], StandardGlyphHeight);
    }
    Pc.text.glyphHeight = StandardGlyphHeight;
    Pc.text.maxScanLine = StandardGlyphHeight - 1;
}

void FillScreen(uint8_t attribute) {
    for (auto& row : Pc.text.cells) {
        for (TextCell& cell : row) cell = TextCell{' ', attribute};
    }
}

void ScrollUp() {
    MarkScreenChanged(0, 0, TextColumns * TextCellWidth, TextScreenHeight);
    std::memmove(&Pc.text.cells[0], &Pc.text.cells[1], sizeof(Pc.text.cells[0]) * (TextRows - 1));
    for (TextCell& cell : Pc.text.cells[TextRows - 1]) cell = TextCell{' ', Pc.text.attribute};
}

void LineFeed() {
    if (Pc.text.cursorRow < TextRows) {
        ++Pc.text.cursorRow;
    } else {
        ScrollUp();
    }
}

// One character at the cursor, as DOS's console output treats it: CR, LF, BS and BEL act, every
// other code is a glyph. The cursor never rests past column 80: it wraps as soon as the last column
// is written, scrolling when that was row 25.
void PutCharacter(uint8_t c) {
    TextScreen& text = Pc.text;
    if (c == 7) return;  // the bell sounds; nothing to show
    // The cell the cursor leaves (and may write) and the one it ends on both change.
    MarkTextCellChanged(text.cursorColumn, text.cursorRow);
    switch (c) {
        case 13:
            text.cursorColumn = 1;
            MarkTextCellChanged(text.cursorColumn, text.cursorRow);
            return;
        case 10:
            LineFeed();
            MarkTextCellChanged(text.cursorColumn, text.cursorRow);
            return;
        case 8:
            if (text.cursorColumn > 1) --text.cursorColumn;
            MarkTextCellChanged(text.cursorColumn, text.cursorRow);
            return;
        default:
            break;
    }
    // Direct output stores the cell in video memory; the BIOS path (write character and attribute,
    // then move the cursor) stores the same cell, only slower.
    if (!text.directOutput) ++text.biosCharacters;
    text.cells[text.cursorRow - 1][text.cursorColumn - 1] = TextCell{c, text.attribute};
    if (++text.cursorColumn > TextColumns) {
        text.cursorColumn = 1;
        LineFeed();
    }
    MarkTextCellChanged(text.cursorColumn, text.cursorRow);
}

void PutText(std::string_view text) {
    for (char c : text) PutCharacter(static_cast<uint8_t>(c));
}

// Ctrl-Break is honoured on console output as on input.
void TestBeforeOutput(const CodeLocation& where) {
    CheckIo(where);
    HonourBreak();
}

// Backspace in line input: the cursor steps back, over a wrap to column 80 of the row above, and
// the cell it lands on is blanked.
void EraseLastEcho() {
    TextScreen& text = Pc.text;
    MarkTextCellChanged(text.cursorColumn, text.cursorRow);
    if (text.cursorColumn > 1) {
        --text.cursorColumn;
    } else if (text.cursorRow > 1) {
        text.cursorColumn = TextColumns;
        --text.cursorRow;
    } else {
        return;
    }
    text.cells[text.cursorRow - 1][text.cursorColumn - 1] = TextCell{' ', text.attribute};
    MarkTextCellChanged(text.cursorColumn, text.cursorRow);
}

bool IsBlank(uint8_t c) {
    return c == ' ' || c == 0x00 || c == 0xFF;
}

}  // namespace

void ResetTextDevice() {
    Pc.text = TextScreen{};
    FillScreen(0x07);
    LoadStandardFont();
    Pc.text.cursorStart = 13;
    Pc.text.cursorEnd = 14;
    ScreenChanged();
}

void ConsoleStartup() {
    if (Pc.vga.graphicsOn) SetTextMode(3);
    TextScreen& text = Pc.text;
    text.normalAttribute = text.cells[text.cursorRow - 1][text.cursorColumn - 1].attribute;
    text.attribute = text.normalAttribute;
    text.directOutput = true;
}

// Every mode the program may ask for is shown as mode 3, the only text mode of this screen.
void SetTextMode(int mode) {
    (void)mode;
    Pc.vga.graphicsOn = false;
    TextScreen& text = Pc.text;
    text.mode = 3;
    FillScreen(0x07);
    LoadStandardFont();
    text.cursorStart = 13;
    text.cursorEnd = 14;
    text.cursorColumn = 1;
    text.cursorRow = 1;
    text.attribute = text.normalAttribute;
    text.directOutput = true;
    ScreenChanged();
}

void ClearTextScreen() {
    FillScreen(Pc.text.attribute);
    Pc.text.cursorColumn = 1;
    Pc.text.cursorRow = 1;
    ScreenChanged();
}

void SetTextColour(int colour) {
    Pc.text.attribute = static_cast<uint8_t>((Pc.text.attribute & 0x70) | (colour & 0x0F));
}

void MoveTextCursor(int column, int row) {
    if (column < 1 || column > TextColumns || row < 1 || row > TextRows) return;
    MarkTextCellChanged(Pc.text.cursorColumn, Pc.text.cursorRow);
    Pc.text.cursorColumn = column;
    Pc.text.cursorRow = row;
    MarkTextCellChanged(column, row);
}

int TextCursorColumn() {
    return Pc.text.cursorColumn;
}

int TextCursorRow() {
    return Pc.text.cursorRow;
}

void WriteText(std::string_view text, CodeLocation where) {
    TestBeforeOutput(where);
    PutText(text);
}

void EndTextLine(CodeLocation where) {
    TestBeforeOutput(where);
    PutText("\r\n");
}

void ConsoleWriteRaw(std::string_view text) {
    PutText(text);
}

void ConsoleLineEndRaw() {
    PutText("\r\n");
}

void SetDirectTextOutput(bool on) {
    Pc.text.directOutput = on;
}

std::string ReadTextLine(CodeLocation where) {
    TestBeforeOutput(where);
    std::string line;
    while (true) {
        uint8_t code = ReadKeyCode();
        if (code == KeyCode::ExtendedKey) {
            ReadKeyCode();  // the scan code of a key without a character
            continue;
        }
        if (code == KeyCode::Enter) break;
        if (code == KeyCode::Backspace) {
            if (!line.empty()) {
                line.pop_back();
                EraseLastEcho();
            }
        } else if (code == KeyCode::Esc) {
            for (; !line.empty(); line.pop_back()) EraseLastEcho();
        } else if (code >= 32 && static_cast<int>(line.size()) < LineInputLimit) {
            line += static_cast<char>(code);
            PutCharacter(code);
        }
    }
    PutText("\r\n");
    return line;
}

void SetMaxScanLine(uint8_t k) {
    Pc.text.maxScanLine = k;
    ScreenChanged();
}

void LoadTextFont(const uint8_t* table, int count, int first, int bytesPerGlyph, int block) {
    if (table == nullptr || count < 1 || first < 0 || first + count > 256 || bytesPerGlyph < 1 ||
        bytesPerGlyph > 32 || block < 0 || block > 7) {
        return;
    }
    if (block != 0) return;  // a block that is not shown: nothing on screen changes
    TextScreen& text = Pc.text;
    for (int i = 0; i < count; ++i) {
        uint8_t* glyph = text.font[first + i];
        std::memset(glyph, 0, sizeof text.font[0]);
        std::memcpy(glyph, table + static_cast<std::size_t>(i) * bytesPerGlyph, bytesPerGlyph);
    }
    text.glyphHeight = bytesPerGlyph;
    text.maxScanLine = static_cast<uint8_t>(bytesPerGlyph - 1);
    ScreenChanged();
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
    Pc.text.cursorStart = startLine;
    Pc.text.cursorEnd = endLine;
    MarkTextCellChanged(Pc.text.cursorColumn, Pc.text.cursorRow);
}

// Only the rows that fit in the screen's 400 scan lines are shown; with the standard height all 25.
std::string TextScreenAsUtf8() {
    if (Pc.vga.graphicsOn) return {};
    const int rowHeight = (Pc.text.maxScanLine & 0x1F) + 1;
    int shownRows = (TextScreenHeight + rowHeight - 1) / rowHeight;
    if (shownRows > TextRows) shownRows = TextRows;
    std::string screen;
    std::size_t keep = 0;  // length of screen up to its last non-empty row
    for (int row = 0; row < shownRows; ++row) {
        const TextCell* cells = Pc.text.cells[row];
        int length = TextColumns;
        while (length > 0 && IsBlank(cells[length - 1].character)) --length;
        std::string bytes;
        for (int column = 0; column < length; ++column)
            bytes += static_cast<char>(cells[column].character);
        screen += Cp437ToUtf8(bytes);
        screen += '\n';
        if (length > 0) keep = screen.size();
    }
    screen.resize(keep);
    return screen;
}
