// Cost of the structural primitives on large arguments, each beside a
// plain reference in the same run, mostly a memcpy of the same bytes:
// reshape, transpose (also beside a plain tiled transpose), ⊖, 1⊖, ⌽ and
// ravel of a 2000 by 2000 integer matrix (transpose also of a 1000 by
// 1000 one); transpose of a Boolean and of a character matrix of that
// shape (the characters also beside a plain tiled transpose); ⌽, 1⌽, ∊,
// take and drop on ten million integers and catenation of two such
// vectors; replicate of them (and of a million integers) by integer
// counts and rows and columns of the matrix selected by index (beside
// plain loops).  The primitive is applied through the dispatcher to named
// arguments, so the time is the primitive's own (no tokenising, no
// assignment).  Every benchmark reports its time and the counters
// plain_ms (the reference) and ratio (primitive ÷ reference).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/char_tables.h"
#include "engine/core/executor.h"
#include "engine/core/sysvars.h"
#include "engine/core/tokeniser.h"
#include "engine/primitives/dispatch.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/server/task.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(768) << 20;

constexpr unsigned CIRCLE_STILE = 18, TRANSPOSE = 19, CIRCLE_BAR = 20, COMMA = 44, SLASH = 47, EPSILON = 69, RHO = 82,
                   DROP = 85, TAKE = 89, SQUAD = 111;

// One workspace for every benchmark, with the arguments as variables.
class Arguments {
public:
    Arguments() : ws_(allocate_workspace_image(WORKSPACE_BYTES)) {
        lay_out_clear_workspace(ws_);
        task_.ws = ws_;
        set_current_task(&task_);
        init_system_variables(ws_);
        ok_ = type("M←2000 2000⍴1 2 3 4 5 6 7") && type("V←10000000⍴1 2 3 4 5 6 7") && type("S←9999999") &&
              type("N←¯9999999") && type("D←1") && type("P←2000 2000") && type("T←1 2 3 4 5 6 7") &&
              type("BM←2000 2000⍴1 0 0 1 1 0 1") && type("CM←2000 2000⍴'ABCDEFG'") &&
              type("K←10000000⍴1 2 0 3") && type("H←1000+⍳1000") && type("HR←(⊂H),⊂⍳2000") &&
              type("HC←(⊂⍳2000),⊂H") && type("M6←1000 1000⍴1 2 3 4 5 6 7") && type("V6←1000000⍴1 2 3 4 5 6 7") &&
              type("K6←1000000⍴1 2 0 3");
    }

    bool ok() const { return ok_; }
    Workspace* ws() const { return ws_; }

    // Applies primitive `index` to the named arguments (no left name:
    // monadic use) and discards the result; false on an error.
    bool apply(const char* left, unsigned index, const char* right) {
        set_current_task(&task_);
        uint64_t top = ws_->stack_top;
        push_new_item(CLASS_ARRAY, 0, token(right), ws_);
        uint64_t descriptor = push_new_item(CLASS_PRIMITIVE, 0, 2 * index + 1, ws_);
        if (left) push_new_item(CLASS_ARRAY, 0, token(left), ws_);
        ws_->error_code = 0;
        try {
            if (left) {
                prim_dyadic_dispatch(0, descriptor, ws_);
            } else {
                prim_monadic_dispatch(0, descriptor, ws_);
            }
        } catch (const ExecutorJump&) {
            ws_->stack_top = top;
            return false;
        }
        drop_items(4, ws_);
        return ws_->stack_top == top;
    }

    // The data bytes of a variable.
    const uint8_t* data(const char* name) {
        uint64_t b = symbol_at(ws_, token_position(token(name))).value;
        return array_data(ws_, b);
    }

private:
    uint16_t token(const char* name) {
        std::vector<uint8_t> text = utf8_to_apl(name);
        return symbol_token(find_or_add_symbol(text.data(), unsigned(text.size()), ws_));
    }

    bool type(const std::string& utf8) { return type_line(utf8, ws_); }

    Workspace* ws_;
    QuietTask task_;
    bool ok_;
};

Arguments& arguments() {
    static Arguments* a = new Arguments;
    return *a;
}


// Times the primitive as the iteration time, and beside it `plain` (given
// a buffer of `bytes` × the number of sources).
template <class Plain>
void compare_with(benchmark::State& state, const char* left, unsigned index, const char* right,
                  std::vector<const char*> sources, uint64_t bytes, Plain plain) {
    Arguments& a = arguments();
    if (!a.ok()) {
        state.SkipWithError("the arguments could not be made");
        return;
    }
    std::vector<uint8_t> buffer(bytes * sources.size());
    double primitive_total = 0, plain_total = 0;
    for (auto _ : state) {
        bool done = true;
        double p = seconds_of([&] { done = a.apply(left, index, right); });
        if (!done) {
            state.SkipWithError("the primitive failed");
            return;
        }
        double m = seconds_of([&] {
            plain(a, buffer.data());
            benchmark::DoNotOptimize(buffer.data());
        });
        benchmark::ClobberMemory();
        primitive_total += p;
        plain_total += m;
        state.SetIterationTime(p);
    }
    state.counters["plain_ms"] = 1000 * plain_total / double(state.iterations());
    state.counters["ratio"] = primitive_total / plain_total;
    state.SetBytesProcessed(int64_t(state.iterations() * bytes * sources.size()));
}

// The same beside memcpy of `bytes` from each source in turn into one
// buffer.
void compare(benchmark::State& state, const char* left, unsigned index, const char* right,
             std::vector<const char*> sources, uint64_t bytes) {
    compare_with(state, left, index, right, sources, bytes, [&](Arguments& a, uint8_t* buffer) {
        for (size_t i = 0; i < sources.size(); ++i) std::memcpy(buffer + i * bytes, a.data(sources[i]), bytes);
    });
}

constexpr uint64_t MATRIX_BYTES = 8 * 2000 * 2000;
constexpr uint64_t VECTOR_BYTES = 8 * 10'000'000;

void reshape_matrix(benchmark::State& state) { compare(state, "P", RHO, "M", {"M"}, MATRIX_BYTES); }
void reshape_cycle(benchmark::State& state) { compare(state, "P", RHO, "T", {"M"}, MATRIX_BYTES); }
// The plain reference for a transpose: a square matrix of `side` rows
// transposed in square tiles of `tile` elements a side, so that both
// sides are read and written a cache line at a time.
template <typename T>
void plain_tiled_transpose(T* out, const T* m, uint64_t side, uint64_t tile) {
    for (uint64_t r0 = 0; r0 < side; r0 += tile)
        for (uint64_t c0 = 0; c0 < side; c0 += tile)
            for (uint64_t r = r0; r < std::min(side, r0 + tile); ++r)
                for (uint64_t c = c0; c < std::min(side, c0 + tile); ++c) out[r * side + c] = m[c * side + r];
}

void transpose_matrix(benchmark::State& state) { compare(state, nullptr, TRANSPOSE, "M", {"M"}, MATRIX_BYTES); }
// Transpose beside a plain loop that transposes the matrix in square tiles
// of 32 by 32, so that both read and write whole cache lines.
void transpose_matrix_tiled(benchmark::State& state) {
    compare_with(state, nullptr, TRANSPOSE, "M", {"M"}, MATRIX_BYTES, [](Arguments& a, uint8_t* buffer) {
        constexpr uint64_t side = 2000, tile = 32;
        const int64_t* m = reinterpret_cast<const int64_t*>(a.data("M"));
        int64_t* out = reinterpret_cast<int64_t*>(buffer);
        plain_tiled_transpose(out, m, side, tile);
    });
}
// The same for a 1000 by 1000 matrix (a million elements), its result
// small enough to stay in the last-level cache.
void transpose_million_tiled(benchmark::State& state) {
    compare_with(state, nullptr, TRANSPOSE, "M6", {"M6"}, MATRIX_BYTES / 4, [](Arguments& a, uint8_t* buffer) {
        constexpr uint64_t side = 1000, tile = 32;
        const int64_t* m = reinterpret_cast<const int64_t*>(a.data("M6"));
        int64_t* out = reinterpret_cast<int64_t*>(buffer);
        plain_tiled_transpose(out, m, side, tile);
    });
}
// A character matrix transposed beside a plain loop that transposes it in
// square tiles of 64 by 64 bytes.
void transpose_characters_tiled(benchmark::State& state) {
    compare_with(state, nullptr, TRANSPOSE, "CM", {"CM"}, 2000 * 2000, [](Arguments& a, uint8_t* buffer) {
        constexpr uint64_t side = 2000, tile = 64;
        const uint8_t* m = a.data("CM");
        plain_tiled_transpose(buffer, m, side, tile);
    });
}
// Boolean and character matrices transposed, beside a copy of their bytes
// (a plain Boolean transpose bit by bit would be a weaker reference).
void transpose_booleans(benchmark::State& state) { compare(state, nullptr, TRANSPOSE, "BM", {"BM"}, 2000 * 2000 / 8); }
void transpose_characters(benchmark::State& state) { compare(state, nullptr, TRANSPOSE, "CM", {"CM"}, 2000 * 2000); }
void reverse_vector(benchmark::State& state) {
    compare_with(state, nullptr, CIRCLE_STILE, "V", {"V"}, VECTOR_BYTES, [](Arguments& a, uint8_t* buffer) {
        const int64_t* v = reinterpret_cast<const int64_t*>(a.data("V"));
        int64_t* out = reinterpret_cast<int64_t*>(buffer);
        for (uint64_t i = 0; i < VECTOR_BYTES / 8; ++i) out[i] = v[VECTOR_BYTES / 8 - 1 - i];
    });
}
void rotate_vector(benchmark::State& state) { compare(state, "D", CIRCLE_STILE, "V", {"V"}, VECTOR_BYTES); }
void reverse_rows(benchmark::State& state) { compare(state, nullptr, CIRCLE_STILE, "M", {"M"}, MATRIX_BYTES); }
void ravel_matrix(benchmark::State& state) { compare(state, nullptr, COMMA, "M", {"M"}, MATRIX_BYTES); }
void enlist_vector(benchmark::State& state) { compare(state, nullptr, EPSILON, "V", {"V"}, VECTOR_BYTES); }
// The plain reference for replicate: each of the first `count` integers of
// `values` written as many times as its integer count says.
void plain_replicate(Arguments& a, const char* counts, const char* values, uint64_t count, uint8_t* buffer) {
    const int64_t* v = reinterpret_cast<const int64_t*>(a.data(values));
    const int64_t* k = reinterpret_cast<const int64_t*>(a.data(counts));
    int64_t* out = reinterpret_cast<int64_t*>(buffer);
    for (uint64_t i = 0; i < count; ++i)
        for (int64_t t = 0; t < k[i]; ++t) *out++ = v[i];
}
// Counts 1 2 0 3 repeated: 15 million elements.
void replicate_counts(benchmark::State& state) {
    compare_with(state, "K", SLASH, "V", {"V"}, VECTOR_BYTES * 3 / 2, [](Arguments& a, uint8_t* buffer) {
        plain_replicate(a, "K", "V", VECTOR_BYTES / 8, buffer);
    });
}
// The same on a million counts (1.5 million elements).
void replicate_million(benchmark::State& state) {
    compare_with(state, "K6", SLASH, "V6", {"V6"}, VECTOR_BYTES * 3 / 20, [](Arguments& a, uint8_t* buffer) {
        plain_replicate(a, "K6", "V6", VECTOR_BYTES / 80, buffer);
    });
}
// Rows 1001 to 2000 of the matrix (M[H;] as (⊂H)⌷M), and columns 1001 to
// 2000 (M[;H]).
void index_matrix_rows(benchmark::State& state) {
    compare_with(state, "HR", SQUAD, "M", {"M"}, MATRIX_BYTES / 2, [](Arguments& a, uint8_t* buffer) {
        const int64_t* m = reinterpret_cast<const int64_t*>(a.data("M"));
        const int64_t* h = reinterpret_cast<const int64_t*>(a.data("H"));
        int64_t* out = reinterpret_cast<int64_t*>(buffer);
        for (uint64_t i = 0; i < 1000; ++i)
            for (uint64_t j = 0; j < 2000; ++j) out[i * 2000 + j] = m[uint64_t(h[i] - 1) * 2000 + j];
    });
}
void index_matrix_columns(benchmark::State& state) {
    compare_with(state, "HC", SQUAD, "M", {"M"}, MATRIX_BYTES / 2, [](Arguments& a, uint8_t* buffer) {
        const int64_t* m = reinterpret_cast<const int64_t*>(a.data("M"));
        const int64_t* h = reinterpret_cast<const int64_t*>(a.data("H"));
        int64_t* out = reinterpret_cast<int64_t*>(buffer);
        for (uint64_t i = 0; i < 2000; ++i)
            for (uint64_t j = 0; j < 1000; ++j) out[i * 1000 + j] = m[i * 2000 + uint64_t(h[j] - 1)];
    });
}
void reverse_first_axis(benchmark::State& state) { compare(state, nullptr, CIRCLE_BAR, "M", {"M"}, MATRIX_BYTES); }
void rotate_first_axis(benchmark::State& state) { compare(state, "D", CIRCLE_BAR, "M", {"M"}, MATRIX_BYTES); }
void catenate_vectors(benchmark::State& state) { compare(state, "V", COMMA, "V", {"V", "V"}, VECTOR_BYTES); }
void take_front(benchmark::State& state) { compare(state, "S", TAKE, "V", {"V"}, VECTOR_BYTES - 8); }
void take_back(benchmark::State& state) { compare(state, "N", TAKE, "V", {"V"}, VECTOR_BYTES - 8); }
void drop_one(benchmark::State& state) { compare(state, "D", DROP, "V", {"V"}, VECTOR_BYTES - 8); }

}  // namespace

BENCHMARK(reshape_matrix)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reshape_cycle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transpose_matrix)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transpose_matrix_tiled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transpose_million_tiled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transpose_characters_tiled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transpose_booleans)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transpose_characters)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reverse_vector)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(rotate_vector)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reverse_rows)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ravel_matrix)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(enlist_vector)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(replicate_counts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(replicate_million)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(index_matrix_rows)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(index_matrix_columns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reverse_first_axis)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(rotate_first_axis)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(catenate_vectors)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(take_front)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(take_back)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(drop_one)->UseManualTime()->Unit(benchmark::kMillisecond);
