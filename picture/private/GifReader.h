// GifReader.h — GIF pictures through giflib (opened when the first one comes): the first frame,
// interlaced or not, on its logical screen, transparency and the screen's uncovered part white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Picture.h"
#include "picture/PictureReader.h"

// True when the bytes begin with a GIF87a or GIF89a signature.
bool StartsAsGif(const uint8_t* data, std::size_t size);

// Opens the first image of the GIF file in `data` (which must outlive the stream) as a stream of
// RGB rows of its screen over the request's background, each decoded as it is pulled (an
// interlaced image decoded whole here). False with `error` as ReadGifPicture gives it.
bool OpenGifPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    PictureStream& stream, std::string& error);

// Reads the first frame of the GIF file in `data` into `picture` as RGB over white. False with
// `error` naming giflib's reason, the size limit passed, or the missing library and its package.
bool ReadGifPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                    Picture& picture, std::string& error);
