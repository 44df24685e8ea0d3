// ⎕EA and ⎕EC (see execute_functions.h).
#include "engine/sysfns/execute_functions.h"

#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/immediate.h"
#include "engine/core/names.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_services.h"
#include "engine/sysfns/argument_routines.h"

namespace {

// Pushes the result slot (with `slot_subtag`) and runs the text of the
// call's right argument, which now lies 48 bytes above the stack top.
int run_right_text(ExecuteMode mode, Workspace* ws, uint8_t slot_subtag = 0) {
    push_new_item(0, slot_subtag, 0, ws);
    compact_heap_for_text(ws->stack_top + 48, ws);
    execute_mode(ws) = mode;
    execute_text(ws->stack_top + 48, ws);
    return STATE_FUNCTION_RESULT;
}

// How many runs of transfer-form text from a system command are under way
// in this task, one inside the other.
unsigned& nested_transfer_runs() { return task_part<unsigned>(PART_EXECUTE_FUNCTIONS); }

struct NestedRunCount {
    NestedRunCount() { ++nested_transfer_runs(); }
    ~NestedRunCount() { --nested_transfer_runs(); }
    NestedRunCount(const NestedRunCount&) = delete;
    NestedRunCount& operator=(const NestedRunCount&) = delete;
};

}  // namespace

int quad_ea_dyadic(Workspace* ws) {
    ws->alloc_flags &= uint8_t(~AF_EXECUTE_CONTROLLED);
    return run_right_text(EXECUTE_ALTERNATE, ws);
}

int quad_ec_monadic(Workspace* ws) {
    if (cursor_type(ws, RIGHT_CURSOR_POS) != TYPE_CHAR) domain_error(ws);
    ws->alloc_flags |= AF_EXECUTE_CONTROLLED;
    return run_right_text(EXECUTE_CONTROLLED, ws);
}

int run_text_for_transfer_form(Workspace* ws) {
    ws->alloc_flags |= AF_EXECUTE_CONTROLLED;
    return run_right_text(EXECUTE_CONTROLLED, ws, RESULT_SLOT_TRANSFER_FORM);
}

bool run_transfer_form_text_nested(const std::vector<uint8_t>& text, Workspace* ws) {
    // Each run nests the executor in this one; a text that runs IN again
    // (of its own file, say) would nest without end.  Past the limit the
    // text does not run, and its object is not copied.
    if (nested_transfer_runs() == NESTED_TRANSFER_RUN_LIMIT) return false;
    NestedRunCount counted;
    // The caller's lookahead waits on the stack, under the call's three
    // items: the placeholder, the function and the text.
    push_item(RESULT_REGISTER_POS, ws);
    ws->result_register = StackItem{};
    uint64_t parked = ws->stack_top;
    uint64_t si = ws->si_top;
    uint32_t tokens = ws->tokens_read;
    uint32_t position = ws->token_position;
    uint16_t executing = ws->state_flags & SF_EXECUTING;
    // The output an enclosing ⍎ of the command is capturing: an error in
    // the text, though kept as its outcome, ends the capture on its way.
    const TaskServices& task = task_services();
    const uint8_t* held = nullptr;
    size_t held_length = 0;
    bool capturing = task.captured_output(task.task, held, held_length);
    std::vector<uint8_t> captured;
    if (capturing) captured.assign(held, held + held_length);
    push_character_vector(text.data(), text.size(), ws);
    push_new_item(0, 0, 0, ws);
    push_new_item(0, 0, 0, ws);
    uint64_t call_top = ws->stack_top;
    // The end of the text finds this tag in the register its frame gives
    // back, and leaves the executor instead of returning to a caller.
    ws->result_register.tag = TAG_NESTED_RUN;
    int state = STATE_DONE;
    try {
        ws->alloc_flags |= AF_EXECUTE_CONTROLLED;
        push_new_item(0, RESULT_SLOT_TRANSFER_FORM, 0, ws);
        compact_heap_for_text(ws->stack_top + 48, ws);
        execute_mode(ws) = EXECUTE_CONTROLLED;
        execute_text_nested(ws->stack_top + 48, ws);
        if (ws->aux_flags & AUX_LINE_WAITING) state = STATE_FUNCTION_RESULT;
    } catch (const ExecutorJump& jump) {
        state = jump.value - 1;
    }
    if (state != STATE_DONE) run_executor_from(state, ws);
    // A text that cleared the state indicator (a command it executed), or
    // an error that could not be kept as its outcome, abandoned the line
    // that ran the command: nothing is left to come back to.
    if (ws->si_top != si || ws->stack_top != call_top - 16 || ws->result_register.tag != TAG_NESTED_RUN)
        throw ExecutorJump{JUMP_LINE_FINISHED};
    if (capturing && !task.captured_output(task.task, held, held_length)) {
        task.start_output_capture(task.task);
        for (uint8_t c : captured) task.send_char(task.task, c);
    }
    ws->state_flags |= executing;
    ws->tokens_read = tokens;
    ws->token_position = position;
    bool made = array_element_count(ws, item_value_block(ws->stack_top, ws)) != 0;
    drop_items(4, ws);
    ws->result_register = StackItem{};
    if (ws->stack_top == parked) pop_into_result(ws);
    return made;
}
