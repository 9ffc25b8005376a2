// Pcx2Grob.cpp — the batch converter: loads a PCX picture onto the emulated screen with the
// program's own loader and writes an area of it with the program's own GROB writer, no window.
#include "tools/pcx2grob/Pcx2Grob.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/GrobWriter.h"
#include "main/ProgramState.h"
#include "picture/PcxLoader.h"
#include "platform/Batch.h"
#include "platform/ScreenServices.h"
#include "tools/pcx2grob/Preview.h"
#include "tools/pcx2grob/PreviewSteps.h"
#include "tools/pcx2grob/Tone.h"

#ifndef PICGROB_VERSION
#define PICGROB_VERSION "unknown"
#endif

namespace {

constexpr int FrameWidth = 131;
constexpr int FrameHeight = 64;

constexpr const char* UsageText =
    "usage: pcx2grob [--grey] [--area LEFT,TOP,WIDTH,HEIGHT | --frame LEFT,TOP]\n"
    "                [--tone index|brightness [--threshold N] [--dither]]\n"
    "                [--preview FILE.png [--scale N]] [--output FILE | --no-output] PICTURE\n"
    "       pcx2grob --preview FILE.png [--scale N] [--grey] GROBFILE\n";

constexpr const char* HelpText =
    "Writes an area of a 16-colour PCX picture as an HP 48 GROB in the calculator's ASCII\n"
    "transfer form.\n"
    "\n"
    "  --grey                 a four-grey object (two bitmaps, double height) instead of a\n"
    "                         monochrome one\n"
    "  --area L,T,W,H         the area of W x H pixels whose top left pixel is L,T (default:\n"
    "                         the whole picture, at most 640 x 480)\n"
    "  --frame L,T            the 131 x 64 area of the calculator's screen at L,T\n"
    "  --output FILE          the file to write (default: the picture's name with \".HP\" in\n"
    "                         the current folder; \"-\" is standard output)\n"
    "  --tone RULE            which pixels are set: \"index\" (default) by colour number, as the\n"
    "                         interactive program writes: colour 0 (four greys: 0 in both\n"
    "                         bitmaps, 1 in the first, 2 in the second); \"brightness\" by the\n"
    "                         brightness of each pixel's colour, for photos and shaded pictures\n"
    "  --threshold N          with --tone brightness, 0..255 (default 128): darker pixels are\n"
    "                         set; for four greys it moves the three levels' limits together\n"
    "  --dither               with --tone brightness, ordered 4x4 dithering keeps the shades\n"
    "  --preview FILE.png     also draws the object as the calculator's screen shows it; given a\n"
    "                         GROB text (a file beginning with \"%%HP\" or \"GROB\") instead of a\n"
    "                         picture, draws that, as four greys with --grey\n"
    "  --scale N              preview pixels per calculator pixel, 1..16 (default 3)\n"
    "  --no-output            writes the preview only, no GROB file\n"
    "  --help, --version      this text, the version\n"
    "\n"
    "Exit status: 0 written, 1 picture, GROB text or output failure, 2 usage error.\n";

struct Area {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Options {
    bool grey = false;
    std::optional<Area> area;
    std::optional<std::string> output;
    std::string picture;
    ToneSettings tone;
    std::optional<std::string> preview;
    int scale = DefaultPreviewScale;
    bool noOutput = false;
    bool pictureOptionGiven = false;  // an option that applies to a picture, not to a GROB text
};

struct UsageError {
    std::string what;
};

// "N,N,..." with exactly `count` non-negative decimal numbers.
std::optional<std::vector<int>> ParseNumbers(std::string_view text, size_t count) {
    std::vector<int> numbers;
    size_t at = 0;
    while (true) {
        size_t comma = text.find(',', at);
        std::string_view part =
            text.substr(at, comma == std::string_view::npos ? comma : comma - at);
        if (part.empty() || part.size() > 6) return std::nullopt;
        int value = 0;
        for (char ch : part) {
            if (ch < '0' || ch > '9') return std::nullopt;
            value = value * 10 + (ch - '0');
        }
        numbers.push_back(value);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (numbers.size() != count) return std::nullopt;
    return numbers;
}

void CheckOnScreen(const Area& area, const std::string& option) {
    if (area.width < 1 || area.height < 1)
        throw UsageError{option + ": width and height must be at least 1"};
    if (area.left + area.width > ScreenWidth || area.top + area.height > ScreenHeight)
        throw UsageError{option + ": the area must lie inside 640x480"};
}

// Parses the command line; nullopt when --help or --version was answered.
std::optional<Options> ParseCommandLine(int argc, char** argv) {
    Options options;
    bool pictureGiven = false;
    bool areaGiven = false;
    bool frameGiven = false;
    bool optionsEnded = false;
    bool toneTuned = false;
    bool scaleGiven = false;
    for (int n = 1; n < argc; ++n) {
        std::string arg = argv[n];
        std::string value;
        bool hasValue = false;
        if (!optionsEnded && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg.erase(equals);
                hasValue = true;
            }
        }
        auto takeValue = [&]() {
            if (hasValue) return value;
            if (n + 1 >= argc) throw UsageError{arg + " needs a value"};
            return std::string(argv[++n]);
        };
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            if (pictureGiven) throw UsageError{"only one picture can be given"};
            options.picture = arg;
            pictureGiven = true;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            std::fputs(HelpText, stdout);
            return std::nullopt;
        } else if (arg == "--version") {
            std::fputs("pcx2grob " PICGROB_VERSION "\n", stdout);
            return std::nullopt;
        } else if (arg == "--grey") {
            if (hasValue) throw UsageError{"--grey takes no value"};
            options.grey = true;
        } else if (arg == "--area") {
            auto numbers = ParseNumbers(takeValue(), 4);
            if (!numbers) throw UsageError{"--area wants LEFT,TOP,WIDTH,HEIGHT"};
            options.area = Area{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
            CheckOnScreen(*options.area, "--area");
            areaGiven = true;
        } else if (arg == "--frame") {
            auto numbers = ParseNumbers(takeValue(), 2);
            if (!numbers) throw UsageError{"--frame wants LEFT,TOP"};
            options.area = Area{(*numbers)[0], (*numbers)[1], FrameWidth, FrameHeight};
            CheckOnScreen(*options.area, "--frame");
            frameGiven = true;
        } else if (arg == "--output" || arg == "-o") {
            options.output = takeValue();
            if (options.output->empty()) throw UsageError{"--output needs a file name"};
        } else if (arg == "--tone") {
            const std::string rule = takeValue();
            if (rule != "index" && rule != "brightness")
                throw UsageError{"--tone wants index or brightness"};
            options.tone.rule = rule == "index" ? ToneRule::Index : ToneRule::Brightness;
        } else if (arg == "--threshold") {
            auto numbers = ParseNumbers(takeValue(), 1);
            if (!numbers || (*numbers)[0] > 255) throw UsageError{"--threshold wants 0..255"};
            options.tone.threshold = (*numbers)[0];
            toneTuned = true;
        } else if (arg == "--dither") {
            if (hasValue) throw UsageError{"--dither takes no value"};
            options.tone.dither = true;
            toneTuned = true;
        } else if (arg == "--preview") {
            options.preview = takeValue();
            if (options.preview->empty()) throw UsageError{"--preview needs a file name"};
        } else if (arg == "--scale") {
            auto numbers = ParseNumbers(takeValue(), 1);
            if (!numbers || (*numbers)[0] < 1 || (*numbers)[0] > MaxPreviewScale)
                throw UsageError{"--scale wants 1..16"};
            options.scale = (*numbers)[0];
            scaleGiven = true;
        } else if (arg == "--no-output") {
            if (hasValue) throw UsageError{"--no-output takes no value"};
            options.noOutput = true;
        } else {
            throw UsageError{"unknown option " + arg};
        }
    }
    if (areaGiven && frameGiven) throw UsageError{"--area and --frame exclude each other"};
    if (toneTuned && options.tone.rule != ToneRule::Brightness)
        throw UsageError{"--threshold and --dither go with --tone brightness"};
    if (scaleGiven && !options.preview) throw UsageError{"--scale goes with --preview"};
    if (options.noOutput && !options.preview) throw UsageError{"--no-output needs --preview"};
    if (options.noOutput && options.output)
        throw UsageError{"--no-output and --output exclude each other"};
    options.pictureOptionGiven = areaGiven || frameGiven || options.output || options.noOutput ||
                                 toneTuned || options.tone.rule != ToneRule::Index;
    if (!pictureGiven) throw UsageError{"no picture given"};
    return options;
}

// The picture's name without folder and last extension, plus ".HP".
std::string DefaultOutputName(const std::string& picture) {
    std::string name = picture;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".HP";
}

std::string ReasonOfCode(int code) {
    switch (code) {
        case IoCode::FileNotFound:
            return "not found";
        case IoCode::PathNotFound:
            return "path not found";
        case IoCode::TooManyOpenFiles:
            return "too many open files";
        case IoCode::AccessDenied:
            return "access denied";
        case IoCode::InvalidFormat:
            return "not a 16-colour PCX picture of the supported shape";
        case IoCode::ShortRead:
            return "too short for a PCX picture";
        case IoCode::ShortWrite:
            return "disk full";
        case IoCode::DriveNotReady:
            return "drive not ready";
        default:
            return "I/O error " + std::to_string(code);
    }
}

int16_t Word(const uint8_t* bytes, int offset) {
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The whole picture as its header gives it, shown from 0,0 and clipped to the screen. Read after
// the loader accepted the file, so the header is there.
Area WholePictureArea(const std::string& picture) {
    BinaryFile file;
    uint8_t header[128] = {};
    OpenFileForReading(file, picture);
    ReadFileBytes(file, header, sizeof header);
    CloseFile(file);
    TakeIoError();
    int width = Word(header, 8) - Word(header, 4) + 1;
    if (width < 1) width = 8 * Word(header, 66);  // no usable Xmin..Xmax: the plane line's width
    int height = Word(header, 10) - Word(header, 6) + 1;
    Area area;
    area.width = width < ScreenWidth ? width : ScreenWidth;
    area.height = height < ScreenHeight ? height : ScreenHeight;
    return area;
}

int Convert(const Options& options) {
    StartBatchMachine();
    int16_t driver = 0;
    int16_t mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");

    PcxFileName = options.picture;
    try {
        uint16_t code = LoadPcxPicture(PcxFileName);
        if (code != IoCode::Ok) {
            std::fprintf(stderr, "pcx2grob: cannot read %s: %s\n", PcxFileName.c_str(),
                         ReasonOfCode(code).c_str());
            return 1;
        }
    } catch (const ProgramExit& exit) {
        std::fprintf(stderr, "pcx2grob: cannot read %s: %s\n", PcxFileName.c_str(),
                     ReasonOfCode(exit.code).c_str());
        return 1;
    }

    Area area = options.area ? *options.area : WholePictureArea(PcxFileName);
    std::string output = options.output ? *options.output : DefaultOutputName(PcxFileName);
    CurrentSelection.anchorX = static_cast<int16_t>(area.left);
    CurrentSelection.anchorY = static_cast<int16_t>(area.top);
    CurrentSelection.cornerX = static_cast<int16_t>(area.left + area.width - 1);
    CurrentSelection.cornerY = static_cast<int16_t>(area.top + area.height - 1);
    FourGreyMode = options.grey;
    ToneSettings tone = options.tone;
    tone.grey = options.grey;
    ApplyTone(tone, area.left, area.top, area.width, area.height);
    GrobFileName = output == "-" ? std::string() : output;
    try {
        if (!options.noOutput) WriteGrobFile();
    } catch (const ProgramExit& exit) {
        std::fflush(stdout);
        std::fprintf(stderr, "pcx2grob: cannot write %s: %s\n",
                     output == "-" ? "standard output" : output.c_str(),
                     ReasonOfCode(exit.code).c_str());
        return 1;
    }
    std::fflush(stdout);
    std::string error;
    if (options.preview && !PreviewSelection(options.scale, *options.preview, error)) {
        std::fprintf(stderr, "pcx2grob: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// A GROB text given instead of a picture: only its preview is made.
int ViewGrobText(const Options& options) {
    if (!options.preview || options.pictureOptionGiven) {
        std::fprintf(stderr,
                     "pcx2grob: %s is a GROB text: only --preview FILE.png, --scale and --grey "
                     "apply to it\n",
                     options.picture.c_str());
        std::fputs(UsageText, stderr);
        return 2;
    }
    std::string error;
    if (!PreviewGrobFile(options.picture, options.grey, options.scale, *options.preview, error)) {
        std::fprintf(stderr, "pcx2grob: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunPcx2Grob(int argc, char** argv) {
    std::optional<Options> options;
    try {
        options = ParseCommandLine(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "pcx2grob: %s\n", error.what.c_str());
        std::fputs(UsageText, stderr);
        return 2;
    }
    if (!options) return 0;
    if (IsGrobTextFile(options->picture)) return ViewGrobText(*options);
    return Convert(*options);
}
