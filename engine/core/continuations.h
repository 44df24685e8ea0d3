// Continuations and operand loops.
//
// An operator whose operand may be a defined function cannot call the
// operand recursively: a defined function runs in the executor loop, one
// line at a time.  The operator therefore saves its loop state on the
// operand stack as a continuation record, pushes one cell's arguments and
// the operand, and returns the state that applies the operand.  When the
// operand's result comes back, the executor finds the continuation pointer
// right below it and resumes the operator, which keeps the result, moves on
// and either applies the operand again or gathers the results into the
// operator's result.
//
// Record (seventeen items of tag 32; K, the kind item, is pushed last and
// lies lowest; a field's value word is 8 bytes after its item):
//     K       kind (a multiple of 4)
//     K+16    count of cells to process      K+32   cells done
//     K+48 .. K+128   the right cursor: slot of its array, current data
//                     offset, data start, stride (0 for a single element),
//                     Boolean word, bit count and flags (bits 16-23)
//     K+144 .. K+224  the left cursor, the same way
//     K+240   the creator's extra word (each: the slot of the array whose
//             shape the result takes; outer product: the right count;
//             reduce and scan: the next element to take)
//     K+256   the extra word again, a working counter (reduce and scan: the
//             applications left for the result in hand); the finished
//             result is placed here
// Below the record lie the items of the operator's call: the placeholder of
// a monadic call or the left argument (K+272), the derived function
// (K+288) and the right argument (K+304).  Above the record the results
// pile up, the first nearest to it, each over the continuation pointer (a
// tag-32 item whose value is K) under which its cell was pushed.
//
// Invariants:
// - Between resumes the record holds the loop's whole state; the machine
//   stack holds nothing, and the workspace cursors are free for the
//   operand's own use.
// - Arrays are reached through the slots saved in the record (stack items
//   of the call, or the symbol of a name), never by remembered offsets.
#pragma once

#include <array>
#include <cstdint>

#include "engine/runtime/arrays.h"
#include "engine/runtime/workspace.h"

enum ContinuationKind : uint64_t {
    CK_EACH = 0,
    CK_EACH_DYADIC = 4,
    CK_OUTER_PRODUCT = 8,
    CK_REDUCE_WINDOWS = 12,
    CK_SCAN_CELLS = 16,
    CK_INNER_ENCLOSE_RIGHT = 20,  // the phases of the general inner product (products.h)
    CK_INNER_ENCLOSE_LEFT = 24,
    CK_INNER_OUTER = 28,
    CK_EACH_EMPTY = 32,
    CK_EACH_DYADIC_EMPTY = 36,
    CK_OUTER_PRODUCT_EMPTY = 64,
};

// Record fields, by the offset of their item from K.
inline constexpr uint64_t CR_CONTINUATION_KIND = 0;
inline constexpr uint64_t CR_COUNT = 16;
inline constexpr uint64_t CR_POSITION = 32;
inline constexpr uint64_t CR_RIGHT_CURSOR = 48;
inline constexpr uint64_t CR_LEFT_CURSOR = 144;
inline constexpr uint64_t CR_EXTRA = 240;
inline constexpr uint64_t CR_RESULT = 256;
inline constexpr uint64_t CR_CALL_LEFT = 272;
inline constexpr uint64_t CR_CALL_FUNCTION = 288;
inline constexpr uint64_t CR_CALL_RIGHT = 304;
// Fields of a saved cursor, from its first item.
inline constexpr uint64_t SC_SLOT = 0;
inline constexpr uint64_t SC_POSITION = 16;
inline constexpr uint64_t SC_START = 32;
inline constexpr uint64_t SC_STRIDE = 48;
inline constexpr uint64_t SC_WORD = 64;
inline constexpr uint64_t SC_BITS = 80;
// The axis loops (reduce and scan) keep their geometry where the dyadic
// loops keep the left cursor, the next element to take in the extra word,
// and the applications left for the result in hand in the working counter.
inline constexpr uint64_t CR_AXIS_LENGTH = CR_LEFT_CURSOR;
inline constexpr uint64_t CR_AXIS_STRIDE = CR_LEFT_CURSOR + 16;
inline constexpr uint64_t CR_WINDOW = CR_LEFT_CURSOR + 32;
inline constexpr uint64_t CR_AXIS_FORM = CR_LEFT_CURSOR + 48;
inline constexpr uint64_t CR_NEXT_ELEMENT = CR_EXTRA;
inline constexpr uint64_t CR_APPLICATIONS_LEFT = CR_RESULT;

// The value word of a record field.
inline uint64_t& continuation_field(Workspace* ws, uint64_t k, uint64_t field) { return ws_u64(ws, k + field + 8); }

// Pushes a record of `kind` for `count` cells with the creator's extra word,
// saving the left and right argument cursors; returns K.
uint64_t save_executor_registers(uint64_t kind, uint64_t count, uint64_t extra, Workspace* ws);

// Pushes element i of the array held in `slot` (a workspace word holding
// its block) as a new array item: a scalar of a simple array's type, or a
// copy of a nested array's item.
void push_array_element(uint64_t slot, uint64_t i, Workspace* ws);

// The argument cursors of a dyadic loop: when neither argument is a single
// element extended to the other, their ranks (RANK ERROR) and lengths
// (LENGTH ERROR) must agree.  Returns the cursor whose array gives the
// result its shape: the left one only when the right is a single element
// and the left is not, or when both are and the left has the higher rank.
uint64_t setup_argument_cursors(Workspace* ws);

// The shape of a loop's result.
struct ResultShape {
    unsigned rank = 0;
    std::array<uint64_t, MAX_RANK> words{};
};

// Pushes a new array of `shape` whose items are the blocks of the n items
// at `first`, `first` − 16, … (the order in which a loop's results pile up
// over its record): simple when every block is a simple scalar and the
// types agree (Boolean, integer and float widening to the widest;
// characters and references only among themselves), else nested.  With
// n = 0 the block of the item at `first` becomes the empty result's
// prototype.  The items' blocks are freed; the items are left to the
// caller, which gives them up.
void gather_result_items(uint64_t first, uint64_t n, const ResultShape& shape, Workspace* ws);

// The result on top of the stack came back to the continuation whose
// pointer lies below it: resumes its loop; returns the next state.
int resume_continuation(Workspace* ws);

// Monadic each: the placeholder on top, the derived function, the argument
// (loaded in the right cursor).  Returns state 1, or 2 with the result.
int begin_element_loop(Workspace* ws);

// Dyadic each: the left argument on top, the derived function, the right
// argument (both loaded in their cursors).  RANK ERROR and LENGTH ERROR for
// arguments that do not conform.  Returns state 0, or 2 with the result.
int begin_operator_loop(Workspace* ws);

// An axis of the argument that a reduction or scan works along: the
// argument is seen as outer × length × stride elements.
struct AxisLoop {
    unsigned axis;       // counted from 0
    uint64_t length;     // the axis length L
    uint64_t stride;     // the product of the lengths of the later axes
    uint64_t window;     // elements per reduction, 1 to L (L for f/)
    bool windowed;       // n-wise: the axis stays, with L − n + 1 windows
    bool reversed;       // each window is reduced from its first element
    bool cumulative;     // a scan whose operand is associative (below)
};

// Reduce and scan through the operand loop, for an operand that is not a
// scalar primitive or an argument that is nested, items as the monadic
// each has them (the argument in the right cursor).  A reduction folds
// each window from its last element to its first (first to last when
// reversed): acc ← x[k] f acc; a scan's result j is the reduction of the
// elements 0 to j along the axis.  The argument holds at least one element
// and the window at least one.  Return state 0, or 2 with the result.
// A cumulative scan (an associative scalar primitive on a nested argument)
// makes result j as result j−1 f x[j], one application each, so that its
// time grows with the argument and not with its square; an associative
// function gives the same items either way, as the simple scans have them.
int start_reduce_loop(const AxisLoop& loop, Workspace* ws);
int start_scan_loop(const AxisLoop& loop, Workspace* ws);

// Outer product through the operand loop, items as the dyadic each has
// them: every left element with every right element, the result shaped by
// the left shape followed by the right shape.  SYSTEM LIMIT above rank 63,
// WS FULL when the count overflows.  Returns state 0, or 2 with the result.
int outer_product_loop_setup(Workspace* ws);

// Abandons an operand loop whose results cannot be gathered: frees the
// blocks of the results below the record at `p` (their number is the
// record's count), and leaves an empty value in the record's last item as
// the new stack top.  Returns executor state 2.
int reset_frame_with_empty_result(uint64_t p, Workspace* ws);
