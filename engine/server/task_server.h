// The task of a task process: the workspace operations of APLTaskLocal,
// served to one front end over the task's link, the start of the session
// the front end asks for, and the interpreter's needs of the front end,
// each sent as an engine request (engine_requests.h, session_io.h).
//
// One exists per task process; it is made before the first message is read
// and never destroyed (the process ends by leaving).  Inside a front end's
// process (in_process.h) the one task's link is in callback mode.  Its link is the
// process's only connection to its front end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/server/link.h"
#include "engine/server/task_local.h"
#include "engine/workspace/front_end_files.h"

inline constexpr uint32_t SERVER_IMAGE_NUMBER = 70700000;
inline constexpr size_t CLIENT_LIBRARY_COUNT = 10;
// The host error number of a failure whose text the front end gave with it
// (HOST_ERROR_FRONT_END, front_end_files.h: its text is still to fetch).
inline constexpr int32_t HOST_ERROR_TEXT_GIVEN = -1;

// What the front end tells of itself at session start (2001).
struct ClientFolders {
    std::array<std::string, CLIENT_LIBRARY_COUNT> libraries;
    std::string documents;
    char separator = 0;
    std::string platform;
};

// Thrown where a task process would end, when the interpreter runs inside
// its host's process: the host's call that started the session returns.
struct SessionLeft {
    int code;
};

class APLTaskServer : public APLTaskLocal, public FrontEndTools {
public:
    // Also starts the process's poll timer.
    APLTaskServer();

    // Starts the interpreter in the workspace memory and never returns;
    // without workspace memory, reports the shortage and ends the session.
    [[noreturn]] void start_session(const char* workspace);
    // An attention that has come over the link, without waiting.
    bool check_attention() override;

    // Session output and input lines (session_io.cpp).
    int send_output(const uint8_t* text, size_t length, int flag) override;
    bool read_line(std::vector<uint8_t>& line, uint32_t& flags) override;
    bool next_batch_line(std::vector<uint8_t>& line, int& width);
    // The print width a line sent with its own width runs at
    // (INPUT_LINE_WIDTHS), and the session's back when it has run.
    void use_line_width(int width);
    void restore_session_width();
    int put_session_char(int c) override;
    // An attention that came before the engine asks for a line is not one
    // for the line: it is dropped first.  One that comes while the engine
    // waits, or with the line, drops the line (-1).
    std::optional<std::vector<uint8_t>> read_input_line() override;
    // 2013, only when `flag` differs from the last one sent.
    void set_task_flag(int flag);

    // Engine requests (engine_requests.cpp).
    int read_key() override;
    // Valid until the next message on the link.
    std::string read_text() override;
    int session_edit_line(int action) override;
    int set_session_caret(int column, int line) override;
    SessionInfo get_session_info() override;
    int report_stop(const StopRequest& stop) override;
    void set_workspace_name() override;
    // 2009 only when the workspace's name differs from the one the front
    // end was last told (a clear workspace replacing a named one).
    void tell_workspace_name_if_changed();
    // The editor's and the profiler's answers come as completion codes.
    int open_editor(const EditorRequest& editor) override;
    int show_chart(const ChartRequest& chart) override;
    int show_profiler() override;
    int save_profile(const ProfileSaveRequest& save) override;
    // Once only: flushes, switches printing off (2022), tells the front end
    // (2000) and leaves the session with `code`.  A task whose session never
    // started leaves without a word to the front end.
    [[noreturn]] void end_session(int code) override;
    // A task process leaves the process; in callback mode the session is
    // left by throwing SessionLeft back to the host's call.
    [[noreturn]] void leave_session(int code);
    int gui_get_property(const GuiGetRequest& request) override;
    int gui_set_property(const GuiSetRequest& request) override;
    void open_pending_window() override;
    int print(int on);
    // Serves the front end's requests until one of `code` arrives; its int
    // is answered, kept as the completion code and returned.
    int wait_for_request(uint16_t code);

    FrontEndLink link;
    uint8_t is_local = 0;  // the front end runs on this machine
    uint8_t session_started = 0;
    uint8_t last_task_flag = 0;
    int32_t host_error_number = 0;
    ClientFolders client_folders;
    // The last completion code (1037, 1064) or engine request answer.
    int32_t request_result = 0;
    // The frame position of the stop last reported (2021), against which
    // the step modes weigh a step's level.
    uint64_t last_report_frame = 0;
    // The workspace name the front end was last told (a session starts in a
    // clear workspace, which the front end assumes).
    std::string told_workspace_name = CLEAR_WORKSPACE_NAME;
    // A batch of input lines (INPUT_LINE_BATCH) being run: the lines still
    // to run, and the session output of each line run so far, which goes
    // back with the next ready-for-input instead of to the session.
    bool batch_running = false;
    std::vector<std::vector<uint8_t>> batch_lines;
    std::vector<int> batch_widths;
    size_t batch_next = 0;
    std::vector<std::string> batch_output;
    size_t batch_output_bytes = 0;
    // While a line runs at its own width: that width, and the session's
    // width to come back to (a width the session window asks for meanwhile
    // is kept for then).  0 when the line runs at the session's.
    int line_width = 0;
    int session_width = 0;
};
