// Host services: what the interpreter needs of the operating system, as
// plain functions for the system functions and commands that use them.
// They own the task's clock record (the profiler's clocks), the local time
// and date stamps, the account information of ⎕AI, the interruptible delay
// of ⎕DL and the host commands of ⎕HOST and )HOST, which run on the
// engine's machine through a pipe or on the front end's machine by engine
// request 2024.
//
// Invariants:
// - One task runs in a process, so the task data record is the process's;
//   it is made on first use, after the session has started: the account
//   number of the start-up settings, the clock record, and the mount table
//   of the front end's library folders.  The session's start is the
//   process's start (a task process starts with its session).
// - Time of day comes from the host clock, which tests may replace; every
//   wait of a delay is made through the same clock, so a replaced clock
//   decides both what time it is and how time passes.
// - A host command's text goes to the shell only because running it is the
//   point; nothing else from the front end reaches a shell.
// - A host command is always reaped, whatever ends it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/apl_task.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/workspace.h"
#include "platform/host_system.h"

// The profiler's clocks: 0 processor time of the process, 1 of the thread
// (both in nanoseconds), 2 kernel and user time of the process, 3 user time
// of the thread (both in 100 ns units), 4 the performance counter.
inline constexpr unsigned CLOCK_COUNT = 5;

struct ClockRecord {
    uint32_t state = 0;                // the profiler's state word; 0 until it starts
    uint32_t profiler_words[2] = {0, 0};
    void* profile_data = nullptr;      // the profiler's collected data
    uint32_t profiler_word = 0;
    uint32_t selected_clock = 0;
    ClockPair pairs[CLOCK_COUNT];      // {0, 0}: the clock is not available
};

inline constexpr uint32_t MILLISECONDS_PER_DAY = 86400000;

// The mount table: the folders of libraries 0-9, one blank-padded row of
// APL text each.
inline constexpr size_t MOUNT_ROW_BYTES = 260;
inline constexpr size_t MOUNT_ROW_COUNT = 10;
inline constexpr size_t MOUNT_TABLE_BYTES = MOUNT_ROW_BYTES * MOUNT_ROW_COUNT;

// The per-task record of these services.
struct TaskData {
    LocalTimeStamp stamp;                                 // refreshed by read_local_time
    std::chrono::steady_clock::time_point session_start;
    int64_t account_number = 0;                           // ⎕AI's first element
    std::unique_ptr<ClockRecord> clocks;                  // null when it could not be made
    uint8_t mount_table[MOUNT_TABLE_BYTES];
};

TaskData& current_task_data();

// Clocks.
std::unique_ptr<ClockRecord> create_clocks();
void calibrate_clocks(ClockRecord& record);
// The selected clock's reading, 0 when its source fails.
int64_t read_cpu_clock(const ClockRecord& record);
// The profiler's state word of the task, 0 when there is no clock record.
uint32_t profile_state(const TaskData& data);
// The selected clock and the five pairs (clock 0 and zeros when there is no
// clock record).  Returns 0.
int profile_copy_totals(const TaskData& data, uint32_t& clock, ClockPair (&pairs)[CLOCK_COUNT]);

// The local clock and the waits of a delay.  `wait` may return early; it is
// never asked for more than 100 ms.
struct HostClock {
    LocalClockReading (*read)();
    void (*wait)(uint32_t milliseconds);
};
// Replaces the host clock (null: the system's own).
void set_host_clock(const HostClock* clock);

LocalTimeStamp time_stamp_of(const LocalClockReading& reading);
// The task data's stamp, refreshed from the local clock.
const LocalTimeStamp* read_local_time();
// The time of day in milliseconds.
uint32_t local_time_now();

// ⎕AI: account number, CPU time, connect time, keying time, 700, CPU time,
// connect time (milliseconds).
inline constexpr unsigned ACCOUNT_INFO_COUNT = 7;
inline constexpr int64_t ACCOUNT_INFO_MARK = 700;
void fill_account_info(int64_t (&info)[ACCOUNT_INFO_COUNT], Workspace* ws);
// Pushes ⎕AI's value as a new integer vector.
void make_account_info_vector(Workspace* ws);

// Waits `milliseconds` while polling for interrupts, across midnight;
// answers the milliseconds waited (less when an interrupt ended the wait,
// 0 when one was already there).
int64_t wait_delay_interruptible(int64_t milliseconds, Workspace* ws);

// Host commands.  Results are the output's length, or one of these.
inline constexpr int64_t HOST_OUTPUT_TOO_LONG = -4;
inline constexpr int64_t HOST_FAILED = -68;
inline constexpr int64_t HOST_INTERRUPTED = -120;

// Runs `command` (APL text): with ↑ first on the front end's machine, with
// ↓ first on the engine's, otherwise on the engine's when the task is
// local.  With a buffer the output goes into it (APL text, lines ended by
// carriage returns, at most `size` characters); without one it is shown in
// the session as it comes.  The command is ended when it has written
// nothing for `seconds`.
int64_t host_command(const uint8_t* command, size_t length, std::vector<uint8_t>* buffer, size_t size,
                     uint32_t seconds);
// The front end's machine: engine request 2024.
int64_t client_host_command(const uint8_t* command, size_t length, std::vector<uint8_t>* buffer, size_t size,
                            uint32_t seconds);
// )HOST: the output to the session; `buffer_size` is the room the command
// and its output may use.  0, or WS FULL's code when the command does not
// fit, or the positive code of a failure.
uint32_t host_command_output(const uint8_t* command, size_t length, size_t buffer_size);
// ⎕HOST: the output into `result`, at most `size` characters.  0 or the
// error code to raise.
uint32_t quad_host_result_text(const uint8_t* command, size_t length, std::vector<uint8_t>& result, size_t size,
                               uint32_t seconds);
