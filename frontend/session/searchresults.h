// The workspace search: the search dialog (`TAPLSearchDialog`) and the
// results window (`TAPLSearchResults`).
//
// "Find All" makes a results window and starts its search.  The task's
// worker gathers the definitions of the workspace's unlocked functions and
// operators (`GatherSearchObjects`); the GUI thread searches them
// (`SearchObjects`) and lists every occurrence as "NAME [line] text".  A
// click on a line loads that object's definition into the window's pane,
// fetched again by the worker, and selects the occurrence, which Replace
// replaces by the replacement text (a regular expression's `\1` and the
// like expanded).  Edits in the pane move the occurrences after them and
// grey those they touch; choosing another object asks to fix the changed
// one, which the worker does at the prompt.
//
// The matches of one object share its item number.  The GUI thread never
// asks the interpreter itself: its controller sends gatherings, loads and
// fixes to the worker as errands and their answers come back queued.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/apl_task.h"
#include "common/textforms/regex.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/search_results_controller.h"
#include "frontend/session/syntax_scanner.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QToolButton;

namespace kovawin {

class APLTask;

// Texts of the dialog and the window.
inline constexpr const char* SEARCH_MENU_CAPTION = "Search &Workspace...";
inline constexpr const char* SEARCH_DIALOG_CAPTION = "Search in Workspace";
inline constexpr const char* SEARCH_DIALOG_LABEL = "Find in all unlocked functions/operators/methods:";
inline constexpr const char* SEARCH_FIND_ALL = "&Find All";
inline constexpr const char* RESULTS_CAPTION = "Search results";
inline constexpr const char* RESULTS_TITLE_FORMAT = "Search results: %1";
inline constexpr const char* RESULTS_NONE = "No matches";
inline constexpr const char* RESULTS_COUNT_FORMAT = "%1 matches";
inline constexpr const char* RESULTS_COUNT_TEXT_FORMAT = "%1 matches: \"%2\"";
inline constexpr const char* RESULTS_REPLACE_LABEL = "Replace with:";
inline constexpr const char* RESULTS_REPLACE_HINT = "(Enter text here to replace matches)";
inline constexpr const char* RESULTS_REPLACE_BUTTON = "&Replace";
inline constexpr const char* RESULTS_REPLACE_BUTTON_HINT = "Replace this match and go to next";
inline constexpr const char* RESULTS_UP_HINT = "Go to previous match";
inline constexpr const char* RESULTS_DOWN_HINT = "Go to next match";
inline constexpr const char* SEARCH_COULD_NOT_OPEN = "Could not open %1 - invalid name or locked function";
inline constexpr const char* SEARCH_LINE_TOO_WIDE = "Could not open %1 - line too wide";
inline constexpr const char* SEARCH_SAVE_CHANGES = "Save changes to %1?";
inline constexpr const char* SEARCH_NOT_SAVED_BUSY = "%1 not saved\n\n%1 cannot be saved while APL is executing.";
inline constexpr const char* SEARCH_FIX_FAILED = "%1 not saved: the definition has an error in line [%2]";

// Limits: the search text kept, a list line, a definition's line, the
// search text shown in the summary and in the title.
inline constexpr int SEARCH_TEXT_LIMIT = 511;
inline constexpr int RESULT_LINE_LIMIT = 511;
inline constexpr int SUMMARY_TEXT_LIMIT = 80;
inline constexpr int TITLE_TEXT_LIMIT = 50;
inline constexpr int RESULTS_WIDTH = 619;
inline constexpr int RESULTS_HEIGHT = 513;
inline constexpr int RESULTS_PANEL_HEIGHT = 118;

struct SearchOptions {
    bool caseSensitive = false;
    bool wholeWord = false;
    bool regex = false;
};

// Every occurrence of `find` (or of `regex` when given) in the objects,
// with its list line "NAME [line] text".  An occurrence of length 0 is
// listed once and the search goes on one character later.
void SearchObjects(const std::vector<SearchObject>& objects, const QString& find, const SearchOptions& options,
                   textforms::RegexRecord* regex, std::vector<SearchMatch>& matches, QStringList& lines);

// The summary label's text and the window title for a search text and a
// count (the title unchanged, empty, for a long text).
QString SearchSummary(const QString& find, int count);
QString SearchTitle(const QString& find);

class LineNumberMargin;

class TAPLSearchResults : public TAPLShellText {
    Q_OBJECT
public:
    TAPLSearchResults(APLShell* owner_shell, QWidget* owner);

    // Starts the search; the list fills when the worker's gathering is back
    // (`SearchDone`).
    void Search(const QString& text, bool caseSensitive, bool wholeWord, bool regex);
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;

    void ListBoxResultsClick();
    void ButtonUpClick();
    void ButtonDownClick();
    void ButtonReplaceClick();
    void SelectMatch(int index);

    const std::vector<SearchMatch>& Matches() const { return Controller->Model()->matches; }
    uint32_t LoadedItem() const { return loadedItem; }

    QSplitter* Splitter1;
    QWidget* Panel1;
    QWidget* Panel2;
    QListView* ListBoxResults;
    QLabel* SummaryLabel;
    QToolButton* ButtonUp;
    QToolButton* ButtonDown;
    QLineEdit* EdReplace;
    QLabel* Label1;
    QPushButton* ButtonReplace;
    // The pane's line labels "[n]", shown with a definition.
    LineNumberMargin* LineNums;
    SearchResultsController* Controller;

signals:
    // The search has listed its matches (or ended without).
    void SearchDone();
    // The pane holds the object of the selected match, which is selected.
    void MatchShown();
    // A fix asked for here has come back: whether it succeeded.
    void Fixed(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySearch(const std::vector<SearchObject>& objects);
    void LoadMatchObject(int index);
    void ShowLoaded(int index, const SearchObject& object, const NameClassCache& names, const MemberTable& members);
    // Asks the classes of the pane's names again and recolours it when
    // one changed.
    void RefreshPaneNames();
    void ColourPane();
    void ShowSelected(int index);
    void TrackEdit(int start, int removed, int added);
    void Repaint(int index);
    // Fixes the pane's definition at the prompt; `then` runs after a
    // successful fix.  False when the interpreter cannot take it now (the
    // user has been told).
    bool FixLoaded(std::function<void()> then);
    void KeepSaved(bool fixed);
    bool CanFix() const;
    void UpdateArrows();
    int CurrentRow() const;
    void SetCurrentRow(int row);

    bool tracking = false;
    bool closing = false;
    SearchOptions options;
    // The matches, as the list shows them.
    std::vector<SearchMatch>& matches;
    uint32_t loadedItem = 0;
    uint32_t loadedClass = 0;
    QString shownName;
    QString searchText;
    NameClassCache paneNames;
    // A class member's pane: its class's members, coloured as methods and
    // properties.
    MemberTable paneMembers;
    // Set when the workspace's names may have changed since they were asked.
    bool paneNamesStale = false;
    bool colourQueued = false;
    // The pane's text as last seen, to tell edits from changes of colour.
    QString shadow;
    std::unique_ptr<textforms::RegexRecord> compiled;
};

// The search dialog: one for the program, made on first use.
class TAPLSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLSearchDialog(QWidget* owner = nullptr);

    // Shows the dialog modally for the window's shell.
    void Open(TAPLShellText* opener);
    // "Find All": a new results window owned by the opener's session
    // window, shown and searching.
    TAPLSearchResults* OKBtnClick();

    QLabel* Label1;
    QLineEdit* EditFind;
    QCheckBox* CheckBoxWholeWord;
    QCheckBox* CheckBoxCaseSensitive;
    QCheckBox* CheckBoxRegex;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPointer<TAPLShellText> opener;
};

TAPLSearchDialog* SearchDialog();

}  // namespace kovawin
