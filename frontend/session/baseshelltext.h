// TAPLShellText: the base of every window whose content is a text control
// holding APL text (the session window and the editors): the control
// `Contents`, the keyboard-mode status, the Edit and Tools menus, appending
// text, the shell messages of text windows and the APL word rules.
#pragma once

#include "frontend/session/baseshellwin.h"
#include "frontend/session/edit_menu_names.h"
#include "frontend/session/find_dialog.h"

#include <array>
#include <functional>
#include <vector>

class QLabel;

namespace kovawin {

class MRichEdit;
class MSizeGrip;
class TextUndo;
class APLShellPopUp;

inline constexpr const char* SESSION_FONT_FAMILY = "DejaVu Sans Mono";
// The file types the windows' "Save as Text File..." offers.
inline constexpr const char* TEXT_FILE_FILTER = "Text files (*.txt);;Any file (*)";
inline constexpr const char* HELP_AT_CURSOR_CAPTION = "Help on Item at Cursor";
inline constexpr const char* HELP_ON_SELECTION_CAPTION = "Help on Selected Item";
// A longer selection is no help word.
inline constexpr int HELP_SELECTION_LIMIT = 99;

// Whether the character at index i of a text is a word delimiter under the
// APL word rules (an index outside the text is one).
bool IsWordDelimiter(const QString& text, int i);

// The text font of the windows: DejaVu Sans Mono at the main form's text
// font size.
QFont TextWindowFont();

class TAPLShellText : public TAPLShellWindow, public FindTarget {
    Q_OBJECT
public:
    explicit TAPLShellText(QWidget* owner = nullptr);

    MRichEdit* Contents;
    QLabel* StatusKB;
    MSizeGrip* SizeGrip;
    QMenu* EditMenu;
    QAction* EditUndoItem;
    QAction* EditCutItem;
    QAction* EditCopyItem;
    QAction* EditPasteItem;
    QAction* EditDeleteItem;
    QAction* EditSelectAllItem;
    QAction* EditCopyUniItem;
    QAction* EditPasteUniItem;
    QAction* EditPasteArrayItem;
    QAction* EditFindItem;
    QAction* EditFindNextItem;
    QAction* EditFindSelectionItem;
    QAction* EditReplaceItem;
    QAction* EditNameKey;
    QAction* SearchMenuItem;
    QAction* EditDisplayItem;
    QAction* EditChartItem;
    QMenu* EditRecentMenu;
    std::array<QAction*, EDIT_RECENT_ITEMS> EditRecentItems{};
    // Counts the Edit menu's openings: an answer about names meant for an
    // earlier opening is dropped.
    int editMenuSerial = 0;
    QMenu* OptionsMenu;
    QAction* OptionsPreferencesItem;
    QAction* OptionsKeyboardItem;
    QAction* OptionsCompareItem;
    QAction* SpecialScrapbookItem;
    QMenu* SpecialFontItem;
    QAction* SpecialUseAPLKeyboard;
    QMenu* SpecialKeyboard;
    QAction* KeyboardAPLItem;
    QAction* KeyboardUnifiedItem;
    QMenu* KBPopMenu;
    QAction* KBPopStandardItem;
    QAction* KBPopUnifiedItem;
    QAction* KBPopNonAPLItem;
    // The context menu of the text.
    APLShellPopUp* PopUp;
    // The Font items, each with its size in points as its data.
    std::vector<QAction*> FontItems;

    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    // Narrows and lowers the window to its text plus a margin (never
    // enlarges it); waits for the window's first showing to know its room.
    void ShrinkToText();
    virtual void AppendText(const QString& text);
    // Prints the window's text, or its selection, under the hourglass.
    void PrintWindowContents();
    virtual void AppendColouredText(const QString& text, const QColor& colour);

    // Shows the preferences dialog; after OK the live preferences take its
    // result, the preference file is written and every window is told of
    // the changes that take effect at once.
    void SpecialPreferencesClick();
    // Opens the help page of the selection or of the word at the caret
    // (F1); a word without a topic opens the contents page.  The page's
    // path.
    QString ContextHelp();
    // The help topic of the selection (alone, or quoted as a GUI-system
    // name) or of the word at the caret: false when there is none.
    bool HelpTopic(QString& topic) const;
    // F1 opens the help, Shift+F1 the keyboard map: true when the key was
    // one of them (it is then set to 0).
    bool HelpKeyDown(uint16_t& key, Qt::KeyboardModifiers modifiers);
    // The Help menu's item on the word: enabled when it has a topic.
    void HelpMenuClick();
    QAction* HelpContextItem;
    QAction* HelpKeyboardItem;
    // Shows the shell's keyboard map window, making it when there is none.
    class TAPLKeymapWin* ShowKeyboardWindow();
    // The Edit menu: enabling before it opens, and its commands.
    virtual void EditMenuClick();
    // The Edit Recent submenu's items: the objects, or "(empty)".
    void FillEditRecent(const std::vector<QString>& objects);
    // Whether the interpreter waits at its prompt with nothing running:
    // the commands that ask it about names are enabled then.
    bool TaskIdleForNames() const;
    // What an editor's function header says of a name: its class there
    // (the result, an argument, a local, a label, the function's own
    // name), else `given`.  Windows without a header answer `given`.
    virtual int HeaderClassOf(const QString& name, int given) const;
    // The members of the class the window edits, that a selected name is
    // first looked up among; none in most windows.
    virtual const MemberTable* NameMembers() const { return nullptr; }
    // Whether the line carries a breakpoint marker (editor windows only).
    virtual bool IsLineMarked(int line) const;
    void EditUndoItemClick();
    void EditPasteItemClick();
    void EditPasteUniItemClick();
    void EditCopyUniItemClick();
    // Types the clipboard's array as an APL expression over the selection;
    // the reason when it cannot (empty when done or when nothing is there).
    QString PasteClipboardArray();
    bool CanUndo() const;
    void ClearUndo();
    void SetUndoEnabled(bool on);
    TextUndo* Undo() const { return undo; }
    // Keys the text control must not act on: sets the key to 0.
    static void FilterKeyDown(uint16_t& key, Qt::KeyboardModifiers modifiers);

    // Opens the workspace search for this window's shell.
    void SearchMenuItemClick();
    // Find and replace through the one find dialog, in this control.
    QWidget* FindWindow() override { return this; }
    MRichEdit* TextControl() const override { return Contents; }

    // The Tools menu's font sizes: the check mark by this window's size,
    // and the size an item gives, at the screen's pixels per inch.
    void CheckFontItem(int dpi);
    // The Tools menu's keyboard items by the keyboard preferences.
    void CheckKeyboardItems();
    // Sets the keyboard mode and tells every window of every task.
    static void ChangeKeyboardMode(int mode);
    void SpecialUseAPLKeyboardClick();
    void SpecialFontItemClick(int itemSize, int dpi);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool undoEnabled = false;
    TextUndo* undo;
};

// The control's font size for a Font item's size, and the item checked for
// a control's size, at `dpi` pixels per inch (at 120 the sizes run one
// step smaller, 14 and 16 two).
int FontSizeForItem(int itemSize, int dpi);
int FontItemForSize(int size, int dpi);
// The screen's pixels per inch for a window.
int ScreenDpi(const QWidget* window);
// A Tools menu's "Font Size" submenu: its items ("8 point" to "28 point")
// checkable in one group, each with its size as its data, go to `items`;
// choosing one calls `chosen` with its size.
QMenu* AddFontSizeMenu(QMenu* tools, QWidget* owner, std::vector<QAction*>& items,
                       const std::function<void(int)>& chosen);
// Checks the item for a control's point size at `dpi` pixels per inch (the
// 11-point item hidden at 120).
void CheckFontSizeItem(const std::vector<QAction*>& items, int size, int dpi);

}  // namespace kovawin
