// code_page_tests.cpp — the PC's character set: code page 437 to Unicode and back, and the UTF-8
// helpers the window's text input and the terminal copy of the text screen use.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/CodePage437.h"

namespace {

TEST(CodePage437, EveryCodeRoundTripsThroughUnicode) {
    for (int code = 0; code < 256; ++code) {
        uint8_t back = 0;
        ASSERT_TRUE(UnicodeToCp437(Cp437Unicode[code], back)) << code;
        EXPECT_EQ(back, code);
    }
    // ASCII control values map to themselves, so keys and text bytes pass unchanged
    uint8_t code = 0;
    ASSERT_TRUE(UnicodeToCp437(U'\r', code));
    EXPECT_EQ(code, 13);
}

TEST(CodePage437, TableHoldsTheGraphicGlyphsAndLetters) {
    EXPECT_EQ(Cp437Unicode[0x01], U'☺');
    EXPECT_EQ(Cp437Unicode[0x1F], U'▼');
    EXPECT_EQ(Cp437Unicode[0x7F], U'⌂');
    EXPECT_EQ(Cp437Unicode[0x82], U'é');
    EXPECT_EQ(Cp437Unicode[0xC9], U'╔');
    EXPECT_EQ(Cp437Unicode[0xE1], U'ß');
    EXPECT_EQ(Cp437Unicode[0xFF], U'\u00A0');
}

TEST(CodePage437, TextBecomesUtf8) {
    const std::string text = "\x01 \x82t\x82 \xC9\xCD\xBB \x7F";
    EXPECT_EQ(Cp437ToUtf8(text), "☺ été ╔═╗ ⌂");
    EXPECT_EQ(Cp437ToUtf8(std::string("a\0b", 3)), "a b");  // 00h shows as a blank
}

// Typed characters as the window takes them: each UTF-8 character decoded, then given its code.
TEST(CodePage437, TypedCharactersGetTheirCodesOrNone) {
    struct Case {
        char32_t unicode;
        bool known;
        uint8_t code;
    };
    const std::vector<Case> cases = {
        {U'Ç', true, 0x80}, {U'û', true, 0x96}, {U'a', true, 'a'},
        {U'β', true, 0xE1}, {U'μ', true, 0xE6}, {U'Ω', true, 0xEA},  // look-alikes on keyboards
        {U'€', false, 0},   {0xFFFD, false, 0}, {0x1F600, false, 0},
    };
    for (const Case& c : cases) {
        uint8_t code = 0;
        EXPECT_EQ(UnicodeToCp437(c.unicode, code), c.known) << static_cast<uint32_t>(c.unicode);
        if (c.known) {
            EXPECT_EQ(code, c.code) << static_cast<uint32_t>(c.unicode);
        }
    }
}

TEST(CodePage437, DecodeUtf8RefusesMalformedSequences) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> expected;
    };
    const std::vector<Case> cases = {
        {"A\xC3\xA9", {U'A', U'é'}},
        {"\xE2\x95\x94", {U'╔'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong "/"
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
        {"\xE2\x95", {0xFFFD, 0xFFFD}},              // cut short
        {"\x80z", {0xFFFD, U'z'}},                   // a continuation byte alone
    };
    for (const Case& c : cases) {
        std::vector<char32_t> decoded;
        std::size_t position = 0;
        char32_t unicode = 0;
        while (DecodeUtf8(c.bytes, position, unicode)) decoded.push_back(unicode);
        EXPECT_EQ(decoded, c.expected) << c.bytes;
        EXPECT_EQ(position, c.bytes.size());
    }
}

TEST(CodePage437, AppendUtf8EncodesEveryLength) {
    std::string out;
    for (char32_t unicode : {U'a', U'é', U'╬', char32_t{0x1F600}}) AppendUtf8(out, unicode);
    EXPECT_EQ(out, "aé╬\xF0\x9F\x98\x80");
}

}  // namespace
