// APLShell: the per-task hub that ties a task to its session window and to
// every other window of the task, broadcasts shell messages to them, keeps
// the list of all shells (in order of creation) that the Window menu and
// window cycling walk, and prints the session's start-up banner.  The
// shell owns none of its windows; each window frees itself when closed and
// leaves the list then.
//
// Invariants: a window is in at most one shell's list, at most once, and
// its `shell` field points to that shell exactly while it is listed.
#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/session/ini_file.h"

class QWidget;

namespace kovawin {

class APLTask;
class TAPLShellWindow;
class TAPLSessionWin;
class TAPLDebugWin;
class TAPLWatchWindow;

}  // namespace kovawin

// Global, as the task object names it.
class APLShell {
    using APLTask = kovawin::APLTask;
    using TAPLShellWindow = kovawin::TAPLShellWindow;
    using TAPLSessionWin = kovawin::TAPLSessionWin;
    using TAPLDebugWin = kovawin::TAPLDebugWin;
    using TAPLWatchWindow = kovawin::TAPLWatchWindow;

public:
    explicit APLShell(APLTask* task);

    APLTask* task;
    TAPLSessionWin* sessionWindow = nullptr;
    APLShell* next = nullptr;
    int number;
    TAPLShellWindow* firstWindow = nullptr;

    void AddWindow(TAPLShellWindow* window);
    void RemoveWindow(TAPLShellWindow* window);
    TAPLShellWindow* FirstWindow(int kind);
    TAPLShellWindow* NextWindow(int kind);
    // The windows the Window menu lists: the shell's own in list order,
    // then the task's GUI-system forms, as they stood at `FirstMenuWindow`.
    QWidget* FirstMenuWindow();
    QWidget* NextMenuWindow();
    TAPLShellWindow* WindowAt(int index);

    // With a negative index, the menu window of all shells that follows
    // `current`, wrapping round to the first.
    void ActivateWindow(int index, QWidget* current);
    static void ActivateWindowFromMenu(int index);

    void SendShellMessage(int kind, int code, intptr_t argument1, intptr_t argument2);

    // Session output received on the worker and not yet shown: runs of
    // text, each ordinary or overtype, in order.  Under `outputLock`.
    struct OutputRun {
        QString text;
        bool overtype;
    };
    std::mutex outputLock;
    std::vector<OutputRun> pendingOutput;
    bool outputPosted = false;

    // The debugger window, one at most; cleared when it closes.
    TAPLDebugWin* debugWindow = nullptr;
    // Opens the debugger (made when there is none) for a stop of that kind
    // (or a mode of the Debug menu) with the error text, and brings it to
    // the front; with `activate` (the user asked for it) it takes the
    // keyboard.
    void ShowDebugWindow(int kind, const QString& error_text, bool activate);
    // The error text of the last stop, for the debugger.
    QString stopText;

    // The first watch window (none while the shell has none), and the
    // windows whose expressions went to the task as the batch being
    // evaluated, in its order (a window closed meanwhile leaves a null).
    TAPLWatchWindow* firstWatch = nullptr;
    std::vector<TAPLWatchWindow*> watchBatch;
    // The target of session output: the session (none), a watch window, or
    // the discard mark, which drops it.  Set on the GUI thread under
    // `outputLock`; output for a window gathers in `targetOutput` until
    // `DeliverTargetOutput` hands it over.
    TAPLWatchWindow* outputTarget = nullptr;
    bool discardOutput = false;
    QString targetOutput;
    void SetOutputWindow(TAPLWatchWindow* window);
    void DiscardOutput();
    void DeliverTargetOutput();

    // The keyboard maps, the function keys, the banner with the workspace
    // size in KB (set and checked by the start-up before) and the ini files.
    void StartSession(int kb);
    static void LoadKeyboardMaps();
    // Reads the desktop file and the ini file of the recent workspaces,
    // once.
    static void OpenDesktopFiles();

    // Links the shell at the end of the list, or takes it out.
    void Link();
    void Unlink();

private:
    TAPLShellWindow* cursor_ = nullptr;
    std::vector<QWidget*> menuWindows_;
    size_t menuCursor_ = 0;
};

namespace kovawin {

using ::APLShell;

extern APLShell* ShellList;
// Window positions and the recent workspaces; made by the first session.
extern std::unique_ptr<IniFile> DesktopFile;
extern std::unique_ptr<IniFile> AppDataFile;

void ActivateForm(QWidget* window);
// Shows the window in front without taking the keyboard from the window
// that has it: for the windows the program opens while the user may be
// typing (a debugger at a stop, a profile, a child session).
void ShowWithoutFocus(QWidget* window);

// The task's GUI-system forms on screen that the Window menu lists after
// its shell's windows, in the order they were made; filled in by the GUI
// system, which the session windows do not depend on.
extern std::vector<QWidget*> (*GuiSystemForms)(APLTask& task);

// The banner's workspace-size line for a size in KB, without its line end.
std::string WsSizeLine(int kb, int major, int minor, int release);

}  // namespace kovawin
