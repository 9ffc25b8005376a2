// CommandLine.cpp — pcx2grob's table of options on the option engine, the help's words, and the
// converter's rules over the options read.
#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grob/Grob.h"
#include "picture/Picture.h"
#include "picture/PictureFormats.h"
#include "tools/pcx2grob/Options.h"

#ifndef PICGROB_VERSION
#define PICGROB_VERSION "unknown"
#endif

namespace {

constexpr int AreaSideLimit = PictureSideLimit;       // largest width or height of an area
constexpr int AreaStartLimit = PictureSideLimit - 1;  // largest left or top: the last pixel

constexpr NumberField AreaFields[] = {{"LEFT", 0, AreaStartLimit},
                                      {"TOP", 0, AreaStartLimit},
                                      {"WIDTH", 1, AreaSideLimit},
                                      {"HEIGHT", 1, AreaSideLimit}};
constexpr NumberField FrameFields[] = {{"LEFT", 0, AreaStartLimit}, {"TOP", 0, AreaStartLimit}};
constexpr NumberField FitFields[] = {{"WIDTH", 1, AreaSideLimit}, {"HEIGHT", 1, AreaSideLimit}};
constexpr ChoiceWord FillWords[] = {
    {"screen", "the calculator's screen: 131x64, or 131x80 on the HP 49g+ and 50g"}};
static_assert(Hp48.screen.width == 131 && Hp48.screen.height == 64 && Hp50g.screen.width == 131 &&
                  Hp50g.screen.height == 80,
              "the help of --fill gives the screens' sizes");
constexpr NumberField ThresholdField[] = {{"N", 0, 255}};
constexpr NumberField LevelsFields[] = {{"BLACK", 0, 254}, {"WHITE", 1, 255}};
constexpr ChoiceWord LevelsWords[] = {
    {"auto", "the darkest and the lightest half percent of the pixels become black and white"}};
constexpr DecimalRange GammaRange = {0.1, 10, "0.1 to 10", "1"};
static_assert(LevelsSettings{}.gamma == 1, "the help gives --gamma's default");
constexpr NumberField ScaleField[] = {{"N", 1, MaxPreviewScale}};
constexpr NumberField JobsField[] = {{"N", 1, MaxJobs}};

constexpr const char* NeedsPreview[] = {"--preview"};
constexpr const char* NeedsPreviewOrSend[] = {"--preview", "--send"};
constexpr const char* NeedsSend[] = {"--send"};
constexpr const char* NeedsFit[] = {"--fit"};

// In the order of Background.
constexpr ChoiceWord BackgroundWords[] = {
    {"white", "the default, as a page or a browser shows them"},
    {"black", "for a light drawing or logo on transparency"},
};
static_assert(static_cast<int>(Background::White) == 0 && static_cast<int>(Background::Black) == 1,
              "the words of --background are in the order of Background");

constexpr ChoiceWord ToneWords[] = {
    {"index",
     "by colour number, as the interactive program writes: colour 0 (four greys: 0 in both "
     "bitmaps, 1 in the first, 2 in the second), never dithered, four greys at most; the default "
     "for PCX pictures of at most 16 colours, taken by any picture with a palette"},
    {"brightness",
     "by the brightness of each pixel's colour, dithered (the search) unless --threshold alone "
     "asks for a plain cut; the default for every other picture (256-colour and 24-bit PCX, PNG, "
     "JPEG, ...) and with --threshold or --dither"},
};
// In the order of DitherMethod after None.
constexpr ChoiceWord DitherWords[] = {
    {"bayer", "ordered 4x4 dithering; plain --dither"},
    {"floyd-steinberg", "error diffusion of the light, each pixel's whole error passed on"},
    {"atkinson", "error diffusion of three quarters of the error, for crisper contrast"},
    {"search",
     "Floyd-Steinberg's, then pixels toggled and swapped while the screen's error as the eye sees "
     "it falls; the default for pictures toned by brightness"},
};

// The grey counts, in the order of their bitmaps (1, 2, 3).
constexpr ChoiceWord GreysWords[] = {
    {"2", "monochrome: one bitmap; the default"},
    {"4",
     "four greys: two bitmaps stacked in one object of double height, the first (on top) "
     "weighing 2 and the second 1, as --grey"},
    {"8",
     "eight greys: three bitmaps stacked in one object of triple height, weighing 4, 2 and 1 "
     "from the top; by brightness only (colour numbers give four greys at most)"},
};
static_assert(GrobBitmapsOfGreys(2) == 1 && GrobBitmapsOfGreys(4) == 2 &&
                  GrobBitmapsOfGreys(8) == 3 && GrobMaxBitmaps == 3,
              "the words of --greys are the grey counts of one, two and three bitmaps");

// In the order of Calculators.
constexpr ChoiceWord CalculatorWords[] = {
    {"48", "the HP 48S, 48SX, 48G, 48G+ and 48GX: a 131 x 64 screen, \"HPHP48-\"; the default"},
    {"49g", "the HP 49G: a 131 x 64 screen, \"HPHP49-\""},
    {"49g+", "the HP 49g+: a 131 x 80 screen, \"HPHP49-\", a USB port"},
    {"50g", "the HP 50g: a 131 x 80 screen, \"HPHP49-\", a USB and a serial port"},
};
// The words are the calculators' own, in their order.
constexpr bool SpellsCalculators(std::span<const ChoiceWord> words) {
    if (words.size() != std::size(Calculators)) return false;
    for (std::size_t n = 0; n < words.size(); ++n)
        if (std::string_view(words[n].word) != Calculators[n]->option) return false;
    return true;
}
static_assert(SpellsCalculators(CalculatorWords));

// In the order of TransferProtocol.
constexpr ChoiceWord ProtocolWords[] = {
    {"kermit",
     "Kermit, to the calculator's RECV or SERVER (every model), either form byte for byte; the "
     "default"},
    {"xmodem",
     "XModem, to XRECV on a 48G, 48G+ or 48GX or any of the 49 family (a 48S or 48SX has "
     "none), always in the binary form"},
};

constexpr ChoiceWord BaudWords[] = {
    {"9600", "the calculator's own and its fastest; the default"},
    {"4800", "half as fast, for a long cable"},
    {"2400", "a quarter"},
    {"1200", "an eighth"},
};
// The words spell the calculator's speeds, in its order.
constexpr bool SpellsSpeeds(std::span<const ChoiceWord> words, std::span<const int> speeds) {
    if (words.size() != speeds.size()) return false;
    for (std::size_t n = 0; n < words.size(); ++n) {
        int value = 0;
        for (char c : std::string_view(words[n].word)) value = 10 * value + (c - '0');
        if (value != speeds[n]) return false;
    }
    return true;
}
static_assert(SpellsSpeeds(BaudWords, Hp48.speeds));

static_assert(static_cast<int>(ToneRule::Index) == 0 && static_cast<int>(ToneRule::Brightness) == 1,
              "the words of --tone are in the order of ToneRule");
static_assert(static_cast<int>(TransferProtocol::Kermit) == 0 &&
                  static_cast<int>(TransferProtocol::XModem) == 1,
              "the words of --protocol are in the order of TransferProtocol");

// The rows that work their value out.
void SetArea(Options& options, const OptionValue& value) {
    const std::vector<int>& n = value.numbers;
    options.area = PictureArea{n[0], n[1], n[2], n[3]};
}

// The frame's size is the chosen calculator's screen, set once the whole line is read.
void SetFrame(Options& options, const OptionValue& value) {
    options.area = PictureArea{value.numbers[0], value.numbers[1], FrameWidth, FrameHeight};
}

void SetGreys(Options& options, const OptionValue& value) {
    options.bitmaps = static_cast<int>(value.choice) + 1;
}

void SetCalculator(Options& options, const OptionValue& value) {
    options.calculator = Calculators[value.choice];
}

// The screen's size is the chosen calculator's, set once the whole line is read.
void SetFit(Options& options, const OptionValue& value) {
    options.fit = value.word ? FitSize{Hp48.screen.width, Hp48.screen.height}
                             : FitSize{value.numbers[0], value.numbers[1]};
    options.fitsScreen = value.word;
}

void SetDither(Options& options, const OptionValue& value) {
    options.dither =
        static_cast<DitherMethod>(static_cast<int>(DitherMethod::Bayer) + value.choice);
}

// The screen's size is the chosen calculator's, set once the whole line is read.
void SetFill(Options& options, const OptionValue& value) {
    options.fill = value.word ? FitSize{Hp48.screen.width, Hp48.screen.height}
                              : FitSize{value.numbers[0], value.numbers[1]};
    options.fillsScreen = value.word;
}

void SetLevels(Options& options, const OptionValue& value) {
    if (value.word) {
        options.levels.automatic = true;
        return;
    }
    if (value.numbers[0] >= value.numbers[1])
        throw UsageError{"--levels: BLACK must be below WHITE"};
    options.levels.automatic = false;
    options.levels.black = value.numbers[0];
    options.levels.white = value.numbers[1];
}

void SetGamma(Options& options, const OptionValue& value) {
    options.levels.gamma = value.decimal;
}

void SetBaud(Options& options, const OptionValue& value) {
    options.baud = Hp48.speeds[value.choice];
}

void SetSendAs(Options& options, const OptionValue& value) {
    if (!IsCalculatorName(value.text))
        throw UsageError{"--as " + value.text +
                         ": the calculator takes names of letters and digits, a letter first"};
    options.sendAs = value.text;
}

// A method's word given after a separate --dither is read as a picture: when no such file is
// there, the run is refused with the form that names the method.
void RefuseDitherWordAsPicture(int argc, char** argv) {
    for (int n = 1; n + 1 < argc; ++n) {
        const std::string_view arg = argv[n];
        if (arg == "--") return;
        if (arg != "--dither") continue;
        const std::string word = argv[n + 1];
        const bool method =
            std::any_of(std::begin(DitherWords), std::end(DitherWords),
                        [&](const ChoiceWord& choice) { return word == choice.word; });
        struct stat status {};
        if (method && stat(word.c_str(), &status) != 0)
            throw UsageError{"--dither takes its method after \"=\": " + word +
                             " is no file; did you mean --dither=" + word + "?"};
    }
}

std::string VersionText() {
    return "pcx2grob " PICGROB_VERSION "\n";
}

// clang-format off
constexpr OptionSpec Table[] = {
    {.name = "--grey",
     .help = "a four-grey object (two bitmaps, double height) instead of a monochrome one, as "
             "--greys 4; given with --greys, the two must agree",
     .secondForm = SecondForm::Takes, .bind = Sets<&Options::grey>},
    {.name = "--greys", .kind = ValueKind::Choice, .valueName = "N", .choices = GreysWords,
     .help = "the grey levels of the object, each bitmap shown by a grey-scale viewer for a "
             "share of the screen's refreshes by its weight:",
     .secondForm = SecondForm::Takes, .bind = Computes<SetGreys>},
    {.name = "--calculator", .kind = ValueKind::Choice, .valueName = "MODEL",
     .choices = CalculatorWords,
     .help = "the calculator the object is for: its screen (--frame), its binary header, its "
             "memory; the ASCII form and the object are the same on all:",
     .secondForm = SecondForm::Takes, .bind = Computes<SetCalculator>},
    {.name = "--area", .kind = ValueKind::Numbers, .fields = AreaFields,
     .help = "the area of WIDTH x HEIGHT pixels whose top left pixel is LEFT,TOP (default: the "
             "whole picture); pixels past the picture are what the interactive program shows: "
             "the padding pixels of a planar picture's lines, else colour 0",
     .bind = Computes<SetArea>},
    {.name = "--frame", .kind = ValueKind::Numbers, .fields = FrameFields,
     .help = "the area of the calculator's screen at LEFT,TOP: 131 x 64 (HP 48, 49G) or "
             "131 x 80 (HP 49g+, 50g)",
     .alternativeOf = "--area", .bind = Computes<SetFrame>},
    {.name = "--partial",
     .help = "converts a picture cut short as far as it goes (the rest colour 0) instead of "
             "refusing it: PCX, PNG and GIF (not interlaced), JPEG, WebP (not animated), BMP "
             "and netpbm pictures; HEIC, AVIF and TIFF pictures are read only whole, and refused",
     .bind = Sets<&Options::partial>},
    {.name = "--fit", .kind = ValueKind::Numbers, .fields = FitFields, .separators = "xX",
     .choices = FillWords,
     .help = "scales the area down, aspect kept, to at most WIDTH x HEIGHT pixels (x or X) by area "
             "averaging (131x64: the HP 48's and 49G's screen; 131x80: the 49g+'s and 50g's); "
             "an area already inside is left as it is",
     .bind = Computes<SetFit>},
    {.name = "--pad",
     .help = "centres the fitted area on a clear box of --fit's size, which is the object's size",
     .within = "--fit", .needs = NeedsFit, .bind = Sets<&Options::pad>},
    {.name = "--fill", .kind = ValueKind::Numbers, .fields = FitFields, .separators = "xX",
     .choices = FillWords,
     .help = "scales the area, aspect kept, to cover WIDTH x HEIGHT pixels, and keeps the middle of "
             "the side that overflows: the object is WIDTH x HEIGHT, the screen filled",
     .alternativeOf = "--fit", .bind = Computes<SetFill>},
    {.name = "--tone", .kind = ValueKind::Choice, .valueName = "RULE", .choices = ToneWords,
     .help = "which pixels are set:",
     .bind = Sets<&Options::toneRule>},
    {.name = "--threshold", .kind = ValueKind::Number, .valueName = "N", .fields = ThresholdField,
     .defaultNumber = Options{}.threshold,
     .help = "by brightness; alone, a plain cut: darker pixels are set (for four or eight greys "
             "it moves the levels' limits together); with --dither it moves the levels",
     .within = "--tone",
     .bind = Sets<&Options::threshold>},
    {.name = "--dither", .kind = ValueKind::OptionalChoice, .valueName = "METHOD",
     .choices = DitherWords,
     .help = "by brightness, dithering keeps the shades:",
     .within = "--tone",
     .bind = Computes<SetDither>},
    {.name = "--levels", .kind = ValueKind::Numbers, .fields = LevelsFields, .choices = LevelsWords,
     .help = "by brightness, before the tone (of the area as fitted): BLACK and darker become "
             "black, WHITE and lighter white, the tones between stretched over the whole range",
     .bind = Computes<SetLevels>},
    {.name = "--gamma", .kind = ValueKind::Decimal, .valueName = "G", .decimal = GammaRange,
     .help = "by brightness, before the tone and after --levels: the mid-tones bent, lighter "
             "above 1 and darker below",
     .bind = Computes<SetGamma>},
    {.name = "--background", .kind = ValueKind::Choice, .valueName = "COLOUR",
     .choices = BackgroundWords,
     .help = "what the transparent pixels of a picture with alpha or a transparent colour show "
             "before the tone:",
     .bind = Sets<&Options::background>},
    {.name = "--invert",
     .help = "swaps set and clear pixels (four greys: black and white, dark and light grey; "
             "eight greys: each level and its opposite), so a dark picture does not become a "
             "dark screen",
     .bind = Sets<&Options::invert>},
    {.name = "--binary",
     .help = "the binary transfer form (\"HPHP48-\", \"HPHP49-\" for the 49 family, for "
             "Kermit's binary mode) instead of the ASCII one, about half the size; it holds objects of at most 4096 pixels a side "
             "(2048 rows with --grey, whose two bitmaps are one object of double height; 1365 "
             "with --greys 8)",
     .bind = Sets<&Options::binary>},
    {.name = "--preview", .kind = ValueKind::File, .valueName = "FILE.png",
     .help = "also draws the object as the calculator's screen shows it, with one picture only, "
             "for previews of at most 50000000 pixels; "
             "given a GROB file (ASCII, beginning with \"%%HP\" or \"GROB\", or binary) instead of "
             "a picture, draws that, as four greys with --grey, eight with --greys 8",
     .secondForm = SecondForm::Needs, .bind = Sets<&Options::preview>},
    {.name = "--scale", .kind = ValueKind::Number, .valueName = "N", .fields = ScaleField,
     .defaultNumber = DefaultPreviewScale,
     .help = "preview pixels per calculator pixel",
     .within = "--preview", .needs = NeedsPreview, .secondForm = SecondForm::Takes,
     .bind = Sets<&Options::scale>},
    {.name = "--output", .shortName = 'o', .kind = ValueKind::File, .valueName = "FILE",
     .help = "the file to write, with one picture only (default: the picture's name with \".HP\" "
             "in the current folder; \"-\" is standard output)",
     .bind = Sets<&Options::output>},
    {.name = "--output-dir", .kind = ValueKind::Folder, .valueName = "DIR",
     .help = "writes each picture's NAME.HP in the folder DIR instead",
     .alternativeOf = "--output", .bind = Sets<&Options::outputDir>},
    {.name = "--no-output",
     .help = "writes no GROB file: only the preview, or only sends the object",
     .alternativeOf = "--output", .needs = NeedsPreviewOrSend, .bind = Sets<&Options::noOutput>},
    {.name = "--send", .kind = ValueKind::File, .valueName = "PORT",
     .help = "sends each object, once written, to the calculator on the serial port PORT "
             "(/dev/ttyUSB0) through C-Kermit or lrzsz's sx; given a GROB file (either form) "
             "instead of a picture, sends that (by Kermit as it is)",
     .secondForm = SecondForm::Needs, .bind = Sets<&Options::sendPort>},
    {.name = "--protocol", .kind = ValueKind::Choice, .valueName = "PROTOCOL",
     .choices = ProtocolWords,
     .help = "how it is sent:",
     .within = "--send", .needs = NeedsSend, .secondForm = SecondForm::Takes,
     .bind = Sets<&Options::protocol>},
    {.name = "--baud", .kind = ValueKind::Choice, .valueName = "SPEED", .choices = BaudWords,
     .help = "the line's speed in bits a second, as the calculator's IOPAR has it:",
     .within = "--send", .needs = NeedsSend, .secondForm = SecondForm::Takes,
     .bind = Computes<SetBaud>},
    {.name = "--as", .kind = ValueKind::Word, .valueName = "NAME",
     .help = "the name of the variable the object becomes, with one object only (default: the "
             "file's name without its extension and what the calculator refuses in a name); "
             "XModem carries no name, XRECV is given it on the calculator",
     .within = "--send", .needs = NeedsSend, .secondForm = SecondForm::Takes,
     .bind = Computes<SetSendAs>},
    {.name = "--server",
     .help = "the calculator runs SERVER, which takes several objects, and is ended after them; "
             "without it, RECV takes one",
     .within = "--send", .needs = NeedsSend, .secondForm = SecondForm::Takes,
     .bind = Sets<&Options::server>},
    {.name = "--force",
     .help = "sends an object larger than the calculator's memory (--calculator) holds, which "
             "is refused without it before anything goes on the line",
     .within = "--send", .needs = NeedsSend, .secondForm = SecondForm::Takes,
     .bind = Sets<&Options::force>},
    {.name = "--jobs", .shortName = 'j', .kind = ValueKind::Number, .valueName = "N",
     .fields = JobsField,
     .help = "converts up to N pictures at once (default: the cores this process may run on), "
             "the cores that fewer pictures leave sharing the reading of each where its format "
             "allows (TIFF); the objects, messages and exit status are those of one at a time, "
             "in the pictures' order",
     .secondForm = SecondForm::Takes, .bind = Sets<&Options::jobs>},
    {.name = "--info",
     .help = "describes each GROB file given (either form), one line each on standard output: "
             "its form and header, width x height, the bitmaps a grey-scale viewer may take it "
             "for, and the size and checksum the calculator's BYTES shows (\"#1F2Ah\"); "
             "nothing is written; with --send, what is sent is described once sent (without --info, "
             "on a terminal only)",
     .secondForm = SecondForm::Takes, .bind = Sets<&Options::info>},
    {.name = "--quiet", .shortName = 'q',
     .help = "no warnings (an object too big for the calculator, an area outside the picture, "
             "a blank or black object, a picture cut short, frames past the first, a preview not "
             "named .png) and no progress line; errors are still told",
     .secondForm = SecondForm::Takes, .bind = Sets<&Options::quiet>},
    {.name = "--help", .shortName = 'h', .help = "this text", .answer = {"the help", HelpText}},
    {.name = "--version", .help = "the version", .answer = {"the version", VersionText}},
    {.name = "--list-options", .help = "the options for shells' completions",
     .answer = {"the option list", OptionList}, .hidden = true},
};
// clang-format on
static_assert(
    TableWellFormed<Options>(Table),
    "a row of the option table is incomplete, names no option or binds no field it can set");
static_assert(GrobSideLimit == 4096 && PreviewPixelLimit == 50000000,
              "the help of --binary and --preview gives these limits");
static_assert(PictureSideLimit == 16384 && PictureMemoryLimit == 256 << 20 &&
                  PicturePixelLimit == 67108864,
              "the help's first lines give these limits");

// What the help says of a format after its name.
const char* FormatNote(PictureFormat format) {
    switch (format) {
        case PictureFormat::Pcx:
            return " (every layout: 1 bit in 1 to 4 planes, 2 or 4 bits packed, 256 colours, "
                   "24-bit)";
        case PictureFormat::Netpbm:
            return "'s PBM, PGM, PPM and PAM";
        default:
            return "";
    }
}

// The help's paragraph after the usage; it names every format read, in the order of their table.
std::string HelpIntro() {
    std::string formats;
    const std::vector<const PictureFormatFacts*>& all = PictureFormats();
    for (std::size_t n = 0; n < all.size(); ++n) {
        if (n > 0) formats += n + 1 == all.size() ? " or " : ", ";
        formats += std::string(all[n]->name) + FormatNote(all[n]->format);
    }
    return "Writes an area of each picture as a GROB for the HP 48 (or, with --calculator, the "
           "HP 49G, 49g+ or 50g) in the calculator's ASCII transfer form, or its binary one. "
           "Pictures are " +
           formats +
           ", the kind told by the content; - is standard input (its object goes to standard "
           "output unless --output names a file). Pictures are read up to 16384 pixels a side: a "
           "PCX picture up to 256 MiB once decoded (16384 x 16384 colour numbers; three bytes a "
           "pixel of 24-bit RGB), the others up to 67108864 pixels. Areas are in the pixels of "
           "the picture shown upright at full size.";
}

constexpr const char* HelpEnd =
    "A picture that cannot be read or written is reported and skipped; the others are still "
    "converted. A GROB file given instead of a picture needs --preview, --send or both. Exit "
    "status: 0 all written (and sent: the calculator acknowledged every object whole), 1 a "
    "picture, GROB file, output or transfer failure, 2 a usage error.";

// pcx2grob's command line: its second form is a GROB file's, drawn or sent.
const CommandLineSpec& Converter() {
    static const std::string intro = HelpIntro();
    static const CommandLineSpec converter = {.program = "pcx2grob",
                                              .options = Table,
                                              .operands = "PICTURE...",
                                              .secondOperands = "GROBFILE",
                                              .intro = intro,
                                              .end = HelpEnd};
    return converter;
}

}  // namespace

std::span<const OptionSpec> ConverterOptions() {
    return Table;
}

const std::string& UsageText() {
    static const std::string usage = UsageText(Converter());
    return usage;
}

std::string HelpText() {
    return HelpText(Converter());
}

std::string OptionList() {
    return OptionListText(Table);
}

std::string GrobFileOptionsText() {
    return SecondFormOptionsText(Table);
}

namespace {

// "two" or "three", of the bitmaps of a grey object.
const char* BitmapsWord(int bitmaps) {
    return bitmaps == 3 ? "three" : "two";
}

// "with --grey " or "with --greys 8 ", as the greys were asked; empty for monochrome.
std::string GreysGiven(const Options& options) {
    if (options.bitmaps == 1) return "";
    if (options.grey) return "with --grey ";
    return "with --greys " + std::to_string(GrobGreyCount(options.bitmaps)) + " ";
}

}  // namespace

std::string ObjectLimitText(const Options& options, int width, int height) {
    const FitSize size = options.fill                 ? *options.fill
                         : options.fit && options.pad ? *options.fit
                         : options.fit                ? FittedSize(width, height, *options.fit)
                                                      : FitSize{width, height};
    const int rows = options.bitmaps * size.height;
    const bool xmodem = options.sendPort && options.protocol == TransferProtocol::XModem;
    const char* form = options.binary ? "--binary"
                       : xmodem       ? "--protocol xmodem (the binary form)"
                                      : nullptr;
    const std::string object = std::to_string(size.width) + " x " + std::to_string(rows);
    if (form && (size.width > GrobSideLimit || rows > GrobSideLimit))
        return GreysGiven(options) + "makes an object of " + object + " pixels" +
               (options.bitmaps > 1 ? std::string(" (") + BitmapsWord(options.bitmaps) +
                                          " bitmaps of " + std::to_string(size.height) + " rows)"
                                    : "") +
               ", and " + form + " takes at most " + std::to_string(GrobSideLimit) +
               " a side; choose a smaller --area or --fit";
    const long long pixels =
        static_cast<long long>(size.width) * options.scale * size.height * options.scale;
    if (options.preview && pixels > PreviewPixelLimit)
        return "makes a preview of " + std::to_string(size.width * options.scale) + " x " +
               std::to_string(size.height * options.scale) + " pixels at --scale " +
               std::to_string(options.scale) + ", and --preview draws at most " +
               std::to_string(PreviewPixelLimit) + "; give a smaller --scale, --area or --fit";
    return "";
}

bool OnlyGrobFileOptions(const Options& options) {
    return !options.area && !options.partial && !options.fit && !options.fill && !options.pad &&
           !options.toneRule && !options.dither && options.levels == LevelsSettings{} &&
           !options.background && !options.invert && !options.binary && !options.output &&
           !options.outputDir && !options.noOutput;
}

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
    ParsedCommandLine parsed;
    Options& options = parsed.options;
    const ArgumentsRead read = ReadArguments(Table, argc, argv, options);
    if (read.answer) {
        parsed.answer = CommandLineAnswer{read.answer->answer.text(), read.answer->answer.name};
        return parsed;
    }
    options.pictures = read.operands;
    RefuseDitherWordAsPicture(argc, argv);
    if (options.grey) {
        if (read.Given("--greys") && options.bitmaps != 2)
            throw UsageError{"--grey asks for four greys and --greys " +
                             std::to_string(GrobGreyCount(options.bitmaps)) +
                             " for another count: give one of them"};
        options.bitmaps = 2;
    }
    if (read.Given("--frame")) {
        options.area->width = options.calculator->screen.width;
        options.area->height = options.calculator->screen.height;
    }
    if (options.fitsScreen)
        options.fit = FitSize{options.calculator->screen.width, options.calculator->screen.height};
    if (options.fillsScreen)
        options.fill = FitSize{options.calculator->screen.width, options.calculator->screen.height};

    // They tone by brightness, which they ask for without --tone.
    for (const char* byBrightness : {"--threshold", "--dither", "--levels", "--gamma"}) {
        if (!read.Given(byBrightness)) continue;
        if (options.toneRule == ToneRule::Index)
            throw UsageError{std::string(byBrightness) +
                             " tones by brightness: --tone index takes none of --threshold, "
                             "--dither, --levels and --gamma"};
        options.toneRule = ToneRule::Brightness;
    }
    if (options.bitmaps == 3 && options.toneRule == ToneRule::Index)
        throw UsageError{
            "--greys 8 tones by brightness: colour numbers give four greys at most, so --tone "
            "index takes --greys 4 (or --grey); --tone brightness gives eight"};
    // A threshold alone asks for a plain cut.
    if (read.Given("--threshold") && !read.Given("--dither")) options.dither = DitherMethod::None;
    if (options.pictures.empty()) throw UsageError{"no picture given"};
    if (options.info && !options.sendPort && (options.preview || !OnlyGrobFileOptions(options)))
        throw UsageError{
            "--info describes GROB files, or with --send the objects sent: give --preview and "
            "the conversion's options in a run of their own"};
    if (std::count(options.pictures.begin(), options.pictures.end(), "-") > 1)
        throw UsageError{"standard input (-) is read once: it is given twice"};
    if (options.pictures.size() > 1 && options.output)
        throw UsageError{
            "--output names the file of one picture; with several, each gives its "
            "NAME.HP (--output-dir DIR puts them in DIR)"};
    if (options.pictures.size() > 1 && options.preview)
        throw UsageError{"--preview draws one picture's object; give one picture with it"};
    if (options.server && options.protocol == TransferProtocol::XModem)
        throw UsageError{"--server is Kermit's: XRECV takes one object by XModem"};
    if (options.area) {
        const PictureArea& area = *options.area;
        std::string typed = "--area " + std::to_string(area.left) + "," + std::to_string(area.top) +
                            "," + std::to_string(area.width) + "," + std::to_string(area.height);
        if (options.fit)
            typed += " --fit " + std::to_string(options.fit->width) + "x" +
                     std::to_string(options.fit->height) + (options.pad ? " --pad" : "");
        if (options.fill)
            typed += " --fill " + std::to_string(options.fill->width) + "x" +
                     std::to_string(options.fill->height);
        const std::string limit = ObjectLimitText(options, area.width, area.height);
        if (!limit.empty()) throw UsageError{typed + " " + limit};
    }
    if (options.sendPort && options.pictures.size() > 1) {
        if (options.sendAs)
            throw UsageError{"--as names one object; with several, each goes by its own name"};
        if (options.protocol == TransferProtocol::XModem)
            throw UsageError{"--protocol xmodem sends one object: XRECV takes one"};
        if (!options.server)
            throw UsageError{
                "--send to the calculator's RECV takes one object; with several, run SERVER on "
                "it and give --server"};
    }
    return parsed;
}
