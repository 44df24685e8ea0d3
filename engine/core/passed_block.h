// A small block that a short road makes and gives up at once, as the
// general evaluation does with the value of a constant it reads and
// discards, with the heap left as that pair leaves it.
#pragma once

#include <cstdint>

#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/workspace.h"

// Leaves the heap and the block's header as take_small_block of
// `data_bytes`, the block's kind set to `kind` and its back-reference to
// `backref`, then free_value_block leave them, where that pair gives the
// heap's top, lists, counts and lowest hole back as it found them: it takes
// the head of the list of its size and puts it back, or makes the block at
// the heap top and lowers the top again.  The block, whose data the caller
// writes as the pair's user would; 0, with nothing done, where the pair
// would change the heap or take another road (the last hole taken, a
// listed hole ending at the heap top, a damaged list, no room at the top,
// a definition being built).  pass_small_block_in_line is the same taken
// in line, for the branch roads, which pass a block at every step.
[[gnu::always_inline]] inline uint64_t pass_small_block_in_line(uint64_t data_bytes, uint8_t kind, uint64_t backref,
                                                                Workspace* ws) {
    uint64_t size = block_size_for(data_bytes);
    uint64_t b = task_area(ws).freed_lists[size / 8 - 2];
    if (b != 0 && ws->freed_bytes != 0) {
        if (b < heap_start(ws) || b + size + 8 >= ws->heap_top ||
            (block_kind(ws, b) & (KIND_FREE | KIND_LISTED)) != (KIND_FREE | KIND_LISTED) ||
            block_size(ws, b) != size || ws->freed_bytes <= size + 8)
            return 0;
        // The back-reference links the list again as it did.
        ws_store<uint32_t>(ws, b + BLOCK_KIND, uint32_t(kind | KIND_FREE | KIND_LISTED));
        if (b < ws->first_hole) ws->first_hole = b;
        return b;
    }
    b = ws->heap_top;
    if (b + size + HEAP_MARGIN >= room_limit(ws) || (ws->state_flags & SF_DEFINING)) return 0;
    ws_store<uint32_t>(ws, b + BLOCK_KIND, uint32_t(kind | KIND_FREE));
    set_block_size(ws, b, size);
    block_backref(ws, b) = backref;
    return b;
}
inline uint64_t pass_small_block(uint64_t data_bytes, uint8_t kind, uint64_t backref, Workspace* ws) {
    return pass_small_block_in_line(data_bytes, kind, backref, ws);
}

// Where pass_small_block of `data_bytes` finds its block once
// take_small_block_owned has taken one of the same size from the heap as
// it stands, with the stack top then `stack_drop` bytes lower: that block,
// the pair's tests made on the heap the take leaves, nothing changed; 0
// where it may find none.  It is the hole listed after the one the take
// would take, or the place at the heap top the take leaves.  A take that
// finds no block changes nothing either, so a caller that takes and then
// passes may stop after the take.
inline uint64_t block_passed_after_take(uint64_t data_bytes, uint64_t stack_drop, Workspace* ws) {
    if (ws->state_flags & SF_DEFINING) return 0;
    uint64_t size = block_size_for(data_bytes);
    uint64_t head = task_area(ws).freed_lists[size / 8 - 2];
    uint64_t freed = ws->freed_bytes;
    uint64_t top = ws->heap_top;
    if (head != 0 && freed >= size + 8) {
        // The head leaves its list and the pass meets the next one.
        uint64_t next = block_backref(ws, head);
        freed -= size + 8;
        if (next != 0 && freed != 0)
            return next >= heap_start(ws) && next + size + 8 < top &&
                           (block_kind(ws, next) & (KIND_FREE | KIND_LISTED)) == (KIND_FREE | KIND_LISTED) &&
                           block_size(ws, next) == size && freed > size + 8
                       ? next
                       : 0;
    } else if (head == 0 || freed == 0) {
        top += size + 8;
    }
    return top + size + HEAP_MARGIN < room_limit(ws) - stack_drop ? top : 0;
}

// Whether `b` is a listed hole of `size` bytes from `start` on, ending
// below the heap top, whose block begins before `end`.
[[gnu::always_inline]] inline bool is_listed_hole(uint64_t b, uint64_t size, uint64_t start, uint64_t end,
                                                  Workspace* ws) {
    return b >= start && b < end && (block_kind(ws, b) & (KIND_FREE | KIND_LISTED)) == (KIND_FREE | KIND_LISTED) &&
           block_size(ws, b) == size;
}

// block_passed_after_take, pass_small_block_in_line on the block the take
// would take and pass_small_block_at on the one the first found, in one
// road where both blocks are listed holes: the head of the list of
// `data_bytes` and the hole listed after it, marked as those leave them
// (the head with kind `first_kind`, the other with `second_kind`) and put
// in `first` and `second`.  False, with nothing done, where the three
// would take another road (or fail), growth rooms standing, or the heap's
// stress mode sending a take the slow way.
[[gnu::always_inline]] inline bool pass_list_head_and_next(uint64_t data_bytes, uint8_t first_kind,
                                                           uint8_t second_kind, uint64_t& first, uint64_t& second,
                                                           Workspace* ws) {
    uint64_t size = block_size_for(data_bytes);
    uint64_t head = task_area(ws).freed_lists[size / 8 - 2];
    // With the head taken, the next must still leave more than its own
    // block counted.
    if (head == 0 || ws->freed_bytes <= 2 * (size + 8) || (ws->state_flags & SF_DEFINING) ||
        task_area(ws).heap_room_bytes != 0 || heap_stress_takes_slow_road())
        return false;
    uint64_t start = heap_start(ws);
    uint64_t end = ws->heap_top - size - 8;
    if (!is_listed_hole(head, size, start, end, ws)) return false;
    uint64_t next = block_backref(ws, head);
    if (next == 0 || !is_listed_hole(next, size, start, end, ws)) return false;
    // The back-references link the list again as they did.
    ws_store<uint32_t>(ws, head + BLOCK_KIND, uint32_t(first_kind | KIND_FREE | KIND_LISTED));
    ws_store<uint32_t>(ws, next + BLOCK_KIND, uint32_t(second_kind | KIND_FREE | KIND_LISTED));
    uint64_t lower = head < next ? head : next;
    if (lower < ws->first_hole) ws->first_hole = lower;
    first = head;
    second = next;
    return true;
}

// Where a short road takes a small block, passes a second of the same size
// while it holds the first, then frees the first: the second pass, made
// once pass_small_block has given the first block (which
// take_small_block_owned and free_value_block leave as that pass leaves
// them, no growth room standing), on the block `b` that
// block_passed_after_take found before it.  The heap and the block's
// header are left as pass_small_block leaves them on the heap the take
// leaves: a listed hole is marked, or the block made at the heap top.
inline void pass_small_block_at(uint64_t b, uint64_t data_bytes, uint8_t kind, uint64_t backref, Workspace* ws) {
    if (b < ws->heap_top) {
        ws_store<uint32_t>(ws, b + BLOCK_KIND, uint32_t(kind | KIND_FREE | KIND_LISTED));
        if (b < ws->first_hole) ws->first_hole = b;
        return;
    }
    ws_store<uint32_t>(ws, b + BLOCK_KIND, uint32_t(kind | KIND_FREE));
    set_block_size(ws, b, block_size_for(data_bytes));
    block_backref(ws, b) = backref;
}
