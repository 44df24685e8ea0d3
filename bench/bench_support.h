// What the benchmarks share: typing one APL line into a workspace, timing
// one run, and timing an engine operation beside a plain C++ loop doing the
// same work on the same data, reported as the benchmark's iteration time
// with the counters plain_ms and ratio (engine ÷ plain).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/immediate.h"
#include "engine/core/sysvars.h"
#include "engine/core/tokeniser.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/server/task.h"

template <class F>
double seconds_of(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A task that shows nothing and reads nothing, or the same `answer` at
// every read once it is given one.
class QuietTask : public EngineTask {
public:
    struct Ended {};
    std::vector<uint8_t> answer;
    int send_output(const uint8_t*, size_t, int) override { return 0; }
    bool read_line(std::vector<uint8_t>& line, uint32_t& flags) override {
        if (answer.empty()) return false;
        line = answer;
        flags = 0;
        return true;
    }
    // Nothing stands on the session's line before a read.
    std::string read_text() override { return {}; }
    bool check_attention() override { return false; }
    [[noreturn]] void end_session(int) override { throw Ended{}; }
};

// Times `engine` and `plain` once per iteration, each iteration after
// `prepare`, untimed (false skips the benchmark with an error), and reports
// the plain loop's time and the ratio engine ÷ plain; `items` > 0 also
// reports items per second.
template <class Prepare, class Engine, class Plain>
void compare_prepared_with_plain(benchmark::State& state, uint64_t items, Prepare prepare, Engine engine, Plain plain) {
    double engine_total = 0, plain_total = 0;
    for (auto _ : state) {
        if (!prepare()) {
            state.SkipWithError("the preparation failed");
            return;
        }
        double e = seconds_of(engine);
        benchmark::ClobberMemory();
        double p = seconds_of(plain);
        benchmark::ClobberMemory();
        engine_total += e;
        plain_total += p;
        state.SetIterationTime(e);
    }
    state.counters["plain_ms"] = 1000 * plain_total / double(state.iterations());
    state.counters["ratio"] = engine_total / plain_total;
    if (items > 0) state.SetItemsProcessed(int64_t(state.iterations() * items));
}

// compare_prepared_with_plain with nothing to prepare.
template <class Engine, class Plain>
void compare_with_plain(benchmark::State& state, uint64_t items, Engine engine, Plain plain) {
    compare_prepared_with_plain(state, items, [] { return true; }, engine, plain);
}

// Tokenises and runs one line (UTF-8) as the session does; false when it
// raised an error.
inline bool type_line(const std::string& utf8, Workspace* ws) {
    ws->error_code = 0;
    std::vector<uint8_t> line = utf8_to_apl(utf8);
    int result;
    try {
        result = tokenise_line(line.data(), line.size(), ws);
    } catch (const TokeniserJump&) {
        return false;
    }
    if (result == TOKENISE_READY) run_line_record(ws);
    return ws->error_code == 0;
}

// A clear workspace of `bytes` with a quiet task, in which lines are typed.
class TypingSession {
public:
    explicit TypingSession(uint64_t bytes) : ws_(allocate_workspace_image(bytes)) {
        lay_out_clear_workspace(ws_);
        task_.ws = ws_;
        set_current_task(&task_);
        init_system_variables(ws_);
    }
    ~TypingSession() {
        set_current_task(nullptr);
        free_workspace_image(ws_);
    }
    TypingSession(const TypingSession&) = delete;
    TypingSession& operator=(const TypingSession&) = delete;

    bool type(const std::string& utf8) {
        set_current_task(&task_);
        return type_line(utf8, ws_);
    }
    // The line each read of input (⍞, ⎕) gets from now on.
    void answer_reads_with(const std::string& utf8) { task_.answer = utf8_to_apl(utf8); }

protected:
    Workspace* ws_;
    QuietTask task_;
};
