// The front end's task object, `APLTask`: the worker thread that drives one
// interpreter session, the store of the session's state that windows,
// editors and the GUI system read and write, and the queries the front end
// makes of its task (TaskQueries).
//
// The front end only creates `APLTaskRemote` objects (task_remote.h); this
// class gives them the thread and its discipline, the task list and the
// end-of-session teardown.
//
// What needs windows is reached through `front_end_services`, which the
// application fills in at start-up: serving an engine request, running work
// on the GUI thread, the error box, the windows' part of the teardown, the
// notice of a typed line, and ending the program.  Without an application
// the defaults run work inline and write errors to standard error.
//
// Invariants:
// - The task semaphore is the worker's only wait at the prompt (no
//   time-out); the GUI thread releases it once per event: a typed line, the
//   end of the session, an event poll or an errand.
// - The GUI thread never waits for the worker nor sends on the link: what a
//   window needs to know of the interpreter is the task's status, taken by
//   the worker at each prompt; what a window asks of the interpreter goes
//   to the worker as an errand, run at the prompt in the order asked, and
//   its answer comes back queued to the GUI thread.
// - The task list is changed on the GUI thread (construction, teardown);
//   a task is in it at most once.
// - `CurrentTask()` is the task whose worker is the calling thread, null on
//   every other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/apl_task.h"
#include "common/message_format.h"
#include "common/poll_flags.h"

class APLShell;
class QwiSystem;

namespace kovawin {

class APLTask;

inline constexpr const char* FATAL_ERROR_FORMAT = "Out of memory - %s";
inline constexpr const char* ERROR_BOX_TITLE = "Kova Error";
inline constexpr size_t FATAL_MESSAGE_LIMIT = 500;
inline constexpr int TASK_SEMAPHORE_MAXIMUM = 99;

// Severities of FatalError.
enum FatalSeverity : int { FATAL_EXIT = 1, FATAL_CONTINUE = 2, FATAL_THROW = 4 };

// What FatalError throws at FATAL_THROW, after its box: the operation that
// failed is given up.
class FatalFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The application's services to the task layer.
struct FrontEndServices {
    // Serves one engine request on the worker thread and replies to it.
    void (*dispatch_engine_request)(APLTask& task, uint8_t* message) = nullptr;
    // Runs work on the GUI thread and returns when it has run.
    void (*run_on_gui_thread)(const std::function<void()>& work) = nullptr;
    // Queues work for the GUI thread and returns at once.
    void (*post_to_gui_thread)(std::function<void()> work) = nullptr;
    // Shows a text in the error box.  Asked for on a worker, the box is
    // queued for the GUI thread and the worker goes on without waiting for
    // it: the GUI thread may itself be waiting for that worker.
    void (*show_error_box)(const char* text) = nullptr;
    // The GUI system's part of the teardown: the task's objects and its
    // System object.  On the GUI thread.
    void (*release_gui_system)(APLTask& task) = nullptr;
    // Closing the session window of a task that is busy: raises the GUI
    // program's onQuitMenu; true when a handler took it (the window then
    // stays open and the handler decides).  On the GUI thread.
    bool (*quit_menu)(APLTask& task) = nullptr;
    // The windows' part of the teardown: the System object's tree, the
    // shell's windows, the shell itself.  On the GUI thread.
    void (*tear_down_windows)(APLTask& task) = nullptr;
    // A typed line has been stored for the worker.  On the GUI thread.
    void (*line_supplied)(APLTask& task) = nullptr;
    // Then, for the GUI system: its modal window, when there is one, comes
    // to the front with the keyboard and the shell's windows are disabled.
    void (*modal_window_line)(APLTask& task) = nullptr;
    // Whether any shell exists yet (before the first, fatal errors end the
    // process at once).
    bool (*shell_exists)() = nullptr;
    // Ends the program; on the GUI thread.
    void (*quit)() = nullptr;
    // Releases what the front end holds for the task's engine (the files it
    // opened here) once its session is over, ended or broken off; on the
    // worker, as its last work.
    void (*release_engine_handles)(const APLTask& task) = nullptr;
};

extern FrontEndServices front_end_services;

// What the task machinery tells the GUI object that started a task as its
// child (the "APL" object), for tasks marked `child_task` only.  Each runs
// on the GUI thread.
struct ChildTaskServices {
    // The interpreter waits for an input line.
    void (*ready)(APLTask& task) = nullptr;
    // A line was handed to the task (`input_line`).
    void (*line_supplied)(APLTask& task) = nullptr;
    // The interpreter stopped on an error (`stop` says how).
    void (*error_stop)(APLTask& task) = nullptr;
    // The task's worker is about to free the task: its session is over, or
    // it never started.
    void (*ended)(APLTask& task) = nullptr;
};

extern ChildTaskServices child_task_services;

// Runs work through the GUI-thread service (inline when there is none).
void RunOnGuiThread(const std::function<void()>& work);
// Queues work through the GUI-thread service (inline when there is none).
void PostToGuiThread(std::function<void()> work);

// The state bits that say the interpreter cannot take a workspace command
// (a definition is being edited or the interpreter is busy), and the bit of
// a suspended function.
inline constexpr int TASK_BUSY_STATE_BITS = STATE_BUSY_BITS;
inline constexpr int TASK_SUSPENDED_STATE_BIT = 0x2000;

// The branch arrow in the APL character code, and the line that resumes a
// suspended function at its current line.
inline constexpr uint8_t APL_BRANCH_CODE = 93;
inline constexpr const char* RESUME_AT_CURRENT_LINE = "→⎕CL";

// A stop the interpreter reports: the function (its entry), the line, the
// kind of stop, the error text's record and the function's name.
struct StopReport {
    int function = 0;
    int line = 0;
    int kind = 0;
    std::vector<uint8_t> error_text;
    std::string name;  // the APL character code
};

// What the windows know of the interpreter while it waits for input: taken
// by the worker at each prompt, read by the windows without a request.
struct TaskStatus {
    int state = 0;                   // the interpreter's state word
    bool has_stack = false;          // the state indicator holds a suspended line
    bool workspace_changed = false;  // the workspace is not a fresh clear one
    // The state indicator is damaged: its newest level lost its line when
    // its function's definition was replaced (1031).
    bool si_damaged = false;
    // The state indicator's listing, at most STATUS_SI_LEVELS entries, each
    // ended by a carriage return (the APL character code); empty when
    // nothing is suspended.
    std::string si_text;
    // The interpreter had no room to list the state indicator (workspace
    // full): `si_text` is empty, yet the state indicator may not be.
    bool si_unlisted = false;
};

inline constexpr int STATUS_SI_LEVELS = 20;
// The lines of a function whose stops the front end reads.
inline constexpr int STOP_LINE_LIMIT = 1000;

class APLTask : public TaskQueries {
public:
    APLTask();
    ~APLTask() override;
    APLTask(const APLTask&) = delete;
    APLTask& operator=(const APLTask&) = delete;

    // The thread is made suspended; Resume starts it running Execute.
    void Resume();
    void WaitSignal() { semaphore_.acquire(); }
    // Takes a release of the semaphore when one is pending, without
    // waiting; whether there was one.
    bool TakeSignal() { return semaphore_.try_acquire(); }
    void Signal() { semaphore_.release(); }
    bool IsAwaitingInput() const { return awaiting_input.load(); }
    // Hands a watch expression to the task as its input line, its output
    // formatted to `width` characters where the engine can (on the GUI
    // thread, as supply_input_line).
    void supply_watch_line(const char* line, int32_t width) {
        next_line_width = width;
        supply_input_line(line);
    }

    // The status taken at the last prompt.
    TaskStatus Status() const;
    // Asks the interpreter for its status and keeps it: on the worker, at
    // the prompt (a test that stands in for the worker may call it).
    void RefreshStatus();
    // Hands work for the interpreter to the worker and returns at once;
    // the worker runs it at the prompt (at once when it waits there, else at
    // the next one).  The work answers a window by posting to the GUI thread.
    void PostErrand(std::function<void()> errand);
    // On the worker: runs the errand asked for first; false when none was.
    bool RunErrand();

    // The end-of-session teardown; on the GUI thread.
    void CloseSession();
    // Formats "Out of memory - %s", shows it, then acts by severity.
    void ReportFatal(const char* text, int severity);

    // The first task of the task list (tasks are linked by `next_task`).
    static APLTask* FirstTask();
    // Worker threads that have not yet finished; waitable.
    static std::atomic<int> running_threads;

    // Fields of the session.
    int task_kind = 0;
    APLShell* shell = nullptr;
    QwiSystem* system = nullptr;
    int step_mode = 0;
    int profiling_state = 0;
    // The interpreter's profiler status (request 1059) as the last prompt
    // found it: the session shows that profiling is on while it is 1 or 2.
    std::atomic<int> profile_status{0};
    // The files a "~" name is resolved against: the command file being run
    // and the workspace file last chosen in a dialog.
    std::string command_file_path;
    std::string workspace_file_path;
    bool peer_is_64_bit = false;
    bool attention_armed = true;
    bool end_session_requested = false;
    // Started by an "APL" object of the GUI system (see ChildTaskServices).
    bool child_task = false;
    int printer_echo = 0;
    // The stop the interpreter reported last.
    StopReport stop;
    // Set by the stop decision: the debugger opens at the next prompt.
    bool show_debugger = false;
    // The caret position the interpreter last gave for the session line.
    int caret_column = 0;
    int caret_line = 0;
    APLTask* next_task = nullptr;
    // Set by an interrupt from any thread; taken by the worker.
    PollFlag attention_pending{0};
    std::string workspace_to_load;
    // The typed line, whole: the interpreter refuses one that is too long.
    std::string input_line;
    // The print width for `input_line` (a watch window's), 0 for the
    // session's; the next line's until supply_input_line takes it.
    int32_t input_line_width = 0;
    int32_t next_line_width = 0;
    std::atomic<bool> awaiting_input{false};
    // A typed line the worker has not yet handed to the interpreter (it may
    // be serving a prompt-time request first), and an interrupt held until
    // it has: the interpreter, still at its prompt, would drop it.
    std::atomic<bool> line_waiting{false};
    std::atomic<bool> held_attention{false};
    bool first_prompt_pending = true;
    // The watch expressions went to the interpreter as a batch: the next
    // prompt ends it and brings their outputs.  The worker's own.
    bool watch_batch_sent = false;
    // Work the worker does before the session starts (the start-up's first
    // requests); the session starts only when it returns true.  Set before
    // Resume.
    std::function<bool()> before_session;

protected:
    // The thread body: the work before the session, then StartSession with
    // the workspace to load.
    void Execute();
    void Unlink();

private:
    mutable std::mutex status_lock_;
    TaskStatus status_;
    std::mutex errand_lock_;
    std::deque<std::function<void()>> errands_;
    std::counting_semaphore<TASK_SEMAPHORE_MAXIMUM> semaphore_{0};
    // Holds the new thread until `thread_` is set, since the thread may end
    // and free the task at once.
    std::binary_semaphore resumed_{0};
    std::thread thread_;
};

// The task whose worker is the calling thread; null elsewhere.
APLTask* CurrentTask();

// On the worker: visits the handle of every named item of the workspace, in
// the interpreter's order.  The symbol table's size bounds the walk, so that
// an interpreter that never answers 0 cannot hold the worker.
void ForEachWorkspaceItem(TaskQueries& task, const std::function<void(uint32_t)>& visit);

// "Out of memory - %s" and, by severity, the end of the process (1), a
// return (2) or the text thrown (4).  Before any shell exists the process
// ends at once with status -1.
void FatalError(const char* text, int severity);
// Shows the text in the error box and returns.
void FatalErrorBox(const char* text);

}  // namespace kovawin
