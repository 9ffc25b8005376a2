// conversion_plan_tests.cpp — the converter's plan of a picture (made from the options and the
// header: the steps it takes, its refusals), its chain of row steps (a plan that streams makes the
// object a plan that keeps the picture makes), and the printer of its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "picture/PictureReader.h"
#include "tests/support/ConverterRun.h"
#include "tests/support/PcxLayouts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPicture.h"
#include "tools/pcx2grob/ConversionPlan.h"
#include "tools/pcx2grob/Messages.h"
#include "tools/pcx2grob/Options.h"
#include "tools/pcx2grob/RowSteps.h"

namespace {

// The options of a command line written as a test would type it, through the parser the program
// itself uses. The program name goes in front and a picture name behind, so a case gives only its
// options, and an option that takes a value must come with it or it would take the picture name.
// Only the options of the result are returned; a complaint of the parser does not show here.
Options Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "pcx2grob");
    args.push_back("picture.pcx");
    std::vector<char*> argv;
    // The pointers are taken only after args has its final size: inserting or appending later
    // could move the strings and leave argv pointing at freed memory.
    for (std::string& arg : args) argv.push_back(arg.data());
    // The closing null follows the C rule argv[argc] == nullptr and is not counted, which is why
    // the count passed is args.size() and not argv.size().
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data()).options;
}

// The header of a width x height picture of that format: indexed with `colours` colours, or RGB.
Picture Header(PictureFormat format, int width, int height, int colours) {
    // No file is read: a plan needs only these fields. The full size equals the decoded size here,
    // which stands for a reader that did not crop; a test of cropping has to set the full size
    // again afterwards.
    Picture header;
    header.format = format;
    header.width = header.fullWidth = width;
    header.height = header.fullHeight = height;
    // Zero colours means RGB pixels, so one argument sets both fields and they cannot disagree.
    header.indexed = colours > 0;
    header.colourCount = colours;
    return header;
}

// Each case pairs options and a header with the plan expected of them. In this table streams and
// photo are opposites in each row: a picture that is fitted or dithered by the search or by
// Atkinson does not stream, while a threshold, Bayer's dither or toning by colour number lets the
// rows pass one by one.
TEST(ConversionPlanTest, TheOptionsAndTheHeaderDecideEveryStepBeforeTheFirstRow) {
    struct Case {
        std::vector<std::string> args;
        Picture header;
        bool streams;
        bool photo;
        ToneRule rule;
        int width;  // the object's
        int height;
    };
    const Picture pcx16 = Header(PictureFormat::Pcx, 200, 100, 16);
    const Picture pcx256 = Header(PictureFormat::Pcx, 200, 100, 256);
    const Picture png = Header(PictureFormat::Png, 200, 100, 0);
    // A fit keeps the proportions and takes the smaller scale. For 200 x 100 into 131 x 64 that is
    // min(0.655, 0.64) = 0.64, giving 128 x 64; for the 50 x 50 area into 10 x 20 it is 0.2,
    // giving 10 x 10. An area without a fit gives the object its own size.
    const Case cases[] = {
        {{}, pcx16, true, false, ToneRule::Index, 200, 100},
        {{}, pcx256, false, true, ToneRule::Brightness, 200, 100},  // dithered by the search
        {{}, png, false, true, ToneRule::Brightness, 200, 100},
        {{"--threshold", "128"}, png, true, false, ToneRule::Brightness, 200, 100},
        {{"--threshold", "90"}, pcx16, true, false, ToneRule::Brightness, 200, 100},
        {{"--tone", "index"}, pcx256, true, false, ToneRule::Index, 200, 100},
        {{"--area", "8,4,20,10"}, pcx16, true, false, ToneRule::Index, 20, 10},
        {{"--fit", "131x64"}, png, false, true, ToneRule::Brightness, 128, 64},
        {{"--area", "0,0,50,50", "--fit", "10x20"}, pcx16, false, true, ToneRule::Index, 10, 10},
        {{"--dither=atkinson"}, png, false, true, ToneRule::Brightness, 200, 100},
        {{"--dither"}, png, true, false, ToneRule::Brightness, 200, 100},
        {{"--preview", "p.png"}, pcx16, true, false, ToneRule::Index, 200, 100},
        {{"--no-output", "--preview", "p.png"}, png, false, true, ToneRule::Brightness, 200, 100},
        {{"--no-output", "--preview", "p.png", "--dither=bayer"},
         png,
         true,
         false,
         ToneRule::Brightness,
         200,
         100},
        {{"--fit", "131x64", "--preview", "p.png"},
         png,
         false,
         true,
         ToneRule::Brightness,
         128,
         64},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const Options options = Parse(c.args);
        ConversionPlan plan;
        Fault refusal;
        // A refused plan has no fields worth comparing, so this is an ASSERT; it ends the whole
        // test, and the cases after it do not run.
        ASSERT_TRUE(
            MakeConversionPlan(options, "picture.pcx", "picture.HP", c.header, plan, refusal))
            << FaultText(refusal);
        EXPECT_EQ(plan.streams, c.streams);
        // Rows of RGB come in planes for a picture that streams (the request concerns RGB only).
        if (!c.header.indexed) {
            // PlanRequest sees the options but not the header. With no options it gives one answer
            // for both pcx16, which streams, and png, which does not, so its answer can be held
            // against the plan only where the pixels are RGB.
            EXPECT_EQ(PlanRequest(options).planarRgb, c.streams);
        }
        EXPECT_EQ(plan.photo, c.photo);
        EXPECT_EQ(plan.tone.rule, c.rule);
        EXPECT_EQ(plan.objectWidth, c.width);
        EXPECT_EQ(plan.objectHeight, c.height);
        // The output name is empty exactly when --no-output was given, even though a name is
        // passed in for each case.
        EXPECT_EQ(plan.output.empty(), options.noOutput);
    }
}

// Plane lines need the plan to stream, to tone by colour number and to take an area that starts on
// a byte and stays within the picture's width. Each refusing case breaks one of these, so a
// failure points at the condition that was lost.
TEST(ConversionPlanTest, PlaneLinesOnlyForAWindowPictureOverWholeBytesInsideItsWidth) {
    struct Case {
        std::vector<std::string> args;
        bool planeLines;
    };
    // At one bit a pixel in each plane, column 16 is the start of byte 2, but column 4 lies inside
    // byte 0. Column 184 is 23 x 8 and so on a byte; that case fails only because 184 + 40 = 224
    // passes the width of 200.
    const Case cases[] = {
        {{}, true},
        {{"--area", "16,0,40,10"}, true},
        {{"--area", "4,0,40,10"}, false},    // not on a byte
        {{"--area", "184,0,40,10"}, false},  // past the picture's width
        {{"--tone", "brightness"}, false},   // not by colour number
        {{"--fit", "131x64"}, false},        // does not stream
    };
    for (const Case& c : cases) {
        // The empty list is tested first because front() and back() on an empty vector are
        // undefined.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.front() + " " + c.args.back());
        ConversionPlan plan;
        Fault refusal;
        ASSERT_TRUE(MakeConversionPlan(Parse(c.args), "p", "p.HP",
                                       Header(PictureFormat::Pcx, 200, 100, 16), plan, refusal));
        EXPECT_EQ(plan.planeLines, c.planeLines);
    }
}

TEST(ConversionPlanTest, AnAreaWithoutAFitAsksForItsPixelsAloneAndTakesThemWhereThePartBegins) {
    // The request is made before a header is known, so the wish to crop follows from the options
    // alone: an area, and neither --fit nor --fill.
    EXPECT_TRUE(PlanRequest(Parse({"--area", "30,40,20,10"})).crop);
    EXPECT_FALSE(PlanRequest(Parse({"--area", "30,40,20,10", "--fit", "10x5"})).crop);
    EXPECT_FALSE(PlanRequest(Parse({"--area", "30,40,20,10", "--fill", "10x5"})).crop);
    EXPECT_FALSE(PlanRequest(Parse({})).crop);
    // A reader that decoded only what of the area lies inside the 200 x 100 picture: the area is
    // the full-size one, taken in the part from where the part begins (past the picture too).
    struct Case {
        const char* area;
        PictureArea part;  // as decoded
    };
    // The second area ends at column 210 and row 105, outside the 200 x 100 picture, so the part
    // decoded is only 10 x 5. The first lies wholly inside and is decoded whole.
    const Case cases[] = {{"30,40,20,10", {30, 40, 20, 10}}, {"190,95,20,10", {190, 95, 10, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        // Header() makes the full size equal to the part's, so the lines below must put back the
        // 200 x 100 of the whole picture and say where the part lies in it.
        Picture header = Header(PictureFormat::Jpeg, c.part.width, c.part.height, 0);
        header.fullWidth = 200;
        header.fullHeight = 100;
        header.cropped = true;
        header.partLeft = c.part.left;
        header.partTop = c.part.top;
        ConversionPlan plan;
        Fault refusal;
        ASSERT_TRUE(
            MakeConversionPlan(Parse({"--area", c.area}), "p", "p.HP", header, plan, refusal));
        // The area counts in the full picture's coordinates, and decoded is the same area counted
        // from the part's corner, hence 0,0. Both keep 20 x 10 in the second case, where just 10 x
        // 5 pixels were decoded, so the object keeps the size that was asked for.
        EXPECT_EQ(plan.area, (PictureArea{c.part.left, c.part.top, 20, 10}));
        EXPECT_EQ(plan.decoded, (PictureArea{0, 0, 20, 10}));
        EXPECT_EQ(plan.objectWidth, 20);
    }
}

TEST(ConversionPlanTest, RefusalsComeFromThePlanWithTheirKindAndWords) {
    struct Case {
        std::vector<std::string> args;
        Picture header;
        FaultKind kind;
        std::string text;
    };
    // The first refusal concerns an option that does not suit the picture and counts as wrong
    // usage. The second depends on the size: 5000 is over the 4096 a side that --binary takes,
    // while the height of 10 would fit.
    const Case cases[] = {
        {{"--tone", "index"},
         Header(PictureFormat::Png, 20, 10, 0),
         FaultKind::Usage,
         "--tone index: p is a PNG picture of RGB pixels, which have no colour numbers; its tone "
         "is brightness"},
        {{"--binary"},
         Header(PictureFormat::Png, 5000, 10, 0),
         FaultKind::CannotConvert,
         "cannot convert p: the whole picture of 5000 x 10 pixels makes an object of 5000 x 10 "
         "pixels, and --binary takes at most 4096 a side; choose a smaller --area or --fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConversionPlan plan;
        Fault refusal;
        EXPECT_FALSE(MakeConversionPlan(Parse(c.args), "p", "p.HP", c.header, plan, refusal));
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(FaultText(refusal), c.text);
        // Wrong usage ends with status 2, a conversion that cannot be done with 1.
        EXPECT_EQ(ExitCodeOf(refusal), c.kind == FaultKind::Usage ? 2 : 1);
    }
}

TEST(ConversionPlanTest, ACutShortPictureSaysSoFirstUnlessPartialLetsTheRefusalSpeak) {
    // A 24-bit picture whose data ends in its third row, refused for --tone index.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(8 * 6 * 3), 200);
    // Without run lengths each row takes a fixed 3 x 8 = 24 bytes, so the place of the cut can be
    // worked out.
    PcxLayoutFile layout;
    layout.bitsPerPixel = 8;
    layout.planes = 3;
    layout.runLength = false;
    std::vector<uint8_t> file = EncodePcxLayout(layout, 8, 6, rgb);
    // The PCX header is 128 bytes and two whole rows take 48, so the file ends at byte 181, five
    // bytes into the first plane of the third row.
    file.resize(128 + 2 * 3 * 8 + 5);
    TempDir dir;
    const std::string picture = dir.File("CUT.PCX", file);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // The same damage gives three results: without --partial the cut is reported and hides the
    // refusal of the tone; with it the refusal speaks; and with --partial alone the conversion
    // succeeds, yet still says how the missing rows were filled.
    const Case cases[] = {
        {{"--tone", "index"}, 1, "the file is cut short (--partial converts what there is)"},
        {{"--tone", "index", "--partial"},
         2,
         "which have no colour numbers; its tone is brightness"},
        {{"--partial"}, 0, "the rest is taken as colour 0"},
    };
    for (const Case& c : cases) {
        // The output is written afresh for each case, so that a file left by one run cannot decide
        // the check of the next.
        const std::string output = dir.File("OUT.HP", "old");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", output, picture});
        const ConverterOutcome run = RunConverter(args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The old contents survive exactly when the run fails: a refusal must not touch an
        // existing output file.
        EXPECT_EQ(ReadHostFile(output) == "old", c.code != 0);
    }
}

// The object the chain makes of the PCX file under the plan: the picture's rows read one by one
// and given to its steps, then the object's bytes.
std::string ChainObject(const std::vector<uint8_t>& file, const ConversionPlan& plan,
                        const PictureRequest& request) {
    // The plan and the request must agree on the layout of a row, since the request decides how
    // rows are read and the plan how the steps take them. The caller sets both.
    PictureStream stream;
    std::string error;
    // ASSERT works only in functions that return void, so failures in here are recorded with
    // EXPECT.
    EXPECT_TRUE(OpenPicture(file.data(), file.size(), request, stream, error)) << error;
    std::string object;
    ObjectRows rows(
        plan, [&](std::string_view piece) { object.append(piece); }, false);
    PictureSteps steps(plan, stream.header, rows);
    // The buffer is sized from the opened stream's header, because the bytes of a row depend on
    // the layout the request brought about.
    std::vector<uint8_t> row(PictureRowBytes(stream.header));
    while (stream.rowsRead < stream.header.height) {
        // Reading a row advances rowsRead, so the row's number has to be taken before the read.
        const int y = stream.rowsRead;
        EXPECT_TRUE(ReadPictureRow(stream, row.data(), error)) << error;
        steps.Row(y, row.data());
    }
    // The steps write into rows, so they end first and rows finishes after them; the object is
    // complete only then.
    steps.End();
    rows.Finish();
    return object;
}

TEST(RowStepsTest, APlanThatStreamsMakesTheObjectOfOneThatKeepsThePicture) {
    // 16 colours in 4 planes and 24-bit RGB, areas inside, across the edge and below the picture.
    TestPicture drawn = TestPicture::FromRows({"0123456789ABCDEF0123", "F0E1D2C3B4A596870000",
                                               "00FF00FF00FF00FF1234", "1111222233334444ABCD"},
                                              20, 6, 7);
    // The palette is set before the loop below looks up each pixel's colour in it; both files then
    // show the same picture, one by colour number and one by RGB.
    StandardPalette(drawn.palette);
    std::vector<uint8_t> rgb;
    for (uint8_t colour : drawn.pixels)
        rgb.insert(rgb.end(),
                   {drawn.palette[colour][0], drawn.palette[colour][1], drawn.palette[colour][2]});
    PcxLayoutFile layout;
    layout.bitsPerPixel = 8;
    layout.planes = 3;
    const std::vector<std::vector<uint8_t>> files = {EncodePcx(drawn),
                                                     EncodePcxLayout(layout, 20, 6, rgb)};
    // The area 3,1,30,8 starts off a byte and reaches column 33 and row 9 of a 20 x 6 picture, so
    // it covers the cut at the left and the filling beyond the right and bottom edges.
    const std::vector<std::vector<std::string>> optionSets = {{},
                                                              {"--grey"},
                                                              {"--area", "3,1,30,8", "--invert"},
                                                              {"--dither", "--grey", "--binary"},
                                                              {"--preview", "p.png", "--grey"}};
    for (const std::vector<uint8_t>& file : files)
        for (std::vector<std::string> args : optionSets) {
            SCOPED_TRACE(args.empty() ? std::string("plain") : args.front());
            // The 24-bit picture, toned by brightness, streams with a plain cut or Bayer's dither.
            if (&file != &files.front() &&
                std::find(args.begin(), args.end(), "--dither") == args.end())
                args.insert(args.end(), {"--threshold", "128"});
            const Options options = Parse(args);
            PictureRequest request = PlanRequest(options);
            PictureStream stream;
            std::string error;
            // This stream serves only for its header, which the plan needs; ChainObject opens the
            // file again for each pass over the rows.
            ASSERT_TRUE(OpenPicture(file.data(), file.size(), request, stream, error)) << error;
            ConversionPlan plan;
            Fault refusal;
            ASSERT_TRUE(MakeConversionPlan(options, "p", "p.HP", stream.header, plan, refusal));
            // Without this check a case that does not stream would compare the keeping plan with
            // itself and prove nothing.
            ASSERT_TRUE(plan.streams);
            // Whether plane lines can be used is known only once the plan has seen the header, so
            // the wish is added to a copy of the request; the original stays as it was for the
            // second pass.
            PictureRequest planeLines = request;
            planeLines.planeLines = plan.planeLines;
            const std::string streamed = ChainObject(file, plan, planeLines);
            // The three switches go together: a plan that keeps the picture must get neither plane
            // lines nor planar RGB. All else in the plan stays the same, so a difference in the
            // object can come only from the way the rows travel.
            plan.streams = false;
            plan.planeLines = false;
            request.planarRgb = false;
            EXPECT_EQ(ChainObject(file, plan, request), streamed);
        }
}

TEST(MessagesTest, EachFaultKindHasItsWordsAndExitStatus) {
    struct Case {
        Fault fault;
        std::string text;
        int code;
    };
    // The kind chooses the words around the name and the reason: a cut-short file gets the hint
    // about --partial added, while a Failure and a usage fault print their text unchanged. Of
    // these faults only the usage fault gives status 2.
    const Case cases[] = {
        {ReadFault("a.pcx", "not found"), "cannot read a.pcx: not found", 1},
        {WriteFault("standard output", "disk full"), "cannot write standard output: disk full", 1},
        {PreviewFault("p.png", "access denied"), "cannot write the preview p.png: access denied",
         1},
        {ConvertFault("a.pcx", "out of memory"), "cannot convert a.pcx: out of memory", 1},
        {SendFault("a.pcx", "no name"), "cannot send a.pcx: no name", 1},
        {Fault{FaultKind::CannotSendTo, "/dev/ttyS0", "silent"},
         "cannot send to /dev/ttyS0: silent", 1},
        {CutShortFault("a.pcx", "the picture data ends in line 3 of lines 0..9"),
         "cannot read a.pcx: the picture data ends in line 3 of lines 0..9; the file is cut short "
         "(--partial converts what there is)",
         1},
        {Failure("a.hp is a GROB file, not a picture: skipped"),
         "a.hp is a GROB file, not a picture: skipped", 1},
        {UsageFault("no picture given"), "no picture given", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FaultText(c.fault), c.text);
        EXPECT_EQ(ExitCodeOf(c.fault), c.code) << c.text;
    }
}

TEST(MessagesTest, ThePrinterPrefixesEachLineAndKeepsTheWorstStatus) {
    struct Case {
        bool quiet;
        bool tryLine;
        std::string printed;
        int code;
    };
    // The hint to try --help follows only the usage fault, though tryLine is passed with each
    // report. Quiet drops the warning and keeps the faults.
    const Case cases[] = {
        {false, true,
         "pcx2grob: warning: a.pcx: blank\npcx2grob: cannot read b.pcx: not found\n"
         "pcx2grob: no picture given\nTry 'pcx2grob --help'.\n",
         2},
        {false, false,
         "pcx2grob: warning: a.pcx: blank\npcx2grob: cannot read b.pcx: not found\n"
         "pcx2grob: no picture given\n",
         2},
        {true, true,
         "pcx2grob: cannot read b.pcx: not found\npcx2grob: no picture given\n"
         "Try 'pcx2grob --help'.\n",
         2},
    };
    for (const Case& c : cases) {
        // The capture sends stderr to a file, not a terminal, so the note and the progress calls
        // below must leave no trace in the text.
        testing::internal::CaptureStderr();
        MessagePrinter printer(c.quiet);
        EXPECT_EQ(printer.ExitCode(), 0);
        printer.Warning("a.pcx: blank");
        printer.Report(ReadFault("b.pcx", "not found"), c.tryLine);
        EXPECT_EQ(printer.ExitCode(), 1);
        printer.Report(UsageFault("no picture given"), c.tryLine);
        // A read fault counts 1, but it comes after the usage fault's 2, and the status must not
        // fall back.
        printer.Report(ReadFault("c.pcx", "not found"), c.tryLine);
        // Lines of the program's own and progress are for a terminal only.
        printer.Note("sent A to /dev/ttyS0");
        printer.Progress("1 of 2 pictures");
        printer.ClearProgress();
        std::string printed = testing::internal::GetCapturedStderr();
        // The last report reads the same in each case, so its line is added here instead of in the
        // table; it also shows that a read fault gets no hint even when tryLine is set.
        EXPECT_EQ(printed, c.printed + "pcx2grob: cannot read c.pcx: not found\n");
        EXPECT_EQ(printer.ExitCode(), c.code);
    }
}

}  // namespace
