// SelectionLoop.cpp — the area selection on the picture: a crosshair pointer, a free rectangle or
// the 131x64 frame, all drawn by XOR over the picture and erased by drawing them again.
#include "main/SelectionLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "grob/Grob.h"
#include "main/BuildTexts.h"
#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "platform/ScreenServices.h"

namespace {

constexpr int LastPointerRow = 459;
constexpr int LastFrameLeft = ScreenWidth - FrameWidth;  // 509: the frame then ends at column 639
constexpr int LastFrameTop = 460 - FrameHeight;          // 396: the frame then ends at row 459
constexpr int OffsetStep = 10;
constexpr int DrawingColour = 15;
constexpr int StatusTop = 460;
constexpr int StatusBottom = 480;
constexpr int StatusLineRight = 280;  // the status line stands left of it
constexpr int PromptRight = 500;      // the status line and the prompt stand left of it
constexpr int StatusTextX = 10;
constexpr int PromptX = 300;
constexpr int StatusTextY = 470;
constexpr uint8_t LowerCaseDistance = 32;  // "o" and "y" are their capitals + 32

struct MouseState {
    int16_t mouseX = 0;    // pointer column as the driver reports it
    int16_t mouseY = 0;    // driver row + verticalOffset, within 0..459
    uint16_t buttons = 0;  // the driver's button word: bit 0 left, bit 1 right
    bool held = false;     // exactly one of the two buttons is down
    int16_t drawnX = 0;    // where the crosshair, rectangle or frame was last drawn
    int16_t drawnY = 0;
    int16_t verticalOffset = 0;  // rows added to the driver's row, steps of 10
};

MouseState CurrentMouse;
uint8_t LastKey = 0;

void ReadMouse() {
    uint16_t buttonWord = 0;
    int16_t column = 0;
    int16_t row = 0;
    MouseStatus(buttonWord, column, row);
    CurrentMouse.mouseX = column;
    // Clamped at 0 too, so that a negative offset never lets a selection reach above the screen.
    CurrentMouse.mouseY =
        static_cast<int16_t>(std::clamp(row + CurrentMouse.verticalOffset, 0, LastPointerRow));
    CurrentMouse.buttons = buttonWord;
    const uint8_t lowByte = static_cast<uint8_t>(buttonWord & 0xFF);
    CurrentMouse.held = lowByte == 1 || lowByte == 2;
}

void DrawCrosshairColumn(int x) {
    DrawLine(x, 0, x, LastPointerRow);
}
void DrawCrosshairRow(int y) {
    DrawLine(0, y, ScreenWidth - 1, y);
}

void DrawCrosshair(int x, int y) {
    DrawCrosshairColumn(x);
    DrawCrosshairRow(y);
}

void DrawFrame(int x, int y) {
    DrawRectangle(x, y, x + FrameWidth - 1, y + FrameHeight - 1);
}

void ShowSelectionSize() {
    SetSolidFill(0);
    FillBar(0, StatusTop, StatusLineRight, StatusBottom);
    const int width = std::abs(CurrentMouse.mouseX - CurrentSelection.anchorX) + 1;
    const int height = std::abs(CurrentMouse.mouseY - CurrentSelection.anchorY) + 1;
    SetDrawColour(DrawingColour);
    DrawText(StatusTextX, StatusTextY, SelectionSizeText(width, height));
}

// One step of the pointer: only the line whose coordinate changed is redrawn.
void TrackCrosshair() {
    ReadMouse();
    if (CurrentMouse.mouseX != CurrentMouse.drawnX) {
        DrawCrosshairColumn(CurrentMouse.drawnX);
        DrawCrosshairColumn(CurrentMouse.mouseX);
    }
    if (CurrentMouse.mouseY != CurrentMouse.drawnY) {
        DrawCrosshairRow(CurrentMouse.drawnY);
        DrawCrosshairRow(CurrentMouse.mouseY);
    }
    CurrentMouse.drawnX = CurrentMouse.mouseX;
    CurrentMouse.drawnY = CurrentMouse.mouseY;
}

// One step of the free rectangle from the anchor to the pointer.
void DragRectangle() {
    ReadMouse();
    if (CurrentMouse.mouseX != CurrentMouse.drawnX || CurrentMouse.mouseY != CurrentMouse.drawnY) {
        const Selection& s = CurrentSelection;
        DrawRectangle(s.anchorX, s.anchorY, CurrentMouse.drawnX, CurrentMouse.drawnY);
        DrawRectangle(s.anchorX, s.anchorY, CurrentMouse.mouseX, CurrentMouse.mouseY);
        ShowSelectionSize();
    }
    CurrentMouse.drawnX = CurrentMouse.mouseX;
    CurrentMouse.drawnY = CurrentMouse.mouseY;
}

// One step of the frame, kept inside the picture area.
void MoveFrame() {
    ReadMouse();
    if (CurrentMouse.mouseX > LastFrameLeft) CurrentMouse.mouseX = LastFrameLeft;
    if (CurrentMouse.mouseY > LastFrameTop) CurrentMouse.mouseY = LastFrameTop;
    if (CurrentMouse.mouseX != CurrentMouse.drawnX || CurrentMouse.mouseY != CurrentMouse.drawnY) {
        DrawFrame(CurrentMouse.drawnX, CurrentMouse.drawnY);
        DrawFrame(CurrentMouse.mouseX, CurrentMouse.mouseY);
        CurrentSelection.anchorX = static_cast<int16_t>(CurrentMouse.mouseX + FrameWidth - 1);
        CurrentSelection.anchorY = static_cast<int16_t>(CurrentMouse.mouseY + FrameHeight - 1);
        ShowSelectionSize();
    }
    CurrentMouse.drawnX = CurrentMouse.mouseX;
    CurrentMouse.drawnY = CurrentMouse.mouseY;
}

// Asks for the build's yes key; the prompt and the status line are removed afterwards.
bool ConfirmSelection() {
    DrawText(PromptX, StatusTextY, BuildText.confirmPrompt);
    const uint8_t key = ReadKeyCode();
    const bool yes = key == BuildText.yesKey || key == BuildText.yesKey + LowerCaseDistance;
    SetSolidFill(0);
    FillBar(0, StatusTop, PromptRight, StatusBottom);
    return yes;
}

void EraseOutline() {
    DrawRectangle(CurrentSelection.anchorX, CurrentSelection.anchorY, CurrentMouse.mouseX,
                  CurrentMouse.mouseY);
}

void ClearStatusArea() {
    SetSolidFill(0);
    FillBar(0, StatusTop, ScreenWidth, StatusBottom);
}

// Half-way quotients go to the even neighbour; the quotient is exact (4096 is a power of two).
long RoundHalfToEven(double value) {
    const double below = std::floor(value);
    const double rest = value - below;
    long result = static_cast<long>(below);
    if (rest > 0.5 || (rest == 0.5 && result % 2 != 0)) ++result;
    return result;
}

}  // namespace

std::string SelectionSizeText(int width, int height) {
    // One hex digit per four pixels, 1024 bytes to the kilobyte.
    long kilobytes = RoundHalfToEven(width * 1.0 * height / 4096.0);
    if (FourGreyMode) kilobytes *= 2;
    return "x -> " + std::to_string(width) + "  y-> " + std::to_string(height) +
           BuildText.sizeLabel + std::to_string(kilobytes) + " Ko";
}

// Each step: the crosshair until one button alone is down (or a key), then the rectangle or the
// frame until it is released, the prompt, and the keys that came meanwhile. After a written file
// the loop ends, unless keys typed ahead of the answer say otherwise: the last of them counts.
void SelectionLoop() {
    SetXorLines();
    ClearStatusArea();
    CurrentMouse.verticalOffset = 0;
    bool done = false;
    SetTextAlignment(HorizontalAlign::Left, VerticalAlign::Centre);
    SetDrawColour(DrawingColour);

    Selection& s = CurrentSelection;
    do {
        LastKey = 0;
        ReadMouse();
        DrawCrosshair(CurrentMouse.mouseX, CurrentMouse.mouseY);
        CurrentMouse.drawnX = CurrentMouse.mouseX;
        CurrentMouse.drawnY = CurrentMouse.mouseY;
        do {
            TrackCrosshair();
        } while (!CurrentMouse.held && !KeyWaiting());
        DrawCrosshair(CurrentMouse.mouseX, CurrentMouse.mouseY);
        s.anchorX = CurrentMouse.mouseX;
        s.anchorY = CurrentMouse.mouseY;

        if (CurrentMouse.buttons == 1) {
            ShowSelectionSize();
            do {
                DragRectangle();
            } while (CurrentMouse.held && !KeyWaiting());
            s.cornerX = CurrentMouse.mouseX;
            s.cornerY = CurrentMouse.mouseY;
        } else {
            s.anchorX = static_cast<int16_t>(CurrentMouse.mouseX + FrameWidth - 1);
            s.anchorY = static_cast<int16_t>(CurrentMouse.mouseY + FrameHeight - 1);
            ShowSelectionSize();
            // The first frame stands where the pointer is; the first MoveFrame applies the limits.
            ReadMouse();
            CurrentMouse.drawnX = CurrentMouse.mouseX;
            CurrentMouse.drawnY = CurrentMouse.mouseY;
            DrawFrame(CurrentMouse.mouseX, CurrentMouse.mouseY);
            do {
                MoveFrame();
            } while (CurrentMouse.held && !KeyWaiting());
            s.anchorX = static_cast<int16_t>(CurrentMouse.mouseX + FrameWidth - 1);
            s.anchorY = static_cast<int16_t>(CurrentMouse.mouseY + FrameHeight - 1);
            s.cornerX = CurrentMouse.mouseX;
            s.cornerY = CurrentMouse.mouseY;
        }

        // A key that ended the figure skips the prompt; the outline goes before the writer reads.
        if (KeyWaiting()) {
            EraseOutline();
        } else if (ConfirmSelection()) {
            EraseOutline();
            WriteGrobFile();
            LastKey = KeyCode::Esc;
        } else {
            EraseOutline();
        }
        ClearStatusArea();

        while (KeyWaiting()) LastKey = ReadKeyCode();
        done = LastKey == KeyCode::Esc;
        do {
            ReadMouse();
        } while (CurrentMouse.held);

        const int step = LastKey == KeyCode::Plus    ? OffsetStep
                         : LastKey == KeyCode::Minus ? -OffsetStep
                                                     : 0;
        CurrentMouse.verticalOffset = static_cast<int16_t>(
            std::clamp(CurrentMouse.verticalOffset + step, INT16_MIN, INT16_MAX));
    } while (!done);
}
