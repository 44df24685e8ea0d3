// The object table and the compactor's pre-pass over it.
//
// Renumbering rewrites every place an object index is stored: arrays of
// object references (and nested arrays holding them) in every block that
// may hold a value, derived-function records with embedded operands, the
// objects' own class and link indices, the running class, the object of
// the method being called, the class saved in every state-indicator frame
// and the numbers routines hold in their variables across an allocation.
#include "engine/objects/object_table.h"

#include <cstring>

#include "engine/core/calls.h"
#include "engine/core/derived.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"

namespace {

constexpr const char* UNIT = "aplobj";
constexpr int LOC_BAD_OWNER_KIND = 770;

constexpr uint64_t FORWARDED = uint64_t(1) << 63;
// Bytes of the table block before its entries, as allocated data bytes.
constexpr uint64_t OBJECT_TABLE_DATA_BYTES =
    OBJECT_TABLE_ENTRIES - BLOCK_HEADER_BYTES + 8 * OBJECT_TABLE_INITIAL_CAPACITY;
// A heap block that holds more than its header and one word may hold a value.
constexpr uint64_t SMALLEST_VALUE_BLOCK = 16;
// A derived-function record that embeds an operand is at least this long.
constexpr uint64_t SMALLEST_EMBEDDING_RECORD = 104;
// The class byte of a symbol entry or localisation record, from its start.
constexpr uint64_t ENTRY_CLASS = 16;
constexpr uint8_t CLASS_BITS = 0x7F;
// The operand slots of a derived-function record; the third only in a
// member's record over several objects.
constexpr uint64_t OPERAND_SLOTS[] = {DR_FIRST, DR_SECOND, DR_MEMBER_RIGHT};
// The symbol token's bits of a member item's value word.
constexpr uint64_t MEMBER_TOKEN_BITS = 0xFFFF;

uint64_t& table_word(uint64_t table, uint64_t field, Workspace* ws) { return ws_u64(ws, table + field); }
uint64_t& table_entry(uint64_t table, uint64_t i, Workspace* ws) { return ws_u64(ws, object_table_entry_pos(table, i)); }

// The index `v` stands for now: its new index when its entry is forwarded.
uint64_t current_index(uint64_t table, uint64_t v, Workspace* ws) {
    if (v == 0 || v >= table_word(table, OBJECT_TABLE_CAPACITY, ws)) return v;
    uint64_t entry = table_entry(table, v, ws);
    return entry & FORWARDED ? entry & ~FORWARDED : v;
}

void renumber_word(uint64_t table, uint64_t pos, Workspace* ws) {
    ws_u64(ws, pos) = current_index(table, ws_u64(ws, pos), ws);
}

// An array or a derived-function record, by its type byte; anything else
// holds no object index.
void renumber_block_references(uint64_t table, uint64_t b, Workspace* ws) {
    switch (array_type(ws, b)) {
        case TYPE_REF:
        case TYPE_NESTED: renumber_array_references(table, b, ws); break;
        case TYPE_DERIVED: renumber_record_references(table, b, ws); break;
        default: break;
    }
}

// Blocks that may hold a value with object indices: those owned by a fixed
// slot or an operand-stack item, and those owned by a name whose class
// holds a variable, a derived function or object references.
bool may_hold_references(uint64_t b, uint8_t owner, Workspace* ws) {
    if (owner == OWNER_FIXED || owner == OWNER_ITEM) return true;
    if (owner != OWNER_SYMBOL) return false;
    uint8_t cls = ws_ref<uint8_t>(ws, block_backref(ws, b) + ENTRY_CLASS) & CLASS_BITS;
    return cls == NC_VARIABLE || cls == NC_DERIVED_FUNCTION || cls == NC_OBJECT_REFERENCE;
}

void renumber_heap_references(uint64_t table, Workspace* ws) {
    for (uint64_t b = heap_start(ws); b < ws->heap_top; b += block_size(ws, b) + 8) {
        uint8_t kind = block_kind(ws, b);
        if (kind & KIND_FREE) continue;
        uint8_t owner = kind & KIND_OWNER_MASK;
        if (owner > OWNER_DEPENDENT) system_error_at(UNIT, LOC_BAD_OWNER_KIND, ws);
        if (block_size(ws, b) > SMALLEST_VALUE_BLOCK && may_hold_references(b, owner, ws))
            renumber_block_references(table, b, ws);
    }
}

// Moves the objects at `highest` and below, down to the live count, into
// the free indices under the live count, highest first, leaving the
// forwarding mark in each old entry.
void move_objects_down(uint64_t table, uint64_t highest, Workspace* ws) {
    uint64_t live = table_word(table, OBJECT_TABLE_LIVE, ws);
    uint64_t free = table_word(table, OBJECT_TABLE_FIRST_FREE, ws);
    auto skip_used = [&] {
        while (free < live && table_entry(table, free, ws) != 0) ++free;
    };
    skip_used();
    for (uint64_t from = highest; from >= live && free < live; --from) {
        uint64_t object = table_entry(table, from, ws);
        if (object == 0) continue;
        table_entry(table, free, ws) = object;
        ws_u64(ws, object + OBJECT_INDEX) = free;
        table_entry(table, from, ws) = free | FORWARDED;
        ++free;
        skip_used();
    }
}

// Rewrites every stored index that names a forwarded entry.
void rewrite_forwarded_indices(uint64_t table, Workspace* ws) {
    renumber_heap_references(table, ws);
    uint64_t capacity = table_word(table, OBJECT_TABLE_CAPACITY, ws);
    for (uint64_t i = 1; i < capacity; ++i) {
        uint64_t object = table_entry(table, i, ws);
        if (object == 0 || (object & FORWARDED)) continue;
        renumber_word(table, object + OBJECT_CLASS_INDEX, ws);
        renumber_word(table, object + OBJECT_LINK_INDEX, ws);
    }
    ws->current_class = current_index(table, ws->current_class, ws);
    ws->member_object = current_index(table, ws->member_object, ws);
    ws_u64(ws, FIELD_LINE_OBJECT_POS) = current_index(table, ws_u64(ws, FIELD_LINE_OBJECT_POS), ws);
    for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws))
        renumber_word(table, frame + SIF_CURRENT_CLASS, ws);
    // Member functions waiting for their arguments, as in a suspended
    // call's constructor: the collector keeps their objects, which may move.
    for (uint64_t item : waiting_member_items(ws)) {
        uint64_t& word = ws_item(ws, item).value;
        word = (word & MEMBER_TOKEN_BITS) | current_index(table, word >> MEMBER_OBJECT_SHIFT, ws) << MEMBER_OBJECT_SHIFT;
    }
    for (ObjectNumberHold* h = task_area(ws).held_object_numbers; h != nullptr; h = h->older)
        h->number = current_index(table, h->number, ws);
}

// A held number whose object has gone becomes 0, which names no object
// whatever the table becomes, where the number itself could come to lie
// past the table or to name an object made later.
void forget_gone_held_numbers(uint64_t table, Workspace* ws) {
    uint64_t capacity = table_word(table, OBJECT_TABLE_CAPACITY, ws);
    for (ObjectNumberHold* h = task_area(ws).held_object_numbers; h != nullptr; h = h->older)
        if (h->number >= capacity || table_entry(table, h->number, ws) == 0) h->number = 0;
}

// Cuts the table down to `capacity` entries; the entries beyond become a
// block of their own, which is freed.
void cut_table(uint64_t table, uint64_t capacity, Workspace* ws) {
    uint64_t end = table + block_size(ws, table);
    uint64_t tail = object_table_entry_pos(table, capacity) + 8;
    set_block_size(ws, table, object_table_entry_pos(table, capacity) - table);
    table_word(table, OBJECT_TABLE_CAPACITY, ws) = capacity;
    block_kind(ws, tail) = OWNER_FIXED;
    block_flags(ws, tail) = 0;
    ws_ref<uint8_t>(ws, tail + 2) = 0;
    ws_ref<uint8_t>(ws, tail + 3) = 0;
    set_block_size(ws, tail, end - tail);
    block_backref(ws, tail) = 0;
    free_block(tail, ws);
}

}  // namespace

void create_object_table(Workspace* ws) {
    if (ws->object_table != 0) return;
    uint64_t table = alloc_block(OBJECT_TABLE_DATA_BYTES, ws);
    std::memset(ws_ptr(ws, table + BLOCK_DATA), 0, block_size(ws, table) - BLOCK_HEADER_BYTES);
    block_kind(ws, table) = OWNER_FIXED;
    block_backref(ws, table) = OBJECT_TABLE_POS;
    ws->object_table = table;
    array_type(ws, table) = TYPE_OBJECT_TABLE;
    table_word(table, OBJECT_TABLE_CAPACITY, ws) = OBJECT_TABLE_INITIAL_CAPACITY;
    table_word(table, OBJECT_TABLE_LIVE, ws) = 1;
    table_word(table, OBJECT_TABLE_FIRST_FREE, ws) = 1;
}

void shrink_object_table(Workspace* ws) {
    uint64_t table = ws->object_table;
    if (table == 0) return;
    // While the long-name blocks are gathered into the heap, the heap reaches
    // past the operand stack and the holes below are not all counted: a
    // block freed now would upset that compaction's count.
    if (ws->heap_top > ws->stack_top) return;
    forget_gone_held_numbers(table, ws);
    uint64_t live = table_word(table, OBJECT_TABLE_LIVE, ws);
    if (live <= 1) {
        free_block(table, ws);
        ws->object_table = 0;
        return;
    }
    uint64_t capacity = table_word(table, OBJECT_TABLE_CAPACITY, ws);
    if (capacity < live + OBJECT_TABLE_SHRINK_MARGIN) return;

    uint64_t highest = capacity - 1;
    while (highest > live && table_entry(table, highest, ws) == 0) --highest;

    // Where collection is held, numbers are kept in hand (in lists, in
    // records made part way) that no renumbering could reach: the table
    // gives back only the entries beyond its highest object.
    if (highest - live >= OBJECT_TABLE_SPARE && !collection_held(ws)) {
        move_objects_down(table, highest, ws);
        rewrite_forwarded_indices(table, ws);
        // The numbers noted as dropped may name other objects now.
        uint8_t& dropped = task_area(ws).dropped_object_count;
        if (dropped != 0) dropped = DROPPED_MANY;
        uint64_t smaller = live + OBJECT_TABLE_SPARE;
        table_word(table, OBJECT_TABLE_FIRST_FREE, ws) = live;
        std::memset(ws_ptr(ws, object_table_entry_pos(table, live)), 0, 8 * (smaller - live));
        cut_table(table, smaller, ws);
    } else if (capacity - (highest + OBJECT_TABLE_SPARE) >= OBJECT_TABLE_SPARE) {
        cut_table(table, highest + OBJECT_TABLE_SPARE, ws);
    }
}

void renumber_array_references(uint64_t table, uint64_t array, Workspace* ws) {
    uint8_t type = array_type(ws, array);
    if (type != TYPE_REF && type != TYPE_NESTED) return;
    uint64_t data = array + array_data_offset(ws, array);
    uint64_t n = array_element_count(ws, array);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t at = data + 8 * i;
        if (type == TYPE_REF) {
            renumber_word(table, at, ws);
        } else if (uint64_t offset = ws_u64(ws, at); offset != 0) {
            renumber_array_references(table, array + offset, ws);
        }
    }
}

void renumber_record_references(uint64_t table, uint64_t record, Workspace* ws) {
    // Member functions and operators keep their object's index above the
    // symbol token of their word.
    auto renumber_member_word = [&](uint64_t pos, uint8_t subtag) {
        if (!(subtag & SUBTAG_CLASS_MEMBER)) return;
        uint64_t word = ws_u64(ws, pos);
        ws_u64(ws, pos) = (word & MEMBER_TOKEN_BITS) | current_index(table, word >> 16, ws) << 16;
    };
    renumber_member_word(record + DR_OPERATOR_TOKEN, ws_ref<uint8_t>(ws, record + DR_OPERATOR + 1));
    // A member selected over several objects has a third slot, a dyadic
    // operator's right operand.
    bool over_objects = ws_ref<uint8_t>(ws, record + DR_FIRST) == OPERAND_MEMBER;
    for (uint64_t slot : OPERAND_SLOTS) {
        if (slot == DR_MEMBER_RIGHT && !over_objects) continue;
        if (ws_ref<uint8_t>(ws, record + slot) != OPERAND_EMBEDDED)
            renumber_member_word(record + slot + SLOT_VALUE, ws_ref<uint8_t>(ws, record + slot + SLOT_SUBTAG));
    }
    if (block_size(ws, record) < SMALLEST_EMBEDDING_RECORD) return;
    for (uint64_t slot : OPERAND_SLOTS) {
        if (slot == DR_MEMBER_RIGHT && !over_objects) continue;
        uint8_t tag = ws_ref<uint8_t>(ws, record + slot);
        if (tag == OPERAND_EMBEDDED)
            renumber_block_references(table, record + ws_load<uint64_t>(ws, record + slot + SLOT_VALUE), ws);
        else if (tag == OPERAND_MEMBER && slot == DR_FIRST)
            renumber_array_references(table, record + DR_EMBEDDED, ws);
    }
}
