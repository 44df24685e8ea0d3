// TAPLWatchWindow: a window that shows the value of one APL expression and
// keeps it current.  At every prompt the task's worker sends the
// expressions of all the shell's watch windows to the interpreter as one
// batch of input lines, each run as if typed and formatted to the width of
// its window; the session output of each line comes back apart with the
// prompt that ends the batch and goes to its window, which shows it when
// the task waits for input again, marking "Modified" when the text
// changed.  An expression that fails leaves its report in its own window
// only.
//
// The expression that is evaluated is the one stored when the user left
// the field (or pressed Enter in it), never the field's text while it is
// being edited.  A resize re-evaluates it to the new width, at a prompt the
// windows have been told of.  The window builds the widgets and shows what
// its controller (watch_controller.h) decides.  All of it runs on the GUI
// thread.
#pragma once

#include <QTimer>

#include <string>

#include "frontend/session/baseshelltext.h"
#include "frontend/session/watch_controller.h"

class QLabel;
class QLineEdit;

namespace kovawin {

inline constexpr const char* WATCH_POSITION_PREFIX = "Watch:";
inline constexpr const char* WATCH_OPEN_FAILURE = "Cannot open watch window";
inline constexpr const char* WATCH_CREATE_FAILURE = "Cannot create watch window";
// A resize or move that has been still this long has ended.
inline constexpr int WATCH_RESIZE_SETTLE_MS = 300;

class TAPLWatchWindow : public TAPLShellText {
    Q_OBJECT
public:
    explicit TAPLWatchWindow(QWidget* owner = nullptr);

    // Registers the window with its shell (set before) and shows it; with an
    // expression, watches it at once.  0, or 12 without a shell.
    int Open(const QString& expression = {});
    bool HasExpression() const { return controller->HasExpression(); }
    // The expression in the APL character code; empty when none.
    const std::string& GetExpression() const { return controller->Expression(); }
    // The width of Contents in characters of its font, as a print width.
    int PrintWidth() const;
    void FreeOutput() { controller->FreeOutput(); }
    void AppendOutput(const QString& text) { controller->AppendOutput(text); }
    void ReevaluateNow() { controller->Reevaluate(); }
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
    void SaveAsTextFile();
    void ShowReady(const WatchShow& show);

    WatchController* controller;
    // A resize or move that has been still for a while has ended.
    QTimer* resizeSettled;
};

// Opens a watch window of the shell, owned by its session window, on the
// expression (none: an empty one); null when the shell has no session.
TAPLWatchWindow* OpenWatchWindow(APLShell* shell, const QString& expression);
// The watch window of the shell that watches exactly `name`, brought to
// the front, or a new one watching it; null when none can be opened.
TAPLWatchWindow* WatchName(APLShell* shell, const QString& name);

}  // namespace kovawin
