// Cost of the arithmetic, scan, reduction, replicate, expand, catenation,
// first-axis and reshape kernels on one million and ten million elements,
// each typed as an APL line (the result assigned to a variable, so the
// engine allocates it) beside a plain C++ loop that computes the same
// values from the same data into two buffers kept from run to run and
// written by turns, as the engine keeps its workspace's pages from one
// result to the next and makes each beside the one before.  Every
// benchmark reports its time, plain_ms and ratio (engine ÷ plain).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(1536) << 20;
// Rows of the matrices reduced along their first and last axes.
constexpr uint64_t MATRIX_COLUMNS = 1000;

// One workspace whose variables hold data of the current size n:
// IV JV integers below 1000 (JV from 1), UV ±1, FV GV floats, BV CV DV AV ZV
// Booleans (half ones, mostly ones, mostly zeros, all ones, all zeros), IM FM an (n ÷ 1000) × 1000 integer and float matrix, BM a
// Boolean one, BT an n × 3 Boolean matrix, NI NF zeros and ones as integers and as floats, KV n positions of BV
// and KC 1000 column numbers of BM, both at random, RC counts 1 2 0 3 over and over, EM the 2n bits 1 0 1 0 ….
class KernelSession : public TypingSession {
public:
    KernelSession() : TypingSession(WORKSPACE_BYTES) {}

    bool prepare(uint64_t n) {
        if (n == n_) return true;
        n_ = 0;
        std::string size = std::to_string(n), rows = std::to_string(n / MATRIX_COLUMNS);
        std::string shape = rows + " " + std::to_string(MATRIX_COLUMNS);
        bool ok = type("⎕RL←16807") && type("IV←¯1+?" + size + "⍴1000") && type("JV←?" + size + "⍴1000") &&
                  type("UV←¯1*?" + size + "⍴2") && type("FV←(?" + size + "⍴1000000)÷7") &&
                  type("GV←1+(?" + size + "⍴1000)÷997") && type("BV←1=?" + size + "⍴2") &&
                  type("CV←1≠?" + size + "⍴64") && type("DV←~CV") && type("AV←" + size + "⍴1") &&
                  type("ZV←" + size + "⍴0") && type("IM←" + shape + "⍴IV") && type("FM←" + shape + "⍴FV") &&
                  type("BM←" + shape + "⍴BV") && type("BT←" + size + " 3⍴BV") && type("KV←?" + size + "⍴" + size) &&
                  type("KC←?1000⍴1000") && type("RC←" + size + "⍴1 2 0 3") && type("NI←(?" + size + "⍴2)-1") && type("NF←(NI×1.5)÷1.5") &&
                  type("EM←(2×" + size + ")⍴1 0") && type("R←0");
        if (ok) n_ = n;
        return ok;
    }

    template <class T>
    const T* data(const char* name) {
        std::vector<uint8_t> text = utf8_to_apl(name);
        return reinterpret_cast<const T*>(array_data(ws_, symbol_at(ws_, find_or_add_symbol(text.data(), unsigned(text.size()), ws_)).value));
    }

private:
    uint64_t n_ = 0;
};

KernelSession& session() {
    static KernelSession* s = new KernelSession;
    return *s;
}

// The plain loops' output: two stores for every loop, written in turn, as
// an assigned result is made beside the variable's old value and so lands
// in one of two places by turns, each store taken anew only when a run
// needs more than it holds, with huge pages allowed and every page touched
// at once, then kept for the later runs, as the engine keeps the pages of
// its workspace.  A buffer taken at each run would time the faults that
// bring in its fresh pages (tens of MB at 1E7), which the engine's results
// do not pay; one buffer for every run would be in the caches from the
// run just before, where the engine's result was last written two runs
// before.
constexpr uint64_t PLAIN_OUTPUT_ALIGNMENT = uint64_t(2) << 20;

void* plain_output_bytes(uint64_t bytes) {
    static std::unique_ptr<void, decltype(&std::free)> store(nullptr, &std::free);
    static uint64_t held = 0;
    static bool second = false;
    bytes = (bytes + PLAIN_OUTPUT_ALIGNMENT - 1) / PLAIN_OUTPUT_ALIGNMENT * PLAIN_OUTPUT_ALIGNMENT;
    if (bytes > held) {
        store.reset();
        store.reset(std::aligned_alloc(PLAIN_OUTPUT_ALIGNMENT, 2 * bytes));
        if (!store) throw std::bad_alloc();
        allow_huge_pages(store.get(), 2 * bytes);
        std::memset(store.get(), 0, 2 * bytes);
        held = bytes;
    }
    second = !second;
    return static_cast<uint8_t*>(store.get()) + (second ? held : 0);
}

template <class T>
T* plain_output(uint64_t n) {
    return static_cast<T*>(plain_output_bytes(n * sizeof(T)));
}

// Runs `line` beside `plain` (given n), both over the current size.
template <class Plain>
void compare(benchmark::State& state, const std::string& line, Plain plain) {
    uint64_t n = uint64_t(state.range(0));
    KernelSession& s = session();
    if (!s.prepare(n)) {
        state.SkipWithError("the data could not be made");
        return;
    }
    // Two untimed runs of each first, so that neither side's timed runs
    // include taking and touching the pages its result lands in, nor the
    // engine's the compaction that may make room for a result of a new
    // size in the place it takes in turn with its old value.
    bool ok = s.type(line) && s.type(line);
    plain(s, n);
    plain(s, n);
    compare_with_plain(state, n, [&] { ok = s.type(line) && ok; }, [&] { plain(s, n); });
    if (!ok) state.SkipWithError("the line failed");
}

// A dyadic element-wise line beside its plain loop.
template <class T, class U, class Op>
void elementwise(benchmark::State& state, const std::string& line, const char* left, const char* right, Op op) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const T* a = s.data<T>(left);
        const T* b = s.data<T>(right);
        auto out = plain_output<U>(n);
        for (uint64_t i = 0; i < n; ++i) out[i] = op(a[i], b[i]);
        benchmark::DoNotOptimize(out);
    });
}

inline unsigned bit_at(const uint64_t* x, uint64_t i) { return (x[i >> 6] >> (63 - (i & 63))) & 1; }

// ------------------------------------------------------------ element-wise

void integer_plus(benchmark::State& state) {
    elementwise<int64_t, int64_t>(state, "R←IV+JV", "IV", "JV", [](int64_t a, int64_t b) { return a + b; });
}
void integer_minus(benchmark::State& state) {
    elementwise<int64_t, int64_t>(state, "R←IV-JV", "IV", "JV", [](int64_t a, int64_t b) { return a - b; });
}
void integer_times(benchmark::State& state) {
    elementwise<int64_t, int64_t>(state, "R←IV×JV", "IV", "JV", [](int64_t a, int64_t b) { return a * b; });
}
void integer_maximum(benchmark::State& state) {
    elementwise<int64_t, int64_t>(state, "R←IV⌈JV", "IV", "JV", [](int64_t a, int64_t b) { return std::max(a, b); });
}
void integer_minimum(benchmark::State& state) {
    elementwise<int64_t, int64_t>(state, "R←IV⌊JV", "IV", "JV", [](int64_t a, int64_t b) { return std::min(a, b); });
}
void integer_times_scalar(benchmark::State& state) {
    compare(state, "R←3×IV", [](KernelSession& s, uint64_t n) {
        const int64_t* a = s.data<int64_t>("IV");
        auto out = plain_output<int64_t>(n);
        for (uint64_t i = 0; i < n; ++i) out[i] = 3 * a[i];
        benchmark::DoNotOptimize(out);
    });
}
void float_plus(benchmark::State& state) {
    elementwise<double, double>(state, "R←FV+GV", "FV", "GV", [](double a, double b) { return a + b; });
}
void float_times(benchmark::State& state) {
    elementwise<double, double>(state, "R←FV×GV", "FV", "GV", [](double a, double b) { return a * b; });
}
void float_divide(benchmark::State& state) {
    elementwise<double, double>(state, "R←FV÷GV", "FV", "GV", [](double a, double b) { return a / b; });
}
void float_maximum(benchmark::State& state) {
    elementwise<double, double>(state, "R←FV⌈GV", "FV", "GV", [](double a, double b) { return a < b ? b : a; });
}

// ~ of zeros and ones held as numbers: a Boolean result packed 64 to a word.
template <class T>
void not_numbers(benchmark::State& state, const std::string& line, const char* name) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const T* x = s.data<T>(name);
        uint64_t words = (n + 63) / 64;
        auto out = plain_output<uint64_t>(words);
        for (uint64_t w = 0; w < words; ++w) {
            uint64_t bits = 0;
            for (uint64_t j = 0; j < 64 && w * 64 + j < n; ++j) bits |= uint64_t(x[w * 64 + j] == 0) << (63 - j);
            out[w] = bits;
        }
        benchmark::DoNotOptimize(out);
    });
}
void not_integers(benchmark::State& state) { not_numbers<int64_t>(state, "R←~NI", "NI"); }
void not_floats(benchmark::State& state) { not_numbers<double>(state, "R←~NF", "NF"); }

// ------------------------------------------------------------ scans

template <class T, class Op>
void scan(benchmark::State& state, const std::string& line, const char* name, Op op) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const T* x = s.data<T>(name);
        auto out = plain_output<T>(n);
        T acc = x[0];
        out[0] = acc;
        for (uint64_t i = 1; i < n; ++i) out[i] = acc = op(acc, x[i]);
        benchmark::DoNotOptimize(out);
    });
}

void plus_scan_integers(benchmark::State& state) {
    scan<int64_t>(state, "R←+\\IV", "IV", [](int64_t a, int64_t b) { return a + b; });
}
void times_scan_integers(benchmark::State& state) {
    scan<int64_t>(state, "R←×\\UV", "UV", [](int64_t a, int64_t b) { return a * b; });
}
void maximum_scan_integers(benchmark::State& state) {
    scan<int64_t>(state, "R←⌈\\IV", "IV", [](int64_t a, int64_t b) { return std::max(a, b); });
}
void minimum_scan_floats(benchmark::State& state) {
    scan<double>(state, "R←⌊\\FV", "FV", [](double a, double b) { return b < a ? b : a; });
}
void plus_scan_floats(benchmark::State& state) {
    scan<double>(state, "R←+\\FV", "FV", [](double a, double b) { return a + b; });
}
// −\ is the alternating sum of each prefix.
void minus_scan_integers(benchmark::State& state) {
    compare(state, "R←-\\IV", [](KernelSession& s, uint64_t n) {
        const int64_t* x = s.data<int64_t>("IV");
        auto out = plain_output<int64_t>(n);
        int64_t acc = 0;
        for (uint64_t i = 0; i < n; ++i) out[i] = acc += (i & 1) ? -x[i] : x[i];
        benchmark::DoNotOptimize(out);
    });
}

void plus_scan_booleans(benchmark::State& state) {
    compare(state, "R←+\\BV", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BV");
        auto out = plain_output<int64_t>(n);
        int64_t acc = 0;
        for (uint64_t i = 0; i < n; ++i) out[i] = acc += bit_at(x, i);
        benchmark::DoNotOptimize(out);
    });
}

// A Boolean scan beside a plain loop that walks the bits one by one.
template <class Op>
void boolean_scan(benchmark::State& state, const std::string& line, const char* name, Op op) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>(name);
        uint64_t words = (n + 63) / 64;
        auto out = plain_output<uint64_t>(words);
        unsigned acc = bit_at(x, 0);
        for (uint64_t w = 0; w < words; ++w) {
            uint64_t bits = 0;
            for (unsigned j = 0; j < 64; ++j) {
                uint64_t i = w * 64 + j;
                if (i > 0) acc = op(acc, bit_at(x, i));
                bits |= uint64_t(acc) << (63 - j);
            }
            out[w] = bits;
        }
        benchmark::DoNotOptimize(out);
    });
}

void and_scan_booleans(benchmark::State& state) {
    boolean_scan(state, "R←∧\\CV", "CV", [](unsigned a, unsigned b) { return a & b; });
}
void or_scan_booleans(benchmark::State& state) {
    boolean_scan(state, "R←∨\\DV", "DV", [](unsigned a, unsigned b) { return a | b; });
}
void not_equal_scan_booleans(benchmark::State& state) {
    boolean_scan(state, "R←≠\\CV", "CV", [](unsigned a, unsigned b) { return a ^ b; });
}

// The scan of a Boolean function that is not associative beside a plain
// loop that walks the bits one by one and keeps the composition of the
// maps b ↦ x[j] f b met so far (a constant, or the identity or negation),
// from which each item follows in one step: the linear form of the fold of
// every prefix.  The data never holds the value that makes the maps
// constant (all ones for ≤ > ⍲, all zeros for ≥ ⍱), so that neither side
// may stop early.
template <class Op>
void boolean_map_scan(benchmark::State& state, const std::string& line, const char* name, Op f) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>(name);
        uint64_t words = (n + 63) / 64;
        auto out = plain_output<uint64_t>(words);
        unsigned previous = bit_at(x, 0), value = 0;
        bool constant = false;
        for (uint64_t w = 0; w < words; ++w) {
            uint64_t bits = 0;
            for (unsigned j = 0; j < 64; ++j) {
                uint64_t i = w * 64 + j;
                unsigned item = previous;
                if (i > 0 && i < n) {
                    unsigned b = bit_at(x, i);
                    item = constant ? value : f(previous, b) ^ value;
                    if (!constant) {
                        unsigned zero = f(previous, 0);
                        constant = zero == f(previous, 1);
                        value ^= zero;
                    }
                    previous = b;
                }
                bits |= uint64_t(item) << (63 - j);
            }
            out[w] = bits;
        }
        benchmark::DoNotOptimize(out);
    });
}

void less_equal_scan_booleans(benchmark::State& state) {
    boolean_map_scan(state, "R←≤\\AV", "AV", [](unsigned a, unsigned b) { return unsigned(a <= b); });
}
void greater_scan_booleans(benchmark::State& state) {
    boolean_map_scan(state, "R←>\\AV", "AV", [](unsigned a, unsigned b) { return unsigned(a > b); });
}
void greater_equal_scan_booleans(benchmark::State& state) {
    boolean_map_scan(state, "R←≥\\ZV", "ZV", [](unsigned a, unsigned b) { return unsigned(a >= b); });
}
void nor_scan_booleans(benchmark::State& state) {
    boolean_map_scan(state, "R←⍱\\ZV", "ZV", [](unsigned a, unsigned b) { return unsigned(!(a | b)); });
}
void nand_scan_booleans(benchmark::State& state) {
    boolean_map_scan(state, "R←⍲\\AV", "AV", [](unsigned a, unsigned b) { return unsigned(!(a & b)); });
}

// ------------------------------------------------------------ reductions

template <class T, class Op>
void reduce_vector(benchmark::State& state, const std::string& line, const char* name, Op op) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const T* x = s.data<T>(name);
        T acc = x[n - 1];
        for (uint64_t i = n - 1; i-- > 0;) acc = op(x[i], acc);
        benchmark::DoNotOptimize(acc);
    });
}

void plus_reduce_integers(benchmark::State& state) {
    reduce_vector<int64_t>(state, "R←+/IV", "IV", [](int64_t a, int64_t b) { return a + b; });
}
void times_reduce_integers(benchmark::State& state) {
    reduce_vector<int64_t>(state, "R←×/UV", "UV", [](int64_t a, int64_t b) { return a * b; });
}
void maximum_reduce_integers(benchmark::State& state) {
    reduce_vector<int64_t>(state, "R←⌈/IV", "IV", [](int64_t a, int64_t b) { return std::max(a, b); });
}
void plus_reduce_floats(benchmark::State& state) {
    reduce_vector<double>(state, "R←+/FV", "FV", [](double a, double b) { return a + b; });
}
void maximum_reduce_floats(benchmark::State& state) {
    reduce_vector<double>(state, "R←⌈/FV", "FV", [](double a, double b) { return a < b ? b : a; });
}
void plus_reduce_booleans(benchmark::State& state) {
    compare(state, "R←+/BV", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BV");
        int64_t acc = 0;
        for (uint64_t i = 0; i < n; ++i) acc += bit_at(x, i);
        benchmark::DoNotOptimize(acc);
    });
}
void and_reduce_booleans(benchmark::State& state) {
    compare(state, "R←∧/AV", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("AV");
        unsigned acc = 1;
        for (uint64_t i = 0; i < n; ++i) acc &= bit_at(x, i);
        benchmark::DoNotOptimize(acc);
    });
}

// f/ along the last axis (one result per row of 1000) and f⌿ along the
// first (one result per column), right to left as the engine folds.
template <class T, class Op>
void reduce_matrix(benchmark::State& state, const std::string& line, const char* name, bool first_axis, Op op) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const T* x = s.data<T>(name);
        uint64_t rows = n / MATRIX_COLUMNS, columns = MATRIX_COLUMNS;
        if (first_axis) {
            auto out = plain_output<T>(columns);
            std::copy_n(x + (rows - 1) * columns, columns, out);
            for (uint64_t r = rows - 1; r-- > 0;)
                for (uint64_t c = 0; c < columns; ++c) out[c] = op(x[r * columns + c], out[c]);
            benchmark::DoNotOptimize(out);
        } else {
            auto out = plain_output<T>(rows);
            for (uint64_t r = 0; r < rows; ++r) {
                const T* row = x + r * columns;
                T acc = row[columns - 1];
                for (uint64_t c = columns - 1; c-- > 0;) acc = op(row[c], acc);
                out[r] = acc;
            }
            benchmark::DoNotOptimize(out);
        }
    });
}

void plus_reduce_rows(benchmark::State& state) {
    reduce_matrix<int64_t>(state, "R←+/IM", "IM", false, [](int64_t a, int64_t b) { return a + b; });
}
void plus_reduce_columns(benchmark::State& state) {
    reduce_matrix<int64_t>(state, "R←+⌿IM", "IM", true, [](int64_t a, int64_t b) { return a + b; });
}
void maximum_reduce_rows(benchmark::State& state) {
    reduce_matrix<int64_t>(state, "R←⌈/IM", "IM", false, [](int64_t a, int64_t b) { return std::max(a, b); });
}
void maximum_reduce_columns(benchmark::State& state) {
    reduce_matrix<int64_t>(state, "R←⌈⌿IM", "IM", true, [](int64_t a, int64_t b) { return std::max(a, b); });
}
void plus_reduce_float_rows(benchmark::State& state) {
    reduce_matrix<double>(state, "R←+/FM", "FM", false, [](double a, double b) { return a + b; });
}
void plus_reduce_float_columns(benchmark::State& state) {
    reduce_matrix<double>(state, "R←+⌿FM", "FM", true, [](double a, double b) { return a + b; });
}
void and_reduce_boolean_columns(benchmark::State& state) {
    compare(state, "R←∧⌿BM", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        uint64_t rows = n / MATRIX_COLUMNS, columns = MATRIX_COLUMNS;
        auto out = plain_output<uint8_t>(columns);
        for (uint64_t c = 0; c < columns; ++c) out[c] = 1;
        for (uint64_t r = 0; r < rows; ++r)
            for (uint64_t c = 0; c < columns; ++c) out[c] &= uint8_t(bit_at(x, r * columns + c));
        benchmark::DoNotOptimize(out);
    });
}

// ------------------------------------------------------------ compress and first-axis moves

// BV/IV (half the elements kept) and BV/CV (a Boolean result), beside a
// plain loop that keeps each element whose mask bit is 1 (for Booleans,
// walking the set bits of each mask word).
void compress_integers(benchmark::State& state) {
    compare(state, "R←BV/IV", [](KernelSession& s, uint64_t n) {
        const uint64_t* mask = s.data<uint64_t>("BV");
        const int64_t* x = s.data<int64_t>("IV");
        auto out = plain_output<int64_t>(n);
        uint64_t k = 0;
        for (uint64_t i = 0; i < n; ++i) {
            out[k] = x[i];
            k += bit_at(mask, i);
        }
        benchmark::DoNotOptimize(out);
    });
}
void compress_booleans(benchmark::State& state) {
    compare(state, "R←BV/CV", [](KernelSession& s, uint64_t n) {
        const uint64_t* mask = s.data<uint64_t>("BV");
        const uint64_t* x = s.data<uint64_t>("CV");
        auto out = plain_output<uint64_t>((n + 63) / 64 + 1);
        uint64_t k = 0, bits = 0;
        for (uint64_t w = 0; w * 64 < n; ++w) {
            uint64_t m = n - w * 64 < 64 ? mask[w] & ~(~uint64_t(0) >> (n - w * 64)) : mask[w];
            while (m != 0) {
                uint64_t top = uint64_t(1) << (63 - __builtin_clzll(m));
                bits = bits << 1 | uint64_t((x[w] & top) != 0);
                m ^= top;
                if (++k % 64 == 0) out[k / 64 - 1] = bits;
            }
        }
        out[k / 64] = bits << (63 - (k + 63) % 64);
        benchmark::DoNotOptimize(out);
    });
}

// 2/IV, each element twice, beside a plain loop.
void replicate_integers_twice(benchmark::State& state) {
    compare(state, "R←2/IV", [](KernelSession& s, uint64_t n) {
        const int64_t* x = s.data<int64_t>("IV");
        auto out = plain_output<int64_t>(2 * n);
        for (uint64_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = x[i];
        benchmark::DoNotOptimize(out);
    });
}

// (2×n)⍴1 0 expanding IV and BV, beside a plain loop writing each element
// or a 0 as each mask bit says; the mask is made before the runs, as the
// plain loop's inputs are.
void expand_integers(benchmark::State& state) {
    compare(state, "R←EM\\IV", [](KernelSession& s, uint64_t n) {
        const int64_t* x = s.data<int64_t>("IV");
        auto out = plain_output<int64_t>(2 * n);
        uint64_t taken = 0;
        for (uint64_t i = 0; i < 2 * n; ++i) {
            bool take = (i & 1) == 0;
            out[i] = take ? x[taken] : 0;
            taken += take;
        }
        benchmark::DoNotOptimize(out);
    });
}
void expand_booleans(benchmark::State& state) {
    compare(state, "R←EM\\BV", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BV");
        auto out = plain_output<uint64_t>((2 * n + 63) / 64);
        uint64_t taken = 0, bits = 0;
        for (uint64_t i = 0; i < 2 * n; ++i) {
            unsigned take = (i & 1) == 0;
            bits = bits << 1 | (take ? bit_at(x, taken) : 0);
            taken += take;
            if (i % 64 == 63) out[i / 64] = bits;
        }
        benchmark::DoNotOptimize(out);
    });
}

// A plain bit stream written a word at a time: runs of bits from
// anywhere in a Boolean array are appended 64 at a time.
class PlainBits {
public:
    explicit PlainBits(uint64_t bits) : out_(plain_output<uint64_t>(bits / 64 + 2)) {}

    // Appends the n bits from bit p of x, an array of `words` words.
    void append_run(const uint64_t* x, uint64_t words, uint64_t p, uint64_t n) {
        for (uint64_t done = 0; done < n; done += 64) {
            uint64_t q = p + done;
            unsigned k = unsigned(std::min<uint64_t>(64, n - done)), offset = unsigned(q % 64);
            uint64_t v = x[q / 64] << offset;
            if (offset != 0 && q / 64 + 1 < words) v |= x[q / 64 + 1] >> (64 - offset);
            append(k == 64 ? v : v & ~(~uint64_t(0) >> k), k);
        }
    }

    uint64_t* finish() {
        out_[o_] = acc_;
        return out_;
    }

    // Appends the top k bits of v, whose other bits are 0.
    void append(uint64_t v, unsigned k) {
        acc_ |= v >> filled_;
        if (filled_ + k >= 64) {
            out_[o_++] = acc_;
            acc_ = filled_ == 0 ? 0 : v << (64 - filled_);
            filled_ = filled_ + k - 64;
        } else {
            filled_ += k;
        }
    }

private:
    uint64_t* out_;
    uint64_t acc_ = 0, o_ = 0;
    unsigned filled_ = 0;
};

// Every other row of the Boolean matrix BM kept by ⌿, its first half of
// rows and 500 of its columns by indexing, BM⍪BM, BM,1 and BM,BM, beside
// plain loops appending the same runs of bits.
void compress_boolean_rows(benchmark::State& state) {
    compare(state, "R←((1↑⍴BM)⍴1 0)⌿BM", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        PlainBits out(n / 2);
        for (uint64_t r = 0; r < n / MATRIX_COLUMNS; r += 2)
            out.append_run(x, (n + 63) / 64, r * MATRIX_COLUMNS, MATRIX_COLUMNS);
        benchmark::DoNotOptimize(out.finish());
    });
}
void index_boolean_rows(benchmark::State& state) {
    compare(state, "R←BM[⍳(1↑⍴BM)÷2;]", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        PlainBits out(n / 2);
        out.append_run(x, (n + 63) / 64, 0, n / 2);
        benchmark::DoNotOptimize(out.finish());
    });
}
void index_boolean_columns(benchmark::State& state) {
    compare(state, "R←BM[;100+⍳500]", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        PlainBits out(n / 2);
        for (uint64_t r = 0; r < n / MATRIX_COLUMNS; ++r)
            out.append_run(x, (n + 63) / 64, r * MATRIX_COLUMNS + 100, 500);
        benchmark::DoNotOptimize(out.finish());
    });
}
void catenate_boolean_columns(benchmark::State& state) {
    compare(state, "R←BM⍪BM", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        PlainBits out(2 * n);
        out.append_run(x, (n + 63) / 64, 0, n);
        out.append_run(x, (n + 63) / 64, 0, n);
        benchmark::DoNotOptimize(out.finish());
    });
}
void catenate_boolean_scalar(benchmark::State& state) {
    compare(state, "R←BM,1", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        PlainBits out(n + n / MATRIX_COLUMNS);
        for (uint64_t r = 0; r < n / MATRIX_COLUMNS; ++r) {
            out.append_run(x, (n + 63) / 64, r * MATRIX_COLUMNS, MATRIX_COLUMNS);
            out.append(uint64_t(1) << 63, 1);
        }
        benchmark::DoNotOptimize(out.finish());
    });
}
void catenate_boolean_rows(benchmark::State& state) {
    compare(state, "R←BM,BM", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        PlainBits out(2 * n);
        for (uint64_t r = 0; r < n / MATRIX_COLUMNS; ++r) {
            out.append_run(x, (n + 63) / 64, r * MATRIX_COLUMNS, MATRIX_COLUMNS);
            out.append_run(x, (n + 63) / 64, r * MATRIX_COLUMNS, MATRIX_COLUMNS);
        }
        benchmark::DoNotOptimize(out.finish());
    });
}

// N/BV, each bit N times, beside a plain loop appending N copies of each
// bit in runs of up to 64.
void replicate_booleans(benchmark::State& state, uint64_t times) {
    compare(state, "R←" + std::to_string(times) + "/BV", [times](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BV");
        PlainBits out(n * times);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t copies = uint64_t(0) - bit_at(x, i);
            for (uint64_t left = times; left > 0;) {
                unsigned k = unsigned(std::min<uint64_t>(64, left));
                out.append(k == 64 ? copies : copies & ~(~uint64_t(0) >> k), k);
                left -= k;
            }
        }
        benchmark::DoNotOptimize(out.finish());
    });
}
// RC/BV, a count for each bit, beside the same plain loop.
void replicate_booleans_counted(benchmark::State& state) {
    compare(state, "R←RC/BV", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BV");
        const int64_t* k = s.data<int64_t>("RC");
        PlainBits out(3 * n / 2);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t copies = uint64_t(0) - bit_at(x, i);
            if (k[i] != 0) out.append(copies & ~(~uint64_t(0) >> k[i]), unsigned(k[i]));
        }
        benchmark::DoNotOptimize(out.finish());
    });
}
void replicate_booleans_twice(benchmark::State& state) { replicate_booleans(state, 2); }
void replicate_booleans_thrice(benchmark::State& state) { replicate_booleans(state, 3); }
void replicate_booleans_sixteen(benchmark::State& state) { replicate_booleans(state, 16); }

// Boolean gathers element by element: BV[KV] (n positions at random),
// BM[;KC] (1000 columns at random in every row), BT[;2] and ⊣/BT (one
// column of n rows), beside plain loops reading each bit and packing 64 to
// a word.
template <class Position>
void gather_booleans(benchmark::State& state, const std::string& line, const char* name, const char* index,
                     Position position) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>(name);
        const int64_t* k = s.data<int64_t>(index);
        auto out = plain_output<uint64_t>((n + 63) / 64);
        uint64_t bits = 0;
        for (uint64_t i = 0; i < n; ++i) {
            bits = bits << 1 | bit_at(x, position(k, i));
            if (i % 64 == 63) out[i / 64] = bits;
        }
        if (n % 64 != 0) out[n / 64] = bits << (64 - n % 64);
        benchmark::DoNotOptimize(out);
    });
}
void index_booleans(benchmark::State& state) {
    gather_booleans(state, "R←BV[KV]", "BV", "KV", [](const int64_t* k, uint64_t i) { return uint64_t(k[i] - 1); });
}
void index_boolean_columns_scattered(benchmark::State& state) {
    gather_booleans(state, "R←BM[;KC]", "BM", "KC", [](const int64_t* k, uint64_t i) {
        return i / MATRIX_COLUMNS * MATRIX_COLUMNS + uint64_t(k[i % MATRIX_COLUMNS] - 1);
    });
}
void index_boolean_column(benchmark::State& state) {
    gather_booleans(state, "R←BT[;2]", "BT", "KC", [](const int64_t*, uint64_t i) { return 3 * i + 1; });
}
// ⊣/ keeps the first column.
void left_tack_reduce_booleans(benchmark::State& state) {
    gather_booleans(state, "R←⊣/BT", "BT", "KC", [](const int64_t*, uint64_t i) { return 3 * i; });
}

// ⌽ of the Boolean matrix BM, beside a plain loop writing each row's bits
// from its end.
void reverse_boolean_rows(benchmark::State& state) {
    compare(state, "R←⌽BM", [](KernelSession& s, uint64_t n) {
        const uint64_t* x = s.data<uint64_t>("BM");
        auto out = plain_output<uint64_t>((n + 63) / 64);
        uint64_t bits = 0;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t row = i / MATRIX_COLUMNS * MATRIX_COLUMNS;
            bits = bits << 1 | bit_at(x, row + MATRIX_COLUMNS - 1 - (i - row));
            if (i % 64 == 63) out[i / 64] = bits;
        }
        benchmark::DoNotOptimize(out);
    });
}

// ⊖ and 1⊖ of the (n ÷ 1000) × 1000 integer matrix, beside a plain copy of
// its rows in the new order.
template <class Row>
void first_axis_rows(benchmark::State& state, const std::string& line, Row row_from) {
    compare(state, line, [&](KernelSession& s, uint64_t n) {
        const int64_t* m = s.data<int64_t>("IM");
        uint64_t rows = n / MATRIX_COLUMNS;
        auto out = plain_output<int64_t>(n);
        for (uint64_t r = 0; r < rows; ++r)
            std::copy_n(m + row_from(r, rows) * MATRIX_COLUMNS, MATRIX_COLUMNS, out + r * MATRIX_COLUMNS);
        benchmark::DoNotOptimize(out);
    });
}
void reverse_matrix_rows(benchmark::State& state) {
    first_axis_rows(state, "R←⊖IM", [](uint64_t r, uint64_t rows) { return rows - 1 - r; });
}
void rotate_matrix_rows(benchmark::State& state) {
    first_axis_rows(state, "R←1⊖IM", [](uint64_t r, uint64_t rows) { return (r + 1) % rows; });
}

// ------------------------------------------------------------ reshape

void reshape_cycle(benchmark::State& state) {
    compare(state, "R←" + std::to_string(state.range(0)) + "⍴1 2 3", [](KernelSession&, uint64_t n) {
        auto out = plain_output<int64_t>(n);
        for (uint64_t i = 0; i < n; ++i) out[i] = int64_t(i % 3 + 1);
        benchmark::DoNotOptimize(out);
    });
}

#define KERNEL_BENCH(name) \
    BENCHMARK(name)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)

KERNEL_BENCH(integer_plus);
KERNEL_BENCH(integer_minus);
KERNEL_BENCH(integer_times);
KERNEL_BENCH(integer_maximum);
KERNEL_BENCH(integer_minimum);
KERNEL_BENCH(integer_times_scalar);
KERNEL_BENCH(float_plus);
KERNEL_BENCH(float_times);
KERNEL_BENCH(float_divide);
KERNEL_BENCH(float_maximum);
KERNEL_BENCH(not_integers);
KERNEL_BENCH(not_floats);
KERNEL_BENCH(plus_scan_integers);
KERNEL_BENCH(times_scan_integers);
KERNEL_BENCH(maximum_scan_integers);
KERNEL_BENCH(minimum_scan_floats);
KERNEL_BENCH(plus_scan_floats);
KERNEL_BENCH(minus_scan_integers);
KERNEL_BENCH(plus_scan_booleans);
KERNEL_BENCH(and_scan_booleans);
KERNEL_BENCH(or_scan_booleans);
KERNEL_BENCH(not_equal_scan_booleans);
KERNEL_BENCH(less_equal_scan_booleans);
KERNEL_BENCH(greater_scan_booleans);
KERNEL_BENCH(greater_equal_scan_booleans);
KERNEL_BENCH(nor_scan_booleans);
KERNEL_BENCH(nand_scan_booleans);
KERNEL_BENCH(plus_reduce_integers);
KERNEL_BENCH(times_reduce_integers);
KERNEL_BENCH(maximum_reduce_integers);
KERNEL_BENCH(plus_reduce_floats);
KERNEL_BENCH(maximum_reduce_floats);
KERNEL_BENCH(plus_reduce_booleans);
KERNEL_BENCH(and_reduce_booleans);
KERNEL_BENCH(plus_reduce_rows);
KERNEL_BENCH(plus_reduce_columns);
KERNEL_BENCH(maximum_reduce_rows);
KERNEL_BENCH(maximum_reduce_columns);
KERNEL_BENCH(plus_reduce_float_rows);
KERNEL_BENCH(plus_reduce_float_columns);
KERNEL_BENCH(and_reduce_boolean_columns);
KERNEL_BENCH(reshape_cycle);
KERNEL_BENCH(compress_integers);
KERNEL_BENCH(compress_booleans);
KERNEL_BENCH(compress_boolean_rows);
KERNEL_BENCH(replicate_integers_twice);
KERNEL_BENCH(replicate_booleans_counted);
KERNEL_BENCH(replicate_booleans_twice);
KERNEL_BENCH(replicate_booleans_thrice);
KERNEL_BENCH(replicate_booleans_sixteen);
KERNEL_BENCH(index_booleans);
KERNEL_BENCH(index_boolean_columns_scattered);
KERNEL_BENCH(index_boolean_column);
KERNEL_BENCH(left_tack_reduce_booleans);
KERNEL_BENCH(expand_integers);
KERNEL_BENCH(expand_booleans);
KERNEL_BENCH(index_boolean_rows);
KERNEL_BENCH(index_boolean_columns);
KERNEL_BENCH(catenate_boolean_columns);
KERNEL_BENCH(catenate_boolean_scalar);
KERNEL_BENCH(catenate_boolean_rows);
KERNEL_BENCH(reverse_boolean_rows);
KERNEL_BENCH(reverse_matrix_rows);
KERNEL_BENCH(rotate_matrix_rows);

}  // namespace
