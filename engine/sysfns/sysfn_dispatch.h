// The named-function dispatch: what the executor does with a name in
// function position (item classes 8 and 13) used without arguments, with a
// right argument or with two.  A defined function is handed to the call
// machinery (calls.h); a system name is checked against its flag byte and
// looked up in the code table of its valence, whose code names the
// operation, or the error the name gives with that valence.
//
// Invariants:
// - The dispatchers leave the operand stack as the primitive dispatch does:
//   a monadic or dyadic system function's result is pushed above three call
//   items (an empty item, the function and the argument; or the left
//   argument, the function and the right argument) and state 2 follows; a
//   niladic value ends in the result register with state 10.
// - Errors raised by a dispatcher are reported at the function's token.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/system_names.h"
#include "engine/runtime/workspace.h"

// Codes of the three code tables that name no operation.
inline constexpr uint16_t SYSFN_NO_SUCH_VALENCE = 4608;  // NONCE ERROR
inline constexpr uint16_t SYSFN_WRONG_VALENCE = 4612;    // VALENCE ERROR

// The codes of each system name, by index: niladic, monadic and dyadic use.
struct SystemFunctionCodes {
    uint16_t niladic;
    uint16_t monadic;
    uint16_t dyadic;
};
extern const SystemFunctionCodes system_function_codes[SYSTEM_NAME_COUNT];

// Recorded by a dispatcher before it runs a handler, for handlers that
// serve several names or both valences: the name's code field (4 × its
// index) and the valence (1 monadic, 0 dyadic or niladic).
inline uint16_t& current_system_function(Workspace* ws) { return ws_ref<uint16_t>(ws, SYSFN_CODE_FIELD_POS); }
inline uint8_t& system_function_valence(Workspace* ws) { return ws_ref<uint8_t>(ws, SYSFN_VALENCE_POS); }

// A system function's handler by the code that names its operation; it
// returns the executor's next state.
struct SystemFunctionHandler {
    uint16_t code;
    int (*run)(Workspace* ws);
};

// The handlers of the system functions a layer above serves (files,
// objects and the like), installed by that layer as the program starts;
// a list installed again is taken once.
void install_system_function_handlers(const SystemFunctionHandler* first, size_t count);
template <size_t N>
void install_system_function_handlers(const SystemFunctionHandler (&handlers)[N]) {
    install_system_function_handlers(handlers, N);
}

// The system function of the function item at `function` run, its call's
// items in place (see core/calls.h): without an argument, its value
// replacing the call's items in the result register; with the argument
// item at `argument`; with the argument items at `left` and `right`.  Each
// returns the executor's next state.
int sysfn_run_niladic(uint64_t function, Workspace* ws);
int sysfn_run_monadic(uint64_t function, uint64_t argument, Workspace* ws);
int sysfn_run_dyadic(uint64_t function, uint64_t left, uint64_t right, Workspace* ws);

// The code field (4 × index) of the system name whose symbol entry is at
// `rel_pos` (relative to the system-variable table) into `code_field`;
// returns the name's flag byte.
uint8_t sysfn_table_entry(uint64_t rel_pos, uint32_t& code_field, Workspace* ws);

// DOMAIN ERROR when the left (right) argument loaded in its cursor holds
// object references.
void reject_object_left(Workspace* ws);
void reject_object_right(Workspace* ws);

// The answer of every system function whose operation this engine does not
// have yet: NONCE ERROR.
[[noreturn]] void sysfn_not_built(Workspace* ws);
