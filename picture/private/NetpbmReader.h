// NetpbmReader.h — netpbm's PBM, PGM, PPM and PAM pictures, raw and plain, through libnetpbm
// (opened when the first one comes): the first image of the stream, alpha over white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Picture.h"
#include "picture/PictureReader.h"

// True when the bytes begin with a netpbm signature: P1 to P7.
bool StartsAsNetpbm(const uint8_t* data, std::size_t size);

// Opens the first netpbm image in `data` (which must outlive the stream) as a stream of RGB rows
// over the request's background, each read by libnetpbm as it is pulled (libnetpbm is held from
// the open to the last row the data holds, or until the stream is given up). False with `error`
// as ReadNetpbmPicture gives it.
bool OpenNetpbmPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                       PictureStream& stream, std::string& error);

// Reads the first netpbm image in `data` into `picture` as RGB over white, samples of any maxval
// scaled to 8 bits. False with `error` naming libnetpbm's reason, the size limit passed, or the
// missing library and its Debian package.
bool ReadNetpbmPicture(const uint8_t* data, std::size_t size, const PictureRequest& request,
                       Picture& picture, std::string& error);
