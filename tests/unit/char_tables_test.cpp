// Conversions between the APL character code, Unicode code points and UTF-8.
#include "common/char_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint8_t QUESTION_MARK = 81;

// Restores the missing character, which is process-wide, after each test.
class CharTables : public ::testing::Test {
protected:
    void SetUp() override { saved_ = missing_character(); }
    void TearDown() override { set_missing_character(saved_); }

private:
    uint8_t saved_ = 0;
};

struct CodePointCase {
    uint32_t code_point;
    uint8_t code;
};

TEST_F(CharTables, CodesWithoutCharacterShowAsBlank) {
    for (uint8_t code : {0, 128, 222, 223, 224, 254}) {
        SCOPED_TRACE(int(code));
        EXPECT_EQ(AplToUnicodeTable[code], 0);
        EXPECT_EQ(apl_to_unicode(code), 0x0020);
    }
}

TEST_F(CharTables, AplToUnicodeLandmarks) {
    const CodePointCase cases[] = {
        {0x0041, 97},  {0x005A, 122}, {0x0061, 225}, {0x007A, 250}, {0x003A, 62},
        {0x00AF, 64},  {0x0027, 75},  {0x2395, 76},  {0x003F, 81},  {0x2374, 82},
        {0x2373, 73},  {0x22C4, 96},  {0x002D, 95},  {0x20AC, 253}, {0x007F, 255},
        {0x2350, 7},   {0x0007, 135}, {0x000D, 13},  {0x00FF, 221}, {0x0022, 160},
    };
    for (const CodePointCase& c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(apl_to_unicode(c.code), c.code_point);
    }
}

TEST_F(CharTables, UnicodeToAplCases) {
    const CodePointCase cases[] = {
        {0x00A0, 32},  {0x0020, 32},  {0x0000, QUESTION_MARK},
        {0x03C1, 82},  {0x2212, 95},  {0x2013, 95},  {0x002D, 95},
        {0x03C9, 87},  {0x03B1, 65},  {0x03B2, 220}, {0x03B5, 69},  {0x03B9, 73},
        {0x2028, 13},  {0x2029, 13},  {0x2019, 75},  {0x201C, 160}, {0x201D, 160},
        {0x2227, 41},  {0x203E, 64},  {0x2044, 47},  {0x2215, 47},  {0x2223, 77},
        {0x223C, 84},  {0x22C6, 80},  {0x25AF, 76},  {0x25CA, 96},
        {0x00FF, 221}, {0x007F, 255}, {0x20AC, 253}, {0x0001, 1},   {0x0007, 135},
        {0x0080, QUESTION_MARK},  {0x00A6, QUESTION_MARK}, {0xFFFD, QUESTION_MARK},
        {0xD800, QUESTION_MARK},  {0x1F600, QUESTION_MARK},
        {0x103C1, QUESTION_MARK},  // must not be taken for U+03C1
        {0x12374, QUESTION_MARK},  // must not be taken for U+2374
    };
    set_missing_character(QUESTION_MARK);
    for (const CodePointCase& c : cases) {
        SCOPED_TRACE(c.code_point);
        EXPECT_EQ(unicode_to_apl(c.code_point), c.code);
    }
}

// Codes 128 to 143 repeat the control code points 0 to 15; where the low
// code is still a control character it wins, where it is an APL symbol the
// high code is the only one with that code point.
TEST_F(CharTables, SharedCodePointsGoToLowestCode) {
    for (unsigned code = 129; code < 144; ++code) {
        SCOPED_TRACE(code);
        uint16_t code_point = AplToUnicodeTable[code];
        ASSERT_EQ(code_point, code - 128);
        bool low_code_shares = AplToUnicodeTable[code - 128] == code_point;
        EXPECT_EQ(unicode_to_apl(code_point), low_code_shares ? code - 128 : code);
    }
    const unsigned low_wins[] = {1, 2, 3, 4, 5, 6, 8, 10, 13};
    for (unsigned code : low_wins) EXPECT_EQ(unicode_to_apl(code), code);
}

TEST_F(CharTables, EveryUniqueCodeRoundTrips) {
    unsigned unique = 0;
    for (unsigned code = 0; code < 256; ++code) {
        uint16_t code_point = AplToUnicodeTable[code];
        if (code_point == 0) continue;
        unsigned uses = 0;
        for (uint16_t other : AplToUnicodeTable) uses += other == code_point;
        if (uses != 1) continue;
        ++unique;
        SCOPED_TRACE(code);
        EXPECT_EQ(unicode_to_apl(apl_to_unicode(static_cast<uint8_t>(code))), code);
    }
    // 256 codes less 6 without a character and 9 shared pairs.
    EXPECT_EQ(unique, 232u);
}

TEST_F(CharTables, MissingCharacterFollowsSetting) {
    set_missing_character(76);
    EXPECT_EQ(missing_character(), 76);
    EXPECT_EQ(unicode_to_apl(0x0000), 76);
    EXPECT_EQ(unicode_to_apl(0x4E00), 76);
    EXPECT_EQ(unicode_to_apl(0x00A6), 76);
    EXPECT_EQ(utf8_to_apl("\xF0\x9F\x98\x80\xFF"), (std::vector<uint8_t>{76, 76}));
    EXPECT_EQ(unicode_to_apl(0x003F), QUESTION_MARK);
}

TEST_F(CharTables, Utf8LineRoundTrips) {
    const std::string line = "⍴⍳10 ⋄ 'a'";
    const std::vector<uint8_t> codes = {82, 73, 49, 48, 32, 96, 32, 75, 225, 75};
    EXPECT_EQ(utf8_to_apl(line), codes);
    EXPECT_EQ(apl_to_utf8(codes.data(), codes.size()), line);

    const std::string symbols = "¨×÷¯⍝⍞⌶€ÿABCxyz\r\n";
    std::vector<uint8_t> converted = utf8_to_apl(symbols);
    EXPECT_EQ(apl_to_utf8(converted.data(), converted.size()), symbols);
}

TEST_F(CharTables, AplToUtf8Encodings) {
    const struct {
        std::vector<uint8_t> codes;
        std::string utf8;
    } cases[] = {
        {{}, ""},
        {{0, 222, 254}, "   "},
        {{255}, "\x7F"},
        {{33}, "\xC2\xA8"},
        {{211}, "\xC5\x92"},
        {{253}, "\xE2\x82\xAC"},
        {{76, 97}, "\xE2\x8E\x95\x41"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(apl_to_utf8(c.codes.data(), c.codes.size()), c.utf8);
    }
}

TEST_F(CharTables, MalformedUtf8GivesMissingCharacter) {
    constexpr uint8_t Q = QUESTION_MARK;
    const struct {
        std::string bytes;
        std::vector<uint8_t> codes;
    } cases[] = {
        {"", {}},
        {"\x80", {Q}},                              // lone continuation byte
        {"\xFF\xFE", {Q, Q}},                       // bytes that never occur
        {"\xE2\x8D", {Q}},                          // cut off at the end
        {std::string("\xE2\x8D", 2) + "A", {Q, 97}},  // cut off before a character
        {"\xC0\xAF", {Q, Q}},                       // overlong slash
        {"\xE0\x80\xAF", {Q, Q, Q}},                // overlong slash, three bytes
        {"\xED\xA0\x80", {Q, Q, Q}},                // surrogate
        {"\xF0\x9F\x98\x80", {Q}},                  // beyond U+FFFF: one character
        {"\xF0\x9F\x98", {Q}},                      // cut-off four-byte form
        {"\xF4\x90\x80\x80", {Q, Q, Q, Q}},         // beyond U+10FFFF
        {"A\xC3" "B", {97, Q, 98}},
        {"\xC3\xA9\xE2\x8D\xB4", {190, 82}},        // well formed, for contrast
    };
    set_missing_character(QUESTION_MARK);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8_to_apl(c.bytes), c.codes);
    }
}

}  // namespace

namespace {

// A typed line is refused at its first character without an APL one, which
// the message names: a stand-in would be read as another character (⍨ as
// the roll).  Look-alikes of the table are APL characters; a question mark
// typed as such is one too.
TEST(TypedLines, TheFirstCharacterWithoutAnAplOneIsNamed) {
    const struct {
        const char* line;
        bool refused;
        uint32_t code_point;
        const char* message;
    } cases[] = {
        {"2 ⍴⍨ 3", true, 0x2368, "Character U+2368 is not in the APL character set: the line was not run"},
        {"'αβγ'", true, 0x03B3, "Character U+03B3 is not in the APL character set: the line was not run"},
        {"'a😀'", true, 0x1F600, "Character U+1F600 is not in the APL character set: the line was not run"},
        {"A\xC3" "B", true, UTF8_MALFORMED, "The line is not valid UTF-8: the line was not run"},
        {"'αβ' ρ ? 6", false, 0, nullptr},
        {"⍝ é Œ ⎕IO", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const auto& k : cases) {
        uint32_t code_point = 0;
        EXPECT_EQ(first_character_without_apl(k.line, code_point), k.refused) << k.line;
        if (!k.refused) continue;
        EXPECT_EQ(code_point, k.code_point) << k.line;
        EXPECT_EQ(unrepresentable_line_message(code_point), k.message) << k.line;
    }
}

}  // namespace
