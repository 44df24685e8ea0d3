// Appending and reading 100 MB of a native file in 1 MB pieces with ⎕NAPPEND
// and ⎕NREAD, each beside plain POSIX write and read of the same pieces
// (ratio = engine ÷ plain).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/workspace/file_ties.h"

namespace {

// Each benchmark builds its own session, which holds the 1 MB operand D for the engine and piece_
// for the system calls, and hands compare_with_plain two closures, one typing statements and one
// calling POSIX. The two sides keep separate files, engine and plain, in the same folder. Reading
// needs files that are already full, so the read benchmark runs both appends once before any
// timing.
constexpr uint64_t WORKSPACE_BYTES = uint64_t(64) << 20;
constexpr uint64_t PIECE = uint64_t(1) << 20;
constexpr int PIECES = 100;

class NativeSession : public TypingSession {
public:
    NativeSession() : TypingSession(WORKSPACE_BYTES), piece_(PIECE, 'a') {
        char pattern[] = "/tmp/kova-nfbench-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "/tmp";
        alloc_file_tables();
        // D is built here, 1,048,576 characters long, so that no pass spends time making it.
        type("D←" + std::to_string(PIECE) + "⍴'abcd'");
    }
    ~NativeSession() { std::filesystem::remove_all(folder_); }

    void engine_append() {
        check("T←'" + folder_ + "/engine' ⎕NCREATE 0");
        for (int i = 0; i < PIECES; ++i) type("X←D ⎕NAPPEND T");
        type("X←⎕NUNTIE T");
    }
    void engine_read() {
        check("T←'" + folder_ + "/engine' ⎕NTIE 0");
        for (int i = 0; i < PIECES; ++i) type("X←⎕NREAD T 0 " + std::to_string(PIECE));
        type("X←⎕NUNTIE T");
    }
    void plain_append() {
        // O_TRUNC empties the file on each pass, so it holds 100 pieces however many passes have
        // run.
        int fd = ::open((folder_ + "/plain").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
        for (int i = 0; i < PIECES; ++i) benchmark::DoNotOptimize(::write(fd, piece_.data(), PIECE));
        ::close(fd);
    }
    void plain_read() {
        int fd = ::open((folder_ + "/plain").c_str(), O_RDONLY);
        for (int i = 0; i < PIECES; ++i) benchmark::DoNotOptimize(::read(fd, piece_.data(), PIECE));
        ::close(fd);
    }

private:
    // Used for the lines that set T: the loops after them work through that tie number, so a false
    // return ends the process.
    void check(const std::string& line) {
        if (!type(line)) std::abort();
    }

    std::string folder_;
    std::vector<char> piece_;
};

void BM_NativeAppendBesideWrite(benchmark::State& state) {
    NativeSession session;
    compare_with_plain(
        state, 0, [&] { session.engine_append(); }, [&] { session.plain_append(); });
}
BENCHMARK(BM_NativeAppendBesideWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NativeReadBesideRead(benchmark::State& state) {
    NativeSession session;
    session.engine_append();
    session.plain_append();
    compare_with_plain(
        state, 0, [&] { session.engine_read(); }, [&] { session.plain_read(); });
}
BENCHMARK(BM_NativeReadBesideRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
