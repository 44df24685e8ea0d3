// Cost of whole APL statements on large arguments, run by the interpreter
// exactly as a typed line is (tokenising and parsing included, which is
// negligible at these sizes): ⌈/ on ten million integers and floats, +\ on
// ten million integers and Booleans, +.× of two 300 × 300 float matrices, ∘.= of two
// 2000-element vectors, compress of ten million integers by a Boolean
// mask, A[I] gathering a million random indices and V[I]←X storing at
// 1E5 and 1E6 random indices into integer, float and Boolean targets.  Each reports its time,
// plain_ms (a plain C++ loop producing the same values from the same data)
// and ratio (engine ÷ plain).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/char_tables.h"
#include "engine/core/immediate.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/server/task.h"

namespace {

// Statements are scripted into one long-lived session: run_lines queues them in a BenchTask, the
// interpreter's own loop reads and executes them, and an exception ends the loop when the queue is
// empty. The operands are random vectors planted directly into named variables by define_vector,
// which is quicker than typing them. A benchmark first calls prepare_data or prepare_scatter, then
// gives compare a statement and a plain loop; that loop reads the engine's own copy of the
// operands through variable_data.
constexpr uint64_t WORKSPACE_BYTES = uint64_t(1) << 30;
constexpr uint64_t COUNT = 10'000'000;
constexpr uint64_t GATHER = 1'000'000;
constexpr uint64_t MATRIX = 300;
constexpr uint64_t SIDE = 2000;

// A session that runs scripted lines and ends when they run out.
class BenchTask : public EngineTask {
public:
    // Thrown from read_line or end_session to leave the interpreter's loop, and caught in
    // run_lines. It carries no data because running out of lines is the normal end.
    struct Done {};
    int send_output(const uint8_t*, size_t, int) override { return 0; }
    bool read_line(std::vector<uint8_t>& line, uint32_t&) override {
        if (script.empty()) throw Done{};
        line = utf8_to_apl(script.front());
        script.pop_front();
        return true;
    }
    bool check_attention() override { return false; }
    std::string read_text() override { return {}; }
    [[noreturn]] void end_session(int) override { throw Done{}; }
    std::deque<std::string> script;
};

struct Session {
    Workspace* ws;
    BenchTask task;
};

// The session is built on first use and kept for the whole process, so variables made by one
// benchmark are there for the next. The task is given its workspace and made current before the
// system variables are initialised. Later calls only make the task current again.
Session& session() {
    static Session* s = [] {
        auto* x = new Session;
        x->ws = allocate_workspace_image(WORKSPACE_BYTES);
        lay_out_clear_workspace(x->ws);
        x->task.ws = x->ws;
        set_current_task(&x->task);
        init_system_variables(x->ws);
        return x;
    }();
    set_current_task(&s->task);
    return *s;
}

void run_lines(std::initializer_list<std::string> lines) {
    Session& s = session();
    // assign replaces whatever an earlier run left in the queue, so a session that ended early
    // cannot leak its lines into this one.
    s.task.script.assign(lines.begin(), lines.end());
    try {
        immediate_execution_loop(s.ws);
    } catch (const BenchTask::Done&) {
    }
}

// The data of the variable `name` (valid until the next allocation).
template <class T>
const T* variable_data(const char* name) {
    // The name is converted to the engine's character codes before the symbol lookup, and the
    // symbol's value is the offset of the array block. T must match the stored element type, since
    // the cast checks nothing. The plain loops ask for the pointer inside their closures, on every
    // pass, because the statement run beside them allocates its result.
    Workspace* ws = session().ws;
    std::vector<uint8_t> n = utf8_to_apl(name);
    uint64_t b = symbol_at(ws, find_or_add_symbol(n.data(), unsigned(n.size()), ws)).value;
    return reinterpret_cast<const T*>(array_data(ws, b));
}

// Makes the variable `name` a vector of the values (as APL sees them).
template <class T>
void define_vector(const char* name, uint8_t type, const std::vector<T>& values) {
    // A throwaway vector of zeros is assigned first, so that the symbol exists and owns a block,
    // which is then swapped for the real one. T must be as wide as the engine's element for the
    // given type: the copy below moves sizeof(T) bytes per value, 8 for the integers and floats
    // used here.
    run_lines({std::string(name) + "←" + std::to_string(values.size()) + "⍴0"});
    Workspace* ws = session().ws;
    std::vector<uint8_t> n = utf8_to_apl(name);
    uint64_t pos = find_or_add_symbol(n.data(), unsigned(n.size()), ws);
    uint64_t* shape = alloc_array(int64_t(values.size()), 4, type, 0, ws);
    shape[0] = values.size();
    uint64_t b = new_array_block(ws);
    std::memcpy(array_data(ws, b), values.data(), values.size() * sizeof(T));
    // Ownership moves from the stack to the symbol. The stack top goes up past the 16-byte item,
    // the symbol's old block is freed while its offset can still be read, and only then is the new
    // offset stored.
    ws->stack_top += 16;
    free_block(symbol_at(ws, pos).value, ws);
    symbol_at(ws, pos).value = b;
    // The block must also name its owner: its kind says that a symbol holds it, and the back
    // reference gives that symbol's position.
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = SYSVAR_TABLE_POS + pos;
}



template <class Plain>
void compare(benchmark::State& state, uint64_t items, const std::string& line, Plain plain) {
    // One measured pass is a complete run of the loop: it reads the line, executes it, asks for
    // another and leaves by the exception. That fixed cost is part of the engine's time.
    compare_with_plain(state, items, [&] { run_lines({line}); }, plain);
}

// Runs its body once per process, whichever benchmark comes first. The fixed seed gives the same
// operands on every run, so the ratios compare like with like.
void prepare_data() {
    static bool done = false;
    if (done) return;
    done = true;
    std::mt19937_64 random(16807);
    std::vector<int64_t> ints(COUNT), indices(GATHER), side(SIDE);
    std::vector<double> floats(COUNT), matrix(MATRIX * MATRIX);
    // Values from 0 to 999 keep the running sums small: ten million of them add up to at most
    // 9,990,000,000, far inside 64 bits. They also make IV>500 true for 499 values in 1000, so the
    // mask BM selects about half the elements.
    for (auto& v : ints) v = int64_t(random() % 1000);
    for (auto& v : floats) v = double(random() % 1000000) / 7.0;
    for (auto& v : indices) v = int64_t(1 + random() % COUNT);
    // With 50 possible values, about one pair in 50 is equal in the outer product.
    for (auto& v : side) v = int64_t(random() % 50);
    for (auto& v : matrix) v = double(random() % 1000) / 3.0;
    define_vector("IV", TYPE_INT, ints);
    define_vector("FV", TYPE_FLOAT, floats);
    define_vector("IX", TYPE_INT, indices);
    define_vector("SV", TYPE_INT, side);
    define_vector("MV", TYPE_FLOAT, matrix);
    // These lines come last because they use IV and MV. FM is MV reshaped in row order, which is
    // why the plain matrix product can read MV with row and column arithmetic.
    run_lines({"BM←IV>500", "FM←300 300⍴MV"});
}

void maximum_reduce_integers(benchmark::State& state) {
    prepare_data();
    compare(state, COUNT, "R←⌈/IV", [] {
        const int64_t* v = variable_data<int64_t>("IV");
        benchmark::DoNotOptimize(*std::max_element(v, v + COUNT));
    });
}

void maximum_reduce_floats(benchmark::State& state) {
    prepare_data();
    compare(state, COUNT, "R←⌈/FV", [] {
        const double* v = variable_data<double>("FV");
        benchmark::DoNotOptimize(*std::max_element(v, v + COUNT));
    });
}

void plus_scan_integers(benchmark::State& state) {
    prepare_data();
    std::vector<int64_t> out(COUNT);
    compare(state, COUNT, "R←+\\IV", [&] {
        const int64_t* v = variable_data<int64_t>("IV");
        int64_t acc = 0;
        for (uint64_t i = 0; i < COUNT; ++i) out[i] = acc += v[i];
        benchmark::DoNotOptimize(out.data());
    });
}

void plus_scan_booleans(benchmark::State& state) {
    prepare_data();
    std::vector<int64_t> out(COUNT);
    compare(state, COUNT, "R←+\\BM", [&] {
        const uint64_t* m = variable_data<uint64_t>("BM");
        int64_t acc = 0;
        for (uint64_t i = 0; i < COUNT; ++i) out[i] = acc += int64_t(bool_element(m, i));
        benchmark::DoNotOptimize(out.data());
    });
}

void plus_times_matrices(benchmark::State& state) {
    prepare_data();
    std::vector<double> out(MATRIX * MATRIX);
    // The item count is the number of multiply-and-add steps, 300 × 300 × 300 = 27,000,000, and
    // not the 90,000 elements of the result.
    compare(state, MATRIX * MATRIX * MATRIX, "R←FM+.×FM", [&] {
        const double* m = variable_data<double>("MV");
        for (uint64_t i = 0; i < MATRIX; ++i)
            for (uint64_t j = 0; j < MATRIX; ++j) {
                double acc = 0;
                for (uint64_t k = 0; k < MATRIX; ++k) acc += m[i * MATRIX + k] * m[k * MATRIX + j];
                out[i * MATRIX + j] = acc;
            }
        benchmark::DoNotOptimize(out.data());
    });
}

void outer_equal(benchmark::State& state) {
    prepare_data();
    std::vector<uint64_t> out(SIDE * SIDE / 64 + 1);
    compare(state, SIDE * SIDE, "R←SV∘.=SV", [&] {
        const int64_t* v = variable_data<int64_t>("SV");
        // The loop below only sets bits, so those of the previous pass must be cleared first.
        std::fill(out.begin(), out.end(), 0);
        for (uint64_t i = 0; i < SIDE; ++i)
            for (uint64_t j = 0; j < SIDE; ++j) {
                // Results are packed 64 to a word with the first in the high bit. For i = 1 and j
                // = 5, k is 2005, which falls in word 31 (2005 >> 6) at position 21, so the bit is
                // shifted left by 42.
                uint64_t k = i * SIDE + j;
                if (v[i] == v[j]) out[k >> 6] |= uint64_t(1) << (63 - (k & 63));
            }
        benchmark::DoNotOptimize(out.data());
    });
}

void compress_by_mask(benchmark::State& state) {
    prepare_data();
    // Sized for a mask that selects everything; n counts the elements really kept.
    std::vector<int64_t> out(COUNT);
    compare(state, COUNT, "R←BM/IV", [&] {
        const int64_t* v = variable_data<int64_t>("IV");
        const uint64_t* m = variable_data<uint64_t>("BM");
        uint64_t n = 0;
        for (uint64_t i = 0; i < COUNT; ++i)
            if (bool_element(m, i)) out[n++] = v[i];
        benchmark::DoNotOptimize(out.data());
    });
}

void gather_by_index(benchmark::State& state) {
    prepare_data();
    std::vector<int64_t> out(GATHER);
    compare(state, GATHER, "R←IV[IX]", [&] {
        const int64_t* v = variable_data<int64_t>("IV");
        const int64_t* x = variable_data<int64_t>("IX");
        // The indices in IX run from 1 to COUNT, so 1 is taken off for the C++ array.
        for (uint64_t i = 0; i < GATHER; ++i) out[i] = v[x[i] - 1];
        benchmark::DoNotOptimize(out.data());
    });
}

// V[I]←X with I random: the target, indices and values of n elements for
// an integer, float and Boolean target, made once per size.
void prepare_scatter(uint64_t n) {
    // Only the last size is remembered. When the size changes, the same variable names are
    // refilled, so asking for 100,000, then 1,000,000, then 100,000 builds the data three times.
    static uint64_t made = 0;
    if (made == n) return;
    made = n;
    std::mt19937_64 random(48271);
    std::vector<int64_t> indices(n), ints(n);
    std::vector<double> floats(n);
    // Indices are drawn with repetition, so some targets are stored more than once and others not
    // at all. In the plain loops the last store to a position wins.
    for (auto& v : indices) v = int64_t(1 + random() % n);
    for (auto& v : ints) v = int64_t(random() % 1000);
    for (auto& v : floats) v = double(random() % 1000000) / 7.0;
    define_vector("SI", TYPE_INT, indices);
    define_vector("SX", TYPE_INT, ints);
    define_vector("SF", TYPE_FLOAT, floats);
    // The starting value fixes the type of each target: 0 for integers, 0.5 for floats and 0≠0 for
    // Booleans. SB must follow SX, from which it is computed.
    run_lines({"ST←" + std::to_string(n) + "⍴0", "SG←" + std::to_string(n) + "⍴0.5", "SB←SX>500",
               "SC←" + std::to_string(n) + "⍴0≠0"});
}

// A whole-word target (integers or floats) stored at the random indices,
// from values of the same type or of type S, converted.
template <class T, class S = T>
void scatter_words(benchmark::State& state, const char* line, const char* values) {
    // The name in `values` must be the variable to the right of the arrow in `line`, and S its
    // element type; otherwise the two sides would store different data.
    uint64_t n = uint64_t(state.range(0));
    prepare_scatter(n);
    std::vector<T> target(n);
    compare(state, n, line, [&] {
        const int64_t* x = variable_data<int64_t>("SI");
        const S* v = variable_data<S>(values);
        for (uint64_t k = 0; k < n; ++k) target[uint64_t(x[k] - 1)] = T(v[k]);
        benchmark::DoNotOptimize(target.data());
    });
}

void scatter_integers(benchmark::State& state) {
    scatter_words<int64_t>(state, "ST[SI]←SX", "SX");
}

void scatter_floats(benchmark::State& state) {
    scatter_words<double>(state, "SG[SI]←SF", "SF");
}

void scatter_integers_into_floats(benchmark::State& state) {
    scatter_words<double, int64_t>(state, "SG[SI]←SX", "SX");
}

void scatter_booleans(benchmark::State& state) {
    uint64_t n = uint64_t(state.range(0));
    prepare_scatter(n);
    std::vector<uint64_t> target((n + 63) / 64);
    compare(state, n, "SC[SI]←SB", [&] {
        const int64_t* x = variable_data<int64_t>("SI");
        const uint64_t* v = variable_data<uint64_t>("SB");
        for (uint64_t k = 0; k < n; ++k) {
            uint64_t p = uint64_t(x[k] - 1);
            uint64_t bit = uint64_t(1) << (63 - (p & 63));
            // A false value has to clear its bit, since an earlier store to the same position may
            // have set it. Index 70 gives p = 69, which is word 1, position 5, so the mask is 1
            // shifted left by 58.
            target[p >> 6] = bool_element(v, k) ? target[p >> 6] | bit : target[p >> 6] & ~bit;
        }
        benchmark::DoNotOptimize(target.data());
    });
}

// With UseManualTime the library reports the time set for each iteration and not the length of the
// whole loop body, which here also runs the plain version.
BENCHMARK(maximum_reduce_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(maximum_reduce_floats)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(plus_scan_integers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(plus_scan_booleans)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(plus_times_matrices)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(outer_equal)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(compress_by_mask)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(gather_by_index)->UseManualTime()->Unit(benchmark::kMillisecond);
// Each Arg is a separate run, and its value reaches the function as state.range(0), the number of
// elements stored.
BENCHMARK(scatter_integers)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(scatter_floats)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(scatter_integers_into_floats)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(scatter_booleans)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
