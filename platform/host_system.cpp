// POSIX clocks, free memory and temporary-file names.
#include "platform/host_system.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <unistd.h>
#include <climits>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Turns POSIX clock, resource-usage and memory readings into plain integers and makes the
// program's path and temporary names. The nanosecond clocks go through read_clock, while the
// 100-nanosecond times come from getrusage through units_of. The calls need no set order, and a
// counter in next_temporary_file_name is the one value kept between them.
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
constexpr int64_t UNITS_PER_SECOND = 10000000;  // 100-nanosecond units
constexpr int64_t UNITS_PER_MICROSECOND = 10;
constexpr int64_t NANOSECONDS_PER_MILLISECOND = 1000000;
constexpr int FIRST_YEAR = 1900;
constexpr const char* TEMPORARY_FILE_STEM = "APL";
constexpr const char* TEMPORARY_FOLDER_DEFAULT = "/tmp/";

// The output is written only after the clock has answered, so a failed call leaves the caller's
// value alone. A reading of 2 s and 5 ns gives 2000000005.
bool read_clock(clockid_t clock, int64_t& value) {
    timespec t{};
    if (::clock_gettime(clock, &t) != 0) return false;
    value = int64_t(t.tv_sec) * NANOSECONDS_PER_SECOND + t.tv_nsec;
    return true;
}

// Widening to 64 bits comes before the multiplication; 1 s and 250000 microseconds give 12500000
// units.
int64_t units_of(const timeval& t) { return int64_t(t.tv_sec) * UNITS_PER_SECOND + int64_t(t.tv_usec) * UNITS_PER_MICROSECOND; }

}  // namespace

LocalClockReading read_local_clock() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    LocalClockReading r;
    // The C library counts years from 1900 and months from 0, so tm_year 126 with tm_mon 0 reads
    // as January 2026.
    r.year = local.tm_year + FIRST_YEAR;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;
    r.millisecond = int(now.tv_nsec / NANOSECONDS_PER_MILLISECOND);
    return r;
}

bool process_cpu_nanoseconds(int64_t& value) { return read_clock(CLOCK_PROCESS_CPUTIME_ID, value); }

bool thread_cpu_nanoseconds(int64_t& value) { return read_clock(CLOCK_THREAD_CPUTIME_ID, value); }

bool cpu_clock_resolution(int64_t& nanoseconds) {
    timespec t{};
    if (::clock_getres(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return false;
    nanoseconds = int64_t(t.tv_sec) * NANOSECONDS_PER_SECOND + t.tv_nsec;
    // A resolution of zero is answered as false, so after true the value can serve as a divisor.
    return nanoseconds > 0;
}

bool process_times_100ns(int64_t& value) {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return false;
    value = units_of(usage.ru_utime) + units_of(usage.ru_stime);
    return true;
}

bool thread_user_time_100ns(int64_t& value) {
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) return false;
    value = units_of(usage.ru_utime);
    return true;
}

bool performance_counter(int64_t& value) { return read_clock(CLOCK_MONOTONIC, value); }

// Must stay in step with read_clock, whose nanoseconds performance_counter hands out as ticks.
int64_t performance_frequency() { return NANOSECONDS_PER_SECOND; }

std::string own_program_path() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned count.
    ssize_t n = ::readlink(OWN_PROGRAM_FILE, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

uint64_t physical_memory_bytes() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    // The kernel counts memory in units of mem_unit bytes; the product is taken in 64 bits.
    return uint64_t(info.totalram) * info.mem_unit;
}

uint64_t available_memory_bytes() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    return (uint64_t(info.freeram) + uint64_t(info.freeswap)) * info.mem_unit;
}

std::string next_temporary_file_name() {
    // Atomic, so threads asking at the same moment still get different numbers.
    static std::atomic<int> counter{0};
    std::string folder;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
        folder = tmp;
        if (folder.back() != '/') folder += '/';
    } else {
        folder = TEMPORARY_FOLDER_DEFAULT;
    }
    auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    char tail[64];
    // Process 255 at tick 4096 gets "ff_1000.$0" on its first call. Only the low 32 bits of the
    // milliseconds are kept, and no file is created here.
    std::snprintf(tail, sizeof tail, "%x_%x.$%d", unsigned(::getpid()), unsigned(uint32_t(ticks.count())),
                  counter.fetch_add(1));
    return folder + TEMPORARY_FILE_STEM + tail;
}
