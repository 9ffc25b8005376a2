// StbResize.cpp — stb_image_resize's implementation, compiled in so that no shared library is
// loaded for it at every start: only the converter's fit calls it.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
