// Cost of running defined functions: a loop of a million iterations of
// scalar work inside one function, and the naive recursive Fibonacci of 25
// (242,785 calls).  Both report function lines run per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/char_tables.h"
#include "engine/core/executor.h"
#include "engine/core/sysvars.h"
#include "engine/core/tokeniser.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/server/task.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = 64 << 20;

// A clear workspace with its task, in which lines are typed.
class Session : public TypingSession {
public:
    Session() : TypingSession(WORKSPACE_BYTES) {}

    // Makes the variable `name` hold the integers 1 to n, built in place
    // so that a loop over it measures the loop alone.
    void make_count_vector(const std::string& name, int64_t n) {
        std::vector<uint8_t> text = utf8_to_apl(name);
        uint64_t rel = find_or_add_symbol(text.data(), unsigned(text.size()), ws_);
        uint64_t b = alloc_block(ARRAY_SHAPE + 8 - BLOCK_DATA + 8 * uint64_t(n), ws_);
        array_type(ws_, b) = TYPE_INT;
        array_rank_field(ws_, b) = 4;
        array_shape(ws_, b)[0] = uint64_t(n);
        for (int64_t i = 0; i < n; ++i) ws_store<int64_t>(ws_, b + ARRAY_SHAPE + 8 + 8 * uint64_t(i), i + 1);
        SymbolEntry& e = symbol_at(ws_, rel);
        e.value = b;
        e.name_class = NC_VARIABLE;
        block_kind(ws_, b) = OWNER_SYMBOL;
        block_backref(ws_, b) = SYSVAR_TABLE_POS + rel;
        add_symbol_use(rel, ws_);
    }

    bool define(const std::vector<std::string>& lines) {
        for (const std::string& l : lines)
            if (!type(l)) return false;
        return true;
    }
};

// Each call runs two lines: the branch, then one of the two others.
void BM_RecursiveFibonacci(benchmark::State& state) {
    Session session;
    if (!session.define({"∇R←FIB N", "→2+N<2", "R←(FIB N-1)+FIB N-2 ⋄ →0", "R←N", "∇"})) {
        state.SkipWithError("FIB could not be defined");
        return;
    }
    constexpr double CALLS = 242785;
    for (auto _ : state) {
        if (!session.type("X←FIB 25")) {
            state.SkipWithError("FIB 25 failed");
            return;
        }
    }
    state.counters["lines/s"] = benchmark::Counter(2 * CALLS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["calls/s"] = benchmark::Counter(CALLS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RecursiveFibonacci)->Unit(benchmark::kMillisecond);

// Each iteration runs the loop's body line and its :EndFor.
void BM_ForLoopScalarWork(benchmark::State& state) {
    Session session;
    if (!session.define({"∇R←SUM V;I", "R←0", ":For I :In V", "R←R+I×2", ":EndFor", "∇"})) {
        state.SkipWithError("SUM could not be defined");
        return;
    }
    constexpr int64_t ITERATIONS = 1000000;
    session.make_count_vector("V", ITERATIONS);
    for (auto _ : state) {
        if (!session.type("X←SUM V")) {
            state.SkipWithError("SUM V failed");
            return;
        }
    }
    state.counters["lines/s"] = benchmark::Counter(2.0 * ITERATIONS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ForLoopScalarWork)->Unit(benchmark::kMillisecond);

// A branch loop of simple lines standing below a dozen others, so that
// finding a line by its number costs what it costs in a longer function.
// Each iteration runs the loop's four lines.
void BM_BranchLoopLines(benchmark::State& state) {
    Session session;
    std::initializer_list<std::string> lines = {
        "∇R←LOOP N;I;A", "A←0", "A←0", "A←0", "A←0", "A←0", "A←0", "A←0", "A←0", "A←0", "A←0",
        "R←0 ⋄ I←0", "TOP:I←I+1", "R←R+I", "A←I", "→TOP×⍳I<N", "∇"};
    if (!session.define(lines)) {
        state.SkipWithError("LOOP could not be defined");
        return;
    }
    constexpr int64_t ITERATIONS = 500000;
    for (auto _ : state) {
        if (!session.type("X←LOOP 500000")) {
            state.SkipWithError("LOOP failed");
            return;
        }
    }
    state.counters["lines/s"] = benchmark::Counter(4.0 * ITERATIONS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BranchLoopLines)->Unit(benchmark::kMillisecond);

// A :For loop whose body line is eight dyadic scalar functions between
// integer and Boolean scalars (variables, constants and the results of
// the others), beside a plain loop doing the same arithmetic with its
// overflow checks.  Reported as pairs per second.
void BM_ScalarPairsLine(benchmark::State& state) {
    Session session;
    if (!session.define({"∇R←PAIRS V;I", "R←0", ":For I :In V", "R←R+(I-1)+(I×2)-(I<5)+3⌈I", ":EndFor", "∇"})) {
        state.SkipWithError("PAIRS could not be defined");
        return;
    }
    constexpr int64_t ITERATIONS = 200000;
    constexpr uint64_t PAIRS_PER_LINE = 8;
    session.make_count_vector("V", ITERATIONS);
    int64_t plain_result = 0;
    compare_with_plain(
        state, ITERATIONS * PAIRS_PER_LINE,
        [&] {
            if (!session.type("X←PAIRS V")) state.SkipWithError("PAIRS V failed");
        },
        [&] {
            int64_t r = 0;
            bool overflow = false;
            for (int64_t i = 1; i <= ITERATIONS; ++i) {
                int64_t a, b, c, d, e;
                benchmark::DoNotOptimize(i);
                overflow |= __builtin_sub_overflow(i, 1, &a);
                overflow |= __builtin_mul_overflow(i, 2, &b);
                int64_t m = std::max<int64_t>(3, i);
                overflow |= __builtin_sub_overflow(b, int64_t(i < 5) + m, &c);
                overflow |= __builtin_add_overflow(a, c, &d);
                overflow |= __builtin_add_overflow(r, d, &e);
                r = e;
            }
            plain_result = overflow ? 0 : r;
            benchmark::DoNotOptimize(plain_result);
        });
}
BENCHMARK(BM_ScalarPairsLine)->UseManualTime()->Unit(benchmark::kMillisecond);

// Measures of the executor itself, each one line typed and a rate
// counted: the doubly recursive FIB 22 (57,313 calls, each a branch line
// and one other), the same written as users write it (a label, the branch
// idiom and a line of its own for →0), a branch loop of three
// one-statement lines, and a :For loop over ⍳N with one statement.
struct ExecutorRate {
    std::vector<std::string> definition;
    const char* line;
    const char* counter;
    double count;
};

void BM_ExecutorRate(benchmark::State& state, const ExecutorRate& rate) {
    Session session;
    if (!session.define(rate.definition)) {
        state.SkipWithError("the function could not be defined");
        return;
    }
    for (auto _ : state) {
        if (!session.type(rate.line)) {
            state.SkipWithError("the line failed");
            return;
        }
    }
    state.counters[rate.counter] = benchmark::Counter(rate.count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_ExecutorRate, Fibonacci22,
                  ExecutorRate{{"∇R←FIB N", "→2+N<2", "R←(FIB N-1)+FIB N-2 ⋄ →0", "R←N", "∇"}, "X←FIB 22", "calls/s",
                               57313})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_ExecutorRate, Fibonacci22Labelled,
    ExecutorRate{{"∇R←FIB N", "→(N<2)/L", "R←(FIB N-1)+FIB N-2", "→0", "L:R←N", "∇"}, "X←FIB 22", "calls/s", 57313})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExecutorRate, ThreeLineBranchLoop,
                  ExecutorRate{{"∇R←LOOP3 N;I", "R←0 ⋄ I←0", "L:R←R+I", "I←I+1", "→(I<N)/L", "∇"},
                               "X←LOOP3 1000000", "lines/s", 3e6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExecutorRate, ForOverIota,
                  ExecutorRate{{"∇R←FORI N;I", "R←0", ":For I :In ⍳N", "R←R+I", ":EndFor", "∇"}, "X←FORI 1000000",
                               "iterations/s", 1e6})
    ->Unit(benchmark::kMillisecond);

// A vector grown by one element per iteration of a :For loop, the variable
// assigned its own catenation each time, beside a plain loop pushing the
// same integers onto a std::vector; the argument is the number of steps.
// Reported as appends per second.
void BM_AppendInLoop(benchmark::State& state) {
    Session session;
    if (!session.define({"∇R←GROW V;I", "R←0", ":For I :In V", "R←R,I", ":EndFor", "∇"})) {
        state.SkipWithError("GROW could not be defined");
        return;
    }
    int64_t steps = state.range(0);
    session.make_count_vector("V", steps);
    std::vector<int64_t> v;
    for (int64_t i = 1; i <= steps; ++i) v.push_back(i);
    compare_with_plain(
        state, 0,
        [&] {
            if (!session.type("X←GROW V")) state.SkipWithError("GROW V failed");
        },
        [&] {
            std::vector<int64_t> r{0};
            for (int64_t i : v) r.push_back(i);
            benchmark::DoNotOptimize(r.data());
        });
    state.counters["appends/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AppendInLoop)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Three characters appended to a character vector on each step of a :For
// loop, the variable assigned its own catenation, beside a std::string
// growing by the same three; the argument is the number of steps.
// Reported as appends per second.
void BM_AppendCharsInLoop(benchmark::State& state) {
    Session session;
    if (!session.define({"∇R←GROW N;I", "R←''", ":For I :In ⍳N", "R←R,'abc'", ":EndFor", "∇"})) {
        state.SkipWithError("GROW could not be defined");
        return;
    }
    int64_t steps = state.range(0);
    std::string line = "X←GROW " + std::to_string(steps);
    compare_with_plain(
        state, 0,
        [&] {
            if (!session.type(line)) state.SkipWithError("GROW failed");
        },
        [&] {
            std::string r;
            for (int64_t i = 0; i < steps; ++i) {
                benchmark::DoNotOptimize(i);
                r.append("abc");
            }
            benchmark::DoNotOptimize(r.data());
        });
    state.counters["appends/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AppendCharsInLoop)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
