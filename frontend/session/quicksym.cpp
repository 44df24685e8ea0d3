// The APL symbol palette (see quicksym.h).
#include "frontend/session/quicksym.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>

#include "frontend/app/context_help.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

// Table order is screen order: entry i sits at row i / 9, column i % 9, so the log symbol at index
// 10 lands in the second row, second column. The selection, the mouse handler and the menu items
// share this index. A null second line gives a one-line hint, and a null topic disables the menu's
// help item.
constexpr QuickSymbol SYMBOLS[QUICKSYM_COUNT] = {
    {u'\u002B', "Conjugate", "Add", "ch_020_020_010"},
    {u'\u002D', "Negate", "Subtract", "ch_020_020_030"},
    {u'\u00D7', "Sign of", "Multiply", "ch_020_020_050"},
    {u'\u00F7', "Reciprocal", "Divide", "ch_020_020_070"},
    {u'\u2308', "Ceiling (round up)", "Greater of", "ch_020_020_090"},
    {u'\u230A', "Floor (round down)", "Lesser of", "ch_020_020_110"},
    {u'\u007C', "Absolute value", "Residue (remainder)", "ch_020_020_130"},
    {u'\u003F', "Roll (random number)", "Deal (unique random numbers)", "ch_020_020_170"},
    {u'\u0021', "Factorial", "Binomial combinations", "ch_020_020_250"},
    {u'\u002A', "Exponential (e to the power of)", "To the power of", "ch_020_020_190"},
    {u'\u235F', "Natural log (log base e)", "Log to any base", "ch_020_020_210"},
    {u'\u25CB', "Pi times", "Circular and hyperbolic functions (Sine, Cosine etc)", "ch_020_020_230"},
    {u'\u22A5', "Decode (convert from given number system)", nullptr, "ch_020_020_660"},
    {u'\u22A4', "Encode (convert to given number system)", nullptr, "ch_020_020_650"},
    {u'\u007E', "Logical Not", "Without (remove items from a vector)", "ch_020_020_400"},
    {u'\u237A', "Picture format", nullptr, "ch_020_020_670"},
    {u'\u2355', "Format", "Format by specification, Format by example", "ch_020_020_680"},
    {u'\u234E', "Execute APL expression", nullptr, "ch_020_020_710"},
    {u'\u003C', "Less than", nullptr, "ch_020_020_290"},
    {u'\u2264', "Less than or equal", nullptr, "ch_020_020_300"},
    {u'\u003D', "Equal", nullptr, "ch_020_020_310"},
    {u'\u2265', "Greater than or equal", nullptr, "ch_020_020_320"},
    {u'\u003E', "Greater than", nullptr, "ch_020_020_330"},
    {u'\u2260', "Not equal", nullptr, "ch_020_020_340"},
    {u'\u2261', "Depth (degree of nesting)", "Match (are arguments the same)", "ch_020_020_350"},
    {u'\u220A', "Enlist (convert to simple vector)", "Membership (see if left elements exist in right argument)", "ch_020_020_370"},
    {u'\u2377', "Find (search for left argument in right argument)", nullptr, "ch_020_020_390"},
    {u'\u005E', "Logical And", nullptr, "ch_020_020_430"},
    {u'\u2228', "Logical Or", nullptr, "ch_020_020_420"},
    {u'\u2372', "Logical Nand", nullptr, "ch_020_020_450"},
    {u'\u2371', "Logical Nor", nullptr, "ch_020_020_440"},
    {u'\u2339', "Matrix inverse", "Matrix divide", "ch_020_020_270"},
    {u'\u2347', "File read (Kova Component files)", nullptr, "ch_020_020_720"},
    {u'\u2348', "File write (Kova Component files)", nullptr, "ch_020_020_730"},
    {u'\u2350', "File hold (Kova Component files)", nullptr, "ch_020_020_740"},
    {u'\u2357', "File drop (Kova Component files)", nullptr, "ch_020_020_750"},
    {u'\u2373', "Generate series of integers", "Index of right elements in left argument", "ch_020_020_150"},
    {u'\u2374', "Shape of", "Reshape", "ch_020_020_460"},
    {u'\u2282', "Enclose array into scalar", "Partition into array of vectors", "ch_020_020_580"},
    {u'\u2283', "Disclose (remove nesting)", "Pick (extract items from right argument)", "ch_020_020_600"},
    {u'\u2337', "Index (index into array)", nullptr, "ch_020_020_620"},
    {u'\u2352', "Grade down (sort descending)", nullptr, "ch_020_020_640"},
    {u'\u234B', "Grade up (sort ascending)", nullptr, "ch_020_020_630"},
    {u'\u2375', "Omega [no special meaning in Kova]", nullptr, nullptr},
    {u'\u2336', "I-beam [no special meaning in Kova]", nullptr, nullptr},
    {u'\u2191', "First (first item of argument)", "Take (select from beginning or end of array)", "ch_020_020_550"},
    {u'\u2193', "Drop (remove from beginning or end of array)", nullptr, "ch_020_020_570"},
    {u'\u233D', "Reverse", "Rotate", "ch_020_020_510"},
    {u'\u2296', "1st axis rotate", nullptr, "ch_020_020_530"},
    {u'\u2349', "Transpose", nullptr, "ch_020_020_540"},
    {u'\u002C', "Ravel (convert to vector)", "Catenate, Laminate (join arrays)", "ch_020_020_480"},
    {u'\u236A', "1st axis catenate", nullptr, "ch_020_020_500"},
    {u'\u2229', "Intersection (elements in both left and right)", nullptr, "ch_020_020_394"},
    {u'\u222A', "Unique (strip out duplicates)", "Union (elements in either left or right)", "ch_020_020_392"},
    {u'\u00A8', "Each operator (apply function to each element)", nullptr, "ch_020_020_900"},
    {u'\u002F', "Reduce operator (apply function across elements)", "Compress, Replicate (select or duplicate elements according to mask)", "ch_020_020_800"},
    {u'\u005C', "Scan operator (apply function across elements with intermediate results)", "Expand (insert elements according to mask)", "ch_020_020_820"},
    {u'\u233F', "1st axis reduce", "1st axis scan, 1st axis compress", "ch_020_020_810"},
    {u'\u2340', "1st axis expand", nullptr, "ch_020_020_870"},
    {u'\u2218', "Outer product (apply function to all combinations of left and right arguments)", nullptr, "ch_020_020_890"},
    {u'\u002E', "Inner product (apply two functions, for example matrix multiplication)", nullptr, "ch_020_020_880"},
    {u'\u005B', "Left square bracket (Axis operator, Array indexing)", nullptr, "ch_020_020_910"},
    {u'\u005D', "Right square bracket (Axis operator, Array indexing)", nullptr, "ch_020_020_910"},
    {u'\u235D', "Comment symbol", nullptr, nullptr},
    {u'\u00AF', "High minus (negative constant)", nullptr, nullptr},
    {u'\u22C4', "Statement separator", nullptr, "ch_020_020_930"},
    {u'\u2395', "Quad input", "Quad output", "ch_020_020_760"},
    {u'\u235E', "Quote-Quad input", "Quote-Quad output", "ch_020_020_780"},
    {u'\u2207', "Del (Line editor)", nullptr, "ch_020_020_940"},
    {u'\u236B', "Del tilde (Lock)", nullptr, "ch_020_020_950"},
    {u'\u007B', "Left curly brace (Start class contents)", nullptr, nullptr},
    {u'\u007D', "Right curly brace (End class definition)", nullptr, nullptr},
    {u'\u2190', "Assign", nullptr, "ch_020_010_110"},
    {u'\u2192', "Branch to label, numbered line, or exit fn", nullptr, "ch_020_010_043"},
    {u'\u236C', "Zilde (empty numeric vector)", nullptr, "ch_020_020_920"},
    {u'\u2206', "Delta (can be used in symbol names)", nullptr, nullptr},
    {u'\u2359', "Delta underbar (can be used in symbol names)", nullptr, nullptr},
    {u'\u0024', "Dollar (escape character in symbol names)", nullptr, nullptr},
    {u'\u20AC', "Euro [no special meaning in Kova]", nullptr, nullptr},
    {u'\u22A3', "Stop (replace argument with empty)", "Left (return left argument)", "ch_020_020_753"},
    {u'\u22A2', "Pass (pass argument unchanged)", "Right (return right argument)", "ch_020_020_755"},
};

const QColor PALETTE_BACKGROUND(255, 255, 200);
const QColor SELECTED_SYMBOL(255, 0, 255);
constexpr int CELL = 20;
constexpr int GRID_MARGIN = 3;
// Nine cells of 20 with a margin of 3 on both sides make 3 + 180 + 3 = 186; the height has one
// pixel more. Both must be worked out again when CELL, GRID_MARGIN or the grid's size changes.
constexpr int PALETTE_WIDTH = 186, PALETTE_HEIGHT = 187;
// Given in pixels and smaller than CELL, so the glyphs keep their proportion to cells that are
// also fixed in pixels.
constexpr int SYMBOL_PIXELS = 16;
// The palette keeps this far from the caret's line and the screen's edges.
constexpr int LINE_GAP = 10;
constexpr int EDGE_GAP = 20;

// Works on a copy of the label's palette and replaces just the text colour, so the label's other
// colours stay.
void colour_label(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// The index is not checked: the caller must pass 0 to QUICKSYM_COUNT - 1.
const QuickSymbol& QuickSymbolAt(int index) { return SYMBOLS[index]; }

QString QuickSymbolHint(int index) {
    const QuickSymbol& s = SYMBOLS[index];
    QString hint = QString::fromUtf8(s.hint);
    if (s.second) hint += u'\n' + QString::fromUtf8(s.second);
    return hint;
}

// The window has no parent and refuses the focus, so the target control goes on receiving the
// keys. That is why the palette sees them through an event filter and not through a key handler of
// its own.
TAPLQuickSym::TAPLQuickSym() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QUICKSYM_CAPTION);
    setFixedSize(PALETTE_WIDTH, PALETTE_HEIGHT);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, PALETTE_BACKGROUND);
    setPalette(palette);
    // Made before the labels, so that they stack above it and it neither covers them nor takes
    // their mouse presses.
    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setGeometry(rect());
    // When there is no main form, the text window font stands in for the dialog font.
    QFont font = MainForm ? MainForm->GetDialogFont() : TextWindowFont();
    font.setPixelSize(SYMBOL_PIXELS);
    for (int i = 0; i < QUICKSYM_COUNT; ++i) {
        auto* label = new QLabel(QString(QChar(SYMBOLS[i].symbol)), this);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        // Symbol 10 gets x = 3 + 20 * 1 = 23 and y = 3 + 20 * 1 = 23.
        label->setGeometry(GRID_MARGIN + CELL * (i % QUICKSYM_COLUMNS), GRID_MARGIN + CELL * (i / QUICKSYM_COLUMNS),
                           CELL, CELL);
        label->setToolTip(QuickSymbolHint(i));
        // Brings the label's mouse presses to eventFilter. While the palette shows, the
        // application-wide filter sees a press first and consumes it, so one click is not handled
        // twice.
        label->installEventFilter(this);
        // The highlighted label must match the initial value of `selection`, 0. SetSelection
        // blackens only the label it believes selected, so a mismatch would leave two highlighted.
        colour_label(label, i == 0 ? SELECTED_SYMBOL : Qt::black);
        labels[size_t(i)] = label;
    }
    PopupMenu = new QMenu(this);
    PopHelpItem = PopupMenu->addAction("&Help on symbol...");
    PopupCopyItem = PopupMenu->addAction("&Copy symbol to clipboard");
    PopShowKeyItem = PopupMenu->addAction(QUICKSYM_SHOW_KEY);
    // The items depend on the selected symbol and the keyboard preference, so they are refreshed
    // each time the menu is about to open.
    connect(PopupMenu, &QMenu::aboutToShow, this, &TAPLQuickSym::PopupMenuPopup);
    connect(PopHelpItem, &QAction::triggered, this, &TAPLQuickSym::PopHelpItemClick);
    connect(PopupCopyItem, &QAction::triggered, this, &TAPLQuickSym::PopupCopyItemClick);
    connect(PopShowKeyItem, &QAction::triggered, this, &TAPLQuickSym::PopShowKeyItemClick);
    // Losing the application's activation hides the palette, as does the
    // focus moving to a window other than its target.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible() && !menuOpen) ClosePalette(false);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus changes do not count while the menu is open, nor while a key is being forwarded,
        // since the target may move the focus as it handles that key. A null `now` means that no
        // widget gained the focus.
        if (!isVisible() || menuOpen || !now || forwarding) return;
        if (now->window() != this && now->window() != targetWindow) ClosePalette(false);
    });
}

void TAPLQuickSym::ShowAt(QWidget* window, QWidget* control, QPoint caret, int line_height) {
    if (!window || !control) return;
    // The target is stored before the window is shown, because the filter that showEvent installs
    // passes keys to HandleKey, which closes the palette when it finds no target.
    targetWindow = window;
    targetControl = control;
    QScreen* screen = control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    QRect area = screen->geometry();
    // QRect::bottom() is the last row inside, hence the + 1. On a screen ending at 1080, a caret
    // at y 900 with a line height of 16 needs 900 + 16 + 10 + 187 + 20 = 1133, so the palette goes
    // above, at 900 - 197 = 703. A caret at 500 needs 733 and gets 526, below the line.
    int top = area.bottom() + 1 <= caret.y() + line_height + LINE_GAP + height() + EDGE_GAP
                  ? caret.y() - (height() + LINE_GAP)
                  : caret.y() + line_height + LINE_GAP;
    // Near the right edge the palette is pulled back to end EDGE_GAP before it: on a screen ending
    // at 1920 a caret at x 1800 gives 1920 - 206 = 1714.
    int left = area.right() + 1 <= caret.x() + width() + EDGE_GAP ? area.right() + 1 - (width() + EDGE_GAP)
                                                                  : caret.x();
    move(left, top);
    show();
    raise();
}

void TAPLQuickSym::SetSelection(int index) {
    if (index < 0 || index >= QUICKSYM_COUNT) return;
    // The old label is blackened before the new one is coloured, so choosing the symbol already
    // selected leaves it highlighted.
    colour_label(labels[size_t(selection)], Qt::black);
    selection = index;
    colour_label(labels[size_t(selection)], SELECTED_SYMBOL);
}

// The target pointers are kept after hiding, which lets HandleKey close the palette first and
// still forward Enter. Both are QPointers and become null when their widget is destroyed, hence
// the tests.
void TAPLQuickSym::ClosePalette(bool focus_target) {
    hide();
    if (focus_target && targetWindow) {
        targetWindow->activateWindow();
        if (targetControl) targetControl->setFocus();
    }
}

void TAPLQuickSym::ForwardKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (!targetControl) return;
    // sendEvent runs the application's event filters too, so the palette's own filter sees this
    // key. The flag makes it let the key through; without it a Backspace would be forwarded again
    // and again without end.
    forwarding = true;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    // Delivery is synchronous, so the event can live on the stack. The target may be destroyed
    // while handling it, so targetWindow is tested afterwards.
    QCoreApplication::sendEvent(targetControl, &press);
    forwarding = false;
    if (targetWindow) targetWindow->update();
}

// Sent with key code 0, so the symbol is carried by the event's text alone.
void TAPLQuickSym::TypeSymbol() { ForwardKey(0, Qt::NoModifier, QString(QChar(SYMBOLS[selection].symbol))); }

bool TAPLQuickSym::HandleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // The target has been destroyed since ShowAt; the key that revealed this is swallowed.
    if (!targetWindow || !targetControl) {
        ClosePalette(false);
        return true;
    }
    bool ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
    bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Ctrl with Alt is left to the code below, because Windows reports AltGr that way and AltGr
    // can type characters.
    if (ctrl && !alt) {
        if (enter) {
            TypeSymbol();
            return true;
        }
        // Pressing Ctrl by itself must not close the palette, or Ctrl+Enter could not be reached.
        // Ctrl+N also passes on with the palette left open; other Ctrl combinations close it and
        // then pass on.
        if (key == Qt::Key_N || key == Qt::Key_Control || key == Qt::Key_Alt) return false;
        ClosePalette(true);
        return false;
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt) return false;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // The target gets a copy and the original is consumed by returning true, so the deletion
        // happens once.
        ForwardKey(key, modifiers, text);
        return true;
    }
    if (enter) {
        ClosePalette(true);
        // The modifiers are dropped, so Shift+Enter reaches the target as a plain Enter.
        ForwardKey(key, Qt::NoModifier, QStringLiteral("\r"));
        return true;
    }
    if (key == Qt::Key_Escape) {
        ClosePalette(true);
        return true;
    }
    int row = selection / QUICKSYM_COLUMNS, column = selection % QUICKSYM_COLUMNS;
    // Rows and columns wrap separately. From index 9 (row 1, column 0) Left asks for column -1,
    // and (-1 + 9) % 9 = 8 selects index 17 in the same row. The size is added first because % of
    // a negative number is negative or zero in C++.
    auto select = [this](int r, int c) {
        SetSelection(((r + QUICKSYM_ROWS) % QUICKSYM_ROWS) * QUICKSYM_COLUMNS + (c + QUICKSYM_COLUMNS) % QUICKSYM_COLUMNS);
        return true;
    };
    switch (key) {
    case Qt::Key_PageUp: return select(0, column);
    case Qt::Key_PageDown: return select(QUICKSYM_ROWS - 1, column);
    case Qt::Key_Home: return select(row, 0);
    case Qt::Key_End: return select(row, QUICKSYM_COLUMNS - 1);
    case Qt::Key_Left: return select(row, column - 1);
    case Qt::Key_Right: return select(row, column + 1);
    case Qt::Key_Up: return select(row - 1, column);
    case Qt::Key_Down: return select(row + 1, column);
    // Used up even when the symbol has no topic, so F1 does not reach the target.
    case Qt::Key_F1:
        PopHelpItemClick();
        return true;
    default: break;
    }
    // A typed character (a blank, a digit, a letter, punctuation) goes on
    // to the target and the palette stays.
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0] != QChar(0x7F)) {
        ForwardKey(key, modifiers, text);
        return true;
    }
    // Keys without printable text, such as Tab or the other function keys, end up here: the
    // palette closes and the key carries on.
    ClosePalette(true);
    return false;
}

// Selects before anything else, since both the menu items and TypeSymbol act on `selection`.
void TAPLQuickSym::LabelMouseDown(int index, Qt::MouseButton button, QPoint at) {
    SetSelection(index);
    if (button == Qt::RightButton) {
        // exec runs its own event loop until the menu closes. The flag keeps the focus and
        // activation handlers from hiding the palette meanwhile, and leaves key presses to the
        // menu.
        menuOpen = true;
        PopupMenu->exec(at);
        menuOpen = false;
        return;
    }
    if (targetWindow && targetControl) TypeSymbol();
}

// Serves two installations: on each label for mouse presses, and on the application, while the
// palette shows, for key presses. Returning true stops the event there.
bool TAPLQuickSym::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < QUICKSYM_COUNT; ++i)
            if (watched == labels[size_t(i)]) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                LabelMouseDown(i, mouse->button(), mouse->globalPosition().toPoint());
                return true;
            }
        return false;
    }
    // `forwarding` lets through the key that ForwardKey is sending to the target.
    if (event->type() != QEvent::KeyPress || forwarding || !isVisible() || menuOpen) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The menu key closes the palette and goes no further; a key with Alt
    // alone closes it and goes on.
    if (key->key() == Qt::Key_Menu) {
        ClosePalette(true);
        return true;
    }
    // Ctrl+Alt is excepted so that AltGr characters reach HandleKey. The focus is left alone here,
    // as the palette does not take it.
    if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier)) {
        ClosePalette(false);
        return false;
    }
    return HandleKey(key->key(), key->modifiers(), key->text());
}

void TAPLQuickSym::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Installed only while the palette is visible; hideEvent is its counterpart, so a hidden
    // palette does not look at the application's keys.
    qApp->installEventFilter(this);
}

void TAPLQuickSym::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

void TAPLQuickSym::PopupMenuPopup() {
    // Reads the selection at opening time; a right click has already moved it to the symbol under
    // the mouse.
    PopHelpItem->setEnabled(SYMBOLS[selection].topic != nullptr);
    bool apl = Prefs.values.apl_keyboard;
    PopShowKeyItem->setText(apl ? QUICKSYM_SHOW_KEY : QUICKSYM_NO_KEY);
    PopShowKeyItem->setEnabled(apl);
}

void TAPLQuickSym::PopHelpItemClick() {
    // The null test is needed although the menu item is disabled without a topic, because F1 calls
    // this directly.
    if (const char* topic = SYMBOLS[selection].topic) ShowHelpTopic(QString::fromLatin1(topic));
}

void TAPLQuickSym::PopupCopyItemClick() { QGuiApplication::clipboard()->setText(QString(QChar(SYMBOLS[selection].symbol))); }

// Works on the shell that ShellList points to, and does nothing without one or without its session
// window. The symbol travels as its UTF-16 code in the message.
void TAPLQuickSym::PopShowKeyItemClick() {
    APLShell* shell = ShellList;
    if (!shell || !shell->sessionWindow) return;
    shell->sessionWindow->ShowKeyboardWindow();
    shell->SendShellMessage(KIND_KEYMAP, SM_RING_SYMBOL, intptr_t(SYMBOLS[selection].symbol), 0);
}

TAPLQuickSym* QuickSym() {
    // A QPointer, so that if the palette is ever destroyed the next call makes a new one and does
    // not return a dangling pointer.
    static QPointer<TAPLQuickSym> palette;
    if (!palette) palette = new TAPLQuickSym;
    return palette;
}

}  // namespace kovawin
