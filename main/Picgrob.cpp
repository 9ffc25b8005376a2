// Picgrob.cpp — the program from start-up to its end: title with zoom-in, the three questions of
// the dialogue, the picture on the graphics screen, the selection loop and the way back to text.
#include "main/Picgrob.h"

#include <string>

#include "loader/PcxLoader.h"
#include "main/BuildTexts.h"
#include "main/FileBrowser.h"
#include "main/ProgramState.h"
#include "main/SelectionLoop.h"
#include "main/Title.h"
#include "mouse/MouseCheck.h"
#include "platform/ScreenServices.h"

namespace {

constexpr int PictureNameColour = 14;
constexpr int GrobPromptColour = 3;
constexpr int GrobNameColour = 13;
constexpr int FourGreyPromptColour = 11;
constexpr int ZoomSteps = 15;
constexpr unsigned ZoomStepMilliseconds = 100;
constexpr std::size_t MaxNameLength = 255;

// The title grows from rows of one or two scan lines to full height, drawn through the BIOS.
void ShowTitleWithZoom() {
    SetTextMode(3);
    SetDirectTextOutput(false);
    LoadCustomFont();  // sets the height to 16, so the small height comes after it
    SetMaxScanLine(BuildText.titleStartScanLine);
    DrawTitle();
    for (uint8_t zoomStep = 1; zoomStep <= ZoomSteps; ++zoomStep) {
        WaitMilliseconds(ZoomStepMilliseconds);
        SetMaxScanLine(zoomStep);
    }
    SetDirectTextOutput(true);
}

// Rewrites name from inputColumn of the row above the cursor (where the typing ended), so the
// final form of the name stands where it was typed.
void WriteOverTypedName(int inputColumn, const std::string& name) {
    MoveTextCursor(inputColumn, TextCursorRow() - 1);
    WriteText(name);
    EndTextLine();
}

bool HasDot(const std::string& name) {
    return name.find('.') != std::string::npos;
}

// Appends the extension as far as the name's 255 characters allow.
void AppendExtension(std::string& name, const char* extension) {
    name = (name + extension).substr(0, MaxNameLength);
}

// The picture's name: typed, or picked in the browser on Enter alone; ".PCX" when it has no dot.
void AskPictureName() {
    SetTextColour(PictureNameColour);
    PcxFileName.clear();
    const int inputColumn = TextCursorColumn();
    while (PcxFileName.empty()) {
        PcxFileName = ReadTextLine();
        if (PcxFileName.empty()) {
            PcxFileName = BrowsePcxFile();
            // The browser leaves plain text mode 3: the title comes back without zoom-in.
            ClearTextScreen();
            LoadCustomFont();
            DrawTitle();
            SetTextColour(PictureNameColour);
            if (!PcxFileName.empty()) {
                WriteText(PcxFileName);
                EndTextLine();
            }
        }
    }
    if (!HasDot(PcxFileName)) AppendExtension(PcxFileName, ".PCX");
    WriteOverTypedName(inputColumn, PcxFileName);
}

// The part of the picture's name between its last backslash and its last dot (empty when the
// dot comes first).
std::string DefaultGrobName() {
    const int16_t lastDot = LastCharPos('.', PcxFileName);
    const int16_t lastBackslash = LastCharPos('\\', PcxFileName);
    const int count = lastDot - lastBackslash - 1;
    if (count <= 0) return {};
    return PcxFileName.substr(static_cast<std::size_t>(lastBackslash),
                              static_cast<std::size_t>(count));
}

// The output file's name: typed, or on Enter alone derived from the picture's; ".HP" when it
// has no dot.
void AskGrobName() {
    SetTextColour(GrobPromptColour);
    WriteText(BuildText.grobNamePrompt);
    SetTextColour(GrobNameColour);
    const int inputColumn = TextCursorColumn();
    GrobFileName = ReadTextLine();
    if (GrobFileName.empty()) {
        GrobFileName = DefaultGrobName();
        WriteOverTypedName(inputColumn, GrobFileName);
    }
    if (!HasDot(GrobFileName)) AppendExtension(GrobFileName, ".HP");
    WriteOverTypedName(inputColumn, GrobFileName);
}

// One key, not echoed: the build's yes letter in either case means four greys. An extended key
// leaves its scan code waiting for the selection loop.
void AskFourGreyMode() {
    SetTextColour(FourGreyPromptColour);
    WriteText(BuildText.fourGreyPrompt);
    FourGreyMode = UpperCaseChar(ReadKeyCode()) == BuildText.yesKey;
}

void ShowPictureAndSelect() {
    int16_t graphicsDriver = 0;
    int16_t graphicsMode = 0;
    DetectGraphics(graphicsDriver, graphicsMode);
    StartGraphics(graphicsDriver, graphicsMode, "");
    const uint16_t loadResult = LoadPcxPicture(PcxFileName);
    if (loadResult != IoCode::Ok) {
        EndGraphics();
        SetTextMode(3);
        WriteText(std::string(BuildText.notFoundBefore) + PcxFileName + BuildText.notFoundAfter);
        EndTextLine();
        return;
    }
    SelectionLoop();
    EndGraphics();
    SetTextMode(3);
}

}  // namespace

int16_t LastCharPos(char ch, std::string_view text) {
    for (std::size_t position = text.size(); position > 0; --position) {
        if (text[position - 1] == ch) return static_cast<int16_t>(position);
    }
    return 0;
}

void MainProgram() {
    ShowTitleWithZoom();
    AskPictureName();
    AskGrobName();
    AskFourGreyMode();
    ShowPictureAndSelect();
    EndProgram(0);
}

int RunPicgrob() {
    try {
        ConsoleStartup();
        // The graphics layer's defaults and the picture loader need no start-up of their own.
        MouseStartup();
        MainProgram();
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
    return 0;
}
