// Devices.h — what the platform's device files share among themselves (not for the program).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/FrontEnd.h"

// Power-on state of each device, called by ResetMachine.
void ResetTextDevice();
void ResetVgaDevice();
void ResetDiskState();  // no search, no limits, nothing read yet; the drive table is set apart

// Gives the front end a chance to post input and show the screen, then honours Ctrl-Break.
void PollFrontEnd();

// Ends the program the way DOS's Ctrl-C exit does ("^C", line end, exit code 255) when a break
// was requested.
void HonourBreak();

// Sets the pending I/O code unless one is pending already.
void SetIoError(uint16_t code);

// The standard 8x16 font (text) and 8x8 font (graphics text), code page 437 order.
extern const uint8_t StandardFont8x16[256][16];
extern const uint8_t StandardFont8x8[256][8];

// Console output without the I/O test, for the platform's own reports.
void ConsoleWriteRaw(std::string_view text);
void ConsoleLineEndRaw();
