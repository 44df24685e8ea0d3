// The two entries through which every application of a primitive function
// passes, the three tables that describe each primitive, and the handler
// convention.
//
// Stack layout on entry:
// - monadic: the descriptor (the function item) on top, the right argument
//   16 bytes above it;
// - dyadic: the left argument on top, the descriptor 16 bytes above it, the
//   right argument 32 bytes above it.
// Each entry first takes one from `tokens_read`, so that an error raised
// during the application is reported at the function's token (the
// function-result state adds it back).  A monadic entry pushes an empty item
// where the left argument would stand, so that in both valences three items
// lie below the result that the handler pushes; the entries then return
// executor state 2.
//
// Checks run in a fixed order, which decides which error wins: the flags
// word (SYNTAX ERROR when zero), the selective-assignment restriction,
// valence and argument loading (monadic: loading first; dyadic: valence
// first), then the handler's own checks.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/derived.h"
#include "engine/core/primitive_items.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/workspace.h"

extern const std::array<uint32_t, PRIMITIVE_COUNT> primitive_flags_table;   // ExecutionFlag bits
extern const std::array<int32_t, PRIMITIVE_COUNT> monadic_primitive_codes;
extern const std::array<int32_t, PRIMITIVE_COUNT> dyadic_primitive_codes;

// Codes of the two code tables that name no handler.
inline constexpr int32_t CODE_NO_STRUCTURAL = 768;  // scalar tokens and non-primitives
inline constexpr int32_t CODE_NO_OPERATION = 4608;  // ⌶
inline constexpr int32_t CODE_COLON_HIGH_MINUS = 4610;
inline constexpr int32_t CODE_RESHAPE = 4123;       // dyadic ⍴, run inside the dispatcher

// `assign_flags` bit: the last selection of a selective assignment's target
// was made by first or pick; cleared at each dispatch while a target is
// evaluated.
inline constexpr uint8_t ASSIGN_SELECTED_BY_PICK = 1u << 2;

// Monadic ⍳, which the dispatcher runs at once for a one-element count.
inline constexpr int32_t CODE_INDEX_GENERATOR = 4117;

// Monadic ⍋ and ⍒ share one handler: the dispatcher leaves the direction
// (0 upward, 1 downward) and clears the collating flag, in the first and
// third 16-bit words of the name buffer.
inline constexpr int32_t CODE_GRADE_UP = 4872;
inline constexpr int32_t CODE_GRADE_DOWN = 4873;
inline uint16_t& grade_direction(Workspace* ws) { return ws_ref<uint16_t>(ws, GRADE_DIRECTION_POS); }
inline uint16_t& grade_collating(Workspace* ws) { return ws_ref<uint16_t>(ws, GRADE_COLLATING_POS); }

// A handler: (left argument array, right argument array, descriptor,
// execution flags word, workspace).  The arrays are block offsets (0 for
// the left argument of a monadic use); they are valid until the handler
// allocates, after which it reaches them through the argument cursors.  A
// handler pushes exactly one result item on the operand stack and returns;
// errors leave it through the raisers.
using PrimitiveHandler = void (*)(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags,
                                  Workspace* ws);

// The handler of a code of either code table.
PrimitiveHandler primitive_handler(int32_t code);

// Stands for every primitive form and every path the interpreter does not
// have yet: NONCE ERROR.
[[noreturn]] void prim_not_built(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);

int prim_monadic_dispatch(uint32_t caller_flags, uint64_t descriptor, Workspace* ws);
int prim_dyadic_dispatch(uint32_t caller_flags, uint64_t descriptor, Workspace* ws);
// The dyadic application after the short road of a pair of plain
// arguments (the blocks `left` and `right`) found nothing to do: the
// one-element road, then the array road.
int dyadic_after_pair(uint32_t flags, uint64_t descriptor, uint64_t left, uint64_t right, Workspace* ws);

// DOMAIN ERROR when the right argument item carries the selective-assignment
// mark.
void reject_marked_argument(Workspace* ws);

// The cursor (left or right) whose array gives a dyadic scalar function's
// result its shape: the right unless it is single; a single left gives way
// to a single right of higher rank, and a cursor made single by entering an
// element counts as rank 0.  RANK ERROR and LENGTH ERROR when neither
// argument is a single element and the shapes differ.
uint64_t shape_donor(Workspace* ws);

// The same from the execution flags word, without the monadic case.
uint8_t numeric_result_type(Workspace* ws);
