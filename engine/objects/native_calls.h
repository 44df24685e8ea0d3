// ⎕NA: functions of outside libraries declared as APL functions, and the
// call marshaller that converts APL arguments into the values and buffers
// a declared function expects, calls it (through libffi, on the 64-bit
// System V convention) and converts its return value and output buffers
// back into APL arrays.
//
// Invariants:
// - A declared function is a defined function of two lines (its name; a
//   comment holding the declaration text) whose header carries the native
//   mark; the executor hands its calls here instead of running the body.
// - A declaration's parse and call interface are kept by its text alone,
//   as nothing else goes into them; the entry the text names is found
//   through the task's kept entries at every call.
// - Every value and buffer the outside function sees lies in process
//   memory; nothing it writes reaches the workspace except through the
//   checked result record.
#pragma once

#include <cstdint>
#include <string>

#include "common/native_marshal.h"
#include "engine/core/function_record.h"
#include "engine/objects/plugin_records.h"
#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_NA_MONADIC = 3406;
inline constexpr uint16_t CODE_QUAD_NA_DYADIC = 3437;

// Longest declaration text.
inline constexpr size_t NATIVE_DECLARATION_LIMIT = 512;

int quad_na_monadic(Workspace* ws);
int quad_na_dyadic(Workspace* ws);

// A native function's definition closed in the ∇ editor: while its first
// line holds a declaration, the function takes the marks that declaration
// gives as ⎕NA gives them, and the answer is true; false when the edit
// left no declaration there.
bool renew_native_marks(uint64_t position, uint64_t header, Workspace* ws);

// Runs the call of the native function of the call items in place (as the
// named-function dispatch leaves them, `valence` 0, 1 or 2) and returns
// the executor's next state, as a system function's handler does.
int call_native_function(unsigned valence, Workspace* ws);

// How many declarations the task keeps parsed, for the tests.
size_t prepared_call_count();

// The shared marshaller with the task's table and entries, on a declaration
// text already translated to host characters (without its location mark)
// and a copy of the right argument (null for none): 0 with the result
// record in `result`, a buffer of the record's length, or an error number.
// Exposed for the descriptor tests.
uint32_t marshal_native_call(const std::string& declaration, const uint8_t* right, uint64_t size,
                             RecordBuffer& result);
