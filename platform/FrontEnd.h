// FrontEnd.h — the one seam between the emulated PC and what shows it and feeds it input: an SDL
// window, a test script, or nothing. The platform calls it whenever the program waits or polls.
#pragma once

#include <cstdint>

// What the program is doing when it polls: a script hands out mouse steps only to mouse status
// polls, a window hands a mouse status poll one unseen button change at a time.
enum class PollKind {
    KeyPoll,      // KeyWaiting: is a key there?
    MouseStatus,  // MouseStatus: the buttons and the position
    KeyRead,      // ReadKeyCode, before it takes a key or blocks for one
};

struct FrontEnd {
    virtual ~FrontEnd() = default;

    // A poll of that kind: deliver the input that is due through the notification calls of
    // Machine.h, and show the screen if it changed. Never blocks for long.
    virtual void Poll(PollKind kind) = 0;

    // The program blocks for a key and none is queued: return once input may have arrived. A
    // script with nothing left ends the run with a test failure here instead of hanging.
    virtual void WaitForInput() = 0;

    // WaitMilliseconds: let n milliseconds pass in real time (the window) or not at all (the
    // script), keeping the screen shown and input gathered. The platform advances Pc.clockMs.
    virtual void Sleep(unsigned milliseconds) = 0;
};

// Attaches the front end (null for none); the machine keeps the pointer, not ownership.
void AttachFrontEnd(FrontEnd* frontEnd);
