// SdlKeyMap.cpp — SDL key presses to BIOS key codes: Enter, Esc, Backspace and Tab as their
// characters, the cursor, editing and function keys as 0 and a scan code, the keypad by NumLock.
#include "platform/frontend/SdlKeyMap.h"

#include "platform/ScreenServices.h"

namespace {

// The scan code stays 0, as it has meaning only when the character is 0.
WindowKey Character(uint8_t character) {
    return {WindowKey::Action::Key, character, 0};
}

WindowKey Extended(uint8_t scanCode) {
    return {WindowKey::Action::Key, KeyCode::ExtendedKey, scanCode};
}

// The scan code of a cursor or editing key, from the main block or (NumLock off) the keypad;
// 0 for any other key.
uint8_t CursorScanCode(SDL_Keycode key, bool numLock) {
    // These keys mean the same whatever NumLock says, so they are matched before the lock is
    // looked at.
    switch (key) {
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_PAGEUP:
            return KeyCode::PgUp;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_PAGEDOWN:
            return KeyCode::PgDn;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_DELETE:
            return KeyCode::Delete;
        default:
            break;
    }
    // With NumLock on, keypad 7 ends here as 0, MapSdlKey returns no action and the digit arrives
    // once, as text. Going on to the second switch would add a Home as well.
    if (numLock) return 0;  // the keypad gives digits, which come as text input
    switch (key) {
        case SDLK_KP_7:
            return KeyCode::Home;
        case SDLK_KP_8:
            return KeyCode::Up;
        case SDLK_KP_9:
            return KeyCode::PgUp;
        case SDLK_KP_4:
            return KeyCode::Left;
        case SDLK_KP_6:
            return KeyCode::Right;
        case SDLK_KP_1:
            return KeyCode::End;
        case SDLK_KP_2:
            return KeyCode::Down;
        case SDLK_KP_3:
            return KeyCode::PgDn;
        case SDLK_KP_0:
            return KeyCode::Insert;
        case SDLK_KP_PERIOD:
            return KeyCode::Delete;
        default:
            return 0;
    }
}

}  // namespace

WindowKey MapSdlKey(SDL_Keycode key, uint16_t modifiers) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    // Tested before the plain keys, so a break never turns into a key code. KMOD_CTRL covers the
    // left and right Ctrl keys, and Shift held as well makes no difference.
    if (ctrl && (key == SDLK_c || key == SDLK_PAUSE || key == SDLK_CANCEL)) {
        return {WindowKey::Action::Break, 0, 0};
    }
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (alt) return {WindowKey::Action::ToggleFullScreen, 0, 0};
            return Character(KeyCode::Enter);
        // SDL sends no text input for control characters, so these keys have to get their codes
        // here.
        case SDLK_ESCAPE:
            return Character(KeyCode::Esc);
        case SDLK_BACKSPACE:
            return Character(KeyCode::Backspace);
        case SDLK_TAB:
            return Character(KeyCode::Tab);
        default:
            break;
    }
    // SDL numbers F1 to F10 in a row, so the distance from F1 carries over: F3 gives KeyCode::F1 +
    // 2. F11 and F12 fall through and end as no action.
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        return Extended(static_cast<uint8_t>(KeyCode::F1 + (key - SDLK_F1)));
    }
    const uint8_t scanCode = CursorScanCode(key, (modifiers & KMOD_NUM) != 0);
    if (scanCode != 0) return Extended(scanCode);
    // The default action is None. A letter key ends here, since returning it as a key too would
    // enter it twice, once now and once as text.
    return {};
}

bool ClosesEndScreen(SDL_Keycode key, uint16_t modifiers) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return false;
        default:
            // A key without a meaning for the program still closes the screen: the letter A maps
            // to None, which is not the toggle, so the result is true.
            return MapSdlKey(key, modifiers).action != WindowKey::Action::ToggleFullScreen;
    }
}
