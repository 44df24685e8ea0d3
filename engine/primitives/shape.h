// Shape, reshape, ravel and catenate: the primitives that build an array's
// shape or join arrays (monadic and dyadic ⍴, monadic and dyadic , and ⍪),
// and the helpers the other structural primitives share with them: the
// result allocation from a shape, the cyclic fill, bit-run copies, the
// shape buffer and the building of nested results in the scratch area.
//
// Invariants:
// - Every result is a new array owned by the item that `alloc_array`
//   pushes; a nested result either refers to the right argument's items by
//   their offsets and is finished by `finish_nested_from_right`, or is built
//   in scratch mode with copies of the items laid down behind it.
// - Results have at most 63 axes (SYSTEM LIMIT, event 1 8).
#pragma once

#include <cstdint>

#include "engine/runtime/arrays.h"
#include "engine/runtime/workspace.h"

// Monadic ⍴.
void prim_shape(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Dyadic ⍴.
void prim_reshape(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Monadic , and ⍪ (the same function: ⍪ without an axis also gives a vector).
void prim_ravel_table(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Dyadic , and ⍪ (catenate, and laminate with a fractional axis).
void prim_catenate(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);

// V←V,X and V←V⍪X (or V←V,[1]X) done where V's value stands: the simple array X (the
// block whose offset the workspace word `right_slot` holds) is appended to
// the non-empty simple array that is the value of the symbol entry at
// `rel`, when the catenation keeps V's type (characters to characters,
// numbers to numbers no wider) and adds to the end of V's ravel: a scalar
// or vector X after a vector V, or (`first_axis`) X of V's cell shape, or
// cells of that shape, after V's last major cell.  The block grows into
// the room behind it, or moves once into a block with room to spare behind
// it, so that a run of appends copies V a logarithmic number of times.
// False, with nothing changed, when the general catenation must make the
// value instead.
bool append_to_named_array(uint64_t rel, uint64_t right_slot, bool first_axis, Workspace* ws);
// V←V,C or V←V⍪C with V (the value of the symbol entry at `rel`) a
// vector and C the constant of V's type whose type byte stands at
// `type_pos` in the running line, where append_to_named_array would grow
// V's block where it stands with C's block made and then given up: done
// so, C's block made and given up by pass_constant_block and read between.
// False, with nothing changed, where V or C is no such array or the block
// cannot grow there.
bool append_constant_in_place(uint64_t rel, uint64_t type_pos, Workspace* ws);

// Writes the m elements of simple array x after the n elements of vector
// v, converted to v's type (Boolean, integer, float or character, no
// narrower than x's when m is not 0).
void write_appended_elements(uint64_t v, uint64_t n, uint64_t x, uint64_t m, Workspace* ws);

// The descriptor's axes as `parse_axis_list` gives them (0-based, checked
// against the rank field) in `axes`.  Returns their number.
uint64_t read_axis_list(uint64_t (&axes)[MAX_RANK], unsigned rank_field, uint32_t flags, uint64_t descriptor,
                        Workspace* ws);

// The element count of a shape: 0 when any length is 0, else the product;
// WS FULL when the product does not fit 63 bits.
uint64_t shape_product(const uint64_t* shape, unsigned rank, Workspace* ws);

// Allocates a result of `type` and the given shape (a nested one after
// compacting the heap) and sets the result cursor over it.  Returns the
// element count.
uint64_t alloc_shaped_result(uint8_t type, unsigned rank, const uint64_t* shape, Workspace* ws);

// More than a nested result of `count` entries and the given rank takes
// above the heap top when finishing gives its entries copies of items, or
// of their prototypes, that take less than `copies` bytes: the result and
// its item table, the copies past the reserve that finishing keeps, or a
// simple array gathered from them.
uint64_t gathered_result_room(uint64_t count, unsigned rank, uint64_t copies);
// The same when each entry may take a copy of any item of the array
// `source`.
uint64_t repeated_items_room(uint64_t count, unsigned rank, uint64_t source, Workspace* ws);
// The same when the items are new arrays made of the elements, or the
// items, of the array `source`, each taken once.
uint64_t parted_items_room(uint64_t count, unsigned rank, uint64_t source, Workspace* ws);

// alloc_shaped_result for a caller that knows its nested result takes less
// than `room` bytes above the heap top with its items: the holes in the
// heap stay when that much fits there.
uint64_t alloc_shaped_result_in_room(uint8_t type, unsigned rank, const uint64_t* shape, uint64_t room,
                                     Workspace* ws);

// alloc_shaped_result_in_room, then a nested result is built in scratch
// mode, its items laid down directly behind it (`leave_scratch_mode` ends
// it).
uint64_t alloc_reshape_result(uint8_t type, unsigned rank, const uint64_t* shape, uint64_t room, Workspace* ws);

// Scratch mode behind the result just allocated at the heap top: new
// arrays and item copies go to the free space that follows it.
void enter_scratch_mode(Workspace* ws);
// Ends scratch mode: the result block `result` grows to cover everything
// laid down behind it and the heap top moves past it.
void leave_scratch_mode(uint64_t result, Workspace* ws);

// Fills the first `count` elements of the result cursor's array (of the
// right argument's type) from the right argument, cyclically.  An empty
// right argument gives the fill of its type (blanks or zeros; for a nested
// one, references to its prototype item: NONCE ERROR when it stores none;
// NONCE ERROR for object references).  Item references of a nested result
// are offsets into the right argument, for `finish_nested_from_right`.
void reshape_fill(uint64_t count, Workspace* ws);

// Appends n items of a nested source cursor to the nested result being
// built in scratch mode: each item's block is copied behind the result and
// the result's next element refers to it.  A single source gives its one
// item n times.  WS FULL within 1000 bytes of the scratch limit.
void copy_nested_items(uint64_t n, uint64_t source, Workspace* ws);

// Copies n bits from bit `source_bit` of the words at `source` to bit
// `destination_bit` of the words at `destination` (workspace offsets of
// Boolean data); the two runs must not overlap.
void copy_bits(uint64_t destination, uint64_t destination_bit, uint64_t source, uint64_t source_bit, uint64_t n,
               Workspace* ws);

// A word whose top k bits (0 to 64) are set.
uint64_t top_bits_mask(unsigned k);

// k (1 to 64) bits from bit p of the words at `at`, in the top of a word,
// the rest 0; reads only the words that hold them.
uint64_t fetch_bits(uint64_t at, uint64_t p, unsigned k, Workspace* ws);

// Writes the top k bits (1 to 64) of v, whose other bits are 0, at bit p
// of the words at `at`, keeping the bits around them.
void store_bits(uint64_t at, uint64_t p, uint64_t v, unsigned k, Workspace* ws);

// Writes `count` runs of `run` bits (at least 1), run k from bit
// first + k × step of the words at `from`, one after another from the first
// bit of the words at `to` (workspace offsets of Boolean data that do not
// overlap), with 0 after the last run: single bits by strided reads packed
// 64 to a word, runs shorter than a word by one fetch each, longer ones by
// copy_bits.  Polls for interrupts.
void gather_bit_slices(uint64_t to, uint64_t from, uint64_t count, uint64_t run, uint64_t first, uint64_t step,
                       Workspace* ws);

// Appends runs of bits to Boolean data from its first bit, each word
// written once when it is full; `finish` writes the last, partial word
// with 0 after the run.
struct BitRunWriter {
    unaligned_u64* out;
    uint64_t word = 0;
    unsigned filled = 0;
    // Appends the top `width` bits (0 to 64) of `bits`, whose other bits are 0.
    void put(uint64_t bits, unsigned width) {
        word |= bits >> filled;
        if (filled + width < 64) {
            filled += width;
            return;
        }
        *out++ = word;
        word = filled == 0 ? 0 : bits << (64 - filled);
        filled = filled + width - 64;
    }
    void finish() {
        if (filled != 0) *out = word;
    }
};

// Element loops poll for interrupts every 65,536 elements: `since_poll`
// counts the elements done since the last poll.
void poll_after_elements(uint64_t& since_poll, uint64_t n, Workspace* ws);
