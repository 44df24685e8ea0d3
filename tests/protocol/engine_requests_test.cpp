// The engine's requests for front-end services, each sent by a task of this
// process over one end of a socket pair, with the test client as the front
// end on the other: the items of each request, the reply items read back,
// the checks made before sending, pieces of large files, the waits for
// completion codes, and session output with its session actions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/server/engine_requests.h"
#include "engine/server/session_io.h"
#include "engine/workspace/workspace_files.h"
#include "protocol_client.h"

namespace {

using protocol::Bytes;
using protocol::Message;
using protocol::ProtocolClient;

// A true answer from nothing_sent() takes this whole time, because poll returns early only when
// something arrives. A request sent later than this would go unnoticed.
constexpr int NOTHING_SENT_WAIT_MS = 100;

// Meant for ASCII characters: one char is a whole UTF-8 sequence only there, so a character such
// as ∆ must go through utf8_to_apl as a string. The at(0) throws if the conversion gives nothing.
uint8_t apl(char c) { return utf8_to_apl(std::string(1, c)).at(0); }

// A server task of this process linked to the test client, made the
// current task.  The engine side runs on a thread of its own, so that the
// client can answer it.
class LinkedTask {
public:
    // One end of the pair becomes the task's link and the other the client's. The task is made
    // current on the test's own thread too, since some tests call request functions directly,
    // without start().
    LinkedTask() {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw protocol::ProtocolError("socketpair");
        task.link.socket = pair[0];
        client_socket_ = pair[1];
        client = std::make_unique<ProtocolClient>(pair[1]);
        set_current_task(&task);
    }
    // Destroying a std::thread that is still joinable ends the process, so a test that left before
    // finish() is joined here. After finish() the thread is no longer joinable and the join is
    // skipped.
    ~LinkedTask() {
        if (engine.joinable()) engine.join();
        set_current_task(nullptr);
    }

    // The work is copied into the thread, but the tests' lambdas capture their locals by
    // reference. Those locals must outlive the thread and may be read only after finish().
    void start(std::function<void()> work) {
        engine = std::thread([this, work] {
            // The thread serves the task, as the session's thread does.
            set_current_task(&task);
            // An exception that leaves a thread's function ends the whole process. A LinkFailure
            // is therefore kept as text, which finish() turns into an ordinary test failure.
            try {
                work();
            } catch (const LinkFailure& failure) {
                fault = failure.reason;
            }
        });
    }
    // The join also orders memory: what the work wrote into the test's variables can be read once
    // this returns. Each test calls it after answering the last request it expects.
    void finish() {
        engine.join();
        EXPECT_EQ(fault, "");
    }

    // True when nothing arrives within a short time.
    bool nothing_sent() {
        // poll gives 0 for a time-out, a positive number for data or a hang-up and -1 for an
        // error, so only real silence counts as true. The waiting bytes are left unread.
        pollfd p{client_socket_, POLLIN, 0};
        return ::poll(&p, 1, NOTHING_SENT_WAIT_MS) == 0;
    }

    APLTaskServer task;
    std::unique_ptr<ProtocolClient> client;
    std::thread engine;
    std::string fault;

private:
    // The same descriptor that the client was given, kept so that poll can watch it without going
    // through the client.
    int client_socket_ = -1;
};

// Blocks until the next message comes, so the calls also check the order of requests. The checks
// are EXPECTs because ASSERT cannot be used in a function that returns a value; the message is
// returned whatever they found.
Message expect(ProtocolClient& c, uint16_t code, size_t items) {
    Message m = c.receive();
    EXPECT_EQ(m.code, code);
    EXPECT_EQ(m.items.size(), items) << code;
    EXPECT_EQ(m.word_size, ENGINE_WORD_SIZE);
    return m;
}

TEST(EngineRequestsTest, TheTaskFlagIsSentOnlyWhenItChanges) {
    LinkedTask t;
    t.start([&] {
        // Three calls with 1, 1, 0 must give two requests, 1 and 0. Were the repeated 1 sent, the
        // second expect below would read 1 where it wants 0.
        t.task.set_task_flag(1);
        t.task.set_task_flag(1);
        t.task.set_task_flag(0);
    });
    EXPECT_EQ(expect(*t.client, ENG_SET_TASK_FLAG, 1).items[0].as_int(), 1);
    t.client->send(REPLY_DONE, {});
    EXPECT_EQ(expect(*t.client, ENG_SET_TASK_FLAG, 1).items[0].as_int(), 0);
    t.client->send(REPLY_DONE, {});
    t.finish();
}

TEST(EngineRequestsTest, LineFeedsBackspacesAndCharacter135AreSessionActions) {
    LinkedTask t;
    t.start([&] {
        // A plain character sends nothing by itself; "a" leaves when the line feed arrives, ahead
        // of that character's action. After suppression is set, the second line feed brings no
        // action 5, so "b" is followed directly by 35.
        t.task.put_session_char(apl('a'));
        t.task.put_session_char(10);
        t.task.put_session_char(8);
        t.task.put_session_char(135);
        t.task.suppress_session_actions = 1;
        t.task.put_session_char(apl('b'));
        t.task.put_session_char(10);
        t.task.put_session_char(135);
    });
    Message out = expect(*t.client, ENG_SESSION_OUTPUT, 2);
    EXPECT_EQ(out.items[0].as_string(), "a") << "the line so far goes first";
    // Session output is answered with one number, here -1, which leaves the width as it is. An
    // edit-line request is answered with 0.
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    // The actions come in the order of the characters put: 10 gives action 5, 8 gives 6 and 135
    // gives 35.
    for (int action : {5, 6, 35}) {
        EXPECT_EQ(expect(*t.client, ENG_SESSION_EDIT_LINE, 1).items[0].as_int(), action);
        t.client->send(REPLY_DONE, {protocol::int_item(0)});
    }
    EXPECT_EQ(expect(*t.client, ENG_SESSION_OUTPUT, 2).items[0].as_string(), "b");
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    EXPECT_EQ(expect(*t.client, ENG_SESSION_EDIT_LINE, 1).items[0].as_int(), 35) << "35 is never suppressed";
    t.client->send(REPLY_DONE, {protocol::int_item(0)});
    t.finish();
}

TEST(EngineRequestsTest, SixHundredCharactersLeaveAs512And88) {
    LinkedTask t;
    t.start([&] {
        // One output request carries at most 512 characters, so 600 leave as 512 and 600 - 512 =
        // 88. The flush is needed for the rest, which would otherwise wait for more characters.
        for (int i = 0; i < 600; ++i) t.task.put_session_char(apl('x'));
        t.task.flush_output();
    });
    Message first = expect(*t.client, ENG_SESSION_OUTPUT, 2);
    EXPECT_EQ(first.items[0].as_string(), std::string(512, 'x'));
    EXPECT_EQ(first.items[1].as_int(), 0) << "not overtype";
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    EXPECT_EQ(expect(*t.client, ENG_SESSION_OUTPUT, 2).items[0].as_string(), std::string(88, 'x'));
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    t.finish();
}

TEST(EngineRequestsTest, BlanksBeforeACarriageReturnAreDropped) {
    LinkedTask t;
    t.start([&] {
        // The three blanks wait with the line, so the carriage return can still take them back:
        // "abc", three blanks and a return leave as four characters. A short line's end does not
        // send it, hence the flush.
        for (char c : std::string("abc   ")) t.task.put_session_char(apl(c));
        t.task.put_session_char(13);
        t.task.flush_output();
    });
    EXPECT_EQ(expect(*t.client, ENG_SESSION_OUTPUT, 2).items[0].as_string(), "abc\r");
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    t.finish();
}

// With print width 80, a line that ends at count 441 leaves no room for
// another: it goes at once.  One that ends at 101 waits.
TEST(EngineRequestsTest, ALineEndWithoutRoomForAnotherLineFlushes) {
    LinkedTask t;
    t.start([&] {
        // The first line makes 100 + 1 = 101 characters and the second 339 + 1 = 340, together
        // 441. Of a piece's 512 places 71 are then left, fewer than the width of 80. No flush is
        // called here, so the request comes from the second line end itself.
        for (int i = 0; i < 100; ++i) t.task.put_session_char(apl('a'));
        t.task.put_session_char(13);
        for (int i = 0; i < 339; ++i) t.task.put_session_char(apl('b'));
        t.task.put_session_char(13);
    });
    Message out = expect(*t.client, ENG_SESSION_OUTPUT, 2);
    // Had the first line end flushed, this message would hold 101 characters and not 441.
    EXPECT_EQ(out.items[0].as_string().size(), 441u);
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    t.finish();
}

TEST(EngineRequestsTest, ASessionStringIsSentAsOvertype) {
    LinkedTask t;
    // Covers both kinds of line feed: the one right after a carriage return vanishes, while the
    // lone one after "c" becomes a carriage return. The final 0 ends the string and is not sent.
    const char text[] = {char(apl('a')), char(apl('b')), 13, 10, char(apl('c')), 10, char(apl('d')), 0};
    t.start([&] { t.task.write_session_string(text); });
    Message out = expect(*t.client, ENG_SESSION_OUTPUT, 2);
    EXPECT_EQ(out.items[0].as_string(), "ab\rc\rd");
    EXPECT_EQ(out.items[1].as_int(), 1);
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    t.finish();
    // The overtype mark belongs to the one string: the request carried 1 in its second item, and
    // the task is back at 0 once the call returns.
    EXPECT_EQ(t.task.overtype, 0);
}

TEST(EngineRequestsTest, TheEditorWaitsForItsCompletionCode) {
    struct Case {
        int32_t answered;
        int expected;
    };
    // An ordinary code such as 7 is the call's result. An interrupt gives 0 instead, but the
    // task's request_result keeps the code as it was answered, so the two can still be told apart
    // there.
    for (Case k : {Case{7, 7}, Case{ERR_INTERRUPT, 0}}) {
        LinkedTask t;
        int result = -1;
        t.start([&] { result = task_open_editor("F", 1, -1); });
        Message open = expect(*t.client, ENG_OPEN_EDITOR, 3);
        EXPECT_EQ(open.items[0].as_string(), "F");
        EXPECT_EQ(open.items[1].as_int(), 1);
        EXPECT_EQ(open.items[2].as_int(), -1);
        // This reply only acknowledges the request to open. The completion code comes later in a
        // request of the front end's own, and until then the engine's thread must go on serving
        // the link, which the no-operation request checks.
        t.client->send(REPLY_DONE, {});
        EXPECT_EQ(t.client->request(REQ_NOP).code, REPLY_DONE) << "other requests are served meanwhile";
        EXPECT_EQ(t.client->request(REQ_SET_EDIT_RESULT, {protocol::int_item(k.answered)}).code, REPLY_DONE);
        t.finish();
        EXPECT_EQ(result, k.expected);
        EXPECT_EQ(t.task.request_result, k.answered);
    }
}

TEST(EngineRequestsTest, AWorkspaceFileIsReadInPieces) {
    LinkedTask t;
    std::vector<uint8_t> buffer(2000000);
    int result = -1;
    t.start([&] { result = request_wsfile_read(4, buffer.size(), buffer.data()); });
    size_t at = 0;
    // Pieces are at most 1052672 bytes, so 2000000 bytes take two requests: 1052672, then 2000000
    // - 1052672 = 947328.
    for (int32_t piece : {1052672, 947328}) {
        Message m = expect(*t.client, ENG_WSFILE_READ, 2);
        EXPECT_EQ(m.items[0].as_int(), 4);
        EXPECT_EQ(m.items[1].as_int(), piece);
        // The first piece is filled with 1 and the second with 2. The bytes at 1052671 and 1052672
        // then show that the second piece lands directly after the first, with no gap or overlap.
        Bytes data(size_t(piece), uint8_t(at == 0 ? 1 : 2));
        t.client->send(REPLY_DONE, {protocol::int_item(0), protocol::bytes_item(data)});
        at += size_t(piece);
    }
    t.finish();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1052671], 1);
    EXPECT_EQ(buffer[1052672], 2);
    EXPECT_EQ(buffer.back(), 2);
}

TEST(EngineRequestsTest, AReadEndsAtTheEndOfTheFileOrAnInterrupt) {
    struct Case {
        int32_t status;
        uint8_t flags;
        int expected;
        int32_t host_error;
    };
    // The result 3 has two sources, told apart by the host error number: an attention in the reply
    // leaves it 0, while a status of 3 from the front end sets HOST_ERROR_FRONT_END. Status 5 is
    // returned as it is, with no host error.
    for (Case k : {Case{5, 0, 5, 0}, Case{0, FLAG_ATTENTION, 3, 0}, Case{3, 0, 3, HOST_ERROR_FRONT_END}}) {
        LinkedTask t;
        std::vector<uint8_t> buffer(2000000);
        int result = -1;
        t.start([&] { result = request_wsfile_read(4, buffer.size(), buffer.data()); });
        expect(*t.client, ENG_WSFILE_READ, 2);
        t.client->send(REPLY_DONE, {protocol::int_item(k.status), protocol::bytes_item(Bytes(10, 7))}, k.flags);
        t.finish();
        EXPECT_EQ(result, k.expected) << k.status;
        EXPECT_EQ(t.task.host_error_number, k.host_error) << k.status;
        EXPECT_EQ(t.task.attention_pending, k.flags) << k.status;
        // The engine's thread has ended by now, so a request for a second piece would already be
        // waiting in the socket.
        EXPECT_TRUE(t.nothing_sent()) << "no second piece after " << k.status;
    }
}

TEST(EngineRequestsTest, AFileIsWrittenInPiecesAndSavedUnderItsName) {
    struct Case {
        int32_t renamed;
        int expected;
    };
    // Both cases run through the same requests and differ only in the answer to the rename. A
    // failed rename makes the whole save fail with 3, although every piece was written and the
    // file closed.
    for (Case k : {Case{0, 0}, Case{-1, 3}}) {
        LinkedTask t;
        std::vector<uint8_t> data(1100000, 9);
        int result = -1;
        t.start([&] { result = request_save_file("w.aws", data.data(), data.size()); });
        EXPECT_EQ(expect(*t.client, ENG_WSFILE_CREATE_TEMP, 1).items[0].as_string(), "w.aws");
        // The reply gives a status, a handle, the temporary's name and the final name. The handle
        // 6 must come back in each write and in the close, and the two names in the rename.
        t.client->send(REPLY_DONE, {protocol::int_item(0), protocol::int_item(6), protocol::string_item("t.tmp"),
                                    protocol::string_item("w.aws")});
        // 1100000 bytes make one full piece of 1052672 and a rest of 47328. The handle is the same
        // for both, and no position is sent with them.
        for (uint32_t piece : {1052672u, 47328u}) {
            Message m = expect(*t.client, ENG_WSFILE_WRITE, 2);
            EXPECT_EQ(m.items[0].as_int(), 6);
            EXPECT_EQ(m.items[1].count, piece);
            t.client->send(REPLY_DONE, {protocol::int_item(0)});
        }
        EXPECT_EQ(expect(*t.client, ENG_WSFILE_CLOSE, 1).items[0].as_int(), 6);
        t.client->send(REPLY_DONE, {protocol::int_item(0)});
        Message rename = expect(*t.client, ENG_NFILE_RENAME, 2);
        EXPECT_EQ(rename.items[0].as_string(), "t.tmp");
        EXPECT_EQ(rename.items[1].as_string(), "w.aws");
        t.client->send(REPLY_DONE, {protocol::int_item(k.renamed)});
        t.finish();
        EXPECT_EQ(result, k.expected);
    }
}

// Workspace-family files: the side markers decide the machine, and a file
// on the front end's machine is saved through a temporary, sized, read and
// deleted by engine requests.
TEST(EngineRequestsTest, WorkspaceFilesOnTheFrontEndsMachine) {
    LinkedTask t;
    // Besides the name, the place depends on the current task's is_local, which is why the same
    // unmarked name gives two answers below. The lambda is also called on the engine's thread,
    // where start() has made the task current.
    auto place_of = [](const std::string& name) {
        std::vector<uint8_t> apl_name = utf8_to_apl(name);
        return workspace_file_place(0, true, apl_name.data(), apl_name.size(), nullptr);
    };
    EXPECT_TRUE(place_of("↑/home/u/W").on_front_end);
    EXPECT_EQ(place_of("↑/home/u/W").path, "/home/u/W");
    EXPECT_FALSE(place_of("↓/srv/W").on_front_end);
    EXPECT_EQ(place_of("↓/srv/W").path, "/srv/W");
    // On the front end's side ∆ becomes the single byte that AplToAnsi gives for its APL code. The
    // engine's own side keeps the several UTF-8 bytes.
    EXPECT_EQ(place_of("↑/home/u/∆W").path, "/home/u/" + std::string(1, char(AplToAnsi(utf8_to_apl("∆").at(0)))) + "W")
        << "a name on the front end's machine is host text";
    EXPECT_EQ(place_of("↓/srv/∆W").path, "/srv/∆W") << "one here is this machine's UTF-8";
    EXPECT_TRUE(place_of("~/W").on_front_end);
    EXPECT_TRUE(place_of("/x/W").on_front_end) << "a front end on another machine holds unmarked names";
    t.task.is_local = 1;
    EXPECT_FALSE(place_of("/x/W").on_front_end) << "a task on the front end's machine serves them itself";
    t.task.is_local = 0;

    const Bytes head = {1, 2, 3}, tail = {4, 5};
    std::vector<uint8_t> read_back(5, 0);
    int saved = -1, sized = -1, read = -1, deleted = -1;
    uint64_t size = 0;
    // The four calls fix the order of the answers below: create, write, close and rename for the
    // save; info for the size; open, read and close for the read; then the delete. An answer out
    // of this order would go to the wrong request.
    t.start([&] {
        FilePlace place = place_of("↑/home/u/W");
        saved = write_whole_file(place, {{head.data(), head.size()}, {tail.data(), tail.size()}});
        sized = file_size_of(place, size);
        read = read_file_start(place, read_back.data(), read_back.size());
        deleted = delete_ws_family_file(place);
    });
    EXPECT_EQ(expect(*t.client, ENG_WSFILE_CREATE_TEMP, 1).items[0].as_string(), "/home/u/W");
    t.client->send(REPLY_DONE, {protocol::int_item(0), protocol::int_item(6), protocol::string_item("W.tmp"),
                                protocol::string_item("/home/u/W")});
    Message written = expect(*t.client, ENG_WSFILE_WRITE, 2);
    // The two parts of 3 and 2 bytes leave as one write of 5, not as one write each.
    EXPECT_EQ(written.items[1].count, 5u);
    EXPECT_EQ(Bytes(written.items[1].data.begin(), written.items[1].data.begin() + 5), (Bytes{1, 2, 3, 4, 5}))
        << "the stack follows the heap";
    t.client->send(REPLY_DONE, {protocol::int_item(0)});
    expect(*t.client, ENG_WSFILE_CLOSE, 1);
    t.client->send(REPLY_DONE, {protocol::int_item(0)});
    Message renamed = expect(*t.client, ENG_NFILE_RENAME, 2);
    EXPECT_EQ(renamed.items[0].as_string(), "W.tmp");
    t.client->send(REPLY_DONE, {protocol::int_item(0)});
    EXPECT_EQ(expect(*t.client, ENG_WSFILE_INFO, 1).items[0].as_string(), "/home/u/W");
    t.client->send(REPLY_DONE, {protocol::int_item(0), protocol::int_item(5)});
    expect(*t.client, ENG_WSFILE_OPEN_WS, 1);
    // The handle 7 differs from the 6 given for the temporary, so the read request shows that the
    // handle of this open is used.
    t.client->send(REPLY_DONE, {protocol::int_item(0), protocol::int_item(7)});
    EXPECT_EQ(expect(*t.client, ENG_WSFILE_READ, 2).items[0].as_int(), 7);
    t.client->send(REPLY_DONE, {protocol::int_item(0), protocol::bytes_item(Bytes{1, 2, 3, 4, 5})});
    expect(*t.client, ENG_WSFILE_CLOSE, 1);
    t.client->send(REPLY_DONE, {protocol::int_item(0)});
    EXPECT_EQ(expect(*t.client, ENG_DELETE_FILE, 1).items[0].as_string(), "/home/u/W");
    t.client->send(REPLY_DONE, {protocol::int_item(0)});
    t.finish();
    EXPECT_EQ(saved, FILE_OK);
    EXPECT_EQ(sized, FILE_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(read, FILE_OK);
    EXPECT_EQ(read_back, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(deleted, FILE_OK);
}

TEST(EngineRequestsTest, ChecksBeforeSendingSendNothing) {
    LinkedTask t;
    uint8_t three[3] = {1, 2, 3}, four[4] = {1, 2, 3, 4};
    uint8_t info[99];
    int32_t v1, v2;
    char text[80];
    // These calls run on the test's own thread with nobody answering, so they must be refused
    // before anything is sent. Lengths 3 and 4 give a length error, a 99-byte buffer is too small,
    // and 2 to the power 31 is one more than a 32-bit signed number holds.
    EXPECT_EQ(request_nfile_set_type("f", three, 3, four, 4), ERR_LENGTH);
    EXPECT_EQ(request_nfile_info("f", info, sizeof info, v1, v2), ERR_WS_FULL);
    EXPECT_EQ(request_nfile_lock(1, 1, int64_t(1) << 31, 0, 0, text, sizeof text), ERR_SYSTEM_LIMIT);
    t.task.attention_pending = 1;
    EXPECT_EQ(t.task.read_key(), 3) << "an attention answers the key";
    EXPECT_TRUE(t.nothing_sent());
}

TEST(EngineRequestsTest, TheFileErrorTextLosesTwoLineEnds) {
    LinkedTask t;
    char text[80];
    size_t length = 0;
    t.start([&] { length = request_file_error_text(text, sizeof text); });
    expect(*t.client, ENG_GET_FILE_ERROR, 0);
    // The text has 9 letters and blanks and two line ends of two characters, 13 in all. Only the
    // last carriage return and line feed are cut, which leaves 11; the returned length does not
    // count the closing zero.
    t.client->send(REPLY_DONE, {protocol::string_item("disk full\r\n\r\n")});
    t.finish();
    EXPECT_EQ(std::string(text), "disk full\r\n");
    EXPECT_EQ(length, 11u);
}

TEST(EngineRequestsTest, FrontEndFailuresOfNativeFilesSetTheHostErrorNumber) {
    LinkedTask t;
    int result = 0;
    int32_t high = 0, low = 0;
    t.start([&] { result = request_nfile_seek(3, 0, 10, 0, high, low); });
    Message seek = expect(*t.client, ENG_NFILE_SEEK, 4);
    EXPECT_EQ(seek.items[2].as_int(), 10);
    // The -1 marks the failure. The caller gets a file I/O error, and the host error number tells
    // that the failure came from the front end.
    t.client->send(REPLY_DONE, {protocol::int_item(-1), protocol::int_item(0)});
    t.finish();
    EXPECT_EQ(result, ERR_FILE_IO);
    EXPECT_EQ(t.task.host_error_number, HOST_ERROR_FRONT_END);
}

TEST(EngineRequestsTest, AStopReportClearsTheAttentionAndIgnoresTheReplys) {
    LinkedTask t;
    // The attention is set before the call and once more by the reply's flag, and must still be 0
    // at the end. A workspace file read does the opposite and keeps the flag of its reply.
    t.task.attention_pending = 1;
    StopRequest report;
    report.entry = 7144;
    report.line = 3;
    report.kind = 0;
    report.name = "F";
    int result = -1;
    t.start([&] { result = t.task.report_stop(report); });
    Message stop = expect(*t.client, ENG_REPORT_STOP, 5);
    EXPECT_EQ(stop.items[0].kind, uint32_t(ITEM_OFFSET));
    EXPECT_EQ(stop.items[0].as_int(), 7144);
    EXPECT_EQ(stop.items[1].as_int(), 3);
    EXPECT_EQ(stop.items[3].kind, uint32_t(ITEM_ABSENT)) << "no message but for an error";
    EXPECT_EQ(stop.items[4].as_string(), "F");
    t.client->send(REPLY_DONE, {protocol::int_item(1)}, FLAG_ATTENTION);
    t.finish();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(t.task.attention_pending, 0);
}

TEST(EngineRequestsTest, TheFrontEndsFoldersAreKept) {
    LinkedTask t;
    t.start([&] { request_library_folders(t.task); });
    expect(*t.client, ENG_GET_CLIENT_FOLDERS, 0);
    std::vector<protocol::Item> items;
    // The reply's thirteen items count by position: libraries at 0 to 9, documents at 10, the
    // separator at 11 and the platform at 12. Of the separator's text one character is kept, and
    // an absent platform reads as empty.
    for (int i = 0; i < 10; ++i) items.push_back(protocol::string_item("lib" + std::to_string(i)));
    items.push_back(protocol::string_item("docs"));
    items.push_back(protocol::string_item("\\/"));
    items.push_back(protocol::absent_item());
    t.client->send(REPLY_DONE, items);
    t.finish();
    EXPECT_EQ(t.task.client_folders.libraries[9], "lib9");
    EXPECT_EQ(t.task.client_folders.documents, "docs");
    EXPECT_EQ(t.task.client_folders.separator, '\\') << "the first character";
    EXPECT_EQ(t.task.client_folders.platform, "");
}

TEST(EngineRequestsTest, ReadingTheInputLinesTextFlushesOutputFirst) {
    LinkedTask t;
    std::string shown;
    t.start([&] {
        // The character is still held in the task when the text is asked for. Sent after the
        // question, it would be missing from the line that the front end reports.
        t.task.put_session_char(apl('p'));
        shown = t.task.read_text();
    });
    EXPECT_EQ(expect(*t.client, ENG_SESSION_OUTPUT, 2).items[0].as_string(), "p");
    t.client->send(REPLY_DONE, {protocol::int_item(-1)});
    expect(*t.client, ENG_READ_TEXT, 0);
    t.client->send(REPLY_DONE, {protocol::string_item("p>")});
    t.finish();
    EXPECT_EQ(shown, "p>");
}

// Character input after a prompt: where the typed line still shows the
// prompt, the prompt's characters become the prompt replacement.
TEST(EngineRequestsTest, CharacterInputAfterAPrompt) {
    struct Case {
        uint16_t replacement;
        const char* expected;
    };
    // The prompt "Name: " has six characters. With a blank as replacement they become six blanks
    // before "Bob", and without one they stay. The length is 9 both times, since characters are
    // replaced one for one.
    for (Case k : {Case{uint16_t(apl(' ')), "      Bob"}, Case{NO_PROMPT_REPLACEMENT, "Name: Bob"}}) {
        LinkedTask t;
        Workspace* ws = allocate_workspace_image(1 << 20);
        ASSERT_NE(ws, nullptr);
        lay_out_clear_workspace(ws);
        t.task.ws = ws;
        // The old value is put back at the end of each round, so one case's replacement does not
        // reach the next. The workspace is taken from the task before it is freed, so the task
        // never points to freed memory.
        uint16_t kept = prompt_replacement();
        set_prompt_replacement(k.replacement);
        uint8_t buffer[100];
        int length = -1, result = -1;
        t.start([&] { result = read_input_for_prompt(buffer, sizeof buffer, length, ws); });
        expect(*t.client, ENG_READ_TEXT, 0);
        std::vector<uint8_t> shown = utf8_to_apl("Name: "), typed = utf8_to_apl("Name: Bob");
        t.client->send(REPLY_DONE, {protocol::string_item(std::string(shown.begin(), shown.end()))});
        expect(*t.client, ENG_READY_FOR_INPUT, 0);
        t.client->send(REPLY_DONE, {});
        // The typed line is a request of the front end's own, sent once the engine has said it is
        // ready. The call on the engine's thread takes its line from it.
        EXPECT_EQ(t.client
                      ->request(REQ_INPUT_LINE,
                                {protocol::int_item(0), protocol::string_item(std::string(typed.begin(), typed.end()))})
                      .code,
                  REPLY_DONE);
        t.finish();
        EXPECT_EQ(result, LINE_READ);
        ASSERT_EQ(length, 9);
        EXPECT_EQ(apl_to_utf8(buffer, size_t(length)), k.expected);
        set_prompt_replacement(kept);
        t.task.ws = nullptr;
        free_workspace_image(ws);
    }
}

TEST(EngineRequestsTest, WithoutAServerTaskTheCurrentTaskFormsAnswerAtOnce) {
    // No thread or client is needed, as each call must return without a link. The answers have no
    // common value for a missing server task: they are error codes, a plain 1 and a file status,
    // so a caller must know the one its function uses.
    set_current_task(nullptr);
    char buffer[8];
    EXPECT_EQ(task_request_simple(5), ERR_LOGICAL_UNIT_NOT_FOUND);
    EXPECT_EQ(task_append_minus_one(3), ERR_LOGICAL_UNIT_NOT_FOUND);
    EXPECT_EQ(task_print_default(), 1);
    EXPECT_EQ(task_list_next(buffer, sizeof buffer, 0), FILE_STATUS_FAILED);
    EXPECT_EQ(task_open_editor("F", 0, 0), ERR_NONCE);
    EXPECT_EQ(request_get_function_key(1, reinterpret_cast<uint8_t*>(buffer), sizeof buffer), ERR_NONCE);
    EXPECT_EQ(request_delete_file("f"), ERR_NONCE);
}

}  // namespace
