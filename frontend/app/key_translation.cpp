// Key events to virtual-key codes and APL characters.
#include "frontend/app/key_translation.h"

#include <QAbstractItemView>

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLocale>

#include <unordered_map>

#include "common/char_tables.h"
#include "frontend/app/preferences.h"

namespace kovawin {

namespace {

// Keys by the name the layout gives them: Qt key to virtual-key code.  Letters
// and digits share their codes with Qt; the shifted symbols of a US keyboard
// name the key that carries them.
const std::unordered_map<int, uint16_t>& named_keys() {
    static const std::unordered_map<int, uint16_t> table = [] {
        std::unordered_map<int, uint16_t> t = {
            {Qt::Key_Exclam, 0x31},      {Qt::Key_At, 0x32},           {Qt::Key_NumberSign, 0x33},
            {Qt::Key_Dollar, 0x34},      {Qt::Key_Percent, 0x35},      {Qt::Key_AsciiCircum, 0x36},
            {Qt::Key_Ampersand, 0x37},   {Qt::Key_Asterisk, 0x38},     {Qt::Key_ParenLeft, 0x39},
            {Qt::Key_ParenRight, 0x30},  {Qt::Key_Apostrophe, 0xDE},   {Qt::Key_QuoteDbl, 0xDE},
            {Qt::Key_Comma, 0xBC},       {Qt::Key_Less, 0xBC},         {Qt::Key_Minus, 0xBD},
            {Qt::Key_Underscore, 0xBD},  {Qt::Key_Period, 0xBE},       {Qt::Key_Greater, 0xBE},
            {Qt::Key_Slash, 0xBF},       {Qt::Key_Question, 0xBF},     {Qt::Key_Semicolon, 0xBA},
            {Qt::Key_Colon, 0xBA},       {Qt::Key_Equal, 0xBB},        {Qt::Key_Plus, 0xBB},
            {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},
            {Qt::Key_Bar, 0xDC},         {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
            {Qt::Key_QuoteLeft, 0xC0},   {Qt::Key_AsciiTilde, 0xC0},   {Qt::Key_Cancel, VK_CANCEL_KEY},
            {Qt::Key_Backspace, VK_BACK_KEY}, {Qt::Key_Tab, VK_TAB_KEY}, {Qt::Key_Backtab, VK_TAB_KEY},
            {Qt::Key_Return, VK_RETURN_KEY}, {Qt::Key_Enter, VK_RETURN_KEY}, {Qt::Key_Escape, VK_ESCAPE_KEY},
            {Qt::Key_Space, VK_SPACE_KEY}, {Qt::Key_PageUp, 0x21},     {Qt::Key_PageDown, 0x22},
            {Qt::Key_End, 0x23},         {Qt::Key_Home, 0x24},         {Qt::Key_Left, 0x25},
            {Qt::Key_Up, VK_UP_KEY},     {Qt::Key_Right, 0x27},        {Qt::Key_Down, VK_DOWN_KEY},
            {Qt::Key_Insert, VK_INSERT_KEY}, {Qt::Key_Delete, 0x2E},
        };
        for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) t[k] = static_cast<uint16_t>(k);
        for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) t[k] = static_cast<uint16_t>(k);
        for (int f = 0; f < 24; ++f) t[Qt::Key_F1 + f] = static_cast<uint16_t>(VK_F1_KEY + f);
        return t;
    }();
    return table;
}

// Keys by their place on the keyboard: X11 key code (evdev code + 8) to the
// virtual-key code of the key at that place on a US keyboard.
uint16_t key_at_place(quint32 x11_code) {
    static const char* const ROWS[] = {"1234567890-=", "QWERTYUIOP[]", "ASDFGHJKL;'`", "\\ZXCVBNM,./"};
    static const quint32 FIRST[] = {10, 24, 38, 51};
    static const std::unordered_map<char, uint16_t> SYMBOLS = {
        {'-', 0xBD}, {'=', 0xBB}, {'[', 0xDB}, {']', 0xDD}, {';', 0xBA}, {'\'', 0xDE},
        {'`', 0xC0}, {'\\', 0xDC}, {',', 0xBC}, {'.', 0xBE}, {'/', 0xBF}};
    for (int r = 0; r < 4; ++r) {
        quint32 length = static_cast<quint32>(std::char_traits<char>::length(ROWS[r]));
        if (x11_code < FIRST[r] || x11_code >= FIRST[r] + length) continue;
        char c = ROWS[r][x11_code - FIRST[r]];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint16_t>(c);
        return SYMBOLS.at(c);
    }
    return 0;
}

// X11 gives Ctrl+Pause as the keysym Break, which Qt leaves unnamed.
constexpr quint32 X11_BREAK_KEYSYM = 0xFF6B;

bool is_letter_key(uint16_t key) { return key >= 0x41 && key <= 0x5A; }

TranslatedKey being_translated;

void send_text(QObject* target, const QString& text, const QKeyEvent& pressed, uint16_t key) {
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    being_translated = {key, pressed.modifiers()};
    QCoreApplication::sendEvent(target, &typed);
    being_translated = {};
}

}  // namespace

uint16_t VirtualKeyOf(const QKeyEvent& event) {
    if ((event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_Pause) return VK_CANCEL_KEY;
    if (event.nativeVirtualKey() == X11_BREAK_KEYSYM) return VK_CANCEL_KEY;
    auto found = named_keys().find(event.key());
    if (found != named_keys().end()) return found->second;
    return key_at_place(event.nativeScanCode());
}

int QtKeyOfVirtualKey(uint16_t key) {
    // Of the keys that give one code the smallest is the unshifted one,
    // but for these two.
    if (key == 0xBB) return Qt::Key_Equal;
    if (key == 0xDE) return Qt::Key_Apostrophe;
    int found = 0;
    for (const auto& [qt_key, code] : named_keys())
        if (code == key && (found == 0 || qt_key < found)) found = qt_key;
    return found;
}

TranslatedKey KeyBeingTranslated() { return being_translated; }

KeyModifiers ModifiersOf(const QKeyEvent& event) {
    KeyModifiers m;
    m.shift = event.modifiers() & Qt::ShiftModifier;
    m.alt = event.modifiers() & Qt::AltModifier;
    uint16_t key = VirtualKeyOf(event);
    QString text = event.text();
    if (is_letter_key(key) && text.size() == 1 && text[0].isLetter())
        m.caps_lock = text[0].isUpper() != m.shift;
    return m;
}

bool PlatformLayoutIsUnitedKingdom() {
    QLocale locale = QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->locale() : QLocale();
    return locale.language() == QLocale::English && locale.territory() == QLocale::UnitedKingdom;
}

KeyAction TranslateKey(uint16_t key, Qt::KeyboardModifiers modifiers, bool caps_lock) {
    const bool alt = modifiers & Qt::AltModifier, shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = (modifiers & Qt::ControlModifier) && !alt;
    if (key >= VK_F1_KEY && key <= VK_F15_KEY) {
        // Ctrl+Shift gives an index past the stored texts: such a key has
        // none.
        int index = key - VK_F1_KEY + (shift ? FUNCTION_KEYS : 0) + (ctrl ? 2 * FUNCTION_KEYS : 0);
        if (index < FUNCTION_KEY_TEXTS && FunctionKeyText(index)) return {KeyAction::FUNCTION_TEXT, index, 0};
    }
    if (ctrl || (modifiers & Qt::MetaModifier) || !Prefs.values.apl_keyboard) return {};
    // Alt alone belongs to the menus unless the user gave it the symbols.
    if (alt && !(modifiers & Qt::ControlModifier) && !Prefs.values.alt_key_for_syms) return {};
    if (key <= VK_SPACE_KEY) return {};
    uint8_t symbol = KeyToAplChar(key, {shift, alt, caps_lock});
    if (symbol == 0) return {};
    return {KeyAction::SYMBOL, -1, symbol};
}

namespace {

// Only a widget that takes typed text gets the APL keyboard's characters:
// in a list, a button or a check box, Space, Return and Alt+letter keep
// their own meaning (choose, press, the label's mnemonic).  An item view
// takes text when any key starts an edit in it (every view takes input
// methods, for its keyboard search).
// Not checked by the sanitizer for the reason the filter below gives.
__attribute__((no_sanitize("vptr"))) bool takes_typed_text(QObject* target) {
    if (auto* view = qobject_cast<QAbstractItemView*>(target))
        return view->editTriggers().testFlag(QAbstractItemView::AnyKeyPressed);
    return static_cast<QWidget*>(target)->testAttribute(Qt::WA_InputMethodEnabled);
}

KeyAction translation_of(const QKeyEvent& event) {
    uint16_t key = VirtualKeyOf(event);
    if (key == 0) return {};
    return TranslateKey(key, event.modifiers(), ModifiersOf(event).caps_lock);
}

}  // namespace

// The filter sees every object of the application, the web engine's
// among them; those are built without run-time type information, which
// the sanitizer's check of a member call's object type takes for a
// damaged object.
__attribute__((no_sanitize("vptr"))) bool AplKeyboardFilter::eventFilter(QObject* target, QEvent* event) {
    if (!target->isWidgetType() || !takes_typed_text(target)) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // A function key that has a text types it, before any shortcut of
        // the key (F5, F10) is looked at.
        auto* key_event = static_cast<QKeyEvent*>(event);
        if (translation_of(*key_event).kind == KeyAction::KEEP) return false;
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key_event = static_cast<QKeyEvent*>(event);
    const KeyAction action = translation_of(*key_event);
    const uint16_t key = VirtualKeyOf(*key_event);
    switch (action.kind) {
        case KeyAction::KEEP:
            return false;
        case KeyAction::FUNCTION_TEXT: {
            // The engine's worker may clear the text between the two looks.
            auto text = FunctionKeyText(action.function_key);
            if (!text) return false;
            QString typed;
            for (unsigned char c : *text) typed += QChar(apl_to_unicode(AnsiToApl(c)));
            send_text(target, typed, *key_event, key);
            return true;
        }
        case KeyAction::SYMBOL:
            send_text(target, QString(QChar(apl_to_unicode(action.symbol))), *key_event, key);
            return true;
    }
    return false;
}

void InstallAplKeyboard() {
    static AplKeyboardFilter* filter = nullptr;
    Keyboard.united_kingdom = PlatformLayoutIsUnitedKingdom();
    if (filter) return;
    filter = new AplKeyboardFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace kovawin
