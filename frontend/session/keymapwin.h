// TAPLKeymapWin: a tool window of a session that draws the PC keyboard
// with, on every key, the four APL symbols the key gives unshifted, with
// Shift, with Alt and with Alt and Shift, each position in its own colour.
// It follows the keyboard mode (standard or unified APL map, or the plain
// keyboard) and the keyboard layout's language, and can ring one symbol.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <functional>
#include <set>
#include <vector>

#include "frontend/app/keymap_layouts.h"
#include "frontend/session/baseshellwin.h"

class QAction;
class QMenu;

namespace kovawin {

inline constexpr int KEYMAP_FONT_SIZES[] = {8, 9, 10, 11, 14, 16, 18};

// The legend colours of the four positions: plain, shift, alt, alt shift.
extern const QColor KEYMAP_LEGEND_COLOURS[4];

// The APL dialog font at a size, for the keyboard pictures.
QFont KeymapPictureFont(int points);

// What the picture shows of the keys held down: the keys filled grey, and
// the legend positions (plain, shift, alt, alt shift) drawn grey.
struct HeldKeys {
    std::set<uint16_t> keys;
    std::array<bool, 4> dimmed{};
};

// The positions that are dimmed while Shift or the right Alt key is held:
// with the right Alt key plain and shift, and alt with Shift or alt shift
// without; with Shift alone all but shift.
std::array<bool, 4> DimmedPositions(bool shift, bool right_alt);

// The virtual-key code of the key of a key event, the left- and right-hand
// modifier keys told apart; 0 for a key the layouts do not hold.
uint16_t HeldKeyOf(const class QKeyEvent& event);

// Draws the keys of a layout at their rectangles with their legends, each
// position in its colour; with a ringed key, every legend but the ringed
// symbol on that key grey and the key ringed.
void PaintKeyPicture(class QPainter& painter, const QFont& font, const PhysicalLayout& layout,
                     const KeyGeometry& geometry, const std::vector<std::array<QString, 4>>& legends, int ringed_key,
                     const QString& ringed, const HeldKeys& held = {});

class TAPLKeymapWin : public TAPLShellWindow {
    Q_OBJECT
public:
    explicit TAPLKeymapWin(QWidget* owner = nullptr);

    QMenu* ToolsMenu;
    QMenu* FontSizeMenu;
    QMenu* LayoutMenu;
    QAction* SwitchKeyboardItem;
    QAction* StandardItem;
    QAction* UnifiedItem;
    QWidget* KeyboardImage;

    // Shows the unknown-layout message; a message box unless a test
    // replaces it.
    static std::function<void(const QString&)> ShowError;

    // Picks the layout table for the keyboard layout's variant and
    // language.
    void SelectPhysicalLayout(uint16_t variant, uint16_t language);
    // Whether the system's keyboard layout is no longer the one the
    // picture was built for.
    bool LayoutChanged() const { return PlatformKeyboardLayout() != layout_id_; }
    void BuildLegends();
    void SetKeymapFontSize(int points);
    void LayoutKeys();
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;

    char LayoutLetter() const { return layout_letter_; }
    const std::array<QString, 4>& Legends(size_t key_index) const { return legends_[key_index]; }
    const KeyGeometry& Geometry() const { return geometry_; }
    // The index in layout order of the key that rings, -1 for none.
    int RingedKey() const;
    // The keys held down while the window is active, and the dimmed
    // positions they make.
    HeldKeys Held() const;

    void PaintKeyboard(class QPainter& painter);

public slots:
    void OptionsMenuClick();
    void SetKeyboardModeFromMenu(int mode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Clears the ringed symbol and the held keys (the window lost the
    // keyboard or a key was pressed).
    void ClearRing();
    KeyboardLayoutId layout_id_;
    std::set<uint16_t> held_;
    char layout_letter_ = 0;
    int font_size_ = 10;
    QString ringed_;
    std::vector<std::array<QString, 4>> legends_;
    KeyGeometry geometry_{};
    QFont picture_font() const;
};

// Shows the shell's keyboard layout window, made when the shell has none.
TAPLKeymapWin* ShowKeyboardLayout(APLShell* shell);

}  // namespace kovawin
