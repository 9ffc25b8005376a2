// Script.cpp — the test front end: posts its list of keys, mouse states and breaks to the
// machine's input queue as they fall due, records every wait, and throws ScriptExhausted instead
// of letting a run hang.
#include "platform/frontend/Script.h"

namespace {

InputEvent KeyEvent(uint8_t character, uint8_t scanCode) {
    return {.kind = InputEvent::Kind::Key, .character = character, .scanCode = scanCode};
}

// The mouse driver's buttons once it has taken all that is queued.
uint16_t ButtonsAfterQueue() {
    for (auto at = Pc.input.events.rbegin(); at != Pc.input.events.rend(); ++at) {
        if (at->kind == InputEvent::Kind::Buttons) return at->buttons;
    }
    return Pc.mouse.buttons;
}

std::string KeyText(uint8_t character, uint8_t scanCode) {
    if (character == 0) return "0, " + std::to_string(scanCode);
    std::string text = std::to_string(character);
    if (character > 32 && character < 127)
        text += std::string(" '") + static_cast<char>(character) + "'";
    return text;
}

std::string StepsLeftText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " step" : " steps") + " left";
}

}  // namespace

void ScriptFrontEnd::Add(Due due, const InputEvent& event, bool isMouse) {
    Step step;
    step.due = due;
    step.isMouse = isMouse;
    step.event = event;
    steps_.push_back(step);
}

void ScriptFrontEnd::Key(uint8_t character) {
    Add(Due::WhenAsked, KeyEvent(character, 0));
}

void ScriptFrontEnd::ExtendedKey(uint8_t scanCode) {
    Add(Due::WhenAsked, KeyEvent(0, scanCode));
}

void ScriptFrontEnd::Type(std::string_view text) {
    for (char ch : text) Key(static_cast<uint8_t>(ch));
}

void ScriptFrontEnd::TypeLine(std::string_view text) {
    Type(text);
    Key(KeyCode::Enter);
}

void ScriptFrontEnd::KeyNow(uint8_t character) {
    Add(Due::NextPoll, KeyEvent(character, 0));
}

void ScriptFrontEnd::ExtendedKeyNow(uint8_t scanCode) {
    Add(Due::NextPoll, KeyEvent(0, scanCode));
}

void ScriptFrontEnd::Mouse(uint16_t buttons, int column, int row) {
    Add(Due::NextPoll, {.buttons = buttons, .column = column, .row = row}, true);
}

void ScriptFrontEnd::Break() {
    Step step;
    step.isBreak = true;
    steps_.push_back(step);
}

void ScriptFrontEnd::PostFront() {
    Step step = steps_.front();
    steps_.pop_front();
    idlePolls_ = 0;
    if (step.isBreak) {
        RequestBreak();
        return;
    }
    if (step.isMouse) {
        step.event.kind = step.event.buttons == ButtonsAfterQueue() ? InputEvent::Kind::Move
                                                                    : InputEvent::Kind::Buttons;
    }
    PostInput(step.event);
}

void ScriptFrontEnd::Fail(const std::string& why) {
    std::string screen = TextScreenAsUtf8();
    if (screen.empty() && Pc.vga.graphicsOn)
        screen = "(the graphics screen is on: no text to show)";
    throw ScriptExhausted{why + " at " + std::to_string(Pc.clockMs) + " ms", screen};
}

void ScriptFrontEnd::Idle(const char* where) {
    if (++idlePolls_ < stuckPollLimit) return;
    std::string why = std::string("stuck: ") + std::to_string(idlePolls_) + " " + where +
                      " in a row took nothing; ";
    if (!Pc.input.events.empty()) {
        why += "the last mouse state posted waits for a mouse status poll";
        if (!steps_.empty()) why += " (" + StepsLeftText(steps_.size()) + " after it)";
    } else if (steps_.empty()) {
        why += "the script is finished";
    } else {
        const Step& next = steps_.front();
        if (next.due == Due::WhenAsked) {
            why += "the next step is the key " +
                   KeyText(next.event.character, next.event.scanCode) +
                   ", which waits for a blocking key read (KeyNow if the program polls)";
        } else {
            why += "the next step was never due";
        }
        why += " (" + StepsLeftText(steps_.size()) + ")";
    }
    Fail(why);
}

void ScriptFrontEnd::Poll() {
    if (!steps_.empty() && steps_.front().due == Due::NextPoll && Pc.input.events.empty()) {
        PostFront();
        return;
    }
    Idle("polls");
}

void ScriptFrontEnd::WaitForInput() {
    // Mouse steps at the head pass as movement while the program waits for a key: the keyboard
    // takes everything queued once it blocks.
    while (!steps_.empty() && steps_.front().isMouse) PostFront();
    if (steps_.empty()) Fail("stuck: the program waits for a key but the script is finished");
    PostFront();
}

void ScriptFrontEnd::Sleep(unsigned milliseconds) {
    sleeps.push_back(
        SleepRecord{Pc.clockMs, milliseconds, Pc.text.maxScanLine, Pc.text.directOutput});
    Idle("polls and waits");
}
