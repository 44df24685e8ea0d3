// The programs' few other needs of the operating system, on POSIX: the
// local wall clock, the processor-time and performance clocks, the memory
// the machine has free and names for temporary files.
//
// Every clock answers false when its source fails, leaving its output
// untouched; nothing here keeps state.
#pragma once

#include <cstdint>
#include <string>

// The local date and time, to the millisecond.
struct LocalClockReading {
    int year = 0;    // e.g. 2026
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};
LocalClockReading read_local_clock();

// Processor time of the whole process and of the calling thread, in
// nanoseconds, and the resolution of those clocks in nanoseconds.
bool process_cpu_nanoseconds(int64_t& value);
bool thread_cpu_nanoseconds(int64_t& value);
bool cpu_clock_resolution(int64_t& nanoseconds);
// Kernel plus user time of the process, and user time of the calling
// thread, in units of 100 nanoseconds.
bool process_times_100ns(int64_t& value);
bool thread_user_time_100ns(int64_t& value);
// A monotonic counter and its ticks per second.
bool performance_counter(int64_t& value);
int64_t performance_frequency();

// Bytes of memory the machine could still give: free memory and free swap.
uint64_t available_memory_bytes();
// Bytes of memory the machine has in all (0 when that cannot be read).
uint64_t physical_memory_bytes();

// The full path of the running program (empty when it cannot be read).
std::string own_program_path();
// This program's own file, opened by that name also when the file has been
// renamed or removed since the program started.
inline constexpr const char* OWN_PROGRAM_FILE = "/proc/self/exe";

// The next temporary-file name of this process,
// "<temporary folder>APL<pid>_<ticks>.$<n>" with n counting from 0.
std::string next_temporary_file_name();
