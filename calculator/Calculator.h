// Calculator.h — one description of a calculator that takes graphic objects: its screen, the
// headers of its transfer files, its memory, its screen's shades, the names it takes for
// variables, and the protocols and line speeds of its serial port. The HP 48 (Hp48) and its
// successors that take the same object: the HP 49G, 49g+ and 50g.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// How objects go over a calculator's serial port.
enum class SerialProtocol { Kermit, XModem };

struct CalculatorSize {
    int width = 0;
    int height = 0;
};

struct Calculator {
    std::string_view name;          // as messages name it
    std::string_view option;        // as --calculator names it
    std::string_view models;        // the models it stands for, as the help names them
    CalculatorSize screen;          // the pixels its screen shows
    std::string_view binaryHeader;  // a binary transfer file's first bytes, before a letter
    char binaryVersion = 'A';       // the letter written after them; any capital is read
    std::string_view asciiHeader;   // an ASCII transfer file's first line
    std::size_t memoryBytes = 0;    // the most user memory its largest model holds without cards
    std::string_view memoryModel;   // that model, as a message names it ("a 48GX")
    // Its screen's shades, lightest first: clear (the background), the second bitmap only (light
    // grey), the first bitmap only (dark grey), both bitmaps (a monochrome set pixel). A grey is
    // the mix of light the screen shows, the first bitmap two thirds of the time and the second
    // one third: a third or two thirds of the set shade's light, the rest the clear shade's.
    // Eight greys' shades are the same mixes of the clear and set shades in sevenths, worked out
    // by the preview.
    uint8_t shades[4][3] = {};
    bool (*takesName)(std::string_view name) = nullptr;  // the names it takes for variables
    std::span<const SerialProtocol> protocols;           // what its port speaks, the usual first
    std::span<const int> speeds;                         // its line speeds in baud, its own first
};

// The HP 48's names: ASCII letters and digits, a letter first.
constexpr bool Hp48TakesName(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !letter(name.front())) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

inline constexpr SerialProtocol Hp48Protocols[] = {SerialProtocol::Kermit, SerialProtocol::XModem};
inline constexpr int Hp48Speeds[] = {9600, 4800, 2400, 1200};

// The HP 48: the window program's calculator, and the converter's.
inline constexpr Calculator Hp48 = {
    .name = "HP 48",
    .option = "48",
    .models = "HP 48S, 48SX, 48G, 48G+ and 48GX",
    .screen = {131, 64},
    .binaryHeader = "HPHP48-",
    .binaryVersion = 'E',
    .asciiHeader = "%%HP: T(3)A(D)F(.);",
    .memoryBytes = 128 * 1024,  // a 48GX; a 48S, 48SX or 48G holds 32 KiB
    .memoryModel = "a 48GX",
    .shades = {{190, 202, 172}, {159, 169, 144}, {117, 126, 106}, {28, 34, 28}},
    .takesName = Hp48TakesName,
    .protocols = Hp48Protocols,
    .speeds = Hp48Speeds,
};

// The HP 49 family's memory for variables: HOME and port 0 share at most 241 KB of the 512 KB of
// RAM (the HP 49G's user's manual, chapter 11, "How memory is structured"); the 49g+ and 50g have
// the same 512 KB of RAM so divided (their user's guides, "Memory"). Port 1 and the flash are not
// where a received object goes.
inline constexpr std::size_t Hp49Memory = 241 * 1024;

// The HP 49G: the HP 48's screen, port and object; its binary files begin "HPHP49-", as the 49
// family's own tools write them with the letter C.
inline constexpr Calculator Hp49g = {
    .name = "HP 49G",
    .option = "49g",
    .models = "HP 49G",
    .screen = {131, 64},
    .binaryHeader = "HPHP49-",
    .binaryVersion = 'C',
    .asciiHeader = Hp48.asciiHeader,
    .memoryBytes = Hp49Memory,
    .memoryModel = "an HP 49G",
    // The HP 48's shades: no other screen's are measured.
    .shades = {{190, 202, 172}, {159, 169, 144}, {117, 126, 106}, {28, 34, 28}},
    .takesName = Hp48TakesName,
    .protocols = Hp48Protocols,
    .speeds = Hp48Speeds,
};

// The HP 49g+: a screen of 131 x 80, a USB port that a computer sees as a serial line.
inline constexpr Calculator Hp49gPlus = {
    .name = "HP 49g+",
    .option = "49g+",
    .models = "HP 49g+",
    .screen = {131, 80},
    .binaryHeader = Hp49g.binaryHeader,
    .binaryVersion = Hp49g.binaryVersion,
    .asciiHeader = Hp48.asciiHeader,
    .memoryBytes = Hp49Memory,
    .memoryModel = "an HP 49g+",
    .shades = {{190, 202, 172}, {159, 169, 144}, {117, 126, 106}, {28, 34, 28}},
    .takesName = Hp48TakesName,
    .protocols = Hp48Protocols,
    .speeds = Hp48Speeds,
};

// The HP 50g: the 49g+'s screen, memory and port, and a serial port beside the USB one.
inline constexpr Calculator Hp50g = {
    .name = "HP 50g",
    .option = "50g",
    .models = "HP 50g",
    .screen = {131, 80},
    .binaryHeader = Hp49g.binaryHeader,
    .binaryVersion = Hp49g.binaryVersion,
    .asciiHeader = Hp48.asciiHeader,
    .memoryBytes = Hp49Memory,
    .memoryModel = "an HP 50g",
    .shades = {{190, 202, 172}, {159, 169, 144}, {117, 126, 106}, {28, 34, 28}},
    .takesName = Hp48TakesName,
    .protocols = Hp48Protocols,
    .speeds = Hp48Speeds,
};

// Every calculator described, the window program's first; --calculator's words in this order.
inline constexpr const Calculator* Calculators[] = {&Hp48, &Hp49g, &Hp49gPlus, &Hp50g};

// Whether `calculator`'s port runs at `baud`.
constexpr bool RunsAtSpeed(const Calculator& calculator, int baud) {
    for (int speed : calculator.speeds)
        if (speed == baud) return true;
    return false;
}

// Whether `calculator`'s port speaks `protocol`.
constexpr bool SpeaksProtocol(const Calculator& calculator, SerialProtocol protocol) {
    for (SerialProtocol spoken : calculator.protocols)
        if (spoken == protocol) return true;
    return false;
}
