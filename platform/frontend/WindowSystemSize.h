// WindowSystemSize.h — the place and size a window really has on the window system, which SDL's
// own figures can miss (full screen asked for without a window manager to grant it, a window
// moved by another program).
#pragma once

struct SDL_Window;

// The window's size in pixels as the window system has it (X11), or SDL's figure elsewhere.
void WindowSystemSize(SDL_Window* window, int& width, int& height);

// The screen position of the window's top left corner as the window system has it (X11), or
// SDL's figure elsewhere.
void WindowSystemPosition(SDL_Window* window, int& x, int& y);
