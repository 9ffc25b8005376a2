// Pcx2Grob.cpp — the batch converter: reads a PCX picture of any layout and size with the general
// reader and writes an area of it with the program's own GROB writer, no window. The steps: read
// the picture, choose the area, tone, bits, write.
#include "tools/pcx2grob/Pcx2Grob.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/GrobWriter.h"
#include "picture/PcxPicture.h"
#include "platform/Batch.h"
#include "platform/ScreenServices.h"
#include "tools/pcx2grob/Preview.h"
#include "tools/pcx2grob/PreviewSteps.h"
#include "tools/pcx2grob/Tone.h"

#ifndef PICGROB_VERSION
#define PICGROB_VERSION "unknown"
#endif

namespace {

constexpr const char* UsageText =
    "usage: pcx2grob [--grey] [--area LEFT,TOP,WIDTH,HEIGHT | --frame LEFT,TOP] [--partial]\n"
    "                [--tone index|brightness [--threshold N] [--dither]]\n"
    "                [--preview FILE.png [--scale N]] [--output FILE | --no-output] PICTURE\n"
    "       pcx2grob --preview FILE.png [--scale N] [--grey] GROBFILE\n";

constexpr const char* HelpText =
    "Writes an area of a PCX picture as an HP 48 GROB in the calculator's ASCII transfer form.\n"
    "Every PCX layout is read: 1 bit in 1 to 4 planes, 2 or 4 bits packed, 256 colours, 24-bit.\n"
    "\n"
    "  --grey                 a four-grey object (two bitmaps, double height) instead of a\n"
    "                         monochrome one\n"
    "  --area L,T,W,H         the area of W x H pixels whose top left pixel is L,T (default:\n"
    "                         the whole picture); pixels past the picture count as colour 0\n"
    "  --frame L,T            the 131 x 64 area of the calculator's screen at L,T\n"
    "  --partial              converts a picture cut short as far as it goes (the rest colour\n"
    "                         0) instead of refusing it\n"
    "  --output FILE          the file to write (default: the picture's name with \".HP\" in\n"
    "                         the current folder; \"-\" is standard output)\n"
    "  --tone RULE            which pixels are set: \"index\" (default) by colour number, as the\n"
    "                         interactive program writes: colour 0 (four greys: 0 in both\n"
    "                         bitmaps, 1 in the first, 2 in the second); \"brightness\" by the\n"
    "                         brightness of each pixel's colour, for photos and shaded pictures\n"
    "                         (the default for 24-bit pictures, which have no colour numbers)\n"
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

constexpr int AreaSideLimit = PcxSideLimit;  // largest width or height of an area
constexpr int AreaStartLimit =
    PcxSideLimit - 1;  // largest left or top: the last pixel of the largest picture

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
    bool toneGiven = false;  // --tone was given; otherwise the picture decides
    bool toneTuned = false;  // --threshold or --dither was given
    bool partial = false;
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

void CheckArea(const Area& area, const std::string& option) {
    if (area.width < 1 || area.height < 1 || area.width > AreaSideLimit ||
        area.height > AreaSideLimit)
        throw UsageError{option + ": width and height must be 1 to " +
                         std::to_string(AreaSideLimit)};
    if (area.left > AreaStartLimit || area.top > AreaStartLimit)
        throw UsageError{option + ": left and top must be 0 to " + std::to_string(AreaStartLimit)};
}

// Parses the command line; nullopt when --help or --version was answered.
std::optional<Options> ParseCommandLine(int argc, char** argv) {
    Options options;
    bool pictureGiven = false;
    bool areaGiven = false;
    bool frameGiven = false;
    bool optionsEnded = false;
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
            CheckArea(*options.area, "--area");
            areaGiven = true;
        } else if (arg == "--frame") {
            auto numbers = ParseNumbers(takeValue(), 2);
            if (!numbers) throw UsageError{"--frame wants LEFT,TOP"};
            options.area = Area{(*numbers)[0], (*numbers)[1], FrameWidth, FrameHeight};
            CheckArea(*options.area, "--frame");
            frameGiven = true;
        } else if (arg == "--output" || arg == "-o") {
            options.output = takeValue();
            if (options.output->empty()) throw UsageError{"--output needs a file name"};
        } else if (arg == "--tone") {
            const std::string rule = takeValue();
            if (rule != "index" && rule != "brightness")
                throw UsageError{"--tone wants index or brightness"};
            options.tone.rule = rule == "index" ? ToneRule::Index : ToneRule::Brightness;
            options.toneGiven = true;
        } else if (arg == "--threshold") {
            auto numbers = ParseNumbers(takeValue(), 1);
            if (!numbers || (*numbers)[0] > 255) throw UsageError{"--threshold wants 0..255"};
            options.tone.threshold = (*numbers)[0];
            options.toneTuned = true;
        } else if (arg == "--dither") {
            if (hasValue) throw UsageError{"--dither takes no value"};
            options.tone.dither = true;
            options.toneTuned = true;
        } else if (arg == "--partial") {
            if (hasValue) throw UsageError{"--partial takes no value"};
            options.partial = true;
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
    // Without --tone the picture decides, so a 24-bit picture may take them without it.
    if (options.toneTuned && options.toneGiven && options.tone.rule != ToneRule::Brightness)
        throw UsageError{"--threshold and --dither go with --tone brightness"};
    if (scaleGiven && !options.preview) throw UsageError{"--scale goes with --preview"};
    if (options.noOutput && !options.preview) throw UsageError{"--no-output needs --preview"};
    if (options.noOutput && options.output)
        throw UsageError{"--no-output and --output exclude each other"};
    options.pictureOptionGiven = areaGiven || frameGiven || options.output || options.noOutput ||
                                 options.toneTuned || options.toneGiven || options.partial;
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
        case IoCode::ShortWrite:
            return "disk full";
        case IoCode::DriveNotReady:
            return "drive not ready";
        default:
            return "I/O error " + std::to_string(code);
    }
}

// Reads the whole input file into `bytes`; false with `reason` saying why it cannot be read.
bool ReadInputFile(const std::string& name, std::vector<uint8_t>& bytes, std::string& reason) {
    BinaryFile file;
    try {
        OpenFileForReading(file, name);
        CheckIo();
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(file.size));
        uint8_t block[32768];
        while (!FileAtEnd(file)) {
            CheckIo();
            const uint16_t count = ReadFileBytes(file, block, sizeof block);
            CheckIo();
            if (count == 0) break;
            bytes.insert(bytes.end(), block, block + count);
        }
        CloseFile(file);
        CheckIo();
    } catch (const ProgramExit& exit) {
        reason = ReasonOfCode(exit.code);
        return false;
    }
    return true;
}

// Writes the GROB text to the file `name`, "-" for standard output; false with `reason`.
bool WriteOutputFile(const std::string& name, const std::string& text, std::string& reason) {
    TextFile file;
    try {
        CreateTextFile(file, name == "-" ? std::string() : name);
        CheckIo();
        WriteFileText(file, text);
        CheckIo();
        CloseTextFile(file);
        CheckIo();
    } catch (const ProgramExit& exit) {
        std::fflush(stdout);
        reason = ReasonOfCode(exit.code);
        return false;
    }
    std::fflush(stdout);
    return true;
}

// The tone rule the picture takes: a 24-bit picture has no colour numbers to go by.
std::optional<ToneSettings> ChooseTone(const Options& options, const PcxPicture& picture,
                                       std::string& usage) {
    ToneSettings tone = options.tone;
    tone.grey = options.grey;
    if (!options.toneGiven) tone.rule = picture.format.rgb ? ToneRule::Brightness : ToneRule::Index;
    if (picture.format.rgb && tone.rule == ToneRule::Index) {
        usage = "--tone index: " + options.picture +
                " is a 24-bit picture, which has no colour numbers; use --tone brightness (its "
                "default)";
        return std::nullopt;
    }
    if (options.toneTuned && tone.rule != ToneRule::Brightness) {
        usage = "--threshold and --dither go with --tone brightness";
        return std::nullopt;
    }
    return tone;
}

// The GROB text of the area: the header line, "GROB " and the fields.
std::string GrobText(const PictureTone& tone, const Area& area, bool grey) {
    std::string text = std::string(GrobHeaderLine) + "\r\nGROB ";
    WriteGrobFields(
        area.width, area.height, grey,
        [&](int row, uint8_t* colours) {
            ToneRow(tone, area.left, area.top, area.width, row, colours);
        },
        [&text](std::string_view piece) { text += piece; });
    return text;
}

int Convert(const Options& options) {
    StartBatchMachine();

    // Read the picture.
    std::vector<uint8_t> bytes;
    std::string reason;
    PcxPicture picture;
    if (!ReadInputFile(options.picture, bytes, reason) ||
        !ReadPcxPicture(bytes.data(), bytes.size(), picture, reason)) {
        std::fprintf(stderr, "pcx2grob: cannot read %s: %s\n", options.picture.c_str(),
                     reason.c_str());
        return 1;
    }
    bytes = {};
    if (picture.truncatedLine >= 0 && !options.partial) {
        std::fprintf(stderr,
                     "pcx2grob: cannot read %s: %s; the file is cut short (--partial converts "
                     "what there is)\n",
                     options.picture.c_str(), PcxTruncationText(picture).c_str());
        return 1;
    }
    if (picture.truncatedLine >= 0)
        std::fprintf(stderr, "pcx2grob: warning: %s: %s; the rest is taken as colour 0\n",
                     options.picture.c_str(), PcxTruncationText(picture).c_str());

    // Choose the area and the tone.
    const Area area = options.area ? *options.area : Area{0, 0, picture.width, picture.height};
    std::string usage;
    const std::optional<ToneSettings> tone = ChooseTone(options, picture, usage);
    if (!tone) {
        std::fprintf(stderr, "pcx2grob: %s\n", usage.c_str());
        std::fputs(UsageText, stderr);
        return 2;
    }
    if (picture.format.paletteMissing && tone->rule == ToneRule::Brightness)
        std::fprintf(stderr,
                     "pcx2grob: warning: %s: the 256-colour palette at the end of the file is "
                     "missing; colour numbers are taken as greys\n",
                     options.picture.c_str());

    // Tone and bits, then write.
    const std::string text = GrobText(PrepareTone(*tone, picture), area, options.grey);
    const std::string output =
        options.output ? *options.output : DefaultOutputName(options.picture);
    if (!options.noOutput && !WriteOutputFile(output, text, reason)) {
        std::fprintf(stderr, "pcx2grob: cannot write %s: %s\n",
                     output == "-" ? "standard output" : output.c_str(), reason.c_str());
        return 1;
    }
    std::string error;
    if (options.preview &&
        !WriteGrobPreview(text, options.grey, options.scale, *options.preview, error)) {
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
