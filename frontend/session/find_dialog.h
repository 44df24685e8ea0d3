// TAPLFindDialog: the program's one find and replace dialog, modeless and
// shared by every text window.  It holds the search settings, the texts
// and the status line, and works on one target, the text window last
// activated or last used with it (any window that is a `FindTarget`); its
// buttons call the target's `FindNext`, `ReplaceNext` and `ReplaceAll`.
// The target is held weakly: a window that closes leaves the dialog
// without a target.
//
// `SearchText` is the search itself: plain text (case-insensitive for
// ASCII letters, whole words by the APL name rule) or a regular expression
// through the PCRE2 wrapper, over the text as the window's control holds it
// (one character per line end, so positions are the control's).
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

#include "common/textforms/regex.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kovawin {

class MRichEdit;

inline constexpr const char* FIND_DID_NOT_WRAP = "Did not wrap";
inline constexpr const char* FIND_WRAPPED = "Wrapped";
inline constexpr const char* FIND_NOT_FOUND = "Search string not found";
inline constexpr const char* FIND_ONE_REPLACED = "1 string replaced";
inline constexpr const char* FIND_MANY_REPLACED = "%1 strings replaced";
inline constexpr const char* FIND_OUT_OF_MEMORY = "Cannot complete search operation - out of memory";
inline constexpr const char* FIND_AT_END = "At end of text ";
inline constexpr const char* FIND_AT_START = "At start of text ";
inline constexpr int REPLACE_TEMPLATE_LIMIT = 4096;

// The index of a match, -1 when there is none, -2 when the search failed
// (the regular-expression engine reported an error, shown in `error`).
// With `regex` set the search text is ignored and the compiled expression
// is used; whole word then does not apply.
int SearchText(const QString& text, const QString& find, int start, bool up, bool caseSensitive, bool wholeWord,
               bool wrap, textforms::RegexRecord* regex, int& matchLength, QString* error = nullptr);

// Whether the character is part of an APL name for whole-word search
// (letters, ∆, ⍙, digits, _ and ¯).
bool IsNameChar(QChar c);

// The text as the regular-expression wrapper takes it: one byte per UTF-16
// unit, in the APL font's 8-bit code, line ends as line feeds.
std::string RegexSubject(const QString& text);

// A replacement template expanded against the last match of `regex` in
// `text`: a backslash and a digit N stand for group N, a backslash before
// any other character for that character.  False when the result would
// exceed REPLACE_TEMPLATE_LIMIT characters.
bool ExpandTemplate(const QString& templ, const QString& text, const textforms::RegexRecord& regex, QString& out);

// A window the find dialog can work on: its text control, and the find
// commands over that control, which a window may widen.
class FindTarget {
public:
    // The window, for the dialog's weak hold and its messages.
    virtual QWidget* FindWindow() = 0;
    // The text control the commands act on.
    virtual MRichEdit* TextControl() const = 0;
    virtual void FindNext();
    virtual void ReplaceNext();
    virtual void ReplaceAll();
    // The Edit menu's find items: the dialog, Find Again, Find Selected
    // Text, Replace and Find Next; each makes this window the target.
    void EditFindItemClick();
    void EditFindNextItemClick();
    void EditFindSelectionItemClick();
    void EditReplaceItemClick();

protected:
    ~FindTarget() = default;
};

class TAPLFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLFindDialog(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* EditFind;
    QLabel* LabelReplace;
    QLineEdit* EditReplace;
    QCheckBox* CheckBoxWholeWord;
    QCheckBox* CheckBoxCaseSensitive;
    QCheckBox* CheckBoxRegex;
    QGroupBox* GroupBox1;
    QRadioButton* RadioButtonDown;
    QRadioButton* RadioButtonUp;
    QGroupBox* GroupBoxWrap;
    QRadioButton* RadioButtonWrap;
    QRadioButton* RadioButtonStop;
    QLabel* StaticStatus;
    QPushButton* OKBtn;
    QPushButton* ReplaceBtn;
    QPushButton* ReplaceAllBtn;
    QPushButton* CancelBtn;

    // The target window, and its find commands while it stands.
    QPointer<QWidget> target;
    FindTarget* finder = nullptr;
    // The expression compiled by the last regular-expression search.
    std::unique_ptr<textforms::RegexRecord> compiled;
    // Where that expression matched last in the target: start and length,
    // -1 when it has not matched since it was compiled.
    int lastMatchStart = -1;
    int lastMatchLength = 0;

    void SetTarget(FindTarget* window);
    // The target's find commands, null when there is no target.
    FindTarget* Finder() const { return target ? finder : nullptr; }
    // "Did not wrap" greyed, or another status in black.
    void SetStatus(const QString& text, bool enabled);
    // Compiles the search text when Regular expression is checked; false
    // (with the wrapper's message shown) when it does not compile.
    bool Compile();
    void FormActivate();
    void EditFindChange();

protected:
    void changeEvent(QEvent* event) override;
};

// The dialog, made on first use and kept for the life of the program.
TAPLFindDialog* FindDialog();

}  // namespace kovawin
