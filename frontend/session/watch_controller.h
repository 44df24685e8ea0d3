// WatchController: what a watch window decides and asks of its task,
// apart from its widgets.  It keeps the expression watched, the output
// gathered for it and the output shown, hands the expression to the task
// when the window may (a new expression, a refit after a resize), each time
// with the print width of the window, and tells the window after each
// prompt what to show: whether it is enabled, a new text, the "Modified"
// mark, and whether it is shown for the first time.
//
// A line goes to the task only at a prompt the windows have been told of
// (ready, 203) with no line handed over since (busy, 202); a refit asked for
// otherwise waits for the next such prompt.  All of it runs on the GUI
// thread.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class APLShell;

namespace kovawin {

class TAPLWatchWindow;

inline constexpr const char* WATCH_TITLE_EMPTY = "Watch window";
inline constexpr const char* WATCH_TITLE_NAME = "Watch Window: %1";
inline constexpr const char* WATCH_TITLE_EXPRESSION = "Watch window (Expression)";
// The input prompt at the end of an evaluation's output.
inline constexpr const char* WATCH_PROMPT_TAIL = "\n      ";

// Whether the expression is one APL name (blanks around it allowed).
bool IsSingleName(const QString& expression);
// The title of a watch window for the expression.
QString WatchTitle(const QString& expression);
// The text without its leading and trailing blanks and tabs.
QString TrimmedBlanks(const QString& text);

// The window's part after a prompt.
struct WatchShow {
    // Nothing to do: no shell or task.
    bool ignored = false;
    // Contents and Expression enabled (else both disabled).
    bool enabled = false;
    // A new text for Contents; an empty one clears it.
    std::optional<QString> text;
    // The "Modified" mark shown or hidden; none: as it is.
    std::optional<bool> modified;
    // The first value: the window is placed and shown now, shrunk to its
    // text first when `shrink`.
    bool firstShow = false;
    bool shrink = false;
};

// The window's part after the user left the expression field.
struct WatchExpressionChange {
    bool ignored = false;
    // The window's new title, and whether its Contents are cleared.
    QString title;
    bool cleared = false;
};

class WatchController : public QObject {
    Q_OBJECT
public:
    // `window` is what the shell knows the window by (output target, first
    // watch window); `shell` gives the window's shell (or none); `printWidth`
    // the window's width in characters of its text.
    WatchController(TAPLWatchWindow* window, std::function<APLShell*()> shell, std::function<int()> printWidth,
                    QObject* parent = nullptr);

    // The window is being opened: whether the task is at a prompt now, and
    // whether the window was shown at once (without an expression).
    void Opened(bool shownAtOnce);
    // The user left the field with this text.
    WatchExpressionChange ExpressionLeft(const QString& text);
    // The window was resized or moved: the expression again, formatted to
    // the new width, now or at the next prompt.
    void Reevaluate();
    // Shell messages: a line went to the task (202), the task waits for
    // input (203).
    void Busy();
    WatchShow Ready();
    void Closing();

    bool HasExpression() const { return !expression.empty(); }
    // The expression in the APL character code; empty when none.
    const std::string& Expression() const { return expression; }
    int PrintWidth() const { return printWidth(); }
    void FreeOutput() { collectedOutput.reset(); }
    void AppendOutput(const QString& text);

private:
    APLShell* ShellWithTask() const;
    void Evaluate(APLShell* shell);
    void ShowCollectedOutput(WatchShow& show);

    TAPLWatchWindow* window;
    std::function<APLShell*()> shell;
    std::function<int()> printWidth;
    std::string expression;
    std::optional<QString> shownOutput;
    std::optional<QString> collectedOutput;
    bool closing = false;
    bool shown = false;
    // The evaluation running is the one after a resize: it refits the value
    // to the window and leaves the Modified mark as the last change left it.
    bool refitting = false;
    // The windows have been told of the prompt (203) and no line has been
    // handed to the task since (202): only then may a line go.
    bool atPrompt = false;
    bool refitPending = false;
};

}  // namespace kovawin
