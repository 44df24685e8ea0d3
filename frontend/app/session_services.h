// What the dispatcher of engine requests and the start-up need of the
// session windows, which live in a layer above this one: the windows fill
// these in when the program starts (`InstallSessionServices`).  Without
// them the session requests get neutral answers.
//
// Each service runs on the GUI thread except `session_output`, `read_key`
// and `printer_echo`, which run on the task's worker thread: output is handed to the
// GUI thread without waiting for it to be shown, in order with the other GUI
// work, so the interpreter goes on while the window draws.  Session text is
// Unicode here: the dispatcher translates it from and to the engine's codes
// (frontend/app/unicode_text.h) where it reads or builds the message.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovawin {

class APLTask;
class APLTaskRemote;

// Actions of the profiler control (request 1060), and the engine's
// profiler status words (request 1059) of a profile being taken.
inline constexpr int PROFILE_ACTION_STOP = 0;
inline constexpr int PROFILE_ACTION_START = 1;
inline constexpr int PROFILE_ACTION_PAUSE = 2;
inline constexpr int PROFILE_STATUS_STARTED = 1;
inline constexpr int PROFILE_STATUS_RESUMED = 2;
inline constexpr int PROFILE_STATUS_ABORTED = 4;
inline bool ProfilingOn(int status) { return status == PROFILE_STATUS_STARTED || status == PROFILE_STATUS_RESUMED; }

// A watch expression (APL code) and the print width of its window.
struct WatchLine {
    std::string expression;
    int32_t width = 0;
};

struct SessionServices {
    // The task's shell and session window, made and shown with the banner
    // (which gives the workspace size the interpreter took, in KB); with
    // `activate` (the user asked for the session) the window takes the
    // keyboard.
    void (*open_session)(APLTask& task, int workspace_kb, bool activate) = nullptr;
    // False when the task has no session window (it was closed): the text
    // is dropped.
    bool (*session_output)(APLTask& task, const QString& text, bool overtype) = nullptr;
    void (*ready_for_input)(APLTask& task) = nullptr;
    void (*name_changed)(APLTask& task) = nullptr;
    void (*error_output)(APLTask& task, bool error) = nullptr;
    // The next typed key (a UTF-16 unit, a carriage return for Enter); 0 on
    // an attention; none when the task has no session window.
    std::optional<int> (*read_key)(APLTask& task) = nullptr;
    // The interpreter's session operations (engine requests 2006, 2007 and
    // 2008): an operation by its number, a caret move to a column and line,
    // and the caret's column and line with the columns and lines shown.
    void (*session_edit)(APLTask& task, int operation) = nullptr;
    void (*move_caret)(APLTask& task, int column, int line) = nullptr;
    std::array<int, 4> (*session_info)(APLTask& task) = nullptr;
    // The session line that holds the caret.
    QString (*read_line)(APLTask& task) = nullptr;
    // The worker's answer to a poll of the interpreter's events that the
    // session window asked for: whether there were events to serve.
    void (*events_polled)(APLTask& task, bool served) = nullptr;
    // The session's echo to the printer (engine request 2022): the code's
    // answer.  On the worker.
    int (*printer_echo)(APLTask& task, int code) = nullptr;
    // The interpreter stopped in a function (`task.stop` tells where and
    // why): the stopped dialog and the debugger decide, and the answer is
    // the interpreter's: 0 stop, 1 stop at the breakpoint or step, 2 run on.
    int (*report_stop)(APLTask& task) = nullptr;
    // At a prompt, before the windows are told of it: the watch expressions
    // to evaluate (APL code), all of them sent as one batch of lines, each
    // with the print width of its window; none when no window watches
    // anything.  Their outputs come back, one text a line run, with the
    // prompt that ends the batch: `watch_outputs` hands them to the windows
    // before the windows are told of the prompt.
    void (*watch_lines)(APLTask& task, std::vector<WatchLine>& lines) = nullptr;
    void (*watch_outputs)(APLTask& task, const std::vector<QString>& outputs) = nullptr;
    // The interpreter's editor request (2010) for a name in host text, with
    // the editor's kind and whether the interpreter waits for the editor to
    // close: the front end's result.  On the worker, which reads the object
    // and, for a waiting interpreter, serves the editor's errands until the
    // window closes.
    int (*open_editor)(APLTask& task, const std::string& name, int kind, bool modal) = nullptr;
    // The quick chart of a value with its options (null for none) under a
    // name (host text), on the GUI thread: 0 or an error number.
    int (*show_chart)(APLTask& task, const uint8_t* value, const uint8_t* options, const std::string& name,
                      int index_origin) = nullptr;
    // The interpreter's profiler requests: the window (no file name) or
    // the report written to the file in a kind (0 summary, 1 detailed).
    // On the worker, which reads the profile; the front end's result.
    int (*profiler)(APLTaskRemote& task, const std::string* file_name, int kind) = nullptr;
};

extern SessionServices session_services;

}  // namespace kovawin
