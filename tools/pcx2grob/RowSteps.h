// RowSteps.h — the one chain of steps a picture's rows go through, as its plan says: the
// picture's rows, the area, the fit, the tone, the object's rows, the writer (and the preview).
// A step that needs more than one row keeps what it needs itself: the photo path the area's rows
// (or with a fit only the fitted picture) until the last, the preview the object's rows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "grob/Grob.h"
#include "grob/GrobRows.h"
#include "picture/Picture.h"
#include "tone/PhotoTone.h"
#include "tools/pcx2grob/ConversionPlan.h"

// The end of the chain: the object's rows of colour indices, top first, written by the object
// writer as they come and kept for the preview when the plan draws one.
class ObjectRows {
public:
    // `sink` takes the object's bytes in the plan's form; `atFinish`: all of them at Finish.
    ObjectRows(const ConversionPlan& plan, GrobTextSink sink, bool atFinish);

    // Takes the next row's colours[0..objectWidth-1] (overwritten).
    void Add(uint8_t* colours);
    // Takes the next row as a picture's plane lines (GrobRowWriter::AddPlaneRow).
    void AddPlanes(const uint8_t* lines, int planes, std::size_t lineBytes, std::size_t firstByte);
    // Writes what is left once every row was added.
    void Finish() { writer_.Finish(); }
    // What the object of the rows added holds, as it is written (inverted when asked).
    ObjectPixels Pixels() const {
        return {.blank = writer_.Blank(), .anySet = anySet_, .anyClear = anyClear_};
    }
    // The object of the rows added, as it is written (inverted when asked); for the preview.
    Grob Object() const;

private:
    GrobRowWriter writer_;
    int width_;
    int height_;
    int bitmaps_;
    bool invert_;
    bool keep_;
    bool anySet_ = false;        // a pixel of the colour rows added is set in a bitmap
    bool anyClear_ = false;      // a pixel of them is clear in a bitmap
    std::vector<uint8_t> kept_;  // every row's colours, for the preview
};

// The picture's side of the chain: takes the picture's rows as they are read, top first, and gives
// the object's rows to `object`: each row in the area toned at once when the plan streams, else
// each row of the area taken into the photo path (fitted as it comes) and the levels of the whole
// after the last.
class PictureSteps {
public:
    // `header` is the stream's, which must outlive the steps (its padding grows as rows are read).
    PictureSteps(const ConversionPlan& plan, const Picture& header, ObjectRows& object);

    // Row `y` of the picture as read (PictureRowBytes of the header).
    void Row(int y, const uint8_t* pixels);
    // After the picture's last row: the object's rows still to come.
    void End();

private:
    const ConversionPlan& plan_;
    const Picture& header_;
    ObjectRows& object_;
    PictureTone tone_;                // of the header
    std::vector<uint8_t> colours_;    // one object row
    std::optional<PhotoArea> photo_;  // the photo path's area
};
