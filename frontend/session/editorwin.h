// TAPLEditWin: the editor of one named object of a task's workspace: a
// function or operator, or a character matrix.  The text sits beside a
// line-number margin that doubles as the breakpoint gutter; the status line
// shows the parsed header and the caret's line and column.  Every change
// of the text is tracked: the margin keeps as many labels as there are
// lines, breakpoint markers travel with their lines, Enter re-indents
// control structures, the changed lines are recoloured by syntax (all lines
// when the header or the labels changed), and the window is modified until
// the next fix.
//
// The GUI thread never waits for the interpreter: the object, its stopped
// lines and the classes of its names are read by the task's worker before
// the window is made (`LoadEditorObject`), and a fix, a breakpoint or the
// classes of newly typed names go to the worker as errands whose answers
// come back queued.  An editor the interpreter opened for a running
// function (`engineWaits`) is served by the worker while the interpreter
// waits for it to close.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/apl_task.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/editor_controller.h"
#include "frontend/session/editor_text.h"
#include "frontend/session/member_attributes_menu.h"
#include "frontend/session/syntax_scanner.h"

class QLabel;

namespace kovawin {

class APLTask;
class TAPLEditWin;
struct ClassLoad;

inline constexpr const char* EDIT_TITLE_FORMAT = "Edit %1: %2";
inline constexpr const char* WARNING_BOX_TITLE = "Kova Warning";
inline constexpr const char* EXPLORER_ALREADY_EDITED_WARNING =
    "This object is already open in an edit window.\r\nChanges made here will be lost if you later save the\r\n"
    "function from the edit window.";
inline constexpr const char* LINE_TOO_WIDE_FORMAT = "Could not open %1 - line too wide";
inline constexpr const char* FIX_REFUSED_EXECUTING = "Error fixing object - function executing";
inline constexpr const char* BREAKPOINT_BUSY = "Can not change breakpoint - APL is busy.";
inline constexpr const char* BREAKPOINT_HEADER_INVALID = "Can not change breakpoint - function header invalid";
inline constexpr const char* BREAKPOINT_SAVE_FIRST =
    "Can't modify breakpoints unless %1 is saved first\r\n\r\nSave changes to %1 now?";
inline constexpr const char* CLOSE_SAVE_QUESTION =
    "%1 not saved\r\n\r\nChanges made to %1 will be discarded\r\nunless it is saved back in the "
    "workspace.\r\nSave changes to %1 before closing?";
inline constexpr const char* CLOSE_ABANDON_QUESTION =
    "%1 not saved\r\n\r\n%1 cannot be saved while APL is executing.\r\nClose window and abandon changes?";
inline constexpr const char* LINE_COLUMN_FORMAT = "Ln %1, Col %2";
inline constexpr const char* TEXT_FILE_EXTENSION = "txt";
inline constexpr const char* CANNOT_READ_FILE_FORMAT = "Cannot read %1";
inline constexpr const char* CANNOT_WRITE_FILE_FORMAT = "Cannot write %1";
// The mark after a breakpoint's label in the margin.
inline constexpr char16_t BREAKPOINT_MARK = u'●';
// The longest line an object may hold: 1,997 characters and the line end
// fit the line buffer of 2,000 characters with its terminator.
inline constexpr int EDIT_LINE_LIMIT = 1997;

// The message boxes of the editor, replaceable for tests: the box's
// answer (a QMessageBox::StandardButton).
struct EditorBoxes {
    int (*ask)(QWidget* owner, const QString& title, const QString& text, int buttons) = nullptr;
    // The file dialogs of Insert Text File (`save` false) and Save as
    // Text File: the chosen path, empty when cancelled.
    QString (*chooseFile)(QWidget* owner, bool save, const QString& proposed) = nullptr;
};
extern EditorBoxes editor_boxes;

// The editors' question box, through `editor_boxes` when a test replaced
// it: the answer (a QMessageBox::StandardButton).
int AskEditorBox(QWidget* owner, const QString& title, const QString& text, int buttons);
// The editors' text files (Insert Text File and Save as Text File): the
// file chosen in the dialog (through `editor_boxes`) is read as UTF-8 with
// each CR LF, lone CR or lone LF made the control's one line end, and
// inserted at the caret of `text` replacing its selection (nothing when
// the control is read-only or the dialog cancelled; a file that cannot be
// read is refused in a box).
void InsertTextFileInto(QWidget* owner, MRichEdit& text);
// Writes the whole of `text` as UTF-8 to the file chosen in the dialog,
// which proposes the part of `name` after its first point, or the whole
// name when it has none; a failed write is refused in a box.
void SaveTextToChosenFile(QWidget* owner, const MRichEdit& text, const QString& name);
// The question on closing an editor with unfixed changes, as `decision`
// says: `saveQuestion` with Yes, No and Cancel, Yes running `fixThenClose`;
// or whether to abandon the changes of `name`.  True when the window
// closes now; otherwise the close event is ignored.
bool ConfirmCloseWithChanges(QWidget* owner, QCloseEvent* event, CloseDecision decision, const QString& saveQuestion,
                             const QString& name, const std::function<void()>& fixThenClose);

// A line-number margin: a label beside each visible line of a text, "[n]"
// unless a descendant says otherwise, black or red.  The editors' margin
// and the search results pane's.
class LineNumberMargin : public QWidget {
    Q_OBJECT
public:
    LineNumberMargin(MRichEdit* text, QWidget* parent);
    QSize sizeHint() const override;
    // The width for the text's line count and `extra` more digit cells.
    void SizeToLines(int extra = 0);
    virtual QString Label(int line) const;
    virtual bool IsRed(int line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    int LineAt(int y) const;
    MRichEdit* text_;
};

// The editor's margin: a breakpoint's label red with its mark, the label
// of the line a fix refused red; a click on a label toggles its breakpoint.
class EditorMargin : public LineNumberMargin {
    Q_OBJECT
public:
    explicit EditorMargin(TAPLEditWin* editor);
    QString Label(int line) const override;
    bool IsRed(int line) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TAPLEditWin* editor_;
    int pressLine_ = -1;
};

class TAPLEditWin : public TAPLShellText, public MemberAttributesMenu {
    Q_OBJECT
public:
    explicit TAPLEditWin(QWidget* owner = nullptr);
    ~TAPLEditWin() override;

    // Fills the window from what the worker read: EDIT_OPENED, or the
    // result of a refusal (already reported in a box).
    int OpenObject(const EditorLoad& load, int defaultKind, APLShell* shell);
    // Sends the text to the interpreter; `done` (when given) gets the
    // result on the GUI thread: 0 fixed, FIX_NOT_SENT, or the refusal's
    // code.
    virtual void FixInWorkspace(std::function<void(int)> done = {});
    void CleanUpIndentation();
    void ToggleBreakpoint(int line);
    bool IsLineMarked(int line) const override { return breakpoints.count(line) != 0; }
    int HeaderClassOf(const QString& name, int given) const override;
    const MemberTable* NameMembers() const override;
    void LocaliseName(const QString& name);
    void UnlocaliseName(const QString& name);
    void GoToLine(int line);
    // File menu: a text file inserted at the caret; the text written to a
    // file; the text printed, with line numbers for a function when the
    // preferences say so.
    void InserttextfileItemClick();
    void SaveTextFileItemClick();
    void PrintWindowItemClick();
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    void EditMenuClick() override;
    // A function, operator or method: a header, colours and breakpoints.
    bool HoldsDefinition() const { return objectKind == EDIT_FUNCTION || objectKind == EDIT_METHOD; }
    // The Attributes menu as it opens.
    void AttributesMenuClick();
    // The margin's width for the number of lines.
    void SizeLineNumberMargin();
    // The label of a line ("[n]" or "n:").
    QString LineLabel(int line) const;
    // Whether the interpreter can take a fix or a breakpoint now.
    bool InterpreterReady() const;
    // The decisions and the requests to the task.
    EditorController* Controller;
    // A message box through `editor_boxes`: the answer.
    int Ask(const QString& title, const QString& text, int buttons);

    EditorMargin* LineNums;
    QLabel* StatusHdr;
    QLabel* StatusLine;
    QMenu* FileMenu;
    QAction* EditFixItem;
    QAction* InserttextfileItem;
    QAction* SaveTextFileItem;
    QAction* PrintWindowItem;
    QAction* SpecialWSExplorerItem;
    QAction* SpecialCtrlBrowserItem;
    QAction* Closewindow;
    QAction* EditIndentItem;

    QString objectName;
    int objectKind = EDIT_FUNCTION;
    bool engineWaits = false;
    // Set for the pane of another window (the workspace explorer's): the
    // editor is no window of its shell and keeps no place of its own.
    bool embedded = false;
    bool autoIndent = true;
    bool isClassMember = false;
    MemberTable members;
    int errorLine = -1;  // the margin label a refused fix made red
    HeaderParts header;
    QStringList labels;
    std::set<int> breakpoints;
    NameClassCache names;
    // Set when the window is gone, for an interpreter waiting on it.
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
    // The lines recoloured by the last colouring pass, for the tests and
    // the bench.
    int lastColouredLines = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Set while the text is loaded or written by the window itself: the
    // change handler leaves it alone.
    bool loading_ = false;
    // Set in a window that shows one member after another of a class: an
    // object opened keeps the window's place, title and entry in the
    // shell's list.
    bool memberPane_ = false;

private:
    void TextChanged(int start, int removed, int added);
    void ProcessChange();
    void ColourLines(int from, int to, const QStringList& onlyWith = {});
    void ColourLine(int line);
    void AskForNames(int from, int to);
    // Asks the classes of every name of the text again and recolours the
    // lines holding a name whose class changed.
    void RefreshNames();
    void AutoIndent(int caretLine);
    void SetLineText(int line, const QString& text);
    void ReplaceHeader(const QString& text);
    void UpdateStatusHeader();
    void UpdateCaretStatus();
    void MarkErrorLine(int line);
    void ApplyTitle();
    void FixDone(int code, int line, const std::function<void(int)>& done);

    int lineCount_ = 1;
    int dirtyFirst_ = -1, dirtyLast_ = -1;
    bool changeQueued_ = false;
    // The text as the change handler saw it last.
    QString shadow_;
    bool indenting_ = false;
    int addedLines_ = 0;
    int namesAsked_ = 0;
    // Set when the workspace's names may have changed since they were asked.
    bool namesStale_ = false;
};

// Opens an editor on the name in the task's session (made on the GUI
// thread from what the worker read): the window, or null when the object
// could not be opened (`result` says why).  An open editor of the name is
// brought to the front instead.
TAPLEditWin* ShowEditor(APLTask& task, const EditorLoad& load, int defaultKind, bool engineWaits, int& result);

// Asks the worker for the object and opens its editor when the answer
// comes: the context menu's Edit command and Ctrl+E.  A line above 0 is
// the one the editor shows (the profiler's double-click).
void EditNameLater(APLTask& task, const QString& name, int defaultKind, int line = 0);

// Opens editors on the names in order, each new one 16 pixels right of
// and below the last, from the preferred place of a new editor (which is
// left as it was); a name already open is brought to the front and takes
// no place.  The objects are read by the task's worker.
void EditNamesLater(APLTask& task, const QStringList& names, int defaultKind);

// Installs the editor's services: the interpreter's open-editor request
// and the context menu's Edit command.
void InstallEditorServices();

}  // namespace kovawin
