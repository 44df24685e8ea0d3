// The APL keyboard tables: columns by modifier, both layouts, the UK
// exchange of two keys, and keys the tables do not hold.
#include "frontend/app/keyboard_tables.h"

#include <gtest/gtest.h>

#include "common/char_tables.h"
#include "frontend/app/preferences.h"

using namespace kovawin;

namespace {

// Looks keys up in the built-in and loaded keyboard tables and checks the character, the table's
// shape and the preferences that choose between them. KeyToAplChar takes only key and modifiers;
// layout and UK exchange come from the globals Prefs and Keyboard. Tests therefore set these
// before each lookup, and switch the UK flag off again when done.
struct KeyCase {
    bool unified;
    bool united_kingdom;
    uint16_t key;
    KeyModifiers modifiers;
    char16_t expected;  // 0: no character
};

// The flags stand in the order shift, alt, caps.
KeyModifiers shift{true, false, false}, alt{false, true, false}, caps{false, false, true}, shift_alt{true, true, false},
    caps_shift{true, false, true}, none{};

}  // namespace

TEST(KeyboardTable, KeysGiveTheirColumnsCharacters) {
    // The 0xC0 and 0xDE cases show the UK exchange: the diamond sits on 0xC0 normally and on 0xDE
    // with the flag set. Caps with Shift still gives the Shift character, as for I.
    const KeyCase cases[] = {
        {false, false, 'A', none, u'A'},   {false, false, 'A', shift, u'⍺'},    {false, false, 'A', alt, u'a'},
        {false, false, 'A', caps, u'A'},   {false, false, 'I', shift, u'⍳'},    {false, false, 'I', caps_shift, u'⍳'},
        {false, false, '0', shift_alt, 0}, {true, false, '0', shift_alt, u'⍲'}, {true, false, 'A', none, u'a'},
        {true, false, 'A', shift, u'A'},   {true, false, 'A', alt, u'⍺'},       {true, false, 'A', caps, u'A'},
        {true, false, 'I', alt, u'⍳'},     {true, false, '5', none, u'5'},      {false, true, 0xC0, none, u']'},
        {false, true, 0xDE, none, u'⋄'},   {false, false, 0xC0, none, u'⋄'},    {false, false, 0x70, none, 0},
        {false, false, 0x24, none, 0},     {true, false, 0xBB, alt, u'÷'},
    };
    for (const KeyCase& c : cases) {
        Prefs.values.unified_keyboard = c.unified;
        Keyboard.united_kingdom = c.united_kingdom;
        uint8_t got = KeyToAplChar(c.key, c.modifiers);
        // An expected 0 is compared as it is, since it means no character and must not go through
        // the conversion.
        EXPECT_EQ(got, c.expected ? unicode_to_apl(c.expected) : 0)
            << "key " << c.key << (c.unified ? " unified" : " standard");
    }
    Keyboard.united_kingdom = false;
}

TEST(KeyboardTable, EveryCellIsAnAplCharacter) {
    for (const KeyboardTableRow* table : {StandardKeyboardTable(), UnifiedKeyboardTable()}) {
        size_t rows = 0;
        // A row with key 0 ends the table and is not counted.
        for (const KeyboardTableRow* r = table; r->key != 0; ++r, ++rows)
            for (uint16_t cell : {r->plain, r->shift, r->alt, r->shift_alt, r->caps})
                EXPECT_TRUE(cell == 0 || cell == unicode_to_apl(u'?') || cell != missing_character())
                    << "key " << r->key;
        EXPECT_EQ(rows, BUILT_IN_KEYBOARD_ROWS);
    }
}

TEST(KeyboardTable, LoadedKeymapReplacesTheTableWithoutTheUkExchange) {
    // One row and the zero terminator, the smallest complete map.
    KeyboardTableRow map[] = {{0xC0, 'x', 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    auto* bytes = reinterpret_cast<uint8_t*>(map);
    Prefs.values.unified_keyboard = false;
    Keyboard.united_kingdom = true;
    UseKeymapFile(false, std::vector<uint8_t>(bytes, bytes + sizeof map));
    // The UK flag is on, so an exchange would look up 0xDE, which this map lacks; getting x proves
    // the key is used directly.
    EXPECT_EQ(KeyToAplChar(0xC0, none), 'x');
    // Rejected data puts the built-in table back, so the map loaded above does not outlast the
    // test.
    UseKeymapFile(false, std::vector<uint8_t>(bytes, bytes + 6));  // not a whole table
    EXPECT_EQ(CurrentStandardKeymap, StandardKeyboardTable());
    Keyboard.united_kingdom = false;
}

TEST(KeyboardTable, ModesSetThePreferences) {
    // Modes 3 and 9 give the same result as 2. Mode 3 runs after 4, which turned the APL keyboard
    // off, so its true must have been set and not left over.
    const struct {
        int mode;
        bool apl, unified;
    } cases[] = {{1, true, false}, {2, true, true}, {4, false, true}, {3, true, true}, {9, true, true}};
    for (const auto& c : cases) {
        SetKeyboardMode(c.mode);
        EXPECT_EQ(Prefs.values.apl_keyboard, c.apl) << c.mode;
        EXPECT_EQ(Prefs.values.unified_keyboard, c.unified) << c.mode;
    }
}
