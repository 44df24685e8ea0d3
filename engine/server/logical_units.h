// Logical units: the numbered channels 1-21 through which the file
// primitives (with the unit selector 1000) reach services of the engine:
// the unit-1 status and control, the unit-6 text, the text of a file error
// on unit 7, global memory blocks on unit 19 and the auxiliary processors
// of tie numbers 1 to 99 on unit 20.  The units whose services belong to
// layers the engine does not have yet answer NONCE ERROR, as the units
// that serve nothing do.
//
// A unit operation either pushes its result as a new array and returns
// UNIT_DONE (a write returns UNIT_DONE once it has written), or leaves a
// status in the call's code and returns UNIT_STATUS.  Argument errors are
// raised and do not return.
//
// Invariants:
// - The unit-6 text and the unit-1 table are kept apart, so storing one
//   never changes the other.
// - Unit 19 reads and writes only memory it allocated itself: every
//   address, handle, offset and length a call gives is checked against the
//   blocks it made, and a call that names anything else gets the status
//   UNIT_BAD_VALUE.  A movable block's address is only valid while it is
//   locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/primitives/file_primitives.h"
#include "engine/runtime/workspace.h"

struct UnitCall {
    int64_t code = 0;         // in: the operation's sub-code; out: a status
    int64_t values[2] = {};   // the request's first and second values
    uint64_t value = 0;       // a write's value: the offset of its array block
};

inline constexpr int UNIT_DONE = 4;
inline constexpr int UNIT_STATUS = 0;
// Statuses.
inline constexpr int64_t UNIT_BAD_VALUE = 12;
inline constexpr int64_t UNIT_NOT_SERVED = 24;
inline constexpr int64_t UNIT_REFUSED = 36;

inline constexpr size_t UNIT6_TEXT_LIMIT = 1792;
inline constexpr size_t UNIT1_TABLE_LIMIT = 120;

using UnitOperation = int (*)(UnitCall& call, Workspace* ws);

struct LogicalUnit {
    UnitOperation read;
    UnitOperation write;
};

inline constexpr unsigned LOGICAL_UNIT_COUNT = 21;
// Units by number; entry 0 is no unit and serves nothing.
extern const LogicalUnit LOGICAL_UNITS[LOGICAL_UNIT_COUNT + 1];

// Unit 1: read sub-code 24 gives 1000 6000 0 6000; write sub-code 23
// takes an integer value, or stores the unit-1 table from a Boolean vector
// of at most 120 elements (a one-element table then also counts as the
// value); a value other than the task's user number is refused with the
// status UNIT_REFUSED (the user number never changes from APL code).
int lu_read_status(UnitCall& call, Workspace* ws);
int lu_write_control(UnitCall& call, Workspace* ws);
// Unit 6: the stored text, translated by the read sub-code: 0 and 5 table
// B, 1 and 4 table A, 2 host to APL, 3 APL to host.  Write sub-code 1
// stores a character vector of at most UNIT6_TEXT_LIMIT characters.
int lu_read_workspace_value(UnitCall& call, Workspace* ws);
int lu_write_select_code(UnitCall& call, Workspace* ws);
// Unit 7: read sub-code 25 gives the text of the file error whose number
// is the first value; other sub-codes NONCE ERROR.
int lu_read_error_text(UnitCall& call, Workspace* ws);
// Unit 19: global memory blocks (see the sub-codes in the source).
int lu_read_global_block(UnitCall& call, Workspace* ws);
int lu_write_global_block(UnitCall& call, Workspace* ws);
// Unit 20: the auxiliary processors by tie (aux_processors.h): the
// operation is the code, the tie the first value, and a read passes the
// second value to the processor.  Failures are raised as file errors;
// FILE I/O ERROR shows the processor table's text.
int lu_read_processor(UnitCall& call, Workspace* ws);
int lu_write_processor(UnitCall& call, Workspace* ws);

// The file primitives' transfer on the unit selector 1000: reads or writes
// unit `a.tie` with the unit's operation code `a.component`, the user and
// pass numbers as the request's two values; a unit that answers with a
// status raises it as a file error.
void transfer_logical_unit(bool write, const FileArgument& a, uint64_t value, Workspace* ws);
