// The keyboard map window: layout selection, legends, geometry, painting,
// the Tools menu and the shell messages it follows.
#include "frontend/session/keymapwin.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "frontend/app/app_texts.h"
#include "frontend/app/key_translation.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"

namespace kovawin {

namespace {

constexpr const char* UNKNOWN_LAYOUT_TEXT =
    "Unknown Windows keyboard layout.\nKey positions on the APL keyboard map may not be correct.";
constexpr const char* TITLE_NON_APL = "Keyboard Layout - Default non-APL";
constexpr const char* TITLE_UNIFIED = "Keyboard Layout - Unified APL";
constexpr const char* TITLE_STANDARD = "Keyboard Layout - Standard (classic) APL";
constexpr const char* POSITION_CAPTIONS[4] = {"Unshifted Key", "Shift+Key", "Alt+Key", "Alt+Shift+Key"};
const QColor DIMMED(0xC0, 0xC0, 0xC0);
const QColor KEY_FACE(0xFF, 0xFF, 0xFF);
const QColor KEY_HELD(0xBB, 0xBB, 0xBB);
const QColor KEY_OUTLINE(0x80, 0x80, 0x80);
const QColor RING(0xFF, 0x80, 0x00);
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_LEFT_SHIFT = 0xA0, VK_RIGHT_SHIFT = 0xA1, VK_LEFT_CTRL = 0xA2, VK_RIGHT_CTRL = 0xA3,
                   VK_LEFT_ALT = 0xA4, VK_RIGHT_ALT = 0xA5, VK_CAPS_LOCK = 0x14;
constexpr int KEY_CORNER = 3;

// The picture of the keys, drawn by the window.
class KeyboardPicture : public QWidget {
public:
    // The picture keeps no state of its own: each paint goes back to the window. The window is
    // also its parent, so owner_ stays valid as long as the picture lives.
    explicit KeyboardPicture(TAPLKeymapWin* owner) : QWidget(owner), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        owner_->PaintKeyboard(painter);
    }

private:
    TAPLKeymapWin* owner_;
};

// The plain keyboard's legends: what the key carries on a US keyboard.
std::array<QString, 4> plain_legends(uint16_t key) {
    // Letter and digit key codes equal their ASCII characters, so they serve directly as text and
    // as an index: key '2' shows "2" and, from digits_shifted[2], "@". The two Alt positions stay
    // empty.
    if (key >= 'A' && key <= 'Z') return {QString(QChar(key)).toLower(), QString(QChar(key)), {}, {}};
    static const char* const digits_shifted = ")!@#$%^&*(";
    if (key >= '0' && key <= '9') return {QString(QChar(key)), QString(QChar(digits_shifted[key - '0'])), {}, {}};
    struct Oem {
        uint16_t key;
        char plain, shift;
    } static const oem[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
                            {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
                            {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}, {0xE2, '\\', '|'}};
    for (const Oem& o : oem)
        if (o.key == key) return {QString(QChar(o.plain)), QString(QChar(o.shift)), {}, {}};
    return {};
}

}  // namespace

const QColor KEYMAP_LEGEND_COLOURS[4] = {QColor(0, 0, 0), QColor(0xFF, 0, 0), QColor(0, 0x80, 0), QColor(0, 0, 0xFF)};

// The family is taken from the text window's font whatever the base font is; the other attributes
// come from the main form's dialog font, or from the text font while there is no main form.
QFont KeymapPictureFont(int points) {
    QFont font = MainForm ? MainForm->GetDialogFont() : TextWindowFont();
    font.setFamily(TextWindowFont().family());
    font.setPointSize(points);
    return font;
}

std::function<void(const QString&)> TAPLKeymapWin::ShowError = [](const QString& message) {
    QMessageBox::critical(nullptr, ERROR_CAPTION, message);
};

// The order at the end matters: the layout letter must be chosen before the legends and the
// geometry, which both read its table, and the font size must be set before LayoutKeys measures
// with it.
TAPLKeymapWin::TAPLKeymapWin(QWidget* owner) : TAPLShellWindow(owner) {
    WindowKind = KIND_KEYMAP;
    setWindowFlag(Qt::Tool);
    ToolsMenu = new QMenu("&Tools", this);
    FontSizeMenu = ToolsMenu->addMenu("&Font Size");
    auto* sizes = new QActionGroup(this);
    for (int size : KEYMAP_FONT_SIZES) {
        QAction* item = FontSizeMenu->addAction(QString("%1 point").arg(size));
        item->setObjectName(QString("Font%1Item").arg(size));
        item->setCheckable(true);
        item->setData(size);
        sizes->addAction(item);
        // Connected to triggered, which setChecked does not emit, so refreshing the check marks in
        // OptionsMenuClick does not lay out the picture again.
        connect(item, &QAction::triggered, this, [this, size] {
            SetKeymapFontSize(size);
            LayoutKeys();
        });
    }
    SwitchKeyboardItem = ToolsMenu->addAction("Switch to non-APL &Keyboard", QKeySequence(Qt::CTRL | Qt::Key_N));
    LayoutMenu = ToolsMenu->addMenu("&APL Keyboard Layout");
    StandardItem = LayoutMenu->addAction("&Standard (classic) APL");
    UnifiedItem = LayoutMenu->addAction("&Unified APL");
    StandardItem->setCheckable(true);
    UnifiedItem->setCheckable(true);
    connect(ToolsMenu, &QMenu::aboutToShow, this, &TAPLKeymapWin::OptionsMenuClick);
    // The preference is read when the item is chosen, not when it is connected, so the one item
    // switches in both directions.
    connect(SwitchKeyboardItem, &QAction::triggered, this,
            [this] { SetKeyboardModeFromMenu(Prefs.values.apl_keyboard ? KEYBOARD_MODE_OFF : KEYBOARD_MODE_KEEP_MAP); });
    connect(StandardItem, &QAction::triggered, this, [this] { SetKeyboardModeFromMenu(KEYBOARD_MODE_STANDARD); });
    connect(UnifiedItem, &QAction::triggered, this, [this] { SetKeyboardModeFromMenu(KEYBOARD_MODE_UNIFIED); });
    // With an empty menu bar value(0) gives null, and insertMenu then appends; otherwise Tools
    // goes before the first menu.
    menuBar()->insertMenu(menuBar()->actions().value(0), ToolsMenu);

    KeyboardImage = new KeyboardPicture(this);
    setCentralWidget(KeyboardImage);
    KeyboardLayoutId id = PlatformKeyboardLayout();
    SelectPhysicalLayout(id.variant, id.language);
    BuildLegends();
    // Points grow with the resolution: 10 points are about 13 pixels at 96 dpi, while 9 points are
    // already 15 pixels at 120 dpi.
    SetKeymapFontSize(logicalDpiY() <= 96 ? 10 : 9);
    LayoutKeys();
}

// Changes only the layout id and letter. The caller must follow with BuildLegends and LayoutKeys,
// or the picture keeps the legends and geometry of the former layout. An unknown layout is
// reported, but work goes on with the letter that SelectLayoutTable returned.
void TAPLKeymapWin::SelectPhysicalLayout(uint16_t variant, uint16_t language) {
    layout_id_ = {variant, language};
    bool known = false;
    layout_letter_ = SelectLayoutTable(variant, language, &known);
    if (!known) ShowError(UNKNOWN_LAYOUT_TEXT);
}

// Makes one legend entry for each key of the layout, row by row, empty ones included. RingedKey
// and PaintKeyPicture rely on this order, since an index into legends_ is also the index into
// geometry_.keys.
void TAPLKeymapWin::BuildLegends() {
    const PhysicalLayout& layout = LayoutTable(layout_letter_);
    const PreferenceRecord& p = Prefs.values;
    SetTitle(!p.apl_keyboard ? TITLE_NON_APL : p.unified_keyboard ? TITLE_UNIFIED : TITLE_STANDARD);
    const KeyboardTableRow* table = p.unified_keyboard ? CurrentUnifiedKeymap : CurrentStandardKeymap;
    // Compares addresses, not contents: a map loaded elsewhere does not count as built in even if
    // its rows are the same.
    bool built_in = table == StandardKeyboardTable() || table == UnifiedKeyboardTable();
    legends_.clear();
    for (const auto& row : layout)
        for (const PhysicalKey& key : row) {
            if (!p.apl_keyboard) legends_.push_back(key.key >= VK_SPACE ? plain_legends(key.key) : std::array<QString, 4>{});
            else legends_.push_back(KeyLegends(table, key.key, layout_letter_ == 'A' && built_in));
        }
    ringed_.clear();
    KeyboardImage->update();
}

QFont TAPLKeymapWin::picture_font() const { return KeymapPictureFont(font_size_); }

// Only stores the size; call LayoutKeys afterwards to measure and resize the picture.
void TAPLKeymapWin::SetKeymapFontSize(int points) { font_size_ = points; }

// Key sizes follow from the width of an M and the line height of the picture font, so this must
// run again after a change of font size or layout. The picture's fixed size is set before
// adjustSize so that the window can shrink or grow around it.
void TAPLKeymapWin::LayoutKeys() {
    QFontMetrics metrics(picture_font());
    geometry_ = kovawin::LayoutKeys(LayoutTable(layout_letter_), metrics.horizontalAdvance('M'), metrics.height(),
                                    font_size_);
    KeyboardImage->setFixedSize(geometry_.picture);
    adjustSize();
    KeyboardImage->update();
}

// Finds the first key, in layout order, with the ringed symbol in one of its four positions.
// Further keys with the same symbol get no ring and are dimmed like the rest. The answer is -1
// when no symbol is ringed or no key carries it.
int TAPLKeymapWin::RingedKey() const {
    if (ringed_.isEmpty()) return -1;
    for (size_t i = 0; i < legends_.size(); ++i)
        for (const QString& legend : legends_[i])
            if (legend == ringed_) return int(i);
    return -1;
}

// An inactive window shows no key as held. While a symbol is ringed, the modifier keys dim
// nothing, even if the symbol is on no key. Either Shift counts, but only the right Alt does: the
// left one is drawn as held without dimming legends.
HeldKeys TAPLKeymapWin::Held() const {
    HeldKeys held;
    if (!isActiveWindow()) return held;
    held.keys = held_;
    if (ringed_.isEmpty())
        held.dimmed = DimmedPositions(held_.count(VK_LEFT_SHIFT) || held_.count(VK_RIGHT_SHIFT),
                                      held_.count(VK_RIGHT_ALT));
    return held;
}

void TAPLKeymapWin::PaintKeyboard(QPainter& painter) {
    PaintKeyPicture(painter, picture_font(), LayoutTable(layout_letter_), geometry_, legends_, RingedKey(), ringed_,
                    Held());
}

void TAPLKeymapWin::ClearRing() {
    ringed_.clear();
    KeyboardImage->update();
}

// Any key press ends the ring. ClearRing only schedules the repaint, so the key inserted after it
// is already in held_ when the picture is drawn. A key code of 0 is not recorded.
void TAPLKeymapWin::keyPressEvent(QKeyEvent* event) {
    ClearRing();
    if (uint16_t key = HeldKeyOf(*event)) held_.insert(key);
}

void TAPLKeymapWin::keyReleaseEvent(QKeyEvent* event) {
    // A key held down may repeat as release and press pairs; dropping the repeated releases keeps
    // its face from flickering.
    if (event->isAutoRepeat()) return;
    held_.erase(HeldKeyOf(*event));
    KeyboardImage->update();
}

// A key released while another window is active sends no release here, so losing activation
// empties held_; otherwise the key would look stuck. On activation a changed platform layout is
// taken over, in the order letter, legends, geometry.
void TAPLKeymapWin::changeEvent(QEvent* event) {
    TAPLShellWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    if (!isActiveWindow()) {
        held_.clear();
        ClearRing();
    } else if (LayoutChanged()) {
        KeyboardLayoutId id = PlatformKeyboardLayout();
        SelectPhysicalLayout(id.variant, id.language);
        BuildLegends();
        LayoutKeys();
    }
}

// Answers which positions (plain, shift, alt, alt shift) the held modifiers rule out. Right Alt
// alone gives {true, true, false, true}, leaving only the alt legend coloured; with Shift it gives
// {true, true, true, false}. With neither, nothing is dimmed.
std::array<bool, 4> DimmedPositions(bool shift, bool right_alt) {
    if (right_alt) return {true, true, shift, !shift};
    if (shift) return {true, false, true, true};
    return {};
}

uint16_t HeldKeyOf(const QKeyEvent& event) {
    // The X server's key numbers of the right-hand modifier keys.
    constexpr quint32 RIGHT_SHIFT_SCAN = 62, RIGHT_CTRL_SCAN = 105, RIGHT_ALT_SCAN = 108;
    // Qt reports the same key for both sides of a modifier, so the scan code decides. Any number
    // other than the right-hand one counts as left.
    const quint32 scan = event.nativeScanCode();
    switch (event.key()) {
    case Qt::Key_Shift: return scan == RIGHT_SHIFT_SCAN ? VK_RIGHT_SHIFT : VK_LEFT_SHIFT;
    case Qt::Key_Control: return scan == RIGHT_CTRL_SCAN ? VK_RIGHT_CTRL : VK_LEFT_CTRL;
    case Qt::Key_Alt: return scan == RIGHT_ALT_SCAN ? VK_RIGHT_ALT : VK_LEFT_ALT;
    case Qt::Key_AltGr: return VK_RIGHT_ALT;
    case Qt::Key_CapsLock: return VK_CAPS_LOCK;
    default: return VirtualKeyOf(event);
    }
}

void PaintKeyPicture(QPainter& painter, const QFont& font, const PhysicalLayout& layout, const KeyGeometry& geometry,
                     const std::vector<std::array<QString, 4>>& legends, int ringed_key, const QString& ringed,
                     const HeldKeys& held) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    size_t index = 0;
    for (const auto& row : layout)
        for (const PhysicalKey& key : row) {
            // The layout letter changes before the legends and geometry are rebuilt, so a repaint
            // in between may find either vector too short. Painting then stops here, without the
            // ring.
            if (index >= geometry.keys.size() || index >= legends.size()) return;
            // Moves the whole rectangle by half a pixel, so that the antialiased one-pixel outline
            // falls on pixel centres and stays sharp.
            QRectF r = QRectF(geometry.keys[index]).adjusted(0.5, 0.5, 0.5, 0.5);
            QPainterPath outline;
            outline.addRoundedRect(r, KEY_CORNER, KEY_CORNER);
            // This key is L-shaped: a second rectangle starts half a key width further right and
            // reaches down two key heights and 2 pixels. With keys 40 by 40 it begins 20 pixels in
            // and is 82 high. Uniting the paths avoids a border line where the two overlap.
            if (key.width == ISO_ENTER_WIDTH) {
                QRectF lower(r.left() + geometry.key_width / 2, r.top(), r.right() - r.left() - geometry.key_width / 2,
                             2 * geometry.key_height + 2);
                QPainterPath second;
                second.addRoundedRect(lower, KEY_CORNER, KEY_CORNER);
                outline = outline.united(second);
            }
            painter.setPen(KEY_OUTLINE);
            painter.setBrush(held.keys.count(key.key) ? KEY_HELD : KEY_FACE);
            painter.drawPath(outline);
            QPoint at = geometry.keys[index].topLeft();
            for (int position = 0; position < 4; ++position) {
                const QString& legend = legends[index][size_t(position)];
                if (legend.isEmpty()) continue;
                // With a ring, only the sought legend on the ringed key keeps its colour; without
                // one, the held modifiers decide by position.
                bool dim = ringed_key >= 0 ? int(index) != ringed_key || legend != ringed : held.dimmed[size_t(position)];
                painter.setPen(dim ? DIMMED : KEYMAP_LEGEND_COLOURS[position]);
                QPoint offset = geometry.legend_offset[position];
                // drawText places the baseline, so the ascent is added to make legend_offset the
                // top of the text.
                painter.drawText(at + offset + QPoint(0, painter.fontMetrics().ascent()), legend);
            }
            // The space bar doubles as the key to the colours, each caption drawn in the colour of
            // its position. The first two start at the left; the two Alt captions end at the
            // right, with the width of a space as margin.
            if (key.key == VK_SPACE) {
                QRect keyRect = geometry.keys[index];
                for (int position = 0; position < 4; ++position) {
                    bool dim = ringed_key >= 0 || held.dimmed[size_t(position)];
                    painter.setPen(dim ? DIMMED : KEYMAP_LEGEND_COLOURS[position]);
                    QString caption = POSITION_CAPTIONS[position];
                    int x = position < 2 ? keyRect.left() + geometry.legend_offset[position].x()
                                         : keyRect.right() - painter.fontMetrics().horizontalAdvance(caption + ' ');
                    painter.drawText(QPoint(x, keyRect.top() + geometry.legend_offset[position].y() +
                                                   painter.fontMetrics().ascent()),
                                     caption);
                }
            }
            ++index;
        }
    if (ringed_key >= 0) {
        QRect k = geometry.keys[size_t(ringed_key)];
        int grow = geometry.key_height / 6;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(RING, std::max(1, geometry.key_height / 8)));
        painter.drawEllipse(k.adjusted(-grow, -grow, grow, grow));
    }
}

void TAPLKeymapWin::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_KEYBOARD_MODE: BuildLegends(); break;
    case SM_TEXT_FONT:
        SetKeymapFontSize(MainForm ? MainForm->GetTextFont().pointSize() : font_size_);
        LayoutKeys();
        break;
    case SM_RING_SYMBOL:
        // The argument is a single UTF-16 unit; 0 takes the ring away.
        ringed_ = argument1 ? QString(QChar(char16_t(argument1))) : QString();
        KeyboardImage->update();
        break;
    default: TAPLShellWindow::ShellMessage(code, argument1, argument2);
    }
}

// Runs each time the menu is about to show, because the mode and font size can also change outside
// it. A size set by SM_TEXT_FONT may match no item, and then none is checked.
void TAPLKeymapWin::OptionsMenuClick() {
    bool apl = Prefs.values.apl_keyboard;
    SwitchKeyboardItem->setText(apl ? "Switch to Non-APL &Keyboard" : "Switch to APL &Keyboard");
    LayoutMenu->setEnabled(apl);
    UnifiedItem->setChecked(apl && Prefs.values.unified_keyboard);
    StandardItem->setChecked(apl && !Prefs.values.unified_keyboard);
    for (QAction* item : FontSizeMenu->actions()) item->setChecked(item->data().toInt() == font_size_);
}

// The mode is set before the shells are told, since BuildLegends reads the preferences when the
// message arrives. If this window's own shell is not in the list, no message can come from it, so
// the legends are rebuilt directly.
void TAPLKeymapWin::SetKeyboardModeFromMenu(int mode) {
    ringed_.clear();
    SetKeyboardMode(mode);
    bool told = false;
    for (APLShell* s = ShellList; s; s = s->next) {
        s->SendShellMessage(KIND_NONE, SM_KEYBOARD_MODE, 0, 0);
        told |= s == shell;
    }
    if (!told) BuildLegends();
}

// Reuses the shell's keymap window if it has one; without a shell each call makes a new window.
// The cast relies on the constructor setting KIND_KEYMAP. The window deletes itself on closing, so
// callers must not keep the pointer beyond that.
TAPLKeymapWin* ShowKeyboardLayout(APLShell* shell) {
    auto* window = shell ? static_cast<TAPLKeymapWin*>(shell->FirstWindow(KIND_KEYMAP)) : nullptr;
    if (!window) {
        // Owned by no window: the keys of a tool window's owner also act
        // while the tool window is active, and Ctrl+W would be claimed
        // twice.
        window = new TAPLKeymapWin(nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (shell) shell->AddWindow(window);
    }
    window->showNormal();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace kovawin
