// Object records, their numbers, and the collector.
#include "engine/objects/object_model.h"

#include <cstring>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/derived.h"
#include "engine/core/object_hooks.h"
#include "engine/core/upper_routines.h"
#include "engine/objects/bridge_host.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

// Gives numbers to object records through a table that grows in the workspace heap, and frees by
// mark and sweep the objects no root reaches. A new record is allocated first and entered in the
// table afterwards; code that allocates finds a record again by its number, because blocks move. A
// collection clears the marks, lets Marker mark what heap blocks, stack items, frames and holds
// refer to, follows the pending objects until none is left, and then releases the unmarked ones.
// The workspace's flags byte is shared state: a standing hold or a running sweep turns a
// collection away.
constexpr const char* UNIT = "aplobj";
constexpr int LOC_NUMBER_PAST_TABLE = 310;
constexpr int LOC_BAD_ROOT_KIND = 455;

constexpr uint8_t OBJECT_FLAG_HELD = 0x40;
// Flag bit of the object table: objects were made since the last
// collection, so that the compactor's pre-pass collects.
constexpr uint8_t TABLE_FLAG_COLLECT = 1u << 0;
constexpr uint64_t ENTRY_CLASS_BYTE = 16;
constexpr uint64_t TABLE_GROWTH = 100;
// Bytes of the table block before its entries, as allocated data bytes.
constexpr uint64_t TABLE_HEADER_DATA = OBJECT_TABLE_ENTRIES - BLOCK_HEADER_BYTES;
// A derived-function record that embeds an operand is at least this long.
constexpr uint64_t SMALLEST_EMBEDDING_RECORD = 104;
constexpr uint64_t OPERAND_SLOTS[] = {DR_FIRST, DR_SECOND};

uint8_t& object_flags(Workspace* ws) { return ws_ref<uint8_t>(ws, OBJECT_FLAGS_POS); }

uint64_t& table_word(uint64_t field, Workspace* ws) { return ws_u64(ws, ws->object_table + field); }
uint64_t& table_slot(uint64_t n, Workspace* ws) { return ws_u64(ws, object_table_entry_pos(ws->object_table, n)); }

// Makes room for n more objects in the table (made when absent).
void grow_object_table(uint64_t n, Workspace* ws) {
    create_object_table(ws);
    uint64_t count = table_word(OBJECT_TABLE_LIVE, ws);
    uint64_t capacity = table_word(OBJECT_TABLE_CAPACITY, ws);
    if (count + n <= capacity) return;
    // Room is added in one step for later objects as well: with 100 entries counted, a capacity of
    // 100 and one more wanted, 101 exceeds 100 and the new capacity becomes 100 + 1 + 100 = 201.
    uint64_t new_capacity = count + n + TABLE_GROWTH;
    uint64_t fresh = alloc_block(TABLE_HEADER_DATA + 8 * new_capacity, ws);
    uint64_t old = ws->object_table;
    uint64_t old_bytes = OBJECT_TABLE_ENTRIES + 8 * capacity;
    std::memcpy(ws_ptr(ws, fresh + BLOCK_DATA), ws_ptr(ws, old + BLOCK_DATA), old_bytes - BLOCK_DATA);
    std::memset(ws_ptr(ws, fresh + old_bytes), 0, block_size(ws, fresh) - old_bytes);
    block_kind(ws, fresh) = OWNER_FIXED;
    block_backref(ws, fresh) = OBJECT_TABLE_POS;
    ws->object_table = fresh;
    table_word(OBJECT_TABLE_CAPACITY, ws) = new_capacity;
    // A full table keeps its first free number at its capacity or above; the first entry the
    // growth adds is then the lowest free one, so a table that ended at 100 goes on with number
    // 100.
    if (table_word(OBJECT_TABLE_FIRST_FREE, ws) >= capacity) table_word(OBJECT_TABLE_FIRST_FREE, ws) = capacity;
    block_backref(ws, old) = 0;
    free_block(old, ws);
}

// The counter lies in the workspace as two 32-bit halves, the high one first, so the carry is made
// by hand: high 0 with low 4294967295 steps to high 1 with low 0.
uint64_t next_serial(Workspace* ws) {
    uint32_t high = ws_load<uint32_t>(ws, OBJECT_SERIAL_POS);
    uint32_t low = ws_load<uint32_t>(ws, OBJECT_SERIAL_POS + 4);
    if (++low == 0) ++high;
    ws_store<uint32_t>(ws, OBJECT_SERIAL_POS, high);
    ws_store<uint32_t>(ws, OBJECT_SERIAL_POS + 4, low);
    return uint64_t(high) << 32 | low;
}

// ------------------------------------------------------------ collector

struct Marker {
    Workspace* ws;
    // Objects marked but not yet followed. object() adds a number only when it sets the mark, so
    // each enters once and cycles end; the list also spares the recursion a long chain of objects
    // would need.
    std::vector<uint64_t> pending;

    // Counts a reference to object n and marks it at the first one. The count is raised even for a
    // marked object, so OR_REFERENCES ends as the number of references this run found. Zero and
    // freed numbers are passed over.
    void object(uint64_t n) {
        if (n == 0) return;
        uint64_t r = lookup_object(n, ws);
        if (r == 0) return;
        ws_u64(ws, r + OR_REFERENCES) += 1;
        uint8_t& flags = ws_ref<uint8_t>(ws, r + OR_FLAGS);
        if (flags & OBJECT_FLAG_MARK) return;
        flags |= OBJECT_FLAG_MARK;
        pending.push_back(n);
    }

    // An array (or sub-array) at b.
    void array(uint64_t b) {
        // Only references and nested items can lead to an object. An item word is an offset from
        // the start of the array that holds it, and 0 has to be skipped, since b + 0 would be the
        // same array again without end.
        uint8_t type = array_type(ws, b);
        if (type != TYPE_REF && type != TYPE_NESTED) return;
        uint64_t data = b + array_data_offset(ws, b);
        uint64_t n = array_element_count(ws, b);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t word = ws_load<uint64_t>(ws, data + 8 * i);
            if (type == TYPE_REF)
                object(word);
            else if (word != 0)
                array(b + word);
        }
    }

    // A block that may hold a value: an array or a derived-function record.
    void block(uint64_t b) {
        if (block_size(ws, b) <= 16) return;
        uint8_t type = array_type(ws, b);
        if (type == TYPE_DERIVED) {
            if (block_size(ws, b) < SMALLEST_EMBEDDING_RECORD) return;
            // The value word of an embedded operand is its offset from the start of this record;
            // the operand goes through block() again, as it may be a derived function itself.
            for (uint64_t slot : OPERAND_SLOTS)
                if (ws_ref<uint8_t>(ws, b + slot) == OPERAND_EMBEDDED) block(b + ws_load<uint64_t>(ws, b + slot + SLOT_VALUE));
            // A method selected over several objects keeps them, and a
            // dyadic operator's right operand beside them.
            if (ws_ref<uint8_t>(ws, b + DR_FIRST) == OPERAND_MEMBER) {
                array(b + DR_EMBEDDED);
                if (ws_ref<uint8_t>(ws, b + DR_MEMBER_RIGHT) == OPERAND_EMBEDDED)
                    block(b + ws_load<uint64_t>(ws, b + DR_MEMBER_RIGHT + SLOT_VALUE));
            }
            return;
        }
        array(b);
    }

    // What a reachable object reaches: its mixed-in objects and its
    // members' values.
    void follow(uint64_t n) {
        uint64_t r = lookup_object(n, ws);
        if (is_class_record(ws, r)) return;
        object(ws_load<uint64_t>(ws, r + OR_LINK));
        if (ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return;
        for (uint64_t i = 0, count = member_count(ws, r); i < count; ++i) {
            uint64_t v = ws_load<uint64_t>(ws, member_entry(r, i) + ME_VALUE);
            if (v != 0 && ws_ref<uint8_t>(ws, member_entry(r, i) + ME_KIND) == MEMBER_FIELD) block(v);
        }
        uint64_t format = ws_load<uint64_t>(ws, r + OR_DISPLAY_FORMAT);
        if (format != 0) block(format);
    }

    void roots() {
        // Each block starts 8 bytes past the size of the one before. Blocks owned by objects or
        // classes are no roots: an object's values count only once follow() reaches the object,
        // otherwise two objects that name each other would never go.
        for (uint64_t b = heap_start(ws); b < ws->heap_top; b += block_size(ws, b) + 8) {
            uint8_t kind = block_kind(ws, b);
            if (kind & KIND_FREE) continue;
            uint8_t owner = kind & KIND_OWNER_MASK;
            if (owner == OWNER_ITEM) {
                block(b);
            } else if (owner == OWNER_SYMBOL) {
                uint8_t cls = ws_ref<uint8_t>(ws, block_backref(ws, b) + ENTRY_CLASS_BYTE) & 0x7F;
                if (cls == NC_VARIABLE || cls == NC_LABEL || cls == NC_DERIVED_FUNCTION || cls == NC_OBJECT_REFERENCE)
                    block(b);
            } else if (owner != OWNER_FIXED && owner != OWNER_OBJECT && owner != OWNER_CLASS &&
                       owner != OWNER_DEPENDENT) {
                system_error_at(UNIT, LOC_BAD_ROOT_KIND, ws);
            }
        }
        // Member functions waiting on the stack for their arguments, or in
        // a result register a frame keeps, keep their object.
        for (uint64_t item : waiting_member_items(ws)) object(ws_item(ws, item).value >> MEMBER_OBJECT_SHIFT);
        object(ws->current_class);
        // A field line keeps the object of the level it runs at.
        object(ws_load<uint64_t>(ws, FIELD_LINE_OBJECT_POS));
        for (const ObjectNumberHold* h = task_area(ws).held_object_numbers; h != nullptr; h = h->older) object(h->number);
        for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws))
            object(ws_load<uint64_t>(ws, frame + SIF_CURRENT_CLASS));
    }

    void run() {
        while (!pending.empty()) {
            uint64_t n = pending.back();
            pending.pop_back();
            follow(n);
        }
    }
};

}  // namespace

// The old state of the flag is read before it is set, so holds nest: an inner hold finds it set
// and leaves it set when it ends, and only the outermost clears it.
CollectionHold::CollectionHold(Workspace* w) : ws(w), held(object_flags(w) & OBJECT_FLAG_HELD) {
    object_flags(ws) |= OBJECT_FLAG_HELD;
}

CollectionHold::~CollectionHold() {
    if (!held) object_flags(ws) &= uint8_t(~OBJECT_FLAG_HELD);
}

bool collection_held(Workspace* ws) { return object_flags(ws) & OBJECT_FLAG_HELD; }

// Holds form a list through the task area with the newest in front. The destructor puts back the
// older one, so holds must end in the reverse order of their making, as local variables do.
ObjectNumberHold::ObjectNumberHold(uint64_t& n, Workspace* w)
    : number(n), ws(w), older(task_area(w).held_object_numbers) {
    task_area(ws).held_object_numbers = this;
}

ObjectNumberHold::~ObjectNumberHold() { task_area(ws).held_object_numbers = older; }

std::vector<uint64_t> waiting_member_items(Workspace* ws) {
    std::vector<uint64_t> found;
    auto waiting_member = [&](uint64_t item) {
        const StackItem& it = ws_item(ws, item);
        if ((it.subtag & SUBTAG_CLASS_MEMBER) && !item_owns(it)) found.push_back(item);
    };
    // Each level's items lie between its frame's records and the frame
    // below; the frames and their records are no items.
    uint64_t item = ws->stack_top;
    // Walks the stack from its top towards its base. For each frame the items up to its records
    // are tested, then its result register, and the walk goes on past the frame and its link; the
    // pass with frame 0 covers what lies beyond the oldest frame and ends the loop.
    for (uint64_t frame = newest_si_frame(ws);; frame = older_si_frame(frame, ws)) {
        uint64_t bottom = frame == 0 ? ws->stack_base - 8 : frame - SI_RECORD_BYTES * frame_record_count(ws, frame);
        for (; item < bottom; item += 16) waiting_member(item);
        if (frame == 0) break;
        waiting_member(frame + SIF_RESULT_REGISTER);
        item = frame + SI_FRAME_BYTES + SI_LINK_BYTES;
    }
    return found;
}

uint64_t lookup_object(uint64_t n, Workspace* ws) {
    if (n == 0 || ws->object_table == 0) return 0;
    if (n >= table_word(OBJECT_TABLE_CAPACITY, ws)) system_error_at(UNIT, LOC_NUMBER_PAST_TABLE, ws);
    return table_slot(n, ws);
}

uint64_t new_object_record(uint64_t bytes, Workspace* ws) {
    // Every allocation's compaction first shrinks the object table, and
    // gives up one that holds no object: the record is made first, held by
    // an item on the stack, and the table grown after it, with no
    // allocation between the growth and the entry taken.
    uint64_t slot = push_new_block_item(bytes - BLOCK_HEADER_BYTES, ws);
    grow_object_table(1, ws);
    // Growing the table may have moved the record, but the stack item follows it, so the position
    // is taken from there. The tag is then cleared, so that dropping the item does not give up the
    // record.
    uint64_t r = ws_u64(ws, slot);
    top_item(ws).tag = 0;
    ws->stack_top += 16;
    std::memset(ws_ptr(ws, r + BLOCK_DATA), 0, block_size(ws, r) - BLOCK_DATA);
    uint64_t n = table_word(OBJECT_TABLE_FIRST_FREE, ws);
    block_kind(ws, r) = OWNER_OBJECT;
    block_backref(ws, r) = 0;
    ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) = ARCHITECTURE_NEW;
    ws_ref<uint8_t>(ws, r + OR_TYPE) = OBJECT_TYPE_INSTANCE;
    ws_store<uint64_t>(ws, r + OR_NUMBER, n);
    uint64_t serial = next_serial(ws);
    ws_store<uint32_t>(ws, r + OR_SERIAL_HIGH, uint32_t(serial >> 32));
    ws_store<uint32_t>(ws, r + OR_SERIAL_LOW, uint32_t(serial));
    table_slot(n, ws) = r;
    table_word(OBJECT_TABLE_LIVE, ws) += 1;
    ws_ref<uint8_t>(ws, ws->object_table + OR_FLAGS) |= TABLE_FLAG_COLLECT;
    uint64_t capacity = table_word(OBJECT_TABLE_CAPACITY, ws);
    // All numbers below n are in use, so the search starts at n + 1: with 1, 2 and 4 taken and 3
    // given out, it passes 4 and stops at 5. If none is free it ends at the capacity, the value
    // grow_object_table expects of a full table.
    uint64_t next = n + 1;
    while (next < capacity && table_slot(next, ws) != 0) ++next;
    table_word(OBJECT_TABLE_FIRST_FREE, ws) = next;
    return n;
}

uint64_t grow_object_record(uint64_t n, uint64_t extra, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    uint64_t size = block_size(ws, lookup_object(n, ws));
    uint64_t fresh = alloc_block(size + extra - BLOCK_HEADER_BYTES, ws);
    uint64_t old = lookup_object(n, ws);
    uint8_t kind = block_kind(ws, old);
    std::memcpy(ws_ptr(ws, fresh + BLOCK_DATA), ws_ptr(ws, old + BLOCK_DATA), size - BLOCK_DATA);
    std::memset(ws_ptr(ws, fresh + size), 0, block_size(ws, fresh) - size);
    block_kind(ws, fresh) = kind;
    block_backref(ws, fresh) = 0;
    table_slot(n, ws) = fresh;
    for (uint64_t i = 0, count = member_count(ws, fresh); i < count; ++i) {
        uint64_t word = member_entry(fresh, i) + ME_VALUE;
        // Each value's back-reference must name the word in the new record, or the compactor would
        // later update a word in the freed one.
        if (uint64_t v = ws_load<uint64_t>(ws, word)) block_backref(ws, v) = word;
    }
    if (uint64_t format = ws_load<uint64_t>(ws, fresh + OR_DISPLAY_FORMAT)) block_backref(ws, format) = fresh + OR_DISPLAY_FORMAT;
    // The old block's members now belong to the copy.
    block_kind(ws, old) = OWNER_FIXED;
    block_backref(ws, old) = 0;
    free_block(old, ws);
    return fresh;
}

void release_object_number(uint64_t n, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    if (r == 0) return;
    table_slot(n, ws) = 0;
    table_word(OBJECT_TABLE_LIVE, ws) -= 1;
    // Keeps the lowest free number first, as new_object_record relies on when it searches upwards
    // only.
    if (n < table_word(OBJECT_TABLE_FIRST_FREE, ws)) table_word(OBJECT_TABLE_FIRST_FREE, ws) = n;
    free_block(r, ws);
}

void collect_unreachable_objects(Workspace* ws) { collect_objects(true, ws); }

void collect_objects(bool forced, Workspace* ws) {
    // Runs turned away here leave TABLE_FLAG_COLLECT and the count of dropped objects as they are,
    // so the work is still due when the hold or the sweep is over.
    if (object_flags(ws) & (OBJECT_FLAG_HELD | OBJECT_FLAG_SWEEPING)) return;
    if (ws->object_table == 0 || table_word(OBJECT_TABLE_LIVE, ws) < 2) {
        task_area(ws).dropped_object_count = 0;
        return;
    }
    uint8_t& table_flags = ws_ref<uint8_t>(ws, ws->object_table + OR_FLAGS);
    if (!forced && !(table_flags & TABLE_FLAG_COLLECT)) return;
    table_flags &= uint8_t(~TABLE_FLAG_COLLECT);
    for_each_object(ws, [ws](uint64_t n) {
        uint64_t r = lookup_object(n, ws);
        ws_ref<uint8_t>(ws, r + OR_FLAGS) &= uint8_t(~OBJECT_FLAG_MARK);
        ws_u64(ws, r + OR_REFERENCES) = 0;
    });
    Marker marker{ws, {}};
    marker.roots();
    marker.run();
    // The list is complete before the first release, so the table is not changed while it is
    // walked and one release cannot alter which objects go.
    std::vector<uint64_t> unreachable;
    for_each_object(ws, [ws, &unreachable](uint64_t n) {
        if (!(ws_ref<uint8_t>(ws, lookup_object(n, ws) + OR_FLAGS) & OBJECT_FLAG_MARK)) unreachable.push_back(n);
    });
    object_flags(ws) |= OBJECT_FLAG_SWEEPING;
    for (uint64_t n : unreachable) {
        release_external_object(n, ws);
        release_object_number(n, ws);
    }
    object_flags(ws) &= uint8_t(~OBJECT_FLAG_SWEEPING);
    // Every object nothing refers to is gone, whatever was dropped.
    task_area(ws).dropped_object_count = 0;
}

void stamp_class_change(uint64_t record, Workspace* ws) {
    const LocalTimeStamp now = local_time_stamp();
    ws_store<uint32_t>(ws, record + OR_CHANGE_TIME, now.time_of_day);
    ws_store<uint32_t>(ws, record + OR_CHANGE_DATE, now.date);
}

void push_object_reference(uint64_t n, Workspace* ws) {
    alloc_array(1, 0, TYPE_REF, 0, ws);
    ws_store<uint64_t>(ws, new_array_block(ws) + ARRAY_SHAPE, n);
}

// A single null reference gives 0, not −1, so callers test for a number above 0. A vector of three
// references gives −1, or with any_length the first number; a matrix gives −1 even with one
// element.
int64_t single_reference(uint64_t b, bool any_length, Workspace* ws) {
    if (array_type(ws, b) != TYPE_REF) return -1;
    unsigned rank = array_rank(ws, b);
    uint64_t count = array_element_count(ws, b);
    if (rank > 1 || count == 0 || (count != 1 && !(any_length && rank == 1))) return -1;
    return int64_t(ws_load<uint64_t>(ws, b + array_data_offset(ws, b)));
}
