// Options.h — what pcx2grob's command line asks of a run, and the converter's table of options
// that reads it (CommandLine.cpp, on the option engine of OptionEngine.h): the usage, the help,
// the checks of each value and their usage messages are all made from that table.
//
// Adding an option: one row in the table of CommandLine.cpp (name, kind, fields or choices,
// help, its relations, and its binding: Sets<&Options::field> for a value kept as it is read,
// Computes<&Function> for one that is worked out), a field of Options for the conversion steps to
// read, and its man page and README entries.
//
// Shells' completions read the table with `pcx2grob --list-options`, which the help does not
// show: one line per option, four tabbed fields (OptionListText in OptionEngine.h says which).
// A program can also link pcx2grob_lib and walk ConverterOptions().
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/Calculator.h"
#include "picture/Picture.h"
#include "tone/Fit.h"
#include "tone/Levels.h"
#include "tone/PhotoTone.h"
#include "tone/Preview.h"
#include "tone/Tone.h"
#include "tools/pcx2grob/OptionEngine.h"
#include "transfer/Transfer.h"

// What a transparent picture is shown over (--background).
enum class Background { White, Black };

// What the command line asks of the run.
struct Options {
    const Calculator* calculator = &Hp48;  // --calculator: the screen, header, memory, port
    int bitmaps = 1;    // --greys 2, 4 or 8 (--grey: 4): the object's bitmaps, 1, 2 or 3
    bool grey = false;  // --grey as given; `bitmaps` holds what it asks
    std::optional<PictureArea> area;  // the area to convert, in the picture's pixels
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    std::vector<std::string> pictures;
    std::optional<FitSize> fit;
    std::optional<FitSize> fill;  // --fill: the box the area is scaled to cover, its middle kept
    bool fitsScreen = false;      // --fit screen: the box is the calculator's screen
    bool fillsScreen = false;     // --fill screen: the box is the calculator's screen
    bool pad = false;  // --pad: the fitted picture centred on a clear box of --fit's size
    bool binary = false;
    // The dither asked for: --dither's, a plain cut for --threshold alone; none when the tone
    // decides (brightness: the search, colour numbers: none).
    std::optional<DitherMethod> dither;
    // The tone rule asked for: --tone's, or brightness for --threshold or --dither; none when the
    // picture decides.
    std::optional<ToneRule> toneRule;
    int threshold = ToneSettings{}.threshold;  // --threshold: 0..255
    bool invert = false;                       // set and clear swapped
    std::optional<Background> background;      // what transparent pixels show: white unless asked
    LevelsSettings levels;  // --levels and --gamma: the brightness stretched and bent first
    bool partial = false;
    bool quiet = false;  // no warnings, no progress line
    int jobs = 0;        // --jobs: pictures converted at once, 1..MaxJobs; 0 the cores available
    std::optional<std::string> preview;
    int scale = DefaultPreviewScale;
    bool noOutput = false;
    std::optional<std::string> sendPort;  // --send: the serial port the calculator is on
    TransferProtocol protocol = TransferProtocol::Kermit;
    int baud = Hp48.speeds.front();
    std::optional<std::string> sendAs;  // --as: the variable's name, a calculator name
    bool server = false;                // the calculator runs SERVER, not RECV
    bool force = false;                 // --force: sent even when larger than the memory
    bool info = false;                  // --info: the GROB files described, nothing written
    bool operator==(const Options&) const = default;
};

// The most pictures --jobs converts at once.
constexpr int MaxJobs = 256;

// What --help, --version or --list-options answers: the text for standard output, and what it is
// for messages ("the help").
struct CommandLineAnswer {
    std::string text;
    std::string name;
};

// A command line read: the options of the run, or the answer that is the whole run.
struct ParsedCommandLine {
    Options options;
    std::optional<CommandLineAnswer> answer;
};

// The line that follows a usage error's one line of what is wrong.
constexpr const char* TryHelpLine = "Try 'pcx2grob --help'.\n";

// Every option, in the order the usage and the help show them.
std::span<const OptionSpec> ConverterOptions();

// The usage: every form of the command line, from the table, ending in a line end.
const std::string& UsageText();

// The help: the usage, what pcx2grob does, then each option with its value, ranges and words.
std::string HelpText();

// The lines of `pcx2grob --list-options` (OptionListText).
std::string OptionList();

// The options a GROB file takes, for messages: "--grey, --greys, --preview FILE.png, ...".
std::string GrobFileOptionsText();

// What keeps the object of a width x height area, fitted when asked, from a form the options ask
// for: the binary form (--binary, --protocol xmodem) holds at most GrobSideLimit pixels a side,
// the preview at most PreviewPixelLimit pixels at its --scale. The text goes after
// what was given ("--area 0,0,5000,10 makes an object of ..."); empty when nothing does.
std::string ObjectLimitText(const Options& options, int width, int height);

// True when every option `options` asks is one a GROB file given instead of a picture takes (those
// of GrobFileOptionsText).
bool OnlyGrobFileOptions(const Options& options);

// Reads the command line (argv[0] the program). Gives the options, or the answer when --help,
// --version or --list-options answers the run; throws UsageError.
ParsedCommandLine ParseCommandLine(int argc, char** argv);
