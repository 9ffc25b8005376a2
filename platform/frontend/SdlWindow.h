// SdlWindow.h — the SDL2 window front end: shows the emulated PC and feeds it keys and the mouse.
#pragma once

struct FrontEnd;

// Starts SDL video (the window itself opens at the first screen change the program shows). Gives
// null, after a message on standard error, when no display can be used.
FrontEnd* OpenWindowFrontEnd(const char* title);

// After the program's end: while its text screen shows anything (and no break from the window
// ended it), the window stays open showing it, titled `endedTitle`, until a key, a click or a
// close. Returns at once for a blank screen, a break or a window that never opened.
void HoldEndScreen(FrontEnd* frontEnd, const char* endedTitle);

// Closes the window and SDL.
void CloseWindowFrontEnd(FrontEnd* frontEnd);

// Frames the window has presented so far (for the benchmark); 0 for any other front end.
unsigned long WindowPresentCount(const FrontEnd* frontEnd);
