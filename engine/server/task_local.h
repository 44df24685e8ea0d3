// The task operations that concern the task's own workspace: its memory,
// its size and name, its state and print width, and what the front end's
// tools read of it (names, definitions, values, stop flags).
//
// Invariants:
// - The workspace memory is chosen once (set_ws_size) and may be replaced
//   at a new size (allocate_workspace); `workspace_size` counts it with
//   WORKSPACE_SLACK bytes, so get_ws_size answers -WORKSPACE_SLACK while
//   there is none.
// - `ws` is null until the session starts in the memory; from then on the
//   interpreter may replace the memory, and the memory the task owns is the
//   one `ws` names.
// - The front end names symbol entries by byte offsets; every offset it
//   gives is checked against the symbol table before anything is read
//   through it, and nothing it asks for changes the workspace but the stop
//   flags of a function's lines and the definitions made from its editors'
//   texts (task_definitions.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/workspace.h"
#include "engine/server/task.h"
#include "engine/workspace/clear_workspace.h"

inline constexpr uint64_t WORKSPACE_SLACK = 10000;
// set_ws_size tries sizes while they are at least this; allocate_workspace
// while they are at least SMALLEST_REALLOCATION.
inline constexpr uint64_t SMALLEST_WS_SIZE = 51201;
inline constexpr uint64_t SMALLEST_REALLOCATION = 51200;
inline constexpr int MAX_PATH_LENGTH = 260;
// The identification of a clear workspace.
inline constexpr const char* CLEAR_WORKSPACE_NAME = "CLEAR WS";
// The largest value block the front end is given, in place or as a copy.
inline constexpr uint64_t REPLY_VALUE_LIMIT = 10485760;
// The exit status of a session ended for want of workspace memory.
inline constexpr int END_STATUS_NO_MEMORY = 1;

using WorkspaceAllocator = Workspace* (*)(uint64_t size);

struct WorkspaceMemory {
    Workspace* memory = nullptr;
    uint64_t size = 0;  // without the slack
};

// Workspace memory of `size` bytes and the slack, from `allocate`; after
// each failure three quarters of the size, rounded down to whole
// kilobytes, while the size stays at least `smallest`.  Null and 0 when no
// size could be had.
WorkspaceMemory obtain_workspace_memory(uint64_t size, uint64_t smallest, WorkspaceAllocator allocate);

class APLTaskLocal : public EngineTask {
public:
    APLTaskLocal();
    ~APLTaskLocal();

    // Only while there is no workspace memory.
    void set_ws_size(double bytes);
    // Replaces the memory by one of `bytes` (whole kilobytes) or the
    // largest smaller size that can be had, keeping the task area; answers
    // the size obtained.  Ends the session when no size can be had.
    int64_t allocate_workspace(int64_t bytes);
    double get_ws_size();
    // The workspace's name without its folders and ".aws", as host text.
    std::string get_workspace_name();
    int get_state();
    int get_print_width();
    // Widths outside the session's range are ignored.
    void set_print_width(int width);
    void set_step_mode(int mode);
    int get_max_path();

    // The workspace's contents for the front end (requests 1005-1066),
    // served to it by the request table (request_dispatch.h).
    // Symbol entries are named by their byte offsets from the workspace
    // base; 0 names none.  Every operation reads without raising an
    // interpreter error, and the ones that need a workspace answer as for
    // an empty one while there is none.
    bool ws_not_clear();
    int get_index_origin();
    // Three characters: date-form digit, time-form digit, order flag.
    std::string get_time_format();
    NameCount count_names(int name_class);
    // Rows of `width` characters (APL code), one name of the class each,
    // blank-padded and sorted.
    std::string get_text_block(int name_class, int rows, int width);
    // The definition text of a name (APL code, lines ended by carriage
    // returns) and its last-change stamp; the kind (0 function, 1 character
    // matrix, -1 error; 0 with no text for an undefined name).  A locked
    // function's only with `allow_locked`.
    DefinitionText lookup_name(const char* name, bool allow_locked);
    // Defines from text in the APL code, lines separated by carriage
    // returns or line feeds: mode 0 or 3 a function (the fix rules of ⎕FX),
    // mode 1 a character matrix named `name`.  0, or a code: DEFN ERROR
    // (with the line at fault, the header being 0) for a text that does not
    // fix or while a definition is open, LENGTH ERROR for an empty text, WS
    // FULL, SYNTAX ERROR for a matrix without rows, 12 for another mode or
    // a name that cannot be taken.
    DefineResult define_from_text(const char* text, int mode, const char* name);
    // Fixes a function from an array block (a character matrix, a vector
    // with line ends or a vector of lines): 0, DEFN ERROR, or FILE I/O ERROR
    // when the array holds no such text.
    int fix_definition(const char* name, uint8_t* text, int flags);
    // Makes the array block at `block` (within `room` bytes) the value of
    // the variable named (host text), a new name or one that is a variable:
    // 0; DEFN ERROR while a definition is open; DOMAIN ERROR for a name that
    // cannot be taken or a block holding object references; WS FULL when
    // the value does not fit.
    int set_value(const char* name, uint8_t* block, uint64_t room);
    // Makes the array block the value of a member: with `object` 0, of the
    // member a dotted name names (a class's own field, declared when the
    // class has none of that name, or a field of the instance the name
    // before the last point holds); otherwise of the field of instance
    // `object` named after the name's last point.  The codes of set_value,
    // and VALUE ERROR for a missing class, instance or field.
    int set_member_value(const char* name, int64_t object, uint8_t* block, uint64_t room);
    int get_symbol_count();
    void reset_iteration();
    uint32_t next_item();
    uint32_t find_name(const char* name);
    std::string get_item_name(uint32_t entry);
    int get_item_class(uint32_t entry);
    int get_item_flags(uint32_t entry);
    bool can_chart_item(uint32_t entry);
    bool is_editable(uint32_t entry);
    bool has_latent_expression();
    TaskResult<std::vector<int32_t>> get_stop_lines(const char* name, int max);
    // The stopped lines among the max - 1 lines from line `first`: one
    // piece of a function of any length.
    TaskResult<std::vector<int32_t>> get_stop_lines_from(const char* name, int first, int max);
    int set_stop_line(const char* name, int line, bool on);
    bool no_current_line();
    std::optional<std::string> get_item_text(uint32_t entry);
    // The state-indicator listing (APL code, lines ended by carriage
    // returns): at most `levels` levels (all for 0 or less), with the local
    // names (`names`) or each level's line (`lines`); none when it does not
    // fit the free workspace (an empty text is an empty state indicator).
    std::optional<std::string> get_si_text(int levels, int names, int lines);
    // Values: a copy with its error code (no copy unless the code is 0), or
    // the block in place.
    TaskResult<std::unique_ptr<uint8_t[]>> get_value(uint32_t entry);
    TaskResult<std::unique_ptr<uint8_t[]>> get_value_by_name(const char* name);
    uint8_t* get_value_plain(uint32_t entry);
    // The session's display of a variable named (host text) as a character
    // matrix of at most `rows` rows of `columns` characters, built outside
    // the workspace, with its error code: VALUE ERROR for a name without a
    // value, DOMAIN ERROR for a name that is not a variable, WS FULL when
    // the display does not fit.
    TaskResult<std::unique_ptr<uint8_t[]>> get_value_display(const char* name, int rows, int columns);
    uint8_t* get_value_by_name_plain(const char* name);
    // The value of a stored system variable named with its quad, built
    // outside the workspace; valid until the next call.  Null for other
    // names.
    uint8_t* get_ws_settings(const char* system_name);
    uint32_t get_value_type(uint32_t entry);
    TaskResult<ChangeStamp> get_timestamp(const char* name);
    // Whether lines of functions fixed from text keep their typed text;
    // nothing without workspace memory.
    void set_retain_white_space(int flag);
    // The loaded R bridge's pending events served; true when there is an
    // R bridge to ask.
    bool poll_r_events();

    Workspace* workspace_memory = nullptr;
    uint64_t workspace_size = 0;
    // The time-format field of the session (bits 0-6 the time form, bit 7
    // date before time, bits 8-15 the date form), set at session start.
    uint16_t time_format = 0;
    uint32_t iteration_cursor = 0;

protected:
    Workspace* owned_memory() const { return ws ? ws : workspace_memory; }

private:
    // The symbol entry (offset from the base) of a name in host text, 0
    // when there is none or no workspace.
    uint32_t entry_of_name(const char* name);
    // The definition whose stops a name sets: a defined function, or a
    // class's own method named "Class.method"; 0 when none, `missing` when
    // the name has no entry or the class no such method.
    uint64_t stop_definition(const char* name, bool& missing);

    std::vector<uint8_t> settings_value_;
};

// Starts the session in the task's workspace memory: a fresh task area,
// the memory made the workspace, then the session's clear workspace (or
// the start workspace's silent start) and immediate execution.  Never
// returns.
[[noreturn]] void init_task_workspace(APLTaskLocal& task, StartWorkspace start);
