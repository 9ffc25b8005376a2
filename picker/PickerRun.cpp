// PickerRun.cpp — the picker's settings as pcx2grob's words, read and written through the
// converter's option table; the exact object by running the converter in-process on a memory
// file; the quick likeness from linear light kept at a few scales.
#include "picker/PickerRun.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "calculator/Calculator.h"
#include "picture/Colour.h"
#include "tone/SearchHalftone.h"
#include "tools/pcx2grob/Options.h"
#include "tools/pcx2grob/Pcx2Grob.h"

namespace {

const OptionSpec* FindRow(std::string_view word, std::string_view& value, bool& attached) {
    attached = false;
    for (const OptionSpec& row : ConverterOptions()) {
        const std::string_view name = row.name;
        if (word == name) return &row;
        if (word.size() > name.size() + 1 && word.substr(0, name.size()) == name &&
            word[name.size()] == '=') {
            value = word.substr(name.size() + 1);
            attached = true;
            return &row;
        }
        if (row.shortName != 0 && word.size() >= 2 && word[0] == '-' && word[1] == row.shortName) {
            if (word.size() > 2) {
                value = word.substr(2);
                attached = true;
            }
            return &row;
        }
    }
    return nullptr;
}

// One option of a command line: its row, its value, and how many words it took.
struct Given {
    const OptionSpec* row = nullptr;
    std::string value;
    std::size_t first = 0;
    std::size_t count = 1;
};

// The options among `words`, in order; words that are no option's are left out.
std::vector<Given> OptionsIn(const std::vector<std::string>& words) {
    std::vector<Given> found;
    for (std::size_t n = 0; n < words.size(); ++n) {
        if (words[n] == "--") break;
        std::string_view value;
        bool attached = false;
        const OptionSpec* row = FindRow(words[n], value, attached);
        if (row == nullptr) continue;
        Given given{row, std::string(value), n, 1};
        const bool takesValue =
            row->kind != ValueKind::None && row->kind != ValueKind::OptionalChoice;
        if (takesValue && !attached && n + 1 < words.size()) {
            given.value = words[n + 1];
            given.count = 2;
            ++n;
        }
        found.push_back(given);
    }
    return found;
}

bool Named(const Given& given, std::string_view name) {
    return given.row->name == name;
}

// The options the picker's settings and area stand for.
constexpr std::string_view Replaced[] = {"--dither",     "--threshold", "--grey",
                                         "--greys",      "--invert",    "--levels",
                                         "--calculator", "--area",      "--frame"};
// ... and those of writing and sending, which an object held in memory leaves out.
constexpr std::string_view Outputs[] = {"--output",   "--output-dir", "--no-output", "--send",
                                        "--protocol", "--baud",       "--as",        "--server",
                                        "--preview",  "--scale",      "--quiet",     "--force"};

template <std::size_t N>
bool Among(const Given& given, const std::string_view (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names),
                       [&](std::string_view name) { return Named(given, name); });
}

std::string AreaWord(const PickRect& area) {
    return std::to_string(area.left) + "," + std::to_string(area.top) + "," +
           std::to_string(area.width) + "," + std::to_string(area.height);
}

bool ReadNumbers(const std::string& text, std::vector<int>& numbers) {
    numbers.clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string field = text.substr(at, end - at);
        if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos ||
            field.size() > 6)
            return false;
        numbers.push_back(std::stoi(field));
        at = end + 1;
    }
    return true;
}

}  // namespace

PickerChoices ConverterChoices() {
    PickerChoices choices;
    for (const OptionSpec& row : ConverterOptions()) {
        const std::string_view name = row.name;
        if (name == "--dither")
            for (const ChoiceWord& word : row.choices) choices.methods.push_back(word.word);
        if (name == "--calculator")
            for (const ChoiceWord& word : row.choices) choices.calculators.push_back(word.word);
        choices.eightGreys = choices.eightGreys || name == "--greys";
        choices.levels = choices.levels || name == "--levels";
        choices.gamma = choices.gamma || name == "--gamma";
    }
    return choices;
}

bool SplitPickerCommand(const std::vector<std::string>& words, PickerCommand& command,
                        std::string& error) {
    command = PickerCommand{};
    std::vector<bool> taken(words.size(), false);
    std::size_t end = words.size();
    for (std::size_t n = 0; n < words.size(); ++n)
        if (words[n] == "--") {
            end = n;
            break;
        }
    for (const Given& given : OptionsIn(words))
        for (std::size_t k = 0; k < given.count; ++k) taken[given.first + k] = true;
    std::vector<std::string> pictures;
    for (std::size_t n = 0; n < words.size(); ++n) {
        if (n == end) continue;
        const bool positional = n > end || (!taken[n] && (words[n] == "-" || words[n][0] != '-'));
        if (positional)
            pictures.push_back(words[n]);
        else
            command.options.push_back(words[n]);
    }
    if (pictures.size() != 1) {
        error = pictures.empty() ? "no picture given" : "one picture at a time";
        return false;
    }
    command.picture = pictures.front();
    return true;
}

FitSize ScreenOfCalculator(const std::string& calculator) {
    // The calculator --calculator names, else the HP 48.
    for (const Calculator* described : Calculators)
        if (described->option == calculator)
            return {described->screen.width, described->screen.height};
    return {Hp48.screen.width, Hp48.screen.height};
}

bool ReadPickerCommand(const PickerCommand& command, PickerSettings& settings, bool& hasArea,
                       PickRect& area, bool& free, std::string& error) {
    // The converter's own parser judges the command line, as pcx2grob would.
    std::vector<std::string> words = {"pcx2grob"};
    words.insert(words.end(), command.options.begin(), command.options.end());
    words.push_back(command.picture);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    try {
        ParseCommandLine(static_cast<int>(words.size()), argv.data());
    } catch (const UsageError& refused) {
        error = refused.what;
        return false;
    }
    settings = PickerSettings{};
    hasArea = false;
    free = false;
    for (const Given& given : OptionsIn(command.options)) {
        std::vector<int> numbers;
        if (Named(given, "--dither"))
            settings.method = given.value.empty() && !given.row->choices.empty()
                                  ? given.row->choices.front().word
                                  : given.value;
        else if (Named(given, "--threshold"))
            settings.threshold = std::stoi(given.value);
        else if (Named(given, "--grey"))
            settings.greys = 4;
        else if (Named(given, "--greys"))
            settings.greys = std::stoi(given.value);
        else if (Named(given, "--invert"))
            settings.invert = true;
        else if (Named(given, "--levels"))
            settings.autoLevels = given.value == "auto";
        else if (Named(given, "--calculator"))
            settings.calculator = given.value;
        else if ((Named(given, "--area") || Named(given, "--frame")) &&
                 ReadNumbers(given.value, numbers)) {
            hasArea = true;
            free = Named(given, "--area");
            area = {numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : FrameWidth,
                    numbers.size() > 3 ? numbers[3] : FrameHeight};
        }
    }
    // A threshold alone is a plain cut.
    const bool thresholdGiven =
        std::any_of(command.options.begin(), command.options.end(),
                    [](const std::string& word) { return word.rfind("--threshold", 0) == 0; });
    if (thresholdGiven && settings.method.empty()) settings.method = PlainThreshold;
    return true;
}

std::vector<std::string> ConverterArguments(const PickerCommand& command,
                                            const PickerSettings& settings, const PickRect& area,
                                            FitSize screen) {
    std::vector<std::string> arguments;
    bool fitGiven = false;
    const std::vector<Given> given = OptionsIn(command.options);
    std::vector<bool> dropped(command.options.size(), false);
    for (const Given& option : given) {
        fitGiven = fitGiven || Named(option, "--fit");
        if (Among(option, Replaced))
            for (std::size_t k = 0; k < option.count; ++k) dropped[option.first + k] = true;
    }
    for (std::size_t n = 0; n < command.options.size(); ++n)
        if (!dropped[n]) arguments.push_back(command.options[n]);
    if (settings.greys == 4) arguments.push_back("--grey");
    if (settings.greys == 8) arguments.insert(arguments.end(), {"--greys", "8"});
    if (settings.method == PlainThreshold || settings.threshold != 128)
        arguments.insert(arguments.end(), {"--threshold", std::to_string(settings.threshold)});
    if (!settings.method.empty() && settings.method != PlainThreshold)
        arguments.push_back("--dither=" + settings.method);
    if (settings.autoLevels) arguments.insert(arguments.end(), {"--levels", "auto"});
    if (settings.invert) arguments.push_back("--invert");
    if (!settings.calculator.empty())
        arguments.insert(arguments.end(), {"--calculator", settings.calculator});
    arguments.insert(arguments.end(), {"--area", AreaWord(area)});
    if (!fitGiven)
        arguments.insert(arguments.end(), {"--fit", std::to_string(screen.width) + "x" +
                                                        std::to_string(screen.height)});
    // A picture name that looks like an option is taken as a name after "--".
    if (!command.picture.empty() && command.picture[0] == '-' && command.picture != "-")
        arguments.push_back("--");
    arguments.push_back(command.picture);
    return arguments;
}

std::string ShellLine(const std::vector<std::string>& arguments) {
    std::string line = "pcx2grob";
    for (const std::string& word : arguments) {
        line += ' ';
        const bool plain = !word.empty() && word.find_first_not_of(
                                                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW"
                                                "XYZ0123456789-_=.,/:+@%") == std::string::npos;
        if (plain) {
            line += word;
            continue;
        }
        line += '\'';
        for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

bool ConvertInMemory(const std::vector<std::string>& arguments, Grob& grob, int& bitmaps,
                     std::string& error) {
    std::vector<std::string> words = {"pcx2grob"};
    bitmaps = 1;
    const std::vector<Given> given = OptionsIn(arguments);
    std::vector<bool> dropped(arguments.size(), false);
    for (const Given& option : given) {
        if (Named(option, "--grey")) bitmaps = 2;
        if (Named(option, "--greys")) bitmaps = GrobBitmapsOfGreys(std::stoi(option.value));
        if (Among(option, Outputs))
            for (std::size_t k = 0; k < option.count; ++k) dropped[option.first + k] = true;
    }
    const int object = memfd_create("picgrob-pick-object", MFD_CLOEXEC);
    const int messages = memfd_create("picgrob-pick-messages", MFD_CLOEXEC);
    if (object < 0 || messages < 0) {
        error = "no memory file for the object";
        if (object >= 0) close(object);
        if (messages >= 0) close(messages);
        return false;
    }
    words.insert(words.end(), {"--quiet", "-o", "/dev/fd/" + std::to_string(object)});
    for (std::size_t n = 0; n < arguments.size(); ++n)
        if (!dropped[n]) words.push_back(arguments[n]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    dup2(messages, STDERR_FILENO);
    const int code = RunPcx2Grob(static_cast<int>(words.size()), argv.data());
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);

    const auto readAll = [](int fd) {
        std::string text(static_cast<std::size_t>(std::max<off_t>(0, lseek(fd, 0, SEEK_END))),
                         '\0');
        if (!text.empty() && pread(fd, text.data(), text.size(), 0) < 0) text.clear();
        return text;
    };
    const std::string bytes = readAll(object);
    std::string said = readAll(messages);
    close(object);
    close(messages);
    if (code != 0) {
        // The converter's first line, less its own name.
        said = said.substr(0, said.find('\n'));
        if (said.rfind("pcx2grob: ", 0) == 0) said.erase(0, 10);
        error = said.empty() ? "the converter failed" : said;
        return false;
    }
    return ParseGrobFile(bytes, grob, error);
}

QuickLikeness::QuickLikeness(const Picture& picture)
    : fullWidth_(picture.fullWidth), fullHeight_(picture.fullHeight) {
    // Linear light of each sRGB byte.
    float linear[256];
    for (int n = 0; n < 256; ++n) {
        const double v = n / 255.0;
        linear[n] =
            static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    const auto light = [&](const uint8_t* rgb) {
        return 0.2126f * linear[rgb[0]] + 0.7152f * linear[rgb[1]] + 0.0722f * linear[rgb[2]];
    };
    Level level{picture.width, picture.height,
                std::vector<float>(static_cast<std::size_t>(picture.width) * picture.height, 0)};
    float shade[256];
    for (int n = 0; n < 256; ++n) shade[n] = light(picture.palette[n]);
    const std::size_t held = picture.pixels.size();
    for (std::size_t p = 0; p < level.light.size(); ++p) {
        if (picture.indexed)
            level.light[p] = p < held ? shade[picture.pixels[p]] : shade[0];
        else
            level.light[p] = 3 * p + 2 < held ? light(&picture.pixels[3 * p]) : shade[0];
    }
    levels_.push_back(std::move(level));
    // Halves while they hold more than a screen's worth of pixels.
    while (levels_.back().width > 512 && levels_.back().height > 256) {
        const Level& last = levels_.back();
        Level half{last.width / 2, last.height / 2, {}};
        half.light.resize(static_cast<std::size_t>(half.width) * half.height);
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x) {
                const float* top =
                    &last.light[static_cast<std::size_t>(2 * y) * last.width + 2 * x];
                const float* bottom = top + last.width;
                half.light[static_cast<std::size_t>(y) * half.width + x] =
                    0.25f * (top[0] + top[1] + bottom[0] + bottom[1]);
            }
        levels_.push_back(std::move(half));
    }
}

Grob QuickLikeness::Make(const PickRect& area, FitSize screen,
                         const PickerSettings& settings) const {
    const FitSize size = FittedSize(area.width, area.height, screen);
    // The smallest copy that still has two of its pixels for each of the object's.
    const Level* level = &levels_.front();
    for (const Level& each : levels_)
        if (static_cast<long long>(area.width) * each.width / std::max(1, fullWidth_) >=
            2LL * size.width)
            level = &each;
    const double sx = static_cast<double>(level->width) / std::max(1, fullWidth_);
    const double sy = static_cast<double>(level->height) / std::max(1, fullHeight_);
    LightImage image{size.width, size.height,
                     std::vector<float>(static_cast<std::size_t>(size.width) * size.height, 0)};
    // A lighter or darker threshold moves the picture's light by the same share of its scale.
    const float shift = (128 - settings.threshold) / 255.0f;
    for (int j = 0; j < size.height; ++j) {
        const int y0 =
            static_cast<int>((area.top + static_cast<double>(j) * area.height / size.height) * sy);
        const int y1 = std::max(
            y0 + 1, static_cast<int>(
                        (area.top + static_cast<double>(j + 1) * area.height / size.height) * sy));
        for (int i = 0; i < size.width; ++i) {
            const int x0 = static_cast<int>(
                (area.left + static_cast<double>(i) * area.width / size.width) * sx);
            const int x1 = std::max(
                x0 + 1,
                static_cast<int>(
                    (area.left + static_cast<double>(i + 1) * area.width / size.width) * sx));
            double sum = 0;
            int count = 0;
            for (int y = y0; y < y1 && y < level->height; ++y)
                for (int x = x0; x < x1 && x < level->width; ++x, ++count)
                    sum += level->light[static_cast<std::size_t>(y) * level->width + x];
            float value = count > 0 ? static_cast<float>(sum / count) : 0.0f;
            value = std::clamp(value + shift, 0.0f, 1.0f);
            image.light[static_cast<std::size_t>(j) * size.width + i] =
                settings.invert ? 1 - value : value;
        }
    }
    const int count = GrobGreyCount(GrobBitmapsOfGreys(settings.greys));
    float levelLight[GrobGreyCount(GrobMaxBitmaps)];
    for (int k = 0; k < count; ++k) levelLight[k] = static_cast<float>(k) / (count - 1);
    std::vector<uint8_t> levels;
    if (settings.method == PlainThreshold || settings.method.empty()) {
        levels.resize(image.light.size());
        for (std::size_t p = 0; p < levels.size(); ++p)
            levels[p] = static_cast<uint8_t>(std::lround(image.light[p] * (count - 1)));
    } else {
        levels = DiffuseLight(image, levelLight, count);
    }
    // Level k of 2^planes: its light is k / (levels - 1); a bitmap's pixel is set where the
    // level's bit of its weight is clear (bitmap 0 the heaviest).
    const int planes = GrobBitmapsOfGreys(count);
    Grob grob = Grob::Clear(size.width, size.height * planes);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const int shade = levels[static_cast<std::size_t>(y) * size.width + x];
            for (int plane = 0; plane < planes; ++plane)
                if (((shade >> (planes - 1 - plane)) & 1) == 0)
                    grob.SetPixel(x, plane * size.height + y, true);
        }
    return grob;
}
