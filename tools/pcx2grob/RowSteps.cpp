// RowSteps.cpp — the chain of a picture's row steps, from the rows read to the object written.
#include "tools/pcx2grob/RowSteps.h"

#include <algorithm>
#include <optional>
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

PictureSteps::PictureSteps(const ConversionPlan& plan, const Picture& header, ObjectRows& object)
    : plan_(plan), header_(header), object_(object) {
    colours_.resize(static_cast<std::size_t>(plan.objectWidth));
    tone_ = PrepareTone(plan.tone, header);
    // The photo path: the area (in the pixels as decoded) taken as its rows come, fitted when
    // asked to the size the full area fits to.
    if (plan.photo)
        photo_.emplace(tone_, plan.decoded,
                       plan.fit ? std::optional<FitSize>(plan.scaled) : std::nullopt);
}

void PictureSteps::Row(int y, const uint8_t* pixels) {
    if (photo_) {
        photo_->Row(y, pixels);
        return;
    }
    const PictureArea& area = plan_.decoded;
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
    if (!photo_) {
        // The area's rows past the picture: what the window program shows there. In the pixels
        // as decoded: the area itself unless the reader decoded only a part.
        const PictureArea& area = plan_.decoded;
        for (int r = std::max(0, header_.height - area.top); r < area.height; ++r) {
            ToneLine(tone_, nullptr, area.top + r, area.left, area.width, r, colours_.data());
            object_.Add(colours_.data());
        }
        return;
    }
    // The photo path: the area's brightness levelled when asked, then its levels (diffused when
    // asked) as the colours. Under the brightness rule the shades mix as light; colour numbers
    // keep their greys.
    std::vector<uint8_t> levels;
    if (plan_.tone.rule == ToneRule::Brightness) {
        LightImage image = photo_->TakeLight();
        ApplyLevels(image, plan_.levels);
        levels = LightLevels(image, plan_.tone);
    } else {
        levels = GreyLevels(photo_->TakeGrey(), plan_.tone);
    }
    // The picture's rows at the plan's offset on the object (with --pad), the rest clear as the
    // object is written: set before --invert swaps it.
    const int width = plan_.fit ? plan_.scaled.width : plan_.decoded.width;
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
