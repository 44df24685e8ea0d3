// The workspace heap: blocks allocated at the heap top, each preceded by a
// back-reference to the slot that owns it, freed explicitly, and moved only
// by the sliding compactor, which rewrites each moved block's owning slot.
//
// Invariants:
// - A live block has exactly one owner, whose slot holds the block's offset;
//   the block's back-reference (the 8 bytes before it) says where the owner
//   is, read according to the owner kind in the low 4 bits of the kind byte.
// - Freed blocks keep their size and get bit 7 of the kind byte;
//   `freed_bytes` counts them and compaction closes them all at once.
//   `first_hole` lies at or below the lowest of them (0 when there are
//   none): a reused hole may leave it below the lowest one left.
// - A freed block of a small size also waits on the list of its size,
//   linked through its back-reference word and marked by KIND_LISTED, until
//   alloc_reused_block hands it out again or compaction closes it; the
//   lists (in the task area, not in the image, 0 heading an empty one)
//   mean something only while `freed_bytes` is not 0.  A freed block of a large size waits, the same
//   way, on one list of large blocks of any size; one that is handed out
//   larger than asked for leaves its tail as a hole of its own.
// - A hole marked KIND_ROOM right behind a live array is the room that an
//   append grows the array into (split_off_growth_room).  It is counted
//   in `freed_bytes` and, apart, in the task area's `heap_room_bytes`; the
//   compaction threshold leaves it out, and the compactions between lines
//   keep it behind its array while the rooms hold at most half the free
//   space, so that a loop extending an array moves it a logarithmic
//   number of times.  A room whose array is freed becomes a plain hole.
// - Every allocation may compact; offsets held in owning slots stay valid,
//   addresses and unowned offsets do not.
#pragma once

#include <cstdint>

#include "engine/runtime/heap_stress.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_state.h"
#include "engine/runtime/workspace.h"

// Block header layout (offsets from the block start).
inline constexpr uint64_t BLOCK_KIND = 0;
inline constexpr uint64_t BLOCK_FLAGS = 1;
inline constexpr uint64_t BLOCK_SIZE = 4;
inline constexpr uint64_t BLOCK_DATA = 12;
inline constexpr uint64_t BLOCK_HEADER_BYTES = 12;

// Kind byte.
inline constexpr uint8_t KIND_FREE = 0x80;
inline constexpr uint8_t KIND_CONSTANT = 0x40;  // made from a constant or strand
inline constexpr uint8_t KIND_OWNER_MASK = 0x0F;
inline constexpr uint8_t KIND_LISTED = 0x20;    // a freed block on a list of its size
inline constexpr uint8_t KIND_ROOM = 0x10;      // a freed block kept as an array's growth room

// Owner kinds.
enum OwnerKind : uint8_t {
    OWNER_FIXED = 0,       // back-reference is the slot's offset
    OWNER_OBJECT = 1,      // object with member slots, through the object table
    OWNER_ITEM = 2,        // StackItem: slot is back-reference + 8
    OWNER_SYMBOL = 4,      // symbol entry: slot is back-reference + 8
    OWNER_CLASS = 5,       // class record, through the object table
    OWNER_DEPENDENT = 8,   // next line of a function: back-reference + 12
};

// Block flags (line records; bit 0 on array blocks).
enum BlockFlag : uint8_t {
    BF_SPARE_ITEM_ROOM = 1u << 0,  // a nested array with unused room after its item table (arrays.h)
    BF_CONTROL_COMPLETE = 1u << 1,
    BF_HEADER_RECORD = 1u << 2,
    BF_TRACED = 1u << 4,
    BF_SOURCE_KEPT = 1u << 5,
    BF_ENCODED_LINE = 1u << 6,
    BF_LOCKED_HEADER = 1u << 7,
};

// Object blocks' member slots.
inline constexpr uint64_t OBJECT_NO_MEMBERS = 2;      // byte: nonzero when no member slots
inline constexpr uint64_t OBJECT_INDEX = 24;          // object-table index of the block
inline constexpr uint64_t OBJECT_EXTRA_BLOCK = 72;    // one further owned block
inline constexpr uint64_t OBJECT_MEMBER_COUNT = 88;
inline constexpr uint64_t OBJECT_MEMBER_VALUES = 116; // value word of member i at +16 i

// Object table: entry i (the block offset of object i) at this offset plus 8 i.
inline constexpr uint64_t OBJECT_TABLE_ENTRIES = 72;

// Heap room kept between the heap top and the operand stack by every
// allocation, and by every push.
inline constexpr uint64_t HEAP_MARGIN = 100;
inline constexpr uint64_t PUSH_MARGIN = 50;

// Room that the lines of a running defined function leave to the session:
// when a runaway recursion fills the workspace, the lines that recover
// (→, the editor and its closing ∇) still find room at the immediate level.
inline constexpr uint64_t SESSION_RESERVE = 8192;

// The offset that the heap top of an allocation or a push must stay below:
// the stack top itself at the immediate level (a typed line, the session of
// a suspended function), SESSION_RESERVE bytes lower while a defined
// function's line runs.
inline uint64_t room_limit(const Workspace* ws) {
    return ws->stack_top - ((ws->state_flags & SF_IMMEDIATE) ? 0 : SESSION_RESERVE);
}

inline uint8_t& block_kind(Workspace* ws, uint64_t b) { return ws_ref<uint8_t>(ws, b + BLOCK_KIND); }
inline uint8_t& block_flags(Workspace* ws, uint64_t b) { return ws_ref<uint8_t>(ws, b + BLOCK_FLAGS); }
inline uint64_t block_size(Workspace* ws, uint64_t b) { return ws_load<uint64_t>(ws, b + BLOCK_SIZE); }
inline void set_block_size(Workspace* ws, uint64_t b, uint64_t size) { ws_store<uint64_t>(ws, b + BLOCK_SIZE, size); }
inline uint64_t& block_backref(Workspace* ws, uint64_t b) { return ws_u64(ws, b - 8); }
inline uint8_t block_owner_kind(Workspace* ws, uint64_t b) { return block_kind(ws, b) & KIND_OWNER_MASK; }
inline bool block_is_free(Workspace* ws, uint64_t b) { return block_kind(ws, b) & KIND_FREE; }

// Bytes a block of n data bytes occupies (without the following block's
// back-reference): round-up(n + 12, 8).
inline constexpr uint64_t block_size_for(uint64_t data_bytes) { return (data_bytes + 19) & ~uint64_t(7); }

// First block of the heap for the table size in force.
inline uint64_t heap_start(const Workspace* ws) { return 7120 + 32 * uint64_t(ws->symbol_count); }

uint64_t alloc_block(uint64_t data_bytes, Workspace* ws);
// alloc_block for a block whose size is final and whose place does not
// matter: a freed block of exactly its size is taken off its list when
// there is one, and a large block takes the smallest large freed block
// that holds it, so that a steady loop reuses its blocks instead of
// climbing through the free space.  Callers that extend the new block
// into the heap top, or that wrote its contents at the heap top before,
// use alloc_block.
uint64_t alloc_reused_block(uint64_t data_bytes, Workspace* ws);
// alloc_reused_block for a small block (at most LARGEST_LISTED_BLOCK bytes)
// with its short roads inline, for the blocks a loop makes at every step:
// the head of the list of its size, or the heap top when no list has one
// and the room is there.
inline uint64_t alloc_small_reused_block(uint64_t data_bytes, Workspace* ws);
// alloc_small_reused_block's short roads alone: 0, with nothing done, where
// neither has the block, so that a caller's own short road calls nothing.
[[gnu::always_inline]] inline uint64_t take_small_block(uint64_t data_bytes, Workspace* ws);
// take_small_block for a caller that gives the block its owner at once:
// the block's first word (the kind byte, the flags byte and two zero
// bytes) and its back-reference are written as given.  Always in line: a
// call would cost as much as the short road itself.
[[gnu::always_inline]] inline uint64_t take_small_block_owned(uint64_t data_bytes, uint32_t kind_word,
                                                              uint64_t backref, Workspace* ws);
// Blocks of at most this size are listed for reuse when freed.
inline constexpr uint64_t LARGEST_LISTED_BLOCK = 8 * (FREED_SIZE_CLASSES + 1);
// The head of the list of blocks of block_size_for(0) + `place` bytes,
// found by its place in bytes past the first head (a multiple of 8)
// without a division.
inline uint64_t& freed_list_at(TaskArea& area, uint64_t place) {
    return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(area.freed_lists) + place);
}
// The last head's place.  The next multiple of 8 is a power of two, so
// the places of the listed sizes are the multiples of 8 with no bit
// outside it.
inline constexpr uint64_t LAST_FREED_LIST_PLACE = LARGEST_LISTED_BLOCK - block_size_for(0);
static_assert(((LAST_FREED_LIST_PLACE + 8) & (LAST_FREED_LIST_PLACE + 7)) == 0);
// Blocks of at least this size are listed on the list of large blocks
// when freed; a large block freed right below another hole (not on a list
// of its size) first takes that hole in.
inline constexpr uint64_t SMALLEST_LARGE_BLOCK = 8192;
uint64_t push_new_block_item(uint64_t data_bytes, Workspace* ws);
uint64_t alloc_scratch_block(uint64_t data_bytes, Workspace* ws);
void free_block(uint64_t b, Workspace* ws);
// Notes in the task area the objects that block b, about to be freed or
// overwritten while the workspace has objects, names if it is an array
// (the objects may lose their last reference); and one such object.
void note_dropped_references(uint64_t b, Workspace* ws);
void note_dropped_object(uint64_t n, Workspace* ws);
// free_block's short roads, inline for the blocks a loop frees at every
// step: a small block of a value (owned by a slot, an item or a symbol; no
// flags) becomes a listed hole while other holes, none of them a growth
// room, wait, or lowers the heap top when it is the last block.  False,
// with nothing done, for any other block, which free_block settles.
inline bool free_small_value_block(uint64_t b, Workspace* ws) {
    if (b < heap_start(ws) || b >= ws->stack_top) return false;
    if (ws->object_table != 0) note_dropped_references(b, ws);
    // The kind byte and the flags byte read as one: a freed kind or any
    // flag sends the block to free_block, and so does an owner kind other
    // than 0, 2 and 4, tested at once as the even kinds up to 4.
    static_assert(BLOCK_FLAGS == BLOCK_KIND + 1);
    static_assert(OWNER_FIXED == 0 && OWNER_ITEM == 2 && OWNER_SYMBOL == 4);
    uint16_t kind_flags = ws_load<uint16_t>(ws, b + BLOCK_KIND);
    uint8_t kind = uint8_t(kind_flags);
    unsigned owner_word = kind_flags & (0xFF00 | KIND_FREE | KIND_OWNER_MASK);
    uint64_t size = block_size(ws, b);
    // A listed size (16 to LARGEST_LISTED_BLOCK bytes by 8) in one test:
    // the place of its list's head has no bit outside the last one's.
    uint64_t list_place = size - block_size_for(0);
    if (owner_word > OWNER_SYMBOL || (owner_word & 1) || (list_place & ~LAST_FREED_LIST_PLACE)) return false;
    if (b + size + 8 == ws->heap_top) {
        if (ws->state_flags & SF_DEFINING) return false;
        block_kind(ws, b) = kind | KIND_FREE;
        ws->heap_top = b;
        return true;
    }
    // A block freed while growth rooms stand may be the array of the room
    // right behind it, which free_block makes a plain hole: the short road
    // keeps the one test of the count, and its registers, for the rest.
    if (ws->freed_bytes == 0 || task_area(ws).heap_room_bytes != 0) return false;
    uint64_t& head = freed_list_at(task_area(ws), list_place);
    block_kind(ws, b) = kind | KIND_FREE | KIND_LISTED;
    // With holes counted, `first_hole` is not 0.
    if (b < ws->first_hole) ws->first_hole = b;
    ws->freed_bytes += size + 8;
    block_backref(ws, b) = head;
    head = b;
    return true;
}
[[gnu::always_inline]] inline uint64_t take_small_block_owned(uint64_t data_bytes, uint32_t kind_word,
                                                              uint64_t backref, Workspace* ws) {
    if (heap_stress_takes_slow_road()) return 0;
    uint64_t size = block_size_for(data_bytes);
    TaskArea& area = task_area(ws);
    unsigned c = unsigned(size / 8 - 2);
    uint64_t b = area.freed_lists[c];
    uint64_t freed = ws->freed_bytes;
    // A head that is no listed hole of this size is a damaged list, which
    // alloc_reused_block reports; so is one while fewer bytes than its
    // block are counted, which the first test tells from a head that
    // counts for nothing (no holes at all).
    if (b != 0 && freed >= size + 8) {
        if (b < heap_start(ws) || b >= ws->heap_top ||
            (block_kind(ws, b) & (KIND_FREE | KIND_LISTED)) != (KIND_FREE | KIND_LISTED) || block_size(ws, b) != size)
            return 0;
        area.freed_lists[c] = block_backref(ws, b);
        freed -= size + 8;
        ws->freed_bytes = freed;
        if (freed == 0) ws->first_hole = 0;
    } else if (b != 0 && freed != 0) {
        return 0;
    } else {
        b = ws->heap_top;
        if (b + size + HEAP_MARGIN >= room_limit(ws)) return 0;
        ws->heap_top = b + size + 8;
        set_block_size(ws, b, size);
    }
    ws_store<uint32_t>(ws, b + BLOCK_KIND, kind_word);
    block_backref(ws, b) = backref;
    return b;
}
[[gnu::always_inline]] inline uint64_t take_small_block(uint64_t data_bytes, Workspace* ws) {
    // The kind byte, the flags byte and two zero bytes.
    return take_small_block_owned(data_bytes, OWNER_ITEM, RESULT_REGISTER_POS, ws);
}
inline uint64_t alloc_small_reused_block(uint64_t data_bytes, Workspace* ws) {
    uint64_t b = take_small_block(data_bytes, ws);
    return b != 0 ? b : alloc_reused_block(data_bytes, ws);
}

// free_block with its short roads taken inline.
inline void free_value_block(uint64_t b, Workspace* ws) {
    if (!free_small_value_block(b, ws)) free_block(b, ws);
}
// grow_block_in_place's growth into the freed block right behind b, which
// is not the last block.
bool grow_block_into_hole(uint64_t b, uint64_t size, Workspace* ws);
// Makes live block b at least `size` bytes (a multiple of 8) where it
// stands, growing it into the free room above the heap top when b is the
// last block, or into the freed block right behind it when that keeps a
// freed block of at least the smallest size and is on no list of one size
// (a large freed block leaves its list, its rest stays an unlisted hole,
// the rest of a growth room stays its room).  False, with nothing
// changed, when neither has the room.
inline bool grow_block_in_place(uint64_t b, uint64_t size, Workspace* ws) {
    uint64_t old_size = block_size(ws, b);
    if (size <= old_size) return true;
    if (b + old_size + 8 != ws->heap_top) return grow_block_into_hole(b, size, ws);
    uint64_t top = ws->heap_top + (size - old_size);
    if ((ws->state_flags & SF_DEFINING) || top + HEAP_MARGIN >= room_limit(ws)) return false;
    ws->heap_top = top;
    set_block_size(ws, b, size);
    return true;
}
// Shrinks live block b to `size` bytes and frees the rest of it, which
// must hold at least a back-reference and the smallest block: room that
// grow_block_in_place can later give back to b.
void split_off_freed_tail(uint64_t b, uint64_t size, Workspace* ws);
// split_off_freed_tail for an array that appends grow: the rest is kept
// as its growth room.
void split_off_growth_room(uint64_t b, uint64_t size, Workspace* ws);
// The room to leave behind a block of `size` bytes that an append moves:
// half its size (at least `least`), but no more than half of what the
// free space keeps once the block is made; 0 when that is too small to
// hold a hole.
uint64_t growth_room_for(uint64_t size, uint64_t least, const Workspace* ws);
void release_line_symbols(uint64_t b, Workspace* ws);
// The mirror of release_line_symbols, for a copy of an encoded line: one
// more use of its label and of every name it holds.
void add_line_symbols(uint64_t b, Workspace* ws);
// Closes every hole when the holes hold more than the compaction
// threshold; growth rooms do not count and stay behind their arrays while
// they hold at most half the free space.
void compact_heap(Workspace* ws);
// compact_heap for the moments between lines (as a line is read and as its
// record is finished): the holes on the list of large blocks do not count
// towards the threshold, so that a large result, which may take one of
// them where it lies, does not slide down over and over.
void compact_heap_between_lines(Workspace* ws);
// compact_heap for the start of a function's line, called once the holes
// pass the threshold: only the holes on no list and those of the large
// list that fit no size asked for lately count, so that a loop making
// blocks of the middle sizes, which no list takes back, keeps its heap
// top, and so its resident memory, near its live heap.  The object
// table's pre-pass is left to the other compactions: an object a running
// constructor or method makes may be held by nothing it marks.
void compact_heap_between_function_lines(Workspace* ws);
// Whether the holes, growth rooms left out, hold more than the compaction
// threshold (the room count is read only when all holes do).
inline bool holes_pass_threshold(const Workspace* ws) {
    int64_t threshold = int64_t(ws->compaction_threshold);
    return int64_t(ws->freed_bytes) > threshold &&
           int64_t(ws->freed_bytes - task_area(ws).heap_room_bytes) > threshold;
}
// Empties the lists of freed blocks, whose holes stay holes: for a heap
// laid out or read anew.
void forget_freed_block_lists(Workspace* ws);

// A count that changes whenever blocks may have moved (compaction, a moved
// heap, another workspace made active) or a defined function's chain of
// line records may have changed (a line or header record freed, a chain
// relinked), so that offsets cached from a chain are known to be stale; the
// task's own.
inline uint64_t line_chain_generation() { return task_state().chain_generation; }
inline void note_line_chains_changed() { ++task_state().chain_generation; }
// The routine compact_heap runs first, every time: the object table's
// pre-pass, which the layer above installs when the program starts.
using CompactionPrepass = void (*)(Workspace* ws);
void set_compaction_prepass(CompactionPrepass prepass);
// What free_block does with a class record (owner kind 5), installed by the
// object model.
using ClassRecordRelease = void (*)(uint64_t record, Workspace* ws);
void set_class_record_release(ClassRecordRelease release);
// Closes every hole, growth rooms too.
void compact_heap_now(Workspace* ws);
// compact_heap_now, but the holes stay when `bytes` more fit above the heap
// top as they stand: a caller that only needs that much room there does
// not pay for sliding the whole heap down.
void compact_heap_unless_room(uint64_t bytes, Workspace* ws);
// compact_heap, but the holes stay when `bytes` more fit above the heap top
// as they stand: holes on the list of large blocks that wait for reuse
// keep them past the threshold, and would otherwise slide the whole heap
// down at every call.
void compact_heap_when_short(uint64_t bytes, Workspace* ws);
// A room larger than any workspace: a bound that reaches it makes the
// caller compact, and a few of them still add up without overflow.
inline constexpr uint64_t ROOM_BEYOND_ANY_WORKSPACE = uint64_t(1) << 56;
// The workspace's free room: from the heap top to the room limit, and the
// holes that a compaction would close.
inline uint64_t workspace_free_room(const Workspace* ws) {
    uint64_t limit = room_limit(ws);
    return (limit > ws->heap_top ? limit - ws->heap_top : 0) + ws->freed_bytes;
}
// Work done outside the workspace for a result that comes back into it (a
// host buffer, a picture, a search's records) is bounded by the
// workspace's free room: a result that needs more cannot come in, so the
// work stops with WS FULL as soon as it would take more than the room,
// rather than growing the process far past the workspace first.
inline bool outside_work_fits(uint64_t bytes, const Workspace* ws) { return bytes <= workspace_free_room(ws); }
void require_outside_room(uint64_t bytes, Workspace* ws);
// Room for `count` pieces of `bytes` bytes each, or
// ROOM_BEYOND_ANY_WORKSPACE when it is at least that.
inline uint64_t room_for(uint64_t count, uint64_t bytes) {
    if (bytes != 0 && count >= ROOM_BEYOND_ANY_WORKSPACE / bytes) return ROOM_BEYOND_ANY_WORKSPACE;
    return count * bytes;
}
// Room above the heap top that one new block of `data_bytes` bytes (after
// its header) takes: the block, the next block's back-reference, the
// margins kept below the operand stack and the stack item pushed for it.
inline uint64_t new_block_room(uint64_t data_bytes) {
    return block_size_for(data_bytes) + 8 + HEAP_MARGIN + PUSH_MARGIN + 16;
}
void compact_heap_fully(Workspace* ws);
uint64_t copy_stack_to_heap_top(Workspace* ws);

#ifdef KOVA_HEAP_STRESS
// The stress mode that moves every block at every allocation: the live
// blocks go, closed up, to a place in the heap clear of where they lay
// (low and high in turn, at places that change from move to move), the
// bytes they left poisoned.  False, with the holes closed alone, when no
// place holds them (the heap top has no room, or may not be written above).
bool move_every_block(Workspace* ws);
#endif

// Offset of the slot that owns live block `b`, from its kind and
// back-reference; `unit_line` is the system-error line for a bad kind, or
// HEAP_OWN_LOCATION for the heap's own.
inline constexpr int HEAP_OWN_LOCATION = 0;
uint64_t owning_slot(uint64_t b, Workspace* ws, int unit_line);

// Lays out a clear workspace's memory: every byte of the record and the
// symbol table zeroed, then the layout fields of a clear workspace.  The
// system-variable entries and the settings of other subsystems are the
// caller's (clearing the workspace).
void lay_out_clear_workspace(Workspace* ws);

// The 1% compaction threshold: (stack_top − heap_top) ÷ 100.
void set_compaction_threshold(Workspace* ws);
