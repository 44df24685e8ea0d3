// Saving and loading workspaces of arrays, each beside a plain copy or
// read of the same file.
//
// A save also makes its file durable (written to a temporary, flushed to
// the disk and renamed over the old one), which `cp` does not.  A load is
// timed beside reading the file into memory already in use (ratio = load ÷
// read), with the page faults it takes and the memory it adds at its peak,
// as a multiple of the file.  And the check that a save writes after
// the image and a load verifies, computed over the same image in memory,
// beside the whole save (ratio = the share of the save it would take as a
// pass of its own; the save computes it as it writes), the
// load of a file with its check beside the load of the same image without
// one (plain_ms the latter), and the read of a load with the check
// computed in line or behind it beside the read alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/crc32c.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/workspace_files.h"
#include "engine/workspace/workspace_image.h"

namespace {

// A workspace to save and load: its memory and the lines that fill it.
struct Workload {
    uint64_t memory;
    std::vector<std::string> lines;
};

// 12.5 million integers and 1.25 million floats: 110 MB of arrays.
const Workload MIXED{uint64_t(256) << 20, {"A←12500000⍴⍳1000", "B←1250000⍴0.5"}};
// 100 MB of floats.
const Workload FLOATS{uint64_t(256) << 20, {"F←13107200⍴0.5"}};
// A million nested items of three integers each.
const Workload NESTED{uint64_t(256) << 20, {"N←1000000⍴⊂1 2 3"}};
// 1 GB of floats.
const Workload GIGABYTE{uint64_t(2560) << 20, {"G←134217728⍴0.5"}};

const Workload* const WORKLOADS[] = {&MIXED, &FLOATS, &NESTED};

class FileSession : public TypingSession {
public:
    explicit FileSession(const Workload& load) : TypingSession(load.memory) {
        char pattern[] = "/tmp/kova-wsbench-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "/tmp";
        for (const std::string& line : load.lines) type(line);
        type(")WSID " + path());
    }
    ~FileSession() { std::filesystem::remove_all(folder_); }

    std::string path() const { return folder_ + "/BIG"; }
    uint64_t file_bytes() const { return std::filesystem::file_size(path()); }
    // The check of the workspace's image in a pass of its own.
    uint32_t image_check() {
        return crc32c(crc32c(0, ws_base(ws_), ws_->heap_top), ws_ptr(ws_, ws_->stack_top),
                      ws_->stack_base - ws_->stack_top);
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
    void clear() { command(")CLEAR"); }

private:
    std::string folder_;
};

// Reads the whole file into a buffer that an earlier read already
// brought into memory: the time of the read alone.
class PlainReader {
public:
    explicit PlainReader(uint64_t bytes) : bytes_(bytes), buffer_(new uint8_t[bytes]) {
        std::fill_n(buffer_.get(), bytes, uint8_t(0));
    }
    void read(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY);
        uint64_t done = 0;
        while (fd >= 0 && done < bytes_) {
            ssize_t n = ::read(fd, buffer_.get() + done, bytes_ - done);
            if (n <= 0) break;
            done += uint64_t(n);
        }
        if (fd >= 0) ::close(fd);
        benchmark::DoNotOptimize(buffer_.get());
    }

private:
    uint64_t bytes_;
    std::unique_ptr<uint8_t[]> buffer_;
};

// The process's resident memory and its peak since the peak was last
// reset, in bytes.
struct Residence {
    uint64_t now = 0, peak = 0;
};
Residence residence() {
    Residence r;
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kb;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kb)
            r.now = kb << 10;
        else if (key == "VmHWM:" && status >> kb)
            r.peak = kb << 10;
    }
    return r;
}
void reset_peak_residence() { std::ofstream("/proc/self/clear_refs") << "5"; }

uint64_t minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_minflt);
}

// A load of the saved workspace over the same workspace beside a read of
// its file.
void BM_LoadBesideRead(benchmark::State& state) {
    FileSession session(*WORKLOADS[state.range(0)]);
    session.command(")SSAVE");
    uint64_t bytes = session.file_bytes();
    PlainReader reader(bytes);
    uint64_t faults = 0, added = 0;
    compare_with_plain(
        state, 0,
        [&] {
            reset_peak_residence();
            uint64_t before = residence().now, faults_before = minor_faults();
            session.command(")SLOAD " + session.path());
            faults += minor_faults() - faults_before;
            added = std::max(added, residence().peak - before);
        },
        [&] { reader.read(session.path()); });
    state.counters["MB"] = double(bytes) / (1 << 20);
    state.counters["faults"] = double(faults) / double(state.iterations());
    state.counters["peak_added"] = double(added) / double(bytes);
}
BENCHMARK(BM_LoadBesideRead)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A load into a clear workspace: the memory it adds at its peak is the
// whole of the memory the loaded workspace needs then.
void BM_LoadIntoClear(benchmark::State& state) {
    FileSession session(*WORKLOADS[state.range(0)]);
    session.command(")SSAVE");
    uint64_t bytes = session.file_bytes();
    PlainReader reader(bytes);
    uint64_t added = 0;
    compare_prepared_with_plain(
        state, 0,
        [&] {
            session.clear();
            return true;
        },
        [&] {
            reset_peak_residence();
            uint64_t before = residence().now;
            session.command(")SLOAD " + session.path());
            added = std::max(added, residence().peak - before);
        },
        [&] { reader.read(session.path()); });
    state.counters["peak_added"] = double(added) / double(bytes);
}
BENCHMARK(BM_LoadIntoClear)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveBesideCopy(benchmark::State& state) {
    FileSession session(MIXED);
    compare_with_plain(
        state, 0, [&] { session.command(")SSAVE"); },
        [&] { benchmark::DoNotOptimize(std::system(session.copy_command().c_str())); });
    state.counters["MB"] = double(session.file_bytes()) / (1 << 20);
}
BENCHMARK(BM_SaveBesideCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadBesideCopy(benchmark::State& state) {
    FileSession session(MIXED);
    session.command(")SSAVE");
    compare_with_plain(
        state, 0, [&] { session.command(")SLOAD " + session.path()); },
        [&] { benchmark::DoNotOptimize(std::system(session.copy_command().c_str())); });
}
BENCHMARK(BM_LoadBesideCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CheckBesideSave(benchmark::State& state) {
    FileSession session(GIGABYTE);
    session.command(")SSAVE");
    compare_with_plain(
        state, 0, [&] { benchmark::DoNotOptimize(session.image_check()); }, [&] { session.command(")SSAVE"); });
}
BENCHMARK(BM_CheckBesideSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The load of a file that ends in its check beside the load of the same
// image without one (as written before saves kept a check): ratio - 1 is
// what the file's check adds once the load has computed it, which it does
// for either file as it reads (BM_CheckBehindRead measures that part).  A
// load that follows another runs at a different speed from the one after
// it, so each iteration loads in the order checked, unchecked, unchecked,
// checked, after a load of each untimed.
void BM_CheckInLoad(benchmark::State& state) {
    FileSession session(GIGABYTE);
    session.command(")SSAVE");
    // Both files made the same way: the page cache holds a file copied
    // whole in larger pieces than one written by the save.
    std::string checked = session.path() + "C", unchecked = session.path() + "U";
    std::filesystem::copy_file(session.path(), checked);
    std::filesystem::copy_file(session.path(), unchecked);
    std::filesystem::resize_file(unchecked, session.file_bytes() - sizeof(ImageCheck));
    auto load = [&](const std::string& path) { return seconds_of([&] { session.command(")SLOAD " + path); }); };
    // The first loads of a process take its memory from the system.
    load(checked);
    load(unchecked);
    double with_check = 0, without_check = 0;
    for (auto _ : state) {
        double first = load(checked);
        without_check += load(unchecked) + load(unchecked);
        double last = load(checked);
        with_check += first + last;
        state.SetIterationTime((first + last) / 2);
    }
    state.counters["plain_ms"] = 1000 * without_check / 2 / double(state.iterations());
    state.counters["ratio"] = with_check / without_check;
}
BENCHMARK(BM_CheckInLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The loader computes the check as it reads whether or not the file turns
// out to end in one, so the load of either file above pays for it.  Here
// the read of the saved 1 GB file as the loader reads it (in its pieces,
// into memory already in use) with no check (plain_ms), with the check on
// the reader's thread as each piece arrives (inline_ratio) and with the
// check followed behind the read, on a second thread where the process
// may use one (behind_ratio), each ratio beside the plain read; the
// iteration time is the read with the check behind it.  Each iteration
// reads in the three ways in turn, starting with a different one.
void BM_CheckBehindRead(benchmark::State& state) {
    FileSession session(GIGABYTE);
    session.command(")SSAVE");
    const uint64_t bytes = session.file_bytes();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
    std::fill_n(buffer.get(), bytes, uint8_t(0));
    auto read = [&](const std::function<void(uint64_t)>& progress) {
        int fd = ::open(session.path().c_str(), O_RDONLY);
        for (uint64_t done = 0; fd >= 0 && done < bytes;) {
            ssize_t n = ::read(fd, buffer.get() + done, std::min(bytes - done, WORKSPACE_PIECE_BYTES));
            if (n <= 0) break;
            done += uint64_t(n);
            progress(done);
        }
        if (fd >= 0) ::close(fd);
    };
    auto plain = [&] { read([](uint64_t) {}); };
    auto in_line = [&] {
        ImageCheckSoFar so_far;
        read([&](uint64_t filled) { continue_image_check(so_far, buffer.get(), bytes, filled); });
        benchmark::DoNotOptimize(so_far.crc);
    };
    auto behind = [&] {
        ImageCheckRun run(buffer.get(), bytes);
        read([&](uint64_t filled) { advance_image_check(run, filled); });
        benchmark::DoNotOptimize(end_image_check(run).crc);
    };
    const std::function<void()> ways[] = {plain, in_line, behind};
    // The first read brings the file into the page cache.
    for (const std::function<void()>& way : ways) way();
    double times[3] = {};
    int first = 0;
    for (auto _ : state) {
        double iteration[3] = {};
        for (int k = 0; k < 3; ++k) {
            int way = (first + k) % 3;
            iteration[way] = seconds_of(ways[way]);
            times[way] += iteration[way];
        }
        first = (first + 1) % 3;
        state.SetIterationTime(iteration[2]);
    }
    state.counters["plain_ms"] = 1000 * times[0] / double(state.iterations());
    state.counters["inline_ratio"] = times[1] / times[0];
    state.counters["behind_ratio"] = times[2] / times[0];
}
BENCHMARK(BM_CheckBehindRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
