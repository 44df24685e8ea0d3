// Cost of the comparisons and of the Boolean reductions at one and ten
// million elements, each beside a plain loop doing the same work without
// type dispatch or interrupt polling: the comparison kernels called
// directly (tolerant float <, a float array against a single float,
// integers against floats, characters, beside exact plain loops; the other
// float relations under the default ⎕CT and all six under ⎕CT←0, beside plain
// loops doing the same tolerant or exact comparison), and Boolean
// reductions typed as lines (+/ ≠/ along the last axis, +⌿ ≠⌿ along the
// first of a 1000-column matrix).  Each reports its time and the counters
// plain_ms and ratio (engine ÷ plain).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"

namespace {

constexpr uint64_t MOST = 10'000'000;
constexpr uint64_t COLUMNS = 1000;
// The default ⎕CT, which the kernels run under unless a case says otherwise.
constexpr double DEFAULT_CT = 1E-14;

struct Data {
    std::vector<double> floats_a, floats_b;
    std::vector<int64_t> ints;
    std::vector<uint8_t> chars_a, chars_b;
    std::vector<uint64_t> result;
};

Data& data() {
    static Data* d = [] {
        auto* x = new Data;
        std::mt19937_64 random(48271);
        std::uniform_real_distribution<double> real(-1000.0, 1000.0);
        std::uniform_int_distribution<int64_t> integer(-1000, 1000);
        for (uint64_t i = 0; i < MOST; ++i) {
            x->floats_a.push_back(real(random));
            x->floats_b.push_back(real(random));
            x->ints.push_back(integer(random));
            x->chars_a.push_back(uint8_t('a' + random() % 4));
            x->chars_b.push_back(uint8_t('a' + random() % 4));
        }
        x->result.resize(MOST / 64 + 1);
        return x;
    }();
    return *d;
}

Workspace* workspace_with_ct(double ct) {
    Workspace* w = allocate_workspace_image(1 << 20);
    lay_out_clear_workspace(w);
    ext_ct(w) = double_to_extended(ct);
    return w;
}

Workspace* kernel_workspace() {
    static Workspace* ws = workspace_with_ct(DEFAULT_CT);
    return ws;
}

// The kernel workspace with ⎕CT←0.
Workspace* exact_workspace() {
    static Workspace* ws = workspace_with_ct(0.0);
    return ws;
}

// One comparison kernel over n elements; a stride of 0 makes that side a
// single value.
int run_compare(FamilyKernel kernel, ScalarIndex index, uint8_t left_type, const void* left, uint64_t left_stride,
                uint8_t right_type, const void* right, uint64_t right_stride, uint64_t n,
                Workspace* ws = kernel_workspace()) {
    ext_type_a(ws) = left_type;
    ext_type_b(ws) = right_type;
    auto* r = reinterpret_cast<uint8_t*>(data().result.data());
    auto* l = static_cast<uint8_t*>(const_cast<void*>(left));
    auto* rt = static_cast<uint8_t*>(const_cast<void*>(right));
    uint32_t packed = primitive_flags_table[index] << PACKED_EXECUTION_SHIFT;
    return kernel(packed, uint32_t(index) * 4, &r, &l, &rt, left_stride, right_stride, n, ws);
}

// The plain comparison, packed 64 results to a word with the first element
// in the high bit, as the engine packs them.
template <class Get>
void plain_packed(uint64_t n, Get get) {
    uint64_t* out = data().result.data();
    for (uint64_t w = 0; w < n / 64; ++w) {
        uint64_t bits = 0;
        for (unsigned j = 0; j < 64; ++j) bits |= uint64_t(get(w * 64 + j)) << (63 - j);
        out[w] = bits;
    }
    benchmark::DoNotOptimize(out);
}

void float_less_arrays(benchmark::State& state) {
    uint64_t n = uint64_t(state.range(0));
    Data& d = data();
    compare_with_plain(
        state, n,
        [&] {
            benchmark::DoNotOptimize(run_compare(float_compare, SCALAR_LESS, TYPE_FLOAT, d.floats_a.data(), 8,
                                                 TYPE_FLOAT, d.floats_b.data(), 8, n));
        },
        [&] { plain_packed(n, [&](uint64_t i) { return d.floats_a[i] < d.floats_b[i]; }); });
}

void float_equal_single(benchmark::State& state) {
    uint64_t n = uint64_t(state.range(0));
    Data& d = data();
    const double single = d.floats_b[0];
    compare_with_plain(
        state, n,
        [&] {
            benchmark::DoNotOptimize(run_compare(float_compare, SCALAR_EQUAL, TYPE_FLOAT, d.floats_a.data(), 8,
                                                 TYPE_FLOAT, &single, 0, n));
        },
        [&] { plain_packed(n, [&](uint64_t i) { return d.floats_a[i] == single; }); });
}

void int_float_greater(benchmark::State& state) {
    uint64_t n = uint64_t(state.range(0));
    Data& d = data();
    compare_with_plain(
        state, n,
        [&] {
            benchmark::DoNotOptimize(run_compare(float_compare, SCALAR_GREATER, TYPE_INT, d.ints.data(), 8,
                                                 TYPE_FLOAT, d.floats_b.data(), 8, n));
        },
        [&] { plain_packed(n, [&](uint64_t i) { return double(d.ints[i]) > d.floats_b[i]; }); });
}

void int_equal_single(benchmark::State& state) {
    uint64_t n = uint64_t(state.range(0));
    Data& d = data();
    const int64_t single = 7;
    compare_with_plain(
        state, n,
        [&] {
            benchmark::DoNotOptimize(run_compare(int_int_compare, SCALAR_EQUAL, TYPE_INT, d.ints.data(), 8,
                                                 TYPE_INT, &single, 0, n));
        },
        [&] { plain_packed(n, [&](uint64_t i) { return d.ints[i] == single; }); });
}

void char_equal_arrays(benchmark::State& state) {
    uint64_t n = uint64_t(state.range(0));
    Data& d = data();
    compare_with_plain(
        state, n,
        [&] {
            benchmark::DoNotOptimize(run_compare(char_char_compare, SCALAR_EQUAL, TYPE_CHAR, d.chars_a.data(), 1,
                                                 TYPE_CHAR, d.chars_b.data(), 1, n));
        },
        [&] { plain_packed(n, [&](uint64_t i) { return d.chars_a[i] == d.chars_b[i]; }); });
}

// The float relations as the engine defines them: two floats are equal
// within ct when they differ by at most ct times the larger magnitude (the
// data are finite), a is less than b when a < b and they are not equal
// within ct, and ≤ ≥ ≠ follow from those; under ⎕CT←0 they are C++'s own
// comparisons.  `run` gets the one for `index`, chosen once per call.
template <class Run>
void with_plain_relation(ScalarIndex index, bool exact, Run run) {
    const double ct = DEFAULT_CT;
    auto equal = [ct](double a, double b) {
        return std::fabs(a - b) <= ct * std::max(std::fabs(a), std::fabs(b));
    };
    // Both parts are computed, as a plain loop that vectorises would.
    switch (index) {
    case SCALAR_EQUAL:
        if (exact) return run([](double a, double b) { return a == b; });
        return run([=](double a, double b) { return equal(a, b); });
    case SCALAR_NOT_EQUAL:
        if (exact) return run([](double a, double b) { return a != b; });
        return run([=](double a, double b) { return !equal(a, b); });
    case SCALAR_LESS:
        if (exact) return run([](double a, double b) { return a < b; });
        return run([=](double a, double b) { bool e = equal(a, b); return (a < b) & !e; });
    case SCALAR_LESS_EQUAL:
        if (exact) return run([](double a, double b) { return a <= b; });
        return run([=](double a, double b) { bool e = equal(a, b); return (a < b) | e; });
    case SCALAR_GREATER_EQUAL:
        if (exact) return run([](double a, double b) { return a >= b; });
        return run([=](double a, double b) { bool e = equal(a, b); return (a > b) | e; });
    case SCALAR_GREATER:
    default:
        if (exact) return run([](double a, double b) { return a > b; });
        return run([=](double a, double b) { bool e = equal(a, b); return (a > b) & !e; });
    }
}

// A float relation between two arrays, or an array and a single float,
// under the default ⎕CT or under ⎕CT←0.
struct FloatRelation {
    const char* name;
    ScalarIndex index;
    bool single;
    bool exact;
};

void float_relation(benchmark::State& state, const FloatRelation& c) {
    uint64_t n = uint64_t(state.range(0));
    Data& d = data();
    const double single = d.floats_b[0];
    const double* right = c.single ? &single : d.floats_b.data();
    Workspace* ws = c.exact ? exact_workspace() : kernel_workspace();
    compare_with_plain(
        state, n,
        [&] {
            benchmark::DoNotOptimize(run_compare(float_compare, c.index, TYPE_FLOAT, d.floats_a.data(), 8,
                                                 TYPE_FLOAT, right, c.single ? 0 : 8, n, ws));
        },
        [&] {
            with_plain_relation(c.index, c.exact, [&](auto relation) {
                if (c.single)
                    plain_packed(n, [&](uint64_t i) { return relation(d.floats_a[i], single); });
                else
                    plain_packed(n, [&](uint64_t i) { return relation(d.floats_a[i], d.floats_b[i]); });
            });
        });
}

// ------------------------------------------------------------ Boolean reductions

// A session holding B, a Boolean vector of n elements (every third bit
// and a few more set), and M, the same bits as a matrix of COLUMNS columns;
// `words` is B's ravel for the plain loops.
struct BooleanSession {
    TypingSession session{uint64_t(256) << 20};
    std::vector<uint64_t> words;
    explicit BooleanSession(uint64_t n) {
        session.type("B←(" + std::to_string(n) + "⍴1 0 0 1 0 1 1)∨" + std::to_string(n) + "⍴0 0 0 0 0 0 0 1 0 1 0");
        session.type("M←(" + std::to_string(n / COLUMNS) + " " + std::to_string(COLUMNS) + ")⍴B");
        for (uint64_t w = 0; w < (n + 63) / 64; ++w) {
            uint64_t bits = 0;
            for (unsigned j = 0; j < 64 && w * 64 + j < n; ++j) {
                uint64_t i = w * 64 + j;
                static const int first[] = {1, 0, 0, 1, 0, 1, 1}, second[] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
                bits |= uint64_t(first[i % 7] | second[i % 11]) << (63 - j);
            }
            words.push_back(bits);
        }
    }
};

BooleanSession& boolean_session(uint64_t n) {
    static BooleanSession* small = nullptr;
    static BooleanSession* large = nullptr;
    BooleanSession*& s = n == MOST ? large : small;
    if (!s) s = new BooleanSession(n);
    return *s;
}

// The last axis: a sum of word counts, or its parity.
void boolean_last_axis(benchmark::State& state, const char* line, bool parity) {
    uint64_t n = uint64_t(state.range(0));
    BooleanSession& s = boolean_session(n);
    compare_with_plain(
        state, n, [&] { benchmark::DoNotOptimize(s.session.type(line)); },
        [&] {
            uint64_t total = 0;
            for (uint64_t w = 0; w < n / 64; ++w) total += uint64_t(std::popcount(s.words[w]));
            benchmark::DoNotOptimize(parity ? total & 1 : total);
        });
}

// The first axis: column sums or column parities, row by row.
void boolean_first_axis(benchmark::State& state, const char* line, bool parity) {
    uint64_t n = uint64_t(state.range(0));
    BooleanSession& s = boolean_session(n);
    std::vector<int64_t> columns(COLUMNS);
    compare_with_plain(
        state, n, [&] { benchmark::DoNotOptimize(s.session.type(line)); },
        [&] {
            std::fill(columns.begin(), columns.end(), 0);
            for (uint64_t i = 0; i < n; ++i)
                columns[i % COLUMNS] += int64_t((s.words[i >> 6] >> (63 - (i & 63))) & 1);
            if (parity)
                for (int64_t& c : columns) c &= 1;
            benchmark::DoNotOptimize(columns.data());
        });
}

void boolean_sum(benchmark::State& state) { boolean_last_axis(state, "Z←+/B", false); }
void boolean_parity(benchmark::State& state) { boolean_last_axis(state, "Z←≠/B", true); }
void boolean_column_sums(benchmark::State& state) { boolean_first_axis(state, "Z←+⌿M", false); }
void boolean_column_parities(benchmark::State& state) { boolean_first_axis(state, "Z←≠⌿M", true); }

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000'000)->Arg(int64_t(MOST))->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(float_less_arrays)->Apply(sizes);
BENCHMARK(float_equal_single)->Apply(sizes);
BENCHMARK(int_float_greater)->Apply(sizes);
BENCHMARK(int_equal_single)->Apply(sizes);
BENCHMARK(char_equal_arrays)->Apply(sizes);
BENCHMARK(boolean_sum)->Apply(sizes);
BENCHMARK(boolean_parity)->Apply(sizes);
BENCHMARK(boolean_column_sums)->Apply(sizes);
BENCHMARK(boolean_column_parities)->Apply(sizes);

const bool float_relations_registered = [] {
    static const FloatRelation relations[] = {
        {"float_less_equal_arrays", SCALAR_LESS_EQUAL, false, false},
        {"float_greater_equal_arrays", SCALAR_GREATER_EQUAL, false, false},
        {"float_greater_arrays", SCALAR_GREATER, false, false},
        {"float_not_equal_arrays", SCALAR_NOT_EQUAL, false, false},
        {"float_less_arrays_exact", SCALAR_LESS, false, true},
        {"float_less_equal_arrays_exact", SCALAR_LESS_EQUAL, false, true},
        {"float_greater_equal_arrays_exact", SCALAR_GREATER_EQUAL, false, true},
        {"float_greater_arrays_exact", SCALAR_GREATER, false, true},
        {"float_not_equal_arrays_exact", SCALAR_NOT_EQUAL, false, true},
        {"float_equal_single_exact", SCALAR_EQUAL, true, true},
    };
    for (const FloatRelation& r : relations)
        benchmark::RegisterBenchmark(r.name, [&r](benchmark::State& state) { float_relation(state, r); })
            ->Apply(sizes);
    return true;
}();

}  // namespace
