// ⎕EA and ⎕EC (see execute_functions.h).
#include "engine/sysfns/execute_functions.h"

#include "engine/core/arrays.h"
#include "engine/core/errors.h"
#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/heap.h"
#include "engine/core/stack.h"
#include "engine/primitives/element_cursor.h"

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
