// Cost of the search, sort and solve primitives on large arguments, each
// beside plain C++ doing the same work on the same data in the same run:
// X⍳Y with a million look-ups into a million integers (the hash table) and
// X∊Y the same way, beside std::unordered_map; ∪ of a million integers
// beside std::unordered_set; the same three and without (~) on 100,000
// floats (tolerant, half the probes found) beside the exact look-ups of
// std::unordered_map and std::unordered_set; ⍋ of a million integers, of a
// million floats, of a million integers below 1000 and of a million
// characters beside std::stable_sort of the positions; ⌹ of a 300×300 system
// (its inverse) beside a plain Gauss-Jordan elimination.  Every benchmark reports the
// primitive's time and the counters plain_ms and ratio (primitive ÷ plain).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench_support.h"
#include "engine/core/arrays.h"
#include "engine/core/executor.h"
#include "engine/core/heap.h"
#include "engine/core/stack.h"
#include "engine/core/task_area.h"
#include "engine/primitives/dispatch.h"
#include "engine/sysfns/sysvars.h"

namespace {

constexpr uint64_t COUNT = 1'000'000;
constexpr uint64_t FLOAT_COUNT = 100'000;
constexpr uint64_t ORDER = 300;
constexpr uint64_t WORKSPACE_BYTES = uint64_t(512) << 20;

constexpr unsigned IOTA = 73, EPSILON = 69, CUP = 86, TILDE = 84, GRADE_UP = 17, DOMINO = 31;

struct Data {
    std::vector<int64_t> keys, probes;
    std::vector<double> reals;
    std::vector<double> float_keys, float_probes;
    std::vector<int64_t> small_integers;
    std::vector<uint8_t> characters;
    std::vector<double> matrix;
};

Data& data() {
    static Data* d = [] {
        auto* x = new Data;
        std::mt19937_64 random(16807);
        std::uniform_int_distribution<int64_t> integer(-2'000'000'000, 2'000'000'000);
        std::uniform_real_distribution<double> real(-1e6, 1e6);
        for (uint64_t i = 0; i < COUNT; ++i) {
            x->keys.push_back(integer(random));
            x->reals.push_back(real(random));
        }
        // Half the probes are found.
        for (uint64_t i = 0; i < COUNT; ++i) x->probes.push_back(i % 2 ? x->keys[random() % COUNT] : integer(random));
        for (uint64_t i = 0; i < COUNT; ++i) {
            x->small_integers.push_back(int64_t(random() % 1000));
            x->characters.push_back(uint8_t(random()));
        }
        x->float_keys.assign(x->reals.begin(), x->reals.begin() + FLOAT_COUNT);
        for (uint64_t i = 0; i < FLOAT_COUNT; ++i)
            x->float_probes.push_back(i % 2 ? x->float_keys[random() % FLOAT_COUNT] : real(random));
        std::uniform_real_distribution<double> entry(-1, 1);
        for (uint64_t i = 0; i < ORDER * ORDER; ++i) x->matrix.push_back(entry(random) + (i % (ORDER + 1) ? 0 : ORDER));
        return x;
    }();
    return *d;
}

// The bench workspace and its heap and stack tops when clear.
struct BenchWorkspace {
    Workspace* ws;
    uint64_t stack_top, heap_top;
};

BenchWorkspace& clear_bench_workspace() {
    static BenchWorkspace b = [] {
        Workspace* w = allocate_workspace_image(WORKSPACE_BYTES);
        lay_out_clear_workspace(w);
        init_system_variables(w);
        return BenchWorkspace{w, w->stack_top, w->heap_top};
    }();
    return b;
}

Workspace* bench_workspace() { return clear_bench_workspace().ws; }


template <class Primitive, class Plain>
void compare(benchmark::State& state, Primitive primitive, Plain plain) {
    compare_with_plain(state, 0, primitive, plain);
}

// A vector (or a rows × columns matrix) of integers, floats or characters pushed as an
// operand-stack item.
template <class T>
void push_array(const std::vector<T>& v, uint8_t type, uint64_t rows = 0) {
    Workspace* ws = bench_workspace();
    unsigned rank = rows ? 2 : 1;
    uint64_t* shape = alloc_array(int64_t(v.size()), 4 * rank, type, 0, ws);
    shape[0] = rows ? rows : v.size();
    if (rows) shape[1] = v.size() / rows;
    uint64_t b = new_array_block(ws);
    std::memcpy(ws_ptr(ws, b + array_data_offset(ws, b)), v.data(), sizeof(T) * v.size());
    top_item(ws).subtag = 0;
}

// The stack of one application, built once; each run applies the
// primitive and abandons its result.
class Application {
public:
    // Monadic: the right argument, then the function item.
    template <class Right>
    Application(unsigned index, Right right) {
        start();
        right();
        function_ = push_new_item(CLASS_PRIMITIVE, 0, 2 * index + 1, bench_workspace());
    }
    // Dyadic: the left argument lies above the function item.
    template <class Right, class Left>
    Application(unsigned index, Right right, Left left) : dyadic_(true) {
        start();
        right();
        function_ = push_new_item(CLASS_PRIMITIVE, 0, 2 * index + 1, bench_workspace());
        left();
    }
    void run() {
        Workspace* ws = bench_workspace();
        uint64_t stack = ws->stack_top, heap = ws->heap_top;
        if (dyadic_) {
            prim_dyadic_dispatch(0, function_, ws);
        } else {
            prim_monadic_dispatch(0, function_, ws);
        }
        benchmark::DoNotOptimize(top_item(ws).value);
        ws->stack_top = stack;
        ws->heap_top = heap;
        ws->first_hole = ws->freed_bytes = 0;
    }

private:
    static void start() {
        BenchWorkspace& b = clear_bench_workspace();
        b.ws->stack_top = b.stack_top;
        b.ws->heap_top = b.heap_top;
        b.ws->first_hole = b.ws->freed_bytes = 0;
    }
    bool dyadic_ = false;
    uint64_t function_ = 0;
};

// X⍳Y: `keys` searched for `probes`.
template <class T>
void index_of(benchmark::State& state, const std::vector<T>& keys, const std::vector<T>& probes, uint8_t type) {
    uint64_t n = keys.size();
    Application apply(
        IOTA, [&] { push_array(probes, type); }, [&] { push_array(keys, type); });
    std::vector<int64_t> result(n);
    compare(
        state, [&] { apply.run(); },
        [&] {
            std::unordered_map<T, int64_t> first;
            first.reserve(n);
            for (uint64_t i = 0; i < n; ++i) first.emplace(keys[i], int64_t(i));
            for (uint64_t j = 0; j < n; ++j) {
                auto at = first.find(probes[j]);
                result[j] = 1 + (at == first.end() ? int64_t(n) : at->second);
            }
            benchmark::DoNotOptimize(result.data());
        });
}

// X∊Y (`keep` 0: whether each key is among the probes) and X~Y (`keep` 1: the
// keys not among them).
template <class T>
void member_or_without(benchmark::State& state, unsigned function, const std::vector<T>& keys,
                       const std::vector<T>& probes, uint8_t type) {
    uint64_t n = keys.size();
    Application apply(
        function, [&] { push_array(probes, type); }, [&] { push_array(keys, type); });
    std::vector<uint64_t> bits(n / 64 + 1);
    std::vector<T> kept;
    compare(
        state, [&] { apply.run(); },
        [&] {
            std::unordered_set<T> present(probes.begin(), probes.end());
            if (function == TILDE) {
                kept.clear();
                for (T v : keys)
                    if (!present.count(v)) kept.push_back(v);
                benchmark::DoNotOptimize(kept.data());
                return;
            }
            std::fill(bits.begin(), bits.end(), 0);
            for (uint64_t i = 0; i < n; ++i)
                if (present.count(keys[i])) bits[i / 64] |= uint64_t(1) << (63 - i % 64);
            benchmark::DoNotOptimize(bits.data());
        });
}

template <class T>
void unique(benchmark::State& state, const std::vector<T>& values, uint8_t type) {
    Application apply(CUP, [&] { push_array(values, type); });
    std::vector<T> result;
    compare(
        state, [&] { apply.run(); },
        [&] {
            std::unordered_set<T> seen;
            seen.reserve(values.size());
            result.clear();
            for (T v : values)
                if (seen.insert(v).second) result.push_back(v);
            benchmark::DoNotOptimize(result.data());
        });
}

void index_of_integers(benchmark::State& state) { index_of(state, data().keys, data().probes, TYPE_INT); }
void membership_integers(benchmark::State& state) {
    member_or_without(state, EPSILON, data().probes, data().keys, TYPE_INT);
}
void unique_integers(benchmark::State& state) { unique(state, data().probes, TYPE_INT); }
void index_of_floats(benchmark::State& state) {
    index_of(state, data().float_keys, data().float_probes, TYPE_FLOAT);
}
void membership_floats(benchmark::State& state) {
    member_or_without(state, EPSILON, data().float_keys, data().float_probes, TYPE_FLOAT);
}
void unique_floats(benchmark::State& state) { unique(state, data().float_probes, TYPE_FLOAT); }
void without_floats(benchmark::State& state) {
    member_or_without(state, TILDE, data().float_keys, data().float_probes, TYPE_FLOAT);
}

template <class T>
void grade(benchmark::State& state, const std::vector<T>& values, uint8_t type) {
    Application apply(GRADE_UP, [&] { push_array(values, type); });
    std::vector<int64_t> order(COUNT);
    compare(
        state, [&] { apply.run(); },
        [&] {
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return values[a] < values[b]; });
            benchmark::DoNotOptimize(order.data());
        });
}

void grade_integers(benchmark::State& state) { grade(state, data().keys, TYPE_INT); }
void grade_floats(benchmark::State& state) { grade(state, data().reals, TYPE_FLOAT); }
void grade_small_integers(benchmark::State& state) { grade(state, data().small_integers, TYPE_INT); }
void grade_characters(benchmark::State& state) { grade(state, data().characters, TYPE_CHAR); }

void divide_square_system(benchmark::State& state) {
    Data& d = data();
    std::vector<double> identity(ORDER * ORDER, 0);
    for (uint64_t i = 0; i < ORDER; ++i) identity[i * ORDER + i] = 1;
    Application apply(
        DOMINO, [&] { push_array(d.matrix, TYPE_FLOAT, ORDER); }, [&] { push_array(identity, TYPE_FLOAT, ORDER); });
    std::vector<double> w(2 * ORDER * ORDER);
    compare(
        state, [&] { apply.run(); },
        [&] {
            uint64_t n = ORDER, width = 2 * n;
            for (uint64_t i = 0; i < n; ++i) {
                std::memcpy(&w[i * width], &d.matrix[i * n], 8 * n);
                std::memcpy(&w[i * width + n], &identity[i * n], 8 * n);
            }
            for (uint64_t k = 0; k < n; ++k) {
                uint64_t p = k;
                for (uint64_t i = k + 1; i < n; ++i)
                    if (std::fabs(w[i * width + k]) > std::fabs(w[p * width + k])) p = i;
                if (p != k) std::swap_ranges(&w[k * width], &w[k * width] + width, &w[p * width]);
                double pivot = w[k * width + k];
                for (uint64_t j = k; j < width; ++j) w[k * width + j] /= pivot;
                for (uint64_t i = 0; i < n; ++i) {
                    double f = w[i * width + k];
                    if (i == k || f == 0) continue;
                    for (uint64_t j = k; j < width; ++j) w[i * width + j] -= f * w[k * width + j];
                }
            }
            benchmark::DoNotOptimize(w.data());
        });
}

BENCHMARK(index_of_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(membership_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(unique_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(index_of_floats)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(membership_floats)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(unique_floats)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(without_floats)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_floats)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_small_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_characters)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(divide_square_system)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
