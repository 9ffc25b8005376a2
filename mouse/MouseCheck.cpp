// MouseCheck.cpp — the mouse subsystem's start-up step: the program needs a mouse driver and ends
// silently without one, before anything is shown.
#include "mouse/MouseCheck.h"

#include <cstdint>

#include "platform/ScreenServices.h"

namespace {
constexpr uint16_t DriverInstalled = 0xFFFF;  // the reset's status word when a driver answers
}

bool MousePresent() {
    return MouseReset() == DriverInstalled;
}

void MouseStartup() {
    if (!MousePresent()) EndProgram(0);
}
