// Pcx2Grob.cpp — the batch converter: reads PCX or PNG pictures of any layout and size and writes
// an area of each with the program's own GROB writer, no window. The steps for each picture: read
// it, choose the area, (fit it to the screen,) tone, bits, write in the ASCII or binary form.
#include "tools/pcx2grob/Pcx2Grob.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/GrobWriter.h"
#include "picture/PcxPicture.h"
#include "platform/Batch.h"
#include "platform/ScreenServices.h"
#include "tools/pcx2grob/ConverterFiles.h"
#include "tools/pcx2grob/Fit.h"
#include "tools/pcx2grob/GrobBinary.h"
#include "tools/pcx2grob/PhotoTone.h"
#include "tools/pcx2grob/PictureInput.h"
#include "tools/pcx2grob/Preview.h"
#include "tools/pcx2grob/PreviewSteps.h"
#include "tools/pcx2grob/Tone.h"

#ifndef PICGROB_VERSION
#define PICGROB_VERSION "unknown"
#endif

namespace {

constexpr const char* UsageText =
    "usage: pcx2grob [--grey] [--area LEFT,TOP,WIDTH,HEIGHT | --frame LEFT,TOP] [--partial]\n"
    "                [--fit WxH] [--tone index|brightness [--threshold N]\n"
    "                [--dither[=bayer|floyd-steinberg|atkinson]]] [--binary]\n"
    "                [--preview FILE.png [--scale N]] [--output FILE | --output-dir DIR |\n"
    "                --no-output] PICTURE...\n"
    "       pcx2grob --preview FILE.png [--scale N] [--grey] GROBFILE\n";

constexpr const char* HelpText =
    "Writes an area of each PCX or PNG picture as an HP 48 GROB in the calculator's ASCII\n"
    "transfer form, or its binary one. Every PCX layout is read (1 bit in 1 to 4 planes, 2 or 4\n"
    "bits packed, 256 colours, 24-bit) and every PNG; the kind is told by the content.\n"
    "\n"
    "  --grey                 a four-grey object (two bitmaps, double height) instead of a\n"
    "                         monochrome one\n"
    "  --area L,T,W,H         the area of W x H pixels whose top left pixel is L,T (default:\n"
    "                         the whole picture); pixels past the picture count as colour 0\n"
    "  --frame L,T            the 131 x 64 area of the calculator's screen at L,T\n"
    "  --partial              converts a picture cut short as far as it goes (the rest colour\n"
    "                         0) instead of refusing it\n"
    "  --fit WxH              scales the area down, aspect kept, to at most W x H pixels by\n"
    "                         area averaging (131x64: the calculator's screen; 131x80: its\n"
    "                         whole graphics area); an area already inside is left as it is\n"
    "  --binary               the binary transfer form (\"HPHP48-\", for Kermit's binary mode)\n"
    "                         instead of the ASCII one, about half the size\n"
    "  --output FILE          the file to write, with one picture only (default: the picture's\n"
    "                         name with \".HP\" in the current folder; \"-\" is standard output)\n"
    "  --output-dir DIR       writes each picture's NAME.HP in the folder DIR instead\n"
    "  --tone RULE            which pixels are set: \"index\" (default) by colour number, as the\n"
    "                         interactive program writes: colour 0 (four greys: 0 in both\n"
    "                         bitmaps, 1 in the first, 2 in the second); \"brightness\" by the\n"
    "                         brightness of each pixel's colour, for photos and shaded pictures\n"
    "                         (the default for 24-bit pictures, which have no colour numbers)\n"
    "  --threshold N          with --tone brightness, 0..255 (default 128): darker pixels are\n"
    "                         set; for four greys it moves the three levels' limits together\n"
    "  --dither[=METHOD]      with --tone brightness, dithering keeps the shades: \"bayer\"\n"
    "                         (plain --dither) ordered 4x4, \"floyd-steinberg\" or \"atkinson\"\n"
    "                         error diffusion, best for photos\n"
    "  --preview FILE.png     also draws the object as the calculator's screen shows it, with one\n"
    "                         picture only; given a GROB file (ASCII, beginning with \"%%HP\" or\n"
    "                         \"GROB\", or binary) instead of a picture, draws that, as four "
    "greys\n"
    "                         with --grey\n"
    "  --scale N              preview pixels per calculator pixel, 1..16 (default 3)\n"
    "  --no-output            writes the preview only, no GROB file\n"
    "  --help, --version      this text, the version\n"
    "\n"
    "A picture that cannot be read or written is reported and skipped; the others are still\n"
    "converted. Exit status: 0 all written, 1 a picture, GROB file or output failure, 2 a usage\n"
    "error.\n";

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
    std::optional<std::string> outputDir;
    std::vector<std::string> pictures;
    std::optional<FitSize> fit;
    bool binary = false;
    DitherMethod dither = DitherMethod::None;
    ToneSettings tone;
    bool toneGiven = false;  // --tone was given; otherwise the picture decides
    bool toneTuned = false;  // --threshold or --dither was given
    bool partial = false;
    std::optional<std::string> preview;
    int scale = DefaultPreviewScale;
    bool noOutput = false;
    bool pictureOptionGiven = false;  // an option that applies to a picture, not to a GROB file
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

// "WxH" with two whole numbers from 1 to AreaSideLimit.
std::optional<FitSize> ParseFitSize(std::string_view text) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    std::string numbers(text);
    numbers[cross] = ',';
    auto sides = ParseNumbers(numbers, 2);
    if (!sides) return std::nullopt;
    for (int side : *sides)
        if (side < 1 || side > AreaSideLimit) return std::nullopt;
    return FitSize{(*sides)[0], (*sides)[1]};
}

// True when the two names stand for one file: the same path once links and "." and ".." are
// resolved, or the same existing file.
bool SameFile(const std::string& first, const std::string& second) {
    if (first == "-" || second == "-") return false;
    if (IdentityOf(first) == IdentityOf(second)) return true;
    std::error_code error;
    const auto a = std::filesystem::weakly_canonical(first, error);
    if (error) return false;
    const auto b = std::filesystem::weakly_canonical(second, error);
    return !error && a == b;
}

// Parses the command line; nullopt when --help or --version was answered.
std::optional<Options> ParseCommandLine(int argc, char** argv) {
    Options options;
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
            options.pictures.push_back(arg);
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
        } else if (arg == "--output-dir") {
            options.outputDir = takeValue();
            if (options.outputDir->empty()) throw UsageError{"--output-dir needs a folder name"};
        } else if (arg == "--binary") {
            if (hasValue) throw UsageError{"--binary takes no value"};
            options.binary = true;
        } else if (arg == "--fit") {
            options.fit = ParseFitSize(takeValue());
            if (!options.fit)
                throw UsageError{"--fit wants WIDTHxHEIGHT, each 1 to " +
                                 std::to_string(AreaSideLimit) + " (131x64: the screen)"};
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
            // Only the --dither=METHOD form takes a value: plain --dither is Bayer's.
            if (!hasValue || value == "bayer")
                options.dither = DitherMethod::Bayer;
            else if (value == "floyd-steinberg")
                options.dither = DitherMethod::FloydSteinberg;
            else if (value == "atkinson")
                options.dither = DitherMethod::Atkinson;
            else
                throw UsageError{"--dither wants bayer, floyd-steinberg or atkinson"};
            options.tone.dither = options.dither == DitherMethod::Bayer;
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
    if (options.noOutput && (options.output || options.outputDir))
        throw UsageError{"--no-output and --output or --output-dir exclude each other"};
    if (options.output && options.outputDir)
        throw UsageError{"--output and --output-dir exclude each other"};
    options.pictureOptionGiven = areaGiven || frameGiven || options.output || options.noOutput ||
                                 options.toneTuned || options.toneGiven || options.partial ||
                                 options.outputDir || options.fit || options.binary;
    if (options.preview && options.output && SameFile(*options.preview, *options.output))
        throw UsageError{"--preview and --output name one file"};
    if (options.pictures.empty()) throw UsageError{"no picture given"};
    if (options.pictures.size() > 1 && options.output)
        throw UsageError{
            "--output names the file of one picture; with several, each gives its "
            "NAME.HP (--output-dir DIR puts them in DIR)"};
    if (options.pictures.size() > 1 && options.preview)
        throw UsageError{"--preview draws one picture's object; give one picture with it"};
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

// The tone rule the picture takes: a 24-bit picture has no colour numbers to go by.
std::optional<ToneSettings> ChooseTone(const Options& options, const std::string& name,
                                       const PcxPicture& picture, std::string& usage) {
    ToneSettings tone = options.tone;
    tone.grey = options.grey;
    if (!options.toneGiven) tone.rule = picture.format.rgb ? ToneRule::Brightness : ToneRule::Index;
    if (picture.format.rgb && tone.rule == ToneRule::Index) {
        usage = "--tone index: " + name +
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

std::string GrobTextStart() {
    return std::string(GrobHeaderLine) + "\r\nGROB ";
}

// The GROB text of the area: the header line, "GROB " and the fields.
std::string GrobText(const PictureTone& tone, const Area& area, bool grey) {
    std::string text = GrobTextStart();
    WriteGrobFields(
        area.width, area.height, grey,
        [&](int row, uint8_t* colours) {
            ToneRow(tone, area.left, area.top, area.width, row, colours);
        },
        [&text](std::string_view piece) { text += piece; });
    return text;
}

// The GROB text of the area through the photo path: the area as a grey picture, fitted when
// asked, then its levels (diffused when asked) as the writer's colours.
std::string PhotoGrobText(const PictureTone& tone, const Area& area, const Options& options) {
    GreyImage image = AreaGreyImage(tone, area.left, area.top, area.width, area.height);
    if (options.fit) image = FitGreyImage(image, *options.fit);
    const std::vector<uint8_t> levels = GreyLevels(image, tone.settings, options.dither);
    std::string text = GrobTextStart();
    WriteGrobFields(
        image.width, image.height, options.grey,
        [&](int row, uint8_t* colours) {
            const uint8_t* level = levels.data() + static_cast<std::size_t>(row) * image.width;
            for (int i = 0; i < image.width; ++i) colours[i] = ColourOfLevel[level[i]];
        },
        [&text](std::string_view piece) { text += piece; });
    return text;
}

// One picture's outcome: 0 written, 1 failed, 2 refused for its options; what to say.
struct PictureResult {
    int code = 0;
    std::string message;  // without "pcx2grob: ", empty when there is nothing to say
    std::string warning;
};

PictureResult Failed(int code, std::string message) {
    return PictureResult{code, std::move(message), {}};
}

// Converts one picture, read into `input`, to `output` (and its preview, when asked). Every check
// that can refuse comes before the first write; `inputs` are the files of the run, never written.
PictureResult ConvertPicture(const Options& options, const std::string& name,
                             const InputFile& input, const std::string& output,
                             const KeptFiles& inputs) {
    PictureResult result;

    // Decode the picture.
    std::string reason;
    PcxPicture picture;
    if (!DecodePicture(input.bytes.data(), input.bytes.size(), picture, reason))
        return Failed(1, "cannot read " + name + ": " + reason);
    if (picture.truncatedLine >= 0 && !options.partial)
        return Failed(1, "cannot read " + name + ": " + PcxTruncationText(picture) +
                             "; the file is cut short (--partial converts what there is)");
    if (picture.truncatedLine >= 0)
        result.warning = "warning: " + name + ": " + PcxTruncationText(picture) +
                         "; the rest is taken as colour 0";

    // Choose the area and the tone.
    const Area area = options.area ? *options.area : Area{0, 0, picture.width, picture.height};
    std::string usage;
    const std::optional<ToneSettings> tone = ChooseTone(options, name, picture, usage);
    if (!tone) return Failed(2, usage);
    if (picture.format.paletteMissing && tone->rule == ToneRule::Brightness)
        result.warning = "warning: " + name +
                         ": the 256-colour palette at the end of the file is missing; colour "
                         "numbers are taken as greys";

    // Tone and bits, the preview and the checks of both files, then write.
    const bool photoPath = options.fit || options.dither == DitherMethod::FloydSteinberg ||
                           options.dither == DitherMethod::Atkinson;
    const PictureTone pictureTone = PrepareTone(*tone, picture);
    const std::string text = photoPath ? PhotoGrobText(pictureTone, area, options)
                                       : GrobText(pictureTone, area, options.grey);
    std::string error;
    PreviewImage preview;
    if (options.preview) {
        if (!RenderTextPreview(text, options.grey, options.scale, preview, error))
            return Failed(1, error);
        if (!CheckOutputFile(*options.preview, inputs, reason))
            return Failed(1, "cannot write the preview " + *options.preview + ": " + reason);
    }
    const std::string shownOutput = output == "-" ? std::string("standard output") : output;
    std::string written;
    if (!options.noOutput) {
        if (!CheckOutputFile(output, inputs, reason))
            return Failed(1, "cannot write " + shownOutput + ": " + reason);
        written = text;
        if (options.binary) {
            std::vector<uint8_t> binary;
            if (!GrobTextToBinary(text, binary, error)) return Failed(1, error);
            written.assign(binary.begin(), binary.end());
        }
    }
    if (!options.noOutput && !WriteOutputFile(output, written, inputs, reason))
        return Failed(1, "cannot write " + shownOutput + ": " + reason);
    if (options.preview && !WritePreviewImage(*options.preview, preview, inputs, error))
        return Failed(1, error);
    return result;
}

// A GROB file given instead of a picture: only its preview is made.
int ViewGrobFile(const Options& options, const std::string& name, const InputFile& input) {
    if (!options.preview || options.pictureOptionGiven) {
        std::fprintf(stderr,
                     "pcx2grob: %s is a GROB file: only --preview FILE.png, --scale and --grey "
                     "apply to it\n",
                     name.c_str());
        std::fputs(UsageText, stderr);
        return 2;
    }
    std::string error;
    std::string reason;
    PreviewImage preview;
    if (!RenderFilePreview(
            name,
            std::string_view(reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size()),
            options.grey, options.scale, preview, error)) {
        std::fprintf(stderr, "pcx2grob: %s\n", error.c_str());
        return 1;
    }
    const KeptFiles kept = InputsOfRun({name});
    if (!CheckOutputFile(*options.preview, kept, reason)) {
        std::fprintf(stderr, "pcx2grob: cannot write the preview %s: %s\n",
                     options.preview->c_str(), reason.c_str());
        return 1;
    }
    if (!WritePreviewImage(*options.preview, preview, kept, error)) {
        std::fprintf(stderr, "pcx2grob: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The progress line of a long run on a terminal: "pcx2grob: 120 of 1000 pictures", drawn over
// itself, first after a second, then at most ten times a second; wiped before any message.
class ProgressLine {
public:
    explicit ProgressLine(std::size_t total)
        : total_(total), shown_(total > 1 && isatty(STDERR_FILENO) == 1) {}

    void Update(std::size_t done) {
        if (!shown_) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) ||
            (drawn_ && now - last_ < std::chrono::milliseconds(100)))
            return;
        std::fprintf(stderr, "\rpcx2grob: %zu of %zu pictures", done, total_);
        std::fflush(stderr);
        drawn_ = true;
        last_ = now;
    }

    void Wipe() {
        if (!drawn_) return;
        std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::size_t total_;
    bool shown_;
    bool drawn_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
};

int ConvertAll(const Options& options) {
    if (options.outputDir && !std::filesystem::is_directory(*options.outputDir)) {
        std::fprintf(stderr, "pcx2grob: --output-dir %s: no such folder\n",
                     options.outputDir->c_str());
        return 1;
    }
    StartBatchMachine();  // once: each picture's steps leave the machine as they found it
    // Each picture takes and gives back buffers of the same sizes: keeping the freed memory
    // instead of returning it to the system spares a run of many pictures refaulting its pages.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    const bool many = options.pictures.size() > 1;
    // No output of the run is written over one of its pictures.
    const KeptFiles inputs = InputsOfRun(options.pictures);
    int code = 0;
    std::set<std::string> outputs;  // each written once: a later picture of the same NAME skips
    ProgressLine progress(options.pictures.size());
    for (std::size_t n = 0; n < options.pictures.size(); ++n) {
        progress.Update(n);
        const std::string& name = options.pictures[n];
        std::string output = options.output ? *options.output : DefaultOutputName(name);
        if (options.outputDir) output = *options.outputDir + "/" + output;
        PictureResult result;
        InputFile input;
        std::string reason;
        if (!ReadInputFile(name, input, reason)) {
            result = Failed(1, "cannot read " + name + ": " + reason);
        } else if (input.grob && !many) {
            return ViewGrobFile(options, name, input);
        } else if (input.grob) {
            result = Failed(1, name + " is a GROB file, not a picture: skipped");
        } else if (!options.noOutput && output != "-" && !outputs.insert(output).second) {
            result = Failed(1, name + ": skipped, " + output +
                                   " is written from an earlier picture of this run");
        } else if (options.preview && !options.noOutput && SameFile(*options.preview, output)) {
            result = Failed(
                2, "--preview " + *options.preview + " and the output " + output + " are one file");
        } else {
            try {
                result = ConvertPicture(options, name, input, output, inputs);
            } catch (const std::bad_alloc&) {
                result = Failed(1, "cannot convert " + name + ": out of memory");
            }
        }
        if (!result.warning.empty() || !result.message.empty()) progress.Wipe();
        if (!result.warning.empty()) std::fprintf(stderr, "pcx2grob: %s\n", result.warning.c_str());
        if (!result.message.empty()) std::fprintf(stderr, "pcx2grob: %s\n", result.message.c_str());
        if (result.code == 2 && !many) std::fputs(UsageText, stderr);
        code = std::max(code, result.code);
    }
    progress.Wipe();
    return code;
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
    return ConvertAll(*options);
}
