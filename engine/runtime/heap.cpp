// The workspace heap: allocation at the heap top, explicit freeing, the
// sliding compactor, and the layout of a clear workspace's memory.
//
// The compactor needs no mark phase and no forwarding table: a live block's
// back-reference, read by its owner kind, names the one slot that holds its
// offset, and that slot is rewritten when the block moves down.
//
// A freed block of a small size is pushed on the list of its size, so that
// a loop which frees and makes blocks of the same sizes (line copies,
// scalars) reuses them where they lie: the heap top stays where it is, no
// compaction runs and no page is touched anew.
#include "engine/runtime/heap.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/char_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap_stress.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"

namespace {

constexpr const char* UNIT = "aplflex";
constexpr int LOC_FREED_TWICE = 5058;
constexpr int LOC_PAST_HEAP_TOP = 5259;
constexpr int LOC_NO_OBJECT_TABLE = 5308;
constexpr int LOC_BAD_OWNER_KIND = 5314;
constexpr int LOC_SLOT_MISMATCH = 5323;
constexpr int LOC_HOLES_MISMATCH = 5368;
// A block to free that lies outside the heap's region (a damaged offset).
constexpr int LOC_FREED_OUTSIDE_HEAP = 5057;
// A block split so that its freed tail would be smaller than a block.
constexpr int LOC_SPLIT_TOO_SMALL = 5060;
// A block taken off a list of freed blocks that is not a listed freed
// block of the list's size (a damaged list).
constexpr int LOC_LIST_DAMAGED = 5061;

constexpr const char* CLEAR_WS_ID = "CLEAR WS";

// Free space above the heap top that stays resident when the heap shrinks:
// at least this much, at least the compaction threshold's 1% of the free
// space, and as much as both this drop and the one before it came down,
// so that the heap grows back into it without faulting pages in again: a
// loop that climbs the same height between drops keeps its pages, while a
// heap that stays lower gives them back at its next drop.
constexpr uint64_t RESIDENT_CUSHION_BYTES = uint64_t(1) << 20;

CompactionPrepass compaction_prepass = nullptr;
ClassRecordRelease class_record_release = nullptr;

// The heap top has come down from `old_top`: the pages between it (with
// its cushion) and `old_top`, which held only blocks now freed or moved
// down, go back to the system, so that resident memory follows the live
// heap.  Not while the scratch area is in use above the heap top, nor
// when the long-name blocks were absorbed (the heap then reached up to
// the stack for a moment).
void release_pages_above_heap(uint64_t old_top, Workspace* ws) {
    if ((ws->alloc_flags & AF_SCRATCH) || old_top > ws->stack_top ||
        (ws->name_area_bottom != 0 && old_top > ws->name_area_bottom))
        return;
    // A drop within the smallest cushion releases nothing and is not
    // counted.
    uint64_t drop = old_top - ws->heap_top;
    if (drop <= 2 * RESIDENT_CUSHION_BYTES) return;
    uint64_t& last_drop = task_area(ws).heap_last_drop;
    uint64_t cushion = std::max({RESIDENT_CUSHION_BYTES, (ws->stack_top - ws->heap_top) / 100, std::min(drop, last_drop)});
    last_drop = drop;
    uint64_t keep = ws->heap_top + cushion;
    if (old_top > keep + RESIDENT_CUSHION_BYTES) release_workspace_pages(ws, keep, old_top);
}

void write_block_header(Workspace* ws, uint64_t b, uint8_t kind, uint64_t size) {
    block_kind(ws, b) = kind;
    block_flags(ws, b) = 0;
    ws_ref<uint8_t>(ws, b + 2) = 0;
    ws_ref<uint8_t>(ws, b + 3) = 0;
    set_block_size(ws, b, size);
}

// The smallest block: a header and no data.
constexpr uint64_t SMALLEST_BLOCK = (BLOCK_HEADER_BYTES + 7) & ~uint64_t(7);

// Writes the header of a freed block of `size` bytes at `b`.
void write_freed_block(uint64_t b, uint64_t size, Workspace* ws) {
    write_block_header(ws, b, KIND_FREE, size);
    block_backref(ws, b) = 0;
}

// Slot of an object-owned block: the object-table entry whose index is kept
// in the block.  Objects are numbered through the object table block.
uint64_t object_owner_slot(uint64_t b, Workspace* ws, int unit_line) {
    if (ws->object_table == 0) system_error_at(UNIT, unit_line == HEAP_OWN_LOCATION ? LOC_NO_OBJECT_TABLE : unit_line, ws);
    uint64_t index = ws_load<uint64_t>(ws, b + OBJECT_INDEX);
    return ws->object_table + OBJECT_TABLE_ENTRIES + 8 * index;
}

// Member blocks of an object block, and the one further block it owns,
// point back into it: they move with it.
template <class F>
void for_each_member_block(uint64_t b, Workspace* ws, F f) {
    if (ws_ref<uint8_t>(ws, b + OBJECT_NO_MEMBERS) == 0) {
        uint64_t count = ws_load<uint64_t>(ws, b + OBJECT_MEMBER_COUNT);
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t m = ws_load<uint64_t>(ws, b + OBJECT_MEMBER_VALUES + 16 * i);
            if (m) f(m);
        }
    }
    uint64_t extra = ws_load<uint64_t>(ws, b + OBJECT_EXTRA_BLOCK);
    if (extra) f(extra);
}

bool is_object_kind(uint8_t owner) { return owner == OWNER_OBJECT || owner == OWNER_CLASS; }

// Calls f with every name token of the encoded line at b, statement by
// statement, reading each statement backwards from its end as the executor
// does (constants are stepped over whole by their count and type byte).
template <class F>
void for_each_line_name_token(uint64_t b, Workspace* ws, F f) {
    uint64_t start = b + LR_FIRST_STATEMENT;
    for (;;) {
        unsigned header;
        uint32_t length = read_statement_length(ws, start, &header);
        if (length == 0) return;
        uint64_t first_token = start + header + 1;
        uint64_t pos = start + length;
        while (pos > first_token) {
            uint8_t last = ws_ref<uint8_t>(ws, pos - 1);
            if (is_name_token_end(last)) {
                f(read_name_token(ws, pos - 2));
                pos -= 2;
            } else {
                pos = skip_constant_backward(last, pos - 1, ws);
            }
        }
        start += length;
    }
}

}  // namespace

uint64_t owning_slot(uint64_t b, Workspace* ws, int unit_line) {
    uint64_t back = block_backref(ws, b);
    switch (block_owner_kind(ws, b)) {
        case OWNER_FIXED: return back;
        case OWNER_ITEM:
        case OWNER_SYMBOL: return back + 8;
        case OWNER_DEPENDENT: return back + 12;
        case OWNER_OBJECT:
        case OWNER_CLASS: return object_owner_slot(b, ws, unit_line);
        default: system_error_at(UNIT, unit_line == HEAP_OWN_LOCATION ? LOC_BAD_OWNER_KIND : unit_line, ws);
    }
}

namespace {

unsigned size_class(uint64_t size) { return unsigned(size / 8 - 2); }

// A growth room of `bytes` bytes (with its back-reference) has become a
// plain hole or been taken in.
void uncount_room(uint64_t bytes, Workspace* ws) {
    uint64_t& rooms = task_area(ws).heap_room_bytes;
    rooms -= std::min(rooms, bytes);
}

// The hole right behind block b of `size` bytes, whose array no longer
// grows into it (b is being freed): a growth room there becomes a plain
// hole.
void release_room_behind(uint64_t b, uint64_t size, Workspace* ws) {
    uint64_t next = b + size + 8;
    if (task_area(ws).heap_room_bytes == 0 || next >= ws->heap_top) return;
    uint8_t& kind = block_kind(ws, next);
    if ((kind & (KIND_FREE | KIND_ROOM)) != (KIND_FREE | KIND_ROOM)) return;
    kind = uint8_t(kind & ~KIND_ROOM);
    uncount_room(block_size(ws, next) + 8, ws);
}

// Pushes the hole b of `size` bytes on the list of its size.  Its
// back-reference word, which no routine reads in a freed block, holds the
// link.
void list_freed_block(uint64_t b, uint64_t size, Workspace* ws) {
    TaskArea& area = task_area(ws);
    unsigned c = size_class(size);
    block_backref(ws, b) = area.freed_lists[c];
    area.freed_lists[c] = b;
    block_kind(ws, b) |= KIND_LISTED;
}

// Takes a hole of exactly `size` bytes off its list, or 0 when there is
// none; the hole's bytes leave `freed_bytes`.
uint64_t take_listed_block(uint64_t size, Workspace* ws) {
    if (size > LARGEST_LISTED_BLOCK || ws->freed_bytes == 0) return 0;
    TaskArea& area = task_area(ws);
    unsigned c = size_class(size);
    uint64_t b = area.freed_lists[c];
    if (b == 0) return 0;
    if (b < heap_start(ws) || b >= ws->heap_top || (block_kind(ws, b) & (KIND_FREE | KIND_LISTED)) != (KIND_FREE | KIND_LISTED) ||
        block_size(ws, b) != size || ws->freed_bytes < size + 8)
        system_error_at(UNIT, LOC_LIST_DAMAGED, ws);
    area.freed_lists[c] = block_backref(ws, b);
    ws->freed_bytes -= size + 8;
    if (ws->freed_bytes == 0) ws->first_hole = 0;
    return b;
}

// Calls of compact_heap_between_lines (two for each line: as it is read
// and as its record is finished) that a large hole waits for reuse.
constexpr uint64_t HOLE_WAIT_LINES = 2;

// The most holes the list of large blocks holds, so that taking a block
// from it or unlinking one never walks further; a hole beyond them stays
// unlisted and waits for compaction, as holes of middle sizes do.
constexpr int LARGE_LIST_MOST = 64;

// Pushes the hole b on the list of large blocks, unless the list is full.
void list_large_block(uint64_t b, Workspace* ws) {
    TaskArea& area = task_area(ws);
    int count = 0;
    for (uint64_t e = area.large_freed_list; e != 0; e = block_backref(ws, e))
        if (++count == LARGE_LIST_MOST) return;
    block_backref(ws, b) = area.large_freed_list;
    area.large_freed_list = b;
    block_kind(ws, b) |= KIND_LISTED;
    // When it was listed, for waiting_large_hole_bytes.
    ws_store<uint64_t>(ws, b + BLOCK_DATA, area.heap_lines_seen);
}

// A listed hole of the large list, checked against damage.
void check_large_entry(uint64_t b, Workspace* ws) {
    if (b < heap_start(ws) || b >= ws->heap_top || (block_kind(ws, b) & (KIND_FREE | KIND_LISTED)) != (KIND_FREE | KIND_LISTED) ||
        block_size(ws, b) < SMALLEST_LARGE_BLOCK)
        system_error_at(UNIT, LOC_LIST_DAMAGED, ws);
}

// Takes the hole b off the list of large blocks, where `before` is the
// entry ahead of it (0 when b heads the list).
void unlink_large_block(uint64_t b, uint64_t before, Workspace* ws) {
    uint64_t next = block_backref(ws, b);
    if (before == 0)
        task_area(ws).large_freed_list = next;
    else
        block_backref(ws, before) = next;
    block_kind(ws, b) &= uint8_t(~KIND_LISTED);
}

// Takes the hole b off the list of large blocks wherever it stands on it.
void unlink_large_block(uint64_t b, Workspace* ws) {
    uint64_t before = 0;
    for (uint64_t e = task_area(ws).large_freed_list; e != b; e = block_backref(ws, e)) {
        if (e == 0) system_error_at(UNIT, LOC_LIST_DAMAGED, ws);
        before = e;
    }
    unlink_large_block(b, before, ws);
}

// Puts the hole b, of `size` bytes and unlisted, on the list it belongs
// to, if any.
void list_hole(uint64_t b, uint64_t size, Workspace* ws) {
    if (size <= LARGEST_LISTED_BLOCK)
        list_freed_block(b, size, ws);
    else if (size >= SMALLEST_LARGE_BLOCK)
        list_large_block(b, ws);
}

// Settles the large hole b just freed (counted in `freed_bytes`): the holes
// right behind it that are on no list of one size are taken into it, and
// the whole either lowers the heap top, when it reaches it, or goes on
// the list of large blocks.
void settle_large_hole(uint64_t b, Workspace* ws) {
    uint64_t size = block_size(ws, b);
    uint64_t next = b + size + 8;
    while (next < ws->heap_top && block_is_free(ws, next)) {
        uint8_t kind = block_kind(ws, next);
        uint64_t next_size = block_size(ws, next);
        if ((kind & KIND_LISTED) && next_size <= LARGEST_LISTED_BLOCK) break;
        if (kind & KIND_LISTED) unlink_large_block(next, ws);
        if (kind & KIND_ROOM) uncount_room(next_size + 8, ws);
        size += next_size + 8;
        next = b + size + 8;
    }
    set_block_size(ws, b, size);
    if (next == ws->heap_top && !(ws->state_flags & SF_DEFINING)) {
        ws->freed_bytes -= size + 8;
        if (ws->freed_bytes == 0) ws->first_hole = 0;
        ws->heap_top = b;
        release_pages_above_heap(next, ws);
        return;
    }
    list_large_block(b, ws);
}

// A hole just freed: on the list of its size when small, settled with
// its neighbours when large.
void settle_hole(uint64_t b, uint64_t size, Workspace* ws) {
    if (size <= LARGEST_LISTED_BLOCK)
        list_freed_block(b, size, ws);
    else
        settle_large_hole(b, ws);
}

// Whether a hole of `hole` bytes holds a block of `size` bytes exactly or
// with room for a hole behind it.
bool hole_holds(uint64_t hole, uint64_t size) { return hole == size || hole >= size + 8 + SMALLEST_BLOCK; }

// Takes the smallest hole of the large list that holds a block of `size`
// bytes exactly or with room for a hole behind it, or 0 when none does;
// the rest of a larger hole stays a hole.
uint64_t take_large_block(uint64_t size, Workspace* ws) {
    TaskArea& area = task_area(ws);
    if (size < SMALLEST_LARGE_BLOCK || ws->freed_bytes == 0 || area.large_freed_list == 0) return 0;
    uint64_t best = 0, best_before = 0, best_size = 0;
    for (uint64_t e = area.large_freed_list, before = 0; e != 0; before = e, e = block_backref(ws, e)) {
        check_large_entry(e, ws);
        uint64_t hole = block_size(ws, e);
        if (!hole_holds(hole, size)) continue;
        if (best == 0 || hole < best_size) {
            best = e;
            best_before = before;
            best_size = hole;
            if (hole == size) break;
        }
    }
    if (best == 0) return 0;
    unlink_large_block(best, best_before, ws);
    if (best_size != size) {
        uint64_t tail = best + size + 8;
        uint64_t tail_size = best_size - size - 8;
        write_freed_block(tail, tail_size, ws);
        list_hole(tail, tail_size, ws);
    }
    ws->freed_bytes -= size + 8;
    if (ws->freed_bytes == 0) ws->first_hole = 0;
    return best;
}

// Keeps `size` among the sizes of large blocks asked for lately, in place
// of the oldest one unless it is there already.
void note_large_request(uint64_t size, Workspace* ws) {
    TaskArea& area = task_area(ws);
    for (uint64_t asked : area.heap_large_requests)
        if (asked == size) return;
    area.heap_large_requests[area.heap_next_large_request] = size;
    area.heap_next_large_request = (area.heap_next_large_request + 1) % HEAP_LARGE_REQUESTS_KEPT;
}

}  // namespace

void forget_freed_block_lists(Workspace* ws) {
    TaskArea& area = task_area(ws);
    std::fill_n(area.freed_lists, FREED_SIZE_CLASSES, 0);
    area.large_freed_list = 0;
    area.heap_room_bytes = 0;
}

namespace {

// alloc_block past the stress point.
uint64_t alloc_block_at_top(uint64_t data_bytes, Workspace* ws) {
    uint64_t size = block_size_for(data_bytes);
    while (ws->heap_top + size + HEAP_MARGIN >= room_limit(ws)) {
        // Objects that nothing refers to any more are collected before the
        // workspace is called full: the holes they leave may hold the block.
        if (ws->freed_bytes == 0 && compaction_prepass) compaction_prepass(ws);
        if (ws->freed_bytes == 0) ws_full_error(ws);
        compact_heap_now(ws);
    }
    uint64_t b = ws->heap_top;
    write_block_header(ws, b, OWNER_ITEM, size);
    block_backref(ws, b) = RESULT_REGISTER_POS;
    ws->heap_top = b + size + 8;
    return b;
}

}  // namespace

uint64_t alloc_reused_block(uint64_t data_bytes, Workspace* ws) {
    heap_stress_point(ws);
    uint64_t size = block_size_for(data_bytes);
    if (size >= SMALLEST_LARGE_BLOCK) note_large_request(size, ws);
    uint64_t b = size <= LARGEST_LISTED_BLOCK ? take_listed_block(size, ws) : take_large_block(size, ws);
    if (b == 0) return alloc_block_at_top(data_bytes, ws);
    write_block_header(ws, b, OWNER_ITEM, size);
    block_backref(ws, b) = RESULT_REGISTER_POS;
    return b;
}

uint64_t alloc_block(uint64_t data_bytes, Workspace* ws) {
    heap_stress_point(ws);
    return alloc_block_at_top(data_bytes, ws);
}

uint64_t push_new_block_item(uint64_t data_bytes, Workspace* ws) {
    uint64_t b = alloc_block(data_bytes, ws);
    ws->stack_top -= 16;
    StackItem& it = ws_item(ws, ws->stack_top);
    it.tag = 0x81;
    it.subtag = 2;
    it.value = b;
    block_backref(ws, b) = ws->stack_top;
    return ws->stack_top + 8;
}

uint64_t alloc_scratch_block(uint64_t data_bytes, Workspace* ws) {
    uint64_t size = block_size_for(data_bytes);
    if (ws->scratch_next + size + HEAP_MARGIN >= ws->scratch_limit) ws_full_error(ws);
    uint64_t b = ws->scratch_next;
    write_block_header(ws, b, OWNER_FIXED, size);
    ws->scratch_next = b + size;
    return b;
}

namespace {

void note_dropped_in(uint64_t n, TaskArea& area) {
    uint8_t& count = area.dropped_object_count;
    if (n == 0 || count == DROPPED_MANY) return;
    for (unsigned i = 0; i < count; ++i)
        if (area.dropped_objects[i] == n) return;
    if (count == DROPPED_OBJECTS_KEPT) {
        count = DROPPED_MANY;
        return;
    }
    area.dropped_objects[count++] = n;
}

// Notes the object numbers the array at b holds at any depth, its block
// ending at `end`.  A block that is no array may read as one: its offsets
// are kept inside the block, and where they are not every object counts
// as dropped, which costs no more than a needless collection; the numbers
// it yields are checked before use.
void note_array_references(uint64_t b, uint64_t end, TaskArea& area, Workspace* ws) {
    if (area.dropped_object_count == DROPPED_MANY) return;
    if (b + ARRAY_SHAPE > end) {
        area.dropped_object_count = DROPPED_MANY;
        return;
    }
    uint8_t type = array_type(ws, b);
    if (type != TYPE_REF && type != TYPE_NESTED) return;
    uint64_t data = b + array_data_offset(ws, b);
    if (data > end || array_element_count(ws, b) > (end - data) / 8) {
        area.dropped_object_count = DROPPED_MANY;
        return;
    }
    for (uint64_t i = 0, n = array_element_count(ws, b); i < n && area.dropped_object_count != DROPPED_MANY; ++i) {
        uint64_t word = ws_load<uint64_t>(ws, data + 8 * i);
        if (type == TYPE_REF) {
            note_dropped_in(word, area);
        } else if (word != 0) {
            if (word <= data - b || word >= end - b)
                area.dropped_object_count = DROPPED_MANY;
            else
                note_array_references(b + word, end, area, ws);
        }
    }
}

}  // namespace

void note_dropped_object(uint64_t n, Workspace* ws) { note_dropped_in(n, task_area(ws)); }

void note_dropped_references(uint64_t b, Workspace* ws) {
    uint8_t kind = block_kind(ws, b);
    uint8_t owner = kind & KIND_OWNER_MASK;
    if ((kind & KIND_FREE) || (owner != OWNER_FIXED && owner != OWNER_ITEM && owner != OWNER_SYMBOL) ||
        (block_flags(ws, b) & (BF_HEADER_RECORD | BF_ENCODED_LINE)))
        return;
    note_array_references(b, b + block_size(ws, b), task_area(ws), ws);
}

void free_block(uint64_t b, Workspace* ws) {
    if (free_small_value_block(b, ws)) return;
    while (b != 0) {
        if (b < heap_start(ws) || b >= ws->stack_top) system_error_at(UNIT, LOC_FREED_OUTSIDE_HEAP, ws);
        uint8_t kind = block_kind(ws, b);
        if (kind & KIND_FREE) system_error_at(UNIT, LOC_FREED_TWICE, ws);
        block_kind(ws, b) = kind | KIND_FREE;
        uint64_t size = block_size(ws, b);
        // A hole is listed once the block's contents have been read below.
        bool listed = false;
        if (b + size + 8 == ws->heap_top && !(ws->state_flags & SF_DEFINING)) {
            ws->heap_top = b;
            if (size >= RESIDENT_CUSHION_BYTES) release_pages_above_heap(b + size + 8, ws);
        } else {
            // Lists left from before the holes were last all closed (or
            // cleared by hand) mean nothing.
            if (ws->freed_bytes == 0) forget_freed_block_lists(ws);
            if (ws->first_hole == 0 || b <= ws->first_hole) ws->first_hole = b;
            ws->freed_bytes += size + 8;
            release_room_behind(b, size, ws);
            listed = size <= LARGEST_LISTED_BLOCK || size >= SMALLEST_LARGE_BLOCK;
        }

        uint8_t owner = kind & KIND_OWNER_MASK;
        if (owner == OWNER_DEPENDENT || (block_flags(ws, b) & BF_HEADER_RECORD)) note_line_chains_changed();
        if (owner == OWNER_OBJECT) {
            // Members first; then the one further block, as a loop so that a
            // chain of such blocks does not recurse.
            uint64_t next = ws_load<uint64_t>(ws, b + OBJECT_EXTRA_BLOCK);
            if (ws_ref<uint8_t>(ws, b + OBJECT_NO_MEMBERS) == 0) {
                uint64_t count = ws_load<uint64_t>(ws, b + OBJECT_MEMBER_COUNT);
                for (uint64_t i = 0; i < count; ++i)
                    free_block(ws_load<uint64_t>(ws, b + OBJECT_MEMBER_VALUES + 16 * i), ws);
            }
            if (listed) settle_hole(b, size, ws);
            b = next;
            continue;
        }
        if (owner == OWNER_CLASS) {
            if (class_record_release) class_record_release(b, ws);
        } else if (block_flags(ws, b) & BF_ENCODED_LINE) {
            release_line_symbols(b, ws);
        }
        if (listed) settle_hole(b, size, ws);
        return;
    }
}

[[gnu::hot]] bool grow_block_into_hole(uint64_t b, uint64_t size, Workspace* ws) {
    uint64_t old_size = block_size(ws, b);
    uint64_t growth = size - old_size;
    uint64_t next = b + old_size + 8;
    if (next > ws->heap_top || !block_is_free(ws, next)) return false;
    uint64_t hole = block_size(ws, next);
    uint8_t kind = block_kind(ws, next);
    bool listed = kind & KIND_LISTED;
    if (hole < growth + SMALLEST_BLOCK || (listed && hole <= LARGEST_LISTED_BLOCK)) return false;
    if (listed) unlink_large_block(next, ws);
    write_freed_block(next + growth, hole - growth, ws);
    ws->freed_bytes -= growth;
    if (kind & KIND_ROOM) {
        block_kind(ws, next + growth) |= KIND_ROOM;
        uncount_room(growth, ws);
    }
    if (ws->first_hole == next) ws->first_hole = next + growth;
    set_block_size(ws, b, size);
    return true;
}

namespace {

// split_off_freed_tail, the tail's kind byte being `kind`; returns the
// bytes the tail adds to the holes.
uint64_t split_off_tail(uint64_t b, uint64_t size, uint8_t kind, Workspace* ws) {
    uint64_t tail = b + size + 8;
    uint64_t tail_size = block_size(ws, b) - size - 8;
    if (size % 8 != 0 || int64_t(tail_size) < int64_t(SMALLEST_BLOCK)) system_error_at(UNIT, LOC_SPLIT_TOO_SMALL, ws);
    // Lists (and rooms) left from before the holes were last all closed
    // mean nothing.
    if (ws->freed_bytes == 0) forget_freed_block_lists(ws);
    set_block_size(ws, b, size);
    write_freed_block(tail, tail_size, ws);
    block_kind(ws, tail) = kind;
    if (ws->first_hole == 0 || tail <= ws->first_hole) ws->first_hole = tail;
    ws->freed_bytes += tail_size + 8;
    return tail_size + 8;
}

}  // namespace

void split_off_freed_tail(uint64_t b, uint64_t size, Workspace* ws) { split_off_tail(b, size, KIND_FREE, ws); }

void split_off_growth_room(uint64_t b, uint64_t size, Workspace* ws) {
    task_area(ws).heap_room_bytes += split_off_tail(b, size, KIND_FREE | KIND_ROOM, ws);
}

uint64_t growth_room_for(uint64_t size, uint64_t least, const Workspace* ws) {
    // Where the heap top would stand with every hole closed and the block
    // made.
    uint64_t limit = room_limit(ws);
    uint64_t top = ws->heap_top - ws->freed_bytes + size + HEAP_MARGIN;
    if (top >= limit) return 0;
    uint64_t room = std::min(std::max(size / 2, least), (limit - top) / 2) & ~uint64_t(7);
    return room >= SMALLEST_BLOCK + 8 ? room : 0;
}

void add_line_symbols(uint64_t b, Workspace* ws) {
    uint16_t label = ws_load<uint16_t>(ws, b + LR_LABEL);
    if (label != 0) add_symbol_use(token_position(label), ws);
    for_each_line_name_token(b, ws, [ws](uint16_t token) { add_symbol_use(token_position(token), ws); });
}

void release_line_symbols(uint64_t b, Workspace* ws) {
    uint16_t label = ws_load<uint16_t>(ws, b + LR_LABEL);
    if (label != 0) release_shared_value(token_position(label), ws);
    for_each_line_name_token(b, ws, [ws](uint16_t token) { release_shared_value(token_position(token), ws); });
}

void set_compaction_prepass(CompactionPrepass prepass) { compaction_prepass = prepass; }

void set_class_record_release(ClassRecordRelease release) { class_record_release = release; }

namespace {

// Moves the live block at `from` to `to`, below it or clear of it, with its
// back-reference word: the slot that holds its offset is rewritten, and so
// are the back-references that point into it (an object's member blocks,
// an encoded line's dependent block).  The word behind the copy, the
// back-reference of the block that will follow it, is cleared.
void move_live_block(uint64_t from, uint64_t to, Workspace* ws) {
    uint64_t size = block_size(ws, from);
    uint64_t slot = owning_slot(from, ws, HEAP_OWN_LOCATION);
    if (ws_u64(ws, slot) != from) system_error_at(UNIT, LOC_SLOT_MISMATCH, ws);
    block_backref(ws, to) = block_backref(ws, from);
    std::memmove(ws_ptr(ws, to), ws_ptr(ws, from), size);
    ws_u64(ws, slot) = to;
    if (is_object_kind(block_owner_kind(ws, to))) {
        // Unsigned arithmetic: the distance wraps when the block moves down.
        uint64_t distance = to - from;
        for_each_member_block(to, ws, [ws, distance](uint64_t m) { block_backref(ws, m) += distance; });
    } else if (block_flags(ws, to) & BF_ENCODED_LINE) {
        uint64_t dependent = ws_u64(ws, to + BLOCK_DATA);
        if (dependent) block_backref(ws, dependent) = to;
    }
    ws_u64(ws, to + size) = 0;
}

// What a compaction does with the growth rooms.
enum RoomsKept : bool { CLOSE_ROOMS = false, KEEP_ROOMS = true };

// Closes every hole, sliding the live blocks above the lowest one down;
// with KEEP_ROOMS a growth room right behind a live block stays behind it,
// the only kind of hole left.
void slide_blocks_down(RoomsKept keep, Workspace* ws) {
    note_line_chains_changed();
    forget_freed_block_lists(ws);
    uint64_t old_top = ws->heap_top;
    uint64_t scan = ws->first_hole;
    uint64_t dest = scan;
    uint64_t left = ws->freed_bytes;
    ws->first_hole = 0;
    ws->freed_bytes = 0;
    if (scan == ws->heap_top) system_error_at(UNIT, LOC_HOLES_MISMATCH, ws);

    // Whether the block before `scan` is live (the one before the lowest
    // hole is).
    bool after_live = true;
    while (scan != ws->heap_top) {
        if (scan > ws->heap_top) system_error_at(UNIT, LOC_PAST_HEAP_TOP, ws);
        uint8_t kind = block_kind(ws, scan);
        uint64_t size = block_size(ws, scan);
        if (kind & KIND_FREE) {
            left -= size + 8;
            if (keep && (kind & KIND_ROOM) && after_live) {
                // What the blocks moved down left in a large room goes back
                // to the system until its array grows into it.
                if (size >= RESIDENT_CUSHION_BYTES && dest != scan)
                    release_workspace_pages(ws, dest + BLOCK_DATA, dest + size);
                write_freed_block(dest, size, ws);
                block_kind(ws, dest) = KIND_FREE | KIND_ROOM;
                if (ws->first_hole == 0) ws->first_hole = dest;
                ws->freed_bytes += size + 8;
                dest += size + 8;
            }
            scan += size + 8;
            after_live = false;
            continue;
        }
        after_live = true;
        if (scan == dest) {
            // A live block below every hole (`first_hole` lay below the
            // lowest hole left after a reuse): it stays where it is.
            scan += size + 8;
            dest = scan;
            continue;
        }
        move_live_block(scan, dest, ws);
        dest += size + 8;
        scan += size + 8;
    }
    if (left != 0) system_error_at(UNIT, LOC_HOLES_MISMATCH, ws);
    task_area(ws).heap_room_bytes = ws->freed_bytes;
    ws->heap_top = dest;
    release_pages_above_heap(old_top, ws);
}

// KEEP_ROOMS while the growth rooms hold at most as much as the free space
// left above the heap top once every other hole is closed.
RoomsKept rooms_to_keep(Workspace* ws) {
    uint64_t rooms = task_area(ws).heap_room_bytes;
    if (rooms == 0 || rooms > ws->freed_bytes) return CLOSE_ROOMS;
    uint64_t top = ws->heap_top - (ws->freed_bytes - rooms) + rooms;
    uint64_t limit = room_limit(ws);
    return top < limit && rooms <= limit - top ? KEEP_ROOMS : CLOSE_ROOMS;
}

// Whether a hole of `hole` bytes can take a block of one of the sizes of
// large blocks asked for lately and is at most twice as large.
bool hole_fits_a_request(uint64_t hole, const TaskArea& area) {
    for (uint64_t asked : area.heap_large_requests)
        if (asked != 0 && hole_holds(hole, asked) && hole <= 2 * asked) return true;
    return false;
}

// Bytes of the holes on the list of large blocks that wait for reuse: a
// hole waits while it can take a block of a size asked for lately and,
// when `lines` is set, for at most `lines` lines after the one that freed
// it.  A loop that makes large results of the same sizes at every line,
// dropping those before, takes their blocks from the holes its results of
// two lines before left, on pages still resident, instead of sliding the
// results down before every line.
uint64_t waiting_large_hole_bytes(uint64_t lines, Workspace* ws) {
    TaskArea& area = task_area(ws);
    uint64_t now = area.heap_lines_seen;
    uint64_t bytes = 0;
    for (uint64_t e = area.large_freed_list; e != 0; e = block_backref(ws, e)) {
        check_large_entry(e, ws);
        uint64_t size = block_size(ws, e);
        if ((lines == 0 || now - ws_load<uint64_t>(ws, e + BLOCK_DATA) <= lines) && hole_fits_a_request(size, area))
            bytes += size + 8;
    }
    return bytes;
}

// Whether the holes that neither wait for reuse nor are growth rooms hold
// more than the compaction threshold, with the room above the heap top at
// least as large as the waiting ones: the line being tokenised, which
// cannot compact the heap under itself, still finds at least half the
// free space there.
bool holes_to_close(uint64_t waiting, Workspace* ws) {
    return ws->stack_top - ws->heap_top < waiting ||
           int64_t(ws->freed_bytes - waiting - task_area(ws).heap_room_bytes) > int64_t(ws->compaction_threshold);
}

}  // namespace

void compact_heap(Workspace* ws) {
    if (compaction_prepass) compaction_prepass(ws);
    if (ws->freed_bytes == 0 || !holes_pass_threshold(ws)) return;
    slide_blocks_down(rooms_to_keep(ws), ws);
}

void compact_heap_between_lines(Workspace* ws) {
    if (compaction_prepass) compaction_prepass(ws);
    ++task_area(ws).heap_lines_seen;
    if (ws->freed_bytes == 0 || !holes_to_close(waiting_large_hole_bytes(HOLE_WAIT_LINES, ws), ws)) return;
    slide_blocks_down(rooms_to_keep(ws), ws);
}

void compact_heap_between_function_lines(Workspace* ws) {
    if (holes_to_close(waiting_large_hole_bytes(0, ws), ws)) slide_blocks_down(rooms_to_keep(ws), ws);
}

void require_outside_room(uint64_t bytes, Workspace* ws) {
    if (!outside_work_fits(bytes, ws)) ws_full_error(ws);
}

void compact_heap_now(Workspace* ws) {
    if (compaction_prepass) compaction_prepass(ws);
    if (ws->freed_bytes != 0) slide_blocks_down(CLOSE_ROOMS, ws);
}

namespace {

bool room_above_heap_for(uint64_t bytes, const Workspace* ws) {
    uint64_t limit = room_limit(ws);
    return ws->heap_top < limit && bytes < limit - ws->heap_top;
}

}  // namespace

void compact_heap_unless_room(uint64_t bytes, Workspace* ws) {
    if (compaction_prepass) compaction_prepass(ws);
    if (ws->freed_bytes == 0 || room_above_heap_for(bytes, ws)) return;
    slide_blocks_down(CLOSE_ROOMS, ws);
}

void compact_heap_when_short(uint64_t bytes, Workspace* ws) {
    if (compaction_prepass) compaction_prepass(ws);
    if (ws->freed_bytes == 0 || !holes_pass_threshold(ws) || room_above_heap_for(bytes, ws)) return;
    slide_blocks_down(CLOSE_ROOMS, ws);
}

void compact_heap_fully(Workspace* ws) {
    if (ws->name_area_bottom == 0) return;
    uint64_t saved_first = ws->first_hole;
    uint64_t saved_freed = ws->freed_bytes;
    bool keep_old_holes = !holes_pass_threshold(ws);
    // The old holes stay where they are, and so do their lists and rooms.
    TaskArea& area = task_area(ws);
    uint64_t saved_lists[FREED_SIZE_CLASSES];
    uint64_t saved_large = area.large_freed_list;
    uint64_t saved_rooms = area.heap_room_bytes;
    std::copy(area.freed_lists, area.freed_lists + FREED_SIZE_CLASSES, saved_lists);
    if (keep_old_holes) {
        ws->first_hole = 0;
        ws->freed_bytes = 0;
    }

    // The free space becomes one block reaching up to the lowest name block,
    // so that the name blocks lie inside the heap; freeing it leaves one hole
    // that compaction closes, sliding the name blocks down.
    uint64_t free_space = ws->heap_top;
    write_block_header(ws, free_space, OWNER_FIXED, ws->name_area_bottom - free_space);
    block_backref(ws, free_space) = 0;
    ws->heap_top = ws->stack_top + 8;
    free_block(free_space, ws);
    compact_heap_now(ws);

    if (keep_old_holes) {
        ws->first_hole = saved_first;
        ws->freed_bytes = saved_freed;
        std::copy(saved_lists, saved_lists + FREED_SIZE_CLASSES, area.freed_lists);
        area.large_freed_list = saved_large;
        area.heap_room_bytes = saved_rooms;
    }
    ws->name_area_bottom = 0;
}

uint64_t copy_stack_to_heap_top(Workspace* ws) {
    uint64_t start = ws->heap_top;
    std::memmove(ws_ptr(ws, start), ws_ptr(ws, ws->stack_top), ws->stack_base - ws->stack_top);
    return start;
}

void set_compaction_threshold(Workspace* ws) {
    ws->compaction_threshold = (ws->stack_top - ws->heap_top) / 100;
}

void lay_out_clear_workspace(Workspace* ws) {
    forget_symbol_index(ws);
    std::memset(ws, 0, USER_SYMBOL_POS + 32 * uint64_t(CLEAR_SYMBOL_COUNT));
    unsigned n = 0;
    for (const char* p = CLEAR_WS_ID; *p; ++p) ws->ws_id[1 + n++] = unicode_to_apl(uint8_t(*p));
    ws->ws_id[0] = uint8_t(n);
    ws->state_flags = SF_IMMEDIATE;
    ws->symbol_count = CLEAR_SYMBOL_COUNT;
    ws->bucket_size = CLEAR_BUCKET_SIZE;
    ws->stack_base = task_area(ws).memory_end;
    ws_u64(ws, ws->stack_base - 8) = 0;
    ws->stack_top = ws->stack_base - 8;
    ws->si_top = ws->stack_base - 8;
    ws->heap_top = heap_start(ws);
    forget_freed_block_lists(ws);
    task_area(ws).heap_last_drop = 0;
    std::fill_n(task_area(ws).heap_large_requests, HEAP_LARGE_REQUESTS_KEPT, 0);
    task_area(ws).heap_next_large_request = 0;
    ws->poll_interval = CLEAR_POLL_INTERVAL;
    ws->poll_countdown = CLEAR_POLL_INTERVAL;
    set_compaction_threshold(ws);
}

#ifdef KOVA_HEAP_STRESS
namespace {

// What the moving stress mode writes over the bytes that blocks left, so
// that an offset still held into them reads nothing like what was there.
constexpr uint8_t STRESS_POISON = 0xA5;

// Where the moving stress mode lays the live blocks, turn by turn: low in
// the heap, past a hole at its start of one of these sizes (0 for none) in
// turn, and high above the old heap top, past this gap, which leaves room
// below them for the lowest of the low places.  The places change from turn
// to turn, so that an offset held across several allocations is stale too.
constexpr uint64_t STRESS_LOW_PLACES[] = {0, 24, 48};
constexpr uint64_t STRESS_HIGH_GAP = 48;

// Fills the data of a freed block with STRESS_POISON.
void poison_freed_block(uint64_t b, Workspace* ws) {
    std::memset(ws_ptr(ws, b + BLOCK_DATA), STRESS_POISON, block_size(ws, b) - BLOCK_DATA);
}

}  // namespace

bool move_every_block(Workspace* ws) {
    if (compaction_prepass) compaction_prepass(ws);
    // Nothing is written at or above the heap top while the scratch area
    // or the long names of a line being read lie there.
    bool above_free = !(ws->alloc_flags & AF_SCRATCH) && ws->name_area_bottom == 0;
    uint64_t start = heap_start(ws);
    uint64_t old_top = ws->heap_top;
    uint64_t live = old_top - start - ws->freed_bytes;
    uint64_t lowest = start;
    while (lowest != old_top && block_is_free(ws, lowest)) lowest += block_size(ws, lowest) + 8;
    if (live == 0 || lowest == old_top) {
        compact_heap_now(ws);
        return false;
    }
    // Low past a hole when the blocks do not reach there; else high when
    // the room above the heap top holds them; else as low as they go, when
    // a hole lies below them all; else nowhere.
    uint64_t turn = heap_stress_counts().moves;
    uint64_t low = start + STRESS_LOW_PLACES[turn % std::size(STRESS_LOW_PLACES)];
    uint64_t high = old_top + STRESS_HIGH_GAP;
    uint64_t base;
    if (low + live <= lowest)
        base = low;
    else if (above_free && high + live + HEAP_MARGIN < room_limit(ws))
        base = high;
    else if (lowest != start)
        base = start;
    else {
        compact_heap_now(ws);
        return false;
    }

    note_line_chains_changed();
    forget_freed_block_lists(ws);
    uint64_t dest = base;
    for (uint64_t scan = lowest; scan != old_top;) {
        if (scan > old_top) system_error_at(UNIT, LOC_PAST_HEAP_TOP, ws);
        uint64_t size = block_size(ws, scan);
        if (!block_is_free(ws, scan)) {
            move_live_block(scan, dest, ws);
            dest += size + 8;
        }
        scan += size + 8;
    }
    if (dest != base + live) system_error_at(UNIT, LOC_HOLES_MISMATCH, ws);
    ws->heap_top = dest;
    // What lies below the blocks becomes the only hole, on no list.
    ws->first_hole = 0;
    ws->freed_bytes = 0;
    if (base != start) {
        write_freed_block(start, base - start - 8, ws);
        poison_freed_block(start, ws);
        ws->first_hole = start;
        ws->freed_bytes = base - start;
    }
    if (above_free && dest < old_top) std::memset(ws_ptr(ws, dest), STRESS_POISON, old_top - dest);
    return true;
}
#endif
