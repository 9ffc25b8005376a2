// FuzzFormatReader.h — what the format readers' fuzz targets share: any bytes through one reader,
// refused with a reason or decoded to a picture of the size it states, within the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/Picture.h"

using FuzzedReader = bool (*)(const uint8_t*, std::size_t, const PictureRequest&, Picture&,
                              std::string&);

// Pictures larger than this are refused before decoding, as the reader's size limit does for
// larger ones: decoding them is the same code, and slow enough here to starve the search.
constexpr long long FuzzPixelLimit = 1LL << 22;

inline void FuzzCheck(bool condition) {
    if (!condition) std::abort();
}

inline int FuzzFormatReader(FuzzedReader read, const uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    PictureRequest request;
    request.pixelLimit = FuzzPixelLimit;
    // Inputs of odd length ask for a fit, so that reduced-scale decoding runs too.
    if (size % 2 == 1) {
        request.fitWidth = 131;
        request.fitHeight = 64;
    }
    Picture picture;
    std::string error;
    const bool readOnce = read(bytes.data(), bytes.size(), request, picture, error);
    if (readOnce) {
        FuzzCheck(picture.width >= 1 && picture.height >= 1);
        FuzzCheck(static_cast<long long>(picture.width) * picture.height <= FuzzPixelLimit);
        FuzzCheck(picture.fullWidth >= picture.width && picture.fullHeight >= picture.height);
        FuzzCheck(picture.fullWidth <= PictureSideLimit && picture.fullHeight <= PictureSideLimit);
        // Every row of a whole picture; a picture cut short may hold only the rows up to the one
        // where its data ended (the rest colour 0).
        const std::size_t rowBytes =
            (picture.indexed ? 1 : 3) * static_cast<std::size_t>(picture.width);
        const std::size_t allBytes = rowBytes * static_cast<std::size_t>(picture.height);
        FuzzCheck(picture.truncatedLine < 0
                      ? picture.pixels.size() == allBytes
                      : picture.pixels.size() <= allBytes && picture.pixels.size() % rowBytes == 0);
        FuzzCheck(
            picture.truncatedLine <
            (picture.truncatedStoredLines > 0 ? picture.truncatedStoredLines : picture.fullHeight));
        FuzzCheck(!picture.indexed || (picture.colourCount >= 1 && picture.colourCount <= 256));
    } else {
        FuzzCheck(!error.empty());
    }
    // Inputs whose length is a multiple of three are read again with threads to share the
    // decoding: the same picture or the same refusal.
    if (size % 3 == 0) {
        request.threads = 3;
        Picture again;
        std::string againError;
        const bool readAgain = read(bytes.data(), bytes.size(), request, again, againError);
        FuzzCheck(readAgain == readOnce && againError == error);
        FuzzCheck(again.width == picture.width && again.height == picture.height &&
                  again.truncatedLine == picture.truncatedLine && again.pixels == picture.pixels);
    }
    return 0;
}
