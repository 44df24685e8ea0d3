// Clocks, time stamps, account information, the interruptible delay and
// host commands.
#include "engine/server/host_services.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "engine/core/interrupts.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/server/engine_requests.h"
#include "engine/server/remote_files.h"
#include "engine/server/request_dispatch.h"
#include "engine/server/session_io.h"
#include "engine/workspace/command_line.h"
#include "platform/host_process.h"

namespace {

// Clocks.
constexpr int64_t CPU_NS_PER_UNIT = 1;
constexpr int64_t TIMES_NS_PER_UNIT = 100;
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
// A clock read in calibration that has not moved after this long is taken
// as missing rather than waited for.
constexpr auto CALIBRATION_LIMIT = std::chrono::seconds(1);

using ClockSource = bool (*)(int64_t& value);
constexpr ClockSource CLOCK_SOURCES[CLOCK_COUNT] = {
    process_cpu_nanoseconds, thread_cpu_nanoseconds, process_times_100ns, thread_user_time_100ns,
    performance_counter,
};
constexpr unsigned FIRST_TIMES_CLOCK = 2;
constexpr unsigned PERFORMANCE_CLOCK = 4;

// Time.
constexpr uint32_t DATE_MONTH = 10000;
constexpr uint32_t DATE_DAY = 100;
constexpr int DATE_BASE_YEAR = 2000;
constexpr uint32_t LONGEST_WAIT_MS = 100;
constexpr int64_t UNITS_PER_MILLISECOND = 10000;  // 100 ns units

// Host commands.
constexpr char HOST_CR = '\r';
constexpr char HOST_LF = '\n';
constexpr int OUTPUT_POLL_MS = 200;
constexpr size_t OUTPUT_READ_BYTES = 1023;
// Reads of output per round of the runner, and after the command has ended
// (bounded too: something the command started may still be writing).
constexpr unsigned READS_PER_ROUND = 64;
constexpr unsigned READS_AFTER_END = 1024;
constexpr const char* SESSION_LINE_END = "\r\n";
// What the service answers for an empty command: the platform's name, in
// lower-case letters, which the APL character code shows as capitals.
constexpr std::string_view PLATFORM_TEXT = "windows";
constexpr std::string_view PLATFORM_REPORT = "is windows\r";
constexpr std::string_view NO_ROOM_REPORT = "ws full\r";
// Room a command leaves in its buffer.
constexpr size_t COMMAND_MARGIN = 8;
constexpr uint32_t COMMAND_LINE_SECONDS = 10000;
constexpr uint32_t LINK_TEXT_MARGIN = 4096;

const auto process_start = std::chrono::steady_clock::now();

void wait_system(uint32_t milliseconds) { wait_with_messages(int(milliseconds)); }

constexpr HostClock SYSTEM_CLOCK = {read_local_clock, wait_system};
// The task's clock: the system's, or a test's.
struct ClockChoice {
    const HostClock* clock = &SYSTEM_CLOCK;
};
const HostClock*& host_clock() { return task_part<ClockChoice>(PART_HOST_CLOCK).clock; }

// Each row of the mount table holds the front end's folder of that
// library, as far as it fits; without a front end the rows are blank.
void fill_mount_table(uint8_t (&table)[MOUNT_TABLE_BYTES]) {
    std::memset(table, APL_BLANK, MOUNT_TABLE_BYTES);
    APLTaskServer* server = server_task();
    if (!server) return;
    for (size_t row = 0; row < MOUNT_ROW_COUNT; ++row) {
        std::vector<uint8_t> folder = host_to_apl(server->client_folders.libraries[row]);
        size_t n = folder.size() < MOUNT_ROW_BYTES ? folder.size() : MOUNT_ROW_BYTES;
        std::copy_n(folder.begin(), n, table + row * MOUNT_ROW_BYTES);
    }
}

TaskData fresh_task_data() {
    TaskData data;
    data.session_start = process_start;
    data.account_number = engine_start_up.prefs.id;
    data.clocks = create_clocks();
    fill_mount_table(data.mount_table);
    return data;
}

// The task's data, made the first time it is asked for.
struct TaskDataPart {
    TaskData data = fresh_task_data();
};

// Reads a clock until its value changes; the change, or 0 when it does not
// change (or cannot be read) within the limit.
int64_t measured_tick(ClockSource source) {
    int64_t first = 0, next = 0;
    if (!source(first)) return 0;
    auto give_up = std::chrono::steady_clock::now() + CALIBRATION_LIMIT;
    do {
        if (!source(next)) return 0;
        if (next != first) return next - first;
    } while (std::chrono::steady_clock::now() < give_up);
    return 0;
}

bool attention_taken() {
    EngineTask* t = current_task();
    if (!t) return false;
    poll_attention();
    return t->attention_pending && t->attention_enabled;
}

void write_session_apl(std::string_view apl) { task_write_session_string(std::string(apl).c_str()); }

// How many leading bytes of `bytes` end on a whole UTF-8 character; the
// rest (at most three bytes) waits for the next read.
size_t complete_utf8_length(const std::string& bytes) {
    size_t n = bytes.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        auto c = uint8_t(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;        // a continuation byte
        size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return needed > back ? n - back : n;
    }
    return n;
}

// Where a running command's output goes: the caller's buffer (APL text,
// lines ended by carriage returns) or the session (host text as it comes).
struct CommandOutput {
    std::vector<uint8_t>* buffer = nullptr;
    size_t size = 0;
    std::string pending;               // the start of a character not yet read whole
    bool after_carriage_return = false;
    bool ended_line = false;           // the session output so far ends a line
    bool too_long = false;
};

// The buffer holds at most `size` - 1 characters.
void append_to_buffer(CommandOutput& out, const std::string& text) {
    std::vector<uint8_t> apl = utf8_to_apl(text);
    if (out.buffer->size() + apl.size() >= out.size) {
        out.too_long = true;
        return;
    }
    out.buffer->insert(out.buffer->end(), apl.begin(), apl.end());
}

// A line feed after a carriage return belongs to it; a line feed alone ends
// a line as a carriage return does.
void take_output(CommandOutput& out, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char c = data[i];
        if (c == '\0') continue;
        bool line_feed = c == HOST_LF;
        if (!(line_feed && out.after_carriage_return)) {
            if (out.buffer) out.pending += line_feed ? HOST_CR : c;
            else out.pending += c;
        }
        out.after_carriage_return = c == HOST_CR;
        out.ended_line = c == HOST_CR || line_feed;
    }
    size_t whole = complete_utf8_length(out.pending);
    if (whole == 0) return;
    std::string text = out.pending.substr(0, whole);
    out.pending.erase(0, whole);
    if (!out.buffer) {
        task_write_output_text(text.c_str());
        flush_output();
        return;
    }
    append_to_buffer(out, text);
}

// Reads the output that is waiting, at most `reads` pieces of it, so that a
// command that writes without pause still lets its runner look for an
// attention; false when a read failed.
bool read_waiting_output(HostProcess& process, CommandOutput& out, unsigned reads, bool& got_some) {
    char chunk[OUTPUT_READ_BYTES];
    for (unsigned i = 0; i < reads; ++i) {
        long n = read_host_output(process, chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        got_some = true;
        take_output(out, chunk, size_t(n));
        if (out.too_long) return true;
    }
    return true;
}

// Runs the command on this machine until it ends, overflows the buffer,
// is interrupted, or is quiet for longer than `seconds`.
int64_t engine_host_command(const std::string& command, CommandOutput& out, uint32_t seconds) {
    HostProcess process;
    if (!start_host_process(command, process)) return HOST_FAILED;
    int64_t result = 0;
    auto quiet_limit = std::chrono::seconds(seconds);
    auto last_output = std::chrono::steady_clock::now();
    for (;;) {
        bool ended = wait_host_process(process, OUTPUT_POLL_MS);
        bool got_some = false;
        if (!read_waiting_output(process, out, READS_PER_ROUND, got_some)) {
            result = HOST_FAILED;
            break;
        }
        if (out.too_long) {
            result = HOST_OUTPUT_TOO_LONG;
            break;
        }
        if (ended) break;
        auto now = std::chrono::steady_clock::now();
        if (got_some) last_output = now;
        if (attention_taken()) {
            result = HOST_INTERRUPTED;
            break;
        }
        if (now - last_output > quiet_limit) break;
    }
    terminate_host_process(process);
    if (result == 0) {
        bool got_some = false;
        if (!read_waiting_output(process, out, READS_AFTER_END, got_some)) result = HOST_FAILED;
        else if (out.too_long) result = HOST_OUTPUT_TOO_LONG;
    }
    close_host_process(process);
    return result;
}

// What is left of the output once the command has ended: the last
// incomplete character, the buffer's final carriage return, the session's
// line end.
int64_t finish_output(CommandOutput& out) {
    if (!out.pending.empty()) {
        std::string rest;
        rest.swap(out.pending);
        if (!out.buffer) task_write_output_text(rest.c_str());
        else append_to_buffer(out, rest);
        if (out.too_long) return HOST_OUTPUT_TOO_LONG;
    }
    if (out.buffer) {
        if (!out.buffer->empty() && out.buffer->back() == APL_CARRIAGE_RETURN) out.buffer->pop_back();
        return int64_t(out.buffer->size());
    }
    if (!out.ended_line) task_write_output_text(SESSION_LINE_END);
    flush_output();
    return 0;
}

// The front end's requests these services answer.  The mount table
// travels as its 2600 APL characters; a table the front end sends is host
// text and replaces as much of the table's start as it covers.
void serve_get_library_list(APLTaskServer& task) {
    char table[MOUNT_TABLE_BYTES + 1] = {};
    copy_mount_table(0, nullptr, reinterpret_cast<uint8_t*>(table));
    task.link.begin_reply(MOUNT_TABLE_BYTES + LINK_TEXT_MARGIN);
    task.link.put_item(ITEM_STRING, table);
    task.link.send_reply();
}

void serve_set_mount_table(APLTaskServer& task) {
    const char* text = task.link.get_string_item(0);
    std::vector<uint8_t> table = host_to_apl(text ? text : "");
    copy_mount_table(table.size(), table.data(), nullptr);
    reply_done(task);
}

void serve_get_profile_status(APLTaskServer& task) { reply_int(task, int32_t(profile_state(current_task_data()))); }

void serve_get_profile_totals(APLTaskServer& task) {
    uint32_t clock = 0;
    ClockPair pairs[CLOCK_COUNT];
    profile_copy_totals(current_task_data(), clock, pairs);
    auto selected = int32_t(clock);
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &selected);
    for (const ClockPair& pair : pairs) {
        task.link.put_item(ITEM_INT64, &pair.ns_per_unit);
        task.link.put_item(ITEM_INT64, &pair.resolution);
    }
    task.link.send_reply();
}

constexpr RequestRow HOST_SERVICE_ROWS[] = {
    {REQ_GET_LIBRARY_LIST, serve_get_library_list},
    {REQ_SET_MOUNT_TABLE, serve_set_mount_table},
    {REQ_GET_PROFILE_STATUS, serve_get_profile_status},
    {REQ_GET_PROFILE_TOTALS, serve_get_profile_totals},
};

}  // namespace

RequestFamily host_service_request_rows() { return HOST_SERVICE_ROWS; }

TaskData& current_task_data() { return task_part<TaskDataPart>(PART_HOST_SERVICES).data; }

std::unique_ptr<ClockRecord> create_clocks() {
    auto record = std::make_unique<ClockRecord>();
    calibrate_clocks(*record);
    for (unsigned clock = 0; clock < CLOCK_COUNT; ++clock) {
        if (record->pairs[clock].ns_per_unit != 0) {
            record->selected_clock = clock;
            break;
        }
    }
    return record;
}

void calibrate_clocks(ClockRecord& record) {
    int64_t value = 0;
    int64_t resolution = 0;
    bool cpu_resolution = cpu_clock_resolution(resolution);
    for (unsigned clock = 0; clock < FIRST_TIMES_CLOCK; ++clock) {
        if (cpu_resolution && CLOCK_SOURCES[clock](value)) record.pairs[clock] = {CPU_NS_PER_UNIT, resolution};
    }
    for (unsigned clock = FIRST_TIMES_CLOCK; clock < PERFORMANCE_CLOCK; ++clock) {
        if (int64_t tick = measured_tick(CLOCK_SOURCES[clock])) record.pairs[clock] = {TIMES_NS_PER_UNIT, tick};
    }
    int64_t frequency = performance_frequency();
    if (frequency > 0 && performance_counter(value))
        record.pairs[PERFORMANCE_CLOCK] = {NANOSECONDS_PER_SECOND / frequency, 1};
}

int64_t read_cpu_clock(const ClockRecord& record) {
    int64_t value = 0;
    if (record.selected_clock >= CLOCK_COUNT || !CLOCK_SOURCES[record.selected_clock](value)) return 0;
    return value;
}

uint32_t profile_state(const TaskData& data) { return data.clocks ? data.clocks->state : 0; }

int profile_copy_totals(const TaskData& data, uint32_t& clock, ClockPair (&pairs)[CLOCK_COUNT]) {
    clock = data.clocks ? data.clocks->selected_clock : 0;
    for (unsigned i = 0; i < CLOCK_COUNT; ++i) pairs[i] = data.clocks ? data.clocks->pairs[i] : ClockPair{};
    return 0;
}

void set_host_clock(const HostClock* clock) { host_clock() = clock ? clock : &SYSTEM_CLOCK; }

LocalTimeStamp time_stamp_of(const LocalClockReading& r) {
    LocalTimeStamp stamp;
    stamp.time_of_day = uint32_t(((r.hour * 60 + r.minute) * 60 + r.second) * 1000 + r.millisecond);
    stamp.date = uint32_t(r.month) * DATE_MONTH + uint32_t(r.day) * DATE_DAY + uint32_t(r.year - DATE_BASE_YEAR);
    return stamp;
}

const LocalTimeStamp* read_local_time() {
    TaskData& data = current_task_data();
    data.stamp = time_stamp_of(host_clock()->read());
    return &data.stamp;
}

uint32_t local_time_now() { return time_stamp_of(host_clock()->read()).time_of_day; }

void fill_account_info(int64_t (&info)[ACCOUNT_INFO_COUNT], Workspace*) {
    const TaskData& data = current_task_data();
    int64_t times = 0;
    process_times_100ns(times);
    auto cpu = int64_t(int32_t(uint32_t(times / UNITS_PER_MILLISECOND)));
    auto connect = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          data.session_start)
                       .count();
    info[0] = data.account_number;
    info[1] = cpu;
    info[2] = connect;
    info[3] = current_task() ? int64_t(current_task()->keying_time_ms) : 0;
    info[4] = ACCOUNT_INFO_MARK;
    info[5] = cpu;
    info[6] = connect;
}

void make_account_info_vector(Workspace* ws) {
    int64_t info[ACCOUNT_INFO_COUNT];
    fill_account_info(info, ws);
    uint64_t* shape = alloc_array(ACCOUNT_INFO_COUNT, 4, TYPE_INT, 0, ws);
    shape[0] = ACCOUNT_INFO_COUNT;
    auto* data = reinterpret_cast<int64_t*>(shape + 1);
    for (unsigned i = 0; i < ACCOUNT_INFO_COUNT; ++i) data[i] = info[i];
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

int64_t wait_delay_interruptible(int64_t milliseconds, Workspace* ws) {
    int64_t start = local_time_now();
    check_interrupt(ws);
    if (ws->state_flags & SF_INTERRUPTED) return 0;
    int64_t end = start + milliseconds;
    for (;;) {
        int64_t now = local_time_now();
        if (now < start) {
            // Midnight has passed: count the day that went by.
            if (end <= MILLISECONDS_PER_DAY) return 0;
            start -= MILLISECONDS_PER_DAY;
            end -= MILLISECONDS_PER_DAY;
        }
        int64_t elapsed = now - start;
        if (now >= end) return elapsed;
        int64_t remaining = end - now;
        host_clock()->wait(uint32_t(remaining < LONGEST_WAIT_MS ? remaining : LONGEST_WAIT_MS));
        check_interrupt(ws);
        if (ws->state_flags & SF_INTERRUPTED) {
            // The time waited includes this last wait.
            int64_t stopped = local_time_now();
            if (stopped < now) stopped += MILLISECONDS_PER_DAY;
            return elapsed + (stopped - now);
        }
    }
}

int64_t host_command(const uint8_t* command, size_t length, std::vector<uint8_t>* buffer, size_t size,
                     uint32_t seconds) {
    flush_output();
    APLTaskServer* server = server_task();
    bool on_front_end = server && !server->is_local;
    if (length > 0 && command[0] == APL_UP_ARROW) {
        on_front_end = server != nullptr;
        ++command;
        --length;
    } else if (length > 0 && command[0] == APL_DOWN_ARROW) {
        on_front_end = false;
        ++command;
        --length;
    }
    if (on_front_end) return client_host_command(command, length, buffer, size, seconds);

    CommandOutput out;
    out.buffer = buffer;
    out.size = size;
    if (buffer) buffer->clear();
    int64_t result = engine_host_command(apl_to_utf8(command, length), out, seconds);
    if (result < 0) {
        if (!buffer) flush_output();
        return result;
    }
    return finish_output(out);
}

// The front end answers the output's length (or a negative failure) and
// the output as APL text.
int64_t client_host_command(const uint8_t* command, size_t length, std::vector<uint8_t>* buffer, size_t size,
                            uint32_t seconds) {
    APLTaskServer* task = server_task();
    if (!task) return HOST_FAILED;
    std::string text(reinterpret_cast<const char*>(command), length);
    auto time_out = int32_t(seconds);
    begin_engine_request(*task, ENG_HOST_COMMAND, true, uint32_t(length) + LINK_TEXT_MARGIN);
    task->link.put_item(ITEM_STRING, text.c_str());
    task->link.put_item(ITEM_INT32, &time_out);
    exchange_engine_request(*task);
    int32_t count = task->link.get_int_item(0);
    if (count < 0) return count;
    const char* answer = task->link.get_string_item(1);
    std::string output = answer ? answer : "";
    if (buffer) {
        if (output.size() >= size) return HOST_OUTPUT_TOO_LONG;
        buffer->assign(output.begin(), output.end());
        return int64_t(output.size());
    }
    output += char(APL_CARRIAGE_RETURN);
    task_write_session_string(output.c_str());
    flush_output();
    return 0;
}

uint32_t host_command_output(const uint8_t* command, size_t length, size_t buffer_size) {
    if (length == 0) {
        write_session_apl(PLATFORM_REPORT);
        flush_output();
        return 0;
    }
    if (length + COMMAND_MARGIN >= buffer_size) {
        EngineTask* t = current_task();
        uint32_t kept = t ? t->state_flags : 0;
        if (t) t->state_flags |= TASK_STATE_BYPASS_CAPTURE;
        write_session_apl(NO_ROOM_REPORT);
        flush_output();
        if (t) t->state_flags = kept;
        return ERR_WS_FULL;
    }
    int64_t result = host_command(command, length, nullptr, 0, COMMAND_LINE_SECONDS);
    return result < 0 ? uint32_t(-result) : 0;
}

uint32_t quad_host_result_text(const uint8_t* command, size_t length, std::vector<uint8_t>& result, size_t size,
                               uint32_t seconds) {
    result.clear();
    if (length == 0) {
        if (size < PLATFORM_TEXT.size() + 1) return ERR_WS_FULL;
        result.assign(PLATFORM_TEXT.begin(), PLATFORM_TEXT.end());
        return 0;
    }
    if (size < COMMAND_MARGIN || length >= size - COMMAND_MARGIN) return ERR_LENGTH;
    int64_t got = host_command(command, length, &result, size, seconds);
    return got < 0 ? uint32_t(-got) : 0;
}
