// PcxLoader.h — decodes a PCX picture of up to 16 colours straight into the graphics screen and
// gives palette entries 1 to 14 the picture's colours.
#pragma once

#include <cstdint>
#include <string_view>

// Loads the picture `name` onto the graphics screen (already started). Gives 0 when the picture
// is shown in its colours; otherwise the I/O code of opening the file or reading its header (100
// for a file shorter than the header, 11 for a header beyond the limits: planar 1-bit pictures
// of 1 to 4 planes, 1 to 81 bytes per plane line, Ymax not below Ymin and at most 32,767 above
// it; packed 2- and 4-bit and raw pictures as the general reader takes them; never 256-colour or
// RGB pictures), and then screen and palette are untouched.
uint16_t LoadPcxPicture(std::string_view name);
