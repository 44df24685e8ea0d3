// TAPLShellText: the base of every window whose content is a text control
// holding APL text (the session window and the editors): the control
// `Contents`, the keyboard-mode status, the Edit and Tools menus, appending
// text, the shell messages of text windows and the APL word rules.
#pragma once

#include "frontend/session/baseshellwin.h"

class QLabel;

namespace kovawin {

class MRichEdit;

inline constexpr const char* SESSION_FONT_FAMILY = "DejaVu Sans Mono";

// Whether the character at index i of a text is a word delimiter under the
// APL word rules (an index outside the text is one).
bool IsWordDelimiter(const QString& text, int i);

// The text font of the windows: DejaVu Sans Mono at the main form's text
// font size.
QFont TextWindowFont();

class TAPLShellText : public TAPLShellWindow {
    Q_OBJECT
public:
    explicit TAPLShellText(QWidget* owner = nullptr);

    MRichEdit* Contents;
    QLabel* StatusKB;
    QMenu* EditMenu;
    QAction* EditCutItem;
    QAction* EditCopyItem;
    QAction* EditPasteItem;
    QAction* EditDeleteItem;
    QAction* EditSelectAllItem;
    QMenu* OptionsMenu;
    QAction* OptionsPreferencesItem;
    QAction* OptionsKeyboardItem;

    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    virtual void AppendText(const QString& text);
    virtual void AppendColouredText(const QString& text, const QColor& colour);

    // Shows the preferences dialog; after OK the live preferences take its
    // result, the preference file is written and every window is told of
    // the changes that take effect at once.
    void PreferencesItemClick();
    // Opens the help page of the word at the caret (F1); a word without a
    // topic opens the contents page.  The page's path.
    QString ContextHelp();
    // Shows the shell's keyboard map window, making it when there is none.
    class TAPLKeymapWin* ShowKeyboardWindow();

protected:
    bool undoEnabled = false;
};

}  // namespace kovawin
