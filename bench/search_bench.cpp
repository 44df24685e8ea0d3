// Cost of the search, sort and solve primitives on large arguments, each
// beside plain C++ doing the same work on the same data in the same run:
// X⍳Y with a million look-ups into a million integers (the hash table) and
// X∊Y the same way, beside std::unordered_map; ∪ of a million integers
// beside std::unordered_set; the same three and without (~) on 100,000
// floats (tolerant, half the probes found) beside the exact look-ups of
// std::unordered_map and std::unordered_set; ⍋ of a million integers, of a
// million floats, of a million integers below 1000 and of a million
// characters beside std::stable_sort of the positions; ⌹ of a 300×300 system
// (its inverse) beside a plain Gauss-Jordan elimination; X⍳Y of characters
// in integers beside a plain fill.  Every benchmark reports the
// primitive's time and the counters plain_ms and ratio (primitive ÷ plain).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "engine/core/executor.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/grade.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_area.h"

namespace {

constexpr uint64_t COUNT = 1'000'000;
constexpr uint64_t FLOAT_COUNT = 100'000;
constexpr uint64_t ORDER = 300;
constexpr uint64_t WORKSPACE_BYTES = uint64_t(2) << 30;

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

// A vector (or a rows × columns matrix) of `count` elements of `type`, its
// data the `bytes` at `data`, pushed as an operand-stack item.
void push_data(const void* data, uint64_t bytes, uint64_t count, uint8_t type, uint64_t rows = 0) {
    Workspace* ws = bench_workspace();
    unsigned rank = rows ? 2 : 1;
    uint64_t* shape = alloc_array(int64_t(count), 4 * rank, type, 0, ws);
    shape[0] = rows ? rows : count;
    if (rows) shape[1] = count / rows;
    uint64_t b = new_array_block(ws);
    std::memcpy(ws_ptr(ws, b + array_data_offset(ws, b)), data, bytes);
    top_item(ws).subtag = 0;
}

template <class T>
void push_array(const std::vector<T>& v, uint8_t type, uint64_t rows = 0) {
    push_data(v.data(), sizeof(T) * v.size(), v.size(), type, rows);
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

// X⍳Y with X integers and Y characters, which never equal them: every
// answer is 1+⍴X, beside a plain fill.
void index_of_characters_in_integers(benchmark::State& state) {
    uint64_t n = uint64_t(state.range(0));
    std::vector<int64_t> x(data().keys.begin(), data().keys.begin() + int64_t(n));
    std::vector<uint8_t> y(data().characters.begin(), data().characters.begin() + int64_t(n));
    Application apply(
        IOTA, [&] { push_array(y, TYPE_CHAR); }, [&] { push_array(x, TYPE_INT); });
    std::vector<int64_t> result(n);
    compare(
        state, [&] { apply.run(); },
        [&] {
            std::fill(result.begin(), result.end(), int64_t(n) + 1);
            benchmark::DoNotOptimize(result.data());
        });
}

// X⍳Y, X∊Y, X~Y and ∪Y of n references (words that the searches only
// compare: a reference equals only itself), half the probes found, beside
// the same plain loops as the integers.
void references(benchmark::State& state, unsigned function) {
    uint64_t n = uint64_t(state.range(0));
    std::vector<uint64_t> keys(data().keys.begin(), data().keys.begin() + int64_t(n));
    std::vector<uint64_t> probes;
    std::mt19937_64 random(16807);
    for (uint64_t i = 0; i < n; ++i) probes.push_back(i % 2 ? keys[random() % n] : random());
    if (function == IOTA) {
        index_of(state, keys, probes, TYPE_REF);
    } else if (function == CUP) {
        unique(state, probes, TYPE_REF);
    } else {
        member_or_without(state, function, keys, probes, TYPE_REF);
    }
}

template <class T>
void grade(benchmark::State& state, const std::vector<T>& values, uint8_t type) {
    Application apply(GRADE_UP, [&] { push_array(values, type); });
    std::vector<int64_t> order(COUNT);
    compare_with_plain(
        state, COUNT, [&] { apply.run(); },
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
BENCHMARK(index_of_characters_in_integers)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(references, index_of, IOTA)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(references, membership, EPSILON)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(references, without, TILDE)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(references, unique, CUP)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_floats)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_small_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(grade_characters)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(divide_square_system)->UseManualTime()->Unit(benchmark::kMillisecond);


// ------------------------------------------------------------ sized families
//
// Grade, index of, membership, without and unique at 1E4, 1E6 and 1E7
// elements beside strong plain references written here: for grade an LSD
// radix sort of order keys (counting when the range is small, key and
// position packed in one word when they fit, constant digits skipped; a
// row of eight characters packed into one key) and a stable partition for
// Booleans; for searches an open-addressing table with a
// multiplicative hash built over the smaller argument (a direct table for
// small-range integers, 256 entries for characters).  Floats are searched
// exactly by the references also where the primitive is tolerant.

constexpr unsigned GRADE_DOWN = 16;
constexpr uint64_t SMALL_SEARCHED = 1000;
constexpr uint64_t CHAR_ROW_LENGTH = 8;
constexpr uint64_t REFERENCE_EMPTY = ~uint64_t(0);
constexpr unsigned REFERENCE_RADIX_BITS = 11;
constexpr uint64_t REFERENCE_COUNTING_RANGE = 1 << 16;

uint64_t iterations_for(uint64_t n) { return n <= 10'000 ? 300 : n <= 1'000'000 ? 8 : 2; }

// Stable grade of n order keys into `out`.
class ReferenceGrade {
public:
    template <class Key>
    void run(uint64_t n, Key key, std::vector<uint64_t>& out) {
        out.resize(n);
        uint64_t low = ~uint64_t(0), high = 0;
        for (uint64_t i = 0; i < n; ++i) {
            low = std::min(low, key(i));
            high = std::max(high, key(i));
        }
        uint64_t range = high - low;
        if (range < std::max(REFERENCE_COUNTING_RANGE, n)) {
            counts_.assign(range + 1, 0);
            for (uint64_t i = 0; i < n; ++i) ++counts_[key(i) - low];
            uint64_t start = 0;
            for (auto& c : counts_) start += std::exchange(c, start);
            for (uint64_t i = 0; i < n; ++i) out[counts_[key(i) - low]++] = i;
            return;
        }
        unsigned key_bits = unsigned(std::bit_width(range)), position_bits = unsigned(std::bit_width(n));
        if (key_bits + position_bits <= 64) {
            keys_.resize(n);
            for (uint64_t i = 0; i < n; ++i) keys_[i] = (key(i) - low) << position_bits | i;
            sort_words(keys_, key_bits + position_bits, position_bits);
            uint64_t mask = (uint64_t(1) << position_bits) - 1;
            for (uint64_t i = 0; i < n; ++i) out[i] = keys_[i] & mask;
            return;
        }
        keys_.resize(n);
        other_keys_.resize(n);
        other_positions_.resize(n);
        unsigned passes = (key_bits + REFERENCE_RADIX_BITS - 1) / REFERENCE_RADIX_BITS;
        counts_.assign(passes << REFERENCE_RADIX_BITS, 0);
        uint64_t digit = (uint64_t(1) << REFERENCE_RADIX_BITS) - 1;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t k = key(i) - low;
            keys_[i] = k;
            out[i] = i;
            for (unsigned p = 0; p < passes; ++p) ++counts_[(p << REFERENCE_RADIX_BITS) + (k >> (REFERENCE_RADIX_BITS * p) & digit)];
        }
        uint64_t *k0 = keys_.data(), *k1 = other_keys_.data(), *p0 = out.data(), *p1 = other_positions_.data();
        for (unsigned p = 0; p < passes; ++p) {
            uint64_t* count = &counts_[p << REFERENCE_RADIX_BITS];
            unsigned shift = REFERENCE_RADIX_BITS * p;
            if (count[k0[0] >> shift & digit] == n) continue;
            uint64_t start = 0;
            for (uint64_t d = 0; d <= digit; ++d) start += std::exchange(count[d], start);
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t at = count[k0[i] >> shift & digit]++;
                k1[at] = k0[i];
                p1[at] = p0[i];
            }
            std::swap(k0, k1);
            std::swap(p0, p1);
        }
        if (p0 != out.data()) std::memcpy(out.data(), p0, 8 * n);
    }

private:
    // LSD radix sort of whole words on their bits from `from` to `bits`.
    void sort_words(std::vector<uint64_t>& words, unsigned bits, unsigned from) {
        uint64_t n = words.size();
        other_keys_.resize(n);
        uint64_t digit = (uint64_t(1) << REFERENCE_RADIX_BITS) - 1;
        unsigned passes = (bits - from + REFERENCE_RADIX_BITS - 1) / REFERENCE_RADIX_BITS;
        counts_.assign(passes << REFERENCE_RADIX_BITS, 0);
        for (uint64_t w : words)
            for (unsigned p = 0; p < passes; ++p)
                ++counts_[(p << REFERENCE_RADIX_BITS) + (w >> (from + REFERENCE_RADIX_BITS * p) & digit)];
        uint64_t *a = words.data(), *b = other_keys_.data();
        for (unsigned p = 0; p < passes; ++p) {
            uint64_t* count = &counts_[p << REFERENCE_RADIX_BITS];
            unsigned shift = from + REFERENCE_RADIX_BITS * p;
            if (count[a[0] >> shift & digit] == n) continue;
            uint64_t start = 0;
            for (uint64_t d = 0; d <= digit; ++d) start += std::exchange(count[d], start);
            for (uint64_t i = 0; i < n; ++i) b[count[a[i] >> shift & digit]++] = a[i];
            std::swap(a, b);
        }
        if (a != words.data()) std::memcpy(words.data(), a, 8 * n);
    }

    std::vector<uint64_t> counts_, keys_, other_keys_, other_positions_;
};

// Distinct keys with their first positions: a direct table when the keys'
// range is small, else open addressing with linear probes.
class ReferenceTable {
public:
    void build(const uint64_t* keys, uint64_t n, bool signed_range) {
        direct_ = false;
        if (signed_range) {
            int64_t low = INT64_MAX, high = INT64_MIN;
            for (uint64_t i = 0; i < n; ++i) {
                low = std::min(low, int64_t(keys[i]));
                high = std::max(high, int64_t(keys[i]));
            }
            if (uint64_t(high) - uint64_t(low) < 4 * n + REFERENCE_COUNTING_RANGE) {
                direct_ = true;
                low_ = uint64_t(low);
                span_ = uint64_t(high) - uint64_t(low);
                positions_.assign(span_ + 1, REFERENCE_EMPTY);
                for (uint64_t i = n; i-- > 0;) positions_[keys[i] - low_] = i;
                return;
            }
        }
        unsigned bits = std::max(4u, unsigned(std::bit_width(2 * n - 1)));
        shift_ = 64 - bits;
        mask_ = (uint64_t(1) << bits) - 1;
        keys_.assign(mask_ + 1, 0);
        positions_.assign(mask_ + 1, REFERENCE_EMPTY);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t s = slot(keys[i]);
            if (positions_[s] == REFERENCE_EMPTY) {
                keys_[s] = keys[i];
                positions_[s] = i;
            }
        }
    }
    // The first position of `key`, or REFERENCE_EMPTY.
    uint64_t find(uint64_t key) const {
        if (direct_) return key - low_ <= span_ ? positions_[key - low_] : REFERENCE_EMPTY;
        return positions_[slot(key)];
    }

private:
    // The slot holding `key`, or the empty slot where it would go.
    uint64_t slot(uint64_t key) const {
        uint64_t s = (key * 0x9E3779B97F4A7C15) >> shift_;
        while (positions_[s] != REFERENCE_EMPTY && keys_[s] != key) s = (s + 1) & mask_;
        return s;
    }
    bool direct_ = false;
    uint64_t low_ = 0, span_ = 0, mask_ = 0;
    unsigned shift_ = 0;
    std::vector<uint64_t> keys_, positions_;
};

enum class Kind { INT_WIDE, INT_SMALL, FLOAT, FLOAT_EXACT, CHAR, BOOL };

// The elements of one kind as 64-bit words (characters and Booleans one
// per word, floats with ¯0 taken as 0) for the references.
struct Values {
    Kind kind;
    std::vector<uint64_t> words;
};

uint64_t float_word(double d) { return d == 0 ? 0 : std::bit_cast<uint64_t>(d); }

uint64_t random_value(Kind kind, std::mt19937_64& random) {
    switch (kind) {
        case Kind::INT_WIDE: return random();
        case Kind::INT_SMALL: return uint64_t(int64_t(random() % 10'000) - 5'000);
        case Kind::CHAR: return random() & 255;
        case Kind::BOOL: return random() & 1;
        default: {
            // Negatives, ¯0 and 0 among the floats.
            uint64_t r = random();
            if (r % 64 == 0) return std::bit_cast<uint64_t>(r & 64 ? -0.0 : 0.0);
            return std::bit_cast<uint64_t>(std::ldexp(double(int64_t(r >> 11) - (int64_t(1) << 52)), -32));
        }
    }
}

// n values, each one of `pool` (when not empty) with probability ½ and
// every eighth a repeat of an earlier one.
Values make_values(Kind kind, uint64_t n, uint64_t seed, const Values* pool = nullptr) {
    std::mt19937_64 random(seed);
    Values v{kind, {}};
    v.words.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t r = random();
        if (pool && !pool->words.empty() && r % 2) {
            v.words.push_back(pool->words[random() % pool->words.size()]);
        } else if (i > 0 && r % 16 == 2) {
            v.words.push_back(v.words[random() % i]);
        } else {
            v.words.push_back(random_value(kind, random));
        }
    }
    return v;
}

uint8_t type_of(Kind kind) {
    switch (kind) {
        case Kind::INT_WIDE:
        case Kind::INT_SMALL: return TYPE_INT;
        case Kind::CHAR: return TYPE_CHAR;
        case Kind::BOOL: return TYPE_BOOL;
        default: return TYPE_FLOAT;
    }
}

void push_values(const Values& v, uint64_t rows = 0) {
    uint64_t n = v.words.size();
    if (v.kind == Kind::CHAR) {
        std::vector<uint8_t> bytes(v.words.begin(), v.words.end());
        push_data(bytes.data(), n, n, TYPE_CHAR, rows);
    } else if (v.kind == Kind::BOOL) {
        std::vector<uint64_t> bits(n / 64 + 1);
        for (uint64_t i = 0; i < n; ++i) bits[i / 64] |= v.words[i] << (63 - i % 64);
        push_data(bits.data(), 8 * bits.size(), n, TYPE_BOOL, rows);
    } else {
        push_data(v.words.data(), 8 * n, n, type_of(v.kind), rows);
    }
}

// The references' keys of each value, ¯0 taken as 0.
std::vector<uint64_t> reference_keys(const Values& v) {
    std::vector<uint64_t> keys(v.words);
    if (type_of(v.kind) == TYPE_FLOAT)
        for (auto& k : keys) k = float_word(std::bit_cast<double>(k));
    return keys;
}

// ⎕CT 0 while a benchmark of exact floats runs.
class ToleranceSetting {
public:
    explicit ToleranceSetting(Kind kind) : saved_(ext_ct(bench_workspace())) {
        if (kind == Kind::FLOAT_EXACT) ext_ct(bench_workspace()) = EXTENDED_ZERO;
    }
    ~ToleranceSetting() { ext_ct(bench_workspace()) = saved_; }

private:
    ExtendedValue saved_;
};

uint64_t order_key(Kind kind, uint64_t word) {
    if (type_of(kind) == TYPE_FLOAT) return uint64_t(float_sort_key(std::bit_cast<double>(word))) ^ (uint64_t(1) << 63);
    if (type_of(kind) == TYPE_INT) return word ^ (uint64_t(1) << 63);
    return word;
}

void sized_grade(benchmark::State& state, Kind kind, bool down, bool rows) {
    uint64_t n = uint64_t(state.range(0));
    uint64_t length = rows ? CHAR_ROW_LENGTH : 1;
    Values v = make_values(kind, n * length, n);
    // Character rows: every fourth row shares its first half with another.
    if (rows)
        for (uint64_t r = 3; r < n; r += 4)
            std::copy_n(&v.words[(r / 2) * length], length / 2, &v.words[r * length]);
    Application apply(down ? GRADE_DOWN : GRADE_UP, [&] { push_values(v, rows ? n : 0); });
    ReferenceGrade reference;
    std::vector<uint64_t> out(n);
    const uint64_t* w = v.words.data();
    auto plain = [&] {
        if (kind == Kind::BOOL) {
            uint64_t k = 0;
            for (uint64_t i = 0; i < n; ++i)
                if (w[i] == uint64_t(down)) out[k++] = i;
            for (uint64_t i = 0; i < n; ++i)
                if (w[i] != uint64_t(down)) out[k++] = i;
        } else if (rows) {
            // The eight characters of a row packed into one key, the first the highest.
            auto row_key = [&](uint64_t i) {
                uint64_t k = 0;
                for (uint64_t c = 0; c < length; ++c) k = k << 8 | w[i * length + c];
                return down ? ~k : k;
            };
            reference.run(n, row_key, out);
        } else {
            reference.run(n, [&](uint64_t i) { return down ? ~order_key(kind, w[i]) : order_key(kind, w[i]); }, out);
        }
        benchmark::DoNotOptimize(out.data());
    };
    // One run of each before the timed ones, as for the searches: the first
    // of the two runs at 1E7 would otherwise also time the faults that bring
    // in the fresh pages of the result and of the work areas on each side.
    apply.run();
    plain();
    compare(state, [&] { apply.run(); }, plain);
}

enum class Search { INDEX_OF, MEMBER, WITHOUT, UNIQUE };

// Bytes left free past a search's result in a nearly full workspace: far
// too few for its table, which is then taken outside the workspace.
constexpr uint64_t FULL_WORKSPACE_SPARE = 65536;

// Leaves `keep` bytes free above the heap top: a block that nothing frees
// takes the rest, until the next benchmark clears the workspace.
void leave_free(uint64_t keep) {
    Workspace* ws = bench_workspace();
    uint64_t size = (ws->stack_top - ws->heap_top - keep) & ~uint64_t(7);
    alloc_block(size - BLOCK_HEADER_BYTES, ws);
}

// X⍳Y, X∊Y or X~Y with X of `searched_small` ? 1E3 : n elements and Y of n;
// ∪Y.  With the workspace nearly full when `full`: room for the result and
// little more.
void sized_search(benchmark::State& state, Search search, Kind kind, bool small_left, bool full = false) {
    uint64_t n = uint64_t(state.range(0));
    Values x = make_values(kind, small_left ? SMALL_SEARCHED : n, 2 * n + 1);
    Values y = make_values(kind, n, 2 * n + 2, &x);
    ToleranceSetting tolerance(kind);
    unsigned function = search == Search::INDEX_OF ? IOTA : search == Search::MEMBER ? EPSILON : TILDE;
    Application apply =
        search == Search::UNIQUE ? Application(CUP, [&] { push_values(y); })
                                 : Application(function, [&] { push_values(y); }, [&] { push_values(x); });
    if (full) leave_free(8 * n + FULL_WORKSPACE_SPARE);
    // One run before the timed ones, as the plain loop's vectors are made
    // before it is timed: otherwise the first of the two runs at 1E7 also
    // times the faults that bring in the fresh pages of the result.
    apply.run();
    std::vector<uint64_t> xk = reference_keys(x), yk = reference_keys(y);
    bool signed_range = type_of(kind) == TYPE_INT || kind == Kind::CHAR;
    ReferenceTable table;
    std::vector<int64_t> positions(n);
    std::vector<uint64_t> bits(xk.size() / 64 + 1), kept(xk.size()), hit;
    std::vector<uint8_t> present(256);
    compare(
        state, [&] { apply.run(); },
        [&] {
            uint64_t count = 0;
            if (search == Search::UNIQUE) {
                table.build(yk.data(), yk.size(), signed_range);
                for (uint64_t j = 0; j < yk.size(); ++j)
                    if (table.find(yk[j]) == j) kept[count++] = y.words[j];
                benchmark::DoNotOptimize(kept.data());
                return;
            }
            if (search == Search::INDEX_OF) {
                table.build(xk.data(), xk.size(), signed_range);
                for (uint64_t j = 0; j < yk.size(); ++j) {
                    uint64_t p = table.find(yk[j]);
                    positions[j] = 1 + int64_t(p == REFERENCE_EMPTY ? xk.size() : p);
                }
                benchmark::DoNotOptimize(positions.data());
                return;
            }
            // Which elements of X occur in Y, through a table over the smaller.
            hit.assign(xk.size(), 0);
            if (xk.size() < yk.size()) {
                table.build(xk.data(), xk.size(), signed_range);
                std::vector<uint64_t> first(xk.size());
                for (uint64_t i = 0; i < xk.size(); ++i) first[i] = table.find(xk[i]);
                std::vector<uint8_t> seen(xk.size());
                for (uint64_t k : yk)
                    if (uint64_t p = table.find(k); p != REFERENCE_EMPTY) seen[p] = 1;
                for (uint64_t i = 0; i < xk.size(); ++i) hit[i] = seen[first[i]];
            } else {
                table.build(yk.data(), yk.size(), signed_range);
                for (uint64_t i = 0; i < xk.size(); ++i) hit[i] = table.find(xk[i]) != REFERENCE_EMPTY;
            }
            if (search == Search::MEMBER) {
                std::fill(bits.begin(), bits.end(), 0);
                for (uint64_t i = 0; i < xk.size(); ++i) bits[i / 64] |= hit[i] << (63 - i % 64);
                benchmark::DoNotOptimize(bits.data());
            } else {
                for (uint64_t i = 0; i < xk.size(); ++i)
                    if (!hit[i]) kept[count++] = x.words[i];
                benchmark::DoNotOptimize(kept.data());
            }
        });
}

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::INT_WIDE: return "int";
        case Kind::INT_SMALL: return "int_small";
        case Kind::FLOAT: return "float";
        case Kind::FLOAT_EXACT: return "float_ct0";
        case Kind::CHAR: return "char";
        default: return "bool";
    }
}

template <class F>
void register_sized(const std::string& name, F f) {
    for (int64_t n : {10'000, 1'000'000, 10'000'000})
        benchmark::RegisterBenchmark(name.c_str(), f)
            ->Arg(n)
            ->Iterations(int64_t(iterations_for(uint64_t(n))))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

const bool sized_families_registered = [] {
    for (bool down : {false, true}) {
        std::string direction = down ? "grade_down_" : "grade_up_";
        for (Kind kind : {Kind::INT_SMALL, Kind::INT_WIDE, Kind::FLOAT, Kind::CHAR, Kind::BOOL})
            register_sized(direction + kind_name(kind),
                           [=](benchmark::State& s) { sized_grade(s, kind, down, false); });
        register_sized(direction + "char_rows", [=](benchmark::State& s) { sized_grade(s, Kind::CHAR, down, true); });
    }
    const std::pair<Search, const char*> searches[] = {
        {Search::INDEX_OF, "index_of_"}, {Search::MEMBER, "member_"}, {Search::WITHOUT, "without_"}};
    for (Kind kind : {Kind::INT_SMALL, Kind::INT_WIDE, Kind::FLOAT, Kind::FLOAT_EXACT, Kind::CHAR}) {
        for (const auto& entry : searches)
            for (bool small : {true, false}) {
                Search search = entry.first;
                register_sized(std::string(entry.second) + kind_name(kind) + (small ? "_small_left" : ""),
                               [=](benchmark::State& s) { sized_search(s, search, kind, small); });
            }
        register_sized(std::string("unique_") + kind_name(kind),
                       [=](benchmark::State& s) { sized_search(s, Search::UNIQUE, kind, false); });
    }
    // Searches in a nearly full workspace, at 1E5 and 1E6.
    const std::pair<Search, const char*> full_searches[] = {
        {Search::INDEX_OF, "index_of_"}, {Search::MEMBER, "member_"}, {Search::UNIQUE, "unique_"}};
    for (Kind kind : {Kind::INT_WIDE, Kind::FLOAT})
        for (const auto& [search_kind, name] : full_searches)
            for (int64_t n : {100'000, 1'000'000}) {
                Search search = search_kind;
                benchmark::RegisterBenchmark((std::string(name) + kind_name(kind) + "_full_workspace").c_str(),
                                             [=](benchmark::State& s) { sized_search(s, search, kind, false, true); })
                    ->Arg(n)
                    ->Iterations(int64_t(iterations_for(uint64_t(n))))
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace
