// Host services, logical units and library listings: time stamps, the
// delay across midnight on a replaced clock, the profiler's clocks, ⎕AI's
// values, host commands on this machine (output, overflow, interrupt,
// time-out), the unit table with units 1, 6 and 19, library folders and the
// LIB listing's layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_area.h"
#include "engine/server/host_services.h"
#include "engine/server/logical_units.h"
#include "engine/server/remote_files.h"
#include "workspace_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Source text here is UTF-8, while the engine works on one-byte APL codes, so strings pass through
// here on the way in and through utf8() on the way out.
std::vector<uint8_t> apl(const std::string& utf8) { return utf8_to_apl(utf8); }

std::string utf8(const std::vector<uint8_t>& text) { return apl_to_utf8(text.data(), text.size()); }

// ------------------------------------------------------------ time stamps

TEST(HostClocksTest, TimeStampsOfTheLocalClock) {
    struct Case {
        LocalClockReading reading;
        uint32_t time_of_day;
        uint32_t date;
    };
    // The time of day is in milliseconds since midnight: 14 × 3600000 + 5 × 60000 + 9 × 1000 + 250
    // = 50709250. The date is month × 10000 + day × 100 + the year's last two digits, so 11
    // December 2026 gives 121126. As a number it loses leading zeros: 1 January 2000 is 10100, not
    // 010100.
    const Case cases[] = {
        {{2026, 12, 11, 14, 5, 9, 250}, 50709250, 121126},
        {{2000, 1, 1, 0, 0, 0, 0}, 0, 10100},
        {{2099, 2, 28, 23, 59, 59, 999}, 86399999, 22899},
    };
    for (const Case& c : cases) {
        LocalTimeStamp stamp = time_stamp_of(c.reading);
        EXPECT_EQ(stamp.time_of_day, c.time_of_day);
        EXPECT_EQ(stamp.date, c.date);
    }
}

// A clock that only moves when a delay waits on it.
struct FakeClock {
    // Day of a fixed December 2026. read_fake() has no month end, so a test must start early
    // enough that the midnights it crosses stay within the month.
    uint64_t day = 11;
    uint64_t milliseconds = 0;  // of the day
    // Total milliseconds passed to wait_fake(), counted apart from the time of day so that
    // midnight does not disturb it.
    uint64_t waited = 0;
    // Compared with waited, not with the time of day. The default is so large that no interrupt
    // comes.
    uint64_t interrupt_after = UINT64_MAX;
};
// Global because the two functions of a HostClock get no context argument through which they could
// reach a fixture member. SetUp() resets it for each fixture test.
FakeClock fake;

LocalClockReading read_fake() {
    LocalClockReading r;
    r.year = 2026;
    r.month = 12;
    r.day = int(fake.day);
    // Splits the milliseconds of the day into clock fields. For 45296789: 12 whole hours, 754
    // minutes % 60 = 34, 45296 seconds % 60 = 56, and 789 milliseconds left.
    uint64_t ms = fake.milliseconds;
    r.hour = int(ms / 3600000);
    r.minute = int(ms / 60000 % 60);
    r.second = int(ms / 1000 % 60);
    r.millisecond = int(ms % 1000);
    return r;
}

// An interrupt comes once the delay has waited long enough.
void wait_fake(uint32_t ms) {
    EXPECT_LE(ms, 100u) << "a delay waits at most 100 ms at a time";
    fake.waited += ms;
    // Only marks the attention as pending, as a front end would; acting on it is left to the delay
    // under test. There may be no current task, hence the second condition.
    if (fake.waited >= fake.interrupt_after && current_task()) current_task()->attention_pending = 1;
    fake.milliseconds += ms;
    // One subtraction is enough, because a wait of at most 100 ms can cross midnight only once.
    if (fake.milliseconds >= MILLISECONDS_PER_DAY) {
        fake.milliseconds -= MILLISECONDS_PER_DAY;
        ++fake.day;
    }
}

// Order matters: the reading function first, then the waiting one.
constexpr HostClock FAKE_CLOCK = {read_fake, wait_fake};

// A session task whose front end sends an attention at a given time.
class AttentionTask : public CollectingTask {
public:
    // The default time point means that no attention is due. Once the set time has passed this
    // stays true on each call, so a test that wants to go on must move attention_at as well as
    // clear attention_pending.
    bool check_attention() override { return attention_at != Clock::time_point{} && Clock::now() >= attention_at; }
    Clock::time_point attention_at{};
};

// Runs a workspace with a collecting session task and the fake clock in place. Only the engine's
// delay and local time use the fake clock; the host command tests measure their limits with the
// real steady clock.
class HostServicesTest : public WorkspaceTest {
protected:
    void SetUp() override {
        // The base class comes first: it makes the workspace that the session is then tied to.
        WorkspaceTest::SetUp();
        session.ws = ws;
        set_current_task(&session);
        // The clock is global, so time and interrupts left by an earlier test must be wiped before
        // it is installed.
        fake = FakeClock{};
        set_host_clock(&FAKE_CLOCK);
    }
    void TearDown() override {
        // The installed clock is global too; without this, later tests would go on with the fake
        // one.
        set_host_clock(nullptr);
        WorkspaceTest::TearDown();
    }

    // Takes the text written since the last call. Output is flushed first so that buffered
    // characters are not missed, then cleared so that a later check sees only its own text.
    std::string session_output() {
        flush_output();
        std::string text = session.output;
        session.output.clear();
        return text;
    }

    AttentionTask session;
};

TEST_F(HostServicesTest, LocalTimeComesFromTheHostClock) {
    fake.day = 24;
    // Given in the stamp's own unit, so the value must come back unchanged after read_fake()
    // splits it into fields and the engine joins them again.
    fake.milliseconds = 45296789;  // 12:34:56.789
    const LocalTimeStamp* stamp = read_local_time();
    EXPECT_EQ(stamp, &current_task_data().stamp) << "kept in the task data";
    EXPECT_EQ(stamp->time_of_day, 45296789u);
    EXPECT_EQ(stamp->date, 122426u);
    EXPECT_EQ(local_time_now(), 45296789u);
}

TEST_F(HostServicesTest, DelayStartedBeforeMidnightWaitsItsWholeLength) {
    struct Case {
        uint64_t start;
        int64_t delay;
    };
    const Case cases[] = {
        {86399000, 1500},   // 23:59:59.000: ends at 00:00:00.500 the next day
        {86399950, 100},    // crosses midnight within one wait
        {43200000, 250},
        {0, 0},
    };
    // Near midnight the time of day falls back to 0, so an elapsed time cannot be had by plain
    // subtraction. In the first case 86399000 + 1500 = 86400500, which is 500 on the next day; in
    // the second, 86399950 + 100 ends at 50.
    for (const Case& c : cases) {
        fake = FakeClock{};
        fake.milliseconds = c.start;
        // The returned time is the engine's own account; the fake clock's count below is
        // independent of it, so a delay that merely reports the right length is caught.
        EXPECT_EQ(wait_delay_interruptible(c.delay, ws), c.delay) << c.start;
        EXPECT_EQ(int64_t(fake.waited), c.delay) << "the delay really waited";
    }
}

TEST_F(HostServicesTest, InterruptEndsTheDelayWithTheTimeWaited) {
    // A first interrupt that the line only counts sets the interrupt flag
    // and returns; the delay then stops.
    task_area(ws).interrupt_enable = 1;
    // With this flag already set, the attention takes the path that sets SF_INTERRUPTED and
    // returns here.
    ws->state_flags |= SF_FIRST_INTERRUPT;
    fake.milliseconds = 1000;
    // The fake clock raises the attention once 300 ms have been waited, far short of the 5000
    // asked for, so the result must be the time waited and not the length of the delay.
    fake.interrupt_after = 300;
    int64_t waited = wait_delay_interruptible(5000, ws);
    EXPECT_EQ(waited, 300);
    EXPECT_TRUE(ws->state_flags & SF_INTERRUPTED);
    EXPECT_EQ(wait_delay_interruptible(5000, ws), 0) << "the flag is still set: no wait at all";
}

TEST(HostClocksTest, CalibrationFindsEveryClock) {
    std::unique_ptr<ClockRecord> record = create_clocks();
    ASSERT_NE(record, nullptr);
    // Clock 0 is the one selected after calibration; the loop below selects the others by hand.
    EXPECT_EQ(record->selected_clock, 0u);
    EXPECT_EQ(record->pairs[0].ns_per_unit, 1);
    EXPECT_EQ(record->pairs[1].ns_per_unit, 1);
    EXPECT_EQ(record->pairs[2].ns_per_unit, 100);
    EXPECT_EQ(record->pairs[3].ns_per_unit, 100);
    EXPECT_EQ(record->pairs[4].ns_per_unit, 1);
    EXPECT_EQ(record->pairs[4].resolution, 1);
    for (const ClockPair& pair : record->pairs) EXPECT_GT(pair.resolution, 0);
    // Checks each clock by writing its number into the record, since read_cpu_clock() goes by
    // selected_clock.
    for (uint32_t clock = 0; clock < CLOCK_COUNT; ++clock) {
        record->selected_clock = clock;
        int64_t first = read_cpu_clock(*record);
        // Volatile keeps the compiler from dropping the loop, which is there to use processor time
        // between the two readings.
        volatile uint64_t spin = 0;
        for (int i = 0; i < 2000000; ++i) spin = spin + uint64_t(i);
        EXPECT_GT(first, 0) << clock;
        // Equality is allowed because a coarse clock may not have advanced during the loop; it
        // just must not run backwards.
        EXPECT_GE(read_cpu_clock(*record), first) << clock;
    }
}

TEST(HostClocksTest, ProfileTotalsWithAndWithoutARecord) {
    TaskData data;
    // Neither this 9 nor the pair set below is a valid answer, so the checks show that the call
    // clears its outputs when the task has no record, rather than leaving them alone.
    uint32_t clock = 9;
    ClockPair pairs[CLOCK_COUNT];
    pairs[2] = {5, 5};
    EXPECT_EQ(profile_copy_totals(data, clock, pairs), 0);
    EXPECT_EQ(clock, 0u);
    for (const ClockPair& p : pairs) EXPECT_EQ(p.ns_per_unit, 0);
    EXPECT_EQ(profile_state(data), 0u);

    // With a record, the selected clock, the pairs and the state come from it. Distinct values (3,
    // 2 and 40000) keep one field from passing for another.
    data.clocks = std::make_unique<ClockRecord>();
    data.clocks->selected_clock = 3;
    data.clocks->state = 2;
    data.clocks->pairs[3] = {100, 40000};
    EXPECT_EQ(profile_copy_totals(data, clock, pairs), 0);
    EXPECT_EQ(clock, 3u);
    EXPECT_EQ(pairs[3].resolution, 40000);
    EXPECT_EQ(profile_state(data), 2u);
}

TEST_F(HostServicesTest, AccountInformation) {
    current_task_data().account_number = 4321;
    session.keying_time_ms = 1234;
    volatile uint64_t spin = 0;
    // Uses enough processor time for the count to rise above zero; volatile keeps the loop from
    // being removed.
    for (int i = 0; i < 20000000; ++i) spin = spin + uint64_t(i);
    int64_t info[ACCOUNT_INFO_COUNT];
    fill_account_info(info, ws);
    EXPECT_EQ(info[0], 4321);
    EXPECT_GT(info[1], 0) << "processor time";
    EXPECT_GE(info[2], 0) << "connect time";
    EXPECT_EQ(info[3], 1234);
    EXPECT_EQ(info[4], 700);
    // Elements 5 and 6 hold processor and connect time again. The first pair must be equal, while
    // the second connect time may be larger than the first.
    EXPECT_EQ(info[5], info[1]);
    EXPECT_GE(info[6], info[2]);

    make_account_info_vector(ws);
    // The same values as an APL array: an integer vector of seven elements on top of the stack.
    // Element 4 is compared because it is a fixed 700, whereas the times may differ between the
    // two calls.
    uint64_t b = top_item(ws).value;
    EXPECT_EQ(array_type(ws, b), TYPE_INT);
    EXPECT_EQ(array_rank(ws, b), 1u);
    EXPECT_EQ(array_shape(ws, b)[0], 7u);
    EXPECT_EQ(reinterpret_cast<int64_t*>(array_data(ws, b))[4], 700);
}

// ------------------------------------------------------------ host commands

int64_t run(const std::string& command, std::vector<uint8_t>& out, size_t size = 10000, uint32_t seconds = 20) {
    // The defaults leave room and time enough for short commands. A test of a limit passes its own
    // size, in characters, or seconds, the quiet time allowed.
    std::vector<uint8_t> text = apl(command);
    return host_command(text.data(), text.size(), &out, size, seconds);
}

TEST_F(HostServicesTest, CommandOutputIntoTheBuffer) {
    struct Case {
        const char* command;
        std::string expected;  // APL text, as UTF-8
    };
    // Line ends become a single CR between lines and the last one is dropped, so a buffer never
    // shows whether the command ended its last line. An empty line in the middle stays as two CRs
    // in a row.
    const Case cases[] = {
        {"printf 'a\\r\\nb\\r\\n'", "a\rb"},              // CR LF line ends
        {"printf 'a\\nb\\n'", "a\rb"},                    // LF line ends
        {"printf 'one\\n\\ntwo'", "one\r\rtwo"},          // an empty line is kept
        {"printf '\\342\\215\\264\\342\\215\\263'", "⍴⍳"},  // UTF-8 output
        {"echo err >&2", "err"},                          // standard error too
        {"cat", ""},                                      // input is at its end at once
        {"exit 3", ""},
        {"↓echo down", "down"},                           // the engine's machine
        {"↑echo up", "up"},                               // no front end: here too
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        int64_t n = run(c.command, out);
        EXPECT_EQ(utf8(out), c.expected) << c.command;
        // The result is the number of characters, not the command's exit status: "exit 3" gives 0,
        // as does a command that writes nothing.
        EXPECT_EQ(n, int64_t(out.size())) << c.command;
    }
}

TEST_F(HostServicesTest, OutputThatDoesNotFitEndsTheCommand) {
    std::vector<uint8_t> out;
    auto start = Clock::now();
    // Nine characters fit in a size of 10. The command then sleeps, so the one-second quiet limit
    // ends it and the nine characters still count as a normal result.
    EXPECT_EQ(run("printf 123456789; sleep 30", out, 10, 1), 9) << "size - 1 characters fit";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "the quiet limit ended it, not the output";
    start = Clock::now();
    // One character more is too long. The limit here is the default 20 seconds, so a return within
    // 5 shows that the overflow itself ended the command.
    EXPECT_EQ(run("printf 1234567890; sleep 30", out, 10), HOST_OUTPUT_TOO_LONG);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "terminated at once";
    // This command neither stops nor falls quiet, so the full buffer is what must end it.
    EXPECT_EQ(run("yes", out, 100000), HOST_OUTPUT_TOO_LONG);
}

TEST_F(HostServicesTest, AnAttentionTerminatesTheCommand) {
    // Both the sleep of 30 seconds and the quiet limit of 20 lie far beyond 5, so a quick return
    // can only be due to the attention.
    session.attention_at = Clock::now() + std::chrono::milliseconds(300);
    std::vector<uint8_t> out;
    auto start = Clock::now();
    EXPECT_EQ(run("echo before; sleep 30", out), HOST_INTERRUPTED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

    // A command that never stops writing to the session is stopped too.
    session.attention_pending = 0;
    // The old time has already passed and would interrupt the second command at once, so it is
    // moved along with the pending mark being cleared.
    session.attention_at = Clock::now() + std::chrono::milliseconds(300);
    std::vector<uint8_t> command = apl("while :; do echo y; done");
    start = Clock::now();
    // A null buffer sends output to the session, where there is no size to overrun. The steady
    // output also keeps the quiet limit from being reached.
    EXPECT_EQ(host_command(command.data(), command.size(), nullptr, 0, 20), HOST_INTERRUPTED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HostServicesTest, AQuietCommandIsEndedAfterItsTimeOut) {
    std::vector<uint8_t> out;
    auto start = Clock::now();
    // A time-out is not an error: the result is the count of what came before it, here the 5
    // characters of "early".
    EXPECT_EQ(run("echo early; sleep 30", out, 1000, 1), 5);
    EXPECT_EQ(utf8(out), "early");
    auto took = Clock::now() - start;
    // Slightly under the full second, to allow for rounding in the waits.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(5));
    start = Clock::now();
    EXPECT_EQ(run("sleep 30", out, 1000, 0), 0) << "a time-out of 0 ends it after the first wait";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    start = Clock::now();
    // The pauses of 0.25 seconds stay below the one-second limit. The count is 5: three digits and
    // the two CRs between them.
    EXPECT_EQ(run("for i in 1 2 3; do echo $i; sleep 0.25; done", out, 1000, 1), 5) << "output keeps it alive";
    EXPECT_EQ(utf8(out), "1\r2\r3");
}

TEST_F(HostServicesTest, CommandOutputToTheSession) {
    std::vector<uint8_t> command = apl("printf 'first\\nsecond\\n'");
    // With a null buffer the result is 0 for success, not a character count.
    EXPECT_EQ(host_command(command.data(), command.size(), nullptr, 0, 20), 0);
    EXPECT_EQ(session_output(), "first\rsecond\r");
    command = apl("printf 'no line end'");
    EXPECT_EQ(host_command(command.data(), command.size(), nullptr, 0, 20), 0);
    // Unlike text in a buffer, text for the session has its last line ended even when the command
    // left it open, so what follows starts on a new line.
    EXPECT_EQ(session_output(), "no line end\r");
}

TEST_F(HostServicesTest, QuadHostAnswers) {
    std::vector<uint8_t> out;
    // No command asks for the host's name. The bytes are APL codes in which 97 is A, so they read
    // as lower-case ASCII but convert to capitals.
    EXPECT_EQ(quad_host_result_text(nullptr, 0, out, 100, 20), 0u);
    EXPECT_EQ(std::string(out.begin(), out.end()), "windows") << "stored lower-case, shown in capitals";
    EXPECT_EQ(utf8(out), "WINDOWS");
    // The name has 7 characters and a size of 7 is too small: as with command output, only size -
    // 1 characters fit.
    EXPECT_EQ(quad_host_result_text(nullptr, 0, out, 7, 20), uint32_t(ERR_WS_FULL));
    std::vector<uint8_t> command = apl("echo 12");
    // "echo 12" has 7 characters. At size 15 the bound is 15 - 8 = 7, which is already too long;
    // at 16 the bound is 8 and the command runs.
    EXPECT_EQ(quad_host_result_text(command.data(), command.size(), out, 15, 20), uint32_t(ERR_LENGTH))
        << "a command of size - 8 characters";
    EXPECT_EQ(quad_host_result_text(command.data(), command.size(), out, 16, 20), 0u);
    EXPECT_EQ(utf8(out), "12");
    command = apl("printf %030d 0");
    // The 14 characters of this command pass the length check (25 - 8 = 17), but its 30 characters
    // of output do not fit, so the error is WS FULL instead of LENGTH.
    EXPECT_EQ(quad_host_result_text(command.data(), command.size(), out, 25, 20), uint32_t(ERR_WS_FULL))
        << "the output does not fit";
}

TEST_F(HostServicesTest, HostCommandLine) {
    EXPECT_EQ(host_command_output(nullptr, 0, 1000), 0u);
    EXPECT_EQ(session_output(), "IS WINDOWS\r");
    std::vector<uint8_t> command = apl("echo hello");
    // "echo hello" has 10 characters, and 10 + 8 = 18 is still too small while 19 is enough. The
    // margin matches the one for the result text, but here the error is WS FULL and is also
    // written to the session.
    EXPECT_EQ(host_command_output(command.data(), command.size(), 18), uint32_t(ERR_WS_FULL));
    EXPECT_EQ(session_output(), "WS FULL\r") << "and the command did not run";
    EXPECT_EQ(host_command_output(command.data(), command.size(), 19), 0u);
    EXPECT_EQ(session_output(), "hello\r");
}

// ------------------------------------------------------------ logical units

class LogicalUnitsTest : public HostServicesTest {
protected:
    // Builds a character vector on the stack and returns its block. alloc_array() gives the
    // address of the shape words, with the data right behind them; its second argument is 4 for
    // each dimension. The copy is skipped for an empty text, whose data pointer may be null.
    uint64_t push_chars(const std::vector<uint8_t>& text) {
        uint64_t* shape = alloc_array(int64_t(text.size()), 4, TYPE_CHAR, 0, ws);
        shape[0] = text.size();
        if (!text.empty()) std::memcpy(shape + 1, text.data(), text.size());
        top_item(ws).subtag = 0;
        return new_array_block(ws);
    }
    // The product of the shape must equal the number of values, which is not checked. An empty
    // shape makes a scalar, with the data starting where the shape would be.
    uint64_t push_ints(const std::vector<int64_t>& values, const std::vector<uint64_t>& shape) {
        uint64_t* sh = alloc_array(int64_t(values.size()), 4 * unsigned(shape.size()), TYPE_INT, 0, ws);
        for (size_t i = 0; i < shape.size(); ++i) sh[i] = shape[i];
        std::memcpy(sh + shape.size(), values.data(), 8 * values.size());
        top_item(ws).subtag = 0;
        return new_array_block(ws);
    }
    uint64_t push_bools(const std::vector<int>& bits, const std::vector<uint64_t>& shape) {
        uint64_t* sh = alloc_array(int64_t(bits.size()), 4 * unsigned(shape.size()), TYPE_BOOL, 0, ws);
        for (size_t i = 0; i < shape.size(); ++i) sh[i] = shape[i];
        auto* words = sh + shape.size();
        // Bits are stored in whole 64-bit words, which are cleared first so that the unused bits
        // of the last word are 0. For 121 bits that is (121 + 63) / 64 = 2 words.
        std::memset(words, 0, 8 * ((bits.size() + 63) / 64));
        for (size_t i = 0; i < bits.size(); ++i) set_bool_element(words, i, bits[i] != 0);
        top_item(ws).subtag = 0;
        return new_array_block(ws);
    }
    // A scalar has no shape words, so the value goes straight to the returned address.
    uint64_t push_float(double v) {
        uint64_t* sh = alloc_array(1, 0, TYPE_FLOAT, 0, ws);
        std::memcpy(sh, &v, 8);
        top_item(ws).subtag = 0;
        return new_array_block(ws);
    }

    // The result a read left on the stack.
    std::vector<uint8_t> result_chars() {
        uint64_t b = top_item(ws).value;
        EXPECT_EQ(array_type(ws, b), TYPE_CHAR);
        const uint8_t* d = array_data(ws, b);
        return std::vector<uint8_t>(d, d + array_element_count(ws, b));
    }
    int64_t result_int() {
        uint64_t b = top_item(ws).value;
        EXPECT_EQ(array_type(ws, b), TYPE_INT);
        EXPECT_EQ(array_element_count(ws, b), 1u);
        return *reinterpret_cast<int64_t*>(array_data(ws, b));
    }

    // Calls go through the unit table, as a unit number is its index. The call is passed by
    // reference because a unit answering UNIT_STATUS leaves the status in call.code, overwriting
    // the sub-code; a call is therefore built afresh for each use.
    int read(unsigned unit, UnitCall& call) { return LOGICAL_UNITS[unit].read(call, ws); }
    int write(unsigned unit, UnitCall& call) { return LOGICAL_UNITS[unit].write(call, ws); }

    // Runs one of unit 19's memory functions and returns its single integer. These go through
    // read() even when they allocate or free, as the answer comes back as a result on the stack.
    int64_t global(int64_t code, int64_t first = 0, int64_t second = 0) {
        UnitCall call{code, {first, second}, 0};
        EXPECT_EQ(read(19, call), UNIT_DONE) << code;
        return result_int();
    }
};

TEST_F(LogicalUnitsTest, UnitsThatServeNothingOrAreNotHere) {
    // These units answer with a status in the call, both ways, and raise no error.
    for (unsigned unit : {2u, 3u, 4u, 5u, 8u, 13u, 16u, 18u}) {
        UnitCall r{1, {}, 0};
        EXPECT_EQ(read(unit, r), UNIT_STATUS) << unit;
        EXPECT_EQ(r.code, UNIT_NOT_SERVED) << unit;
        UnitCall w{1, {}, push_chars(apl("x"))};
        EXPECT_EQ(write(unit, w), UNIT_STATUS) << unit;
        EXPECT_EQ(w.code, UNIT_NOT_SERVED) << unit;
    }
    // These raise NONCE ERROR instead of returning a status. Unit 7 is tried with code 24 because
    // it does serve 25, as checked below.
    for (unsigned unit : {7u, 9u, 10u, 11u, 12u, 14u, 17u, 21u}) {
        UnitCall r{unit == 7 ? 24 : 25, {}, 0};
        EXPECT_EQ(error_code_of([&] { read(unit, r); }), uint32_t(ERR_NONCE)) << unit;
        UnitCall w{1, {}, push_chars(apl("x"))};
        EXPECT_EQ(error_code_of([&] { write(unit, w); }), uint32_t(ERR_NONCE)) << unit;
    }
    // Unit 7, code 25: the text of the file error named by the first value.
    UnitCall text{25, {2, 0}, 0};
    EXPECT_EQ(read(7, text), UNIT_DONE);
    EXPECT_EQ(utf8(result_chars()), "No such file or directory");
    UnitCall w{1, {}, push_chars(apl("x"))};
    EXPECT_EQ(write(15, w), UNIT_STATUS);
    EXPECT_EQ(w.code, UNIT_NOT_SERVED);
}

TEST_F(LogicalUnitsTest, UnitOneStatusAndAccountNumber) {
    // Code 24 answers with four integers; code 23, which writes can use, is not served for
    // reading.
    UnitCall call{24, {}, 0};
    EXPECT_EQ(read(1, call), UNIT_DONE);
    uint64_t b = top_item(ws).value;
    ASSERT_EQ(array_element_count(ws, b), 4u);
    const auto* v = reinterpret_cast<const int64_t*>(array_data(ws, b));
    EXPECT_EQ(std::vector<int64_t>(v, v + 4), (std::vector<int64_t>{1000, 6000, 0, 6000}));
    call = UnitCall{23, {}, 0};
    EXPECT_EQ(read(1, call), UNIT_STATUS);
    EXPECT_EQ(call.code, UNIT_NOT_SERVED);

    // The user number the task started with stays: a value naming another
    // is refused with the status of UNAUTHORIZED FILE ACCESS.
    current_task_data().account_number = 77;
    struct Case {
        const char* what;
        // A function and not a block, so that the value is pushed on the stack when its case runs,
        // not while the table is being built.
        std::function<uint64_t()> value;
        uint32_t error;
        int64_t status;   // 0: done
    };
    // The kind and shape are checked before the number. One element of any rank shown is taken as
    // a number, even as a 1 1 1 array, and a single Boolean counts as 1. Two integers in a vector
    // give LENGTH but in a matrix DOMAIN; three Booleans give LENGTH but 121 give DOMAIN.
    const Case cases[] = {
        {"the same number", [&] { return push_ints({77}, {}); }, 0, 0},
        {"1 1 1 matrix", [&] { return push_ints({78}, {1, 1, 1}); }, 0, UNIT_REFUSED},
        {"another number", [&] { return push_ints({1000}, {}); }, 0, UNIT_REFUSED},
        {"two integers", [&] { return push_ints({1, 2}, {2}); }, ERR_LENGTH, 0},
        {"2 1 matrix", [&] { return push_ints({1, 2}, {2, 1}); }, ERR_DOMAIN, 0},
        {"one Boolean", [&] { return push_bools({1}, {1}); }, 0, UNIT_REFUSED},
        {"Boolean table", [&] { return push_bools({0, 1, 1}, {3}); }, ERR_LENGTH, 0},
        {"121 Booleans", [&] { return push_bools(std::vector<int>(121, 1), {121}); }, ERR_DOMAIN, 0},
        {"float", [&] { return push_float(2.5); }, ERR_DOMAIN, 0},
        {"characters", [&] { return push_chars(apl("a")); }, ERR_DOMAIN, 0},
    };
    for (const Case& c : cases) {
        UnitCall w{23, {}, c.value()};
        // An error leaves the lambda before the inner checks, and error_code_of() returns its
        // code. Without an error it returns 0, so the result and status are compared only for
        // cases that expect none.
        EXPECT_EQ(error_code_of([&] {
                      int r = write(1, w);
                      EXPECT_EQ(r, c.status == 0 ? UNIT_DONE : UNIT_STATUS) << c.what;
                      if (c.status != 0) {
                          EXPECT_EQ(w.code, c.status) << c.what;
                      }
                  }),
                  c.error)
            << c.what;
        // Checked after each case, since neither a refusal nor an error may have changed the
        // number.
        EXPECT_EQ(current_task_data().account_number, 77) << c.what;
    }
    UnitCall other{22, {}, push_ints({5}, {})};
    EXPECT_EQ(write(1, other), UNIT_STATUS);
    EXPECT_EQ(other.code, UNIT_NOT_SERVED);
}

TEST_F(LogicalUnitsTest, UnitSixKeepsUpTo1792Characters) {
    // Exactly at the limit, so this must be stored whole; one character more is refused further
    // down.
    std::vector<uint8_t> longest(UNIT6_TEXT_LIMIT, 97);
    UnitCall w{1, {}, push_chars(longest)};
    EXPECT_EQ(write(6, w), UNIT_DONE);
    UnitCall r{2, {}, 0};
    EXPECT_EQ(read(6, r), UNIT_DONE);
    EXPECT_EQ(result_chars().size(), UNIT6_TEXT_LIMIT);

    std::vector<uint8_t> too_long(UNIT6_TEXT_LIMIT + 1, 97);
    UnitCall w2{1, {}, push_chars(too_long)};
    EXPECT_EQ(error_code_of([&] { write(6, w2); }), uint32_t(ERR_NONCE));
    UnitCall w3{2, {}, push_chars(apl("abc"))};
    EXPECT_EQ(error_code_of([&] { write(6, w3); }), uint32_t(ERR_NONCE)) << "only sub-code 1 stores";
    UnitCall w4{1, {}, push_ints({1}, {1})};
    EXPECT_EQ(error_code_of([&] { write(6, w4); }), uint32_t(ERR_NONCE)) << "only characters";
    UnitCall r2{6, {}, 0};
    EXPECT_EQ(error_code_of([&] { read(6, r2); }), uint32_t(ERR_NONCE)) << "no sub-code above 5";
    // The refused values have 1793, 3 and 1 elements, so a write that had got through would show
    // in the length.
    UnitCall r3{0, {}, 0};
    EXPECT_EQ(read(6, r3), UNIT_DONE);
    EXPECT_EQ(result_chars().size(), UNIT6_TEXT_LIMIT) << "the refused writes changed nothing";
}

TEST_F(LogicalUnitsTest, UnitSixTranslations) {
    // APL codes: 97 is A, 72 is {, 123 is ∆, 5 a control code, 200 beyond
    // the legacy tables.
    const std::vector<uint8_t> text = {97, 72, 123, 5, 0, 127, 125, 200};
    UnitCall w{1, {}, push_chars(text)};
    ASSERT_EQ(write(6, w), UNIT_DONE);
    struct Case {
        int64_t sub_code;
        std::vector<uint8_t> expected;
    };
    // Sub-codes 0 and 5 translate alike, and so do 1 and 4. Both tables swap codes 72 and 123, but
    // control code 5 becomes a blank (32) in table B and 133 in table A. Code 200 passes through
    // both unchanged, while the host's characters turn it into 242. ∆ has no host character and
    // becomes a question mark.
    const Case cases[] = {
        {0, {97, 123, 72, 32, 128, 125, 125, 200}},  // table B
        {5, {97, 123, 72, 32, 128, 125, 125, 200}},
        {1, {97, 123, 72, 133, 128, 255, 127, 200}},  // table A
        {4, {97, 123, 72, 133, 128, 255, 127, 200}},
        {3, {'A', '{', '?', 5, ' ', '}', '?', 242}},  // the host's characters
    };
    for (const Case& c : cases) {
        UnitCall r{c.sub_code, {}, 0};
        EXPECT_EQ(read(6, r), UNIT_DONE);
        EXPECT_EQ(result_chars(), c.expected) << c.sub_code;
    }
    // Here the stored bytes are host characters, not APL codes, which is why they are not built
    // with apl(). Sub-code 2 translates in the opposite direction to 3.
    UnitCall w2{1, {}, push_chars({'A', 'z', '$'})};
    ASSERT_EQ(write(6, w2), UNIT_DONE);
    UnitCall r{2, {}, 0};
    EXPECT_EQ(read(6, r), UNIT_DONE);
    EXPECT_EQ(utf8(result_chars()), "Az$") << "host characters back to APL";
}

TEST_F(LogicalUnitsTest, UnitOneTableLeavesTheUnitSixText) {
    UnitCall w{1, {}, push_chars(apl("KEEP THIS TEXT"))};
    ASSERT_EQ(write(6, w), UNIT_DONE);
    UnitCall table{23, {}, push_bools({1}, {1})};
    // The outcome of this write does not matter; what counts is that the text held by unit 6
    // survives it.
    write(1, table);
    UnitCall r{0, {}, 0};
    ASSERT_EQ(read(6, r), UNIT_DONE);
    EXPECT_EQ(utf8(result_chars()), "KEEP THIS TEXT");
}

TEST_F(LogicalUnitsTest, GlobalMemoryStaysInsideItsOwnBlocks) {
    EXPECT_GT(global(8), 0) << "available memory";

    // Code 1 allocates 16 bytes and gives a handle; code 3 locks the block and gives its address.
    // Handles go with code 10 and addresses with code 9, and the two are not interchangeable.
    int64_t handle = global(1, 16);
    ASSERT_NE(handle, 0);
    int64_t address = global(3, handle);
    ASSERT_NE(address, 0);
    // Write through the locked address and read back through the handle.
    UnitCall w{9, {address + 4, 0}, push_chars(apl("DATA"))};
    ASSERT_EQ(write(19, w), UNIT_DONE);
    UnitCall r{10, {handle, 8}, 0};
    ASSERT_EQ(read(19, r), UNIT_DONE);
    // New memory is zero, hence the first four bytes. The rest is DATA in APL codes, with A at 97,
    // D at 97 + 3 and T at 97 + 19.
    EXPECT_EQ(result_chars(), (std::vector<uint8_t>{0, 0, 0, 0, 97 + 3, 97, 97 + 19, 97}));
    // Bytes 8 to 15: the range stops exactly at the block's end and is still allowed.
    UnitCall r2{9, {address + 8, 8}, 0};
    ASSERT_EQ(read(19, r2), UNIT_DONE);
    EXPECT_EQ(result_chars(), std::vector<uint8_t>(8, 0));
    // For a write through a handle the second value is an offset, while for a read it is a count.
    // Four bytes from 12 end at 16, which just fits.
    UnitCall w2{10, {handle, 12}, push_chars(apl("WXYZ"))};
    ASSERT_EQ(write(19, w2), UNIT_DONE);

    // Every call that names memory outside the block is refused.
    struct Bad {
        int64_t code;
        int64_t first;
        int64_t second;
        bool write;
    };
    const Bad bad[] = {
        {9, address, 17, false},         // past the end
        {9, address - 1, 2, false},      // before the start
        {9, address + 8, -1, false},     // negative count
        {9, 4096, 8, false},             // an address the unit never gave
        {9, handle, 1, false},           // a handle is not an address
        {10, handle, 17, false},
        {10, handle + 1000, 1, false},   // no such handle
        {9, address + 13, 0, true},      // four bytes from 13 pass the end
        {10, handle, 13, true},
        {10, handle, -1, true},
    };
    // Each range is judged by its end as well as its start: four bytes from offset 13 would reach
    // 17 in a block of 16. A refusal is a status, not an error, and the read cases pass 0 because
    // they have no value to write.
    for (const Bad& b : bad) {
        UnitCall call{b.code, {b.first, b.second}, b.write ? push_chars(apl("WXYZ")) : 0};
        EXPECT_EQ(b.write ? write(19, call) : read(19, call), UNIT_STATUS) << b.code << " " << b.first;
        EXPECT_EQ(call.code, UNIT_BAD_VALUE) << b.code << " " << b.first;
    }
    UnitCall numeric{9, {address, 0}, push_ints({1}, {1})};
    EXPECT_EQ(write(19, numeric), UNIT_STATUS);
    EXPECT_EQ(numeric.code, UNIT_BAD_VALUE) << "only characters are written";

    // Unlocked, the address is no longer valid; a locked block cannot move.
    EXPECT_EQ(global(5, handle, 64), 0) << "locked: not reallocated";
    EXPECT_EQ(global(4, handle), 0);
    UnitCall stale{9, {address, 1}, 0};
    EXPECT_EQ(read(19, stale), UNIT_STATUS);
    EXPECT_EQ(stale.code, UNIT_BAD_VALUE);
    // After the unlock with code 4 the same request succeeds and the handle stays the same, so
    // callers need not replace it.
    EXPECT_EQ(global(5, handle, 64), handle);
    UnitCall grown{10, {handle, 64}, 0};
    ASSERT_EQ(read(19, grown), UNIT_DONE);
    // The two earlier writes, at offsets 4 and 12, must still be there after growing from 16 to 64
    // bytes.
    std::vector<uint8_t> expected(64, 0);
    std::memcpy(expected.data() + 4, apl("DATA").data(), 4);
    std::memcpy(expected.data() + 12, apl("WXYZ").data(), 4);
    EXPECT_EQ(result_chars(), expected) << "contents kept, the rest zero";
    // Code 2 frees: 0 means done. The handle is unknown from then on, so freeing it again gives 1
    // and reading through it is refused.
    EXPECT_EQ(global(2, handle), 0);
    EXPECT_EQ(global(2, handle), 1) << "freed twice";
    UnitCall gone{10, {handle, 1}, 0};
    EXPECT_EQ(read(19, gone), UNIT_STATUS);

    // Fixed blocks are named by their address.
    int64_t fixed = global(6, 8);
    ASSERT_NE(fixed, 0);
    UnitCall wf{9, {fixed, 0}, push_chars(apl("12345678"))};
    EXPECT_EQ(write(19, wf), UNIT_DONE);
    EXPECT_EQ(global(3, fixed), fixed);
    EXPECT_EQ(global(7, fixed), 0);
    UnitCall freed{9, {fixed, 1}, 0};
    EXPECT_EQ(read(19, freed), UNIT_STATUS);
    EXPECT_EQ(global(1, -1), 0) << "no negative size";
    UnitCall other{11, {}, 0};
    EXPECT_EQ(read(19, other), UNIT_STATUS);
    EXPECT_EQ(other.code, UNIT_NOT_SERVED);
}

// ------------------------------------------------------------ library listing

class LibraryTest : public HostServicesTest {
protected:
    void SetUp() override {
        HostServicesTest::SetUp();
        // The process number keeps test runs going on at the same time out of each other's
        // folders. The folder is emptied first in case an earlier process with the same number
        // left one behind.
        folder = std::filesystem::temp_directory_path() / ("kova_lib_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        session.print_width = 80;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        HostServicesTest::TearDown();
    }
    void make_file(const std::string& name) { std::ofstream(folder / name) << "x"; }
    // The flag is the APL code of the filter character, with 0 for no filter. The listing must
    // succeed, so a missing folder cannot be tested through this helper. CRs become LFs to make
    // the expected texts readable.
    std::string list(uint8_t flag = 0) {
        std::vector<uint8_t> f = apl(folder.string());
        EXPECT_EQ(list_workspace_library(f, flag), 0);
        std::string text = session_output();
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }

    std::filesystem::path folder;
};

TEST_F(LibraryTest, SortedListingInColumns) {
    // Besides five workspaces there are names that must not appear: another extension, an
    // extension with no name before it and, below, a folder. The extension itself may be in
    // capitals.
    for (const char* name : {"zeta.aws", "alpha.AWS", "twelve_chars.aws", "b.aws", "notes.txt", ".aws", "sub.aws"})
        make_file(name);
    std::filesystem::create_directory(folder / "dir.aws");
    // Columns are 12 wide, so alpha is followed by 7 blanks. A name that fills its column gets one
    // blank to keep it apart from the next, which shifts the rest of that line by one.
    EXPECT_EQ(list(), "alpha       b           sub         twelve_chars zeta\n")
        << "sorted; a 12-character name takes one blank; files only";
    EXPECT_EQ(list(unicode_to_apl('z')), "zeta\n") << "the filter";
    // Files exist but none match, and the line end is still written; a folder without files writes
    // nothing at all.
    EXPECT_EQ(list(unicode_to_apl('Z')), "\n") << "compared exactly: an empty listing";
}

TEST_F(LibraryTest, LinesBreakBeforeTheWidth) {
    // Six columns take 72 characters and a seventh would need 84, more than the width of 80.
    // Thirteen names thus give lines of 6, 6 and 1, and the last name on a line is not padded.
    for (int i = 0; i < 13; ++i) make_file("ws" + std::to_string(10 + i) + ".aws");
    std::string text = list();
    EXPECT_EQ(text,
              "ws10        ws11        ws12        ws13        ws14        ws15\n"
              "ws16        ws17        ws18        ws19        ws20        ws21\n"
              "ws22\n")
        << "six 12-column names to a line of 80";
}

// The names of a listing, in the order written.
std::vector<std::string> names_of(const std::string& listing) {
    std::vector<std::string> names;
    std::string name;
    // The added blank ends the last name, so it needs no handling after the loop. Runs of blanks
    // yield no empty names. Names written without a blank between them would come out as one.
    for (char c : listing + " ") {
        if (c != ' ' && c != '\n') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

TEST_F(LibraryTest, ThreeHundredNamesSortedThreeHundredAndOneAsTheyCome) {
    // Made in a scattered order, so that no file system lists them sorted.
    for (int i = 0; i < 300; ++i) make_file("n" + std::to_string(1000 + i * 7 % 300) + ".aws");
    std::vector<std::string> sorted = names_of(list());
    EXPECT_EQ(sorted.size(), 300u);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));

    // The 301st name goes past the number that is sorted. It is exactly 12 characters long, to
    // show the spacing of an unsorted listing as well.
    make_file("a_twelve_chr.aws");
    std::string text = list();
    std::vector<std::string> unsorted;
    // names_of() cannot be used here because the long name may run into the one after it. The
    // search finds each name by its start "n1", which does not occur in the long name, and takes 5
    // characters.
    for (size_t at = text.find("n1"); at != std::string::npos; at = text.find("n1", at + 1))
        unsorted.push_back(text.substr(at, 5));
    EXPECT_EQ(unsorted.size(), 300u);
    EXPECT_FALSE(std::is_sorted(unsorted.begin(), unsorted.end()));
    // Unsorted, a 12-character name is followed by no blank.
    size_t at = text.find("a_twelve_chr");
    ASSERT_NE(at, std::string::npos);
    // The next character is the start of another name, or a line end if the long name came last on
    // its line.
    EXPECT_TRUE(text[at + 12] == 'n' || text[at + 12] == '\n') << "found " << int(text[at + 12]);
}

TEST_F(LibraryTest, EmptyAndMissingFolders) {
    EXPECT_EQ(list(), "") << "nothing to list, nothing written";
    std::vector<uint8_t> missing = apl((folder / "missing").string());
    // This call reports the failure through its result. The two calls together leave a single
    // message, which the check on the session's output relies on.
    EXPECT_EQ(list_workspace_library(missing, 0), LIST_FAILED);
    list_library(missing, 0);
    EXPECT_EQ(session_output(), "IO ERROR: No such file or directory\r");
}

TEST_F(LibraryTest, LibraryFoldersFromTheMountTable) {
    // A table of fixed-length rows, one for each library number, filled with blanks so that rows
    // not set here are empty.
    std::vector<uint8_t> table(MOUNT_TABLE_BYTES, 32);
    // Blanks around the path are dropped and a final slash is added. Row 4 covers the other forms:
    // a leading tab is dropped too, and a slash already there is not doubled.
    std::vector<uint8_t> row3 = apl("  /data/ws3 ");
    std::memcpy(table.data() + 3 * MOUNT_ROW_BYTES, row3.data(), row3.size());
    table[4 * MOUNT_ROW_BYTES] = 137;  // a tab
    std::vector<uint8_t> row4 = apl("/data/ws4/");
    std::memcpy(table.data() + 4 * MOUNT_ROW_BYTES + 1, row4.data(), row4.size());
    std::vector<uint8_t> copy(MOUNT_TABLE_BYTES);
    // One call does both jobs: it installs the given table and copies the table now in force to
    // the last argument.
    copy_mount_table(table.size(), table.data(), copy.data());
    EXPECT_EQ(copy, table);

    EXPECT_EQ(utf8(library_folder(3)), "/data/ws3/");
    EXPECT_EQ(utf8(library_folder(4)), "/data/ws4/");
    // A number that has no library folder in the table gives "~" and not the engine's folder.
    EXPECT_EQ(utf8(library_folder(99)), "~");
    std::string engine_folder = utf8(library_folder(12));
    // The arrow takes three bytes in UTF-8, hence the length of 3.
    EXPECT_EQ(engine_folder.substr(0, 3), "↓") << "the engine's own folder";
    EXPECT_EQ(utf8(library_folder(0)), engine_folder) << "an empty row";

    std::vector<uint8_t> untouched(MOUNT_TABLE_BYTES);
    copy_mount_table(0, nullptr, untouched.data());
    EXPECT_EQ(untouched, table) << "a count of 0 only reads";
}

TEST_F(LibraryTest, SidesOfNamesWithoutAFrontEnd) {
    struct Case {
        const char* name;
        const char* left;
    };
    const Case cases[] = {{"↑/a", "/a"}, {"↓/b", "/b"}, {"~", "~"}, {"/c", "/c"}};
    // The name is passed by reference and loses its leading arrow, so later code gets a plain
    // path. Without a front end even ↑ is not a client-side name; names without an arrow stay as
    // they are.
    for (const Case& c : cases) {
        std::vector<uint8_t> name = apl(c.name);
        EXPECT_FALSE(is_client_side_file_name(name)) << c.name;
        EXPECT_EQ(utf8(name), c.left) << c.name;
    }
}

}  // namespace
