// TAPLQuickSym: the APL symbol palette, a small borderless window with 81
// APL symbols in a grid of 9 by 9.  It pops up beside the caret of a text
// window; a symbol picked with the mouse or the keyboard is typed into that
// window's text control as if typed on the keyboard, and the palette stays
// open.  Each symbol has a hint with its meanings and, for most, a help
// topic.  There is one palette in the program (`QuickSym`).
//
// While it is shown the palette watches the application's key presses:
// the keys it uses (moving the selection, Ctrl+Enter, F1, Escape) go no
// further; typed characters, Backspace and Delete go on to the target;
// other keys close it.  It never takes the keyboard focus from the target.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QMenu;
class QAction;

namespace kovawin {

inline constexpr int QUICKSYM_COLUMNS = 9;
inline constexpr int QUICKSYM_ROWS = 9;
inline constexpr int QUICKSYM_COUNT = QUICKSYM_COLUMNS * QUICKSYM_ROWS;
inline constexpr const char* QUICKSYM_CAPTION = "QuickSym";
inline constexpr const char* QUICKSYM_SHOW_KEY = "Show symbol on &keyboard..";
inline constexpr const char* QUICKSYM_NO_KEY = "Can't show key for symbol (non-APL keyboard selected)";

// One symbol of the palette: the character, its hint's lines (the second
// may be absent) and its help topic (may be absent).
struct QuickSymbol {
    char16_t symbol;
    const char* hint;
    const char* second;
    const char* topic;
};
// Symbol i, at row i / 9 and column i % 9.
const QuickSymbol& QuickSymbolAt(int index);
// The hint shown for symbol i: its first line, then the second when it has one.
QString QuickSymbolHint(int index);

class TAPLQuickSym : public QWidget {
    Q_OBJECT
public:
    TAPLQuickSym();

    // Places the palette beside the caret at the screen point `caret` of a
    // line `line_height` high, above the line when there is no room below,
    // and shows it; the symbols go to `control` of `window`.  Nothing
    // without a window and a control.
    void ShowAt(QWidget* window, QWidget* control, QPoint caret, int line_height);
    // A key pressed while the palette shows; true when the palette used it
    // (the key then goes no further).
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    int Selection() const { return selection; }
    void SetSelection(int index);
    QLabel* SymbolLabel(int index) const { return labels[size_t(index)]; }
    QWidget* TargetControl() const { return targetControl; }
    // Hides the palette, giving the focus back to the target when asked.
    void ClosePalette(bool focus_target);

    QMenu* PopupMenu;
    QAction* PopHelpItem;
    QAction* PopupCopyItem;
    QAction* PopShowKeyItem;

    void PopupMenuPopup();
    void PopHelpItemClick();
    void PopupCopyItemClick();
    void PopShowKeyItemClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void TypeSymbol();
    // Hands a key to the target control as if typed there.
    void ForwardKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void LabelMouseDown(int index, Qt::MouseButton button, QPoint at);

    std::array<QLabel*, QUICKSYM_COUNT> labels{};
    QPointer<QWidget> targetWindow;
    QPointer<QWidget> targetControl;
    int selection = 0;
    bool menuOpen = false;
    bool forwarding = false;
};

// The program's one palette, made at its first use.
TAPLQuickSym* QuickSym();

}  // namespace kovawin
