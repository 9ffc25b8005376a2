// SelectionLoop.h — picks the area to convert on the shown picture with the mouse: a free
// rectangle (left button) or the 131x64 calculator frame (right button), confirmed with the yes
// key.
#pragma once

#include <string>

// Runs until Esc or a written file (see the loop's own comments for typed-ahead keys).
void SelectionLoop();

// The status line for an area of width x height pixels: "x -> W  y-> H", the build's size label,
// the estimated size in kilobytes (doubled in four greys) and " Ko".
std::string SelectionSizeText(int width, int height);
