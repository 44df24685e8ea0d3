// A task process's side of the protocol, run as a process of its own on one
// end of a socket pair, with the test client on the other: the requests it
// serves, the codes it refuses, big-endian senders, large requests, the
// start of the session, and the clean end of a task whose link fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/message_format.h"
#include "engine/runtime/errors.h"
#include "protocol_client.h"

namespace {

using protocol::Bytes;
using protocol::Message;
using protocol::ProtocolClient;

constexpr int EXIT_WAIT_MS = 10000;
constexpr int LINK_FAILED_STATUS = 1;

// A task side running in a child process, its client, and its standard
// output and error.
class TaskSide {
public:
    // With session_probe the child gets a second argument; without it the first nullptr already
    // ends the argument list.
    explicit TaskSide(bool session_probe = false) {
        int pair[2], out[2], err[2];
        // Every descriptor starts close-on-exec. In the child dup2 leaves the copies at 1 and 2
        // without the flag and fcntl clears it on pair[1], so just these survive exec. A surviving
        // pair[0] would hide the client's close from the task.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            throw protocol::ProtocolError("cannot make the task side's descriptors");
        // Only async-signal-safe calls between fork and exec: the test
        // process may have other threads.
        std::string socket = std::to_string(pair[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::fcntl(pair[1], F_SETFD, 0);
            ::execl(TASK_SIDE_PROGRAM, "kova_protocol_task_side", socket.c_str(), session_probe ? "session" : nullptr,
                    nullptr);
            ::_exit(127);
        }
        ::close(pair[1]);
        ::close(out[1]);
        ::close(err[1]);
        // The parent has closed its write ends by now, so reading out_ and err_ reaches end of
        // file once the child has ended.
        out_ = out[0];
        err_ = err[0];
        client = std::make_unique<ProtocolClient>(pair[0]);
    }
    ~TaskSide() {
        client.reset();
        if (pid_ > 0 && status_ == NOT_ENDED) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // The exit status once the process has ended by itself; -1 when a
    // signal ended it or it is still running after the wait (then it is
    // killed).
    int exit_status() {
        // A second call returns the recorded status, since a process can be waited for only once.
        if (status_ != NOT_ENDED) return status_;
        return status_ = protocol::wait_or_kill(pid_, EXIT_WAIT_MS);
    }
    std::string standard_output() { return drain(out_); }
    std::string standard_error() { return drain(err_); }

    std::unique_ptr<ProtocolClient> client;

private:
    static constexpr int NOT_ENDED = -2;

    // Reads to end of file, so it blocks while the child still holds the write end: call
    // exit_status first. The text is consumed, and a second call on the same pipe returns an empty
    // string.
    static std::string drain(int fd) {
        std::string text;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, size_t(n));
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int status_ = NOT_ENDED;
};

// A refusal carries its error in the header's value field and has no items and no body; code only
// labels a failed check.
void expect_nonce_reply(const Message& m, uint16_t code) {
    EXPECT_EQ(m.code, REPLY_VALUE) << code;
    EXPECT_EQ(m.value, uint32_t(ERR_NONCE)) << code;
    EXPECT_EQ(m.item_count, 0) << code;
    EXPECT_EQ(m.body_length, 0u) << code;
}

TEST(TaskProcessTest, WorkspaceSizeIsChosenOnce) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    Message before = c.request(REQ_GET_WS_SIZE);
    ASSERT_EQ(before.items.size(), 1u);
    EXPECT_EQ(before.items[0].kind, uint32_t(ITEM_FLOAT64));
    // Until a workspace size is accepted, the task reports -10000.
    EXPECT_EQ(before.items[0].as_float(), -10000.0);

    Message set = c.request(REQ_SET_WS_SIZE, {protocol::float_item(1000000)});
    EXPECT_EQ(set.code, REPLY_DONE);
    EXPECT_EQ(set.word_size, 8);
    EXPECT_EQ(set.level, 3);
    EXPECT_EQ(set.byte_order, 0);
    EXPECT_EQ(set.item_count, 0);
    EXPECT_EQ(c.request(REQ_GET_WS_SIZE).items[0].as_float(), 1000000.0);

    // The second size gets no check on its reply; that it had no effect shows in the next query,
    // which still gives 1000000.
    c.request(REQ_SET_WS_SIZE, {protocol::float_item(3000000)});
    EXPECT_EQ(c.request(REQ_GET_WS_SIZE).items[0].as_float(), 1000000.0) << "the memory is chosen once";
}

TEST(TaskProcessTest, SizesTooSmallOrNotSizesAllocateNothing) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    // One task takes all four sizes in turn, so none of them may leave a workspace behind for the
    // next query. NaN needs its own case because every ordered comparison with it is false, and a
    // plain "too small" test would let it through.
    for (double size : {51200.0, 0.0, -5.0, std::nan("")}) {
        c.request(REQ_SET_WS_SIZE, {protocol::float_item(size)});
        EXPECT_EQ(c.request(REQ_GET_WS_SIZE).items[0].as_float(), -10000.0) << size;
    }
}

TEST(TaskProcessTest, CodesNotServedAreAnsweredNonceError) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    // Each request carries an item, so the task must also consume the body of a code it does not
    // serve; otherwise the leftover bytes would be taken for the next header. The values 0 and
    // 65535 are the ends of the 16-bit range.
    for (uint16_t code : {uint16_t(0), uint16_t(999), uint16_t(1071), uint16_t(2004), uint16_t(3000), uint16_t(65535)})
        expect_nonce_reply(c.request(code, {protocol::int_item(1)}), code);
    EXPECT_EQ(c.request(REQ_GET_MAX_PATH).items[0].as_int(), 260) << "the link still serves";
}

TEST(TaskProcessTest, PrintWidthStateAndNop) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    EXPECT_EQ(c.request(REQ_GET_PRINT_WIDTH).items[0].as_int(), 80);
    c.request(REQ_SET_PRINT_WIDTH, {protocol::int_item(120)});
    EXPECT_EQ(c.request(REQ_GET_PRINT_WIDTH).items[0].as_int(), 120);
    // The refused width follows an accepted one, so the answer 120 tells "left alone" from "reset
    // to the initial 80".
    c.request(REQ_SET_PRINT_WIDTH, {protocol::int_item(5)});
    EXPECT_EQ(c.request(REQ_GET_PRINT_WIDTH).items[0].as_int(), 120) << "outside the session's range";
    EXPECT_EQ(c.request(REQ_GET_STATE).items[0].as_int(), 0) << "no workspace yet";
    Message nop = c.request(REQ_NOP);
    EXPECT_EQ(nop.code, REPLY_DONE);
    EXPECT_EQ(nop.item_count, 0);
}

TEST(TaskProcessTest, AttentionsAreNeverAnswered) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    c.send_attention();
    c.send_attention();
    // A reply to an attention would be read here in place of the NOP's and could look the same. It
    // would then shift later replies by one, which the check for 260 below would reveal.
    Message nop = c.request(REQ_NOP);
    EXPECT_EQ(nop.code, REPLY_DONE);
    EXPECT_FALSE(c.closed_by_peer(200));
    c.send_attention();
    EXPECT_EQ(c.request(REQ_GET_MAX_PATH).items[0].as_int(), 260) << "the next reply is the request's";
}

TEST(TaskProcessTest, ABigEndianSenderIsAnswered) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    // The message is encoded as usual and then converted whole. Reading back exactly 2097152 shows
    // that the float in the item was swapped as well as the header.
    c.send_bytes(protocol::to_big_endian(protocol::encode_message(REQ_SET_WS_SIZE, {protocol::float_item(2097152)})));
    EXPECT_EQ(c.receive().code, REPLY_DONE);
    c.send_bytes(protocol::to_big_endian(protocol::encode_message(REQ_GET_WS_SIZE, {})));
    Message reply = c.receive();
    EXPECT_EQ(reply.byte_order, 0) << "the engine always sends little-endian";
    EXPECT_EQ(reply.items[0].as_float(), 2097152.0);
}

TEST(TaskProcessTest, ARequestLargerThanTheBufferIsServed) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    // The size comes first and a three-million-byte item follows it; the request is served
    // although setting the size needs only the first item.
    Bytes request = protocol::encode_message(REQ_SET_WS_SIZE, {protocol::float_item(1048576), protocol::bytes_item(Bytes(3000000, 9))});
    // Sending this much can block until the task reads, so it runs beside the receive. The join
    // must come before the next request, which writes to the same connection.
    std::thread sender([&] { c.send_bytes(request); });
    Message reply = c.receive();
    sender.join();
    EXPECT_EQ(reply.code, REPLY_DONE);
    EXPECT_EQ(c.request(REQ_GET_WS_SIZE).items[0].as_float(), 1048576.0);
}

TEST(TaskProcessTest, AClientThatClosesEndsItsTask) {
    TaskSide task;
    task.client->request(REQ_NOP);
    task.client->close();
    // The status is taken before the error text, because standard_error reads until the ended
    // process has released its pipe.
    EXPECT_EQ(task.exit_status(), LINK_FAILED_STATUS);
    EXPECT_EQ(task.standard_error(), "KOVA Error: The front end closed the connection\r\n");
}

// Each damaged message ends its task cleanly: no reply, the connection
// closed, the fault on the console, status 1.
TEST(TaskProcessTest, MalformedMessagesEndTheTaskCleanly) {
    Bytes past = protocol::encode_message(REQ_NOP, {protocol::int_item(1)});
    // The header takes 32 bytes, and an item's size lies 4 bytes into the item. Setting its low
    // byte to 48 makes the single integer item claim more than the body holds.
    past[32 + 4] = 48;
    Bytes huge = protocol::encode_message(REQ_NOP, {});
    // Bytes 4 to 7 are the body length, low byte first, giving 0xFFFFFFF0. Adding the 32-byte
    // header in 32 bits would wrap to 16. No body follows, so the task must refuse on the header
    // alone instead of waiting for more.
    huge[4] = 0xF0;
    huge[5] = huge[6] = huge[7] = 0xFF;
    // Eight letters without a zero byte are encoded as plain bytes and then relabelled as a string
    // by overwriting the item's kind, its first field.
    Bytes unterminated = protocol::encode_message(REQ_NOP, {protocol::bytes_item(Bytes(8, 'a'))});
    unterminated[32] = ITEM_STRING;
    // The fault lies inside the array's own data, while the message is otherwise encoded normally,
    // so checking item sizes alone would not find it.
    Bytes bad_offsets = protocol::encode_message(
        REQ_NOP, {protocol::int_item(0), protocol::array_item({0, 0, 0, 0, 40, 0, 0, 0, 15, 0, 4, 0, 1, 0, 0, 0, 200, 0, 0, 0,
                                                               0, 0, 0, 0, 20, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0})});
    // The field fault is a fragment looked for anywhere in the console text; what names the case
    // when a check fails.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* fault;
    };
    std::vector<Case> cases = {
        {"item size past the body", past, "runs past the message body"},
        {"huge body length", huge, "larger than any message"},
        {"string without NUL", unterminated, "NUL"},
        {"bad nested offsets", bad_offsets, "element record"},
        {"attention with a body", protocol::encode_message(REQ_ATTENTION, {protocol::int_item(1)}),
         "attention with a body"},
    };
    for (const Case& k : cases) {
        // Each case needs a fresh task, since the message before it ended the last one.
        TaskSide task;
        task.client->send_bytes(k.bytes);
        EXPECT_TRUE(task.client->closed_by_peer(EXIT_WAIT_MS)) << k.what;
        EXPECT_EQ(task.exit_status(), LINK_FAILED_STATUS) << k.what;
        std::string console = task.standard_error();
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the text begins with this prefix.
        EXPECT_EQ(console.rfind("KOVA Error: ", 0), 0u) << k.what << ": " << console;
        EXPECT_NE(console.find(k.fault), std::string::npos) << k.what << ": " << console;
    }
}

// A request read whole but lacking an item its code requires, or holding
// one of another kind, is answered as an unserved code is, and the task
// serves on: the front end's fault must not end the session.
TEST(TaskProcessTest, RequestsWithMissingOrWrongItemsAreAnsweredNonceError) {
    TaskSide task;
    ProtocolClient& c = *task.client;
    struct Case {
        uint16_t code;
        std::vector<protocol::Item> items;
    };
    // Empty lists stand for missing items; the others have too few items or a wrong kind, such as
    // an integer where the workspace size needs a float, or the string "100" where the width needs
    // an integer.
    std::vector<Case> cases = {
        {REQ_SET_WS_SIZE, {}},
        {REQ_SET_WS_SIZE, {protocol::int_item(5)}},
        {REQ_SET_PRINT_WIDTH, {protocol::string_item("100")}},
        {REQ_GET_TEXT_BLOCK, {protocol::int_item(0), protocol::int_item(1)}},
        {REQ_LOOKUP_NAME, {protocol::int_item(1)}},
        {REQ_SET_STOP_LINE, {protocol::string_item("F"), protocol::int_item(1)}},
        {REQ_SET_EDIT_RESULT, {}},
        {REQ_ARRAY_TEXT_FORM, {protocol::int_item(1)}},
        {REQ_GET_VALUE_DISPLAY, {}},
        {REQ_SET_VALUE, {}},
        {REQ_SET_MEMBER_VALUE, {}},
        {REQ_CREATE_CLASS, {}},
        {REQ_SET_VALUE, {protocol::string_item("X"), protocol::int_item(1)}},
    };
    // All cases share one task, so a refusal that upset the link or the task would show in the 260
    // check right after it.
    for (const Case& k : cases) {
        expect_nonce_reply(c.request(k.code, k.items), k.code);
        EXPECT_EQ(c.request(REQ_GET_MAX_PATH).items.at(0).as_int(), 260) << k.code << ": the task still serves";
    }
    // A well-formed width still takes effect after the refusals: 100 differs from the initial 80.
    c.request(REQ_SET_PRINT_WIDTH, {protocol::int_item(100)});
    EXPECT_EQ(c.request(REQ_GET_PRINT_WIDTH).items.at(0).as_int(), 100);
}

TEST(TaskProcessTest, AHeaderCutShortEndsTheTaskWhenTheClientCloses) {
    TaskSide task;
    Bytes m = protocol::encode_message(REQ_NOP, {});
    // Only 20 of the header's 32 bytes are sent, so the task is still waiting for the other 12
    // when the connection closes.
    task.client->send_bytes(Bytes(m.begin(), m.begin() + 20));
    task.client->close();
    EXPECT_EQ(task.exit_status(), LINK_FAILED_STATUS);
}

// Request 1002 is answered first; then the engine asks for the front end's
// folders, and the interpreter starts in the workspace memory, clears it,
// shows its prompt and asks for its first line.
TEST(TaskProcessTest, StartingTheSessionRunsTheInterpreter) {
    TaskSide task(true);
    ProtocolClient& c = *task.client;
    // The size has to be set before the session starts, because the interpreter runs in that
    // memory.
    c.request(REQ_SET_WS_SIZE, {protocol::float_item(2000000)});
    Message reply = c.request(REQ_START_SESSION, {protocol::string_item(""), protocol::int_item(1)});
    EXPECT_EQ(reply.code, REPLY_DONE);
    EXPECT_EQ(reply.item_count, 0);
    Message folders = c.receive();
    EXPECT_EQ(folders.code, ENG_GET_CLIENT_FOLDERS);
    // Thirteen strings, as many as the transcript runner sends for its folders; here they are all
    // empty.
    std::vector<protocol::Item> answer(13, protocol::string_item(""));
    // This answers a request from the engine, so it is sent without waiting for a reply.
    c.send(REPLY_DONE, answer);
    // Status 0 comes from the probe, which exits at the first request for a line; that exit also
    // flushes standard output, so the text below is complete.
    EXPECT_EQ(task.exit_status(), 0);
    EXPECT_EQ(task.standard_output(), "CLEAR WS\n      <input requested>\n");
}

TEST(TaskProcessTest, StartingWithoutWorkspaceMemoryIsReported) {
    TaskSide task(true);
    ProtocolClient& c = *task.client;
    Message reply = c.request(REQ_START_SESSION, {protocol::absent_item(), protocol::int_item(0)});
    // The start is acknowledged before the memory is found missing, so the reply is still
    // REPLY_DONE and the failure shows only in the closed connection, the status and the console.
    EXPECT_EQ(reply.code, REPLY_DONE);
    EXPECT_TRUE(c.closed_by_peer(EXIT_WAIT_MS));
    EXPECT_EQ(task.exit_status(), 1);
    // Only the beginning is compared; more text may follow this line.
    EXPECT_EQ(task.standard_error().rfind("KOVA Error: Out of memory: Could not allocate memory for the workspace\r\n", 0), 0u);
    EXPECT_EQ(task.standard_output(), "");
}

}  // namespace
