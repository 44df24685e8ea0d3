// Appending and reading components with ⎕FAPPEND and ⎕FREAD, each beside
// plain POSIX write and read of the same bytes (ratio = engine ÷ plain):
// 10,000 components of about 1 KB, and 100 components of 10 MB.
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

constexpr uint64_t WORKSPACE_BYTES = uint64_t(64) << 20;
// An array block of this many characters takes 1 KB with its header.
constexpr uint64_t SMALL_CHARACTERS = 1000;
constexpr uint64_t SMALL_BYTES = 1024;
constexpr int SMALL_COUNT = 10000;
constexpr uint64_t LARGE_BYTES = uint64_t(10) << 20;
constexpr int LARGE_COUNT = 100;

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
    void plain_append() {
        int fd = ::open((folder_ + "/plain").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
        for (int i = 0; i < count_; ++i) benchmark::DoNotOptimize(::write(fd, piece_.data(), bytes_));
        ::close(fd);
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

void BM_ComponentAppendBesideWrite(benchmark::State& state) {
    bool large = state.range(0) != 0;
    ComponentSession session(large ? LARGE_BYTES : SMALL_CHARACTERS, large ? LARGE_BYTES : SMALL_BYTES,
                             large ? LARGE_COUNT : SMALL_COUNT);
    compare_with_plain(
        state, 0, [&] { session.engine_append(); }, [&] { session.plain_append(); });
}
BENCHMARK(BM_ComponentAppendBesideWrite)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ComponentReadBesideRead(benchmark::State& state) {
    bool large = state.range(0) != 0;
    ComponentSession session(large ? LARGE_BYTES : SMALL_CHARACTERS, large ? LARGE_BYTES : SMALL_BYTES,
                             large ? LARGE_COUNT : SMALL_COUNT);
    session.engine_append();
    session.plain_append();
    compare_with_plain(
        state, 0, [&] { session.engine_read(); }, [&] { session.plain_read(); });
}
BENCHMARK(BM_ComponentReadBesideRead)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
