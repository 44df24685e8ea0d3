// The character routines: the selected host-text pair, the reverse Unicode
// look-up with its look-alikes, text shown in the APL font, the Unicode font
// patch, and names in menus.
#include <gtest/gtest.h>

#include <string>

#include "common/apl_chars.h"
#include "common/char_tables.h"

namespace {

// Each test leaves set w, unpatched, in force.
class CharSetTest : public ::testing::Test {
protected:
    // Runs after each test even when a check in it failed, so the set that one test selected
    // cannot decide the look-ups of the next.
    void TearDown() override { select_character_set(CharacterSet::W); }
};

TEST_F(CharSetTest, CharsetNamesSelectAPair) {
    struct Case {
        const char* name;
        bool known;
        CharacterSet set;
    } cases[] = {
        {"", true, CharacterSet::W},     {"Windows", true, CharacterSet::W}, {"mac", true, CharacterSet::M},
        {"Mac", true, CharacterSet::M},  {"ansi", true, CharacterSet::L},    {"Latin", true, CharacterSet::L},
        {"utf8", false, CharacterSet::W}, {"x", false, CharacterSet::W},
    };
    for (const Case& c : cases) {
        // Starts at W for each name, so a result cannot carry over from the name before. For an
        // unknown name only the return value is checked, not what set holds afterwards.
        CharacterSet set = CharacterSet::W;
        EXPECT_EQ(character_set_from_name(c.name, set), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(set, c.set) << c.name;
        }
    }
}

TEST_F(CharSetTest, LookupsThroughTheSelectedPair) {
    struct Case {
        CharacterSet set;
        uint8_t apl;
        uint8_t ansi;         // AplToAnsi of apl
        uint8_t ansi_in;      // an ANSI code
        uint8_t apl_of_ansi;  // AnsiToApl of it
    } cases[] = {
        {CharacterSet::W, APL_DELTA, 0x91, 0x2B, 45},      {CharacterSet::W, 0x07, 0xD2, 0xBC, 0x49},
        {CharacterSet::W, 0x80, 0x00, 0xFE, 0xFF},         {CharacterSet::M, APL_DELTA, 0xC6, 0x2B, 45},
        {CharacterSet::M, 0xFE, 0x00, 0xF3, 0x75},         {CharacterSet::L, APL_DELTA, 0x7F, 0x01, 0x0A},
        {CharacterSet::L, 0xFB, 0xFF, 0xF9, 0x21},         {CharacterSet::L, 0x80, 0x20, 0x0A, 0x0D},
    };
    for (const Case& c : cases) {
        select_character_set(c.set);
        // The selection must come first: the same APL_DELTA gives 0x91 under W, 0xC6 under M and
        // 0x7F under L. The casts to int make a failure print a number instead of a raw character.
        EXPECT_EQ(AplToAnsi(c.apl), c.ansi) << int(c.set) << " " << int(c.apl);
        // A look-up of its own, not the way back from the line above: under W, APL_DELTA gives
        // 0x91, while the code tried here is 0x2B, which gives 45.
        EXPECT_EQ(AnsiToApl(c.ansi_in), c.apl_of_ansi) << int(c.set) << " " << int(c.ansi_in);
    }
}

TEST_F(CharSetTest, HostTextRoundTripsPrintableAplText) {
    // Converted to APL codes first because the UTF-8 literal spends several bytes on a character
    // such as ⍳; only the APL form has a size that the host text can be compared with.
    std::vector<uint8_t> apl = utf8_to_apl("X←⍳3 ⋄ '⍝' ∆Y⍙");
    std::string host = apl_to_host(apl.data(), apl.size());
    EXPECT_EQ(host.size(), apl.size()) << "one byte per character";
    EXPECT_EQ(host_to_apl(host), apl);
}

TEST_F(CharSetTest, UnicodeLookupsAndLookAlikes) {
    struct Case {
        uint16_t code_point;
        uint8_t apl;
    } cases[] = {
        {0x00FF, 221}, {0x007F, 255}, {0x0001, 1},   {0x00A0, 32},  {0x0000, 81},  {0x03C1, 82},
        {0x20AC, 253}, {0x2373, 73},  {0x03B1, 65},  {0x03B2, 220}, {0x03B5, 69},  {0x03B9, 73},
        {0x03C9, 87},  {0x2013, 95},  {0x2212, 95},  {0x2019, 75},  {0x201C, 160}, {0x201D, 160},
        {0x2028, 13},  {0x2029, 13},  {0x203E, 64},  {0x2044, 47},  {0x2215, 47},  {0x2223, 77},
        {0x2227, 41},  {0x223C, 84},  {0x22C6, 80},  {0x25AF, 76},  {0x25CA, 96},  {0x4E00, 81},
    };
    for (const Case& c : cases) EXPECT_EQ(unicode_to_apl(c.code_point), c.apl) << std::hex << c.code_point;
    // Four different codes come out as the same blank, so text holding them cannot be recovered
    // from its Unicode form.
    for (uint8_t code : {0xDE, 0xDF, 0xE0, 0xFE}) EXPECT_EQ(apl_to_unicode(code), 0x20) << int(code);
}

TEST_F(CharSetTest, TextShownInTheAplFontGoesThroughTheFontByte) {
    // The expected codes are looked up while this table is built, so the set in force here must
    // still be in force when the loop runs.
    struct Case {
        uint16_t code_point;
        uint8_t apl;
    } cases[] = {
        {0x2019, AnsiToApl(0x92)},  // the font byte 0x92, not the look-alike quote
        {0x2122, AnsiToApl(0x99)},
        {0x0081, AnsiToApl(0x81)},
        {0x009D, AnsiToApl(0x9D)},
        {0x0041, AnsiToApl(0x41)},
        {0x00BC, AnsiToApl(0xBC)},
        {0x20AC, 253},              // not a font byte: through the Unicode table
        {0x2373, 73},
    };
    for (const Case& c : cases) EXPECT_EQ(AnsiUnicodeToApl(c.code_point), c.apl) << std::hex << c.code_point;
    // 75 is what unicode_to_apl gives for this same code point, so the two routes must stay apart.
    EXPECT_NE(AnsiUnicodeToApl(0x2019), 75);
}

TEST_F(CharSetTest, UnicodeFontPatchMovesSymbolsInTheSelectedPair) {
    select_character_set(CharacterSet::M);
    // Read before the patch is applied, because it is the value that the last check compares with.
    uint8_t untouched = AplToAnsi(0x7C);
    select_character_set(CharacterSet::L);
    ApplyUnicodeFontPatch();
    struct Entry {
        uint8_t index;
        uint8_t value;
    } to_host[] = {{0x7C, 0xCA}, {0x1D, 0xAB}, {0xFB, 0xFE}, {0x17, 0xA2}, {0x43, 0xF0},
                   {0xAE, 0xF6}, {0xD7, 0xCB}, {0xAB, 0x00}, {0xAC, 0x00}},
      to_apl[] = {{0xAD, 0x7C}, {0xCA, 0x7C}, {0xAB, 0x1D}, {0xFE, 0xFB},
                  {0xA2, 0x17}, {0xF0, 0x43}, {0xF6, 0xAE}, {0xCB, 0xD7}};
    // The same number means different things in the two tables: 0xAB here is an APL code that
    // gives 0x00, while in to_apl it is a host byte that gives 0x1D. Both 0xAD and 0xCA lead to
    // 0x7C, but 0x7C leads back only to 0xCA.
    for (const Entry& e : to_host) EXPECT_EQ(AplToAnsi(e.index), e.value) << std::hex << int(e.index);
    for (const Entry& e : to_apl) EXPECT_EQ(AnsiToApl(e.index), e.value) << std::hex << int(e.index);
    select_character_set(CharacterSet::M);
    EXPECT_EQ(AplToAnsi(0x7C), untouched) << "only the selected pair changes";
}

}  // namespace
