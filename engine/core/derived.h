// Operator binding and derived functions.
//
// An operator met next to its operands applies nothing: its operands are
// bound into a derived-function record, a heap block of type 2, and one item
// of class 21 (tag 0x95, owning the record) stands for the derived function
// on the stack.  When that item meets its arguments the derived-function
// steps decide what runs: a primitive given an axis, a named function, a
// defined operator (a defined-function call), each and the outer product
// (the operand loops of continuations.h), reduce and scan, or the inner
// product.
//
// Record layout (offsets from the block start):
//    16 u8,u8 operator: '"' for an inner product; for a defined operator
//             the operator item's tag and subtag
//    24 u64   symbol token of a defined operator (0 for the primitive ones)
//    32 16    first operand slot: tag, subtag, value word at 40
//    48 16    second operand slot: tag, subtag, value word at 56
//    64 u64   axis of a slash operator
//    72 u64   axis attached to a function operand (non-zero: an axis)
//    64 16    a dyadic member operator over several objects (first slot
//             OPERAND_MEMBER): its right operand slot, in place of the
//             two axis words
//    88       embedded values
// An operand slot holds a copy of the operand's item: a primitive (tag 0,
// its token and axis bytes in the value word) or a named function (tag 8,
// its symbol token).  An array operand or a derived operand is embedded: a
// copy of its whole block lies inside the record, the slot's tag is '!' and
// its value word the embedded block's offset within the record; the slot's
// subtag keeps the subtag of the item that was embedded, which for a
// derived function carries its operator bits.
//
// Operands of the operators: each, the slash operators and the outer
// product keep their operand in the first slot; an inner product f.g keeps
// g in the first slot and f in the second; a defined operator keeps its left
// operand in the second slot and the right operand of a dyadic operator in
// the first.  A member operator selected over several objects marks the
// objects in the first slot (the member's kind in its subtag, its token in
// its value word, the objects embedded at DR_EMBEDDED): its left operand
// goes in the second slot and a dyadic one's right operand in the slot at
// DR_MEMBER_RIGHT.
//
// Invariants:
// - The operator of a derived item is told by the item's subtag (bit 7 outer
//   product, bit 6 each, bit 5 slash operator with bits 3 and 4 for the
//   first-axis and scan forms), by the record's operator byte ('"': inner
//   product) and by its defined-operator token; a derived item with none of
//   these applies its first operand.
// - A record owns nothing: its embedded values are part of its block, so
//   freeing the record frees everything it holds.
#pragma once

#include <cstdint>

#include "engine/runtime/line_record.h"
#include "engine/runtime/workspace.h"

// Record fields.
enum DerivedRecordField : uint64_t {
    DR_OPERATOR = 16,
    DR_OPERATOR_TOKEN = 24,
    DR_FIRST = 32,
    DR_SECOND = 48,
    DR_SLASH_AXIS = 64,
    DR_FUNCTION_AXIS = 72,
    DR_MEMBER_RIGHT = 64,
    DR_EMBEDDED = 88,
};
// An operand slot: tag and subtag bytes, then the value word.
inline constexpr uint64_t SLOT_SUBTAG = 1;
inline constexpr uint64_t SLOT_VALUE = 8;
// Data bytes of a record without embedded values (88 bytes with its header).
inline constexpr uint64_t DERIVED_RECORD_DATA = 76;

// Operand-slot tags and the operator byte of an inner product.
inline constexpr uint8_t OPERAND_EMBEDDED = '!';
inline constexpr uint8_t OPERAND_MEMBER = '$';
inline constexpr uint8_t INNER_PRODUCT_MARK = '"';

// Item tags of derived functions and of a dyadic defined operator whose
// right operand is bound.
inline constexpr uint8_t TAG_DERIVED = 0x95;
inline constexpr uint8_t TAG_BOUND_OPERATOR = 0x93;
// A dyadic member operator over several objects before its operands are
// bound: a dyadic-operator item owning the objects' record.
inline constexpr uint8_t TAG_OPERATOR_OVER_OBJECTS = 0x94;

// Subtag bits of a derived item besides the modifier bits of dispatch.h.
inline constexpr uint8_t SUBTAG_FIRST_AXIS = 1u << 3;
inline constexpr uint8_t SUBTAG_SCAN = 1u << 4;

// Symbol class of a name whose value is a derived-function record (an
// operand name inside a defined operator).
inline constexpr uint8_t NC_DERIVED_FUNCTION = 10;

// Derived-function records nest at most this deep (`+¨¨¨…`, `+.+.+.…`):
// binding an operand that is already this deep is SYSTEM LIMIT, which keeps
// the copying of a record into the next one and every walk over the nested
// records bounded.
inline constexpr unsigned OPERATOR_NESTING_LIMIT = 100;

// SYSTEM LIMIT when the item at `item` is a derived function nested
// OPERATOR_NESTING_LIMIT deep, so that it cannot become an operand.
void check_operator_nesting(uint64_t item, Workspace* ws);

// The word that holds the record of a derived item (the item's own value
// word, or the value word of the operand name it holds), and the record
// itself: SYNTAX ERROR (event 2 3) when it is no derived-function record.
uint64_t derived_record_slot(uint64_t item, Workspace* ws);
uint64_t derived_record(uint64_t item, Workspace* ws);

// Binding steps; each returns the executor's next state.
// f.g with the dot item below f and g below it (action 3857).
int dot_operator(Workspace* ws);
// f OP, f on top of a defined operator item (action 3853).
int bind_left_operand(Workspace* ws);
// A dyadic defined operator on top of its right operand (action 3854).
int bind_operator_operand(Workspace* ws);
// A function or array on top of a slash token used as an operator.
int bind_slash_operand(Workspace* ws);
// Two arrays on top with a dyadic defined operator to their left: a strand
// in progress gives the operator only its first item as right operand.
int split_strand_head(Workspace* ws);
// A dyadic defined operator read while an array lies on top of a function:
// the array is the operator's right operand, parenthesised for the parse.
int shift_operator_over_operand(Workspace* ws);

// A derived function applied: monadic (state 1, action 4651), the derived
// item on top of its argument; dyadic (state 0, action 4652), the left
// argument on top of the derived item and the right argument.
int derived_monadic(Workspace* ws);
int derived_dyadic(Workspace* ws);

// Wraps the item at `item` in a new record of DERIVED_RECORD_DATA + `extra`
// data bytes, plus the block of its value when the item is an array or a
// derived function (a name or an owned block), which is embedded at the
// record's offset 88 (an owned block is freed); `extra` bytes follow the
// embedded value.  The item becomes class 21 owning the record (tag 0x95,
// subtag 0), its old subtag kept in the record's slot.  Returns the record.
uint64_t make_item_reference_block(uint64_t item, uint64_t extra, Workspace* ws);

// The each binding (the function on top, the each token beneath): the
// function is wrapped in a record whose item, marked each, takes the
// token's slot.  Returns executor state 9.
int make_item_value_reference(Workspace* ws);

// A slash operator whose operand turned out to be an array (the derived item
// beneath the top): the array becomes an owned value in the top item, and the
// derived item becomes the replicate or expand primitive of its form, with
// the operator's axis.
void copy_value_to_item(Workspace* ws);
