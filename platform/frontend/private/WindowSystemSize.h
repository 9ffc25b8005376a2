// WindowSystemSize.h — the place and size a window really has on the window system, which SDL's
// own figures can miss (full screen asked for without a window manager to grant it, a window
// moved by another program).
#pragma once

struct SDL_Window;

// The window's size in pixels as the window system has it (X11), or SDL's figure elsewhere.
void WindowSystemSize(SDL_Window* window, int& width, int& height);

// From now on an X11 protocol error (a request about a window the server has just let go, say) is
// passed over instead of ending the process: Xlib's default would exit with code 1, whatever the
// program's own exit code. Does nothing off X11.
void PassOverWindowSystemErrors();

// From now on a lost connection to the X server ends the process with NoWindowExitCode after
// saying so on standard error, under the name `program` (Xlib's default would exit with code 1).
// Does nothing off X11.
void SayWhenWindowSystemLost(const char* program);

// The window system's connection of the window (X11's Display), null elsewhere: kept so that
// FinishWindowSystem can still reach it once the window is gone.
void* WindowSystemConnection(SDL_Window* window);

// Waits until the window system has answered every request made so far on the connection, so
// that an error about them (the window just destroyed, say) is passed over now, not reported by
// Xlib's default handler when SDL closes the connection. Does nothing for null.
void FinishWindowSystem(void* connection);

// Waits up to `milliseconds` for something to read on the connection (X11's), after sending what
// is buffered on it; returns at once when events are already queued. Sleeps that long for null.
void WaitForWindowSystem(void* connection, int milliseconds);

// The screen position of the window's top left corner as the window system has it (X11), or
// SDL's figure elsewhere.
void WindowSystemPosition(SDL_Window* window, int& x, int& y);
