// MouseCheck.h — the start-up check that a mouse driver is there.
#pragma once

// True exactly when the mouse driver's reset answers FFFFh.
bool MousePresent();

// Ends the program at once with exit code 0, silently, when no mouse driver answers.
void MouseStartup();
