// key_map_tests.cpp — the window's key map: which SDL key presses become which BIOS key codes,
// which break the program, which toggle full screen, and which are left to text input.
#include <gtest/gtest.h>

#include <string>

#include "platform/ScreenServices.h"
#include "platform/frontend/SdlKeyMap.h"

namespace {

using Action = WindowKey::Action;

// One key press and the WindowKey that MapSdlKey must give for it. In a Key row one of the two
// codes is 0: Enter, Esc, Backspace and Tab fill the character, cursor and function keys the scan
// code. Rows with any other action leave both at 0, so the test also pins that no stray code comes
// with a break or a full screen toggle.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    // Left and right modifiers have bits of their own, so Ctrl+C has a row for each side. KMOD_NUM
    // is a lock state in the same bits and alone decides whether the keypad rows expect a cursor
    // key or nothing.
    uint16_t modifiers;
    Action action;
    uint8_t character;
    // Function keys count up from F1 at 59, so F5 is 59 + 4 = 63 and F10 is 59 + 9 = 68.
    uint8_t scanCode;
};

// Puts all three fields into one string, so a single EXPECT_EQ compares them together and a
// failure prints words. F1 reads "key 0,59", and a press left to text input "none 0,0".
std::string Describe(const WindowKey& meaning) {
    // The action's numeric value picks the word, so the words must stand in the order of
    // WindowKey::Action, and a new action needs its word here or the index runs past the end.
    static const char* const Actions[] = {"none", "key", "break", "full screen"};
    return std::string(Actions[static_cast<int>(meaning.action)]) + " " +
           std::to_string(meaning.character) + "," + std::to_string(meaning.scanCode);
}

// clang-format off
const KeyCase Cases[] = {
    // Keys with a character of their own come from key presses, not text input.
    {"Enter",              SDLK_RETURN,    KMOD_NONE,   Action::Key, KeyCode::Enter, 0},
    {"keypad Enter",       SDLK_KP_ENTER,  KMOD_NUM,    Action::Key, KeyCode::Enter, 0},
    {"Esc",                SDLK_ESCAPE,    KMOD_NONE,   Action::Key, KeyCode::Esc, 0},
    {"Backspace",          SDLK_BACKSPACE, KMOD_NONE,   Action::Key, KeyCode::Backspace, 0},
    {"Tab",                SDLK_TAB,       KMOD_NONE,   Action::Key, KeyCode::Tab, 0},
    {"Shift+Enter",        SDLK_RETURN,    KMOD_LSHIFT, Action::Key, KeyCode::Enter, 0},
    // Cursor, editing and function keys: 0, then the scan code.
    {"Home",               SDLK_HOME,      KMOD_NONE,   Action::Key, 0, KeyCode::Home},
    {"Up",                 SDLK_UP,        KMOD_NONE,   Action::Key, 0, KeyCode::Up},
    {"PgUp",               SDLK_PAGEUP,    KMOD_NONE,   Action::Key, 0, KeyCode::PgUp},
    {"Left",               SDLK_LEFT,      KMOD_NONE,   Action::Key, 0, KeyCode::Left},
    {"Right",              SDLK_RIGHT,     KMOD_NONE,   Action::Key, 0, KeyCode::Right},
    {"End",                SDLK_END,       KMOD_NONE,   Action::Key, 0, KeyCode::End},
    {"Down",               SDLK_DOWN,      KMOD_NONE,   Action::Key, 0, KeyCode::Down},
    {"PgDn",               SDLK_PAGEDOWN,  KMOD_NONE,   Action::Key, 0, KeyCode::PgDn},
    {"Insert",             SDLK_INSERT,    KMOD_NONE,   Action::Key, 0, KeyCode::Insert},
    {"Delete",             SDLK_DELETE,    KMOD_NONE,   Action::Key, 0, KeyCode::Delete},
    {"Up under NumLock",   SDLK_UP,        KMOD_NUM,    Action::Key, 0, KeyCode::Up},
    {"F1",                 SDLK_F1,        KMOD_NONE,   Action::Key, 0, 59},
    {"F5",                 SDLK_F5,        KMOD_NONE,   Action::Key, 0, 63},
    {"F10",                SDLK_F10,       KMOD_NONE,   Action::Key, 0, 68},
    {"F11 (the PC's BIOS gives it no code here)", SDLK_F11, KMOD_NONE, Action::None, 0, 0},
    // The keypad is a cursor block while NumLock is off, digits (as text input) while it is on.
    {"keypad 7",           SDLK_KP_7,      KMOD_NONE,   Action::Key, 0, KeyCode::Home},
    {"keypad 8",           SDLK_KP_8,      KMOD_NONE,   Action::Key, 0, KeyCode::Up},
    {"keypad 9",           SDLK_KP_9,      KMOD_NONE,   Action::Key, 0, KeyCode::PgUp},
    {"keypad 4",           SDLK_KP_4,      KMOD_NONE,   Action::Key, 0, KeyCode::Left},
    {"keypad 6",           SDLK_KP_6,      KMOD_NONE,   Action::Key, 0, KeyCode::Right},
    {"keypad 1",           SDLK_KP_1,      KMOD_NONE,   Action::Key, 0, KeyCode::End},
    {"keypad 2",           SDLK_KP_2,      KMOD_NONE,   Action::Key, 0, KeyCode::Down},
    {"keypad 3",           SDLK_KP_3,      KMOD_NONE,   Action::Key, 0, KeyCode::PgDn},
    {"keypad 0",           SDLK_KP_0,      KMOD_NONE,   Action::Key, 0, KeyCode::Insert},
    {"keypad point",       SDLK_KP_PERIOD, KMOD_NONE,   Action::Key, 0, KeyCode::Delete},
    {"keypad 5",           SDLK_KP_5,      KMOD_NONE,   Action::None, 0, 0},
    {"keypad 8, NumLock",  SDLK_KP_8,      KMOD_NUM,    Action::None, 0, 0},
    {"keypad point, NumLock", SDLK_KP_PERIOD, KMOD_NUM, Action::None, 0, 0},
    // Characters come from text input, so their key presses mean nothing here.
    {"a",                  SDLK_a,         KMOD_NONE,   Action::None, 0, 0},
    {"plus",               SDLK_PLUS,      KMOD_NONE,   Action::None, 0, 0},
    {"c without Ctrl",     SDLK_c,         KMOD_NONE,   Action::None, 0, 0},
    {"Shift alone",        SDLK_LSHIFT,    KMOD_LSHIFT, Action::None, 0, 0},
    // Ctrl+C and Ctrl+Break break the program; Alt+Enter toggles full screen.
    {"Ctrl+C",             SDLK_c,         KMOD_LCTRL,  Action::Break, 0, 0},
    {"right Ctrl+C",       SDLK_c,         KMOD_RCTRL,  Action::Break, 0, 0},
    {"Ctrl+Pause",         SDLK_PAUSE,     KMOD_LCTRL,  Action::Break, 0, 0},
    {"Ctrl+Break",         SDLK_CANCEL,    KMOD_RCTRL,  Action::Break, 0, 0},
    {"Pause alone",        SDLK_PAUSE,     KMOD_NONE,   Action::None, 0, 0},
    {"Alt+Enter",          SDLK_RETURN,    KMOD_LALT,   Action::ToggleFullScreen, 0, 0},
    {"AltGr+keypad Enter", SDLK_KP_ENTER,  KMOD_RALT,   Action::ToggleFullScreen, 0, 0},
};
// clang-format on

TEST(SdlKeyMap, EachKeyPressGivesItsCodeOrAction) {
    // The rows are independent and EXPECT_EQ does not stop the test, so one run reports each wrong
    // row by its name.
    for (const KeyCase& c : Cases) {
        // The braces fill WindowKey by position: action, character, scan code. A reordering of its
        // fields must be followed here.
        const WindowKey expected{c.action, c.character, c.scanCode};
        EXPECT_EQ(Describe(MapSdlKey(c.key, c.modifiers)), Describe(expected)) << c.name;
    }
}

// Closing does not follow from the key map: "a" and F11 map to no action yet close the screen, and
// Ctrl+C closes it although it means a break elsewhere. Alt+Enter must not, since it is the full
// screen toggle.
TEST(SdlKeyMap, AnyKeyButAModifierOrAltEnterClosesTheEndScreen) {
    struct CloseCase {
        const char* name;
        SDL_Keycode key;
        // Shift+a and left Shift alone carry the same bits with different answers, so the key has
        // to be looked at. Enter with and without Alt shows that the bits count too.
        uint16_t modifiers;
        bool closes;
    };
    // clang-format off
    const CloseCase cases[] = {
        {"a",                SDLK_a,        KMOD_NONE,   true},
        {"space",            SDLK_SPACE,    KMOD_NONE,   true},
        {"Enter",            SDLK_RETURN,   KMOD_NONE,   true},
        {"Esc",              SDLK_ESCAPE,   KMOD_NONE,   true},
        {"F11",              SDLK_F11,      KMOD_NONE,   true},
        {"keypad 5",         SDLK_KP_5,     KMOD_NUM,    true},
        {"Ctrl+C",           SDLK_c,        KMOD_LCTRL,  true},
        {"Shift+a",          SDLK_a,        KMOD_LSHIFT, true},
        {"left Shift alone", SDLK_LSHIFT,   KMOD_LSHIFT, false},
        {"right Ctrl alone", SDLK_RCTRL,    KMOD_RCTRL,  false},
        {"Alt alone",        SDLK_LALT,     KMOD_LALT,   false},
        {"AltGr alone",      SDLK_RALT,     KMOD_RALT,   false},
        {"Windows key",      SDLK_LGUI,     KMOD_LGUI,   false},
        {"Caps Lock",        SDLK_CAPSLOCK, KMOD_NONE,   false},
        {"Num Lock",         SDLK_NUMLOCKCLEAR, KMOD_NONE, false},
        {"Alt+Enter",        SDLK_RETURN,   KMOD_LALT,   false},
    };
    // clang-format on
    for (const CloseCase& c : cases) {
        EXPECT_EQ(ClosesEndScreen(c.key, c.modifiers), c.closes) << c.name;
    }
}

}  // namespace
