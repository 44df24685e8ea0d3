// Deal: a partial shuffle of the whole range for larger deals over ranges
// that fit, drawing with rejection of repeats otherwise.
//
// The shuffle lays the whole range out as the result's data and shortens
// the block to the X values kept at once, so the rest of the range lies
// above the heap top as working space while the exchanges run.  Rejection
// keeps the values drawn so far in an integer table when the deal is long
// enough for a scan of them to cost more; the values, and so the link, are
// the same either way.
#include "engine/primitives/deal.h"

#include <utility>

#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/index_of.h"
#include "engine/primitives/roll.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"

namespace {

// The shuffle serves deals of at least this many values from ranges of at
// most this size, when the range and this much more are free.
constexpr int64_t SHUFFLE_MIN_COUNT = 11;
constexpr int64_t SHUFFLE_MAX_RANGE = 3'000'000;
constexpr uint64_t SHUFFLE_SPARE_BYTES = 1000;

// Rejection keeps a table of the values held from this many values on;
// the table has this many slots per value.
constexpr int64_t REJECTION_TABLE_MIN_COUNT = 64;
constexpr uint64_t REJECTION_TABLE_SPREAD = 2;

bool shuffle_fits(int64_t x, int64_t y, Workspace* ws) {
    if (x < SHUFFLE_MIN_COUNT || y > SHUFFLE_MAX_RANGE) return false;
    return ws->freed_bytes + (ws->stack_top - ws->heap_top) > 8 * uint64_t(y) + SHUFFLE_SPARE_BYTES;
}

uint64_t alloc_deal_result(int64_t count, int64_t x, Workspace* ws) {
    alloc_array(count, 4, TYPE_INT, 0, ws)[0] = uint64_t(x);
    return new_array_block(ws);
}

void deal_by_shuffle(int64_t x, int64_t y, int64_t origin, Workspace* ws) {
    uint64_t b = alloc_deal_result(y, x, ws);
    shorten_top_array(b, 8 * uint64_t(x), ws);
    int64_t* range = &ws_ref<int64_t>(ws, b + ARRAY_SHAPE + 8);
    for (int64_t k = 0; k < y; ++k) range[k] = origin + k;
    for (int64_t k = 0; k < x; ++k) {
        poll_element_counter(uint64_t(k) + 1, ws);
        int64_t r = random_below(y - k, ws);
        std::swap(range[k], range[k + r]);
    }
}

void deal_by_rejection(int64_t x, int64_t y, int64_t origin, Workspace* ws) {
    uint64_t b = alloc_deal_result(x, x, ws);
    int64_t* held = &ws_ref<int64_t>(ws, b + ARRAY_SHAPE + 8);
    // Keys are the values counted from 1, so that none is 0.
    uint64_t slots = REJECTION_TABLE_SPREAD * uint64_t(x);
    uint64_t* table = nullptr;
    SearchRoom room;
    if (x >= REJECTION_TABLE_MIN_COUNT && room.take(8 * slots, ws)) {
        table = room.words();
        for_polled_stretches(slots, ws, [&](uint64_t first, uint64_t end) {
            for (uint64_t s = first; s < end; ++s) table[s] = 0;
        });
    }
    // Polled by the draws, repeats included: near the end of a deal of the
    // whole range most draws are repeats.
    WorkPoll poll(ws);
    for (int64_t count = 0; count < x;) {
        int64_t drawn = random_below(y, ws);
        poll.count(1);
        bool repeat;
        if (table) {
            int64_t slot;
            repeat = int_table_probe(uint64_t(drawn) + 1, slot, slots, table);
            if (!repeat) table[slot] = uint64_t(drawn) + 1;
        } else {
            repeat = false;
            for (int64_t i = 0; i < count && !repeat; ++i) repeat = held[i] == drawn + origin;
        }
        if (!repeat) held[count++] = drawn + origin;
    }
}

}  // namespace

void reject_nested_left(Workspace* ws) {
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
}

void prim_deal(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_nested_left(ws);
    if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    reject_axis(flags, descriptor, ws);
    if (!(cursor_at(ws, LEFT_CURSOR_POS).flags & CF_ONE_ELEMENT) ||
        !(cursor_at(ws, RIGHT_CURSOR_POS).flags & CF_ONE_ELEMENT))
        rank_error(ws);
    int64_t x = cursor_next_integer(LEFT_CURSOR_POS, ws);
    int64_t y = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    if (x < 0 || x > y) domain_error(ws);
    int64_t origin = index_origin(ws);
    if (shuffle_fits(x, y, ws)) {
        deal_by_shuffle(x, y, origin, ws);
    } else {
        deal_by_rejection(x, y, origin, ws);
    }
}
