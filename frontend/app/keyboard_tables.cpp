// The built-in APL keyboards and the translation of keys through them.
#include "frontend/app/keyboard_tables.h"

#include <array>
#include <mutex>

#include "common/char_tables.h"
#include "frontend/app/preferences.h"

namespace kovawin {

namespace {

// A layout as written: the key and its five characters as code points.
struct LayoutRow {
    // A character of 0 means the key gives nothing under that combination; build carries the 0
    // through to the table.
    uint16_t key;
    char16_t plain, shift, alt, shift_alt, caps;
};

// Here a letter key gives its capital plain, an APL symbol with Shift and the small letter with
// Alt. The caps column repeats the plain one in every row, so Caps Lock changes nothing in this
// layout.
constexpr std::array<LayoutRow, BUILT_IN_KEYBOARD_ROWS> STANDARD_LAYOUT = {{
    {0xDE, u']', u')', u'⍕', u'≢', u']'},  {0xBC, u',', u';', u'⍝', u'⍪', u','},
    {0xBD, u'+', u'-', u'!', 0, u'+'},      {0xBE, u'.', u':', u'⍀', u'⍤', u'.'},
    {0xBF, u'/', u'\\', u'⌿', 0, u'/'},     {0x30, u'0', u'^', u'⍲', 0, u'0'},
    {0x31, u'1', u'¨', u'⌶', 0, u'1'},      {0x32, u'2', u'¯', u'⍫', u'"', u'2'},
    {0x33, u'3', u'<', u'⍒', u'#', u'3'},   {0x34, u'4', u'≤', u'⍋', u'€', u'4'},
    {0x35, u'5', u'=', u'⌽', u'%', u'5'},   {0x36, u'6', u'≥', u'⍉', 0, u'6'},
    {0x37, u'7', u'>', u'⊖', u'&', u'7'},   {0x38, u'8', u'≠', u'⍟', 0, u'8'},
    {0x39, u'9', u'∨', u'⍱', 0, u'9'},      {0xBA, u'[', u'(', u'⍎', u'≡', u'['},
    {0xBB, u'×', u'÷', u'⌹', 0, u'×'},      {0xDB, u'←', u'{', u'⍇', 0, u'←'},
    {0xDC, u'⊢', u'⊣', u'⍙', 0, u'⊢'},      {0xDD, u'→', u'}', u'⍈', 0, u'→'},
    {0xC0, u'⋄', u'$', u'⍞', u'£', u'⋄'},   {0x41, u'A', u'⍺', u'a', 0, u'A'},
    {0x42, u'B', u'⊥', u'b', 0, u'B'},      {0x43, u'C', u'∩', u'c', 0, u'C'},
    {0x44, u'D', u'⌊', u'd', 0, u'D'},      {0x45, u'E', u'∊', u'e', u'⍷', u'E'},
    {0x46, u'F', u'_', u'f', 0, u'F'},      {0x47, u'G', u'∇', u'g', 0, u'G'},
    {0x48, u'H', u'∆', u'h', 0, u'H'},      {0x49, u'I', u'⍳', u'i', u'⍸', u'I'},
    {0x4A, u'J', u'∘', u'j', 0, u'J'},      {0x4B, u'K', u'\'', u'k', u'⌷', u'K'},
    {0x4C, u'L', u'⎕', u'l', 0, u'L'},      {0x4D, u'M', u'|', u'm', 0, u'M'},
    {0x4E, u'N', u'⊤', u'n', 0, u'N'},      {0x4F, u'O', u'○', u'o', u'⌷', u'O'},
    {0x50, u'P', u'*', u'p', 0, u'P'},      {0x51, u'Q', u'?', u'q', 0, u'Q'},
    {0x52, u'R', u'⍴', u'r', 0, u'R'},      {0x53, u'S', u'⌈', u's', 0, u'S'},
    {0x54, u'T', u'~', u't', u'⍬', u'T'},   {0x55, u'U', u'↓', u'u', u'⍗', u'U'},
    {0x56, u'V', u'∪', u'v', 0, u'V'},      {0x57, u'W', u'⍵', u'w', u'⍥', u'W'},
    {0x58, u'X', u'⊃', u'x', 0, u'X'},      {0x59, u'Y', u'↑', u'y', u'⍐', u'Y'},
    {0x5A, u'Z', u'⊂', u'z', 0, u'Z'},
}};

// Here letters are small when plain, capital with Shift, and the APL symbols sit under Alt. The
// caps column holds the capital for the letter keys and the plain character for the others, so
// Caps Lock leaves digits and punctuation as they are.
constexpr std::array<LayoutRow, BUILT_IN_KEYBOARD_ROWS> UNIFIED_LAYOUT = {{
    {0xDE, u'\'', u'"', u'⍕', u'≢', u'\''}, {0xBC, u',', u'<', u'⍝', u'⍪', u','},
    {0xBD, u'-', u'_', u'×', u'!', u'-'},   {0xBE, u'.', u'>', u'⍀', u'⍤', u'.'},
    {0xBF, u'/', u'?', u'⌿', 0, u'/'},      {0x30, u'0', u')', u'^', u'⍲', u'0'},
    {0x31, u'1', u'!', u'¨', u'⌶', u'1'},   {0x32, u'2', u'@', u'¯', u'⍫', u'2'},
    {0x33, u'3', u'#', u'<', u'⍒', u'3'},   {0x34, u'4', u'$', u'≤', u'⍋', u'4'},
    {0x35, u'5', u'%', u'=', u'⌽', u'5'},   {0x36, u'6', u'^', u'≥', u'⍉', u'6'},
    {0x37, u'7', u'&', u'>', u'⊖', u'7'},   {0x38, u'8', u'*', u'≠', u'⍟', u'8'},
    {0x39, u'9', u'(', u'∨', u'⍱', u'9'},   {0xBA, u';', u':', u'⍎', u'≡', u';'},
    {0xBB, u'=', u'+', u'÷', u'⌹', u'='},   {0xDB, u'[', u'{', u'←', u'⍇', u'['},
    {0xDC, u'\\', u'|', u'⊢', u'⊣', u'\\'}, {0xDD, u']', u'}', u'→', u'⍈', u']'},
    {0xC0, u'`', u'~', u'⋄', u'⍞', u'`'},   {0x41, u'a', u'A', u'⍺', 0, u'A'},
    {0x42, u'b', u'B', u'⊥', 0, u'B'},      {0x43, u'c', u'C', u'∩', 0, u'C'},
    {0x44, u'd', u'D', u'⌊', 0, u'D'},      {0x45, u'e', u'E', u'∊', u'⍷', u'E'},
    {0x46, u'f', u'F', u'_', 0, u'F'},      {0x47, u'g', u'G', u'∇', 0, u'G'},
    {0x48, u'h', u'H', u'∆', u'⍙', u'H'},   {0x49, u'i', u'I', u'⍳', u'⍸', u'I'},
    {0x4A, u'j', u'J', u'∘', 0, u'J'},      {0x4B, u'k', u'K', u'\'', u'⌷', u'K'},
    {0x4C, u'l', u'L', u'⎕', 0, u'L'},      {0x4D, u'm', u'M', u'|', 0, u'M'},
    {0x4E, u'n', u'N', u'⊤', 0, u'N'},      {0x4F, u'o', u'O', u'○', u'⌷', u'O'},
    {0x50, u'p', u'P', u'*', 0, u'P'},      {0x51, u'q', u'Q', u'?', 0, u'Q'},
    {0x52, u'r', u'R', u'⍴', 0, u'R'},      {0x53, u's', u'S', u'⌈', 0, u'S'},
    {0x54, u't', u'T', u'~', u'⍬', u'T'},   {0x55, u'u', u'U', u'↓', u'⍗', u'U'},
    {0x56, u'v', u'V', u'∪', 0, u'V'},      {0x57, u'w', u'W', u'⍵', u'⍥', u'W'},
    {0x58, u'x', u'X', u'⊃', 0, u'X'},      {0x59, u'y', u'Y', u'↑', u'⍐', u'Y'},
    {0x5A, u'z', u'Z', u'⊂', 0, u'Z'},
}};

using BuiltInTable = std::array<KeyboardTableRow, BUILT_IN_KEYBOARD_ROWS + 1>;

// A 0 means no character and must stay 0 in the table, so it bypasses the code conversion.
uint16_t apl_code(char16_t code_point) { return code_point == 0 ? 0 : unicode_to_apl(code_point); }

// Turns the code points of a layout into APL codes, row for row; the table is one row longer than
// the layout.
BuiltInTable build(const std::array<LayoutRow, BUILT_IN_KEYBOARD_ROWS>& layout) {
    // The braces zero the whole table. The loop fills only the first 47 rows, so the last keeps
    // key 0 and ends every walk through the table, which carries no length.
    BuiltInTable table{};
    for (size_t i = 0; i < layout.size(); ++i) {
        const LayoutRow& r = layout[i];
        table[i] = {r.key, apl_code(r.plain), apl_code(r.shift), apl_code(r.alt), apl_code(r.shift_alt),
                    apl_code(r.caps)};
    }
    return table;
}

// Keymap files loaded for the two layouts (standard, unified).
std::vector<uint8_t> loaded_keymaps[2];

// Guards the array of pointers below. It is held only while a pointer is copied or replaced, never
// while a text is being used.
std::mutex function_key_lock;
// A null pointer means the key has no text. Since the strings are const and shared, a reader that
// copied a pointer keeps the old text alive after it has been replaced here.
std::shared_ptr<const std::string> function_key_texts[FUNCTION_KEY_TEXTS];

// Accepts bytes that are a whole number of 12-byte rows with a key of 0 in at least one of them:
// 24 bytes holding a row for 0xC0 and then a zero row pass, 30 bytes do not. Rows after the first
// key-0 row are allowed, as no lookup reaches them.
bool is_whole_table(const std::vector<uint8_t>& bytes) {
    if (bytes.size() % sizeof(KeyboardTableRow) != 0) return false;
    for (size_t at = 0; at < bytes.size(); at += sizeof(KeyboardTableRow))
        if (bytes[at] == 0 && bytes[at + 1] == 0) return true;
    // No terminator was found, which is also the outcome for an empty vector. Taking such bytes
    // would let the loop in KeyToAplChar run past their end.
    return false;
}

}  // namespace

// The table is built on the first call and stays at one address from then on. KeyToAplChar relies
// on that address to tell a built-in table from a loaded one.
const KeyboardTableRow* StandardKeyboardTable() {
    static const BuiltInTable table = build(STANDARD_LAYOUT);
    return table.data();
}

const KeyboardTableRow* UnifiedKeyboardTable() {
    static const BuiltInTable table = build(UNIFIED_LAYOUT);
    return table.data();
}

// These calls build both tables during start-up if nothing has asked for them earlier.
const KeyboardTableRow* CurrentStandardKeymap = StandardKeyboardTable();
const KeyboardTableRow* CurrentUnifiedKeymap = UnifiedKeyboardTable();
KeyboardState Keyboard;

void UseBuiltInKeymap(bool unified) {
    (unified ? CurrentUnifiedKeymap : CurrentStandardKeymap) =
        unified ? UnifiedKeyboardTable() : StandardKeyboardTable();
    // Cleared only after the pointer has moved to the built-in table, since until then it may
    // point into these very bytes.
    loaded_keymaps[unified].clear();
}

void UseKeymapFile(bool unified, std::vector<uint8_t> bytes) {
    // Returning to the built-in table first means that refused bytes leave the built-in layout in
    // use, not the file loaded before.
    UseBuiltInKeymap(unified);
    if (!is_whole_table(bytes)) return;
    // The rows are read in place, so this vector owns the memory the current pointer refers to. It
    // must not be changed while that pointer is in use.
    loaded_keymaps[unified] = std::move(bytes);
    (unified ? CurrentUnifiedKeymap : CurrentStandardKeymap) =
        reinterpret_cast<const KeyboardTableRow*>(loaded_keymaps[unified].data());
}

// Walks the table in use and takes the first row with this key. Shift and Alt are tested before
// Caps Lock, so Caps Lock counts only when neither is down: Shift with Caps Lock on still gives
// the shift character.
uint8_t KeyToAplChar(uint16_t key, KeyModifiers modifiers) {
    // Only the layout preference is read here; whether the APL keyboard is on at all is not
    // tested.
    const KeyboardTableRow* table = Prefs.values.unified_keyboard ? CurrentUnifiedKeymap : CurrentStandardKeymap;
    // A loaded keymap file is looked up by the key's own code, so it must be told apart from the
    // built-in tables before the exchange below.
    bool built_in = table == StandardKeyboardTable() || table == UnifiedKeyboardTable();
    if (Keyboard.united_kingdom && built_in) {
        // The built-in rows are written for US key codes, and under a United Kingdom layout the
        // two codes trade places. In the standard layout a plain 0xC0 then finds the row of 0xDE
        // and gives ] instead of ⋄.
        if (key == VK_OEM_3_KEY)
            key = VK_OEM_7_KEY;
        else if (key == VK_OEM_7_KEY)
            key = VK_OEM_3_KEY;
    }
    for (const KeyboardTableRow* row = table; row->key != 0; ++row) {
        if (row->key != key) continue;
        uint16_t word;
        if (modifiers.shift)
            word = modifiers.alt ? row->shift_alt : row->shift;
        else if (modifiers.alt)
            word = row->alt;
        else
            word = modifiers.caps_lock ? row->caps : row->plain;
        // The high byte is dropped because keymap files may hold sign-extended codes: 0xFFC8 gives
        // 0xC8.
        return static_cast<uint8_t>(word & 0xFF);
    }
    // The table has no row for the key. Key 0 ends here too, as the walk stops at the terminator
    // before comparing.
    return 0;
}

// The change takes effect with the next key, because KeyToAplChar reads the layout preference on
// each call.
void SetKeyboardMode(int mode) {
    PreferenceRecord& p = Prefs.values;
    switch (mode) {
    case 1: p.apl_keyboard = true; p.unified_keyboard = false; break;
    case 2: p.apl_keyboard = true; p.unified_keyboard = true; break;
    case 3: p.apl_keyboard = true; break;
    // The layout preference is left alone, so a later mode 3 brings back the layout that was in
    // use.
    case 4: p.apl_keyboard = false; break;
    default: break;
    }
}

std::shared_ptr<const std::string> FunctionKeyText(int index) {
    // An index out of range looks the same to the caller as a key without a text.
    if (index < 0 || index >= FUNCTION_KEY_TEXTS) return nullptr;
    std::lock_guard<std::mutex> hold(function_key_lock);
    return function_key_texts[index];
}

void SetFunctionKeyText(int index, std::string text) {
    if (index < 0 || index >= FUNCTION_KEY_TEXTS) return;
    // An empty text is stored as null, so there is one form of "no text". The string is made
    // before the lock is taken, which keeps the hold down to the pointer assignment.
    auto stored = text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text));
    std::lock_guard<std::mutex> hold(function_key_lock);
    function_key_texts[index] = std::move(stored);
}

void ClearFunctionKeyTexts() {
    // One hold covers the whole sweep, so a text set from another thread lands either before it
    // and is cleared, or after it and stays.
    std::lock_guard<std::mutex> hold(function_key_lock);
    for (auto& text : function_key_texts) text.reset();
}

}  // namespace kovawin
