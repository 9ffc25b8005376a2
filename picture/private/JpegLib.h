// JpegLib.h — libjpeg's headers, after the standard ones they take size_t and FILE from.
#pragma once

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
