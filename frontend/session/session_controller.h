// SessionController: the session window's side of its task, without
// widgets.  It decides what the window's menus allow by the task's state
// (the File menu's workspace commands only while the task is idle, the
// Debug menu's stack commands only with a suspended line), whether a
// command that replaces the workspace or a close of the session must ask
// first, how wide the interpreter prints, and it sends what the window
// hands the task: typed lines (echoed to the printer), interrupts, the end
// of the session, the checks and packaging of Save As an executable, the
// time format of a saved session history and the event polls of an
// interpreter in this process.  Answers of the task's worker come back as
// signals on the GUI thread.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "frontend/session/shell_controller.h"

class QWidget;

namespace kovawin {

class APLTaskRemote;

inline constexpr int PRINT_WIDTH_MIN = 40;
inline constexpr int PRINT_WIDTH_MAX = 390;
// Save As a packaged program: the state-indicator levels looked at, the
// outcomes besides the interpreter's (0 done, 88 no launcher to package
// with, any other a failed write).
inline constexpr int PACKAGE_SI_LEVELS = 2;
inline constexpr int PACKAGE_SI_NOT_CLEAR = -1;
inline constexpr int PACKAGE_NO_LATENT_EXPRESSION = -2;
inline constexpr int PACKAGE_NO_RUNTIME = 88;

// What the File menu allows: the workspace commands (Clear, Open, Save,
// Save As, Copy, Import, Export, the recent workspaces, printing the
// listing) and leaving (Close Session, Exit).
struct FileMenuRules {
    bool workspaceCommands = false;
    bool leave = false;
};

// What the session's Debug menu allows: Interrupt, the Watch and
// Breakpoints windows, and the commands on the suspended line (resume,
// clear the stack, show the debugger, the steps).
struct DebugMenuRules {
    bool interrupt = false;
    bool tools = false;
    bool stack = false;
};

// What closing the session window does: it goes on (the session ends), the
// running program's quit handler took it, or the user is asked first since
// work may be lost.
enum SessionCloseDecision : int { CLOSE_GOES_ON, CLOSE_TAKEN_BY_PROGRAM, CLOSE_ASKS_USER };

class SessionController : public QObject, public ShellController {
    Q_OBJECT
public:
    SessionController(APLShell* const& shell, QObject* parent);

    FileMenuRules FileMenu() const;
    DebugMenuRules DebugMenu() const;
    // A suspended function can be stepped.
    bool CanStep() const;
    // The interpreter is profiling, by the status of the last prompt.
    bool ProfilingOn() const;

    // Whether ending this task's session may lose work: the preference
    // `safety` is on and the workspace is not a fresh clear one.  A task
    // running a line cannot be asked, so its work counts as at risk.
    bool WorkAtRisk() const;
    // Loading a recent workspace asks first with `safety` on and the
    // workspace changed.
    bool RecentLoadAtRisk() const;
    // Save on a workspace without a name is Save As.
    bool SaveNeedsName() const;
    SessionCloseDecision CloseQuery() const;
    // Ends the session: at its prompt the worker sends the end request and
    // the teardown closes the windows; a running line is interrupted first.
    void EndSession() const;
    // The first session whose work may be lost, for Exit to ask about; null
    // when none.
    static APLShell* FirstShellWithWorkAtRisk();
    static void EndSession(APLShell& shell);

    // Hands a line to the interpreter, `echoed` (a line end added) going
    // to the printer in `colour`.
    void SupplyLine(const QString& line, const QString& echoed, const QColor& colour) const;
    // The line of a workspace command on a file (the name quoted), kept as
    // the file a "~" name is resolved against; empty without a task.
    QString WorkspaceCommand(const QString& command, const std::string& path) const;
    // The task's printer echo: 0 off, positive on, negative held.
    int PrinterEcho() const;
    bool OutputSuppressed() const;
    void EchoToPrinter(const QString& text, const QColor& colour) const;
    // The print width for a window `columns` wide (or the preference's
    // fixed width), between PRINT_WIDTH_MIN and PRINT_WIDTH_MAX; the task
    // hands it to its worker.  With a fixed width only a forced update
    // sends it.  The width sent, 0 when none was.
    int UpdatePrintWidth(int columns, bool force) const;

    // On the worker, reading a key: the attention flag ends the wait.
    bool AttentionPending() const;
    // Asks the interpreter in this process to serve its events; false when
    // there is nothing to poll (no prompt, or an engine of its own), and
    // the poll timer stops.  The answer comes back to the window queued.
    bool PollEvents() const;

    // Checks the state indicator and the latent expression on the worker
    // and packages the workspace at `file`; `ExecutableSaveDone` follows.
    void SaveAsExecutable(const QString& file);
    // The task's time format, asked of its worker (the front end's own
    // when the task is busy or gone); `answer` runs on the GUI thread.
    void AskTimeFormat(std::function<void(const std::string&)> answer) const;
    // Prints the workspace listing in the font of `text`; false when the
    // printer is in use.  `done` gets the result.
    bool PrintListing(QWidget* text, std::function<void(int)> done) const;
    // Opens the profiler's setup for the task; `status` gets the
    // profiler's status when it changes.  False without a task or profiler.
    bool OpenProfilerSetup(QWidget* owner, std::function<void(int)> status) const;
    std::string SessionCaption() const;

    // A second session on a task just made, started as PrepareSessionStart
    // says (`failed` on the worker when the task cannot be bound, `open` on
    // the GUI thread with the workspace size in KB).  A task that fails on
    // the way ends with its worker.
    static void StartNewSession(APLTaskRemote& task, bool start_engine, double workspace_bytes,
                                std::function<void()> failed,
                                std::function<bool(std::optional<int64_t> workspace_kb)> open);

signals:
    // 0, or the outcome that failed (PACKAGE_...).
    void ExecutableSaveDone(int result);
};

}  // namespace kovawin
