// BmpReader.h — BMP pictures: uncompressed 1, 4, 8, 16, 24 and 32 bits (bit fields included)
// through stb_image, run-length RLE4 and RLE8 by a reader of our own (stb_image refuses them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Picture.h"
#include "picture/PictureReader.h"

// True when the bytes begin with "BM" and a known information header size.
bool StartsAsBmp(const uint8_t* data, std::size_t size);

// Opens the BMP file in `data` (which must outlive the stream) as a stream of RGB rows over the
// request's background, top row first, decoded a band at a time as they are pulled (a run-length
// picture, and one stored bottom row first and cut short, decoded whole here). False with `error`
// as ReadBmpPicture gives it.
bool OpenBmpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    PictureStream& stream, std::string& error);

// Reads the BMP file in `data` into `picture` as RGB over white, top row first. False with
// `error` naming stb_image's or our reason, or the size limit passed.
bool ReadBmpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    Picture& picture, std::string& error);
