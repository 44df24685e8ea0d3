// TAPLWatchWindow: a window that shows the value of one APL expression and
// keeps it current.  At every prompt the task's worker sends the
// expressions of all the shell's watch windows to the interpreter as one
// batch of input lines, each run as if typed; the session output of each
// line comes back apart with the prompt that ends the batch and goes to its
// window, which shows it when the task waits for input again, marking
// "Modified" when the text changed.  An expression that fails leaves its
// report in its own window only.
//
// The expression that is evaluated is the one stored when the user left
// the field (or pressed Enter in it), never the field's text while it is
// being edited.  A re-evaluation after a resize runs at a prompt the
// windows have been told of, never while a typed line runs or before the
// prompt's output has been handed out.  All of it runs on the GUI thread.
#pragma once

#include <QTimer>

#include <optional>
#include <string>

#include "frontend/session/baseshelltext.h"

class QLabel;
class QLineEdit;

namespace kovawin {

inline constexpr const char* WATCH_POSITION_PREFIX = "Watch:";
inline constexpr const char* WATCH_TITLE_EMPTY = "Watch window";
inline constexpr const char* WATCH_TITLE_NAME = "Watch Window: %1";
inline constexpr const char* WATCH_TITLE_EXPRESSION = "Watch window (Expression)";
inline constexpr const char* WATCH_OPEN_FAILURE = "Cannot open watch window";
inline constexpr const char* WATCH_CREATE_FAILURE = "Cannot create watch window";
// The input prompt at the end of an evaluation's output.
inline constexpr const char* WATCH_PROMPT_TAIL = "\n      ";
// A resize or move that has been still this long has ended.
inline constexpr int WATCH_RESIZE_SETTLE_MS = 300;

// Whether the expression is one APL name (blanks around it allowed).
bool IsSingleName(const QString& expression);
// The title of a watch window for the expression.
QString WatchTitle(const QString& expression);

class TAPLWatchWindow : public TAPLShellText {
    Q_OBJECT
public:
    explicit TAPLWatchWindow(QWidget* owner = nullptr);

    // Registers the window with its shell (set before) and shows it; with an
    // expression, watches it at once.  0, or 12 without a shell.
    int Open(const QString& expression = {});
    bool HasExpression() const { return !watchExpression.empty(); }
    // The expression in the APL character code; empty when none.
    const std::string& GetExpression() const { return watchExpression; }
    void FreeOutput() { collectedOutput.reset(); }
    void AppendOutput(const QString& text);
    void ReevaluateNow();
    void ExpressionExit();
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;

    QLabel* WatchingLabel;
    QLineEdit* Expression;
    QLabel* Modified;
    QMenu* FileMenu;
    QAction* FilePrintwindowItem;
    QAction* FileCloseItem;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowCollectedOutput();

    std::string watchExpression;
    std::optional<QString> shownOutput;
    std::optional<QString> collectedOutput;
    bool watchClosing = false;
    bool watchShown = false;
    // The evaluation running is the one after a resize: it refits the value
    // to the window and leaves the Modified mark as the last change left it.
    bool refitting = false;
    // The window has been told of the prompt (203) and no line has been
    // handed to the task since (202): only then may it hand one itself.  A
    // refit asked for meanwhile waits for the next prompt.
    bool atPrompt = false;
    bool refitPending = false;
    QTimer* resizeSettled;
};

// Opens a watch window of the shell, owned by its session window, on the
// expression (none: an empty one); null when the shell has no session.
TAPLWatchWindow* OpenWatchWindow(APLShell* shell, const QString& expression);
// The watch window of the shell that watches exactly `name`, brought to
// the front, or a new one watching it; null when none can be opened.
TAPLWatchWindow* WatchName(APLShell* shell, const QString& name);

}  // namespace kovawin
