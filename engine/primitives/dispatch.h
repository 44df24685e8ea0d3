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
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/workspace.h"

// A primitive is named by a token index 0-127, written index × 2 + 1 in
// the token byte.
inline constexpr int PRIMITIVE_COUNT = 128;
inline constexpr int ZERO_FUNCTION_INDEX = 32;

extern const std::array<uint32_t, PRIMITIVE_COUNT> primitive_flags_table;   // ExecutionFlag bits
extern const std::array<int32_t, PRIMITIVE_COUNT> monadic_primitive_codes;
extern const std::array<int32_t, PRIMITIVE_COUNT> dyadic_primitive_codes;

// Codes of the two code tables that name no handler.
inline constexpr int32_t CODE_NO_STRUCTURAL = 768;  // scalar tokens and non-primitives
inline constexpr int32_t CODE_NO_OPERATION = 4608;  // ⌶
inline constexpr int32_t CODE_COLON_HIGH_MINUS = 4610;
inline constexpr int32_t CODE_RESHAPE = 4123;       // dyadic ⍴, run inside the dispatcher

// Fields of a function descriptor (a 16-byte primitive function item).
inline constexpr uint64_t DESCRIPTOR_MODIFIERS = 1;
inline constexpr uint64_t DESCRIPTOR_TOKEN = 8;        // index × 2 + 1
inline constexpr uint64_t DESCRIPTOR_AXIS = 10;        // axis number counted from 1, 0 for none
inline constexpr uint64_t DESCRIPTOR_FRACTION = 11;    // nonzero: the axis had a fraction

// Modifier bits of a descriptor.
enum DescriptorModifier : uint8_t {
    MOD_REDUCE_SCAN = 1u << 5,
    MOD_EACH = 1u << 6,
    MOD_OUTER_PRODUCT = 1u << 7,
};

inline uint8_t descriptor_modifiers(Workspace* ws, uint64_t d) { return ws_ref<uint8_t>(ws, d + DESCRIPTOR_MODIFIERS); }
inline unsigned descriptor_index(Workspace* ws, uint64_t d) { return ws_ref<uint8_t>(ws, d + DESCRIPTOR_TOKEN) >> 1; }
inline uint8_t descriptor_axis(Workspace* ws, uint64_t d) { return ws_ref<uint8_t>(ws, d + DESCRIPTOR_AXIS); }
inline uint8_t descriptor_fraction(Workspace* ws, uint64_t d) { return ws_ref<uint8_t>(ws, d + DESCRIPTOR_FRACTION); }
// Offset of the axis list's count word (followed by the axis numbers,
// counted from 1, as u64 words), or 0 when the function carries no list.
// Under EF_AXIS_LIST the list lies in the derived-function record held at
// AXIS_LIST_RECORD_POS for the length of the application, and is found
// through that slot at each reading, wherever compaction has moved it.
inline uint64_t descriptor_axis_list(uint32_t flags, Workspace* ws) {
    if (!(flags & EF_AXIS_LIST)) return 0;
    uint64_t record = ws_u64(ws, AXIS_LIST_RECORD_POS);
    return record == 0 ? 0 : record + ws_u64(ws, record + DR_FUNCTION_AXIS);
}

inline constexpr uint8_t MODIFIER_MASK = MOD_REDUCE_SCAN | MOD_EACH | MOD_OUTER_PRODUCT;
// A descriptor without operators and axes; the axis and its fraction flag
// are read as one word.
static_assert(DESCRIPTOR_FRACTION == DESCRIPTOR_AXIS + 1);
[[gnu::always_inline]] inline bool plain_descriptor(uint32_t flags, uint64_t descriptor, Workspace* ws) {
    return (descriptor_modifiers(ws, descriptor) & MODIFIER_MASK) == 0 &&
           ws_load<uint16_t>(ws, descriptor + DESCRIPTOR_AXIS) == 0 && !descriptor_axis_list(flags, ws);
}

// The block of an argument item's value on the short road: the array an
// item owns, or the value of a variable or label named plainly (not a
// member of an object); 0 for any other item, which the full road settles,
// errors and all.  Raises nothing and changes nothing.
inline uint64_t plain_argument_block(uint64_t item, Workspace* ws) {
    const StackItem& it = ws_item(ws, item);
    if (item_owns(it)) {
        uint8_t cls = item_class(it);
        return cls == CLASS_ARRAY || cls == CLASS_LEFT_ARGUMENT ? it.value : 0;
    }
    if (!is_name_token_end(uint8_t(it.value)) || (it.subtag & SUBTAG_CLASS_MEMBER)) return 0;
    const SymbolEntry& e = symbol_at(ws, token_position(uint16_t(it.value)));
    uint8_t cls = e.name_class & 0x7F;
    return cls == NC_VARIABLE || cls == NC_LABEL ? e.value : 0;
}

// Subtag bit of an argument item that is the marked target of a selective
// assignment.
inline constexpr uint8_t ARGUMENT_MARKED_TARGET = 1u << 1;
// The argument item at `item` when its block may be taken by the result:
// it owns one (else 0) and is not a selective assignment's marked target.
inline uint64_t spare_argument(uint64_t item, Workspace* ws) {
    const StackItem& it = ws_item(ws, item);
    return item_owns(it) && !(it.subtag & ARGUMENT_MARKED_TARGET) ? item : 0;
}
// `assign_flags` bit: the last selection of a selective assignment's target
// was made by first or pick; cleared at each dispatch while a target is
// evaluated.
inline constexpr uint8_t ASSIGN_SELECTED_BY_PICK = 1u << 2;

// The function code of the running primitive (index × 4): the offset into
// the 4-byte routine tables of the scalar functions.
inline uint32_t& function_code(Workspace* ws) { return ws_ref<uint32_t>(ws, FUNCTION_CODE_POS); }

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

// AXIS ERROR when the descriptor carries an axis: an axis byte, a fraction
// flag, or under EF_AXIS_LIST an axis list.
void reject_axis(uint32_t flags, uint64_t descriptor, Workspace* ws);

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
