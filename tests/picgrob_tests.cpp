// picgrob_tests.cpp — the program's own helpers that need no run: where the last of a character
// stands in a name (the dialogue's extension and folder rules build on it).
#include <gtest/gtest.h>

#include <cstdint>

#include "main/Picgrob.h"

namespace {

TEST(LastCharPos, GivesThePositionFromOneOfTheLastOccurrenceOrZero) {
    struct Case {
        char ch;
        const char* text;
        int16_t position;
    };
    const Case cases[] = {
        {'.', "CAT.PCX", 4},  {'.', "CAT.V2.PCX", 7}, {'.', "CAT", 0},
        {'.', "", 0},         {'.', ".", 1},          {'\\', "C:\\PICS\\CAT.PCX", 8},
        {'\\', "..\\CAT", 3}, {'.', "..\\CAT", 2},    {'X', "XAX", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastCharPos(c.ch, c.text), c.position) << c.ch << " in \"" << c.text << '"';
    }
}

}  // namespace
