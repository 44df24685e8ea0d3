// The items through which the executor hands a primitive function its
// arguments: the function descriptor and its fields, and the argument items
// the short roads take their blocks from.  The primitives' dispatcher and the
// executor both read them.
#pragma once

#include <cstdint>

#include "engine/core/derived.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/workspace.h"

// A primitive is named by a token index 0-127, written index × 2 + 1 in
// the token byte.
inline constexpr int PRIMITIVE_COUNT = 128;
inline constexpr int ZERO_FUNCTION_INDEX = 32;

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

// The function code of the running primitive (index × 4): the offset into
// the 4-byte routine tables of the scalar functions.
inline uint32_t& function_code(Workspace* ws) { return ws_ref<uint32_t>(ws, FUNCTION_CODE_POS); }

// AXIS ERROR when the descriptor carries an axis: an axis byte, a fraction
// flag, or under EF_AXIS_LIST an axis list.
inline void reject_axis(uint32_t flags, uint64_t descriptor, Workspace* ws) {
    if (descriptor_axis(ws, descriptor) || descriptor_fraction(ws, descriptor) || descriptor_axis_list(flags, ws))
        axis_error(ws);
}
