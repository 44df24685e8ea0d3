// Element cursors and type conversion: setting cursors over arrays, reading
// and storing elements one at a time through the extended registers, moving
// runs of elements with conversion, and collecting Boolean result words.
//
// Every routine reaches an array through the cursor's slot, so the heap may
// be compacted between two calls; within one call nothing here allocates
// from the heap (scalar items of a nested result are laid down in the
// result's own extra area).
#include "engine/runtime/element_cursor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"

namespace {

// Locations reported by the system errors of this unit.
constexpr const char* UNIT_EXECUTOR = "aplssyn";
constexpr const char* UNIT_INDEXING = "aplsindx";
constexpr const char* UNIT_CONVERSION = "aploptim";
constexpr int LOC_READ_TYPE = 3101;      // cursor_next_extended on a type it cannot deliver
constexpr int LOC_STORE_TYPE = 3140;     // cursor_store_extended into a type it cannot hold
constexpr int LOC_ELEMENT_TYPE = 2210;   // element_to_extended on an unknown type
constexpr int LOC_MOVE_TYPES = 412;      // move_elements between types with no conversion
constexpr int LOC_MOVE_OVERLONG = 398;   // move_elements past the end of the result
constexpr int LOC_PACK_TYPE = 455;       // packing bits from a type that has none

// Bytes kept free behind a scalar item laid down in a nested result.
constexpr uint64_t SCALAR_ITEM_RESERVE = 1000;

// In scratch mode the result block has no stack slot, so the result cursor keeps the block's
// offset in its own field and points `slot` at that field. This constant is the field's place
// inside the cursor.
constexpr uint64_t OWN_SLOT_FIELD = offsetof(ElementCursor, own_slot);
constexpr uint64_t REGISTER_SLOT_BYTES = 16;

// Lists the types a cursor can step through. Others, such as TYPE_IOTA, whose data holds only a
// first value, make `cursor_init` raise NONCE ERROR before any cursor field is set.
bool is_cursor_type(uint8_t type) {
    switch (type) {
        case TYPE_BOOL: case TYPE_INT: case TYPE_FLOAT: case TYPE_CHAR:
        case TYPE_WIDE: case TYPE_REF: case TYPE_NESTED: return true;
        default: return false;
    }
}

// Bytes from one element to the next (a Boolean cursor steps by words).
uint64_t element_stride(uint8_t type) { return type == TYPE_BOOL ? 8u : element_size_of_type(type); }

// Object references move like integers.
uint8_t conversion_type(uint8_t type) { return type == TYPE_REF ? uint8_t(TYPE_INT) : type; }

// Carries a raw 8-byte word in the first eight bytes of the register, bit for bit and without
// numeric conversion. The register is cleared first so that its remaining bytes do not keep part
// of an earlier value. `word_from_value` is the exact inverse.
void set_value_from_word(ExtendedValue& v, uint64_t word) {
    v = EXTENDED_ZERO;
    std::memcpy(&v, &word, sizeof word);
}
uint64_t word_from_value(const ExtendedValue& v) {
    uint64_t word;
    std::memcpy(&word, &v, sizeof word);
    return word;
}
// A character travels in the sign_exponent field, and `cursor_store_extended` takes it from that
// same field. Neither end treats it as a number, so the two must change together.
void set_value_from_char(ExtendedValue& v, uint8_t c) {
    v = EXTENDED_ZERO;
    v.sign_exponent = c;
}

// The next bit of a Boolean cursor: a word is loaded from `data` when none
// is in hand; a single cursor keeps its word unshifted.
unsigned take_bit(ElementCursor& c, uint64_t& data, Workspace* ws) {
    // `position` is moved as soon as a word is loaded, so while bits are in hand it already points
    // 8 bytes past their word. `data` is the caller's running address and moves in step with it.
    if (c.bits_left == 0) {
        c.word = ws_load<uint64_t>(ws, data);
        data += 8;
        c.position += 8;
        c.bits_left = 64;
    }
    unsigned bit = unsigned(c.word >> 63);
    // For a single element neither the word nor bits_left changes after the first load, so each
    // later call gives the same bit and no second word is read. That is how one Boolean is
    // repeated against a longer argument.
    if (!(c.flags & CF_SINGLE)) {
        c.word <<= 1;
        --c.bits_left;
    }
    return bit;
}

// Shifts a bit into the result cursor's word; a full word is written at
// `destination`.
void collect_bit(ElementCursor& r, unsigned bit, uint64_t& destination, Workspace* ws) {
    // In the result cursor bits_left counts the free places in the word, not bits waiting to be
    // read. Zero means that no word is open, so a fresh one is started here.
    if (r.bits_left == 0) {
        r.bits_left = 64;
        r.word = 0;
    }
    r.word = r.word << 1 | bit;
    // The word fills from the low end, so the first bit collected reaches bit 63 only after 64
    // shifts. Only then is the word written, and both the caller's address and the cursor move on
    // by one word.
    if (--r.bits_left == 0) {
        ws_store<uint64_t>(ws, destination, r.word);
        destination += 8;
        r.position += r.stride;
    }
}

// Writes the partial word of a complete result, its first bit at bit 63.
void write_partial_word(ElementCursor& r, uint64_t destination, Workspace* ws) {
    // Nothing is written while elements are still due, since a later call will go on filling the
    // same word, nor when the last word was already written in full. Callers must therefore lower
    // `count` before they call.
    if (r.count != 0 || r.bits_left == 0) return;
    // Moves the collected bits up to the top of the word. After the bits 1, 0, 1 the word is 5 and
    // bits_left is 61, so 5 << 61 is stored, with bits 63 and 61 set and zeros behind them.
    ws_store<uint64_t>(ws, destination, r.word << r.bits_left);
    r.position += r.stride;
    r.bits_left = 0;
}

void rewind_unless_fixed(uint64_t cursor, Workspace* ws) {
    const ElementCursor& c = cursor_at(ws, cursor);
    // A cursor with stride 0 delivers the same element however often it is read, so there is
    // nothing to go back to. A Boolean entered in mid-word must not be rewound at all, because its
    // word in hand holds the wanted bit and `start` would lead to the first element instead.
    if (c.flags & CF_PINNED || c.stride == 0) return;
    cursor_rewind(cursor, ws);
}

// ------------------------------------------------------------ move kernels

// The run of a move: n elements from the source at `from` (stride `step`,
// 0 for a repeated single element) into the result at `to`.
struct Run {
    uint64_t n;
    uint64_t from;
    uint64_t step;
    uint64_t to;
    uint64_t to_step;
};

// Lays down a scalar item in the result's extra area and enters it in the
// item table at `entry`.  WS FULL when fewer than 1000 bytes would remain.
void put_scalar_item(uint64_t entry, uint8_t type, uint64_t data_word, Workspace* ws) {
    // For a nested result, `word` in the result cursor is not a bit buffer but the offset, from
    // the block start, at which the next item is laid down. It grows by SCALAR_ITEM_BYTES, which
    // is 24, for each item.
    ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
    uint64_t array = ws_u64(ws, r.slot);
    if (ws->alloc_flags & AF_SCRATCH) {
        // In scratch mode the item's bytes are claimed from the scratch area here, one item at a
        // time. In the heap case nothing is claimed, and the test only makes sure that the item
        // and the reserve end below the operand stack.
        ws->scratch_next += SCALAR_ITEM_BYTES;
        if (ws->scratch_next + SCALAR_ITEM_RESERVE > ws->scratch_limit) ws_full_error(ws);
    } else if (array + r.word + SCALAR_ITEM_BYTES + SCALAR_ITEM_RESERVE > ws->stack_top) {
        ws_full_error(ws);
    }
    write_scalar_item(array + r.word, type, data_word, ws);
    // The table entry is relative to the result block, not to the workspace, so it stays valid
    // when the whole block is moved. `nested_item` adds the block offset back.
    ws_store<uint64_t>(ws, entry, r.word);
    r.word += SCALAR_ITEM_BYTES;
}

[[noreturn]] void no_conversion(Workspace* ws) { system_error_at(UNIT_CONVERSION, LOC_MOVE_TYPES, ws); }

// Boolean source: each bit through the source cursor's word.
void move_from_bool(uint64_t source, uint8_t result_type, Run run, Workspace* ws) {
    ElementCursor& s = cursor_at(ws, source);
    ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
    // Source bits are fetched through `take_bit`, which keeps the word in hand and the position
    // inside the cursor. A move can therefore start and stop in the middle of a word, and the next
    // one goes on at the following bit.
    uint64_t data = ws_u64(ws, s.slot) + s.position;
    for (uint64_t j = 0; j < run.n; ++j) {
        unsigned bit = take_bit(s, data, ws);
        switch (result_type) {
            case TYPE_BOOL: collect_bit(r, bit, run.to, ws); break;
            case TYPE_INT: ws_store<int64_t>(ws, run.to + 8 * j, bit); break;
            case TYPE_FLOAT: ws_store<double>(ws, run.to + 8 * j, bit); break;
            case TYPE_NESTED:
                // A scalar Boolean item keeps its value in the top bit of its data word, where
                // `bool_element` looks for element 0.
                put_scalar_item(run.to + 8 * j, TYPE_BOOL, uint64_t(bit) << 63, ws);
                break;
            default: no_conversion(ws);
        }
    }
    if (result_type == TYPE_BOOL) write_partial_word(r, run.to, ws);
}

// Boolean result from words of another type: each element's truth.
void move_to_bool(uint8_t source_type, Run run, Workspace* ws) {
    ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
    for (uint64_t j = 0; j < run.n; ++j) {
        // With a step of 0 the same word is read each time, so one element fills the whole run
        // with its truth value.
        uint64_t word = ws_load<uint64_t>(ws, run.from + j * run.step);
        // A float is true when its upper half is not zero: floats are never −0.
        unsigned bit = source_type == TYPE_FLOAT ? (word >> 32) != 0 : word != 0;
        collect_bit(r, bit, run.to, ws);
    }
    write_partial_word(r, run.to, ws);
}

// Moves 8-byte elements among integers, floats and item offsets. Equal types are copied bit for
// bit, and in one block when the source is contiguous; a step of 0 repeats one word. For a nested
// source only the table entries are copied, not the items they lead to.
void move_words(uint8_t source_type, uint8_t result_type, Run run, Workspace* ws) {
    if (source_type == result_type && run.step == 8) {
        std::memmove(ws_ptr(ws, run.to), ws_ptr(ws, run.from), 8 * run.n);
        return;
    }
    for (uint64_t j = 0; j < run.n; ++j) {
        uint64_t at = run.from + j * run.step;
        uint64_t to = run.to + 8 * j;
        if (source_type == result_type) {
            ws_store<uint64_t>(ws, to, ws_load<uint64_t>(ws, at));
        } else if (result_type == TYPE_FLOAT) {
            ws_store<double>(ws, to, double(ws_load<int64_t>(ws, at)));
        } else {
            int64_t v;
            // Reached only for a float source and an integer result. A value with no integer
            // equivalent ends in a system error, not a DOMAIN ERROR, so a caller must choose an
            // integer result only when the floats are known to convert.
            if (double_words_to_integer(ws_load<double>(ws, at), v) == 0) no_conversion(ws);
            ws_store<int64_t>(ws, to, v);
        }
    }
}

// The step is either 1, for contiguous text that is copied as a block, or 0, for a single
// character with which the whole run is filled.
void move_chars(Run run, Workspace* ws) {
    if (run.step == 1) {
        std::memmove(ws_ptr(ws, run.to), ws_ptr(ws, run.from), run.n);
        return;
    }
    std::memset(ws_ptr(ws, run.to), ws_ref<uint8_t>(ws, run.from), run.n);
}

// Turns each simple element into a scalar item of its own. A character is read as one byte,
// because the elements after it would otherwise come along in the word; on a little-endian machine
// that byte is then the first byte of the item's data word.
void move_to_items(uint8_t item_type, Run run, Workspace* ws) {
    for (uint64_t j = 0; j < run.n; ++j) {
        uint64_t at = run.from + j * run.step;
        uint64_t word = item_type == TYPE_CHAR ? ws_ref<uint8_t>(ws, at) : ws_load<uint64_t>(ws, at);
        put_scalar_item(run.to + 8 * j, item_type, word, ws);
    }
}

// Gathers up to 64 elements into one word, the first at bit 63, and leaves `data` at the next
// unread element. For integers and floats just min(n, 64) elements are read, and each must equal 0
// or 1, otherwise DOMAIN ERROR.
uint64_t pack_bits(uint64_t cursor, uint64_t stride, uint64_t n, uint64_t& data, Workspace* ws) {
    uint8_t type = cursor_type(ws, cursor);
    if (type == TYPE_BOOL) {
        uint64_t word = ws_load<uint64_t>(ws, data);
        data += stride;
        // A repeated Boolean is spread over the whole word, as all ones or all zeros. A Boolean
        // word is returned without regard to `n`, so bits beyond the last element may be set and
        // the caller must not count on zeros there.
        if (stride == 0) word = word >> 63 ? ~uint64_t(0) : 0;
        return word;
    }
    if (type != TYPE_INT && type != TYPE_FLOAT) system_error_at(UNIT_CONVERSION, LOC_PACK_TYPE, ws);
    uint64_t k = std::min<uint64_t>(n, 64);
    uint64_t word = 0;
    for (uint64_t j = 0; j < k; ++j) {
        int64_t v;
        if (type == TYPE_INT) {
            v = ws_load<int64_t>(ws, data);
        } else if (double_words_to_integer(ws_load<double>(ws, data), v) == 0) {
            domain_error(ws);
        }
        if (v != 0 && v != 1) domain_error(ws);
        word = word << 1 | uint64_t(v);
        data += stride;
    }
    // Fewer than 64 elements are moved up against bit 63. The three values 1, 1, 0 give the word
    // 6, which is returned as 6 << 61.
    return k < 64 ? word << (64 - k) : word;
}

// A save-stack frame: the cursor, its register slot and, for an argument
// cursor, its argument slot word.
uint64_t save_frame_bytes(bool with_slot) {
    return sizeof(ElementCursor) + REGISTER_SLOT_BYTES + (with_slot ? 8 : 0);
}

// Pushes a frame at the upper end of the scratch area by lowering `scratch_limit`, while scratch
// blocks grow up from `scratch_next`. WS FULL is raised before anything is changed if the two
// would cross. An `argument_slot` of 0 means that there is no slot word to keep.
void save_cursor(uint64_t cursor, uint64_t argument_slot, Workspace* ws) {
    uint64_t bytes = save_frame_bytes(argument_slot != 0);
    if (ws->scratch_limit < ws->scratch_next + bytes) ws_full_error(ws);
    ws->scratch_limit -= bytes;
    uint64_t at = ws->scratch_limit;
    std::memcpy(ws_ptr(ws, at), ws_ptr(ws, cursor), sizeof(ElementCursor));
    std::memcpy(ws_ptr(ws, at + sizeof(ElementCursor)), ws_ptr(ws, cursor_value_slot(ws, cursor)),
                REGISTER_SLOT_BYTES);
    if (argument_slot) ws_u64(ws, at + sizeof(ElementCursor) + REGISTER_SLOT_BYTES) = ws_u64(ws, argument_slot);
}

// Pops the frame at `scratch_limit`. Frames carry no mark of their owner, so restores must come in
// the reverse order of the saves, with the same cursor and the same kind of `argument_slot`, or
// the wrong bytes are put back and the limit moves by the wrong amount.
void restore_cursor(uint64_t cursor, uint64_t argument_slot, Workspace* ws) {
    uint64_t at = ws->scratch_limit;
    std::memcpy(ws_ptr(ws, cursor), ws_ptr(ws, at), sizeof(ElementCursor));
    // The cursor is put back before its register slot is looked up, so that the lookup is made
    // with the same cursor contents as at the save.
    std::memcpy(ws_ptr(ws, cursor_value_slot(ws, cursor)), ws_ptr(ws, at + sizeof(ElementCursor)),
                REGISTER_SLOT_BYTES);
    if (argument_slot) ws_u64(ws, argument_slot) = ws_u64(ws, at + sizeof(ElementCursor) + REGISTER_SLOT_BYTES);
    ws->scratch_limit += save_frame_bytes(argument_slot != 0);
}

}  // namespace

// ------------------------------------------------------------ set-up

void cursor_init(uint32_t mask, uint64_t cursor, uint64_t slot, Workspace* ws) {
    uint64_t b = ws_u64(ws, slot);
    uint8_t type = array_type(ws, b);
    if (!is_cursor_type(type)) nonce_error(ws);
    unsigned rank = array_rank(ws, b);
    uint64_t n = array_element_count(ws, b);
    ElementCursor& c = cursor_at(ws, cursor);
    c.slot = slot;
    c.start = c.position = ARRAY_SHAPE + 8 * uint64_t(rank);
    c.count = n;
    c.bits_left = 0;
    // For a nested array `word` is the offset just behind the item table. A vector of 3 items has
    // its table at 24 and so gets 24 + 24 = 48. For other types it is the empty bit buffer.
    c.word = type == TYPE_NESTED ? c.start + 8 * n : 0;
    uint8_t flags = 0;
    if (rank == 1) flags |= CF_VECTOR;
    if (n == 0) flags |= CF_EMPTY;
    if (n == 1) flags |= CF_SINGLE | CF_ONE_ELEMENT;
    c.flags = flags;
    // A stride of 0 makes a one-element argument repeat for as long as it is read, so loops need
    // no separate case for scalars against arrays.
    c.stride = flags & CF_SINGLE ? 0 : element_stride(type);
    cursor_type(ws, cursor) = type;
    // The domain checks below do not apply to an empty array, since no element of it will be read.
    // An empty character vector therefore passes where a non-empty one gives DOMAIN ERROR.
    if (n == 0) return;
    if (type == TYPE_CHAR && (mask & argument_domain(ws))) domain_error(ws);
    if (type == TYPE_REF) {
        // References are refused on the left or right unless the matching flag allows them there.
        // A cursor other than these two is not checked.
        if (cursor == LEFT_CURSOR_POS && !(argument_domain(ws) & EF_LEFT_REFS)) domain_error(ws);
        if (cursor == RIGHT_CURSOR_POS && !(argument_domain(ws) & EF_RIGHT_REFS)) domain_error(ws);
        ws->alloc_flags |= AF_NO_FAST_PATH;
    }
}

void cursor_attach_value(uint64_t cursor, uint64_t value_slot, Workspace* ws) {
    cursor_at(ws, cursor).value_slot = value_slot;
}

// Makes the left cursor count as absent, with no elements and type 0, so that `scalar_result_type`
// does not pick up the type of an earlier left argument. Its slot and positions keep their old
// values and must not be used.
void clear_left_cursor(Workspace* ws) {
    ElementCursor& c = cursor_at(ws, LEFT_CURSOR_POS);
    c.flags = 0;
    c.count = 0;
    cursor_type(ws, LEFT_CURSOR_POS) = 0;
}

uint8_t scalar_result_type(uint32_t flags, Workspace* ws) {
    return result_element_type(flags, cursor_type(ws, LEFT_CURSOR_POS), cursor_type(ws, RIGHT_CURSOR_POS));
}

// Sets the result cursor from what the last allocation left in the workspace record, so it must
// run before another allocation overwrites that record.
void cursor_init_result(Workspace* ws) {
    ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
    if (ws->alloc_flags & AF_SCRATCH) {
        r.own_slot = ws->scratch_result;
        r.slot = RESULT_CURSOR_POS + OWN_SLOT_FIELD;
    } else {
        r.slot = ws->new_slot;
    }
    uint8_t type = ws->new_type;
    r.start = r.position = ws->new_data_offset;
    r.count = ws->new_count;
    // Unlike an argument cursor, the result keeps its real stride even for a single element,
    // because it is written forward and never repeated.
    r.stride = element_stride(type);
    r.bits_left = 0;
    r.word = type == TYPE_NESTED ? ws->new_extra_offset : 0;
    uint8_t flags = 0;
    // The data of a vector starts right behind one shape word, at 16 + 8 = 24, so this offset
    // tells rank 1 without reading the header.
    if (ws->new_data_offset == ARRAY_SHAPE + 8) flags |= CF_VECTOR;
    if (r.count == 0) flags |= CF_EMPTY;
    if (r.count == 1) flags |= CF_ONE_ELEMENT;
    r.flags = flags;
    cursor_type(ws, RESULT_CURSOR_POS) = type;
}

unsigned alloc_result_like(uint64_t cursor, uint32_t flags, Workspace* ws) {
    const ElementCursor& c = cursor_at(ws, cursor);
    bool entered = c.flags & CF_ENTERED;
    // An entered cursor stands on one element of a larger array, so the result is a scalar,
    // whatever the shape of the array around it.
    unsigned rank = entered ? 0 : array_rank(ws, cursor_array(ws, cursor));
    uint64_t n = entered ? 1 : c.count;
    uint8_t type = cursor_type(ws, cursor) == TYPE_NESTED ? uint8_t(TYPE_NESTED) : scalar_result_type(flags, ws);
    alloc_final_array(int64_t(n), 4 * rank, type, 0, ws);
    uint64_t result = new_array_block(ws);
    // The argument's block is looked up again after the allocation, which may have compacted the
    // heap. An offset taken before it could point at the wrong place. The rank and count were read
    // earlier as plain values and remain good.
    uint64_t argument = cursor_array(ws, cursor);
    std::memcpy(ws_ptr(ws, result + ARRAY_SHAPE), ws_ptr(ws, argument + ARRAY_SHAPE), 8 * uint64_t(rank));
    cursor_init_result(ws);
    return 4 * rank;
}

// Makes a one-element array of the given rank, with every shape word 1. `element` is the finished
// data word and is stored as it stands, so a Boolean 1 has to arrive as 1 << 63.
void push_single_result(unsigned rank, uint8_t type, uint64_t element, Workspace* ws) {
    uint64_t* shape = alloc_array(1, 4 * rank, type, 0, ws);
    std::fill(shape, shape + rank, uint64_t(1));
    ws_store<uint64_t>(ws, ws_offset_of(ws, reinterpret_cast<uint8_t*>(shape + rank)), element);
}

void push_single_result_over(uint64_t first, uint64_t second, unsigned rank, uint8_t type, uint64_t element,
                             Workspace* ws) {
    unsigned rank_field = 4 * rank;
    // Room for the rest of the array header, one shape word per axis and one data word. The first
    // argument's block is tried before the second's.
    uint64_t size = block_size_for(ARRAY_SHAPE - BLOCK_DATA + 8 * uint64_t(rank) + 8);
    uint64_t b = spare_result_block(first, size, ws);
    uint64_t donor = first;
    if (b == 0) {
        b = spare_result_block(second, size, ws);
        donor = second;
    }
    // Near a full workspace the result is made as usual, so that WS FULL
    // and compaction come where they always came.
    if (b == 0 || ws->heap_top + size + HEAP_MARGIN + 16 >= room_limit(ws)) {
        push_single_result(rank, type, element, ws);
        return;
    }
    // The room checked above covers the push, which therefore cannot
    // compact the heap.
    ws_item(ws, donor).tag &= uint8_t(~TAG_OWNS);
    uint64_t top = ws->stack_top - 16;
    ws->stack_top = top;
    StackItem& it = ws_item(ws, top);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    it.subtag = SUBTAG_BUILDING;
    it.value = b;
    block_kind(ws, b) = OWNER_ITEM;
    // Block and item must name each other: the item's value holds the block, and the block's back
    // reference holds the item. Compaction relies on this link to update the item when it moves
    // the block.
    block_backref(ws, b) = top;
    array_type(ws, b) = type;
    ws_ref<uint8_t>(ws, b + ARRAY_TYPE + 1) = 0;
    array_rank_field(ws, b) = uint16_t(rank_field);
    for (unsigned i = 0; i < rank; ++i) array_shape(ws, b)[i] = 1;
    ws_store<uint64_t>(ws, b + ARRAY_SHAPE + 8 * uint64_t(rank), element);
    // What alloc_array records of the array it made.
    ws->bit_position = 0;
    ws->new_type = type;
    ws->new_count = 1;
    ws->alloc_count_copy = 1;
    ws->new_element_size = 8;
    // The rank field is 4 × rank, so twice the field is the size of the shape. Rank 2 gives a
    // field of 8 and an offset of 16 + 16 = 32.
    ws->new_data_offset = 2 * uint64_t(rank_field) + 16;
    ws->new_slot = top + 8;
}

void cursor_rewind(uint64_t cursor, Workspace* ws) {
    ElementCursor& c = cursor_at(ws, cursor);
    c.position = c.start;
    // Dropping the word in hand is as necessary as moving the position, or a Boolean cursor would
    // first deliver leftover bits from where it stood. `count` is not touched.
    c.bits_left = 0;
}

// Used when an integer result meets a value it cannot hold: the result on top of the stack is
// dropped, the arguments go back to their first element, and the returned flags now ask for a
// float result. The caller must allocate that result and set its cursor again.
uint32_t restart_in_float(Workspace* ws) {
    argument_domain(ws) |= EF_FLOAT_RESULT;
    drop_items(1, ws);
    rewind_unless_fixed(LEFT_CURSOR_POS, ws);
    rewind_unless_fixed(RIGHT_CURSOR_POS, ws);
    return argument_domain(ws);
}

uint32_t restart_in_float_scratch(uint64_t& result, Workspace* ws) {
    argument_domain(ws) |= EF_FLOAT_RESULT;
    result = cursor_array(ws, RESULT_CURSOR_POS);
    // Gives the result's bytes back by lowering `scratch_next`, which is right only while the
    // result is the last thing laid down in the scratch area.
    ws->scratch_next -= block_size(ws, result);
    rewind_unless_fixed(LEFT_CURSOR_POS, ws);
    rewind_unless_fixed(RIGHT_CURSOR_POS, ws);
    return argument_domain(ws);
}

// ------------------------------------------------------------ positioning

void cursor_skip(uint64_t n, uint64_t cursor, Workspace* ws) {
    ElementCursor& c = cursor_at(ws, cursor);
    uint8_t type = cursor_type(ws, cursor);
    if (type != TYPE_BOOL) {
        c.position += n * element_size_of_type(type);
        return;
    }
    // n counts from the first bit of the word in hand.
    if (c.bits_left != 0) c.position -= 8;
    c.position += 8 * (n / 64);
    unsigned within = unsigned(n % 64);
    if (within == 0) {
        c.bits_left = 0;
        return;
    }
    c.word = ws_load<uint64_t>(ws, cursor_array(ws, cursor) + c.position) << within;
    c.position += 8;
    c.bits_left = uint16_t(64 - within);
}

void cursor_seek(uint64_t i, uint64_t cursor, Workspace* ws) {
    ElementCursor& c = cursor_at(ws, cursor);
    uint8_t type = cursor_type(ws, cursor);
    if (type != TYPE_BOOL) {
        c.position = c.start + i * element_size_of_type(type);
        return;
    }
    c.position = c.start + 8 * (i / 64);
    c.word = ws_load<uint64_t>(ws, cursor_array(ws, cursor) + c.position) << (i % 64);
    c.position += 8;
    // Only the wanted bit is offered, although more of the word is loaded. A second read therefore
    // starts at the next word, so each seek on a Boolean cursor serves one element.
    c.bits_left = 1;
}

void cursor_enter_item(uint32_t mask, uint64_t cursor, uint64_t slot, Workspace* ws) {
    ElementCursor& c = cursor_at(ws, cursor);
    uint8_t type = cursor_type(ws, cursor);
    if (type == TYPE_NESTED) {
        uint64_t array = cursor_array(ws, cursor);
        // The table entry is relative to the array, so the array's offset is added before it goes
        // into `slot`. The cursor then runs over the item itself, and its place in the outer array
        // is lost unless it was saved beforehand.
        ws_u64(ws, slot) = array + ws_load<uint64_t>(ws, array + c.position);
        cursor_init(mask, cursor, slot, ws);
        return;
    }
    // A simple element has no block of its own. The cursor stays on the outer array and is frozen
    // at this element: stride 0, and for a Boolean a word that is no longer shifted.
    c.flags |= CF_SINGLE | CF_ENTERED;
    c.stride = 0;
    if ((type == TYPE_BOOL && c.bits_left != 0) || type == TYPE_REF) ws->alloc_flags |= AF_NO_FAST_PATH;
}

uint64_t cursor_element_offset(uint64_t i, uint64_t cursor, Workspace* ws) {
    uint8_t type = cursor_type(ws, cursor);
    uint64_t base = cursor_array(ws, cursor) + cursor_at(ws, cursor).start;
    // For a Boolean this is the offset of the word that holds element i, and the caller still has
    // to pick bit 63 − i mod 64 in it.
    return base + (type == TYPE_BOOL ? 8 * (i / 64) : i * element_size_of_type(type));
}

// ------------------------------------------------------------ reading

void cursor_next_extended(uint64_t cursor, Workspace* ws) {
    ext_r(ws) = EXTENDED_ZERO;
    ElementCursor& c = cursor_at(ws, cursor);
    ExtendedValue& v = cursor_value(ws, cursor);
    uint8_t type = cursor_type(ws, cursor);
    uint64_t at = cursor_array(ws, cursor) + c.position;
    switch (type) {
        // Returns without the common step below, because `take_bit` has already moved the position
        // if it loaded a word. Stepping again would skip 64 elements.
        case TYPE_BOOL: v = take_bit(c, at, ws) ? EXTENDED_ONE : EXTENDED_ZERO; return;
        case TYPE_INT: v = integer_to_extended(ws_load<int64_t>(ws, at)); break;
        case TYPE_FLOAT: v = double_to_extended(ws_load<double>(ws, at)); break;
        case TYPE_CHAR: set_value_from_char(v, ws_ref<uint8_t>(ws, at)); break;
        case TYPE_REF: set_value_from_word(v, ws_load<uint64_t>(ws, at)); break;
        default: system_error_at(UNIT_EXECUTOR, LOC_READ_TYPE, ws);
    }
    c.position += c.stride;
}

// Reads the next element as an integer. Integers bypass the extended registers, while Booleans and
// floats pass through the cursor's value register and overwrite it. A float without an integer
// equivalent and any other type give DOMAIN ERROR.
int64_t cursor_next_integer(uint64_t cursor, Workspace* ws) {
    ElementCursor& c = cursor_at(ws, cursor);
    switch (cursor_type(ws, cursor)) {
        case TYPE_INT: {
            int64_t v = ws_load<int64_t>(ws, cursor_array(ws, cursor) + c.position);
            c.position += c.stride;
            return v;
        }
        case TYPE_BOOL:
            cursor_next_extended(cursor, ws);
            return cursor_value(ws, cursor).mantissa_high != 0;
        case TYPE_FLOAT: {
            cursor_next_extended(cursor, ws);
            int64_t v;
            if (extended_to_integer(cursor_value(ws, cursor), v) == 0) domain_error(ws);
            return v;
        }
        default: domain_error(ws);
    }
}

unsigned cursor_next_bit(uint64_t cursor, uint64_t& data, Workspace* ws) {
    return take_bit(cursor_at(ws, cursor), data, ws);
}

// Reads element i straight from the data at `data`, without using or moving any cursor, and leaves
// it in the `ext_r` register. For a nested array the value is the raw table entry, not the item's
// contents.
void element_to_extended(uint64_t i, uint64_t data, uint8_t type, Workspace* ws) {
    ExtendedValue& r = ext_r(ws);
    switch (type) {
        case TYPE_BOOL:
            r = bool_element(reinterpret_cast<const uint64_t*>(ws_ptr(ws, data)), i) ? EXTENDED_ONE : EXTENDED_ZERO;
            return;
        case TYPE_INT: r = integer_to_extended(ws_load<int64_t>(ws, data + 8 * i)); return;
        case TYPE_FLOAT: r = double_to_extended(ws_load<double>(ws, data + 8 * i)); return;
        case TYPE_CHAR: set_value_from_char(r, ws_ref<uint8_t>(ws, data + i)); return;
        case TYPE_REF:
        case TYPE_NESTED: set_value_from_word(r, ws_load<uint64_t>(ws, data + 8 * i)); return;
        default: system_error_at(UNIT_INDEXING, LOC_ELEMENT_TYPE, ws);
    }
}

void load_right_element(uint64_t i, Workspace* ws) {
    element_to_extended(i, cursor_data(ws, RIGHT_CURSOR_POS), cursor_type(ws, RIGHT_CURSOR_POS), ws);
}

void load_left_element(uint64_t i, Workspace* ws) {
    element_to_extended(i, cursor_data(ws, LEFT_CURSOR_POS), cursor_type(ws, LEFT_CURSOR_POS), ws);
}

void load_left_element_as_result(uint64_t i, Workspace* ws) {
    // The result cursor takes over the left type, so that a following `cursor_store_extended`
    // writes the element back in the form in which it was read.
    cursor_type(ws, RESULT_CURSOR_POS) = cursor_type(ws, LEFT_CURSOR_POS);
    load_left_element(i, ws);
}

// ------------------------------------------------------------ storing

int cursor_store_extended(Workspace* ws) {
    ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
    const ExtendedValue& v = ext_r(ws);
    uint64_t at = cursor_array(ws, RESULT_CURSOR_POS) + r.position;
    switch (cursor_type(ws, RESULT_CURSOR_POS)) {
        case TYPE_BOOL:
            collect_bit(r, v.mantissa_high != 0, at, ws);
            // `count` goes down before the partial word is considered, because
            // `write_partial_word` writes only once the count is 0.
            --r.count;
            write_partial_word(r, at, ws);
            return r.count == 0 ? STORE_COMPLETE : STORE_MORE;
        case TYPE_INT: {
            int64_t i;
            int fits = extended_to_integer(v, i);
            r.position += r.stride;
            // The position has already moved but `count` has not, and nothing was stored. The
            // result cannot simply be continued from here; the caller restarts in float, as
            // `store_result_and_advance` does.
            if (fits == 0) return STORE_NOT_INTEGER;
            ws_store<int64_t>(ws, at, i);
            break;
        }
        case TYPE_FLOAT: {
            double d = extended_to_double(v, ws);
            ws_store<double>(ws, at, d);
            r.position += r.stride;
            break;
        }
        case TYPE_CHAR:
            ws_ref<uint8_t>(ws, at) = uint8_t(v.sign_exponent);
            r.position += r.stride;
            break;
        case TYPE_REF:
            ws_store<uint64_t>(ws, at, word_from_value(v));
            r.position += r.stride;
            break;
        default: system_error_at(UNIT_EXECUTOR, LOC_STORE_TYPE, ws);
    }
    return --r.count == 0 ? STORE_COMPLETE : STORE_MORE;
}

int store_result_and_advance(uint32_t& flags, Workspace* ws) {
    int answer = cursor_store_extended(ws);
    if (answer == STORE_NOT_INTEGER) flags = restart_in_float(ws);
    return answer;
}

int move_elements(uint64_t n, uint64_t source, Workspace* ws) {
    ElementCursor& s = cursor_at(ws, source);
    ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
    uint8_t source_type = conversion_type(cursor_type(ws, source));
    uint8_t result_type = conversion_type(cursor_type(ws, RESULT_CURSOR_POS));
    // Keeps the source's true type, since `source_type` turns references into integers. Items made
    // from references must still be marked as references.
    uint8_t item_type = cursor_type(ws, source);

    // The addresses are taken before the positions move on. Boolean cursors are left out of the
    // two steps below, because `take_bit` and `collect_bit` advance them word by word.
    Run run{n, cursor_array(ws, source) + s.position, s.stride, cursor_array(ws, RESULT_CURSOR_POS) + r.position,
            r.stride};
    if (source_type != TYPE_BOOL) s.position += n * s.stride;
    if (result_type != TYPE_BOOL) r.position += n * r.stride;
    if (r.count < n) system_error_at(UNIT_CONVERSION, LOC_MOVE_OVERLONG, ws);
    // Lowered before the kernels run, so that the Boolean kernels see a count of 0 on the last run
    // and write out their partial word.
    r.count -= n;

    if (source_type == TYPE_WIDE || result_type == TYPE_WIDE) no_conversion(ws);
    if (source_type == TYPE_BOOL) {
        move_from_bool(source, result_type, run, ws);
    } else if (result_type == TYPE_NESTED) {
        if (source_type == TYPE_NESTED) {
            move_words(TYPE_NESTED, TYPE_NESTED, run, ws);
        } else {
            move_to_items(item_type, run, ws);
        }
    } else if (source_type == TYPE_NESTED) {
        no_conversion(ws);
    } else if (source_type == TYPE_CHAR || result_type == TYPE_CHAR) {
        if (source_type != result_type) no_conversion(ws);
        move_chars(run, ws);
    } else if (result_type == TYPE_BOOL) {
        move_to_bool(source_type, run, ws);
    } else {
        move_words(source_type, result_type, run, ws);
    }
    return r.count == 0 ? STORE_COMPLETE : STORE_MORE;
}

void put_result_bit(unsigned bit, uint64_t& destination, Workspace* ws) {
    collect_bit(cursor_at(ws, RESULT_CURSOR_POS), bit, destination, ws);
}

void flush_result_bits(uint64_t destination, Workspace* ws) {
    write_partial_word(cursor_at(ws, RESULT_CURSOR_POS), destination, ws);
}

bool flush_bool_word(uint64_t& remaining, uint64_t word, uint64_t& next_word, int& bit_index,
                    uint64_t& destination, uint64_t& source, Workspace* ws) {
    ws_store<uint64_t>(ws, destination, word);
    destination += 8;
    // `remaining` still includes the word just stored, so 64 or fewer means it was the last one,
    // and no source word is read beyond the end. With 100 remaining, 36 are left and the next word
    // is loaded.
    if (remaining < 65) {
        remaining = 0;
        return false;
    }
    remaining -= 64;
    next_word = ws_load<uint64_t>(ws, source);
    source += 8;
    bit_index = 63;
    return true;
}

uint64_t pack_bits_from_right(uint64_t stride, uint64_t n, uint64_t& data, Workspace* ws) {
    return pack_bits(RIGHT_CURSOR_POS, stride, n, data, ws);
}

uint64_t pack_bits_from_left(uint64_t stride, uint64_t n, uint64_t& data, Workspace* ws) {
    return pack_bits(LEFT_CURSOR_POS, stride, n, data, ws);
}

// ------------------------------------------------------------ save stack

void save_result_cursor(Workspace* ws) { save_cursor(RESULT_CURSOR_POS, 0, ws); }
void restore_result_cursor(Workspace* ws) { restore_cursor(RESULT_CURSOR_POS, 0, ws); }
void save_right_cursor(Workspace* ws) { save_cursor(RIGHT_CURSOR_POS, RIGHT_ARGUMENT_SLOT_POS, ws); }
void restore_right_cursor(Workspace* ws) { restore_cursor(RIGHT_CURSOR_POS, RIGHT_ARGUMENT_SLOT_POS, ws); }

// ------------------------------------------------------------ small helpers

bool step_index_counters(uint64_t n, IndexCounters& counters, Workspace* ws) {
    // `last` is kept `span` elements past `first`. After n steps `first` jumps over the span to
    // the next group, until it passes the right argument. With n = 2, span = 2, a count of 4 and
    // counters from 0, the first call gives 1 and 3, and the second moves `first` to 4 and returns
    // true.
    ++counters.first;
    if (++counters.counter < n) {
        counters.last = counters.first + counters.span;
        return false;
    }
    counters.first += counters.span;
    counters.last = counters.first + counters.span;
    if (counters.first >= cursor_at(ws, RIGHT_CURSOR_POS).count) return true;
    counters.counter = 0;
    return false;
}

// Gives the shift that turns an element index into a byte offset, so 3 stands for 8 bytes.
// Booleans have none, as their elements are smaller than a byte; for them and for unknown types
// the answer is false and the shift −1.
bool element_size_shift(uint8_t type, int& shift) {
    switch (type) {
        case TYPE_INT: case TYPE_FLOAT: case TYPE_REF: case TYPE_NESTED: shift = 3; return true;
        case TYPE_CHAR: shift = 0; return true;
        case TYPE_WIDE: shift = 4; return true;
        default: shift = -1; return false;
    }
}

void copy_shape(uint64_t slot, uint64_t& destination, uint64_t offset, Workspace* ws) {
    copy_shape_words(ws_u64(ws, slot) + offset, destination, ws);
}

// Copies the shape words of the array at `b` and moves `destination` past them, ready for what
// follows. For rank 2 the field is 8 and 16 bytes are copied; a scalar copies nothing. The rank
// field is returned, not the rank.
unsigned copy_shape_words(uint64_t b, uint64_t& destination, Workspace* ws) {
    unsigned rank_field = array_rank_field(ws, b);
    uint64_t bytes = 2 * uint64_t(rank_field);
    std::memmove(ws_ptr(ws, destination), ws_ptr(ws, b + ARRAY_SHAPE), bytes);
    destination += bytes;
    return rank_field;
}
