// SdlWindow.h — the SDL2 window front end: shows the emulated PC and feeds it keys and the mouse.
#pragma once

struct FrontEnd;

// The exit code of a program that cannot show its window: no display named, a display that still
// refuses after a few seconds of retries, a window that cannot be made, or the display's
// connection lost. A message on standard error says which.
constexpr int NoWindowExitCode = 69;

// Starts SDL video (the window itself opens at the first screen change the program shows; if it
// cannot, the program ends with NoWindowExitCode). Gives null, after a message on standard error,
// when no display can be used.
FrontEnd* OpenWindowFrontEnd(const char* title);

// After the program's end: while its text screen shows anything (and no break from the window
// ended it), the window stays open showing it, titled `endedTitle`, until a key, a click or a
// close. Returns at once for a blank screen, a break or a window that never opened.
void HoldEndScreen(FrontEnd* frontEnd, const char* endedTitle);

// Closes the window and SDL.
void CloseWindowFrontEnd(FrontEnd* frontEnd);

// Frames the window has presented so far (for the benchmark); 0 for any other front end.
unsigned long WindowPresentCount(const FrontEnd* frontEnd);
