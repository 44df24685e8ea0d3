// The immediate-execution loop and its queued line.
//
// Invariants:
// - A line is executed only after the tokeniser has left a LineRecord in
//   `line_under_construction` (result 4).
// - Every jump back to the executor's restart point carries (state + 1) and
//   is resumed in that state; execution ends only in state 18.
#include "engine/core/immediate.h"

#include <vector>

#include "engine/core/definition.h"
#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/number_text.h"
#include "engine/core/object_hooks.h"
#include "engine/core/session_output.h"
#include "engine/core/tokeniser.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap_stress.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"

namespace {

// The loop's own result for a line whose tokenising was abandoned.
constexpr int TOKENISE_ABANDONED = 12;

// Task-area words set while the loop waits for a line.
constexpr uint16_t INTERPRETER_PROMPTING = 2;
constexpr uint16_t PROMPT_SESSION = 2;

// The task's line queued for immediate execution.
std::vector<uint8_t>& queued_line() { return task_part<std::vector<uint8_t>>(PART_IMMEDIATE); }

// The definition editor's line prompt: the number of the line being
// defined in brackets, and a blank.
void print_definition_prompt(Workspace* ws) {
    print_bracketed_line_number(definition_line_number(ws), ws);
    print_blank(ws);
}

// In the class-definition mode: "{", the class's name, "}:" on a line.
void print_class_prompt(Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH];
    unsigned n = symbol_name(token_position(ws_load<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS)), name, MAX_NAME_LENGTH, ws);
    std::vector<uint8_t> text{token_character(TOKEN_LEFT_BRACE)};
    text.insert(text.end(), name, name + n);
    text.push_back(token_character(TOKEN_RIGHT_BRACE));
    text.push_back(APL_COLON);
    print_chars(text.data(), text.size(), ws);
    print_newline(ws);
}

void prompt(Workspace* ws) {
    if (auto hook = task_state().profile_hook) hook(PROFILE_PROMPT, ws);
    if (class_being_defined(ws) && !(ws->state_flags & SF_DEFINING) && trap_word(ws) == 0) print_class_prompt(ws);
    TaskArea& area = task_area(ws);
    area.interpreter_state_word = INTERPRETER_PROMPTING;
    area.prompt_word = PROMPT_SESSION;
    if (ws->state_flags & SF_DEFINING)
        print_definition_prompt(ws);
    else
        print_prompt(ws);
}

// Reads the next session line; false when none came (an interrupt).  A
// non-zero flag word from the front end asks for the line to be stepped
// into; the read sets the step byte.
//
// An interrupt counted while the last line ran, and never acted on because
// the line was let finish, is spent with that line: it must not stop a
// later line the user types.
bool read_session_line(std::vector<uint8_t>& line, Workspace* ws) {
    task_area(ws).pending_interrupts = 0;
    return host_routines.read_input_with_keying_time(line, ws) == LINE_READ;
}


}  // namespace

void run_line_record(Workspace* ws) { run_executor_from(STATE_START_LINE, ws); }

void run_executor_from(int state, Workspace* ws) {
    bool alternate = false;
    for (;;) {
        try {
            if (alternate) {
                alternate = false;
                run_alternate(ws);
                state = JUMP_TRAP_DONE - 1;
            }
            execute(state, ws);
            return;
        } catch (const ExecutorJump& jump) {
            state = jump.value - 1;
        } catch (const AlternateJump&) {
            alternate = true;
        }
    }
}

void queue_immediate_line(const uint8_t* text, size_t length) { queued_line().assign(text, text + length); }

void immediate_execution_loop(Workspace* ws) {
    // The heap's failing stress modes count the allocations of the lines
    // the session runs.
    HeapStressArmed armed;
    int last = TOKENISE_NOTHING;
    std::vector<uint8_t> line;
    for (;;) {
        if (std::vector<uint8_t>& queued = queued_line(); !queued.empty()) {
            line.swap(queued);
            queued.clear();
        } else {
            if (last != TOKENISE_READ_NEXT) prompt(ws);
            ws->step_mode = 0;
            if (!read_session_line(line, ws)) {
                print_newline(ws);
                continue;
            }
        }
        ws->column = 0;
        try {
            last = tokenise_typed_line(line.data(), line.size(), ws);
        } catch (const TokeniserJump&) {
            last = TOKENISE_ABANDONED;
            continue;
        } catch (const ExecutorJump&) {
            last = TOKENISE_ABANDONED;
            continue;
        }
        if (last == TOKENISE_READY) run_line_record(ws);
        if (object_routines.line_ended) object_routines.line_ended(ws);
    }
}
