// WebpReader.h — WebP pictures through libwebp (opened when the first one comes), lossy or
// lossless; an animated one's first frame on its canvas through libwebpdemux; alpha over white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Picture.h"
#include "picture/PictureReader.h"

// True when the bytes begin with a RIFF header of WEBP form.
bool StartsAsWebp(const uint8_t* data, std::size_t size);

// Opens the WebP file in `data` (which must outlive the stream) as a stream of RGB rows over the
// request's background, handed out as libwebp's incremental decoder decodes them (an animation's
// first frame decoded whole here). False with `error` as ReadWebpPicture gives it.
bool OpenWebpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     PictureStream& stream, std::string& error);

// Reads the WebP file in `data` (an animation's first frame) into `picture` as RGB over white.
// False with `error` naming libwebp's reason, the size limit passed, or the missing library and
// its Debian package.
bool ReadWebpPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error);
