// GrobRows.h — test support: the pixels of a GROB text as rows of characters, decoded here on
// their own (not by the reader under test): two digits a byte, low digit first, the leftmost
// pixel in the lowest bit.
#pragma once

#include <string>
#include <vector>

// One bitmap of the GROB text as rows of '#' (set) and '.' (clear): the whole object for
// bitmap -1, the upper half for 0, the lower half for 1 (the two bitmaps of four greys). Empty when
// the text holds no "GROB" with a width, a height and all its digits.
std::vector<std::string> GrobBitmapRows(const std::string& grob, int bitmap = -1);

// Both bitmaps of a four-grey GROB text as rows of 'B' (both set), '1' (first only), '2' (second
// only) and '.' (neither).
std::vector<std::string> GrobGreyRows(const std::string& grob);
