// console_tests.cpp — the text console: output with wrap and scroll, colours, cursor, line input,
// the I/O test of console output, font and scan-line services, the terminal copy of the screen and
// the keyboard codes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Machine.h"
#include "platform/ScreenServices.h"
#include "platform/private/Devices.h"

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMachine(); }

    // Row 1..25 as its 80 code page 437 characters.
    static std::string Row(int row) {
        std::string text;
        for (const TextCell& cell : Pc.text.cells[row - 1])
            text += static_cast<char>(cell.character);
        return text;
    }
    // Row 1..25 without its trailing blanks.
    static std::string RowText(int row) {
        std::string text = Row(row);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    static uint8_t AttributeAt(int column, int row) {
        return Pc.text.cells[row - 1][column - 1].attribute;
    }
    static void Cursor(int column, int row) {
        EXPECT_EQ(TextCursorColumn(), column);
        EXPECT_EQ(TextCursorRow(), row);
    }
    // Queues keys for the next reads: characters, and 0 for "a key without a character" (Up).
    static void KeyCodes(const std::vector<int>& codes) {
        for (int code : codes) {
            if (code == 0) {
                KeyboardAddKey(KeyCode::ExtendedKey, KeyCode::Up);
            } else {
                KeyboardAddKey(static_cast<uint8_t>(code), 0);
            }
        }
    }
    static void Keys(const std::string& text) {
        for (char c : text) KeyboardAddKey(static_cast<uint8_t>(c), 0);
    }
};

TEST_F(ConsoleTest, OutputWrapsAfterColumn80AndScrollsBelowRow25) {
    // Given a line on row 1, text on row 2 and the cursor near the bottom right in yellow on blue
    WriteText("first line");
    MoveTextCursor(1, 2);
    WriteText("second line");
    Pc.text.attribute = 0x17;
    SetTextColour(14);
    MoveTextCursor(79, 25);
    // When three characters are written
    WriteText("ABC");
    // Then A and B filled row 25, which scrolled up to row 24, and C begins the new row 25
    EXPECT_EQ(RowText(1), "second line");
    EXPECT_EQ(Row(24).substr(78), "AB");
    EXPECT_EQ(RowText(25), "C");
    Cursor(2, 25);
    EXPECT_EQ(AttributeAt(79, 24), 0x1E);
    EXPECT_EQ(AttributeAt(80, 24), 0x1E);
    EXPECT_EQ(AttributeAt(1, 25), 0x1E);
    EXPECT_EQ(AttributeAt(40, 25), 0x1E);  // the new row is blank in the current attribute
    EXPECT_EQ(AttributeAt(40, 23), 0x07);  // older rows keep theirs
}

TEST_F(ConsoleTest, CursorMovesOnAsSoonAsColumn80IsWritten) {
    WriteText(std::string(80, '='));
    Cursor(1, 2);
    MoveTextCursor(1, 25);
    WriteText(std::string(80, '-'));
    Cursor(1, 25);
    EXPECT_EQ(RowText(24), std::string(80, '-'));
    EXPECT_EQ(RowText(25), "");
}

TEST_F(ConsoleTest, ControlCharactersActAsOnTheDosConsole) {
    struct Case {
        std::string text;
        std::string row1;
        std::string row2;
        int column;
        int row;
    };
    const std::vector<Case> cases = {
        {"AB\bC", "AC", "", 3, 1},
        {"\bA", "A", "", 2, 1},  // backspace stops at column 1
        {"ABC\rX", "XBC", "", 2, 1},
        {"AB\nC", "AB", "  C", 4, 2},                // line feed keeps the column
        {"A\aB", "AB", "", 3, 1},                    // the bell shows nothing
        {"\x01\x1B\x7F", "\x01\x1B\x7F", "", 4, 1},  // other codes are glyphs
    };
    for (const Case& c : cases) {
        ResetMachine();
        WriteText(c.text);
        EXPECT_EQ(RowText(1), c.row1) << c.text;
        EXPECT_EQ(RowText(2), c.row2) << c.text;
        Cursor(c.column, c.row);
    }
    // A line feed on row 25 scrolls
    MoveTextCursor(5, 25);
    WriteText("x\n");
    EXPECT_EQ(RowText(24), "    x");
    Cursor(6, 25);
}

TEST_F(ConsoleTest, EndTextLineIsCarriageReturnAndLineFeed) {
    WriteText("one");
    EndTextLine();
    Cursor(1, 2);
    MoveTextCursor(10, 25);
    EndTextLine();
    Cursor(1, 25);
    EXPECT_EQ(RowText(1), "");  // scrolled off
}

TEST_F(ConsoleTest, MoveTextCursorOutsideTheScreenIsIgnored) {
    MoveTextCursor(10, 5);
    const int outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}, {100, 100}};
    for (const auto& place : outside) {
        MoveTextCursor(place[0], place[1]);
        Cursor(10, 5);
    }
    MoveTextCursor(80, 25);
    Cursor(80, 25);
}

TEST_F(ConsoleTest, ColourChangesForegroundOnlyAndClearUsesTheAttribute) {
    Pc.text.attribute = 0x4F;
    SetTextColour(2);
    EXPECT_EQ(Pc.text.attribute, 0x42);
    WriteText("x");
    ClearTextScreen();
    Cursor(1, 1);
    EXPECT_EQ(Row(1), std::string(80, ' '));
    EXPECT_EQ(AttributeAt(1, 1), 0x42);
    EXPECT_EQ(AttributeAt(80, 25), 0x42);
}

TEST_F(ConsoleTest, DirectAndBiosOutputShowTheSame) {
    auto write = [] {
        SetTextColour(11);
        MoveTextCursor(75, 24);
        WriteText("bios or direct\r\n\x01!");
    };
    write();
    TextScreen direct = Pc.text;
    EXPECT_EQ(direct.biosCharacters, 0u);

    ResetMachine();
    SetDirectTextOutput(false);
    write();
    EXPECT_EQ(std::memcmp(Pc.text.cells, direct.cells, sizeof direct.cells), 0);
    EXPECT_EQ(Pc.text.cursorColumn, direct.cursorColumn);
    EXPECT_EQ(Pc.text.cursorRow, direct.cursorRow);
    EXPECT_EQ(Pc.text.biosCharacters, 16u);  // every glyph written, not CR and LF
}

TEST_F(ConsoleTest, LineInputStopsAt126Characters) {
    Keys(std::string(130, 'x'));
    KeyCodes({KeyCode::Enter});
    MoveTextCursor(1, 3);
    EXPECT_EQ(ReadTextLine(), std::string(126, 'x'));
    EXPECT_EQ(RowText(3), std::string(80, 'x'));
    EXPECT_EQ(RowText(4), std::string(46, 'x'));
    Cursor(1, 5);
}

TEST_F(ConsoleTest, LineInputEditsWithBackspaceAndEsc) {
    // Given typing with corrections, an Up key, Ctrl-A and Tab among the keys
    Keys("ab");
    KeyCodes({KeyCode::Backspace});
    Keys("c");
    KeyCodes({KeyCode::ExtendedKey, 1, KeyCode::Esc});
    Keys("xy");
    KeyCodes({KeyCode::Tab, KeyCode::Backspace});
    Keys("z");
    KeyCodes({KeyCode::Enter});
    MoveTextCursor(5, 10);
    SetTextColour(12);
    // When the line is read
    std::string line = ReadTextLine();
    // Then only what survived the edits is returned and shown, in the current colour
    EXPECT_EQ(line, "xz");
    EXPECT_EQ(RowText(10), "    xz");
    EXPECT_EQ(AttributeAt(5, 10), 0x0C);
    EXPECT_EQ(AttributeAt(6, 10), 0x0C);
    Cursor(1, 11);
    EXPECT_TRUE(Pc.keyboard.codes.empty());
}

TEST_F(ConsoleTest, LineInputEchoWrapsAndBackspaceCrossesTheWrap) {
    Keys("0123456789");
    KeyCodes({KeyCode::Backspace, KeyCode::Backspace, KeyCode::Backspace, KeyCode::Backspace,
              KeyCode::Backspace});
    KeyCodes({KeyCode::Enter});
    MoveTextCursor(75, 3);
    EXPECT_EQ(ReadTextLine(), "01234");
    EXPECT_EQ(Row(3).substr(74), "01234 ");
    EXPECT_EQ(RowText(4), "");
    Cursor(1, 4);
}

TEST_F(ConsoleTest, LineInputEscClearsAWrappedLine) {
    Keys("abcdefgh");
    KeyCodes({KeyCode::Esc});
    Keys("Q");
    KeyCodes({KeyCode::Enter});
    MoveTextCursor(77, 2);
    EXPECT_EQ(ReadTextLine(), "Q");
    EXPECT_EQ(Row(2).substr(76), "Q   ");
    EXPECT_EQ(RowText(3), "");
}

TEST_F(ConsoleTest, EnterOnRow25Scrolls) {
    Keys("hi");
    KeyCodes({KeyCode::Enter});
    MoveTextCursor(1, 25);
    EXPECT_EQ(ReadTextLine(), "hi");
    EXPECT_EQ(RowText(24), "hi");
    EXPECT_EQ(RowText(25), "");
    Cursor(1, 25);
}

TEST_F(ConsoleTest, BackspaceOnAnEmptyLineDoesNothing) {
    WriteText("> ");
    KeyCodes({KeyCode::Backspace, KeyCode::Backspace});
    KeyCodes({KeyCode::Enter});
    EXPECT_EQ(ReadTextLine(), "");
    EXPECT_EQ(RowText(1), ">");
    Cursor(1, 2);
}

TEST_F(ConsoleTest, PendingIoCodeEndsConsoleOperationsWithTheReport) {
    const std::vector<std::function<void()>> operations = {
        [] { WriteText("hello"); },
        [] { EndTextLine(); },
        [] { ReadTextLine(); },
    };
    for (const auto& operation : operations) {
        // Given a failed change of directory left pending
        ResetMachine();
        Keys("typed\r");
        MoveTextCursor(1, 5);
        SetIoError(IoCode::PathNotFound);
        // When the console is used, then nothing is written and the report ends the program
        try {
            operation();
            ADD_FAILURE() << "the program went on";
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.code, 3);
            EXPECT_EQ(exit.report.rfind("Runtime error 3 at console_tests.cpp:", 0), 0u)
                << exit.report;
            EXPECT_EQ(RowText(5), exit.report);
        }
        EXPECT_EQ(Pc.ioResult, 0);
        EXPECT_EQ(Pc.input.events.size(), 6u);  // no key was read
        Cursor(1, 6);
    }
}

TEST_F(ConsoleTest, AFailureReportOnTheGraphicsScreenStandsOnTheTextScreen) {
    for (bool graphics : {false, true}) {
        SCOPED_TRACE(graphics ? "graphics on" : "text mode");
        // Given a screen with something on it
        ResetMachine();
        WriteText("typed");
        EndTextLine();
        if (graphics) StartGraphics(0, 0, "");
        // When the standard report ends the program
        try {
            IoFailureReport(IoCode::ShortWrite);
            ADD_FAILURE() << "the program went on";
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.code, 101);
            // Then the report can be read on the text screen, at the top after graphics
            EXPECT_FALSE(Pc.vga.graphicsOn);
            EXPECT_EQ(TextScreenAsUtf8(), (graphics ? "" : "typed\n") + exit.report + "\n");
            // and the terminal keeps what it kept before: nothing of a graphics screen
            EXPECT_EQ(TerminalTextAtEnd(), graphics ? "" : TextScreenAsUtf8());
            EXPECT_EQ(Pc.consoleLog, exit.report + "\n");
        }
    }
}

TEST_F(ConsoleTest, BreakDuringOutputEndsWithCaretC) {
    RequestBreak();
    try {
        WriteText("never");
        ADD_FAILURE() << "the program went on";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 255);
    }
    EXPECT_EQ(TextScreenAsUtf8(), "^C\n");
}

TEST_F(ConsoleTest, FontLoadAndModeSetRestoreTheRowHeight) {
    // Given rows squeezed to 2 scan lines
    SetMaxScanLine(1);
    EXPECT_EQ(Pc.text.maxScanLine, 1);
    // When a 16-line font is loaded, then rows are 16 lines again
    uint8_t glyphs16[2][16] = {};
    std::memset(glyphs16, 0x81, sizeof glyphs16);
    LoadTextFont(&glyphs16[0][0], 2, 'A', 16, 0);
    EXPECT_EQ(Pc.text.maxScanLine, 15);
    EXPECT_EQ(Pc.text.glyphHeight, 16);
    EXPECT_EQ(Pc.text.font['A'][0], 0x81);
    EXPECT_EQ(Pc.text.font['B'][15], 0x81);
    EXPECT_EQ(std::memcmp(Pc.text.font['C'], StandardFont8x16['C'], 16), 0);

    // When an 8-line font is loaded, then the height follows it
    uint8_t glyphs8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    LoadTextFont(glyphs8, 1, 0xFE, 8, 0);
    EXPECT_EQ(Pc.text.glyphHeight, 8);
    EXPECT_EQ(Pc.text.maxScanLine, 7);
    EXPECT_EQ(Pc.text.font[0xFE][7], 8);

    // When the mode is set, then the standard font and height come back
    SetMaxScanLine(0xE3);  // the whole byte is stored
    EXPECT_EQ(Pc.text.maxScanLine, 0xE3);
    SetTextMode(3);
    EXPECT_EQ(Pc.text.maxScanLine, 15);
    EXPECT_EQ(Pc.text.glyphHeight, 16);
    EXPECT_EQ(std::memcmp(Pc.text.font['A'], StandardFont8x16['A'], 16), 0);
    EXPECT_EQ(std::memcmp(Pc.text.font[0xFE], StandardFont8x16[0xFE], 16), 0);
}

TEST_F(ConsoleTest, FontLoadWithBadArgumentsOrAnotherBlockChangesNothing) {
    uint8_t table[256 * 16];
    std::memset(table, 0xAA, sizeof table);
    struct Case {
        const uint8_t* table;
        int count;
        int first;
        int bytesPerGlyph;
        int block;
    };
    const std::vector<Case> cases = {
        {table, 1, 0, 16, 1},  // font block 1 is not shown
        {table, 1, 0, 16, 8},  // no such block
        {nullptr, 1, 0, 16, 0}, {table, 0, 0, 16, 0}, {table, 2, 255, 16, 0},  // past the last code
        {table, 1, -1, 16, 0},  {table, 1, 0, 0, 0},  {table, 1, 0, 33, 0},
    };
    SetMaxScanLine(3);
    const TextScreen before = Pc.text;
    for (const Case& c : cases) {
        LoadTextFont(c.table, c.count, c.first, c.bytesPerGlyph, c.block);
        EXPECT_EQ(std::memcmp(Pc.text.font, before.font, sizeof before.font), 0) << c.first;
        EXPECT_EQ(Pc.text.glyphHeight, 16);
        EXPECT_EQ(Pc.text.maxScanLine, 3);
    }
}

TEST_F(ConsoleTest, ModeSetLeavesGraphicsAndRestoresTheStandardScreen) {
    // Given a console started on a screen whose cursor cell is white on blue
    Pc.text.cells[0][0].attribute = 0x1F;
    ConsoleStartup();
    EXPECT_EQ(Pc.text.normalAttribute, 0x1F);
    EXPECT_EQ(Pc.text.attribute, 0x1F);
    // and a changed screen: text, colour, hidden cursor, BIOS output, graphics on
    WriteText("something");
    SetTextColour(4);
    SetCursorShape(0x20, 0);
    SetDirectTextOutput(false);
    Pc.vga.graphicsOn = true;
    // When mode 7 is asked for, then mode 3 comes, as after power-on, in the normal attribute
    SetTextMode(7);
    EXPECT_FALSE(Pc.vga.graphicsOn);
    EXPECT_EQ(Pc.text.mode, 3);
    EXPECT_EQ(RowText(1), "");
    EXPECT_EQ(AttributeAt(1, 1), 0x07);
    EXPECT_EQ(AttributeAt(80, 25), 0x07);
    Cursor(1, 1);
    EXPECT_EQ(Pc.text.attribute, 0x1F);
    EXPECT_EQ(Pc.text.cursorStart, 13);
    EXPECT_EQ(Pc.text.cursorEnd, 14);
    EXPECT_TRUE(Pc.text.directOutput);
}

TEST_F(ConsoleTest, ConsoleStartupSetsMode3OnlyWhenNotInText) {
    WriteText("kept");
    ConsoleStartup();
    EXPECT_EQ(RowText(1), "kept");
    Pc.vga.graphicsOn = true;
    ConsoleStartup();
    EXPECT_FALSE(Pc.vga.graphicsOn);
    EXPECT_EQ(RowText(1), "");
}

TEST_F(ConsoleTest, PowerOnStateIsTheStandardTextScreen) {
    Pc.text.cells[3][3] = TextCell{'x', 0x4E};
    Pc.text.maxScanLine = 2;
    ResetMachine();
    EXPECT_EQ(Pc.text.mode, 3);
    EXPECT_EQ(Pc.text.cells[3][3].character, ' ');
    EXPECT_EQ(Pc.text.cells[3][3].attribute, 0x07);
    EXPECT_EQ(Pc.text.maxScanLine, 15);
    EXPECT_EQ(Pc.text.glyphHeight, 16);
    EXPECT_EQ(Pc.text.cursorStart, 13);
    EXPECT_EQ(Pc.text.cursorEnd, 14);
    EXPECT_EQ(Pc.text.normalAttribute, 0x07);
    EXPECT_TRUE(Pc.text.directOutput);
    EXPECT_EQ(std::memcmp(Pc.text.font[0xC9], StandardFont8x16[0xC9], 16), 0);
}

TEST_F(ConsoleTest, ScreenCopyDropsTrailingBlanksAndEmptyRows) {
    WriteText("  caf\x82 \x01  ");
    MoveTextCursor(1, 3);
    WriteText(std::string("\xC9\xCD\xBB\0x", 5));
    EXPECT_EQ(TextScreenAsUtf8(), "  café ☺\n\n╔═╗ x\n");
    ClearTextScreen();
    EXPECT_EQ(TextScreenAsUtf8(), "");
    WriteText("on graphics");
    Pc.vga.graphicsOn = true;
    EXPECT_EQ(TextScreenAsUtf8(), "");
}

TEST_F(ConsoleTest, ScreenCopyKeepsOnlyTheRowsThatFitThe400ScanLines) {
    for (int row = 1; row <= 25; ++row) {
        MoveTextCursor(1, row);
        WriteText(std::to_string(row));
    }
    SetMaxScanLine(31);  // 32 lines a row: rows 1 to 13 reach into the 400 lines
    std::string screen = TextScreenAsUtf8();
    EXPECT_EQ(screen.substr(screen.size() - 7), "\n12\n13\n");
    SetMaxScanLine(1);
    screen = TextScreenAsUtf8();
    EXPECT_EQ(screen.substr(screen.size() - 7), "\n24\n25\n");
}

TEST_F(ConsoleTest, EveryVisibleChangeMarksTheScreen) {
    uint8_t glyph[16] = {};
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"WriteText", [] { WriteText("a"); }},
        {"EndTextLine", [] { EndTextLine(); }},
        {"MoveTextCursor", [] { MoveTextCursor(3, 3); }},
        {"ClearTextScreen", [] { ClearTextScreen(); }},
        {"SetTextMode", [] { SetTextMode(3); }},
        {"SetMaxScanLine", [] { SetMaxScanLine(7); }},
        {"LoadTextFont", [&] { LoadTextFont(glyph, 1, 'a', 16, 0); }},
        {"SetCursorShape", [] { SetCursorShape(0x20, 0); }},
        {"ReadTextLine",
         [] {
             KeyboardAddKey('k', 0);
             KeyboardAddKey(KeyCode::Enter, 0);
             ReadTextLine();
         }},
    };
    for (const auto& [name, change] : changes) {
        uint64_t version = Pc.screenVersion;
        change();
        EXPECT_GT(Pc.screenVersion, version) << name;
    }
}

TEST_F(ConsoleTest, UpperCaseCharChangesOnlyLetters) {
    const int cases[][2] = {{'a', 'A'}, {'z', 'Z'}, {'m', 'M'},   {'A', 'A'},   {'`', '`'},
                            {'{', '{'}, {'1', '1'}, {0x82, 0x82}, {0x84, 0x84}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(UpperCaseChar(static_cast<uint8_t>(c[0])), c[1]) << c[0];
}

TEST_F(ConsoleTest, KeyWithoutCharacterGivesZeroThenScanCode) {
    KeyboardAddKey(KeyCode::ExtendedKey, KeyCode::Up);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKeyCode(), 0);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKeyCode(), KeyCode::Up);
    EXPECT_FALSE(KeyWaiting());
}

}  // namespace
