// HeifReader.h — HEIC and AVIF pictures through libheif (opened when the first one comes): the
// primary image, with the rotation, mirroring and crop its file records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Picture.h"

// True when the bytes begin with an ISO file-type box of a HEIF brand; `avif` says whether it is
// an AV1 one (AVIF) rather than HEIC.
bool StartsAsHeif(const uint8_t* data, std::size_t size, bool& avif);

// Reads the primary image of the HEIC or AVIF file in `data` into `picture` as RGB, alpha over
// white, upright. False with `error` naming libheif's reason, the size limit passed, or the
// missing library and its Debian package.
bool ReadHeifPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                     Picture& picture, std::string& error);
