// ConversionPlan.cpp — one picture's conversion decided from the options and its header, and the
// warnings reported once it is converted.
#include "tools/pcx2grob/ConversionPlan.h"

#include <algorithm>

#include "calculator/Calculator.h"
#include "grob/GrobBinary.h"
#include "picture/PictureReader.h"
#include "tone/Placement.h"

namespace {

// The tone rule the picture takes: by colour number only a PCX picture of at most 16 colours,
// what the window program shows and writes with colour 0 as ink; by brightness every other, and
// whenever a threshold or a dither is asked for. A picture of RGB pixels has no colour numbers.
bool ChooseTone(const Options& options, const std::string& name, const Picture& picture,
                ToneSettings& tone, Fault& refusal) {
    const bool windowPicture =
        picture.format == PictureFormat::Pcx && picture.indexed && picture.colourCount <= 16;
    tone = ToneSettings{};
    tone.rule = options.toneRule.value_or(windowPicture ? ToneRule::Index : ToneRule::Brightness);
    tone.threshold = options.threshold;
    // Pictures toned by brightness are dithered unless a plain cut is asked for; colour numbers
    // never are.
    tone.dither = options.dither.value_or(tone.rule == ToneRule::Brightness ? DitherMethod::Search
                                                                            : DitherMethod::None);
    tone.bitmaps = options.bitmaps;
    if (!picture.indexed && tone.rule == ToneRule::Index) {
        refusal =
            UsageFault("--tone index: " + name + " is a " + PictureFormatName(picture.format) +
                       " picture of RGB pixels, which have no colour numbers; its tone is "
                       "brightness");
        return false;
    }
    // Colour numbers give four greys at most (0 black, 1 dark grey, 2 light grey, white).
    if (tone.rule == ToneRule::Index && tone.bitmaps == 3) {
        refusal = UsageFault(
            "--greys 8: " + name + " is a " + PictureFormatName(picture.format) + " picture of " +
            std::to_string(picture.colourCount) +
            " colours, toned by colour number, which give four greys at most; --tone brightness "
            "gives it eight greys by brightness, --greys 4 keeps its colour numbers");
        return false;
    }
    return true;
}

// The area, given in the upright picture's full-size pixels, in the pixels of the picture as
// decoded: the same part of it, its edges rounded outwards, when the reader decoded at a reduced
// scale; from where the part begins when it decoded only a part.
PictureArea DecodedArea(const PictureArea& area, const Picture& picture) {
    if (picture.cropped)
        return {area.left - picture.partLeft, area.top - picture.partTop, area.width, area.height};
    if (picture.width == picture.fullWidth && picture.height == picture.fullHeight) return area;
    auto low = [](long long at, int decoded, int full) {
        return static_cast<int>(at * decoded / full);
    };
    auto high = [](long long at, int decoded, int full) {
        return static_cast<int>((at * decoded + full - 1) / full);
    };
    PictureArea decoded;
    decoded.left = low(area.left, picture.width, picture.fullWidth);
    decoded.top = low(area.top, picture.height, picture.fullHeight);
    decoded.width =
        std::max(1, high(area.left + area.width, picture.width, picture.fullWidth) - decoded.left);
    decoded.height =
        std::max(1, high(area.top + area.height, picture.height, picture.fullHeight) - decoded.top);
    return decoded;
}

// A fit, a fill, levels or error diffusion take the area through the photo path, as a picture
// whole.
bool PhotoPath(const Options& options, DitherMethod dither) {
    return options.fit || options.fill || options.levels != LevelsSettings{} ||
           DiffusesError(dither);
}

// "L,T,W,H", as --area takes it.
std::string AreaText(const PictureArea& area) {
    return std::to_string(area.left) + "," + std::to_string(area.top) + "," +
           std::to_string(area.width) + "," + std::to_string(area.height);
}

}  // namespace

PictureRequest PlanRequest(const Options& options) {
    PictureRequest request;
    if (const std::optional<FitSize> box = options.fill ? options.fill : options.fit) {
        request.fitWidth = box->width;
        request.fitHeight = box->height;
        request.cover = options.fill.has_value();
    }
    if (options.area) request.area = *options.area;
    // Without a fit the area's pixels are all the plan takes: a reader may decode only them.
    request.crop = options.area && !options.fit && !options.fill;
    request.background = options.background == Background::Black ? 0 : 255;  // white by default
    // RGB pictures are toned by brightness, so dithered by the search unless told otherwise.
    request.planarRgb = !PhotoPath(options, options.dither.value_or(DitherMethod::Search));
    return request;
}

bool MakeConversionPlan(const Options& options, const std::string& name, const std::string& output,
                        const Picture& header, ConversionPlan& plan, Fault& refusal) {
    plan = ConversionPlan{};
    // What the options say alone, kept also when the picture is refused.
    plan.name = name;
    plan.calculator = options.calculator;
    plan.fit = options.fit;
    plan.levels = options.levels;
    plan.invert = options.invert;
    plan.binary = options.binary;
    plan.partial = options.partial;
    plan.photo = PhotoPath(options, options.dither.value_or(DitherMethod::Search));
    plan.output = options.noOutput ? std::string() : output;
    plan.preview = options.preview;
    plan.scale = options.scale;
    plan.sends = options.sendPort.has_value();
    // A given area was checked against the forms' limits with the options; the whole picture is
    // checked here.
    plan.area =
        options.area ? *options.area : PictureArea{0, 0, header.fullWidth, header.fullHeight};
    if (const std::string limit = ObjectLimitText(options, plan.area.width, plan.area.height);
        !limit.empty()) {
        refusal =
            ConvertFault(name, "the whole picture of " + std::to_string(plan.area.width) + " x " +
                                   std::to_string(plan.area.height) + " pixels " + limit);
        return false;
    }
    if (!ChooseTone(options, name, header, plan.tone, refusal)) return false;
    // A picture toned by colour number is never dithered: its colours are the object's pixels.
    if (plan.tone.rule == ToneRule::Index) plan.tone.dither = DitherMethod::None;
    plan.photo = PhotoPath(options, plan.tone.dither);
    // Only a fit lets a reader decode at a reduced scale, and a fit takes the photo path.
    // --fill keeps the middle of the area that, scaled, covers its box; the fit is to the box.
    if (options.fill) {
        plan.area = CoverCrop(plan.area, *options.fill);
        plan.fit = options.fill;
    }
    plan.decoded = DecodedArea(plan.area, header);
    plan.scaled = options.fill  ? *options.fill
                  : options.fit ? FittedSize(plan.area.width, plan.area.height, *options.fit)
                                : FitSize{plan.area.width, plan.area.height};
    const FitSize object = options.pad ? *options.fit : plan.scaled;
    plan.offset = CentredOffset(plan.scaled, object);
    plan.objectWidth = object.width;
    plan.objectHeight = object.height;
    // Only the photo path takes the whole area at once; the preview keeps the object's rows.
    plan.streams = !plan.photo;
    plan.planeLines = plan.streams && !plan.preview && header.format == PictureFormat::Pcx &&
                      plan.tone.rule == ToneRule::Index && plan.area.left % 8 == 0 &&
                      plan.area.left + plan.area.width <= header.width && header.colourCount <= 16;
    return true;
}

std::string MemoryExcessText(const Calculator& calculator, int width, int height) {
    const std::size_t size = BinaryGrobSize(width, height, calculator);
    if (size <= calculator.memoryBytes) return "";
    return "its object is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, " +
           std::to_string(size) + " bytes as the calculator stores it, more than " +
           std::string(calculator.memoryModel) + "'s " +
           std::to_string(calculator.memoryBytes / 1024) + " KiB holds; --fit " +
           std::to_string(calculator.screen.width) + "x" +
           std::to_string(calculator.screen.height) + " makes it the calculator's screen";
}

std::vector<std::string> ReportWarnings(const ConversionPlan& plan, const Picture& header,
                                        const ObjectPixels& pixels) {
    std::vector<std::string> warnings;
    const std::string& name = plan.name;
    if (header.truncatedLine >= 0)
        warnings.push_back(
            CutShortWarning(name, PictureTruncationText(header), PictureTruncationRest(header)));
    if (header.paletteMissing && plan.tone.rule == ToneRule::Brightness)
        warnings.push_back(name +
                           ": the 256-colour palette at the end of the file is missing; colour "
                           "numbers are taken as greys");
    if (header.frames > 1) {
        const bool heif =
            header.format == PictureFormat::Heif || header.format == PictureFormat::Avif;
        const char* what = header.format == PictureFormat::Tiff ? "pages"
                           : heif                               ? "images"
                                                                : "frames";
        warnings.push_back(name + ": the " + PictureFormatName(header.format) + " picture holds " +
                           std::to_string(header.frames) + " " + what + "; only the " +
                           (heif                                   ? "primary image"
                            : header.format == PictureFormat::Tiff ? "first page"
                                                                   : "first frame") +
                           " is converted");
    }
    const int rows = plan.tone.bitmaps * plan.objectHeight;
    if (const std::string excess = MemoryExcessText(*plan.calculator, plan.objectWidth, rows);
        !excess.empty())
        warnings.push_back(name + ": " + excess);
    const PictureArea& area = plan.area;
    const int shownWidth = header.fullWidth + header.paddingWidth;
    if (area.left >= shownWidth || area.top >= header.fullHeight) {
        warnings.push_back(name + ": the area " + AreaText(area) + " lies wholly outside the " +
                           std::to_string(shownWidth) + " x " + std::to_string(header.fullHeight) +
                           " picture: it is colour 0 throughout");
        return warnings;
    }
    if (plan.tone.rule == ToneRule::Brightness) {
        const char* change = "; --levels, --gamma or --threshold change its tones";
        if (!pixels.anySet)
            warnings.push_back(name +
                               ": no pixel of its object is set, so the screen shows "
                               "nothing of it" +
                               change);
        else if (!pixels.anyClear)
            warnings.push_back(name + ": every pixel of its object is set, so the screen is black" +
                               change + ", --invert swaps set and clear");
        return warnings;
    }
    if (!pixels.blank) return warnings;
    if (plan.invert)
        warnings.push_back(name + ": the area " + AreaText(area) +
                           " is colour 0 throughout, so its object, inverted, is blank");
    else
        warnings.push_back(name + ": the area " + AreaText(area) + " has no pixel of colour " +
                           (plan.tone.bitmaps > 1 ? "0, 1 or 2" : "0") +
                           ", so its object is blank by colour number; --tone brightness sets "
                           "pixels by their brightness");
    return warnings;
}
