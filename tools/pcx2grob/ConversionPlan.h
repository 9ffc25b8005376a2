// ConversionPlan.h — how one picture is converted, decided once from the options and the
// picture's header before its first row is read: the area, the fit, the tone, the greys, the
// form, the outputs and the limits, with every refusal; and the report of warnings after its last
// row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "picture/Picture.h"
#include "tools/pcx2grob/Messages.h"
#include "tools/pcx2grob/Options.h"

struct ConversionPlan {
    const Calculator* calculator = &Hp48;  // the object's header, the memory warned of
    std::string name;            // the picture as messages name it ("standard input" for -)
    PictureArea area;            // in the upright picture's full-size pixels
    PictureArea decoded;         // the same part of the picture in its pixels as decoded
    ToneSettings tone;           // its dither and the object's bitmaps too
    std::optional<FitSize> fit;  // the box the area is scaled into (to cover it with --fill)
    LevelsSettings levels;       // applied to the brightness before the tone
    bool invert = false;
    bool binary = false;
    bool partial = false;  // a picture cut short is converted as far as it goes
    int objectWidth = 0;   // the object's pixels: the area's, or its fitted size
    int objectHeight = 0;  // rows of one bitmap
    // The area as scaled, and where it sits on the object: the object itself, but with --pad
    // centred on the fit's box, the rest clear.
    FitSize scaled;
    FitSize offset;
    // The area goes through the photo path (a fit or error diffusion), which takes the whole
    // area at once: the picture's rows are kept until the last one.
    bool photo = false;
    // Every step takes one row at a time, so the object is written as the picture's rows come:
    // nothing kept but what a step itself needs.
    bool streams = false;
    // The rows are read as a PCX picture's plane lines, whose bits are the object's (1 bit a
    // pixel by colour number, the area over whole bytes inside the picture's width, no preview to
    // keep the colours for).
    bool planeLines = false;
    std::string output;  // the object's file ("-": standard output); empty with --no-output
    std::optional<std::string> preview;
    int scale = 0;       // the preview's
    bool sends = false;  // the object is kept in the form written, for --send
};

// What the reader is asked for a picture of a run with these options, before its header is read:
// with a fit, a reduced scale that still holds the fitted area's pixels, without one the area's
// pixels alone; RGB rows in planes for a streaming conversion.
PictureRequest PlanRequest(const Options& options);

// The plan for the picture `name` (its object to `output`) whose header is given; false with the
// refusal: an object too big for the forms asked, or a tone rule the picture cannot take.
bool MakeConversionPlan(const Options& options, const std::string& name, const std::string& output,
                        const Picture& header, ConversionPlan& plan, Fault& refusal);

// What an object holds, as it is written: for its warnings.
struct ObjectPixels {
    bool blank = false;     // no pixel of it is set
    bool anySet = false;    // of the rows given as colours: a pixel set in a bitmap
    bool anyClear = false;  // and one clear in a bitmap
};

// What keeps a width x height object (every bitmap's rows) from the calculator's memory: "its
// object is ... more than a 48GX's 128 KiB holds; --fit 131x64 makes it the calculator's screen";
// empty when it fits.
std::string MemoryExcessText(const Calculator& calculator, int width, int height);

// The warnings of a picture converted by the plan, once its last row was read: cut short
// (converted with --partial), its palette missing, an object too big for the calculator, an area
// outside the picture, an object blank by colour number, one toned by brightness with no pixel set
// or none clear, a file of more frames or pages than the one converted.
std::vector<std::string> ReportWarnings(const ConversionPlan& plan, const Picture& header,
                                        const ObjectPixels& pixels);
