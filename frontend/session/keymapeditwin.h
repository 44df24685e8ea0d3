// TAPLKeymapEditWin: the keymap editor, a modal window over a keyboard map
// file.  APL symbols are dragged from a palette onto the four positions of
// the keys of the keyboard picture, or from one key position to another
// (moved, or with Ctrl swapped); the clear dialog empties chosen positions
// of every key; OK saves the map as records.  TAPLKeymapClearDialog is the
// clear dialog.
//
// Invariants:
// - The editor holds an APL character code per key position of the layout
//   in use (0 none); a symbol's code is shown through the Unicode table.
// - The file is written only by OK (or Yes to the close question) while
//   the map is modified, and a shipped national map is never written: the
//   editor then works on a new custom copy.  A file made for one edit is
//   deleted when the user leaves without OK.
#pragma once

#include <QDialog>
#include <QMessageBox>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "frontend/app/keymap_files.h"
#include "frontend/app/keymap_layouts.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kovawin {

// One palette entry: its APL code, name and description (the hint).
struct SymbolPaletteEntry {
    uint8_t code;
    const char* name;
    const char* description;
};
inline constexpr int PALETTE_COLUMNS = 25;
inline constexpr int PALETTE_ROWS = 9;
// The palette's entry whose drop empties a position.
inline constexpr uint8_t ERASE_SYMBOL = 32;
const std::vector<SymbolPaletteEntry>& SymbolPalette();

class TAPLKeymapClearDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLKeymapClearDialog(QWidget* owner = nullptr);
    QCheckBox* CheckBoxClearAll;
    // Plain, shift, alt, alt shift.
    std::array<QCheckBox*, 4> PositionBoxes;
    QPushButton* OKButton;
    // Whether the chosen positions include position i.
    bool Chosen(int position) const;
    void ApplyClearAll();
    void DoOKEnable();

private:
    std::array<bool, 4> saved_{};
};

class TAPLKeymapEditWin : public QDialog {
    Q_OBJECT
public:
    // `layout_letter` picks the layout table ('A' to 'M'); 0 the one of the
    // platform's keyboard.
    explicit TAPLKeymapEditWin(QWidget* owner = nullptr, char layout_letter = 0);

    QWidget* SymbolPaletteBox;
    QWidget* KeyboardImage;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* ClearButton;

    // Messages and questions; message boxes and file dialogs unless a test
    // replaces them.  AskSaveName answers the chosen name, or empty.
    static std::function<void(const QString&)> ShowError;
    static std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)> Ask;
    static std::function<std::string(const std::string& offered)> AskSaveName;
    // Runs the clear dialog (which the test may fill in) and answers whether
    // it ended with OK.
    static std::function<bool(TAPLKeymapClearDialog&)> RunClearDialog;

    void SetFileName(const std::string& name, bool standard);
    const std::string& GetFileName() const { return file_name_; }
    bool Modified() const { return modified_; }
    // Makes a file to edit when the name is empty or a shipped map, shows the
    // editor modally, and answers whether it ended with OK.
    bool CreateNewKeymapFile();
    bool WriteKeymapFile();

    // The picture's keys in layout order and their codes (plain, shift,
    // alt, alt shift).
    const std::vector<KeyCodes>& Codes() const { return codes_; }
    const KeyGeometry& Geometry() const { return geometry_; }
    const PhysicalLayout& Layout() const { return LayoutTable(layout_letter_); }
    // Hit tests: the key under a point of the picture (-1 for none and for
    // keys that take no symbols), its quarter, and the palette entry.
    int KeyAt(QPoint point) const;
    int KeyQuarterAt(int key, QPoint point) const;
    int PaletteCellAt(QPoint point) const;
    QRect PaletteCell(int entry) const;
    // The keys (at most four) that carry a code.
    std::vector<int> KeysWithSymbol(uint8_t code) const;

    // The steps of a drag: from a palette entry or a key quarter, and the
    // drop on a key quarter (`swap` when Ctrl is down and Alt up).
    void StartPaletteDrag(int entry);
    bool StartKeyDrag(int key, int quarter);
    void DropOn(int key, int quarter, bool swap);
    void EndDrag();
    void ClearButtonClick();
    void OKButtonClick();

    void PaintPalette(class QPainter& painter);
    void PaintKeyboard(class QPainter& painter);

    // Cancel, Escape and the window's close: a modified map asks first
    // whether to save it (Cancel stays, Yes saves, No discards).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool save();
    void build_symbol_index();
    void layout_keys();
    void mouse_released(QPoint global, Qt::KeyboardModifiers modifiers);
    void mouse_moved(QPoint global);
    friend class PaletteBox;
    friend class EditedKeyboard;

    std::string file_name_;
    bool standard_ = true;
    bool modified_ = false;
    bool made_now_ = false;
    char layout_letter_;
    std::vector<KeyCodes> codes_;
    KeyGeometry geometry_{};
    std::array<std::array<int, 4>, 256> symbol_index_{};
    int cell_width_ = 0, cell_height_ = 0;
    int palette_source_ = -1, key_source_ = -1, key_source_quarter_ = 0;
    int drop_key_ = -1, drop_quarter_ = 0;
};

}  // namespace kovawin
