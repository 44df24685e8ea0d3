// The APL keyboard: the two built-in layouts (standard and unified), the
// tables in use for each (a keymap file may replace the built-in one), the
// translation of a key and its modifiers into an APL character, the
// keyboard mode, and the 45 function-key texts that F1 to F15 type.
//
// A table is a run of rows ended by a row whose key is 0.  Keys are
// virtual-key codes (the code of the key that carries them on a US
// keyboard); characters are APL character codes in the low byte of each
// word, 0 for none.  A keymap file is such a table stored byte for byte.
//
// Invariants:
// - The built-in tables never change; the current tables point at them
//   unless a keymap file was loaded.
// - A function-key text is replaced whole, never edited in place, so a key
//   press on the GUI thread reads either the old or the new text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kovawin {

struct KeyboardTableRow {
    uint16_t key;
    uint16_t plain;
    uint16_t shift;
    uint16_t alt;
    uint16_t shift_alt;
    uint16_t caps;
};

inline constexpr size_t BUILT_IN_KEYBOARD_ROWS = 47;
inline constexpr int FUNCTION_KEY_TEXTS = 45;
inline constexpr int FUNCTION_KEYS = 15;

// Virtual-key codes the keyboard handling names.
inline constexpr uint16_t VK_CANCEL_KEY = 0x03;
inline constexpr uint16_t VK_BACK_KEY = 0x08;
inline constexpr uint16_t VK_TAB_KEY = 0x09;
inline constexpr uint16_t VK_RETURN_KEY = 0x0D;
inline constexpr uint16_t VK_ESCAPE_KEY = 0x1B;
inline constexpr uint16_t VK_SPACE_KEY = 0x20;
inline constexpr uint16_t VK_UP_KEY = 0x26;
inline constexpr uint16_t VK_DOWN_KEY = 0x28;
inline constexpr uint16_t VK_ADD_KEY = 0x2B;
inline constexpr uint16_t VK_INSERT_KEY = 0x2D;
inline constexpr uint16_t VK_F1_KEY = 0x70;
inline constexpr uint16_t VK_F11_KEY = 0x7A;
inline constexpr uint16_t VK_F12_KEY = 0x7B;
inline constexpr uint16_t VK_F15_KEY = 0x7E;
inline constexpr uint16_t VK_OEM_1_KEY = 0xBA;      // ;
inline constexpr uint16_t VK_OEM_PLUS_KEY = 0xBB;   // =
inline constexpr uint16_t VK_OEM_3_KEY = 0xC0;      // grave accent
inline constexpr uint16_t VK_OEM_7_KEY = 0xDE;      // '

// The built-in layouts, each ended by a row with key 0.
const KeyboardTableRow* StandardKeyboardTable();
const KeyboardTableRow* UnifiedKeyboardTable();

// The tables in use for the two layouts.
extern const KeyboardTableRow* CurrentStandardKeymap;
extern const KeyboardTableRow* CurrentUnifiedKeymap;

// Makes a keymap file's bytes the current table of a layout (the built-in
// one when the bytes are not a whole table ended by a key-0 row), and back.
void UseKeymapFile(bool unified, std::vector<uint8_t> bytes);
void UseBuiltInKeymap(bool unified);

// What the platform says of the keyboard.  The keyboard modes are the
// preferences `apl_keyboard` and `unified_keyboard`.
struct KeyboardState {
    // The keyboard layout's language is English (United Kingdom).
    bool united_kingdom = false;
};
extern KeyboardState Keyboard;

struct KeyModifiers {
    bool shift = false;
    bool alt = false;
    bool caps_lock = false;
};

// The APL character of a key under the modifiers in the current layout's
// table; 0 when the key has none.
uint8_t KeyToAplChar(uint16_t key, KeyModifiers modifiers);

// Mode 1 APL keyboard on, standard layout; 2 on, unified layout; 3 on,
// layout kept; 4 off.  Any other mode changes nothing.  Also writes the
// preferences `apl_keyboard` and `unified_keyboard`.
void SetKeyboardMode(int mode);
inline constexpr int KEYBOARD_MODE_STANDARD = 1;
inline constexpr int KEYBOARD_MODE_UNIFIED = 2;
inline constexpr int KEYBOARD_MODE_KEEP_MAP = 3;
inline constexpr int KEYBOARD_MODE_OFF = 4;

// Function-key texts in font code: index 0-14 F1-F15, 15-29 Shift+F1-F15,
// 30-44 Ctrl+F1-F15.  Empty when the key has no text.
std::shared_ptr<const std::string> FunctionKeyText(int index);
void SetFunctionKeyText(int index, std::string text);
void ClearFunctionKeyTexts();

}  // namespace kovawin
