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

// Draws the keys of a layout at their rectangles with their legends, each
// position in its colour; with a ringed key, every legend but the ringed
// symbol on that key grey and the key ringed.
void PaintKeyPicture(class QPainter& painter, const QFont& font, const PhysicalLayout& layout,
                     const KeyGeometry& geometry, const std::vector<std::array<QString, 4>>& legends, int ringed_key,
                     const QString& ringed);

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

    // Picks the layout table for the keyboard layout's language.
    void SelectPhysicalLayout(uint16_t variant, uint16_t language);
    void BuildLegends();
    void SetKeymapFontSize(int points);
    void LayoutKeys();
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;

    char LayoutLetter() const { return layout_letter_; }
    const std::array<QString, 4>& Legends(size_t key_index) const { return legends_[key_index]; }
    const KeyGeometry& Geometry() const { return geometry_; }
    // The index in layout order of the key that rings, -1 for none.
    int RingedKey() const;

    void PaintKeyboard(class QPainter& painter);

public slots:
    void OptionsMenuClick();
    void SetKeyboardModeFromMenu(int mode);

private:
    char layout_letter_ = 0;
    int font_size_ = 10;
    QString ringed_;
    std::vector<std::array<QString, 4>> legends_;
    KeyGeometry geometry_{};
    QFont picture_font() const;
};

// Shows the shell's keyboard layout window, made (owned by `owner`) when
// the shell has none.
TAPLKeymapWin* ShowKeyboardLayout(APLShell* shell, QWidget* owner);

}  // namespace kovawin
