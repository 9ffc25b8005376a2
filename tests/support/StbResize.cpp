// StbResize.cpp — stb_image_resize's implementation, for the fit's tests, which hold the fit to
// its box filter value for value; its pow, floor and ceil are ResizeMath's, as the fit's are.
#include <math.h>  // first, so that its declarations keep their names

#include "tone/private/ResizeMath.h"

#define pow ResizePower
#define floor ResizeFloor
#define ceil ResizeCeil
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
