// pcx2grob_options_tests.cpp — the converter's table of options: the options argument lists
// give, the messages its checks make, the list shells' completions read, and the help, man page
// and README naming every option.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "picture/PictureFormats.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/TempDir.h"
#include "tools/pcx2grob/Options.h"

namespace {

// The name as troff writes it, each '-' escaped: "\-\-output\-dir".
std::string Troff(const std::string& name) {
    std::string text;
    for (char ch : name) text += ch == '-' ? std::string("\\-") : std::string(1, ch);
    return text;
}

// The long options the man page's entries (the line after each ".TP") name.
std::set<std::string> ManEntries(const std::string& manual) {
    std::set<std::string> names;
    const std::regex option(R"(\\-\\-[a-z]+(\\-[a-z]+)*)");
    std::istringstream lines(manual);
    bool entry = false;
    for (std::string line; std::getline(lines, line); entry = line == ".TP") {
        if (!entry) continue;
        for (std::sregex_iterator at(line.begin(), line.end(), option), end; at != end; ++at) {
            std::string name = at->str();
            for (std::size_t n = name.find('\\'); n != std::string::npos; n = name.find('\\'))
                name.erase(n, 1);
            names.insert(name);
        }
    }
    return names;
}

// True when a row of the README's tables ("| `--output FILE`, `-o FILE` | ...") names the
// option in its first cell.
bool InReadmeTable(const std::string& readme, const std::string& name) {
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const std::string cell = line.substr(0, line.find(" |", 1));
        for (std::size_t at = cell.find("`" + name); at != std::string::npos;
             at = cell.find("`" + name, at + 1)) {
            const char after = cell[at + 1 + name.size()];
            if (after == '`' || after == ' ' || after == '=') return true;
        }
    }
    return false;
}

// The command line read as the converter reads it ("pcx2grob" put first), without running it.
ParsedCommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "pcx2grob");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

const OptionSpec& Row(std::string_view name) {
    for (const OptionSpec& option : ConverterOptions())
        if (option.name == name) return option;
    throw std::logic_error("no option " + std::string(name));
}

// A value each kind of option takes, so that a row can be given without knowing it.
std::vector<std::string> GivenWithAValue(const OptionSpec& option) {
    std::vector<std::string> args = {option.name};
    std::string value;
    switch (option.kind) {
        case ValueKind::None:
        case ValueKind::OptionalChoice:
            return args;
        case ValueKind::Number:
        case ValueKind::Numbers:
            for (const NumberField& field : option.fields) {
                if (!value.empty()) value += option.separators[0];
                value += std::to_string(field.min);
            }
            break;
        case ValueKind::Choice:
            value = option.choices[0].word;
            break;
        case ValueKind::Decimal: {
            char digits[32];
            const auto end = std::to_chars(digits, digits + sizeof digits, option.decimal.max).ptr;
            value.assign(digits, end);
            break;
        }
        default:
            value = "X";
    }
    args.push_back(value);
    return args;
}

TEST(Pcx2GrobOptions, ArgumentListsGiveTheOptionsTheyAsk) {
    using Set = void (*)(Options&);
    const std::pair<std::vector<std::string>, Set> cases[] = {
        {{"A.PCX"}, [](Options&) {}},
        {{"--grey", "--area", "1,2,3,4", "--partial", "A.PCX"},
         [](Options& o) {
             o.grey = true;
             o.bitmaps = 2;
             o.area = PictureArea{1, 2, 3, 4};
             o.partial = true;
         }},
        {{"--frame", "5,6", "A.PCX"},
         [](Options& o) {
             o.area = PictureArea{5, 6, 131, 64};
         }},
        {{"--fit", "131X80", "--invert", "A.PCX"},
         [](Options& o) {
             o.fit = FitSize{131, 80};
             o.invert = true;
         }},
        {{"--tone", "index", "A.PCX"}, [](Options& o) { o.toneRule = ToneRule::Index; }},
        {{"--levels", "auto", "--gamma", "2.2", "A.PCX"},
         [](Options& o) {
             o.levels = {.automatic = true, .gamma = 2.2};
             o.toneRule = ToneRule::Brightness;
         }},
        {{"--levels=10,200", "--gamma=.5", "A.PCX"},
         [](Options& o) {
             o.levels = {.black = 10, .white = 200, .gamma = 0.5};
             o.toneRule = ToneRule::Brightness;
         }},
        {{"--threshold", "90", "A.PCX"},
         [](Options& o) {
             o.threshold = 90;
             o.toneRule = ToneRule::Brightness;
             o.dither = DitherMethod::None;
         }},
        {{"--dither=search", "A.PCX"},
         [](Options& o) {
             o.dither = DitherMethod::Search;
             o.toneRule = ToneRule::Brightness;
         }},
        {{"--dither", "A.PCX"},
         [](Options& o) {
             o.dither = DitherMethod::Bayer;
             o.toneRule = ToneRule::Brightness;
         }},
        {{"--dither=atkinson", "--tone=brightness", "--threshold=0", "A.PCX"},
         [](Options& o) {
             o.dither = DitherMethod::Atkinson;
             o.toneRule = ToneRule::Brightness;
             o.threshold = 0;
         }},
        {{"--dither=floyd-steinberg", "A.PCX"},
         [](Options& o) {
             o.dither = DitherMethod::FloydSteinberg;
             o.toneRule = ToneRule::Brightness;
         }},
        {{"-o", "-", "-", "--binary"},
         [](Options& o) {
             o.output = "-";
             o.pictures = {"-"};
             o.binary = true;
         }},
        {{"-q", "--output-dir=out", "A.PCX", "--", "--grey", "-q"},
         [](Options& o) {
             o.quiet = true;
             o.outputDir = "out";
             o.pictures = {"A.PCX", "--grey", "-q"};
         }},
        {{"--preview=p.png", "--scale", "16", "--no-output", "A.PCX"},
         [](Options& o) {
             o.preview = "p.png";
             o.scale = 16;
             o.noOutput = true;
         }},
        {{"--send", "/dev/ttyUSB0", "--protocol", "xmodem", "--baud", "2400", "--as", "PIC1", "A"},
         [](Options& o) {
             o.sendPort = "/dev/ttyUSB0";
             o.protocol = TransferProtocol::XModem;
             o.baud = 2400;
             o.sendAs = "PIC1";
             o.pictures = {"A"};
         }},
        {{"--send", "P", "--server", "--protocol=kermit", "A", "B"},
         [](Options& o) {
             o.sendPort = "P";
             o.server = true;
             o.pictures = {"A", "B"};
         }},
    };
    for (const auto& [args, set] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        Options expected;
        expected.pictures = {"A.PCX"};
        set(expected);
        const ParsedCommandLine parsed = Parse(args);
        EXPECT_FALSE(parsed.answer);
        EXPECT_TRUE(parsed.options == expected);
    }
}

TEST(Pcx2GrobOptions, AnAnsweringOptionIsTheWholeRun) {
    // The version's text is checked by its form: "pcx2grob 2.2".
    const std::pair<std::vector<std::string>, CommandLineAnswer> cases[] = {
        {{"--help"}, {HelpText(), "the help"}},
        {{"--grey", "-h", "--colour"}, {HelpText(), "the help"}},
        {{"--version", "A.PCX", "B.PCX", "-o", "X"}, {"", "the version"}},
        {{"--list-options"}, {OptionList(), "the option list"}},
    };
    for (const auto& [args, answer] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_TRUE(parsed.answer);
        if (answer.text.empty())
            EXPECT_TRUE(std::regex_match(parsed.answer->text, std::regex("pcx2grob [0-9.]+\\n")))
                << parsed.answer->text;
        else
            EXPECT_EQ(parsed.answer->text, answer.text);
        EXPECT_EQ(parsed.answer->name, answer.name);
    }
}

// Each option the table marks as a GROB file's keeps the run one a GROB file takes; any other
// makes it a picture's run.
TEST(Pcx2GrobOptions, AGrobFileTakesTheOptionsTheTableMarks) {
    EXPECT_TRUE(OnlyGrobFileOptions(Parse({"A.HP"}).options));
    for (const OptionSpec& option : ConverterOptions()) {
        if (option.answer.name) continue;
        SCOPED_TRACE(option.name);
        std::vector<std::string> args = GivenWithAValue(option);
        if (!option.needs.empty()) {
            const std::vector<std::string> needed = GivenWithAValue(Row(option.needs[0]));
            args.insert(args.end(), needed.begin(), needed.end());
        }
        args.push_back("A.HP");
        EXPECT_EQ(OnlyGrobFileOptions(Parse(args).options), option.secondForm != SecondForm::No)
            << testing::PrintToString(args);
    }
}

TEST(Pcx2GrobOptions, ChecksOfTheTableSayWhatIsWrong) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--grey=yes", "A.PCX"}, "--grey takes no value"},
        {{"--output"}, "--output needs a value"},
        {{"-o"}, "-o needs a value"},
        {{"--output-dir=", "A.PCX"}, "--output-dir needs a folder name"},
        {{"--preview", "", "A.PCX"}, "--preview needs a file name"},
        {{"--preview", "x.png", "--scale=17", "A.PCX"}, "--scale wants 1..16"},
        {{"--threshold", "x", "A.PCX"}, "--threshold wants 0..255"},
        {{"--tone", "grey", "A.PCX"}, "--tone wants index or brightness"},
        {{"--dither=floyd", "A.PCX"}, "--dither wants bayer, floyd-steinberg, atkinson or search"},
        {{"--area", "1,2,3", "A.PCX"}, "--area wants LEFT,TOP,WIDTH,HEIGHT"},
        {{"--area", "16384,0,1,1", "A.PCX"}, "--area: LEFT must be 0 to 16383"},
        {{"--area", "-10,0,100,100", "A.PCX"}, "--area: LEFT must be 0 to 16383"},
        {{"--area", "0,0,7,0", "A.PCX"}, "--area: HEIGHT must be 1 to 16384"},
        {{"--area", "0,0,wide,7", "A.PCX"}, "--area: WIDTH must be 1 to 16384"},
        {{"--frame", "0,99999", "A.PCX"}, "--frame: TOP must be 0 to 16383"},
        {{"--fit", "131,64", "A.PCX"}, "--fit wants WIDTHxHEIGHT|screen"},
        {{"--levels", "10", "A.PCX"}, "--levels wants BLACK,WHITE|auto"},
        {{"--levels", "255,255", "A.PCX"}, "--levels: BLACK must be 0 to 254"},
        {{"--levels", "200,100", "A.PCX"}, "--levels: BLACK must be below WHITE"},
        {{"--levels", "7,7", "A.PCX"}, "--levels: BLACK must be below WHITE"},
        {{"--gamma", "0", "A.PCX"}, "--gamma: G must be a number 0.1 to 10"},
        {{"--gamma", "10.5", "A.PCX"}, "--gamma: G must be a number 0.1 to 10"},
        {{"--gamma", "1.2.3", "A.PCX"}, "--gamma: G must be a number 0.1 to 10"},
        {{"--gamma", "-2", "A.PCX"}, "--gamma: G must be a number 0.1 to 10"},
        {{"--gamma", "1e1", "A.PCX"}, "--gamma: G must be a number 0.1 to 10"},
        {{"--tone", "index", "--gamma", "2", "A.PCX"},
         "--gamma tones by brightness: --tone index takes none of --threshold, --dither, "
         "--levels and --gamma"},
        {{"--fit", "16385x1", "A.PCX"}, "--fit: WIDTH must be 1 to 16384"},
        {{"--fit", "131x-64", "A.PCX"}, "--fit: HEIGHT must be 1 to 16384"},
        {{"--dither", "floyd-steinberg", "A.PCX"},
         "--dither takes its method after \"=\": floyd-steinberg is no file; did you mean "
         "--dither=floyd-steinberg?"},
        {{"--frame", "0,0", "--area", "0,0,1,1", "A.PCX"}, "--area and --frame exclude each other"},
        {{"--preview", "x.png", "--no-output", "-o", "X", "A.PCX"},
         "--output and --no-output exclude each other"},
        {{"--scale", "3", "A.PCX"}, "--scale needs --preview"},
        {{"--jobs", "0", "A.PCX", "B.PCX"}, "--jobs wants 1..256"},
        {{"-j", "257", "A.PCX"}, "--jobs wants 1..256"},
        {{"--colour", "A.PCX"}, "unknown option --colour"},
        {{"--tone", "index", "--dither", "A.PCX"},
         "--dither tones by brightness: --tone index takes none of --threshold, --dither, "
         "--levels and --gamma"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        ConverterOutcome outcome = RunConverter(args);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.err, "pcx2grob: " + message + "\n" + TryHelpLine);
    }
}

TEST(Pcx2GrobOptions, ListGivesEveryShownOptionInFourTabbedFields) {
    ConverterOutcome list = RunConverter({"--list-options"});
    ASSERT_EQ(list.code, 0) << list.err;
    std::vector<std::string> names;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 4u) << line;
        for (const std::string& field : fields) EXPECT_FALSE(field.empty()) << line;
        names.push_back(fields[0]);
    }
    std::vector<std::string> shown;
    for (const OptionSpec& option : ConverterOptions())
        if (!option.hidden) shown.push_back(option.name);
    EXPECT_EQ(names, shown);
    EXPECT_NE(list.out.find("--tone\t-\tchoice\tindex brightness\n"), std::string::npos);
    EXPECT_NE(
        list.out.find("--dither\t-\toptional-choice\tbayer floyd-steinberg atkinson search\n"),
        std::string::npos);
    EXPECT_NE(list.out.find("--output\t-o\tfile\tFILE\n"), std::string::npos);
    EXPECT_NE(list.out.find("--area\t-\tnumbers\tLEFT,TOP,WIDTH,HEIGHT\n"), std::string::npos);
    EXPECT_NE(list.out.find("--levels\t-\tnumbers\tBLACK,WHITE|auto\n"), std::string::npos);
    EXPECT_NE(list.out.find("--gamma\t-\tdecimal\tG\n"), std::string::npos);
}

TEST(Pcx2GrobOptions, HelpManPageAndReadmeNameEveryOptionAndWord) {
    const std::string help = RunConverter({"-h"}).out;
    const std::string manual = ReadHostFile(PICGROB_SOURCE_DIR "/doc/pcx2grob.1");
    const std::string readme = ReadHostFile(PICGROB_SOURCE_DIR "/README.md");
    const std::set<std::string> entries = ManEntries(manual);
    for (const OptionSpec& option : ConverterOptions()) {
        if (option.hidden) continue;
        std::vector<std::string> names = {option.name};
        if (option.shortName != 0) names.push_back(std::string("-") + option.shortName);
        for (const ChoiceWord& choice : option.choices) names.push_back(choice.word);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_NE(help.find(name), std::string::npos);
            EXPECT_NE(manual.find(Troff(name)), std::string::npos);
            EXPECT_NE(readme.find(name), std::string::npos);
        }
        EXPECT_TRUE(InReadmeTable(readme, option.name))
            << option.name << " has no row in the README's table of options";
        EXPECT_TRUE(entries.count(option.name))
            << option.name << " has no entry in the man page's options";
    }
}

// The help, the man page's NAME line and its description, and the message for a file of no
// format read name the formats of the one table, in its order.
TEST(Pcx2GrobOptions, HelpManPageAndMessagesNameTheFormatsOfTheTable) {
    std::string names;  // "PCX, PNG, ..., netpbm"
    for (const PictureFormatFacts* format : PictureFormats())
        names += std::string(names.empty() ? "" : ", ") + format->name;
    const std::string manual = ReadHostFile(PICGROB_SOURCE_DIR "/doc/pcx2grob.1");
    const std::size_t nameLine = manual.find(".SH NAME\n");
    ASSERT_NE(nameLine, std::string::npos);
    const std::string line = manual.substr(nameLine, manual.find('\n', nameLine + 9) - nameLine);
    EXPECT_NE(line.find("(" + names + ")"), std::string::npos) << line;
    EXPECT_NE(manual.find("is a " + PictureFormatList() + " ("), std::string::npos);

    // The help's paragraph after the usage names them in order, each once.
    const std::string help = HelpText();
    const std::string intro = help.substr(help.find("\n\n") + 2);
    std::string joined = intro.substr(0, intro.find("\n\n"));
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    std::size_t at = joined.find("Pictures are ");
    ASSERT_NE(at, std::string::npos) << joined;
    for (const PictureFormatFacts* format : PictureFormats()) {
        const std::size_t next = joined.find(format->name, at);
        EXPECT_NE(next, std::string::npos) << format->name << " not in order in: " << joined;
        if (next != std::string::npos) at = next;
    }

    TempDir dir;
    const std::string junk = dir.File("junk.dat", std::string("not a picture at all"));
    const ConverterOutcome outcome = RunConverter({"-o", dir.path() + "/x.hp", junk});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("(" + PictureFormatList() + ")"), std::string::npos) << outcome.err;
}

TEST(Pcx2GrobOptions, ReadmeShowsTheUsage) {
    // The usage without "usage: ", its lines drawn in from under it.
    std::string usage = UsageText().substr(7);
    for (std::size_t at = usage.find("\n       "); at != std::string::npos;
         at = usage.find("\n       ", at + 1))
        usage.erase(at + 1, 7);
    const std::string readme = ReadHostFile(PICGROB_SOURCE_DIR "/README.md");
    EXPECT_NE(readme.find("```\n" + usage + "```\n"), std::string::npos) << usage;
}

}  // namespace
