// What the APL keyboard makes of a key: function-key texts by modifier,
// APL characters, and the keys it leaves to menus and shortcuts, with and
// without Alt given to the symbols.
#include "frontend/app/key_translation.h"

#include <gtest/gtest.h>

#include <string>

#include "common/char_tables.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/preferences.h"

using namespace kovawin;

TEST(KeyTranslation, ModifiersAndAltPreferenceDecideSymbolTextOrMenu) {
    constexpr auto none = Qt::NoModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier, ctrl = Qt::ControlModifier,
                   meta = Qt::MetaModifier;
    constexpr uint16_t F3 = VK_F1_KEY + 2;
    struct Case {
        bool apl_keyboard;
        bool alt_key_for_syms;
        uint16_t key;
        Qt::KeyboardModifiers modifiers;
        KeyAction::Kind kind;
        char16_t symbol;   // for SYMBOL
        int function_key;  // for FUNCTION_TEXT
    } cases[] = {
        // The unified layout: Alt gives the symbols.
        {true, true, 'I', alt, KeyAction::SYMBOL, u'⍳', -1},
        {true, false, 'I', alt, KeyAction::KEEP, 0, -1},
        {true, false, 'F', alt, KeyAction::KEEP, 0, -1},              // the File menu
        {true, false, 'I', ctrl | alt, KeyAction::SYMBOL, u'⍳', -1},  // AltGr
        {true, true, '0', shift | alt, KeyAction::SYMBOL, u'⍲', -1},
        {true, false, '0', shift | alt, KeyAction::KEEP, 0, -1},
        {true, false, 'A', none, KeyAction::SYMBOL, u'a', -1},
        {true, false, 'A', shift, KeyAction::SYMBOL, u'A', -1},
        {true, true, 'I', ctrl, KeyAction::KEEP, 0, -1},
        {true, true, 'I', ctrl | shift, KeyAction::KEEP, 0, -1},
        {true, true, 'I', meta | alt, KeyAction::KEEP, 0, -1},
        {true, true, VK_SPACE_KEY, none, KeyAction::KEEP, 0, -1},
        {false, true, 'I', alt, KeyAction::KEEP, 0, -1},
        // Function keys: 15 per modifier, Ctrl only without Alt; Ctrl+Shift
        // lies past the texts.
        {true, false, F3, none, KeyAction::FUNCTION_TEXT, 0, 2},
        {true, false, F3, shift, KeyAction::FUNCTION_TEXT, 0, 17},
        {true, false, F3, ctrl, KeyAction::FUNCTION_TEXT, 0, 32},
        {true, false, F3, ctrl | shift, KeyAction::KEEP, 0, -1},
        {true, false, F3, ctrl | alt, KeyAction::FUNCTION_TEXT, 0, 2},
        {true, false, F3, alt | shift, KeyAction::FUNCTION_TEXT, 0, 17},
        {false, false, F3, none, KeyAction::FUNCTION_TEXT, 0, 2},
        {true, false, VK_F15_KEY, ctrl, KeyAction::FUNCTION_TEXT, 0, 44},
    };
    const PreferenceRecord saved = Prefs.values;
    Prefs.values.unified_keyboard = true;
    for (int i = 0; i < FUNCTION_KEY_TEXTS; ++i) SetFunctionKeyText(i, "F" + std::to_string(i));
    for (const Case& c : cases) {
        Prefs.values.apl_keyboard = c.apl_keyboard;
        Prefs.values.alt_key_for_syms = c.alt_key_for_syms;
        KeyAction got = TranslateKey(c.key, c.modifiers, false);
        std::string what = "key " + std::to_string(c.key) + " modifiers " + std::to_string(c.modifiers.toInt()) +
                           (c.alt_key_for_syms ? " alt for symbols" : "");
        EXPECT_EQ(got.kind, c.kind) << what;
        if (c.kind == KeyAction::SYMBOL) {
            EXPECT_EQ(got.symbol, unicode_to_apl(c.symbol)) << what;
        }
        if (c.kind == KeyAction::FUNCTION_TEXT) {
            EXPECT_EQ(got.function_key, c.function_key) << what;
        }
    }
    ClearFunctionKeyTexts();
    // Without a text a function key keeps its meaning (F10, the menu bar).
    EXPECT_EQ(TranslateKey(VK_F1_KEY + 9, none, false).kind, KeyAction::KEEP);
    Prefs.values = saved;
}
