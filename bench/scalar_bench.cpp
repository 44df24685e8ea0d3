// Cost of the scalar-function kernels on arguments of ten million elements,
// each beside a plain loop that does the same work without the interpreter's
// checks (overflow, finiteness, tolerance).  Every benchmark reports its
// kernel time and the counters plain_ms (the plain loop over the same data)
// and ratio (kernel ÷ plain); the kernels aim to stay within 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "common/multiversion.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"

namespace {

// Kernels are called directly on plain C++ vectors, with no statement, parsing or result
// allocation in between. One Data object, filled on first use, supplies the operands and the
// result buffers to all the benchmarks, and a small workspace is there only because the kernels
// take one. The family kernels go through call, which builds their packed argument list, while the
// reduction and the scans call their row kernels themselves. Kernel and plain loop write to the
// same buffer in the array benchmarks, so a result lasts only until the next pass.
constexpr uint64_t COUNT = 10'000'000;
// Booleans are packed 64 to a word and the count is rounded up to whole words. Ten million divides
// evenly, giving 156,250 words with no partly used one at the end.
constexpr uint64_t WORDS = (COUNT + 63) / 64;

struct Data {
    std::vector<int64_t> int_left, int_right, int_result;
    std::vector<double> float_left, float_right, float_result;
    std::vector<uint64_t> bool_left, bool_right, bool_result;
};

Data& data() {
    static Data* d = [] {
        auto* x = new Data;
        // The fixed seed makes the operands the same on every run. Drawing them in a different
        // order would change all the data that follow.
        std::mt19937_64 random(16807);
        // With values up to a billion either way, one addition stays within two billion and a sum
        // of all ten million within 1E16, so neither an element-wise sum nor a running sum
        // overflows 64 bits.
        std::uniform_int_distribution<int64_t> integer(-1'000'000'000, 1'000'000'000);
        std::uniform_real_distribution<double> real(-1000.0, 1000.0);
        for (uint64_t i = 0; i < COUNT; ++i) {
            x->int_left.push_back(integer(random));
            x->int_right.push_back(integer(random));
            x->float_left.push_back(real(random));
            x->float_right.push_back(real(random));
        }
        for (uint64_t w = 0; w < WORDS; ++w) {
            // One random word supplies 64 Boolean elements at once, about half of them 1.
            x->bool_left.push_back(random());
            x->bool_right.push_back(random());
        }
        // The result vectors get their full length here, so the timed loops write by index and the
        // first pass does not pay for growing them.
        x->int_result.resize(COUNT);
        x->float_result.resize(COUNT);
        x->bool_result.resize(WORDS);
        return x;
    }();
    return *d;
}

Workspace* bench_workspace() {
    static Workspace* ws = [] {
        Workspace* w = allocate_workspace_image(1 << 20);
        lay_out_clear_workspace(w);
        return w;
    }();
    return ws;
}


// Times the kernel beside the plain loop over the same COUNT elements.
template <class Kernel, class Plain>
void compare(benchmark::State& state, Kernel kernel, Plain plain) {
    // Fixes the item count at COUNT. The scans, whose length varies, call compare_with_plain
    // directly.
    compare_with_plain(state, COUNT, kernel, plain);
}

// The kernels take the function as its index times 4, so index 3 is passed as 12.
uint32_t offset_of(ScalarIndex index) { return uint32_t(index) * 4; }

// The kernel receives the addresses of the three pointers. They are local copies, so any change
// made through them ends with this call and the next pass starts again from the beginning of the
// data. The same stride is given for both arguments; 8 is the width in bytes of an integer, a
// float or a word of packed Booleans.
int call(FamilyKernel kernel, ScalarIndex index, void* result, void* left, void* right, uint64_t stride) {
    auto* r = static_cast<uint8_t*>(result);
    auto* l = static_cast<uint8_t*>(left);
    auto* rt = static_cast<uint8_t*>(right);
    // The flags come from the table entry of the same function that offset_of encodes, shifted to
    // their place in the packed word. Both must be derived from one index, or the kernel would be
    // told about two different functions.
    uint32_t packed = primitive_flags_table[index] << PACKED_EXECUTION_SHIFT;
    return kernel(packed, offset_of(index), &r, &l, &rt, stride, stride, COUNT, bench_workspace());
}

// The plain comparison: left < right element by element, packed 64 results
// to a word with the first element in the high bit, as the engine packs them.
template <class T>
void plain_less(const std::vector<T>& left, const std::vector<T>& right, uint64_t* result) {
    // Whole words only: this covers all the elements because COUNT is a multiple of 64. Another
    // COUNT would need a step for the remainder.
    for (uint64_t w = 0; w < COUNT / 64; ++w) {
        uint64_t bits = 0;
        // Element 0 goes to bit 63 and element 63 to bit 0. If only elements 0 and 2 compare less,
        // the word is 1 << 63 plus 1 << 61. Building the word in a local variable means one store
        // for 64 results.
        for (unsigned j = 0; j < 64; ++j) bits |= uint64_t(left[w * 64 + j] < right[w * 64 + j]) << (63 - j);
        result[w] = bits;
    }
}

void integer_plus(benchmark::State& state) {
    Data& d = data();
    int64_t* result = d.int_result.data();
    compare(
        state,
        [&] {
            benchmark::DoNotOptimize(
                call(int_int_to_int, SCALAR_PLUS, result, d.int_left.data(), d.int_right.data(), 8));
        },
        [&] {
            for (uint64_t i = 0; i < COUNT; ++i) result[i] = d.int_left[i] + d.int_right[i];
            benchmark::DoNotOptimize(result);
        });
}

void float_times(benchmark::State& state) {
    Data& d = data();
    double* result = d.float_result.data();
    compare(
        state,
        [&] {
            benchmark::DoNotOptimize(
                call(float_float_to_float, SCALAR_TIMES, result, d.float_left.data(), d.float_right.data(), 8));
        },
        [&] {
            for (uint64_t i = 0; i < COUNT; ++i) result[i] = d.float_left[i] * d.float_right[i];
            benchmark::DoNotOptimize(result);
        });
}

// A kernel's packed comparison beside the plain loop's.
template <typename T>
void packed_less(benchmark::State& state, FamilyKernel kernel, std::vector<T>& left, std::vector<T>& right) {
    uint64_t* result = data().bool_result.data();
    compare(
        state,
        [&] { benchmark::DoNotOptimize(call(kernel, SCALAR_LESS, result, left.data(), right.data(), 8)); },
        [&] {
            plain_less(left, right, result);
            benchmark::DoNotOptimize(result);
        });
}

void integer_less(benchmark::State& state) { packed_less(state, int_int_compare, data().int_left, data().int_right); }

// Tolerant comparison of floats beside the exact comparison, packed the
// same way.
void float_less(benchmark::State& state) {
    packed_less(state, float_compare, data().float_left, data().float_right);
}

void boolean_and(benchmark::State& state) {
    Data& d = data();
    uint64_t* result = d.bool_result.data();
    compare(
        state,
        [&] {
            benchmark::DoNotOptimize(
                call(bool_bool_to_bool, SCALAR_AND, result, d.bool_left.data(), d.bool_right.data(), 8));
        },
        [&] {
            // One & handles 64 elements, so the plain side takes 156,250 steps, while the kernel
            // is still told the length in elements.
            for (uint64_t w = 0; w < WORDS; ++w) result[w] = d.bool_left[w] & d.bool_right[w];
            benchmark::DoNotOptimize(result);
        });
}

void integer_sum(benchmark::State& state) {
    Data& d = data();
    compare(
        state,
        [&] {
            int64_t sum = 0;
            multiversioned(&int_reduce_rows)(COUNT - 1, 1, COUNT, 1, offset_of(SCALAR_PLUS), &sum, d.int_left.data(),
                                             bench_workspace());
            // Nothing else reads the sum; without this the compiler could drop the plain loop
            // below altogether, and the same guard is used on both sides.
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            int64_t sum = 0;
            for (uint64_t i = 0; i < COUNT; ++i) sum += d.int_left[i];
            benchmark::DoNotOptimize(sum);
        });
}

// +\ and −\ of the first n integers (n one or ten million) along their
// one row, beside the plain running sums.
void integer_plus_scan(benchmark::State& state) {
    // n may be at most COUNT, the length of both the operand and the result buffer.
    Data& d = data();
    uint64_t n = uint64_t(state.range(0));
    compare_with_plain(
        state, n,
        [&] {
            multiversioned(&int_scan_rows)(1, n, 1, offset_of(SCALAR_PLUS), d.int_result.data(), d.int_left.data(),
                                           bench_workspace());
            benchmark::DoNotOptimize(d.int_result.data());
        },
        [&] {
            int64_t acc = 0;
            for (uint64_t i = 0; i < n; ++i) d.int_result[i] = acc += d.int_left[i];
            benchmark::DoNotOptimize(d.int_result.data());
        });
}

void integer_minus_scan(benchmark::State& state) {
    Data& d = data();
    uint64_t n = uint64_t(state.range(0));
    compare_with_plain(
        state, n,
        [&] {
            multiversioned(&minus_scan_rows)(1, n, 1, d.int_result.data(),
                                             reinterpret_cast<const uint8_t*>(d.int_left.data()), false,
                                             bench_workspace());
            benchmark::DoNotOptimize(d.int_result.data());
        },
        [&] {
            int64_t acc = 0;
            // APL's minus scan groups from the right, so a b c gives a, a−b, a−(b−c), which equals
            // a−b+c: the signs alternate. Adding elements at even positions and subtracting those
            // at odd ones needs only one running total. For 5 3 2 it goes 5, 2, 4.
            for (uint64_t i = 0; i < n; ++i) d.int_result[i] = acc += (i & 1) ? -d.int_left[i] : d.int_left[i];
            benchmark::DoNotOptimize(d.int_result.data());
        });
}

BENCHMARK(integer_plus)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(float_times)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(integer_less)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(float_less)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(boolean_and)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(integer_sum)->UseManualTime()->Unit(benchmark::kMillisecond);
// The two sizes show whether the ratio holds when the data grow from 8 MB to 80 MB for each
// vector.
BENCHMARK(integer_plus_scan)->Arg(1'000'000)->Arg(COUNT)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(integer_minus_scan)->Arg(1'000'000)->Arg(COUNT)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
