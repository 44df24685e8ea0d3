// Appending and reading components with ⎕FAPPEND and ⎕FREAD, each beside
// plain POSIX write and read of the same bytes (ratio = engine ÷ plain):
// 10,000 components of about 1 KB, 100 components of 10 MB, and 100,000
// values of 80 characters beside 80-byte writes and reads.  And a
// million appends of a small value to one file, the last thousand timed
// beside the first thousand (ratio = last ÷ first; appending costs the
// same whatever the file's size when it is near 1).  And the check each
// component's header keeps of its array, computed for 100,000 components
// of about 1 KB, beside appending them and beside reading them (ratio = the
// share of each the check takes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/crc32c.h"
#include "engine/workspace/file_ties.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(64) << 20;
// An array block of this many characters takes 1 KB with its header.
constexpr uint64_t SMALL_CHARACTERS = 1000;
constexpr uint64_t SMALL_BYTES = 1024;
constexpr int SMALL_COUNT = 10000;
constexpr uint64_t LARGE_BYTES = uint64_t(10) << 20;
constexpr int LARGE_COUNT = 100;
constexpr int CHECKED_COUNT = 100000;
constexpr uint64_t TINY_BYTES = 80;
constexpr int TINY_COUNT = 100000;

constexpr int GROWTH_APPENDS = 1000000;
constexpr int GROWTH_TIMED = 1000;

class ComponentSession : public TypingSession {
public:
    ComponentSession(uint64_t characters, uint64_t bytes, int count)
        : TypingSession(WORKSPACE_BYTES), bytes_(bytes), count_(count), piece_(bytes, 'a') {
        char pattern[] = "/tmp/kova-cfbench-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "/tmp";
        alloc_file_tables();
        check("D←" + std::to_string(characters) + "⍴'abcd'");
    }
    ~ComponentSession() { std::filesystem::remove_all(folder_); }

    void engine_append() {
        std::filesystem::remove(folder_ + "/engine.aqf");
        check("T←'" + folder_ + "/engine.aqf' ⎕FCREATE 0");
        check(":For I :In ⍳" + std::to_string(count_) + " ⋄ X←D ⎕FAPPEND T ⋄ :EndFor");
        check("X←⎕FUNTIE T");
    }
    void engine_read() {
        check("T←'" + folder_ + "/engine.aqf' ⎕FTIE 0");
        check(":For I :In ⍳" + std::to_string(count_) + " ⋄ X←⎕FREAD T I ⋄ :EndFor");
        check("X←⎕FUNTIE T");
    }
    // Appends `count` components of D to the open tie T; the seconds taken.
    double timed_appends(int count) {
        auto start = std::chrono::steady_clock::now();
        check(":For I :In ⍳" + std::to_string(count) + " ⋄ X←D ⎕FAPPEND T ⋄ :EndFor");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void create_shared(const std::string& name) {
        check("T←'" + folder_ + "/" + name + ".aqf' ⎕FCREATE 0 ⋄ X←⎕FUNTIE T ⋄ T←'" + folder_ + "/" + name +
              ".aqf' ⎕FSTIE 0");
    }
    void untie() { check("X←⎕FUNTIE T"); }

    void plain_append() {
        int fd = ::open((folder_ + "/plain").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
        for (int i = 0; i < count_; ++i) benchmark::DoNotOptimize(::write(fd, piece_.data(), bytes_));
        ::close(fd);
    }
    // The checks of `count` components: a write computes one of each array,
    // a read one more.
    void checks() {
        uint32_t crc = 0;
        for (int i = 0; i < count_; ++i) crc ^= crc32c(0, piece_.data(), bytes_);
        benchmark::DoNotOptimize(crc);
    }
    void plain_read() {
        int fd = ::open((folder_ + "/plain").c_str(), O_RDONLY);
        for (int i = 0; i < count_; ++i) benchmark::DoNotOptimize(::read(fd, piece_.data(), bytes_));
        ::close(fd);
    }

private:
    void check(const std::string& line) {
        if (!type(line)) std::abort();
    }

    std::string folder_;
    uint64_t bytes_;
    int count_;
    std::vector<char> piece_;
};

// The session of a benchmark's argument: 0 components of about 1 KB, 1 of
// 10 MB, 2 of 80 bytes.
struct SessionSize {
    uint64_t characters;
    uint64_t bytes;
    int count;
};
constexpr SessionSize SESSION_SIZES[] = {
    {SMALL_CHARACTERS, SMALL_BYTES, SMALL_COUNT},
    {LARGE_BYTES, LARGE_BYTES, LARGE_COUNT},
    {TINY_BYTES, TINY_BYTES, TINY_COUNT},
};

// Every session size, timed by hand, three times.
void each_session_size(benchmark::internal::Benchmark* b) {
    b->DenseRange(0, int(std::size(SESSION_SIZES)) - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

void BM_ComponentAppendBesideWrite(benchmark::State& state) {
    const SessionSize& size = SESSION_SIZES[state.range(0)];
    ComponentSession session(size.characters, size.bytes, size.count);
    compare_with_plain(
        state, 0, [&] { session.engine_append(); }, [&] { session.plain_append(); });
}
BENCHMARK(BM_ComponentAppendBesideWrite)->Apply(each_session_size);

void BM_ComponentReadBesideRead(benchmark::State& state) {
    const SessionSize& size = SESSION_SIZES[state.range(0)];
    ComponentSession session(size.characters, size.bytes, size.count);
    session.engine_append();
    session.plain_append();
    compare_with_plain(
        state, 0, [&] { session.engine_read(); }, [&] { session.plain_read(); });
}
BENCHMARK(BM_ComponentReadBesideRead)->Apply(each_session_size);

void BM_ComponentChecksBesideAppends(benchmark::State& state) {
    ComponentSession session(SMALL_CHARACTERS, SMALL_BYTES, CHECKED_COUNT);
    compare_with_plain(
        state, 0, [&] { session.checks(); }, [&] { session.engine_append(); });
}
BENCHMARK(BM_ComponentChecksBesideAppends)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ComponentChecksBesideReads(benchmark::State& state) {
    ComponentSession session(SMALL_CHARACTERS, SMALL_BYTES, CHECKED_COUNT);
    session.engine_append();
    compare_with_plain(
        state, 0, [&] { session.checks(); }, [&] { session.engine_read(); });
}
BENCHMARK(BM_ComponentChecksBesideReads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A shared tie, which locks the file and checks it for changes at every
// operation: the last 1,000 of 1,000,000 appends against the first 1,000.
void BM_ComponentAppendGrowth(benchmark::State& state) {
    ComponentSession session(1, 0, 0);
    for (auto _ : state) {
        session.create_shared("growth");
        double first = session.timed_appends(GROWTH_TIMED);
        session.timed_appends(GROWTH_APPENDS - 2 * GROWTH_TIMED);
        double last = session.timed_appends(GROWTH_TIMED);
        session.untie();
        state.SetIterationTime(last);
        state.counters["first_ms"] = first * 1000;
        state.counters["last_ms"] = last * 1000;
        state.counters["ratio"] = last / first;
    }
}
BENCHMARK(BM_ComponentAppendGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
