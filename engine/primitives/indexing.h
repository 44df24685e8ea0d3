// Bracket indexing A[I;J;...], the index walk that indexed and selective
// assignment share, dyadic ⌷, and brackets written after a function.
//
// Invariants:
// - An index list is a nested vector with one entry per position of the
//   bracket (a rank-0 list counts as one position); an entry of 0 marks an
//   elided position.  It is held by an operand-stack item.
// - The walk reaches index data through workspace offsets that it binds
//   from the list's slot; every allocation may move the list, so a walk is
//   bound again (`bind_index_walk`) after any allocation before it is used.
// - Index values are checked when they are used: an integer index less ⎕IO
//   must be below the axis length as an unsigned comparison, so negative
//   and too large values fail alike.
#pragma once

#include <cstdint>

#include "engine/runtime/arrays.h"
#include "engine/runtime/workspace.h"

// One position of the index list.
struct IndexPosition {
    uint64_t item;    // offset of the index array from the list block's start; 0 when elided
    uint64_t data;    // workspace offset of the index array's data (bound by bind_index_walk)
    uint64_t count;   // index values: the product of the index array's shape, or A's length
    uint64_t length;  // A's length along the axis
    uint64_t stride;  // elements of A from one index value to the next
    uint64_t digit;   // the odometer digit: the index value in use
    uint8_t type;     // 0 elided, TYPE_BOOL, TYPE_INT or TYPE_FLOAT
};

// The walk over the positions of A that a selection reaches, in ravel
// order of the result.  In list mode the positions come instead from a
// list of marked positions, one word each.  The mode belongs to the walk,
// so that no state outside it can send a walk over an index list to a list.
struct IndexWalk {
    uint64_t list_slot;      // workspace word holding the index list (or the marked list)
    bool list_mode;
    uint64_t held_index_slot;  // nonzero: the one position's index data are read from the array held there
    uint64_t list_data;      // list mode: workspace offset of the marked words (bound)
    uint64_t taken;          // list mode: words taken so far
    unsigned positions;      // positions of the index list, the rank of A
    int origin;              // ⎕IO
    bool recompute;          // the next position needs the full sum
    uint64_t partial;        // the sum over all positions but the last
    uint64_t total;          // elements of the result, the number of positions to walk
    unsigned result_rank;
    uint64_t result_shape[MAX_RANK];
    IndexPosition axes[MAX_RANK];
};

// Begins a walk of the index list held at `list_slot` over the array held
// at `array_slot` (rank at least 1): RANK ERROR when the list's rank is
// above 1 or its count differs from A's rank; INDEX ERROR for a non-empty
// character, nested or reference index; SYSTEM LIMIT (event 1 8) when the
// result rank passes 63; WS FULL when the element count overflows.  The
// walk is bound.
void begin_index_walk(IndexWalk& walk, uint64_t list_slot, uint64_t array_slot, Workspace* ws);

// For a walk of a list of one position whose index array in the list has
// its header only (SUBTAG_INDEX_BY_NAME): the index data are read from the
// array held at `index_slot`, which has that header.  The walk is bound.
void read_index_from(IndexWalk& walk, uint64_t index_slot, Workspace* ws);

// Begins a walk in list mode over the `count` marked words of the integer
// array held at `list_slot`.
void begin_list_walk(IndexWalk& walk, uint64_t list_slot, uint64_t count, Workspace* ws);

// Re-reads the index data offsets from the list's slot.
void bind_index_walk(IndexWalk& walk, Workspace* ws);

// Starts the walk again from its first position (and binds it).
void rewind_index_walk(IndexWalk& walk, Workspace* ws);

// The position in A's ravel of the next result element.  INDEX ERROR and
// DOMAIN ERROR for index values that do not select.
uint64_t next_index_position(IndexWalk& walk, Workspace* ws);

// For a walk that is not in list mode and stands at the start of a run (the
// last position's first index): the source position of the run's first
// element less that index's own part, that is the sum over all positions
// but the last; moves the walk to the next run.
uint64_t next_index_run(IndexWalk& walk, Workspace* ws);

// Indices checked at once by their largest before a block of them is used.
constexpr uint64_t INDEX_CHECK_BLOCK = 512;

// INDEX ERROR unless each of the n integers at `index`, less ⎕IO, is below
// `length`: checked a block at a time, the whole block by one test (a
// negative index wraps to a huge one).
void check_integer_indices(const int64_t* index, uint64_t n, uint64_t length, int origin, Workspace* ws);

// For a bound walk over a vector by one integer index array, the index
// values in ravel order (each one position of A plus ⎕IO); null for any
// other walk.
const int64_t* integer_index_vector(const IndexWalk& walk, Workspace* ws);

// Checks every index value of the walk (when it selects anything) before
// any of them is used, in the order a walk would first meet them.
void validate_index_walk(IndexWalk& walk, Workspace* ws);

// Errors of an indexing step are reported at the indexed array's token:
// sets `tokens_read` to where the item at `item` was read (when known) and
// returns its value before, for the caller to restore on success.
uint32_t report_at_item(uint64_t item, Workspace* ws);

// Executor action 3587: the indexed array's item on top of the stack, the
// index list below it, and, for an indexed assignment, the arrow and the
// value below those.  Returns the next executor state.
int prim_bracket_index(Workspace* ws);

// The array of the item at `item` (which owns its block) is replaced by
// itself indexed by the bracket list of the item at `list_item`; the item's
// subtag is cleared and the stack top becomes the item again.
void index_item_in_place(uint64_t item, uint64_t list_item, Workspace* ws);

// Executor action 3586: the function item on top of the stack, the bracket's
// list below it.  The list becomes the function's axis; state 9.
int bind_function_axis(Workspace* ws);

// Dyadic ⌷: left argument I, right argument A, optional axis list.
void prim_squad(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
