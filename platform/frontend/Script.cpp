// Script.cpp — the test front end: hands out queued keys and mouse states as the program polls and
// blocks, records every wait, and throws ScriptExhausted instead of letting a run hang.
#include "platform/frontend/Script.h"

#include "platform/Machine.h"

void ScriptFrontEnd::Key(uint8_t character) {
    steps_.push_back(Step{Kind::AskedKey, character});
}

void ScriptFrontEnd::ExtendedKey(uint8_t scanCode) {
    steps_.push_back(Step{Kind::AskedKey, 0, scanCode});
}

void ScriptFrontEnd::Type(std::string_view text) {
    for (char ch : text) Key(static_cast<uint8_t>(ch));
}

void ScriptFrontEnd::TypeLine(std::string_view text) {
    Type(text);
    Key(KeyCode::Enter);
}

void ScriptFrontEnd::KeyNow(uint8_t character) {
    steps_.push_back(Step{Kind::NowKey, character});
}

void ScriptFrontEnd::ExtendedKeyNow(uint8_t scanCode) {
    steps_.push_back(Step{Kind::NowKey, 0, scanCode});
}

void ScriptFrontEnd::Mouse(uint16_t buttons, int column, int row) {
    steps_.push_back(Step{Kind::Mouse, 0, 0, buttons, column, row});
}

void ScriptFrontEnd::Break() {
    steps_.push_back(Step{Kind::Break});
}

static std::string KeyText(uint8_t character, uint8_t scanCode) {
    if (character == 0) return "0, " + std::to_string(scanCode);
    std::string text = std::to_string(character);
    if (character > 32 && character < 127)
        text += std::string(" '") + static_cast<char>(character) + "'";
    return text;
}

static std::string StepsLeftText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " step" : " steps") + " left";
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
    if (steps_.empty()) {
        why += "the script is finished";
    } else {
        const Step& next = steps_.front();
        switch (next.kind) {
            case Kind::AskedKey:
                why += "the next step is the key " + KeyText(next.character, next.scanCode) +
                       ", which waits for a blocking key read (KeyNow if the program polls)";
                break;
            case Kind::Mouse:
                why += "the next step is a mouse state, which waits for a mouse status poll";
                break;
            default:
                why += "the next step was never due";
                break;
        }
        why += " (" + StepsLeftText(steps_.size()) + ")";
    }
    Fail(why);
}

void ScriptFrontEnd::Poll(PollKind kind) {
    if (!steps_.empty()) {
        const Step next = steps_.front();
        switch (next.kind) {
            case Kind::NowKey:
                steps_.pop_front();
                idlePolls_ = 0;
                KeyboardAddKey(next.character, next.scanCode);
                return;
            case Kind::Break:
                steps_.pop_front();
                idlePolls_ = 0;
                RequestBreak();
                return;
            case Kind::Mouse:
                if (kind == PollKind::MouseStatus) {
                    steps_.pop_front();
                    idlePolls_ = 0;
                    MouseSetState(next.buttons, next.column, next.row);
                    return;
                }
                break;
            case Kind::AskedKey:
                break;
        }
    }
    Idle("polls");
}

void ScriptFrontEnd::WaitForInput() {
    // Mouse steps at the head pass as movement while the program waits for a key.
    while (!steps_.empty() && steps_.front().kind == Kind::Mouse) {
        const Step& move = steps_.front();
        MouseSetState(move.buttons, move.column, move.row);
        steps_.pop_front();
    }
    if (steps_.empty()) Fail("stuck: the program waits for a key but the script is finished");
    const Step next = steps_.front();
    steps_.pop_front();
    idlePolls_ = 0;
    if (next.kind == Kind::Break) {
        RequestBreak();
    } else {
        KeyboardAddKey(next.character, next.scanCode);
    }
}

void ScriptFrontEnd::Sleep(unsigned milliseconds) {
    sleeps.push_back(
        SleepRecord{Pc.clockMs, milliseconds, Pc.text.maxScanLine, Pc.text.directOutput});
    Idle("polls and waits");
}
