// FrontEnd.h — the one seam between the emulated PC and what shows it and feeds it input: an SDL
// window, a test script, or nothing. The platform calls it whenever the program waits or polls.
#pragma once

#include <cstdint>

struct FrontEnd {
    virtual ~FrontEnd() = default;

    // A poll of the keyboard or the mouse: post the input that has come through the notification
    // calls of Machine.h (the devices take it from the queue afterwards), and show the screen if
    // it changed. Never blocks for long.
    virtual void Poll() = 0;

    // The program blocks for a key and none is queued: return once input may have been posted.
    // A script with nothing left ends the run with a test failure here instead of hanging.
    virtual void WaitForInput() = 0;

    // WaitMilliseconds: let n milliseconds pass in real time (the window) or not at all (the
    // script), keeping the screen shown and input gathered. The platform advances Pc.clockMs.
    virtual void Sleep(unsigned milliseconds) = 0;
};

// Attaches the front end (null for none); the machine keeps the pointer, not ownership.
void AttachFrontEnd(FrontEnd* frontEnd);
