// PickerRun.h — the picker's conversions, without a window: its settings as pcx2grob's command
// line, the object that command line makes (run in-process, so that what the screen shows once
// the frame stops is what Enter writes), and a quick likeness of it while the frame moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grob/Grob.h"
#include "picker/FrameGeometry.h"
#include "picture/Picture.h"
#include "tone/Fit.h"

// The picker's settings that its keys change, each an option of pcx2grob's.
struct PickerSettings {
    // The tone: "" as the converter chooses, a --dither method, or PlainThreshold (a cut at
    // `threshold` with no dither).
    std::string method;
    int threshold = 128;  // --threshold: lower is lighter
    int greys = 2;        // 2 (monochrome), 4 (--grey) or 8 (--greys 8)
    bool invert = false;
    bool autoLevels = false;  // --levels auto
    std::string calculator;   // --calculator, "" for the default
};
constexpr const char* PlainThreshold = "threshold";
// The step of lighter and darker on the threshold.
constexpr int ThresholdStep = 16;

// What the converter offers, read from its option table: the methods, whether eight greys,
// levels, gamma and calculators exist.
struct PickerChoices {
    std::vector<std::string> methods;  // --dither's words
    bool eightGreys = false;
    bool levels = false;
    bool gamma = false;
    std::vector<std::string> calculators;
};
PickerChoices ConverterChoices();

// A command line for the picker: the picture and the converter's options as given.
struct PickerCommand {
    std::string picture;
    std::vector<std::string> options;  // every argument but the picture, as given
};

// The picture and the options among the program's arguments: exactly one word that is no
// option's nor an option's value names the picture; false with `error` otherwise.
bool SplitPickerCommand(const std::vector<std::string>& words, PickerCommand& command,
                        std::string& error);

// The screen of the calculator named by --calculator ("" the default): the frame's shape and the
// object's largest size.
FitSize ScreenOfCalculator(const std::string& calculator);

// The settings the given options ask for (false with `error` as a usage error for the options the
// converter refuses); `area` is given the --area or --frame, `free` whether it was --area.
bool ReadPickerCommand(const PickerCommand& command, PickerSettings& settings, bool& hasArea,
                       PickRect& area, bool& free, std::string& error);

// pcx2grob's arguments (without the program's name) that make the object of `area` under
// `settings`: the given options less those the settings and the area replace, then the settings
// that differ from the defaults, the area as --area, --fit to the screen when the given options
// have no --fit, and the picture.
std::vector<std::string> ConverterArguments(const PickerCommand& command,
                                            const PickerSettings& settings, const PickRect& area,
                                            FitSize screen);

// The arguments as one line a shell takes: "pcx2grob" then each word, quoted where it needs it.
std::string ShellLine(const std::vector<std::string>& arguments);

// The object those arguments make, as pcx2grob makes it, held in memory (nothing written, nothing
// sent, no message printed), and its bitmaps (1 to 3) as the arguments ask: false with the
// converter's message in `error`.
bool ConvertInMemory(const std::vector<std::string>& arguments, Grob& grob, int& bitmaps,
                     std::string& error);

// A quick likeness of the object while the frame moves: the area of a picture decoded at any
// scale, averaged in linear light to the fitted size, error-diffused to the levels.
class QuickLikeness {
public:
    // Keeps the picture's brightness in linear light (and smaller copies for large areas).
    explicit QuickLikeness(const Picture& picture);
    // The object of `area` (in full-size pixels) fitted within `screen`.
    Grob Make(const PickRect& area, FitSize screen, const PickerSettings& settings) const;

private:
    struct Level {
        int width = 0;
        int height = 0;
        std::vector<float> light;
    };
    std::vector<Level> levels_;  // the decoded picture, then each half the size of the last
    int fullWidth_ = 0;
    int fullHeight_ = 0;
};
