// SelectionLoop.h — picks the area to convert on the shown picture with the mouse: a free
// rectangle (left button) or the 131x64 calculator frame (right button), confirmed with the yes key.
#pragma once

// Runs until Esc or a written file (see the loop's own comments for typed-ahead keys).
void SelectionLoop();
