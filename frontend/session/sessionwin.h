// TAPLSessionWin: the window of a task in which the user types APL lines and
// the interpreter's output is shown.  It writes output (ordinary, error,
// overtype) and its own messages, keeps the session under the
// `session_length` preference, hands typed lines to the task (Enter on the
// last line, on an earlier line, or on a selection), holds keys typed while
// the task is busy and replays them at the next prompt, serves the
// interpreter's key reads, recalls earlier lines, types function-key rows,
// sets the print width from its width, and carries the File, Edit, Debug
// and Tools menus with their enabling rules and the recent workspaces.
//
// All of it runs on the GUI thread except `ReadInputChar`, which the task's
// worker calls; the type-ahead buffer is shared under a lock.
#pragma once

#include <QTimer>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "frontend/core/task_remote.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/session_controller.h"

namespace kovawin {

inline constexpr int TYPE_AHEAD_LIMIT = 100;
inline constexpr const char* CONTROL_BROWSER_MENU_CAPTION = "&Control Browser";
inline constexpr int TYPE_AHEAD_REPLAY_LIMIT = 376;
inline constexpr int HISTORY_SLOTS = 100;
inline constexpr int CARET_LINE_LIMIT = 2000;
inline constexpr int RECENT_WORKSPACES = 5;
inline constexpr int SESSION_TIMER_MS = 250;
// Output that arrives in many small pieces is gathered this long and shown
// in one edit of the text; while the window is busy showing one batch the
// next gathers, so that a long output is shown in a few large edits, of
// which the session's limit keeps only the newest lines.
inline constexpr int OUTPUT_GATHER_MS = 20;
inline constexpr int TRIM_MARGIN = 100;
// Output that would take the session further than this past its limit
// drops the oldest lines of the session and of the output itself before it
// is shown, keeping about two thirds of the limit, newest last: a long
// output never fills the text only to be cut at the next output.
inline constexpr int OUTPUT_OVERSHOOT = 1526;
inline constexpr const char* EMPTY_PROMPT = "      ";
inline constexpr const char* TRANSFER_EXTENSION = "atf";
inline constexpr const char* RECENT_SECTION = "recent workspaces";
// Save As a packaged program: the mark in the chosen name, the filter, and
// the messages of the outcomes (SessionController).
inline constexpr const char* SAVE_AS_FILTER = "APL Workspaces (*.aws);;Executable (packaged WS) (*.exe)";
inline constexpr const char* EXECUTABLE_MARK = ".exe";
inline constexpr const char* PACKAGE_SI_MESSAGE =
    "This workspace cannot be saved as an executable because the )SI stack is not clear.  Use )SICL and try again";
inline constexpr const char* PACKAGE_LATENT_MESSAGE =
    "This workspace cannot be saved as an executable because no Latent Expression is defined";
inline constexpr const char* PACKAGE_RUNTIME_MESSAGE = "Could not write out the executable: Runtime support file not found";
inline constexpr const char* PACKAGE_IO_MESSAGE =
    "Could not write out the executable: An I/O error or disk full error occurred";
inline constexpr const char* ERASE_WARNING = "This will erase all your current workspace contents";
inline constexpr const char* NEW_TASK_FAILED = "Cannot create new APL task";
inline constexpr const char* NEW_TASK_MEMORY_FAILED = "Could not get enough memory for new APL task";
// A new session's window lies this many pixels right of and below the
// window whose menu made it.
inline constexpr int NEW_SESSION_OFFSET = 16;
inline constexpr const char* OVERWRITE_WARNING = "This will overwrite all your current workspace contents";
inline constexpr const char* CLOSE_WARNING = "Any unsaved changes to the workspace will be lost. Exit anyway?";
inline constexpr const char* EXIT_WARNING = "Any unsaved changes will be lost. Exit anyway?";
inline constexpr const char* WARNING_TITLE = "Kova Warning";
// The session window's name in the desktop file.
inline constexpr const char* SESSION_POSITION_NAME = "Session";
// The task's state in the status bar.
inline constexpr const char* TASK_BUSY_TEXT = "Busy";
inline constexpr const char* TASK_WAITING_TEXT = "Waiting for input";
inline constexpr const char* PROFILING_ON_TEXT = "Profiling On";

// The interpreter's session operations (engine request 2006).
enum SessionOperation : int {
    SESSION_CLEAR = 1,
    SESSION_CARET_TO_START = 2,
    SESSION_CARET_TO_LINE_START = 3,
    SESSION_CARET_UP = 4,
    SESSION_CARET_DOWN = 5,
    SESSION_CARET_LEFT = 6,
    SESSION_CARET_RIGHT = 7,
    SESSION_DELETE_TO_LINE_END = 10,
    SESSION_DELETE_TO_END = 11,
    SESSION_DELETE_LINE = 16,
    SESSION_INSERT_LINE = 17,
    SESSION_DELETE_CHARACTER = 18,
    SESSION_INSERT_SPACE = 19,
    SESSION_UNDERLINE_ON = 29,
    SESSION_UNDERLINE_OFF = 30,
    SESSION_BEEP = 35,
    SESSION_BOLD_ON = 36,
    SESSION_BOLD_OFF = 37,
    SESSION_ITALIC_ON = 38,
    SESSION_ITALIC_OFF = 39,
    SESSION_COLOUR_FIRST = 101,
    SESSION_COLOUR_LAST = 108,
};
// The colours of operations 101 to 108 (0x00BBGGRR): black, white, red,
// green, blue, cyan, maroon, yellow.
inline constexpr std::array<int32_t, 8> SESSION_OPERATION_COLOURS = {
    0x000000, 0xffffff, 0x0000ff, 0x008000, 0xff0000, 0xffff00, 0x000080, 0x00ffff};
// The caret's column is kept below this one.
inline constexpr int SESSION_CARET_COLUMN_LIMIT = 254;

enum OutputMode : int { OUTPUT_INPUT_WAIT = 0, OUTPUT_ORDINARY = 1, OUTPUT_ERROR = 2 };

class TAPLSessionWin : public TAPLShellText {
    Q_OBJECT
public:
    explicit TAPLSessionWin(QWidget* owner = nullptr);

    // Output (CR LF, CR or LF end a line).
    void AppendOutput(const QString& text);
    // Shows the output that the task's worker has left with the shell since
    // the last time, ordinary runs in one edit each.  Runs before anything
    // that must find the output shown: a change of the output mode, the
    // prompt, a read of the input line.
    void FlushOutput();
    // Asks for `FlushOutput` within `OUTPUT_GATHER_MS`.
    void ScheduleOutputFlush();
    void AppendSystemMessage(const QString& text);
    void TrimSession();
    // Before output is appended: the trim of the session and the output
    // together (see OUTPUT_OVERSHOOT); the number of characters of the
    // output's start that are not to be shown.
    qsizetype TrimForOutput(const QString& text);
    void SetErrorOutput(bool error);
    // The interpreter's session operations (⎕CC): an operation of the
    // table of `SessionOperation`, a caret move to a column of a line (-1
    // the caret's line), and the caret's column and line with the columns
    // and lines shown.  Output still pending is shown first.
    void SessionEditOperation(int operation);
    void MoveSessionCaret(int column, int line);
    std::array<int, 4> SessionInfo();
    // Sends a line of the window's own (a menu's command) to the task.
    void SubmitLine(const QString& line);
    void UpdatePrintWidth(bool force);
    void RenamePositionSections(const std::string& old_name, const std::string& new_name);
    // The window's place as the last session that started in the same
    // workspace left it, and the window's place kept for the next such
    // start when the session ends.
    void RestoreSessionPosition();
    void SaveSessionPosition();
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;

    // Keyboard input.
    void ContentsKeyPress(QChar& key);
    void SessionKeyDown(uint16_t& key, Qt::KeyboardModifiers modifiers);
    void ContentsSelectionChange();
    void RestoreCaretLine();
    void RecallHistoryLine(bool backwards);
    bool TypeFunctionKeyRow(int index, bool backwards);
    // On the worker: the next typed key (a UTF-16 unit, a carriage return
    // for Enter); 0 when the attention flag is set while it waits.
    int ReadInputChar();
    // The answer to the event poll that the session timer asked for: the
    // timer runs on while the interpreter has events to serve.
    void EventsPolled(bool served);

    // Menus.
    void FileMenuClick();
    // Clear: )CLEAR after the safety question.
    void FileNewItemClick();
    // A second session: a new task with its own shell and session window.
    void FileNewTaskItemClick();
    // Whether a command that replaces the workspace may go on: with
    // `safety` on and work at risk, the user is asked first.
    bool SafeToReplaceWorkspace(const char* warning);
    // Saves the workspace as a packaged program at `file` (on the
    // interpreter's machine); reports through `ExecutableSaved`.
    void SaveAsExecutable(const QString& file);
    void ExecutableSaveDone(int result);
    void EditMenuClick() override;
    void DebugMenuClick();
    // A step of the debugger (opened when there is none): code 402, 403 or
    // 404.
    void Step(int code);
    void OptionsMenuClick();
    void AddRecentWorkspace(const std::string& path);
    void RebuildRecentMenu();
    void FileRecentItemClick(int index);
    void RunWorkspaceCommand(const QString& command, const std::string& path, const std::string& extension);
    // Exit: asks once, for the first session whose work may be lost, then
    // ends every session; the program ends with the last.
    static void FileExitItemClick();
    // Whether closing the window may go on: asks when work may be lost.
    bool FormCloseQuery();

    // Session history: clear the session text; save it to a file after a
    // marker line with the file's name and the time (rich text for ".se*"
    // names; the time format is the task's, asked of its worker, so the
    // save ends later and reports through `SessionHistorySaved`); replace
    // it with a saved file's text.
    void SessionNewItemClick();
    void SaveSessionHistory(const QString& path);
    bool OpenSessionHistory(const QString& path);

    // Prints the listing of the workspace's functions: the worker gathers
    // it and the print follows; reports through `ListingPrinted`.
    void PrintWorkspaceListing();

signals:
    void SessionHistorySaved(bool ok);
    void ListingPrinted(int result);
    // 0, or the outcome whose message was shown.
    void ExecutableSaved(int result);

public:

    // The window's side of its task: every question and request to it.
    SessionController* controller;
    QMenu* FileMenu;
    QAction* FileNewItem;
    QAction* FileOpenItem;
    QAction* FileSaveItem;
    QAction* FileSaveAsItem;
    QAction* FileCopyItem;
    QAction* FileNewTaskItem;
    std::array<QAction*, RECENT_WORKSPACES> FileRecentItems{};
    QAction* RecentFilesSeparator;
    QAction* CloseSessionItem;
    QAction* FileExitItem;
    QAction* ToolsExplorerItem;
    QAction* ToolsControlBrowserItem;
    QAction* ToolsProfileItem;
    QAction* FileImportItem;
    QAction* FileExportItem;
    QMenu* FileSessionMenu;
    QAction* SessionNewItem;
    QAction* SessionOpenItem;
    QAction* SessionSaveItem;
    QAction* FilePrintSetupItem;
    QMenu* FilePrintMenu;
    QAction* FilePrintWindowItem;
    QAction* FilePrintListingItem;
    QMenu* DebugMenu;
    QAction* DebugInterruptItem;
    QAction* DebugResumeItem;
    QAction* DebugSIClearItem;
    QAction* DebugStepOverItem;
    QAction* DebugStepInItem;
    QAction* DebugRunEndItem;
    QAction* DebugDebugItem;
    QAction* DebugBreakpoint;
    QAction* DebugWatchItem;
    QTimer* sessionTimer;
    QTimer* outputTimer;
    // The task's state: busy running a line, or waiting for input.
    QLabel* StatusTask;
    // Shown while the interpreter is profiling.
    QLabel* LabelProfileOn;

    int OutputModeNow() const { return outputMode; }
    bool overtype = false;
    QColor outputColour;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closing the window ends its session (after FormCloseQuery); the
    // window closes with the session's teardown.  Without a session it
    // closes at once.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The workspace the session started in: the session window is one per
    // session, so its place is kept with the start rather than with each
    // workspace loaded later.
    std::string PositionWorkspaceName() const override;

private:
    // The place of the window by the preferences: theirs when
    // `session_win_default_w` is set, else the form's size in the middle of
    // the work area.
    void PlaceByPreferences();

    // The whole columns of the text that the window shows.
    int ColumnsShown() const;
    void InsertInInputColour(const QString& text);
    void ReplayTypeAhead();
    // Keys typed or pasted while a line runs, held in typing order (a line
    // end held as Enter); a full buffer drops the rest with a beep.
    void HoldTypeAhead(const QString& text);
    void UpdateCaption();

    std::mutex typeAheadLock;
    std::array<QChar, TYPE_AHEAD_LIMIT> typeAhead{};
    int typeAheadRead = 0;
    int typeAheadCount = 0;
    // Keys held while a line ran wait for the ready message to replay
    // them, which the task's waiting for input may come before: until
    // then, what is typed or pasted is held behind them.
    bool typeAheadWaits = false;
    // Whether what is typed or pasted now is held.
    bool HoldsTyping() const;
    int outputMode = OUTPUT_ORDINARY;
    bool renamePositions = false;
    std::string previousTaskName = CLEAR_WORKSPACE_NAME;
    std::string startTaskName = CLEAR_WORKSPACE_NAME;
    int caretLine = 0;
    QString caretLineText;
    // The colours of the caret line's text as it was, run by run (start
    // in the line, colour): the prompt's, the input's.
    std::vector<std::pair<int, QColor>> caretLineColours;
    bool restoringLine = false;
    std::array<QString, HISTORY_SLOTS> history;
    int historyNext = 0;
    int historyCursor = -1;
    std::array<std::string, RECENT_WORKSPACES> recentPaths;
};

// A path chosen in a save dialog with the workspace extension added when
// its name has no extension of its own.
std::string WithWorkspaceExtension(const std::string& path);

// The caption of a recent workspace's menu item from its path.
std::string RecentCaption(const std::string& path);

// Opens the shell's control browser; filled in by the GUI system, which
// the session windows do not depend on.  The Tools menu's command is
// disabled while it is not set.
extern void (*OpenControlBrowser)(APLShell* shell, QWidget* owner);

}  // namespace kovawin
