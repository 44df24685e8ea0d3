// Cost of reduction and of the outer product through their entries, as the
// derived-function steps call them (result allocation included): +/ and ×/
// on ten million integers and floats, and the 2000 × 2000 outer product
// ∘.+ of two integer vectors.  Each reports its time, the counters plain_ms
// (a plain loop doing the same arithmetic, without overflow or finiteness
// checks) and ratio (engine ÷ plain).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "engine/core/derived.h"
#include "engine/core/executor.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/products.h"
#include "engine/primitives/reduce_scan.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_area.h"

namespace {

constexpr uint64_t COUNT = 10'000'000;
constexpr uint64_t SIDE = 2000;
constexpr uint64_t WORKSPACE_BYTES = uint64_t(512) << 20;

// The arguments, each held by an item below the statement marker: integers
// and floats chosen so that products neither overflow nor leave the float
// range.
struct Arguments {
    Workspace* ws;
    uint64_t ints, floats, side;  // item offsets
    std::vector<int64_t> int_copy;
    std::vector<double> float_copy, side_copy;
};

uint64_t push_vector(uint8_t type, uint64_t n, const void* data, Workspace* ws) {
    uint64_t* shape = alloc_array(int64_t(n), 4, type, 0, ws);
    shape[0] = n;
    uint64_t b = new_array_block(ws);
    std::memcpy(ws_ptr(ws, b + array_data_offset(ws, b)), data, 8 * n);
    top_item(ws).subtag = 0;
    return ws->stack_top;
}

Arguments& arguments() {
    static Arguments* a = [] {
        auto* x = new Arguments;
        x->ws = allocate_workspace_image(WORKSPACE_BYTES);
        lay_out_clear_workspace(x->ws);
        std::mt19937_64 random(16807);
        std::uniform_real_distribution<double> near_one(0.9999999, 1.0000001);
        for (uint64_t i = 0; i < COUNT; ++i) {
            x->int_copy.push_back(random() % 16 == 0 ? -1 : 1);
            x->float_copy.push_back(near_one(random));
        }
        std::vector<int64_t> side(SIDE);
        for (uint64_t i = 0; i < SIDE; ++i) side[i] = int64_t(i * 7919 % 10007);
        x->ints = push_vector(TYPE_INT, COUNT, x->int_copy.data(), x->ws);
        x->floats = push_vector(TYPE_FLOAT, COUNT, x->float_copy.data(), x->ws);
        x->side = push_vector(TYPE_INT, SIDE, side.data(), x->ws);
        push_statement_marker(x->ws);
        return x;
    }();
    return *a;
}



// f/ of the argument held by `item`, as the monadic derived-function step
// applies it (an empty item stands where the argument would); the result
// is dropped with the call's items.
void reduce_item(uint64_t item, unsigned f, Workspace* ws) {
    push_new_item(0, 0, 0, ws);
    uint64_t slot = push_new_block_item(DERIVED_RECORD_DATA, ws);
    uint64_t record = ws_u64(ws, slot);
    std::memset(ws_ptr(ws, record + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
    array_type(ws, record) = TYPE_DERIVED;
    ws_u64(ws, record + DR_FIRST + SLOT_VALUE) = 2 * f + 1;
    top_item(ws).tag = TAG_DERIVED;
    top_item(ws).subtag = MOD_REDUCE_SCAN;
    argument_domain(ws) = 0;
    clear_left_cursor(ws);
    cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, item + 8, ws);
    push_new_item(0, 0, 0, ws);
    benchmark::DoNotOptimize(apply_reduce_scan(record, MOD_REDUCE_SCAN, ws));
    discard_to_marker(ws);
    push_statement_marker(ws);
}

template <class T, class Op>
T fold_right(const std::vector<T>& x, Op op) {
    T acc = x.back();
    for (uint64_t k = x.size() - 1; k-- > 0;) acc = op(x[k], acc);
    return acc;
}

void reduce_integer_sum(benchmark::State& state) {
    Arguments& a = arguments();
    compare_with_plain(state, COUNT, [&] { reduce_item(a.ints, SCALAR_PLUS, a.ws); },
            [&] { benchmark::DoNotOptimize(fold_right(a.int_copy, [](int64_t l, int64_t r) { return l + r; })); });
}

void reduce_integer_product(benchmark::State& state) {
    Arguments& a = arguments();
    compare_with_plain(state, COUNT, [&] { reduce_item(a.ints, SCALAR_TIMES, a.ws); },
            [&] { benchmark::DoNotOptimize(fold_right(a.int_copy, [](int64_t l, int64_t r) { return l * r; })); });
}

void reduce_float_sum(benchmark::State& state) {
    Arguments& a = arguments();
    compare_with_plain(state, COUNT, [&] { reduce_item(a.floats, SCALAR_PLUS, a.ws); },
            [&] { benchmark::DoNotOptimize(fold_right(a.float_copy, [](double l, double r) { return l + r; })); });
}

void reduce_float_product(benchmark::State& state) {
    Arguments& a = arguments();
    compare_with_plain(state, COUNT, [&] { reduce_item(a.floats, SCALAR_TIMES, a.ws); },
            [&] { benchmark::DoNotOptimize(fold_right(a.float_copy, [](double l, double r) { return l * r; })); });
}

// (⍳2000)∘.+⍳2000 as the dyadic derived-function step applies it (empty
// items stand where the arguments would), against a double loop writing
// the same four million sums.
void outer_sum(benchmark::State& state) {
    Arguments& a = arguments();
    Workspace* ws = a.ws;
    std::vector<int64_t> side(SIDE), table(SIDE * SIDE);
    std::memcpy(side.data(), array_data(ws, ws_item(ws, a.side).value), 8 * SIDE);
    compare_with_plain(
        state, SIDE * SIDE,
        [&] {
            push_new_item(0, 0, 0, ws);
            uint64_t f = push_new_item(CLASS_PRIMITIVE, MOD_OUTER_PRODUCT, 2 * SCALAR_PLUS + 1, ws);
            push_new_item(0, 0, 0, ws);
            argument_domain(ws) = 0;
            ws->alloc_flags &= uint8_t(~AF_NO_FAST_PATH);
            cursor_init(CHAR_MASK_LEFT, LEFT_CURSOR_POS, a.side + 8, ws);
            cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, a.side + 8, ws);
            benchmark::DoNotOptimize(scalar_outer_product(f, ws));
            discard_to_marker(ws);
            push_statement_marker(ws);
        },
        [&] {
            for (uint64_t i = 0; i < SIDE; ++i)
                for (uint64_t j = 0; j < SIDE; ++j) table[i * SIDE + j] = side[i] + side[j];
            benchmark::DoNotOptimize(table.data());
        });
}

BENCHMARK(reduce_integer_sum)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reduce_integer_product)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reduce_float_sum)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reduce_float_product)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(outer_sum)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
