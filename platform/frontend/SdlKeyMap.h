// SdlKeyMap.h — what a key pressed in the window means to the emulated PC: a BIOS key code, a
// break, the full-screen toggle, or nothing (characters come from SDL's text input instead).
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

struct WindowKey {
    enum class Action { None, Key, Break, ToggleFullScreen };
    Action action = Action::None;
    uint8_t character = 0;  // Key: the character, or 0 for a key without one
    uint8_t scanCode = 0;   // Key with character 0: the BIOS scan code that follows it
};

// The meaning of a key-down of `key` with the modifier bits `modifiers` (SDL_Keymod).
WindowKey MapSdlKey(SDL_Keycode key, uint16_t modifiers);

// Whether that key-down closes the end screen: any key but a modifier or lock key on its own
// (the start of a combination) and Alt+Enter (which toggles full screen there too).
bool ClosesEndScreen(SDL_Keycode key, uint16_t modifiers);
