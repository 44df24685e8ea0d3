// The APL keyboard on Qt: key events are mapped to virtual-key codes (one
// table), their modifiers read, and, while the preference `apl_keyboard` is
// on, every key that the current keyboard table gives a character is handed
// to the focused widget as that character instead.  Function keys that hold
// a text type the text.
//
// Caps Lock is read from the key event itself: for a letter key its text is
// a capital exactly when Caps Lock and Shift differ.  For other keys the
// tables give Caps Lock no effect of its own, so nothing more is needed.
#pragma once

#include <QObject>

#include <cstdint>

#include "frontend/app/keyboard_tables.h"

class QKeyEvent;

namespace kovawin {

// The virtual-key code of a key event; 0 for a key without one.  The key
// as the layout names it decides; a key the layout gives no Latin name (a
// national layout) is taken by its position on the keyboard.
uint16_t VirtualKeyOf(const QKeyEvent& event);

// The Qt key of a virtual-key code (the unshifted key where several give
// one code); 0 for a code without one.
int QtKeyOfVirtualKey(uint16_t key);

// While the APL keyboard hands a key's character (or a function key's
// text) to a widget as typed text, which carries neither: that key's
// virtual-key code and modifiers.  A code of 0 at any other time.
struct TranslatedKey {
    uint16_t key = 0;
    Qt::KeyboardModifiers modifiers;
};
TranslatedKey KeyBeingTranslated();

// Shift, Alt and Caps Lock of a key event.
KeyModifiers ModifiersOf(const QKeyEvent& event);

// What the APL keyboard makes of a key pressed with `modifiers` (Caps Lock
// as `caps_lock`): the text of a function key, an APL character, or
// nothing, when the key keeps its own meaning (a menu's Alt+letter, a
// Ctrl shortcut).  Ctrl counts only without Alt: Ctrl+Alt is how AltGr
// arrives, and types the Alt column.
struct KeyAction {
    enum Kind { KEEP, FUNCTION_TEXT, SYMBOL } kind = KEEP;
    int function_key = -1;  // index of the function-key text
    uint8_t symbol = 0;     // APL character
};
KeyAction TranslateKey(uint16_t key, Qt::KeyboardModifiers modifiers, bool caps_lock);

// Whether the platform's keyboard layout is English (United Kingdom).
bool PlatformLayoutIsUnitedKingdom();

// The application-wide key translation; installed once on the application.
class AplKeyboardFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* event) override;
};

// Installs the filter on the application (once) and reads the layout.
void InstallAplKeyboard();

}  // namespace kovawin
