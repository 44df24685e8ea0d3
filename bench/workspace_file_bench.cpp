// Saving and loading a workspace that holds 100 MB of arrays, each beside
// `cp` of the same file (ratio = engine ÷ cp).  A save also makes its file
// durable (written to a temporary, flushed to the disk and renamed over the
// old one), which `cp` does not.  And the check that a save writes after
// the image and a load verifies, computed over the same image, beside the
// whole save and the whole load (ratio = the share of each the check
// takes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/workspace_image.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(256) << 20;
// 12.5 million integers and 1.25 million floats: 110 MB of arrays.
constexpr const char* FILL_LINES[] = {"A←12500000⍴⍳1000", "B←1250000⍴0.5"};

class FileSession : public TypingSession {
public:
    FileSession() : TypingSession(WORKSPACE_BYTES) {
        char pattern[] = "/tmp/kova-wsbench-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* line : FILL_LINES) type(line);
        type(")WSID " + path());
    }
    ~FileSession() { std::filesystem::remove_all(folder_); }

    std::string path() const { return folder_ + "/BIG"; }
    // The check of the workspace's image as a save computes it.
    uint32_t image_check() {
        return ::image_check_of(ws_base(ws_), ws_->heap_top, ws_ptr(ws_, ws_->stack_top),
                                ws_->stack_base - ws_->stack_top)
            .crc;
    }
    std::string copy_command() const { return "cp " + path() + " " + folder_ + "/COPY"; }

    // Runs a command that may replace the workspace.
    void command(const std::string& line) {
        try {
            type(line);
        } catch (const WorkspaceReplaced&) {
            ws_ = current_task()->ws;
        }
    }

private:
    std::string folder_;
};

void BM_SaveBesideCopy(benchmark::State& state) {
    FileSession session;
    compare_with_plain(
        state, 0, [&] { session.command(")SSAVE"); },
        [&] { benchmark::DoNotOptimize(std::system(session.copy_command().c_str())); });
    state.counters["MB"] = double(std::filesystem::file_size(session.path())) / (1 << 20);
}
BENCHMARK(BM_SaveBesideCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadBesideCopy(benchmark::State& state) {
    FileSession session;
    session.command(")SSAVE");
    compare_with_plain(
        state, 0, [&] { session.command(")SLOAD " + session.path()); },
        [&] { benchmark::DoNotOptimize(std::system(session.copy_command().c_str())); });
}
BENCHMARK(BM_LoadBesideCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CheckBesideSave(benchmark::State& state) {
    FileSession session;
    session.command(")SSAVE");
    compare_with_plain(
        state, 0, [&] { benchmark::DoNotOptimize(session.image_check()); }, [&] { session.command(")SSAVE"); });
}
BENCHMARK(BM_CheckBesideSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CheckBesideLoad(benchmark::State& state) {
    FileSession session;
    session.command(")SSAVE");
    compare_with_plain(
        state, 0, [&] { benchmark::DoNotOptimize(session.image_check()); },
        [&] { session.command(")SLOAD " + session.path()); });
}
BENCHMARK(BM_CheckBesideLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
