// The block of a constant's value: the array that a constant's token in a
// line makes, as the executor makes it for the register, and the short
// roads that make that block and give it up at once.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/passed_block.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/workspace.h"

// The array type of a constant of type `type` (numbers or characters).
constexpr uint8_t constant_array_type(uint8_t type) {
    return type == CONST_QUOTED || type == CONST_DOUBLE_QUOTED ? TYPE_CHAR
           : type == CONST_BOOLEAN                             ? TYPE_BOOL
           : type == CONST_INTEGER                             ? TYPE_INT
                                                               : TYPE_FLOAT;
}

// The data bytes of the block of a constant of `count` elements of array
// type `array_t`: a scalar for one element, else a vector.
constexpr uint64_t constant_data_bytes(uint8_t array_t, uint64_t count) {
    uint64_t elements = array_t == TYPE_CHAR ? count : array_t == TYPE_BOOL ? (count + 63) / 64 * 8 : 8 * count;
    return elements + (count == 1 ? 0 : 8) + 4;
}

// The kind of the block of a constant of array type `array_t` as its maker
// leaves it, the register owning it: a number's block is marked a
// constant's.
constexpr uint8_t constant_block_kind(uint8_t array_t) {
    return array_t == TYPE_CHAR ? OWNER_ITEM : OWNER_ITEM | KIND_CONSTANT;
}

// Writes the array of a constant, `count` elements of array type `array_t`
// standing in the line from `payload` on, into block b, whose data bytes
// constant_data_bytes gave.
inline void write_constant_array(uint64_t b, uint8_t array_t, uint64_t count, uint64_t payload, Workspace* ws) {
    array_type(ws, b) = array_t;
    ws_ref<uint8_t>(ws, b + ARRAY_TYPE + 1) = 0;
    array_rank_field(ws, b) = count == 1 ? 0 : 4;
    if (count != 1) array_shape(ws, b)[0] = count;
    uint8_t* data = array_data(ws, b);
    if (array_t == TYPE_CHAR) {
        copy_bytes(data, ws_ptr(ws, payload), count);
        return;
    }
    uint64_t words = array_t == TYPE_BOOL ? (count + 63) / 64 : count;
    for (uint64_t w = 0; w < words; ++w) {
        uint64_t v = load_payload_word(ws, payload + 8 * w);
        std::memcpy(data + 8 * w, &v, 8);
    }
}

// The block constant_value makes for a constant of `count` numbers or
// characters of array type `array_t` standing in the line from `payload`
// on (a count that needs no escape), made and given up at once as
// pass_small_block makes and gives it up: the heap and the block's bytes
// left as that pair leaves them, for a short road that reads the
// constant's array from the block without keeping it.  The block, which
// the caller reads before it allocates; 0, with nothing done, where the
// pair would take another road (a block too large for the lists, the
// heap's stress modes, and the cases of pass_small_block).  What the
// caller does between the pair's two halves, where the heap sees it, must
// be what it would do with the block made, a block made at the heap top
// standing behind it.
[[gnu::always_inline]] inline uint64_t pass_constant_block(uint8_t array_t, uint64_t count, uint64_t payload,
                                                           Workspace* ws) {
    // Under the heap's stress modes the block is made by the allocation
    // routines, which count it.
    if (heap_stress_takes_slow_road()) return 0;
    uint64_t data_bytes = constant_data_bytes(array_t, count);
    if (block_size_for(data_bytes) > LARGEST_LISTED_BLOCK) return 0;
    uint64_t b = pass_small_block(data_bytes, constant_block_kind(array_t), RESULT_REGISTER_POS, ws);
    if (b != 0) write_constant_array(b, array_t, count, payload, ws);
    return b;
}
