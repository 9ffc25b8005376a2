// PictureInput.h — a picture file's bytes decoded for the converter, its kind told by content:
// PNG by its signature, anything else as PCX; both come in the general PCX reader's form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/PcxPicture.h"

enum class PictureKind { Pcx, Png };

// PNG when the bytes begin with the PNG signature, else PCX.
PictureKind KindOfPicture(const uint8_t* data, std::size_t size);

// Decodes the picture file in `data`: PCX through the general reader, PNG through libpng (a
// palette PNG as colour numbers 0..255 and its palette, any other as RGB over white). False with
// `error` naming what is wrong.
bool DecodePicture(const uint8_t* data, std::size_t size, PcxPicture& picture, std::string& error);
