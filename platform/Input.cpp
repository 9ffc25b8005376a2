// Input.cpp — the keyboard and the mouse driver: the events front ends post to the machine's one
// input queue, taken at the program's polls by the rules below; the key and mouse services and the
// millisecond wait.
//
// The rules of taking, oldest event first:
// - A key goes into the keyboard's buffer at any poll, unless a button change not yet taken came
//   before it: what the program sees keeps the order in which things happened.
// - Moves and button changes are the mouse driver's: a status poll takes the moves and one button
//   change, and reports that change with the place it happened. So a press and a release between
//   two polls are seen by two polls, and a quick drag starts where the button went down.
// - A program blocked for a key watches no buttons: all that is queued is taken, and only the
//   buttons' latest state counts.
#include <algorithm>

#include "platform/FrontEnd.h"
#include "platform/Machine.h"
#include "platform/private/Devices.h"

namespace {

enum class Taker {
    KeyPoll,      // KeyWaiting, and ReadKeyCode before it blocks
    MouseStatus,  // MouseStatus
    KeyWait,      // ReadKeyCode finding no key: everything
};

void TakeKey(const InputEvent& key) {
    Pc.keyboard.codes.push_back(key.character);
    if (key.character == 0) Pc.keyboard.codes.push_back(key.scanCode);
}

void TakePointer(const InputEvent& event) {
    Pc.mouse.column = static_cast<int16_t>(std::clamp(event.column, 0, ScreenWidth - 1));
    Pc.mouse.row = static_cast<int16_t>(std::clamp(event.row, 0, ScreenHeight - 1));
    if (event.kind == InputEvent::Kind::Buttons) Pc.mouse.buttons = event.buttons;
}

void TakeInput(Taker taker) {
    std::deque<InputEvent>& events = Pc.input.events;
    bool mouseDone = taker == Taker::KeyPoll;  // the mouse driver takes nothing more now
    auto at = events.begin();
    while (at != events.end()) {
        const InputEvent event = *at;
        if (event.kind == InputEvent::Kind::Key) {
            TakeKey(event);
        } else if (!mouseDone) {
            TakePointer(event);
            mouseDone = taker == Taker::MouseStatus && event.kind == InputEvent::Kind::Buttons;
        } else if (event.kind == InputEvent::Kind::Buttons) {
            break;  // the change waits for the next status poll, and all after it
        } else {
            ++at;  // a move stays for the mouse driver; the keys after it come on
            continue;
        }
        at = events.erase(at);
    }
}

}  // namespace

void PostInput(const InputEvent& event) {
    std::deque<InputEvent>& events = Pc.input.events;
    if (event.kind == InputEvent::Kind::Move && !events.empty() &&
        events.back().kind == InputEvent::Kind::Move) {
        events.back() = event;  // no poll can fall between two moves: only the last one counts
        return;
    }
    if (event.kind == InputEvent::Kind::Buttons) {
        const auto isChange = [](const InputEvent& e) {
            return e.kind == InputEvent::Kind::Buttons;
        };
        if (std::count_if(events.begin(), events.end(), isChange) >= InputQueue::MaxButtonChanges)
            events.erase(std::find_if(events.begin(), events.end(), isChange));
    }
    events.push_back(event);
}

void KeyboardAddKey(uint8_t character, uint8_t scanCode) {
    PostInput({.kind = InputEvent::Kind::Key, .character = character, .scanCode = scanCode});
}

void MouseMoved(int column, int row) {
    PostInput({.kind = InputEvent::Kind::Move, .column = column, .row = row});
}

void MouseButtonsChanged(uint16_t buttons, int column, int row) {
    PostInput(
        {.kind = InputEvent::Kind::Buttons, .buttons = buttons, .column = column, .row = row});
}

bool KeyWaiting() {
    PollFrontEnd();
    TakeInput(Taker::KeyPoll);
    return !Pc.keyboard.codes.empty();
}

uint8_t ReadKeyCode() {
    PollFrontEnd();
    TakeInput(Taker::KeyPoll);
    while (Pc.keyboard.codes.empty()) {
        TakeInput(Taker::KeyWait);
        if (!Pc.keyboard.codes.empty()) break;
        if (Pc.frontEnd == nullptr) EndProgram(255);  // no keyboard at all: nothing will come
        Pc.frontEnd->WaitForInput();
        HonourBreak();
    }
    uint8_t code = Pc.keyboard.codes.front();
    Pc.keyboard.codes.pop_front();
    return code;
}

uint8_t UpperCaseChar(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

void WaitMilliseconds(unsigned n) {
    if (Pc.frontEnd != nullptr) {
        Pc.frontEnd->Sleep(n);
    }
    Pc.clockMs += n;
    HonourBreak();
}

uint16_t MouseReset() {
    return Pc.mouse.driverPresent ? 0xFFFF : 0x0000;
}

void MouseStatus(uint16_t& buttons, int16_t& column, int16_t& row) {
    ++Pc.mouse.statusPolls;
    PollFrontEnd();
    TakeInput(Taker::MouseStatus);
    buttons = Pc.mouse.driverPresent ? Pc.mouse.buttons : 0;
    column = Pc.mouse.column;
    row = Pc.mouse.row;
}
