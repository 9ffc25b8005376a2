// WindowSystemSize.cpp — asks X11 for a window's place and size; kept apart from the front end
// because the X11 headers' names (KeyCode, Window, None) would clash with the machine's.
#include "platform/frontend/private/WindowSystemSize.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "platform/frontend/SdlWindow.h"

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The X11 display and window of an SDL window; false where the window is not on X11.
bool X11WindowOf(SDL_Window* window, Display*& display, ::Window& x11Window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    display = info.info.x11.display;
    x11Window = info.info.x11.window;
    return true;
}

int PassOver(Display*, XErrorEvent*) {
    return 0;
}

const char* programName = "";

int SayConnectionLost(Display* display) {
    std::fprintf(stderr, "%s: the connection to the display %s was lost\n", programName,
                 DisplayString(display));
    std::fflush(stdout);
    std::_Exit(NoWindowExitCode);  // Xlib's state is gone: nothing else can be shown or closed
}

}  // namespace
#endif

void* WindowSystemConnection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window x11Window = 0;
    if (window != nullptr && X11WindowOf(window, display, x11Window)) return display;
#else
    (void)window;
#endif
    return nullptr;
}

void FinishWindowSystem(void* connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (connection != nullptr) XSync(static_cast<Display*>(connection), False);
#else
    (void)connection;
#endif
}

void WaitForWindowSystem(void* connection, int milliseconds) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (connection != nullptr) {
        Display* display = static_cast<Display*>(connection);
        if (XEventsQueued(display, QueuedAfterFlush) > 0) return;
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, milliseconds);  // a signal (Ctrl+C, SIGTERM) ends it early: SDL sees it
        return;
    }
#else
    (void)connection;
#endif
    SDL_Delay(static_cast<Uint32>(milliseconds));
}

void PassOverWindowSystemErrors() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) XSetErrorHandler(PassOver);
#endif
}

void SayWhenWindowSystemLost(const char* program) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
        programName = program;
        XSetIOErrorHandler(SayConnectionLost);
    }
#else
    (void)program;
#endif
}

void WindowSystemSize(SDL_Window* window, int& width, int& height) {
    SDL_GetWindowSizeInPixels(window, &width, &height);
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window x11Window = 0;
    XWindowAttributes attributes;
    if (X11WindowOf(window, display, x11Window) &&
        XGetWindowAttributes(display, x11Window, &attributes) != 0) {
        width = attributes.width;
        height = attributes.height;
    }
#endif
}

void WindowSystemPosition(SDL_Window* window, int& x, int& y) {
    SDL_GetWindowPosition(window, &x, &y);
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window x11Window = 0;
    ::Window child = 0;
    int rootX = 0, rootY = 0;
    if (X11WindowOf(window, display, x11Window) &&
        XTranslateCoordinates(display, x11Window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                              &child) != 0) {
        x = rootX;
        y = rootY;
    }
#endif
}
