// Error signalling and unwinding.
//
// No routine returns an error code upward.  A routine that detects an error
// stores the error's event type and calls one signalling routine with an
// ErrorCode; that routine records the error, unwinds, prints the report and
// re-enters the executor's restart point by throwing ExecutorJump carrying
// (state + 1), as a long jump would.  Internal inconsistencies go through
// system_error_at, which dumps and clears the workspace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/error_codes.h"
#include "engine/runtime/task_state.h"
#include "engine/runtime/workspace.h"

inline constexpr uint32_t ERROR_CODE_LIMIT = 132;

// The message text of an ErrorCode (UTF-8; null for 0 and unknown codes)
// and its error number (15 for codes at or above 132).
const char* error_message(uint32_t code);
int32_t error_event_number(uint32_t code);

// Thrown to re-enter the executor's restart point; `value` is the state
// number + 1, as the executor's long-jump protocol has it.
struct ExecutorJump {
    int value;
};

// Thrown when an error is trapped by the execute-alternate, once the failed
// text is unwound: the executor's restart point starts the alternate (and
// then resumes as after a completed trap), so that alternates failing in
// turn never nest on the machine stack.
struct AlternateJump {};

// Thrown to the task's own restart point (the interpreter is reset and the
// task serves requests again).
struct TaskRestart {};

// Long-jump values.
inline constexpr int JUMP_LINE_FINISHED = 19;  // resume in state 18
inline constexpr int JUMP_TRAP_LINE = 13;      // continue at line_number + 1
inline constexpr int JUMP_TRAP_DONE = 3;       // an execute trap has completed

// The event type an error is raised with: its class and subclass tell errors
// with the same message apart, and the error-handling system variables
// report them.
struct EventType {
    uint16_t event_class;
    uint16_t event_subclass;
};
inline constexpr EventType EVENT_NONE{0, 0};
inline constexpr EventType EVENT_RAISED_BY_CODE{0, 1};      // raised by code with its own message; file errors
inline constexpr EventType EVENT_DEFINITION{0, 2};          // DEFN ERROR while a definition is read
inline constexpr EventType EVENT_INTERRUPT{1, 1};
inline constexpr EventType EVENT_WS_FULL{1, 3};
inline constexpr EventType EVENT_SYMBOL_TABLE_FULL{1, 4};
inline constexpr EventType EVENT_LIMIT_SIZE{1, 8};          // rank above 63, a length beyond 32 bits
inline constexpr EventType EVENT_LIMIT_DEPTH{1, 10};        // nesting depth exhausted
inline constexpr EventType EVENT_LIMIT_USE_COUNT{1, 13};    // the use count of a symbol is full
inline constexpr EventType EVENT_SYNTAX_MISSING_ARGUMENT{2, 1};  // a function with nothing to its right
inline constexpr EventType EVENT_SYNTAX_MISPLACED{2, 2};    // an item where the statement allows none
inline constexpr EventType EVENT_SYNTAX_INVALID_ITEM{2, 3}; // a token or target that cannot stand there
inline constexpr EventType EVENT_SYNTAX_WRONG_KIND{2, 4};   // a name or value of the wrong kind for its use
inline constexpr EventType EVENT_NONCE{2, 4};
inline constexpr EventType EVENT_STRUCTURED_CONTROL{2, 10};
inline constexpr EventType EVENT_NAME_WITHOUT_VALUE{3, 1};
inline constexpr EventType EVENT_ITEM_WITHOUT_VALUE{3, 2};
inline constexpr EventType EVENT_VALENCE{5, 1};
inline constexpr EventType EVENT_RANK{5, 2};
inline constexpr EventType EVENT_LENGTH{5, 3};
inline constexpr EventType EVENT_DOMAIN{5, 4};
inline constexpr EventType EVENT_INDEX{5, 5};
inline constexpr EventType EVENT_AXIS{5, 6};

inline void set_event(Workspace* ws, EventType event) {
    ws->event_class = event.event_class;
    ws->event_subclass = event.event_subclass;
}

// The task state's statements_started is counted by the executor; the
// error-trap path compares it across a trap to see whether the trap line
// got anywhere.  Its requests_in_service counts the front end's requests
// being served; the request that runs the session itself sets it back to 0
// while it runs.

// Thrown in place of an error's handling while the task serves a request of
// the front end (requests_in_service above 0): the request is answered with
// the error's code, and the session's traps, state indicator and report
// are left as they were.  An interrupt taken then comes as ERR_INTERRUPT.
struct RequestError {
    uint32_t code;
};

// Raisers: each stores its event type and signals; none returns.
[[noreturn]] void ws_full_error(Workspace* ws);
[[noreturn]] void syntax_error_missing_argument(Workspace* ws);
[[noreturn]] void syntax_error_misplaced(Workspace* ws);
[[noreturn]] void syntax_error_invalid_item(Workspace* ws);
[[noreturn]] void syntax_error_wrong_kind(Workspace* ws);
[[noreturn]] void domain_error(Workspace* ws);
[[noreturn]] void rank_error(Workspace* ws);
[[noreturn]] void length_error(Workspace* ws);
[[noreturn]] void nonce_error(Workspace* ws);
[[noreturn]] void value_error(Workspace* ws);
[[noreturn]] void index_error(Workspace* ws);
[[noreturn]] void valence_error(Workspace* ws);
[[noreturn]] void axis_error(Workspace* ws);
[[noreturn]] void system_limit_error_8(Workspace* ws);
[[noreturn]] void system_limit_error_10(Workspace* ws);
[[noreturn]] void symbol_table_full_error(Workspace* ws);
[[noreturn]] void structured_control_error(Workspace* ws);

// Raises `code` with the event type given.
[[noreturn]] void raise_with_event(uint32_t code, EventType event, Workspace* ws);

// Records the error and enters handle_error.
[[noreturn]] void signal_error(uint32_t code, Workspace* ws);

// A routine that a signalled error runs before it unwinds, so that a unit
// above this layer can forget work of its own the error abandons (a
// selective assignment in progress).  A unit adds its routine once, when
// the program starts; adding the same routine again changes nothing.
using ErrorCleanup = void (*)(Workspace* ws);
void add_error_cleanup(ErrorCleanup cleanup);

// The routines of the layers above through which the unwinder prints the
// report and leaves what an error abandons: the executor installs them
// once, when the program starts, so that this layer names nothing above it.
struct ErrorRoutines {
    // Session output: APL character codes, UTF-8 host text, line ends.
    void (*print_chars)(const uint8_t* text, size_t count, Workspace* ws);
    void (*print_utf8)(std::string_view text, Workspace* ws);
    void (*print_newline)(Workspace* ws);
    void (*end_line_if_started)(Workspace* ws);
    // Lists the line in hand for the report and sets the caret column;
    // false when there is none.
    bool (*list_current_line)(Workspace* ws);
    // ⎕EA or ⎕EC takes the error in its text; does not return.
    void (*execute_trap)(Workspace* ws);
    // Leaves one level of executed text; leaves all of it, suspending the
    // function that executed it.
    void (*leave_executed_text_level)(Workspace* ws);
    void (*unwind_executed_text)(Workspace* ws);
    // The handling line of the innermost :Try (negative when it cannot
    // take the error, after giving back the trap word it saved).
    int32_t (*find_try_handler)(Workspace* ws);
    // Leaves the running defined function for its caller.
    void (*return_from_function)(Workspace* ws);
    bool (*running_function_locked)(Workspace* ws);
    bool (*state_indicator_empty)(Workspace* ws);
    // Polls for an attention; may raise INTERRUPT.
    void (*check_interrupt)(Workspace* ws);
    // Tells the front end's debugger of the error when it suspends a
    // function (the report is the error-information block): true when the
    // debugger took it, so that the session does not show the report.
    bool (*debugger_took_error)(Workspace* ws);
    // Whether the running line stands at its first statement.
    bool (*at_first_statement)(Workspace* ws);
    // Asks evaluated input again; its state number.
    int (*evaluated_input_loop)(Workspace* ws);
    // Workspace files: a stream left open, the dump of a system error.
    void (*close_open_stream)(Workspace* ws);
    void (*write_workspace_dump)(Workspace* ws);
    // Clears the workspace after a system error; does not return.
    void (*clear_workspace)(Workspace* ws);
};
void install_error_routines(const ErrorRoutines& routines);

// The code that stands for an error without a standard message (an error
// number of 0 or less, or an event type that has no error number).
inline constexpr uint32_t ERR_NO_STANDARD_MESSAGE = uint32_t(-4);

// The same with the error number recorded as given and, when `message` is
// not null, the caller's own message (APL character codes) in place of the
// standard one.
[[noreturn]] void signal_numbered_error(uint32_t code, int32_t error_number, uint32_t message_length,
                                        const uint8_t* message, Workspace* ws);

// Leaves the running defined function, with the line in hand, so that an
// error raised next is reported in its caller; nothing is left in immediate
// execution, in executed text, or when a :Try of the function is in force
// (it takes the error).  True when the function was left.
bool leave_function_for_caller(Workspace* ws);

// Unwinds, traps or reports; `message`/`message_length` is a caller's own
// message (APL character codes) used when aux_flags bit 1 is set.
[[noreturn]] void handle_error(uint32_t code, uint32_t message_length, uint32_t first_code,
                               const uint8_t* message, Workspace* ws);

// Prints `text` (UTF-8) on a line of its own, then raises `code`.
[[noreturn]] void raise_error_with_detail(uint32_t code, const char* text, Workspace* ws);

// Prints a NUL-terminated message (UTF-8) on a line of its own unless a trap
// is in force.
void print_message_text(const char* text, Workspace* ws);

// Prints the message of `code` on a line of its own.
void print_error_message(uint32_t code, Workspace* ws);

// Prints "INCORRECT COMMAND"; result 0.
int cmd_incorrect_command(Workspace* ws);

// Frees the error-information block; returns its old offset.
uint64_t clear_error_info(Workspace* ws);

// Abandons the line in hand and returns to immediate execution.
[[noreturn]] void abandon_to_immediate(Workspace* ws);

// Recovery while a workspace is being read in or a transfer file written.
[[noreturn]] void reset_execution_state(uint32_t code, Workspace* ws);

// Internal inconsistency in source unit `unit` at `line`: prints
// "SYSTEM ERROR" and the location, writes a dump, clears the workspace.
[[noreturn]] void system_error_at(const char* unit, int line, Workspace* ws);
