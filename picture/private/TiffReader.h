// TiffReader.h — TIFF pictures through libtiff (opened when the first one comes): the first page,
// in any layout libtiff's RGBA interface takes (1-bit and fax, palette, 8 and 16-bit grey, RGB,
// CMYK, YCbCr, strips or tiles), alpha over white, upright by its orientation tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Picture.h"
#include "picture/PictureReader.h"

// True when the bytes begin with a TIFF or BigTIFF header of either byte order.
bool StartsAsTiff(const uint8_t* data, std::size_t size);

// Opens the first page of the TIFF file in `data` (which must outlive the stream) as a stream of
// RGB rows over the request's background, decoded a band of strips or tiles at a time as they
// are pulled. False with `error` as ReadTiffPicture gives it; a fault of the pixels' data comes
// with the row that reads it.
bool OpenTiffPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     PictureStream& stream, std::string& error);

// Reads the first page of the TIFF file in `data` into `picture` as RGB over white, top row
// first. False with `error` naming libtiff's reason, the size limit passed, or the missing
// library and its Debian package.
bool ReadTiffPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error);
