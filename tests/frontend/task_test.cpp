// The front end's task bound to a real engine (`kova64_server -port P`) on
// loopback, with a small dispatcher of engine requests standing in for the
// application's: captions, the request operations with their levels and
// fall-backs, a typed line and its output, attention, the end of the
// session and the teardown.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/core/task_remote.h"
#include "protocol_client.h"
#include "quiet_task.h"

namespace {

using kovawin::EngineLink;
using kovawin::APLTask;
using kovawin::APLTaskRemote;

// Runs APLTaskRemote against an interpreter, either a server process forked for the test or the
// library loaded into this process, and checks what comes back. A typed line goes through
// supply_input_line to the task's worker, which serve_engine_request keeps waiting at the prompt;
// the engine's output comes back through the same function into SessionLog, where the test thread
// waits on counters and flags. The service hooks and session_log are shared by the sessions of a
// test, so they are set before a task starts and cleared after the workers have finished. The
// tests at the end need no engine.
constexpr int WAIT_MS = 10000;
constexpr unsigned FOLDER_ITEMS = 13;
constexpr int32_t WIDTH_UNCHANGED = -1;
constexpr double WORKSPACE_BYTES = 4194304;

uint16_t free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, which makes bind pick an unused port; getsockname then reads its number,
    // and the socket is closed so that the engine can listen there.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

// True once something answers a status enquiry on the port.
bool answers_enquiry(uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    char greeting[6];
    // The six greeting bytes must arrive in full before ENQ goes out. The result is true once ENQ
    // has been sent; the answer to it is not read.
    if (up) up = ::recv(s, greeting, sizeof greeting, MSG_WAITALL) == 6 && ::send(s, "ENQ", 3, MSG_NOSIGNAL) == 3;
    ::close(s);
    return up;
}

// A listener of the real engine on a free loopback port.
class Engine {
public:
    // The child process becomes the server, or exits with 127 if the program cannot be executed.
    // The parent tries the port every 20 ms and returns when the server has greeted it or WAIT_MS
    // has passed.
    Engine() {
        port = free_port();
        std::string port_text = std::to_string(port);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(KOVA_SERVER_PROGRAM, KOVA_SERVER_PROGRAM, "-preferences", "/dev/null", "-port", port_text.c_str(),
                    nullptr);
            ::_exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!answers_enquiry(port) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Engine() { protocol::wait_or_kill(pid_, WAIT_MS); }
    uint16_t port = 0;

private:
    pid_t pid_ = -1;
};

// What the stand-in dispatcher saw, for the test thread to wait on.
struct SessionLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::string output;  // host text of every 2005
    int prompts = 0;     // 2004s answered
    int lines_sent = 0;  // 1004s answered
    // This flag and the next are shared by the sessions of a test, so a test that ends one session
    // and goes on must reset them, or a later wait would succeed on the old end.
    bool ended = false;
    bool torn_down = false;

    // The condition is checked under the mutex, so it may read the fields but must not call update
    // or wait itself. The result is false if it is still unmet after WAIT_MS.
    template <typename P>
    bool wait(P&& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [&] { return done(*this); });
    }
    template <typename F>
    void update(F&& f) {
        {
            std::lock_guard lock(mutex);
            f(*this);
        }
        changed.notify_all();
    }
};

// The hooks have no argument for the log, so they reach the running test's log through this
// pointer. They use it without a null check, so it has to stay set until the workers are done.
SessionLog* session_log = nullptr;

void reply_empty(EngineLink& link) {
    link.BeginReply();
    link.SendReply();
    link.EndReply();
}

void reply_int(EngineLink& link, int32_t value) {
    link.BeginReply();
    link.PutItem(ITEM_INT32, &value);
    link.SendReply();
    link.EndReply();
}

// The few engine requests a plain session brings, served as the
// application's dispatcher serves them.
void serve_engine_request(APLTask& base, uint8_t* message) {
    // The cast holds because the tests that install this dispatcher create only APLTaskRemote
    // objects.
    auto& task = static_cast<APLTaskRemote&>(base);
    EngineLink& link = task.Link();
    MessageHeader header = read_message_header(message);
    switch (header.code) {
    case ENG_GET_CLIENT_FOLDERS: {
        task.peer_is_64_bit = header.word_size == ENGINE_WORD_SIZE;
        link.BeginReply();
        for (unsigned i = 0; i < FOLDER_ITEMS; ++i) link.PutItem(ITEM_STRING, "");
        link.SendReply();
        link.EndReply();
        break;
    }
    case ENG_SESSION_OUTPUT: {
        std::string text = link.GetString(0);
        session_log->update([&](SessionLog& s) { s.output += text; });
        reply_int(link, WIDTH_UNCHANGED);
        break;
    }
    case ENG_READY_FOR_INPUT: {
        // The engine gets its reply before the wait begins; without it, it could not serve the
        // requests that other threads make at the prompt.
        reply_empty(link);
        // Set before the prompt is counted, so a test woken by the count finds the task awaiting
        // input.
        task.awaiting_input = true;
        session_log->update([](SessionLog& s) { ++s.prompts; });
        // A wake-up may be for an errand or for a typed line. As long as RunErrand reports that it
        // ran one, the worker waits again; when it returns false, the line is taken as ready.
        do task.WaitSignal();
        while (task.RunErrand());
        task.awaiting_input = false;
        // Taken and cleared, so the step mode goes with this one line and the next starts from 0.
        int32_t step = task.step_mode;
        task.step_mode = 0;
        task.line_handed_over();
        link.BeginRequest(REQ_INPUT_LINE);
        link.PutItem(ITEM_INT32, &step);
        link.PutItem(ITEM_STRING, task.input_line.c_str());
        link.Transact();
        link.Unlock();
        // Counted after Transact has returned, so a test that sees the count rise knows the engine
        // has taken the line.
        session_log->update([](SessionLog& s) { ++s.lines_sent; });
        break;
    }
    case ENG_SET_WORKSPACE_NAME: {
        const char* name = link.GetString(0);
        std::snprintf(task.task_name, sizeof task.task_name, "%s", name ? name : "");
        reply_empty(link);
        break;
    }
    case ENG_PRINT: reply_int(link, 0); break;
    // No debugger takes a stop: the engine shows its report.
    case ENG_REPORT_STOP: reply_int(link, STOP_HALT); break;
    case ENG_SESSION_ENDED:
        reply_empty(link);
        kovawin::RunOnGuiThread([&task] { task.CloseSession(); });
        // This update has to come before the throw below, which leaves the library's call and
        // skips whatever follows. With a separate engine process the function simply returns.
        session_log->update([](SessionLog& s) { s.ended = true; });
        if (link.IsInProcess()) throw kovawin::EndApl{};
        break;
    default: reply_empty(link); break;
    }
}

void note_teardown(APLTask&) {
    session_log->update([](SessionLog& s) { s.torn_down = true; });
}

class FrontEndTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // wants_engine is called here and not in a constructor, so a derived fixture's override
        // decides. The server has to be up before a task connects to its port.
        if (wants_engine()) engine.emplace();
        session_log = &log;
        kovawin::front_end_services.dispatch_engine_request = serve_engine_request;
        kovawin::front_end_services.tear_down_windows = note_teardown;
    }
    void TearDown() override {
        // A worker still running would need these hooks and the log, so a fixture that starts
        // sessions has to wait for its workers before it comes here.
        kovawin::front_end_services = {};
        session_log = nullptr;
    }

    // Waits for every worker thread to finish.
    static void wait_for_workers() {
        // wait(n) blocks while the count is still n; the loop then reads it again, so it ends only
        // at 0 however many threads finish in between.
        for (int n; (n = APLTask::running_threads.load()) != 0;) APLTask::running_threads.wait(n);
    }

    // A binding without a socket needs no engine process.
    virtual bool wants_engine() const { return true; }

    std::optional<Engine> engine;
    SessionLog log;
};

TEST_F(FrontEndTaskTest, CaptionsShowTheHostUnlessItIsLocalhost) {
    APLTaskRemote local("localhost", engine->port);
    APLTaskRemote remote("127.0.0.1", engine->port);
    EXPECT_TRUE(local.IsLocal());
    EXPECT_FALSE(remote.IsLocal()) << "the comparison is exact";
    struct Case {
        APLTaskRemote* task;
        bool peer_64;
        int number;
        const char* caption;
    } cases[] = {
        {&local, false, 1, "Kova Session 1"},
        {&local, true, 2, "Kova64 Session 2"},
        {&remote, false, 3, "Kova [127.0.0.1] Session 3"},
        {&remote, true, 4, "Kova64 [127.0.0.1] Session 4"},
    };
    for (const Case& c : cases) {
        c.task->peer_is_64_bit = c.peer_64;
        c.task->session_number = c.number;
        EXPECT_EQ(c.task->get_session_caption(), c.caption);
    }
    EXPECT_EQ(local.task_kind, kovawin::TASK_KIND_REMOTE);
    EXPECT_EQ(APLTask::FirstTask(), &local);
    EXPECT_EQ(local.next_task, &remote);
}

// Before the peer has sent anything its level is 0: operations whose codes
// need a higher level send nothing and answer their fall-backs.
TEST_F(FrontEndTaskTest, OperationsAPeerBelowTheirLevelLacksAnswerTheirFallBacks) {
    APLTaskRemote task("localhost", engine->port);
    ASSERT_EQ(task.Link().PeerLevel(), 0u);
    TaskResult<std::string> instance = task.get_instance_info(1);
    TaskResult<ChangeStamp> stamp = task.get_timestamp("F");
    ProfileTotals totals = task.get_profile_totals();
    // The answers are computed while the table is built; an optional counts as 1 when it holds a
    // value. The operations that would change something answer a non-zero code (68, 24 or 12), so
    // a caller can tell that nothing was done, while a query such as GetProfileStatus answers 0.
    struct Case {
        const char* operation;
        long answer;
        long fall_back;
    } cases[] = {
        {"IsEditable of offset 0", task.is_editable(0), 0},
        {"DescribeValue", task.describe_value("X", false).has_value(), 0},
        {"GetValueByIndex", task.get_value_by_index(1).has_value(), 0},
        {"CreateInstance", task.create_instance("I", "C"), 68},
        {"CreateClass", task.create_class("C", ""), 68},
        {"GetMemberValue", task.get_member_value("C", "M").has_value(), 0},
        {"GetVariable", task.get_variable("V", 1).has_value(), 0},
        {"GetMemberAttributes", task.get_member_attributes("X"), 0},
        {"SetMemberAttributes", task.set_member_attributes("X", 1), 24},
        {"SetClassParent", task.set_class_parent_by_name("C", "P"), 68},
        {"DeleteMember", task.delete_member("C", "M"), 68},
        {"GetInstanceInfo", instance.code, -1},
        {"GetTimestamp", stamp.code, 68},
        {"GetDefinitionInfo", task.get_definition_info("F", false).code, 68},
        {"GetWsSettings", task.get_ws_settings("IO").has_value(), 0},
        {"ListMembers", task.list_members(1).has_value(), 0},
        {"GetProfileStatus", task.get_profile_status(), 0},
        {"ProfileControl", task.control_profiler(1, 0), 12},
        {"GetProfileTotals", totals.selected_clock, 0},
        {"GetProfileEntry", task.get_profile_entry(0).has_value(), 0},
        {"PollREvents", task.poll_r_events(), 0},
    };
    for (const Case& k : cases) EXPECT_EQ(k.answer, k.fall_back) << k.operation;
    ObjectSerial serial = task.get_object_serial(1);
    EXPECT_EQ(serial.high, 0);
    EXPECT_EQ(serial.low, 0);
    EXPECT_EQ(stamp.value.time, 0);
    EXPECT_EQ(stamp.value.date, 0);
    EXPECT_TRUE(instance.value.empty());
    for (const ClockPair& p : totals.pairs) EXPECT_EQ(p.ns_per_unit + p.resolution, 0);
    EXPECT_EQ(task.get_profile_state().nodes, 0);
    task.set_retain_white_space(true);
    EXPECT_EQ(task.profiling_state, 1) << "ProfileControl keeps the action";
    EXPECT_EQ(task.Link().PeerLevel(), 0u) << "nothing was exchanged";
}

TEST(FrontEndLookupStampTest, StampsFollowTheDateRule) {
    // The date is written as month, day and two-digit year: 70625 is 7, 06, 25, giving 6 July
    // 2025. A year of 70 still belongs to the 2000s and 71 to the 1900s, which the rows 10170 and
    // 10171 pin down.
    struct Case {
        int kind;
        size_t length;
        // Milliseconds since midnight: 45296000 is 12 * 3600 + 34 * 60 + 56 seconds, or 12:34:56.
        // The odd 999 in 86399999 is dropped, and the stamp's last field stays 0.
        int32_t time;
        int32_t date;
        // A kind of -1, an empty text or a time of 0 gives a stamp of all zeros.
        kovawin::DefinitionStamp stamp;
    } cases[] = {
        {0, 3, 3723000, 10170, {2070, 1, 0, 1, 1, 2, 3, 0}},
        {0, 3, 3723000, 10171, {1971, 1, 0, 1, 1, 2, 3, 0}},
        {0, 3, 1000, 10100, {2000, 1, 0, 1, 0, 0, 1, 0}},
        {0, 3, 86399999, 123199, {1999, 12, 0, 31, 23, 59, 59, 0}},
        {0, 3, 45296000, 70625, {2025, 7, 0, 6, 12, 34, 56, 0}},
        {-1, 3, 1000, 10170, {}},
        {0, 0, 1000, 10170, {}},
        {0, 3, 0, 10170, {}},
    };
    for (const Case& c : cases) {
        DefinitionText text;
        text.kind = c.kind;
        text.text.assign(c.length, 'F');
        text.time = c.time;
        text.date = c.date;
        kovawin::DefinitionStamp s = kovawin::LookupStamp(text);
        EXPECT_EQ(std::memcmp(&s, &c.stamp, sizeof s), 0)
            << c.date << ": " << s.year << "-" << s.month << "-" << s.day << " " << s.hour << ":" << s.minute << ":"
            << s.second;
    }
}

}  // namespace

namespace {

// A line in the APL code, as the session window hands it to the task.
std::string apl_line(const std::string& utf8) {
    std::vector<uint8_t> apl = utf8_to_apl(utf8);
    return std::string(apl.begin(), apl.end());
}

// Host text as UTF-8, for comparing with what a session shows.
std::string shown(const std::string& host) {
    std::vector<uint8_t> apl = host_to_apl(host);
    return apl_to_utf8(apl.data(), apl.size());
}

// Each test starts at the first prompt of a live session, and TearDown ends that session if the
// test has not. The task is made with new and freed once its session has closed, so neither the
// fixture nor a test deletes it or uses it after that.
class FrontEndSessionTest : public FrontEndTaskTest {
protected:
    void SetUp() override {
        FrontEndTaskTest::SetUp();
        task = make_task();
        task->set_ws_size(WORKSPACE_BYTES);
        EXPECT_EQ(task->get_ws_size(), WORKSPACE_BYTES);
        task->Resume();
        ASSERT_TRUE(log.wait([](SessionLog& s) { return s.prompts == 1; })) << "the first prompt";
    }
    void TearDown() override {
        // A test that has typed )OFF itself must not have it typed again, as its task may already
        // be gone.
        if (!log.ended) type(")OFF");
        // Both flags are needed: ended comes from the engine's request, torn_down from the window
        // hook. The workers are waited for next, before the base class clears the hooks and the
        // log pointer they use.
        EXPECT_TRUE(log.wait([](SessionLog& s) { return s.ended && s.torn_down; }));
        wait_for_workers();
        EXPECT_EQ(APLTask::FirstTask(), nullptr) << "the task is unlinked and freed";
        FrontEndTaskTest::TearDown();
    }

    // Types a line (into `into`, the fixture's task when null) and gives the
    // output up to the next prompt, as UTF-8.
    std::string run(const std::string& utf8, APLTaskRemote* into = nullptr) {
        int prompts = 0;
        // The count is noted and the output cleared in one step before the line goes in; otherwise
        // a quick answer could be lost or its prompt already counted. The log is common to the
        // sessions, so no other session may reach a prompt while run waits.
        log.update([&](SessionLog& s) {
            prompts = s.prompts;
            s.output.clear();
        });
        (into ? into : task)->supply_input_line(apl_line(utf8).c_str());
        EXPECT_TRUE(log.wait([&](SessionLog& s) { return s.prompts > prompts; })) << utf8;
        std::lock_guard lock(log.mutex);
        return shown(log.output);
    }
    // Returns without waiting, for lines after which no prompt comes by itself, such as an endless
    // loop or )OFF.
    void type(const std::string& utf8) { task->supply_input_line(apl_line(utf8).c_str()); }

    virtual APLTaskRemote* make_task() { return connected(false); }
    APLTaskRemote* connected(bool started_here) {
        auto* made = new APLTaskRemote("localhost", engine->port);
        made->Connect(started_here);
        return made;
    }

    // An endless loop, typed and then interrupted by an attention while the
    // engine runs it: the report shows the function's line, as an error's
    // does, and a caret under it.
    void expect_attention_stops_a_running_loop() {
        run("⎕FX 'LOOP' ':While 1' ':EndWhile'");
        int prompts = 0, lines = 0;
        log.update([&](SessionLog& s) {
            prompts = s.prompts;
            lines = s.lines_sent;
            s.output.clear();
        });
        type("LOOP");
        // Waits until the engine has taken the line, so that the attention below meets the running
        // loop and not the prompt.
        ASSERT_TRUE(log.wait([&](SessionLog& s) { return s.lines_sent > lines; }));
        EXPECT_FALSE(task->IsAwaitingInput());
        EXPECT_EQ(task->get_state(), 0) << "no request while the engine runs";
        task->set_print_width(70);
        EXPECT_EQ(task->pending_print_width, 70) << "kept until the engine asks";
        task->set_attention(1);
        ASSERT_TRUE(log.wait([&](SessionLog& s) { return s.prompts > prompts; })) << "the loop was not interrupted";
        std::lock_guard lock(log.mutex);
        std::string report = shown(log.output);
        EXPECT_NE(report.find("INTERRUPT"), std::string::npos) << report;
        size_t line = report.find("LOOP[");
        ASSERT_NE(line, std::string::npos) << report;
        // Skips from the line with LOOP[ past its end to the start of the next. In "LOOP[1]\r  ^"
        // the line starts at 0 and ends at 7, so the next starts at 8; the first non-blank and the
        // caret are then both at 10, which shows that only blanks stand before the caret.
        size_t caret_line = report.find_first_not_of("\r\n", report.find_first_of("\r\n", line));
        EXPECT_EQ(report.find_first_not_of(' ', caret_line), report.find('^', caret_line)) << report;
    }

    // The first prompt came from a 64-bit engine; typed lines are answered.
    void expect_typed_lines_answered() {
        EXPECT_TRUE(task->IsAwaitingInput());
        EXPECT_TRUE(task->peer_is_64_bit);
        EXPECT_EQ(task->Link().PeerLevel(), PROTOCOL_LEVEL);
        // The output up to the next prompt is the result, a carriage return and the six blanks of
        // the prompt.
        EXPECT_EQ(run("1+1"), "2\r      ");
        EXPECT_EQ(run("⍳3"), "1 2 3\r      ") << "APL symbols travel in the APL code";
    }

    APLTaskRemote* task = nullptr;
};

TEST_F(FrontEndSessionTest, ATypedLineReachesTheEngineAndItsResultComesBack) {
    EXPECT_FALSE(task->OwnEngine()) << "an engine found on the port was not started here";
    expect_typed_lines_answered();
    EXPECT_EQ(run("'⍝←∆'"), "⍝←∆\r      ") << "and come back as host text";
}

TEST_F(FrontEndSessionTest, RequestsAreServedWhileTheEngineWaitsForALine) {
    run("X←2 3⍴⍳6");
    run("⎕FX 'R←F' 'R←1' 'R←2' 'R←3'");
    EXPECT_EQ(task->get_print_width(), 80);
    task->set_print_width(60);
    // The worker sends the width at the prompt, before the errand after it.
    std::binary_semaphore sent{0};
    task->PostErrand([&sent] { sent.release(); });
    ASSERT_TRUE(sent.try_acquire_for(std::chrono::seconds(30)));
    EXPECT_EQ(task->get_print_width(), 60) << "sent by the worker while the engine waits";
    EXPECT_EQ(task->get_index_origin(), 1);
    // A 0 here replaces the engine's answer, whose own origin is still 1; -1 turns that off again.
    task->chart_index_origin = 0;
    EXPECT_EQ(task->get_index_origin(), 0) << "a chart's origin without a request";
    task->chart_index_origin = -1;
    EXPECT_NE(task->get_state(), -1);
    EXPECT_TRUE(task->ws_not_clear());

    std::optional<ArrayCopy> plain = task->get_value_by_name_plain("X");
    ASSERT_TRUE(plain.has_value());
    const uint8_t* value = plain->data();
    EXPECT_EQ(load_le32(value + RECORD_TYPE), 0x80007u);
    EXPECT_EQ(load_le32(value + RECORD_SHAPE + 4), 3u);
    // X has two dimensions of four bytes each, so its elements begin 8 bytes after RECORD_SHAPE;
    // the sixth lies 4 * 5 bytes further on and is the last of 1 to 6.
    EXPECT_EQ(load_le32(value + RECORD_SHAPE + 8 + 4 * 5), 6u);
    TaskResult<ArrayCopy> copy = task->get_value_by_name("X");
    ASSERT_EQ(copy.code, 0);
    EXPECT_EQ(copy.value, *plain);
    TaskResult<ArrayCopy> nothing = task->get_value_by_name("NOTHING");
    EXPECT_TRUE(nothing.value.empty());
    EXPECT_NE(nothing.code, 0);

    uint32_t f = task->find_name("F");
    ASSERT_NE(f, 0u);
    EXPECT_EQ(task->get_item_name(f), apl_line("F")) << "names of the workspace are in the APL code";
    std::optional<std::string> header = task->get_item_text(f);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(shown(*header), "R←F") << "host text";

    DefinitionText text = task->lookup_name("F", false);
    EXPECT_NE(text.kind, -1);
    std::vector<uint8_t> apl(text.text.begin(), text.text.end());
    // rfind with position 0 tries only the start, so this checks that the text begins with the
    // header and the first line, separated by a carriage return.
    EXPECT_EQ(apl_to_utf8(apl.data(), apl.size()).rfind("R←F\rR←1", 0), 0u) << "the definition in the APL code";
    kovawin::DefinitionStamp stamp = kovawin::LookupStamp(text);
    EXPECT_GE(stamp.year, 2020);
    EXPECT_GE(stamp.month, 1);

    EXPECT_EQ(task->set_stop_line("F", 2, true), 0);
    EXPECT_EQ(task->set_stop_line("F", 3, true), 0);
    TaskResult<std::vector<int32_t>> lines = task->get_stop_lines("F", 10);
    EXPECT_EQ(lines.code, 0);
    EXPECT_EQ(lines.value, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(run("⎕STOP 'F'"), "2 3\r      ");
}

TEST_F(FrontEndSessionTest, AttentionStopsARunningLoop) { expect_attention_stops_a_running_loop(); }

// The worker may still be serving a prompt-time errand, with a request of
// its own to come, when a line is typed and at once interrupted: the
// interrupt must go with the line (which the interpreter then gives up),
// not with the errand's request, which would leave the loop running.
TEST_F(FrontEndSessionTest, AttentionBeforeTheLineIsHandedOverStopsIt) {
    run("⎕FX 'LOOP' ':While 1' ':EndWhile'");
    std::binary_semaphore entered{0}, hold{0};
    // The errand keeps the worker busy until hold is released, so both the line and the attention
    // are in place before it makes its own request and before the line is sent.
    task->PostErrand([&] {
        entered.release();
        hold.acquire();
        task->get_print_width();
    });
    ASSERT_TRUE(entered.try_acquire_for(std::chrono::seconds(30)));
    int prompts = 0;
    log.update([&](SessionLog& s) { prompts = s.prompts; });
    type("LOOP");
    task->set_attention(1);
    hold.release();
    ASSERT_TRUE(log.wait([&](SessionLog& s) { return s.prompts > prompts; })) << "the loop was not interrupted";
    EXPECT_EQ(run("1+1"), "2\r      ");
}

TEST_F(FrontEndSessionTest, AttentionWhileWaitingForALineIsOnlyKept) {
    // No line is running, so the attention just stays pending; it must not interrupt the line
    // typed next.
    task->set_attention(1);
    EXPECT_EQ(task->attention_pending, 1);
    EXPECT_EQ(run("1"), "1\r      ") << "the line is not lost";
}

TEST_F(FrontEndSessionTest, OffEndsTheSessionAndTearsItDown) {
    type(")OFF");
    EXPECT_TRUE(log.wait([](SessionLog& s) { return s.ended && s.torn_down; }));
}

// The same session on the real in-process interpreter library: the
// session runs inside the library on the task's thread, the engine's
// requests come through the callback, and )OFF leaves the library's call.
// The engine that the front end started: its task process's socket
// belongs to this user, so it is the front end's own.
class StartedEngineSessionTest : public FrontEndSessionTest {
protected:
    APLTaskRemote* make_task() override { return connected(true); }
};

TEST_F(StartedEngineSessionTest, AnEngineStartedHereAsThisUserIsTheFrontEndsOwn) {
    EXPECT_TRUE(task->OwnEngine());
    expect_typed_lines_answered();
}

class InProcessSessionTest : public FrontEndSessionTest {
protected:
    // The optional engine stays empty, so make_task below must not use its port.
    bool wants_engine() const override { return false; }
    APLTaskRemote* make_task() override {
        // Loaded before the task is made, so it is already in the process when the constructor
        // binds to the interpreter. It is not closed again.
        library = ::dlopen(KOVACORE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        EXPECT_NE(library, nullptr) << ::dlerror();
        // An empty host with port 0 selects the interpreter in this process; there is no
        // connection to make, so Connect is not called.
        auto* bound = new APLTaskRemote("", 0);
        EXPECT_TRUE(bound->Link().IsInProcess());
        return bound;
    }
    void* library = nullptr;
};

TEST_F(InProcessSessionTest, ATypedLineRunsInsideTheLibrary) {
    EXPECT_TRUE(task->OwnEngine()) << "the interpreter inside this process";
    expect_typed_lines_answered();
    run("⎕IO←0");
    EXPECT_EQ(task->get_index_origin(), 0) << "a request from another thread while the session waits";
}

TEST_F(InProcessSessionTest, AttentionStopsARunningLoop) { expect_attention_stops_a_running_loop(); }

// Each in-process task has its own interpreter: a second session beside
// the first keeps its own names, and the first runs on once it has ended.
TEST_F(InProcessSessionTest, ASecondSessionRunsBesideTheFirst) {
    auto* second = new APLTaskRemote("", 0);
    second->set_ws_size(WORKSPACE_BYTES);
    EXPECT_EQ(second->get_ws_size(), WORKSPACE_BYTES);
    second->Resume();
    ASSERT_TRUE(log.wait([](SessionLog& s) { return s.prompts == 2; })) << "the second session's prompt";
    run("A←'first'");
    run("A←'second'", second);
    EXPECT_EQ(run("A"), "first\r      ");
    EXPECT_EQ(run("A", second), "second\r      ");
    second->supply_input_line(apl_line(")OFF").c_str());
    ASSERT_TRUE(log.wait([](SessionLog& s) { return s.ended && s.torn_down; }));
    // Cleared for TearDown, which would otherwise take the first session for ended, not type )OFF,
    // and wait for a worker that is still at its prompt.
    log.update([](SessionLog& s) { s.ended = s.torn_down = false; });
    EXPECT_EQ(run("A"), "first\r      ");
}

// Three sessions taking turns: the same names hold each session's own
// values; an error in one and an interrupt in another leave the rest as
// they were.
TEST_F(InProcessSessionTest, ThreeSessionsKeepTheirOwnState) {
    std::vector<APLTaskRemote*> sessions{task};
    for (int n = 2; n <= 3; ++n) {
        auto* more = new APLTaskRemote("", 0);
        more->set_ws_size(WORKSPACE_BYTES);
        more->Resume();
        ASSERT_TRUE(log.wait([n](SessionLog& s) { return s.prompts == n; })) << "session " << n;
        sessions.push_back(more);
    }
    // Session i holds A as (i + 1) * 10 and F as A plus i + 1: 10 and 11, 20 and 22, 30 and 33,
    // the pairs expected further down.
    for (size_t i = 0; i < sessions.size(); ++i) {
        run("A←" + std::to_string(i + 1) + "×10", sessions[i]);
        run("⎕FX 'R←F' 'R←A+" + std::to_string(i + 1) + "'", sessions[i]);
    }
    EXPECT_NE(run("÷0", sessions[1]).find("DOMAIN ERROR"), std::string::npos);
    run("⎕FX 'LOOP' ':While 1' ':EndWhile'", sessions[2]);
    int prompts = 0, lines = 0;
    log.update([&](SessionLog& s) {
        prompts = s.prompts;
        lines = s.lines_sent;
        s.output.clear();
    });
    sessions[2]->supply_input_line(apl_line("LOOP").c_str());
    ASSERT_TRUE(log.wait([&](SessionLog& s) { return s.lines_sent > lines; }));
    sessions[2]->set_attention(1);
    ASSERT_TRUE(log.wait([&](SessionLog& s) { return s.prompts > prompts; })) << "the loop was not interrupted";
    {
        std::lock_guard lock(log.mutex);
        EXPECT_NE(shown(log.output).find("INTERRUPT"), std::string::npos) << shown(log.output);
    }
    EXPECT_EQ(run("A,F", sessions[0]), "10 11\r      ");
    EXPECT_EQ(run("A,F", sessions[1]), "20 22\r      ");
    EXPECT_EQ(run("A,F", sessions[2]), "30 33\r      ");
    EXPECT_NE(run("LOOP", sessions[0]).find("VALUE ERROR"), std::string::npos) << "defined in another session";
    // The first session is left open for TearDown. Each end is awaited and its flags reset before
    // the next )OFF, so that one session's end cannot pass for another's.
    for (size_t i = 1; i < sessions.size(); ++i) {
        sessions[i]->supply_input_line(apl_line(")OFF").c_str());
        ASSERT_TRUE(log.wait([](SessionLog& s) { return s.ended && s.torn_down; }));
        log.update([](SessionLog& s) { s.ended = s.torn_down = false; });
    }
    EXPECT_EQ(run("A", sessions[0]), "10\r      ");
}

}  // namespace

namespace {

std::string error_box_text;
void keep_error_box(const char* text) { error_box_text = text; }
bool a_shell_exists() { return true; }

TEST(FrontEndTaskObjectTest, ATaskJoinsTheListUntilItsSessionCloses) {
    QuietTask task;
    EXPECT_EQ(APLTask::FirstTask(), &task);
    EXPECT_TRUE(task.attention_armed);
    EXPECT_TRUE(task.first_prompt_pending);
    task.CloseSession();
    EXPECT_EQ(APLTask::FirstTask(), nullptr);
}

TEST(FrontEndTaskObjectTest, FatalErrorsBySeverity) {
    // EXPECT_EXIT runs the call in a child process, so the test itself goes on. With no
    // shell_exists hook set, even FATAL_CONTINUE ends the process.
    EXPECT_EXIT(kovawin::FatalError("no shell yet", kovawin::FATAL_CONTINUE), ::testing::ExitedWithCode(255), "")
        << "before any shell the process ends at once";
    kovawin::front_end_services.show_error_box = keep_error_box;
    kovawin::front_end_services.shell_exists = a_shell_exists;
    {
        QuietTask task;
        kovawin::FatalError("Cannot create window", kovawin::FATAL_CONTINUE);
        EXPECT_EQ(error_box_text, "Out of memory - Cannot create window");
        std::string thrown;
        try {
            // The exception carries the bare message; the "Out of memory - " prefix belongs to the
            // text of the box.
            kovawin::FatalError("Cannot create popup menu", kovawin::FATAL_THROW);
        } catch (const kovawin::FatalFailure& failure) {
            thrown = failure.what();
        }
        EXPECT_EQ(thrown, "Cannot create popup menu");
        EXPECT_EXIT(kovawin::FatalError("Cannot create APL shell", kovawin::FATAL_EXIT), ::testing::ExitedWithCode(255),
                    "");
        std::string long_text(700, 'x');
        kovawin::FatalError(long_text.c_str(), kovawin::FATAL_CONTINUE);
        EXPECT_EQ(error_box_text.size(), kovawin::FATAL_MESSAGE_LIMIT);
    }
    kovawin::front_end_services = {};
}

TEST(FrontEndTaskObjectTest, AMissingInProcessLibraryIsReportedAndThrown) {
    // RTLD_NOLOAD gives a handle only if the library is in the process already. That handle counts
    // as one more reference, hence the dlclose. With the library present the failure cannot be
    // brought about, so the test is skipped.
    if (void* loaded = ::dlopen(kovawin::IN_PROCESS_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(loaded);
        GTEST_SKIP() << "a stand-in library is loaded in this process";
    }
    kovawin::front_end_services.show_error_box = keep_error_box;
    bool thrown = false;
    try {
        APLTaskRemote task("", 0);
    } catch (const kovawin::EngineLibraryFailure&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(error_box_text, kovawin::NO_LIBRARY_TEXT);
    // A constructor that throws must leave no entry in the list, as the object it would point to
    // is gone.
    EXPECT_EQ(APLTask::FirstTask(), nullptr);
    kovawin::front_end_services = {};
}

}  // namespace
