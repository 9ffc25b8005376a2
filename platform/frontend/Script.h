// Script.h — the test front end: a list of input events, each posted to the machine's input queue
// when it is due, a virtual clock, and a clear failure instead of a hang when the script runs out.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FrontEnd.h"
#include "platform/Machine.h"

// Thrown when the program waits for input that the script no longer has (or keeps polling while
// the script's next step is a key meant for a read). `screen` is the text screen as UTF-8.
struct ScriptExhausted {
    std::string why;
    std::string screen;
};

// What the screen was at each WaitMilliseconds (for the title's zoom-in).
struct SleepRecord {
    uint64_t clockMs = 0;  // virtual time before the wait
    unsigned milliseconds = 0;
    uint8_t maxScanLine = 0;  // CRT register 9 at that moment
    bool directOutput = true;
};

class ScriptFrontEnd : public FrontEnd {
public:
    // Keys typed when the program asks: delivered once the program blocks reading a key (a key
    // read or a line input) with nothing queued.
    void Key(uint8_t character);
    void ExtendedKey(uint8_t scanCode);    // 0 then the scan code (Up 72, Home 71, ...)
    void Type(std::string_view text);      // each byte (code page 437) as a key
    void TypeLine(std::string_view text);  // the text, then Enter

    // A key pressed while the program is busy: delivered at the next poll of any kind once it is
    // the script's next step (Esc during a drag, a key while the crosshair is shown).
    void KeyNow(uint8_t character);
    void ExtendedKeyNow(uint8_t scanCode);

    // A mouse state: taken by one mouse status poll once it is the script's next step (a step is
    // posted once the devices have taken all that came before it); while the program waits for a
    // key, mouse steps pass as movement.
    void Mouse(uint16_t buttons, int column, int row);

    // Ctrl-Break (or closing the window) at this point of the script.
    void Break();

    // Every step posted and taken by the devices.
    bool Finished() const { return steps_.empty() && Pc.input.events.empty(); }

    // Records of every WaitMilliseconds, in order.
    std::vector<SleepRecord> sleeps;

    // Largest number of polls in a row that take nothing before the run is declared stuck.
    unsigned long stuckPollLimit = 200000;

    void Poll() override;
    void WaitForInput() override;
    void Sleep(unsigned milliseconds) override;

private:
    // When a step is posted: asked keys once the program blocks for a key; every other step at
    // the first poll (or blocking read) that finds the machine's queue empty.
    enum class Due { WhenAsked, NextPoll };
    struct Step {
        Due due = Due::NextPoll;
        bool isBreak = false;  // Ctrl-Break in place of an event
        bool isMouse = false;  // a mouse state: posted as a move, or as a change of the buttons
        InputEvent event;
    };
    void Add(Due due, const InputEvent& event, bool isMouse = false);
    void PostFront();  // posts the first step and drops it from the list
    [[noreturn]] void Fail(const std::string& why);
    void Idle(const char* where);  // a poll or sleep that posted nothing; stuck after the limit
    std::deque<Step> steps_;
    unsigned long idlePolls_ = 0;
};
