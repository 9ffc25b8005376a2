// JpegReader.h — JPEG pictures through libjpeg-turbo: baseline and progressive, grey, YCbCr, CMYK
// and YCCK (as RGB), upright by their EXIF orientation (read through libexif), decoded at 1/2,
// 1/4 or 1/8 scale when the request's fit box allows it, or only in the request's area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Picture.h"

// How much of a JPEG file's bytes its picture takes, told by its markers and segments.
struct JpegExtent {
    // Up to the end-of-image marker; or, when it is missing, all the bytes but a marker segment
    // they cut short.
    std::size_t used = 0;
    bool whole = false;  // the end-of-image marker is there
};

// Walks the markers, segments and entropy-coded data of the JPEG file in `data` (which begins
// with its start-of-image marker) as libjpeg reads them.
JpegExtent MeasureJpeg(const uint8_t* data, std::size_t size);

// True when the bytes begin with a JPEG start-of-image marker.
bool StartsAsJpeg(const uint8_t* data, std::size_t size);

// Reads the JPEG file in `data` into `picture` as RGB, upright, at the smallest scale that stays
// at or above the request's fit box; fullWidth and fullHeight are the upright size at full scale.
// Asked to crop an area without a fit, only what of the area lies inside the picture (`cropped`).
// A file cut short gives true with `truncatedLine` set and the rows from there colour 0. False with
// `error` naming libjpeg's (or libexif's) reason or the size limit passed.
bool ReadJpegPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error);

// The decoder's scale divisor (1, 2, 4 or 8) for a width x height upright picture (or the
// request's area of it) fitted to the request's box: the largest whose picture is still at least
// as large as the fitted one.
int JpegScaleDivisor(int width, int height, const PictureRequest& request);
