// Cost of the extended-precision register operations per element, beside
// the same operation in hardware doubles, over a few thousand operand pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"

namespace {

// Operations per iteration. The reported time covers all 4096 of them, so the cost of one is that
// time divided by 4096, or the inverse of the items per second.
constexpr size_t PAIR_COUNT = 4096;

// Four parallel vectors: index i holds the same pair as doubles and in extended form, so both runs
// work on equal numbers.
struct Operands {
    std::vector<double> left, right;
    std::vector<ExtendedValue> left_extended, right_extended;
};

const Operands& operands() {
    static const Operands pairs = [] {
        Operands o;
        // A fixed seed repeats the same operands from run to run.
        std::mt19937_64 random(16807);
        std::uniform_real_distribution<double> mantissa(1.0, 2.0);
        std::uniform_int_distribution<int> exponent(-40, 40);
        std::bernoulli_distribution negative(0.5);
        for (size_t i = 0; i < PAIR_COUNT; ++i) {
            // Magnitudes run from 2^-40 to about 2^41 with either sign; 1.5, exponent 3 and a
            // negative draw give -12. No operand is zero, so division needs no guard, and products
            // and quotients stay far inside the range of a double.
            double l = std::ldexp(mantissa(random), exponent(random)) * (negative(random) ? -1 : 1);
            double r = std::ldexp(mantissa(random), exponent(random)) * (negative(random) ? -1 : 1);
            o.left.push_back(l);
            o.right.push_back(r);
            // Converted here so that the timed loop only copies ready values.
            o.left_extended.push_back(double_to_extended(l));
            o.right_extended.push_back(double_to_extended(r));
        }
        return o;
    }();
    return pairs;
}

// One workspace, laid out once and kept, whose extended registers hold the operands and the
// result.
Workspace* bench_workspace() {
    static Workspace* ws = [] {
        Workspace* w = allocate_workspace_image(1 << 20);
        lay_out_clear_workspace(w);
        return w;
    }();
    return ws;
}

template <class Operation>
void run_extended(benchmark::State& state, Operation operation) {
    const Operands& o = operands();
    Workspace* ws = bench_workspace();
    for (auto _ : state) {
        for (size_t i = 0; i < PAIR_COUNT; ++i) {
            // Both registers are loaded again for every pair, so the time includes these two
            // copies as well as the operation.
            ext_a(ws) = o.left_extended[i];
            ext_b(ws) = o.right_extended[i];
            operation(ws);
            benchmark::DoNotOptimize(ext_r(ws));
        }
    }
    state.SetItemsProcessed(state.iterations() * PAIR_COUNT);
}

template <class Operation>
void run_double(benchmark::State& state, Operation operation) {
    const Operands& o = operands();
    for (auto _ : state) {
        for (size_t i = 0; i < PAIR_COUNT; ++i) {
            double r = operation(o.left[i], o.right[i]);
            // Without this the compiler could drop the unused result and the arithmetic with it.
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * PAIR_COUNT);
}

void extended_add_bench(benchmark::State& state) { run_extended(state, extended_add); }
void extended_multiply_bench(benchmark::State& state) { run_extended(state, extended_multiply); }
void extended_divide_bench(benchmark::State& state) { run_extended(state, extended_divide); }
void double_add_bench(benchmark::State& state) { run_double(state, [](double a, double b) { return a + b; }); }
void double_multiply_bench(benchmark::State& state) { run_double(state, [](double a, double b) { return a * b; }); }
void double_divide_bench(benchmark::State& state) { run_double(state, [](double a, double b) { return a / b; }); }

// Each extended operation is followed by its double counterpart, so the two rows appear together
// in the report.
BENCHMARK(extended_add_bench);
BENCHMARK(double_add_bench);
BENCHMARK(extended_multiply_bench);
BENCHMARK(double_multiply_bench);
BENCHMARK(extended_divide_bench);
BENCHMARK(double_divide_bench);

}  // namespace
