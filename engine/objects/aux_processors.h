// Auxiliary processors: plug-in libraries with the one entry point
// "processor", reached in two ways.  A variable offered with ⎕SVO to
// processor 3 or to a processor numbered 100 or more is shared: each
// assignment passes its value to the processor, each reference asks it for
// one.  A tie number from 1 to 99 opened through logical unit 20 names a
// processor that the unit's writes and reads call.
//
// The task's processor table (200 slots, process memory of the task), the
// loading of processor libraries, the entry point's operations (1
// initialise, 2 close, 3 assign, 4 reference), the shared-variable entries
// of the ⎕SV functions and the executor, and the unit-20 operations.
//
// Invariants:
// - A processor never sees workspace memory: a value it is given is a copy
//   of the array, and a value it returns is written into a process buffer
//   and checked (plugin_records.h) before it becomes an array.
// - A shared variable is a symbol of class 7 whose value block (16 bytes,
//   owned by the symbol) holds the processor number (32 bits, at 0) and
//   the variable's tie number in the table (64 bits, at 8).  Shared
//   variables take tie numbers from 100 up, one per offer, never reused in
//   a session; logical-unit ties lie in 1 to 99.
// - Libraries stay loaded once loaded; closing a processor empties its slot.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/upper_routines.h"
#include "engine/runtime/workspace.h"

inline constexpr uint64_t SHARED_VALUE_BYTES = 16;
// The processor that makes offers, and the first processor numbered above
// it that shares with full coupling.
inline constexpr int64_t OFFERING_PROCESSOR = 3;
inline constexpr int64_t FIRST_EXTERNAL_PROCESSOR = 100;
// The tie an offer to any other processor gets.
inline constexpr int64_t UNCOUPLED_TIE = int64_t(1) << 31;
// Degrees of coupling.
inline constexpr int64_t NOT_COUPLED = 0;
inline constexpr int64_t HALF_COUPLED = 1;
inline constexpr int64_t FULLY_COUPLED = 2;

inline bool shares_fully(int64_t processor) {
    return processor == OFFERING_PROCESSOR || processor >= FIRST_EXTERNAL_PROCESSOR;
}

// The processor and tie of a shared variable's value block.
struct SharedLink {
    int64_t processor = 0;
    int64_t tie = 0;
};
SharedLink shared_link(uint64_t value_block, Workspace* ws);
// A new 16-byte value block (unowned) holding the link.
uint64_t new_shared_value_block(const SharedLink& link, Workspace* ws);

// Offers the variable named by `name` (at most its first 30 characters
// reach the processor) to `processor`: the degree of coupling, and the tie
// the variable is to hold.
int64_t ap_offer_shared_variable(int64_t processor, const uint8_t* name, uint64_t length, int64_t& tie,
                                 Workspace* ws);
// Retracts a shared variable: its previous degree of coupling.
int64_t ap_retract_shared_variable(const SharedLink& link, Workspace* ws);

// The executor's entries.  Each raises the processor's error (event 0 1).
// The value of the shared variable at symbol `rel`, pushed as a new array.
void reference_shared_variable(uint64_t rel, Workspace* ws);
// Passes the array block `value` to the variable's processor.
void assign_shared_variable(uint64_t rel, uint64_t value, Workspace* ws);

// Retracts every shared variable of the task (the symbols keep their
// values; clear, load and the end of the session drop them).
void retract_all_shared_variables(Workspace* ws);
// Frees the value block of the shared variable at symbol `rel`, leaving the
// name undefined and giving back the value's use of the entry.
void undefine_shared_variable(uint64_t rel, Workspace* ws);
// Closes every processor of the task, shared variables and ties alike (at
// the end of the session).
void stop_all_processors(Workspace* ws);
// Makes every shared variable of a workspace just loaded undefined, global
// or waiting in a state-indicator frame that localised its name: its tie
// belonged to another session.
void release_shared_variable_values(Workspace* ws);

// Logical unit 20.  A write: operation 1 opens tie 1-99 on the processor
// library the character vector names, 2 closes it, 3 passes the array to
// it; a read: operations 1 and 2 give the table's last error text, 3 the
// value the processor of the tie returns (`extra` passed to it), 4 the
// ties in use, 5 the names of their libraries.  Each answers 0 (a read
// having pushed its result), or an error number with the table's text set.
uint32_t ap_file_dispatch(int64_t operation, int64_t tie, uint64_t value, Workspace* ws);
uint32_t ap_tie_operation(int64_t operation, int64_t tie, int64_t extra, Workspace* ws);
// The table's last error text (host text).
std::string processor_error_text();
