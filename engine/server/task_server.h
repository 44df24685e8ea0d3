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

#include "engine/server/link.h"
#include "engine/server/task_local.h"

inline constexpr uint32_t SERVER_IMAGE_NUMBER = 70700000;
inline constexpr size_t CLIENT_LIBRARY_COUNT = 10;
// The host error number that tells the file layer to fetch the front end's
// text of its last error (2038).
inline constexpr int32_t HOST_ERROR_FRONT_END = -2;
inline constexpr int32_t HOST_ERROR_TEXT_GIVEN = -1;

// What the front end tells of itself at session start (2001).
struct ClientFolders {
    std::array<std::string, CLIENT_LIBRARY_COUNT> libraries;
    std::string documents;
    char separator = 0;
    std::string platform;
};

// The stop or breakpoint that the next 2021 reports.
struct StopReport {
    uint32_t entry = 0;              // symbol entry of the stopped function, 0 none
    int32_t line = 0;
    int32_t kind = 0;                // 0 a stop flag, 1 a step, 2 an error
    const uint8_t* message = nullptr;  // the error's message array (kind 2)
    std::string name;                // the function's name, APL code
};

// Thrown where a task process would end, when the interpreter runs inside
// its host's process: the host's call that started the session returns.
struct SessionLeft {
    int code;
};

class APLTaskServer : public APLTaskLocal {
public:
    // Also starts the process's poll timer.
    APLTaskServer();

    // Starts the interpreter in the workspace memory and never returns;
    // without workspace memory, reports the shortage and ends the session.
    [[noreturn]] int start_session(const char* workspace) override;
    int is_server_task() override;
    // An attention that has come over the link, without waiting.
    bool check_attention() override;

    // Session output and input lines (session_io.cpp).
    int send_output(const uint8_t* text, size_t length, int flag) override;
    bool read_line(std::vector<uint8_t>& line, uint32_t& flags) override;
    int put_session_char(int c) override;
    // An attention that came before the engine asks for a line is not one
    // for the line: it is dropped first.  One that comes while the engine
    // waits, or with the line, drops the line (-1).
    int read_input_line(const uint8_t*& line) override;
    // 2013, only when `flag` differs from the last one sent.
    void set_task_flag(int flag);

    // Engine requests (engine_requests.cpp).
    int read_key() override;
    const char* read_text(size_t& length) override;
    int session_edit_line() override;
    int set_session_caret() override;
    void get_session_info() override;
    int report_stop() override;
    void set_workspace_name() override;
    // 2009 only when the workspace's name differs from the one the front
    // end was last told (a clear workspace replacing a named one).
    void tell_workspace_name_if_changed();
    void open_editor() override;
    int show_chart() override;
    void show_profiler() override;
    void save_profile() override;
    // Once only: flushes, switches printing off (2022), tells the front end
    // (2000) and leaves the session with `code`.  A task whose session never
    // started leaves without a word to the front end.
    [[noreturn]] void end_session(int code) override;
    // A task process leaves the process; in callback mode the session is
    // left by throwing SessionLeft back to the host's call.
    [[noreturn]] void leave_session(int code);
    int gui_get_property() override;
    int gui_set_property() override;
    void open_pending_window() override;
    int print(int on);
    // Serves the front end's requests until one of `code` arrives; its int
    // becomes the request result, and it is answered.
    void wait_for_request(uint16_t code);

    FrontEndLink link;
    uint8_t is_local = 0;  // the front end runs on this machine
    uint8_t session_started = 0;
    uint8_t last_task_flag = 0;
    int32_t host_error_number = 0;
    ClientFolders client_folders;
    // Arguments of 2007, 2011, 2016, 2017 and 2021, and the answer of 2008.
    int32_t caret_column = 0;
    int32_t caret_line = 0;
    const uint8_t* chart_data = nullptr;
    const uint8_t* chart_second = nullptr;
    int32_t chart_index_origin = 0;
    std::string gui_object;
    std::string gui_property;
    std::string gui_operation;
    uint8_t* gui_result = nullptr;
    uint64_t gui_result_room = 0;
    std::array<int32_t, 4> session_info{};
    StopReport stop_report;
    // The workspace name the front end was last told (a session starts in a
    // clear workspace, which the front end assumes).
    std::string told_workspace_name = CLEAR_WORKSPACE_NAME;
};
