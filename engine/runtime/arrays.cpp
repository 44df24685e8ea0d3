// The array allocator and the small operations on array blocks.
//
// alloc_array is the only place arrays are made: it pushes the owning item
// (unless in scratch mode), places the block, writes the header and records
// in the workspace what it made, so that callers never re-read the header
// and can find the block again through `new_slot` after later allocations.
#include "engine/runtime/arrays.h"

#include <cstring>

#include "common/apl_chars.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"

namespace {

// Counts under these limits keep 8 * n and 16 * n below 2^63, so the byte sizes worked out in
// make_array cannot wrap.
constexpr uint64_t WORD_COUNT_LIMIT = (uint64_t(1) << 60) - 1;
constexpr uint64_t WIDE_COUNT_LIMIT = (uint64_t(1) << 59) - 1;

bool is_array_type(uint8_t type) {
    switch (type) {
        case TYPE_BOOL: case TYPE_INT: case TYPE_FLOAT: case TYPE_CHAR:
        case TYPE_WIDE: case TYPE_REF: case TYPE_NESTED: case TYPE_IOTA:
            return true;
        default:
            return false;
    }
}

// Overwrites the data up to the block's end with blanks or zeros, leaving shape and size alone. A
// nested block keeps its offset table and has its items treated in turn; item offsets count from
// the enclosing block, and a zero entry is skipped.
void prototype_of_block(uint64_t b, Workspace* ws) {
    uint64_t start = b + array_data_offset(ws, b);
    uint64_t end = b + block_size(ws, b);
    uint8_t type = array_type(ws, b);
    if (type != TYPE_NESTED) {
        std::memset(ws_ptr(ws, start), type == TYPE_CHAR ? APL_BLANK : 0, end - start);
        return;
    }
    // Each nested level takes one from the shared budget and gives it back on the way out, so
    // siblings do not add up, only depth does.
    if (--ws->depth_budget < 0) system_limit_error_10(ws);
    uint64_t n = array_element_count(ws, b);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t item = ws_u64(ws, start + 8 * i);
        if (item) prototype_of_block(b + item, ws);
    }
    ++ws->depth_budget;
}

}  // namespace

// A scalar has no lengths and counts as one element; a zero length anywhere makes the count 0.
uint64_t array_element_count(Workspace* ws, uint64_t b) {
    unsigned rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    uint64_t n = 1;
    for (unsigned i = 0; i < rank; ++i) n *= shape[i];
    return n;
}

// Booleans also answer 8, the size of the word they are packed in, so an element's place cannot be
// found by multiplying with this; see data_bytes_for.
unsigned element_size_of_type(uint8_t type) {
    return type == TYPE_CHAR ? 1 : type == TYPE_WIDE ? 16 : 8;
}

// Booleans fill whole 64-bit words: 64 elements take 8 bytes and 65 take 16. Zero is handled apart
// because n - 1 would wrap.
uint64_t data_bytes_for(uint8_t type, uint64_t n) {
    switch (type) {
        case TYPE_BOOL: return n == 0 ? 0 : 8 * ((n - 1) / 64) + 8;
        case TYPE_CHAR: return n;
        case TYPE_WIDE: return 16 * n;
        default: return 8 * n;
    }
}

namespace {

// alloc_array; `final_size` when the caller never grows the block where it
// stands nor counts on its place at the heap top.
uint64_t* make_array(int64_t n, unsigned rank_field, uint8_t type, uint64_t extra, bool final_size, Workspace* ws) {
    ws->bit_position = 0;
    bool scratch = ws->alloc_flags & AF_SCRATCH;
    if (!scratch) {
        // The stack grows downward by 16 bytes an item. The new item is marked as building, with
        // no block, until the allocation below has succeeded.
        ws->stack_top -= 16;
        StackItem& it = top_item(ws);
        it.tag = 0;
        it.subtag = SUBTAG_BUILDING;
        it.value = 0;
    }
    ws->new_type = type;
    ws->new_count = uint64_t(n);
    ws->alloc_count_copy = uint64_t(n);
    if (n < 0) ws_full_error(ws);
    if (!is_array_type(type)) nonce_error(ws);
    uint64_t count = uint64_t(n);
    // Booleans and characters need no limit here, as they take at most one byte an element, apart
    // from rounding to a word.
    if (type == TYPE_WIDE ? count >= WIDE_COUNT_LIMIT : (type != TYPE_BOOL && type != TYPE_CHAR && count >= WORD_COUNT_LIMIT))
        ws_full_error(ws);
    uint64_t data = data_bytes_for(type, count);
    if (type == TYPE_NESTED) {
        // Written as a subtraction so that a huge `extra` cannot wrap the sum. The count limit
        // above keeps `data` under the bound. For other types `extra` is ignored.
        if (extra > ~uint64_t(0) / 2 - data) ws_full_error(ws);
        data += extra;
    }
    ws->new_element_size = uint8_t(element_size_of_type(type));
    // The rank field is four times the rank, so twice the field is 8 bytes per length: a matrix
    // has 8 there and its data at offset 32.
    ws->new_data_offset = 2 * uint64_t(rank_field) + 16;

    uint64_t b;
    if (scratch) {
        // A scratch array gets no stack item; it is found through scratch_result, where new_slot
        // points.
        b = alloc_scratch_block(data + 2 * uint64_t(rank_field) + 4, ws);
        ws->scratch_result = b;
        ws->new_slot = SCRATCH_RESULT_POS;
    } else {
        // A simple scalar is complete when made and never grows where it
        // stands, so it may take a freed block of its size.
        bool scalar = rank_field == 0 && count == 1 && type != TYPE_NESTED && type != TYPE_REF;
        uint64_t data_bytes = data + 2 * uint64_t(rank_field) + 4;
        b = scalar || final_size ? alloc_reused_block(data_bytes, ws) : alloc_block(data_bytes, ws);
        StackItem& it = top_item(ws);
        // The item and the block name each other from here on, so code that moves either must
        // update both links.
        it.tag = TAG_OWNS | CLASS_ARRAY;
        it.value = b;
        block_backref(ws, b) = ws->stack_top;
        ws->new_slot = ws->stack_top + 8;
    }
    array_type(ws, b) = type;
    ws_ref<uint8_t>(ws, b + ARRAY_TYPE + 1) = 0;
    array_rank_field(ws, b) = uint16_t(rank_field);
    if (type == TYPE_NESTED) ws->new_extra_offset = ws->new_data_offset + 8 * count;
    // The lengths and the data are not written here; the caller fills them in through the returned
    // pointer and new_data_offset.
    return array_shape(ws, b);
}

}  // namespace

uint64_t* alloc_array(int64_t n, unsigned rank_field, uint8_t type, uint64_t extra, Workspace* ws) {
    return make_array(n, rank_field, type, extra, false, ws);
}

uint64_t* alloc_final_array(int64_t n, unsigned rank_field, uint8_t type, uint64_t extra, Workspace* ws) {
    // Nested and reference arrays go the ordinary way even here, through alloc_block, never into a
    // reused block.
    bool simple = type != TYPE_NESTED && type != TYPE_REF;
    return make_array(n, rank_field, type, extra, simple, ws);
}

void make_prototype_in_place(uint64_t b, Workspace* ws) { prototype_of_block(b, ws); }

// `item` is the workspace offset of SCALAR_ITEM_BYTES bytes already reserved. With rank 0 there
// are no lengths, so the data word stands where the shape would begin.
void write_scalar_item(uint64_t item, uint8_t type, uint64_t word, Workspace* ws) {
    ws_store<uint32_t>(ws, item, 0);
    set_block_size(ws, item, SCALAR_ITEM_BYTES);
    array_type(ws, item) = type;
    ws_ref<uint8_t>(ws, item + ARRAY_TYPE + 1) = 0;
    array_rank_field(ws, item) = 0;
    ws_store<uint64_t>(ws, item + ARRAY_SHAPE, word);
}

// The spare room is the gap between the end of the offset table and the first item. With the table
// at 24, three entries end it at 48; a first item at 64 leaves 16 bytes.
uint64_t spare_item_room(Workspace* ws, uint64_t b) {
    if (!(block_flags(ws, b) & BF_SPARE_ITEM_ROOM)) return 0;
    uint64_t table = array_data_offset(ws, b);
    return ws_u64(ws, b + table) - (table + 8 * array_element_count(ws, b));
}

void close_spare_item_room(uint64_t b, Workspace* ws) {
    // Measured before the flag is cleared, since spare_item_room answers 0 without it.
    uint64_t room = spare_item_room(ws, b);
    block_flags(ws, b) &= uint8_t(~BF_SPARE_ITEM_ROOM);
    if (room == 0) return;
    uint64_t table = b + array_data_offset(ws, b);
    uint64_t n = array_element_count(ws, b);
    // Kept in a local because the loop below lowers this same table entry. With room 16, first 64
    // and size 112, 48 bytes move down to offset 48 and the block shrinks to 96.
    uint64_t first = ws_u64(ws, table);
    uint64_t size = block_size(ws, b);
    std::memmove(ws_ptr(ws, b + first - room), ws_ptr(ws, b + first), size - first);
    for (uint64_t i = 0; i < n; ++i) ws_u64(ws, table + 8 * i) -= room;
    split_off_freed_tail(b, size - room, ws);
}

// Gives the bytes close_spare_item_room would leave, without changing the block. With no spare
// room the span points into the workspace and `buffer` is untouched; otherwise it points into
// `buffer`, which must outlive it.
std::span<const uint8_t> block_bytes_without_spare_room(Workspace* ws, uint64_t b, std::vector<uint8_t>& buffer) {
    uint64_t size = block_size(ws, b);
    uint64_t room = spare_item_room(ws, b);
    if (room == 0) return {ws_ptr(ws, b), size};
    uint64_t table = array_data_offset(ws, b);
    uint64_t n = array_element_count(ws, b);
    uint64_t first = ws_u64(ws, b + table);
    buffer.resize(size - room);
    std::memcpy(buffer.data(), ws_ptr(ws, b), table + 8 * n);
    std::memcpy(buffer.data() + first - room, ws_ptr(ws, b + first), size - first);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t offset = ws_u64(ws, b + table + 8 * i) - room;
        std::memcpy(buffer.data() + table + 8 * i, &offset, 8);
    }
    // The copy's size word and flag must match its closed form, or a reader would look for a gap
    // that is gone.
    uint64_t new_size = size - room;
    std::memcpy(buffer.data() + BLOCK_SIZE, &new_size, 8);
    buffer[BLOCK_FLAGS] &= uint8_t(~BF_SPARE_ITEM_ROOM);
    return {buffer.data(), buffer.size()};
}

void close_all_spare_item_room(Workspace* ws) {
    // Blocks lie end to end with 8 bytes beyond each size. The step reads the size after the body
    // has run, so it uses the shrunken size of a block just closed.
    for (uint64_t b = heap_start(ws); b < ws->heap_top; b += block_size(ws, b) + 8) {
        uint8_t flags = block_flags(ws, b);
        if (!block_is_free(ws, b) && (flags & BF_SPARE_ITEM_ROOM) && !(flags & BF_ENCODED_LINE) &&
            array_type(ws, b) == TYPE_NESTED)
            close_spare_item_room(b, ws);
    }
}

// Searches nested items depth first and stops at the first reference array. An array of references
// counts even when empty, while an empty nested array answers false without a look at its
// prototype.
bool array_holds_object_references(uint64_t b, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    if (type == TYPE_REF) return true;
    if (type != TYPE_NESTED) return false;
    uint64_t data = b + array_data_offset(ws, b);
    for (uint64_t i = 0, n = array_element_count(ws, b); i < n; ++i) {
        uint64_t offset = ws_load<uint64_t>(ws, data + 8 * i);
        if (offset != 0 && array_holds_object_references(b + offset, ws)) return true;
    }
    return false;
}
