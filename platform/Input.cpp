// Input.cpp — keyboard and mouse driver services on the queued key codes and the mouse state that
// the front end delivers, and the millisecond wait.
#include "platform/Devices.h"
#include "platform/FrontEnd.h"
#include "platform/Machine.h"

bool KeyWaiting() {
    PollFrontEnd(PollKind::KeyPoll);
    return !Pc.keyboard.codes.empty();
}

uint8_t ReadKeyCode() {
    PollFrontEnd(PollKind::KeyRead);
    while (Pc.keyboard.codes.empty()) {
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
    PollFrontEnd(PollKind::MouseStatus);
    buttons = Pc.mouse.driverPresent ? Pc.mouse.buttons : 0;
    column = Pc.mouse.column;
    row = Pc.mouse.row;
}
