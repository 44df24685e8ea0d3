// DebugController: the debugger window's side of its task, without
// widgets.  It reads what the debugger shows at a prompt (the state
// indicator's entries, or why there is nothing to debug), decides what a
// resume, a quit, a click on another call-stack entry and a fix elsewhere
// do, which line carries the current-line marker, and what the stopped
// dialog is asked at a stop; it sets the step mode, interrupts, and reads
// a function's time stamp and text on the task's worker, whose answer
// comes back queued to the GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/session/shell_controller.h"

namespace kovawin {

struct EditorLoad;

// What the debugger shows at a prompt.
enum DebugView : int {
    DEBUG_VIEW_STOPPED,         // a suspended function: the call stack and its text
    DEBUG_VIEW_FINISHED,        // nothing suspended
    DEBUG_VIEW_DAMAGED,         // the state indicator is damaged
    DEBUG_VIEW_WORKSPACE_FULL,  // the interpreter had no room to list it
};

struct DebugRefresh {
    DebugView view = DEBUG_VIEW_FINISHED;
    // The state indicator's entries (the APL character code), top first.
    std::vector<std::string> entries;
};

// What a resume does: nothing (a damaged state indicator), asks first
// whether to fix the edited function, or goes on.
enum ResumeDecision : int { RESUME_REFUSED_DAMAGED, RESUME_ASKS_TO_FIX, RESUME_GOES_ON };

// What a click on another call-stack entry does with unfixed edits: loads
// the entry (nothing edited), asks to fix them (the interpreter is idle),
// or asks to abandon them (it is busy and cannot fix).
enum FrameChangeDecision : int { FRAME_LOADS, FRAME_ASKS_TO_FIX, FRAME_ASKS_TO_ABANDON };

// At a stop: whether the interpreter stops without the debugger, asks the
// user with the stopped dialog, or opens the debugger at the next prompt.
enum StopQuestion : int { STOP_WITHOUT_DEBUGGER, STOP_ASKS_USER, STOP_OPENS_DEBUGGER };
// The stopped dialog's answers.
inline constexpr int STOPPED_YES = 1, STOPPED_NO = 2, STOPPED_IGNORE = 5;
// The interpreter's answer to a stop (a StopAnswer) and whether the
// debugger opens at the next prompt.
struct StopOutcome {
    int answer = 0;
    bool opensDebugger = false;
};

class DebugController : public QObject, public ShellController {
    Q_OBJECT
public:
    DebugController(APLShell* const& shell, QObject* parent);

    // What to show at a prompt by the status the worker took; false when
    // there is no task or it is busy (nothing changes then).
    bool Refresh(DebugRefresh& shown) const;
    // The entries of a state-indicator listing: its non-empty lines.
    static std::vector<std::string> StackEntries(const std::string& si_text);
    // The line of the selected entry that carries the marker: the entry's
    // own bracketed line, or on the top entry the chosen resume line.
    static int MarkerLine(int entry_line, int resume_line, int selected);

    ResumeDecision ResumeQuery(bool modified) const;
    static FrameChangeDecision FrameChangeQuery(bool modified, bool ready);
    // A fix made by another window reloads the shown function when it may
    // have changed and nothing here would be lost.
    static bool ReloadAfterFix(bool by_this_window, bool resume_pending, int selected, bool modified);
    // The stopped dialog's question at a stop of `kind` with the preference
    // `function_error_action`, and the outcome by the dialog's result
    // (STOPPED_YES when it was not asked); `error` says whether the stop
    // has an error text, which the debugger shows while the interpreter
    // stops.
    static StopQuestion StopQuery(int kind, int function_error_action, bool debugger_open);
    static StopOutcome StopAfter(int kind, int dialog_result, bool error);

    // Sets the step mode that goes with the next line and gives the line
    // that resumes at `line`: the branch arrow and the number.
    QString ResumeLine(int mode, int line) const;

    // Reads on the worker the time stamp of the function `name` and, when
    // it is not the loaded one (`loaded` with `time` and `date`), its text;
    // `shown` runs on the GUI thread with whether the text was read again.
    using FunctionShown = std::function<void(bool reload, const EditorLoad& load, int32_t time, int32_t date)>;
    void ReadFunction(const std::string& name, bool loaded, int32_t time, int32_t date, FunctionShown shown) const;
};

}  // namespace kovawin
