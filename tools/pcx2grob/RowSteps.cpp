// RowSteps.cpp — the chain of a picture's row steps, from the rows read to the object written.
#include "tools/pcx2grob/RowSteps.h"

#include <algorithm>
#include <utility>

#include "picture/PictureReader.h"

ObjectRows::ObjectRows(const ConversionPlan& plan, GrobTextSink sink, bool atFinish)
    : writer_(plan.objectWidth, plan.objectHeight, plan.tone.bitmaps, plan.binary, plan.invert,
              std::move(sink),
              atFinish ? GrobRowWriter::Sending::AtFinish : GrobRowWriter::Sending::AsRowsCome,
              *plan.calculator),
      width_(plan.objectWidth),
      height_(plan.objectHeight),
      bitmaps_(plan.tone.bitmaps),
      invert_(plan.invert),
      keep_(plan.preview.has_value()) {
    if (keep_) kept_.reserve(static_cast<std::size_t>(width_) * height_);
}

void ObjectRows::Add(uint8_t* colours) {
    if (keep_) kept_.insert(kept_.end(), colours, colours + width_);
    uint32_t setSomewhere = 0;
    uint32_t setEverywhere = ~uint32_t{0};
    for (int bitmap = 0; bitmap < bitmaps_; ++bitmap) {
        setSomewhere |= GrobBitmapSetColours(bitmaps_, bitmap);
        setEverywhere &= GrobBitmapSetColours(bitmaps_, bitmap);
    }
    for (int x = 0; x < width_ && !(anySet_ && anyClear_); ++x) {
        const uint32_t colour = colours[x] < 32 ? 1u << colours[x] : 0;
        const bool set = (setSomewhere & colour) != 0;     // in a bitmap
        const bool clear = (setEverywhere & colour) == 0;  // in a bitmap
        anySet_ = anySet_ || (invert_ ? clear : set);
        anyClear_ = anyClear_ || (invert_ ? set : clear);
    }
    writer_.AddRow(colours);
}

void ObjectRows::AddPlanes(const uint8_t* lines, int planes, std::size_t lineBytes,
                           std::size_t firstByte) {
    writer_.AddPlaneRow(lines, planes, lineBytes, firstByte);
}

Grob ObjectRows::Object() const {
    Grob grob = GrobOfColours(width_, height_, bitmaps_, [&](int row, uint8_t* colours) {
        const std::size_t at = static_cast<std::size_t>(row) * width_;
        if (at + width_ <= kept_.size())
            std::copy_n(kept_.begin() + static_cast<std::ptrdiff_t>(at), width_, colours);
        else
            std::fill_n(colours, width_, GrobClearColour);
    });
    if (invert_) InvertGrob(grob);
    return grob;
}

PictureSteps::PictureSteps(const ConversionPlan& plan, const Picture& header, int rowsWithData,
                           ObjectRows& object)
    : plan_(plan), header_(header), object_(object) {
    colours_.resize(static_cast<std::size_t>(plan.objectWidth));
    if (plan.streams) {
        tone_ = PrepareTone(plan.tone, header);
    } else {
        // Memory for the rows the data can fill (every row when the reader does not say); a row
        // past them is kept only when it comes.
        const int rows = rowsWithData > 0 ? std::min(rowsWithData, header.height) : header.height;
        pixels_.reserve(PictureRowBytes(header) * static_cast<std::size_t>(rows));
    }
}

void PictureSteps::Row(int y, const uint8_t* pixels) {
    if (!plan_.streams) {
        const std::size_t bytes = PictureRowBytes(header_);
        // Past the line where the data of a picture cut short ended, a row of colour 0 is kept
        // only once a row of something else comes after it: the tone takes the rows not kept as
        // colour 0, and a header that promises far more rows than its data holds costs nothing.
        if (header_.truncatedLine >= 0 && y > header_.truncatedLine &&
            std::all_of(pixels, pixels + bytes, [](uint8_t byte) { return byte == 0; })) {
            ++blankRows_;
            return;
        }
        pixels_.resize(pixels_.size() + blankRows_ * bytes);
        blankRows_ = 0;
        pixels_.insert(pixels_.end(), pixels, pixels + bytes);
        return;
    }
    const PictureArea& area = plan_.area;
    if (y < area.top || y - area.top >= area.height) return;
    if (header_.planeLines > 0) {
        object_.AddPlanes(pixels, header_.planeLines, header_.planeLineBytes,
                          static_cast<std::size_t>(area.left / 8));
        return;
    }
    ToneLine(tone_, pixels, y, area.left, area.width, y - area.top, colours_.data());
    object_.Add(colours_.data());
}

void PictureSteps::End() {
    const PictureArea& area = plan_.area;
    if (plan_.streams) {
        // The area's rows past the picture: what the window program shows there.
        for (int r = std::max(0, header_.height - area.top); r < area.height; ++r) {
            ToneLine(tone_, nullptr, area.top + r, area.left, area.width, r, colours_.data());
            object_.Add(colours_.data());
        }
        return;
    }
    Picture picture = header_;
    picture.pixels = std::move(pixels_);
    const PictureTone tone = PrepareTone(plan_.tone, picture);
    if (!plan_.photo) {
        for (int row = 0; row < area.height; ++row) {
            ToneRow(tone, area.left, area.top, area.width, row, colours_.data());
            object_.Add(colours_.data());
        }
        return;
    }
    // The photo path: the area (in the pixels as decoded) as a grey picture, fitted when asked to
    // the size the full area fits to, its brightness levelled when asked, then its levels
    // (diffused when asked) as the colours.
    // Under the brightness rule the shades mix as light; colour numbers keep their greys.
    const PictureArea& decoded = plan_.decoded;
    const FitSize size = plan_.scaled;
    std::vector<uint8_t> levels;
    if (plan_.tone.rule == ToneRule::Brightness) {
        LightImage image =
            AreaLightImage(tone, decoded.left, decoded.top, decoded.width, decoded.height);
        if (plan_.fit) image = ScaleLightImage(image, size);
        ApplyLevels(image, plan_.levels);
        levels = LightLevels(image, plan_.tone);
    } else {
        GreyImage image =
            AreaGreyImage(tone, decoded.left, decoded.top, decoded.width, decoded.height);
        if (plan_.fit) image = ScaleGreyImage(image, size);
        levels = GreyLevels(image, plan_.tone);
    }
    // The picture's rows at the plan's offset on the object (with --pad), the rest clear as the
    // object is written: set before --invert swaps it.
    const int width = plan_.fit ? size.width : decoded.width;
    const int bitmaps = plan_.tone.bitmaps;
    const uint8_t clear = plan_.invert ? GrobLevelColour(bitmaps, 0) : GrobClearColour;
    const std::size_t rows = width > 0 ? levels.size() / static_cast<std::size_t>(width) : 0;
    for (int y = 0; y < plan_.objectHeight; ++y) {
        std::fill(colours_.begin(), colours_.end(), clear);
        const int row = y - plan_.offset.height;
        if (row >= 0 && static_cast<std::size_t>(row) < rows) {
            const uint8_t* level = levels.data() + static_cast<std::size_t>(row) * width;
            for (int i = 0; i < width && plan_.offset.width + i < plan_.objectWidth; ++i)
                colours_[plan_.offset.width + i] = GrobLevelColour(bitmaps, level[i]);
        }
        object_.Add(colours_.data());
    }
}
