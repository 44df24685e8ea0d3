// Host services over the link: a task process (the real engine, started
// with -socket) runs a session for this test's front end, which answers the
// host commands (2024) and library listings (2035-2038) that reach it; and,
// in this process, workspace files on the front end's machine read and
// written in pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "engine/runtime/errors.h"
#include "engine/server/engine_requests.h"
#include "engine/server/task_server.h"
#include "protocol_client.h"

namespace {

using protocol::Bytes;
using protocol::Item;
using protocol::Message;
using protocol::ProtocolClient;

// Limit for the engine to close its end of the link after it has said that the session is over;
// end() gives false when it passes.
constexpr int EXIT_WAIT_MS = 10000;
constexpr double WORKSPACE_BYTES = 4000000;
constexpr int32_t WIDTH_UNCHANGED = -1;
// The folder list must have exactly this many libraries, because the items after them are found by
// position.
constexpr unsigned LIBRARY_COUNT = 10;
const std::string PROMPT = "      ";

// A front end for one session of a task process: it answers the session's
// engine requests, hands the ones a test is about to that test's handler,
// and gives back the session's output, one typed line at a time.
class FrontEnd {
public:
    using Handler = std::function<void(const Message&)>;

    // When this returns, the engine has started its session and waits for its first line. No
    // handlers exist yet, so the start-up requests get the standard answers and are not entered in
    // seen.
    FrontEnd(bool is_local, std::vector<std::string> libraries = {}) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            throw protocol::ProtocolError("cannot make a socket pair");
        // The child finds its socket by this number on the command line. A descriptor keeps its
        // number through fork and exec, so the text can be made beforehand.
        std::string socket = std::to_string(pair[1]);
        pid_ = ::fork();
        // Both ends were made to close on exec; the child lifts this for its own end only, so the
        // engine does not also hold the test's end open. If exec fails, _exit leaves with 127
        // without running the test program's exit handlers.
        if (pid_ == 0) {
            ::fcntl(pair[1], F_SETFD, 0);
            ::execl(KOVA_SERVER_PROGRAM, "kova64_server", "-preferences", "/dev/null", "-socket", socket.c_str(),
                    nullptr);
            ::_exit(127);
        }
        ::close(pair[1]);
        // The parent has closed its copy of the child's end, so that end is held by the child
        // alone. Its exit then shows here as a closed link, which end() waits for.
        client = std::make_unique<ProtocolClient>(pair[0]);
        client->request(REQ_SET_WS_SIZE, {protocol::float_item(WORKSPACE_BYTES)});
        client->request(REQ_START_SESSION, {protocol::string_item(""), protocol::int_item(is_local ? 1 : 0)});
        // A shorter list is filled up with empty names, so a test lists folders only up to the
        // last one it needs. It must be ready before serve_until_input(), which answers the
        // engine's question for the folders.
        libraries.resize(LIBRARY_COUNT);
        libraries_ = libraries;
        serve_until_input();
        // Drops what the session showed while starting, with its first prompt.
        output_.clear();
    }
    // Also runs when a test has failed halfway, so the engine is killed whatever its state. A
    // child that has already left stays a zombie until waitpid, so its process number cannot have
    // passed to another process by the time of the kill.
    ~FrontEnd() {
        client.reset();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Types a line; the session's output until it asks for the next one,
    // carriage returns as line feeds, without the prompt that ends it.
    std::string type(const std::string& line) {
        output_.clear();
        std::vector<uint8_t> typed = utf8_to_apl(line);
        client->request(REQ_INPUT_LINE, {protocol::int_item(0), protocol::string_item(std::string(typed.begin(), typed.end()))});
        serve_until_input();
        // Cuts the last six characters only if they are all blanks: "hi", a line feed and the
        // prompt become "hi" and the line feed. Output that ends otherwise is returned whole, so a
        // missing prompt does not cost any text.
        if (output_.size() >= PROMPT.size() && output_.compare(output_.size() - PROMPT.size(), PROMPT.size(), PROMPT) == 0)
            output_.resize(output_.size() - PROMPT.size());
        return output_;
    }

    // Ends the session; true when the engine said so and left.
    bool end() {
        // The engine may still send requests between its reply and the notice that the session has
        // ended, and it needs them answered. Handlers are not consulted here, so these get the
        // standard answers and do not enter seen.
        client->request(REQ_END_SESSION);
        for (;;) {
            Message m = client->receive();
            if (m.code == ENG_SESSION_ENDED) {
                client->send(REPLY_DONE, {});
                return client->closed_by_peer(EXIT_WAIT_MS);
            }
            answer_session(m);
        }
    }

    // Keyed by request code. A handler must send the reply itself, and it takes the place of the
    // standard answer for that code. The engine's readiness for input cannot be handled this way,
    // as the serving loop tests for it first.
    std::map<uint16_t, Handler> handlers;
    std::vector<Message> seen;  // every request a handler answered
    std::unique_ptr<ProtocolClient> client;

private:
    void serve_until_input() {
        for (;;) {
            Message m = client->receive();
            if (m.code == ENG_READY_FOR_INPUT) {
                client->send(REPLY_DONE, {});
                return;
            }
            if (auto h = handlers.find(m.code); h != handlers.end()) {
                // Entered before the handler runs, so the places in seen follow the order of
                // arrival even when a handler makes a request of its own.
                seen.push_back(m);
                h->second(m);
                continue;
            }
            answer_session(m);
        }
    }

    // Standard answers for requests that a test does not care about. A code that is neither
    // handled nor listed here fails the test, so a new kind of engine request cannot pass
    // unnoticed.
    void answer_session(const Message& m) {
        switch (m.code) {
        case ENG_GET_CLIENT_FOLDERS: {
            // Thirteen items by position: ten libraries, then the documents folder, the separator
            // and the platform.
            std::vector<Item> items;
            for (const std::string& folder : libraries_) items.push_back(protocol::string_item(folder));
            items.push_back(protocol::string_item(""));
            items.push_back(protocol::string_item("/"));
            items.push_back(protocol::string_item("LINUX"));
            client->send(REPLY_DONE, items);
            break;
        }
        case ENG_SESSION_OUTPUT:
            for (char c : m.items.at(0).as_string()) output_ += c == '\r' ? '\n' : c;
            client->send(REPLY_DONE, {protocol::int_item(WIDTH_UNCHANGED)});
            break;
        case ENG_SESSION_EDIT_LINE:
            client->send(REPLY_DONE, {protocol::int_item(0)});
            break;
        case ENG_SET_TASK_FLAG: client->send(REPLY_DONE, {}); break;
        case ENG_PRINT: client->send(REPLY_DONE, {protocol::int_item(0)}); break;
        default: FAIL() << "unexpected engine request " << m.code;
        }
    }

    pid_t pid_ = -1;
    std::vector<std::string> libraries_;
    std::string output_;
};

// A host command and its output travel in the APL character code.
std::string apl_code(const std::string& utf8) {
    std::vector<uint8_t> code = utf8_to_apl(utf8);
    return std::string(code.begin(), code.end());
}

// The front end runs every host command it is sent by answering `count`
// and `output` (given as UTF-8).
FrontEnd::Handler answer_host_command(FrontEnd& fe, int32_t count, const std::string& output) {
    // The front end is captured by reference and must outlive the handler; the count and text are
    // copies, since the arguments are gone when the handler runs. A negative count is a failure
    // and is sent alone, without an output item.
    return [&fe, count, output](const Message&) {
        if (count < 0) fe.client->send(REPLY_DONE, {protocol::int_item(count)});
        else fe.client->send(REPLY_DONE, {protocol::int_item(count), protocol::string_item(apl_code(output))});
    };
}

TEST(HostServicesProtocolTest, HostCommandsOnTheFrontEndsMachine) {
    // With false the engine takes the front end to be on another machine, so commands without an
    // arrow go over the link.
    FrontEnd fe(false);
    fe.handlers[ENG_HOST_COMMAND] = answer_host_command(fe, 2, "hi");
    EXPECT_EQ(fe.type("⎕HOST 'echo hi'"), "hi\n");
    ASSERT_EQ(fe.seen.size(), 1u);
    EXPECT_EQ(fe.seen[0].items.at(0).as_string(), apl_code("echo hi"));
    EXPECT_EQ(fe.seen[0].items.at(1).as_int(), 20) << "the monadic time-out";

    // The answer is still "hi", hence the shape 2. The left argument 5 takes the place of the
    // default time-out of 20 in the request's second item.
    EXPECT_EQ(fe.type("⍴5 ⎕HOST '↑dir'"), "2\n");
    EXPECT_EQ(fe.seen.at(1).items.at(0).as_string(), apl_code("dir")) << "without its up-arrow";
    EXPECT_EQ(fe.seen.at(1).items.at(1).as_int(), 5);

    EXPECT_EQ(fe.type("⎕HOST '↓printf here'"), "here\n") << "the engine's machine: nothing sent";
    EXPECT_EQ(fe.seen.size(), 2u);

    fe.handlers[ENG_HOST_COMMAND] = answer_host_command(fe, 3, "abc");
    EXPECT_EQ(fe.type(")HOST ↑ls"), "abc\n") << "without a buffer the output goes to the session";
    EXPECT_EQ(fe.seen.at(2).items.at(0).as_string(), apl_code("ls"));
    // The command form sends a time-out of its own, 10000, not the function's default of 20.
    EXPECT_EQ(fe.seen.at(2).items.at(1).as_int(), 10000);
    EXPECT_TRUE(fe.end());
}

TEST(HostServicesProtocolTest, HostCommandFailuresOnTheFrontEnd) {
    FrontEnd fe(false);
    struct Case {
        int32_t count;
        const char* report;
    };
    // The front end's negative count picks the error that APL raises. Just the first line of the
    // report is compared, because the typed line and the caret follow it.
    const Case cases[] = {{-120, "INTERRUPT"}, {-4, "WS FULL"}, {-68, "FILE I/O ERROR"}};
    for (const Case& c : cases) {
        fe.handlers[ENG_HOST_COMMAND] = answer_host_command(fe, c.count, "");
        std::string shown = fe.type("⎕HOST 'long'");
        EXPECT_EQ(shown.substr(0, shown.find('\n')), c.report) << c.count;
    }
    // The same session must still work after three failures in a row; twelve characters come back
    // as a vector of length 12.
    fe.handlers[ENG_HOST_COMMAND] = answer_host_command(fe, 12, "0123456789ab");
    EXPECT_EQ(fe.type("⍴⎕HOST 'twelve'"), "12\n");
    EXPECT_TRUE(fe.end());
}

TEST(HostServicesProtocolTest, ALocalTaskRunsCommandsHereUnlessTheyAskForTheFrontEnd) {
    // With true the engine shares the front end's machine and runs unmarked commands itself. The
    // handler is installed all the same, so that a request sent by mistake would show up in seen.
    FrontEnd fe(true);
    fe.handlers[ENG_HOST_COMMAND] = answer_host_command(fe, 7, "listing");
    EXPECT_EQ(fe.type("⎕HOST 'printf local'"), "local\n");
    EXPECT_TRUE(fe.seen.empty());
    EXPECT_EQ(fe.type("⎕HOST '↑dir'"), "listing\n") << "an up-arrow goes to the front end even when local";
    ASSERT_EQ(fe.seen.size(), 1u);
    EXPECT_EQ(fe.seen[0].items.at(0).as_string(), apl_code("dir"));
    EXPECT_EQ(fe.type("⎕AI[5]"), "700\n");
    EXPECT_EQ(fe.type("⍴⎕AI"), "7\n");
    EXPECT_TRUE(fe.end());
}

// Function keys, the printer echo, the editor and charts are the front
// end's: each call is one request, whose answer is the function's result or
// error.
TEST(HostServicesProtocolTest, SessionServicesAskTheFrontEnd) {
    FrontEnd fe(false);
    // Holds the array just as the engine sent it, so the key's definition makes the round trip
    // without the test having to build or decode an array. The handlers refer to this variable, so
    // it must live as long as they are used.
    Bytes stored;
    fe.handlers[ENG_SET_FUNCTION_KEY] = [&](const Message& m) {
        stored = m.items.at(1).data;
        fe.client->send(REPLY_DONE, {protocol::int_item(0)});
    };
    fe.handlers[ENG_GET_FUNCTION_KEY] = [&](const Message&) {
        fe.client->send(REPLY_DONE, {protocol::int_item(0), protocol::array_item(stored)});
    };
    EXPECT_EQ(fe.type("')LOAD X' ⎕PFKEY 3"), "") << "defining a key shows nothing";
    ASSERT_EQ(fe.seen.size(), 1u);
    EXPECT_EQ(fe.seen[0].items.at(0).as_int(), 3);
    EXPECT_EQ(fe.type("⎕PFKEY 3"), ")LOAD X\n");
    EXPECT_EQ(fe.seen.at(1).items.at(0).as_int(), 3);
    EXPECT_EQ(fe.type("⍴⎕PFKEY 3"), "7\n");

    // Replaces the handler above. A non-zero status comes without an array item, and the engine
    // raises it as an error instead of returning a result.
    fe.handlers[ENG_GET_FUNCTION_KEY] = [&](const Message&) { fe.client->send(REPLY_DONE, {protocol::int_item(12)}); };
    std::string refused = fe.type("⎕PFKEY 99");
    EXPECT_EQ(refused.substr(0, refused.find('\n')), "DOMAIN ERROR") << "the front end's refusal";

    // The answer depends on the argument, so the two results 0 and 1 show that the reply's number
    // is passed through as the function's result.
    fe.handlers[ENG_PRINT] = [&](const Message& m) { fe.client->send(REPLY_DONE, {protocol::int_item(m.items.at(0).as_int() == 99 ? 0 : 1)}); };
    EXPECT_EQ(fe.type("⎕HC 99"), "0\n");
    EXPECT_EQ(fe.type("⎕HC 1"), "1\n");
    EXPECT_EQ(fe.seen.back().items.at(0).as_int(), 1);

    // The editor takes two steps: the reply lets the engine go on to wait, and the separate
    // request then ends that wait. Only after both does the loop in type() go on to the next
    // request.
    fe.handlers[ENG_OPEN_EDITOR] = [&](const Message&) {
        fe.client->send(REPLY_DONE, {});
        fe.client->request(REQ_SET_EDIT_RESULT, {protocol::int_item(0)});
    };
    EXPECT_EQ(fe.type("⍴2 ⎕EDIT 'FN'"), "0 0\n");
    EXPECT_EQ(fe.seen.back().items.at(0).as_string(), "FN");
    EXPECT_EQ(fe.seen.back().items.at(1).as_int(), 2);
    EXPECT_EQ(fe.seen.back().items.at(2).as_int(), 0) << "typed at the immediate level";

    // The handler refers to this variable, so the later assignment of ERR_FILE_IO changes its
    // answer without installing a new one.
    int32_t chart_answer = 0;
    fe.handlers[ENG_SHOW_CHART] = [&](const Message&) { fe.client->send(REPLY_DONE, {protocol::int_item(chart_answer)}); };
    EXPECT_EQ(fe.type("SALES←2 3⍴⍳6"), "");
    EXPECT_EQ(fe.type("⎕CHART SALES"), "") << "a chart's result is not shown";
    EXPECT_EQ(fe.seen.back().items.at(2).as_string(), "SALES") << "the variable's name is the title";
    EXPECT_EQ(fe.type("⍴'bar' ⎕CHART 1 2 3"), "0\n");
    EXPECT_EQ(fe.seen.back().items.at(1).kind, uint32_t(ITEM_ARRAY)) << "the left argument goes along";
    // The count is taken before the bad data are tried. If it is unchanged afterwards, the error
    // came from the engine's own check and not from the front end.
    size_t asked = fe.seen.size();
    std::string refused_data = fe.type("⎕CHART 'abc'");
    EXPECT_EQ(refused_data.substr(0, refused_data.find('\n')), "DOMAIN ERROR");
    EXPECT_EQ(fe.seen.size(), asked) << "data that cannot be charted are not sent";
    chart_answer = ERR_FILE_IO;
    std::string failed = fe.type("⎕CHART 1 2");
    EXPECT_EQ(failed.substr(0, failed.find('\n')), "FILE I/O ERROR");
    EXPECT_TRUE(fe.end());
}

// The front end lists `names` for every listing it is asked to begin.
void serve_listing(FrontEnd& fe, std::vector<std::string> names, int32_t first_status = 0) {
    // Both handlers share this position and are used after this function has returned, so it lives
    // in a shared_ptr. Beginning a listing sets it back to 0, so one call serves several listings.
    auto next = std::make_shared<size_t>(0);
    fe.handlers[ENG_LIST_FIRST] = [&fe, next, first_status](const Message&) {
        *next = 0;
        fe.client->send(REPLY_DONE, {protocol::int_item(first_status)});
    };
    // Each reply holds a name's length and the name. When the names run out, an empty name of
    // length 0 ends the listing, and it is repeated if the engine asks again.
    fe.handlers[ENG_LIST_NEXT] = [&fe, next, names](const Message&) {
        std::string name = *next < names.size() ? names[(*next)++] : "";
        fe.client->send(REPLY_DONE, {protocol::int_item(int32_t(name.size())), protocol::string_item(name)});
    };
    fe.handlers[ENG_LIST_END] = [&fe](const Message&) { fe.client->send(REPLY_DONE, {}); };
    fe.handlers[ENG_GET_FILE_ERROR] = [&fe](const Message&) {
        fe.client->send(REPLY_DONE, {protocol::string_item("Access is denied.\r\n")});
    };
}

std::vector<uint16_t> codes_of(const std::vector<Message>& messages) {
    std::vector<uint16_t> codes;
    for (const Message& m : messages) codes.push_back(m.code);
    return codes;
}

TEST(HostServicesProtocolTest, LibraryListingOnTheFrontEndsMachine) {
    FrontEnd fe(false, {"", "", "", "/home/user/ws3"});
    serve_listing(fe, {"beta", "alpha", "twelve_chars"});
    // The engine sorts the names, as the front end gave "beta" first. Each column is 12 wide:
    // "alpha" is followed by 7 blanks and "beta" by 8, while the last name fills its column
    // exactly.
    EXPECT_EQ(fe.type(")LIB /srv/apl"), "alpha       beta        twelve_chars\n");
    // Three names take four requests for the next one, the fourth being answered with the empty
    // name. The listing is then closed by a request of its own.
    EXPECT_EQ(codes_of(fe.seen), (std::vector<uint16_t>{ENG_LIST_FIRST, ENG_LIST_NEXT, ENG_LIST_NEXT,
                                                          ENG_LIST_NEXT, ENG_LIST_NEXT, ENG_LIST_END}));
    EXPECT_EQ(fe.seen[0].items.at(0).as_string(), "/srv/apl");
    EXPECT_EQ(fe.seen[1].items.at(0).as_string(), "") << "no filter";

    fe.seen.clear();
    // Library 3 is the fourth folder of the list, since libraries count from 0. Only the requests
    // matter here, so the output is not looked at.
    fe.type(")LIB 3 X");
    ASSERT_GE(fe.seen.size(), 2u);
    EXPECT_EQ(fe.seen[0].items.at(0).as_string(), "/home/user/ws3/") << "the mount table's row, with a separator";
    EXPECT_EQ(fe.seen[1].items.at(0).as_string(), "X") << "the filter";

    // With status 3 the listing fails at its beginning. The engine must then ask for the error
    // text, as the words it shows appear nowhere but in that handler's answer; the line end of the
    // text is not doubled.
    serve_listing(fe, {}, 3);
    EXPECT_EQ(fe.type(")LIB /nowhere"), "IO ERROR: Access is denied.\n");
    EXPECT_TRUE(fe.end());
}

TEST(HostServicesProtocolTest, MountTableAndProfilerClocks) {
    FrontEnd fe(false, {"/libs/zero", "", "/libs/two"});
    Message list = fe.client->request(REQ_GET_LIBRARY_LIST);
    ASSERT_EQ(list.items.size(), 1u);
    std::string table = list.items[0].as_string();
    // Ten rows of 260 characters. Row n begins at 260 times n, so library 1, which is empty and
    // therefore blank, starts at 260 and library 2 at 520.
    ASSERT_EQ(table.size(), 2600u);
    EXPECT_EQ(table.substr(0, 10), apl_code("/libs/zero"));
    EXPECT_EQ(table.substr(260, 10), std::string(10, ' '));
    EXPECT_EQ(table.substr(520, 9), apl_code("/libs/two"));

    // The new text has 9 characters and the old folder had 10, so the old final "o" stays and the
    // row reads "/new/zeroo". Rows beyond the text sent keep their folders.
    EXPECT_EQ(fe.client->request(REQ_SET_MOUNT_TABLE, {protocol::string_item("/new/zero")}).code, REPLY_DONE);
    table = fe.client->request(REQ_GET_LIBRARY_LIST).items.at(0).as_string();
    EXPECT_EQ(table.substr(0, 10), apl_code("/new/zeroo")) << "only the characters sent are replaced";
    EXPECT_EQ(table.substr(520, 9), apl_code("/libs/two"));

    Message status = fe.client->request(REQ_GET_PROFILE_STATUS);
    ASSERT_EQ(status.items.size(), 1u);
    EXPECT_EQ(status.items[0].as_int(), 0) << "never started";
    Message totals = fe.client->request(REQ_GET_PROFILE_TOTALS);
    ASSERT_EQ(totals.items.size(), 11u);
    EXPECT_EQ(totals.items[0].kind, uint32_t(ITEM_INT32));
    EXPECT_EQ(totals.items[0].as_int(), 0) << "the first clock found";
    // Starts at 1 because the first item is a 32-bit number that may be 0, while the ten after it
    // are 64-bit and must be positive.
    for (size_t i = 1; i < totals.items.size(); ++i) {
        EXPECT_EQ(totals.items[i].kind, uint32_t(ITEM_INT64)) << i;
        EXPECT_GT(totals.items[i].as_int64(), 0) << i;
    }
    EXPECT_EQ(totals.items[5].as_int64(), 100) << "clock 2 counts 100 ns units";
    EXPECT_TRUE(fe.end());
}

// ------------------------------------------------------ files in pieces

// A task of this process whose link is one end of a socket pair; the test
// plays the front end on the other end while the task's requests run on a
// thread of their own.
class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        task = std::make_unique<APLTaskServer>();
        task->link.socket = pair[0];
        set_current_task(task.get());
        client = std::make_unique<ProtocolClient>(pair[1]);
    }
    // The thread uses the task, so it is joined before anything is taken away. The tests join it
    // themselves to read their results; the joinable check lets both ways pass.
    void TearDown() override {
        if (engine.joinable()) engine.join();
        set_current_task(nullptr);
        task.reset();
        client.reset();
    }

    // Runs `work` on the engine's thread, which serves the task.
    template <typename Work>
    void serve(Work work) {
        // The thread gets its own copy of the work, but that copy refers to the test's locals. A
        // test must join the thread before it reads a status or a buffer.
        engine = std::thread([this, work] {
            set_current_task(task.get());
            work();
        });
    }

    std::unique_ptr<APLTaskServer> task;
    std::unique_ptr<ProtocolClient> client;
    std::thread engine;
};

// The values repeat every 251 bytes, which does not divide the piece size. The second piece, from
// 1052672, thus begins with 97 and not with 0, and a piece put in the wrong place shows. With
// `from`, a piece equals the matching stretch of the whole pattern.
Bytes pattern(size_t n, size_t from = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t((from + i) * 7 % 251);
    return b;
}

TEST_F(FileTransferTest, AWorkspaceOfTwoMillionBytesComesInTwoPieces) {
    constexpr size_t total = 2000000;
    std::vector<uint8_t> buffer(total);
    int status = -1;
    // This one call opens, reads and closes. The handle 17 given for the open must return in both
    // reads and in the close.
    serve([&] { status = request_wsfile_open_ws("↑big", total, buffer.data()); });

    Message open = client->receive();
    ASSERT_EQ(open.code, ENG_WSFILE_OPEN_WS);
    EXPECT_EQ(open.items.at(0).as_string(), "↑big");
    client->send(REPLY_DONE, {protocol::int_item(0), protocol::int_item(17)});
    size_t done = 0;
    for (int32_t expected : {1052672, 947328}) {
        Message read = client->receive();
        ASSERT_EQ(read.code, ENG_WSFILE_READ);
        EXPECT_EQ(read.items.at(0).as_int(), 17);
        EXPECT_EQ(read.items.at(1).as_int(), expected);
        // The pattern starts at the piece's own offset, so the buffer equals pattern(total) only
        // if both pieces were put where they belong.
        client->send(REPLY_DONE, {protocol::int_item(0), protocol::bytes_item(pattern(size_t(expected), done))});
        done += size_t(expected);
    }
    Message close = client->receive();
    ASSERT_EQ(close.code, ENG_WSFILE_CLOSE);
    EXPECT_EQ(close.items.at(0).as_int(), 17);
    client->send(REPLY_DONE, {protocol::int_item(0)});
    engine.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(buffer, pattern(total));
}

TEST_F(FileTransferTest, AFileThatEndsEarlyEndsTheReadAfterItsPiece) {
    // Exactly two full pieces, so a second read would be due if the first had not ended the file.
    // It is never answered here, and the join returns because it is not sent.
    constexpr size_t total = 2105344;
    std::vector<uint8_t> buffer(total);
    int status = -1;
    serve([&] { status = request_wsfile_read(4, total, buffer.data()); });
    Message read = client->receive();
    ASSERT_EQ(read.code, ENG_WSFILE_READ);
    EXPECT_EQ(read.items.at(1).as_int(), 1052672);
    client->send(REPLY_DONE, {protocol::int_item(5), protocol::bytes_item(pattern(1000000))});
    engine.join();
    EXPECT_EQ(status, 5);
    // The bytes that came with the end-of-file status are kept, although the piece is shorter than
    // asked for.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1000000, pattern(1000000).begin()));
}

TEST_F(FileTransferTest, AnInterruptEndsAReadAndClearsTheHostError) {
    std::vector<uint8_t> buffer(2000000);
    // A leftover of an earlier failure. It must read 0 afterwards, so that the result 3 is not
    // taken for a front-end failure.
    task->host_error_number = -2;
    int status = -1;
    serve([&] { status = request_wsfile_read(4, buffer.size(), buffer.data()); });
    Message read = client->receive();
    ASSERT_EQ(read.code, ENG_WSFILE_READ);
    // The piece is complete and its status is 0, so the flag alone is what stops the read.
    client->send(REPLY_DONE, {protocol::int_item(0), protocol::bytes_item(pattern(1052672))}, FLAG_ATTENTION);
    engine.join();
    EXPECT_EQ(status, 3);
    EXPECT_EQ(task->host_error_number, 0);
    EXPECT_EQ(task->attention_pending, 1);
}

TEST_F(FileTransferTest, AWriteOfTwoMillionBytesGoesInTwoPieces) {
    Bytes data = pattern(2000000);
    int status = -1;
    serve([&] { status = send_write_block(9, data.size(), data.data()); });
    Bytes received;
    for (size_t expected : {1052672u, 947328u}) {
        Message write = client->receive();
        ASSERT_EQ(write.code, ENG_WSFILE_WRITE);
        EXPECT_EQ(write.items.at(0).as_int(), 9);
        const Item& bytes = write.items.at(1);
        EXPECT_EQ(bytes.kind, uint32_t(ITEM_BYTES));
        EXPECT_EQ(bytes.count, expected);
        // Takes only as many bytes as the item's count states, so anything the data may hold
        // beyond it is not compared.
        received.insert(received.end(), bytes.data.begin(), bytes.data.begin() + bytes.count);
        client->send(REPLY_DONE, {protocol::int_item(0)});
    }
    engine.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, data);
}

// System objects are the front end's GUI objects: made, set and read with
// the GUI requests under the names sysobj_1, sysobj_2 and so on, their
// class asked for their display, and deleted when the last reference goes.
TEST(HostServicesProtocolTest, SystemObjectsAreTheFrontEndsGuiObjects) {
    FrontEnd fe(false);
    // A character vector as the link's array record (4-byte words).
    auto text_record = [](const std::string& text) {
        std::string code = apl_code(text);
        // A 16-byte header and the text, rounded up to whole 4-byte words: "Form" makes 16 + 4 =
        // 20 bytes and "Hello" 16 + 8 = 24. The total and the text's length are each written as a
        // single byte, so a record must stay below 256 bytes.
        protocol::Bytes r(16 + ((code.size() + 3) & ~size_t(3)), 0);
        r[4] = uint8_t(r.size());
        r[8] = 11;
        r[10] = 4;
        r[12] = uint8_t(code.size());
        std::memcpy(r.data() + 16, code.data(), code.size());
        return r;
    };
    fe.handlers[ENG_GUI_SET_PROPERTY] = [&](const Message&) { fe.client->send(REPLY_DONE, {protocol::int_item(0)}); };
    // Every member but the class gets "Hello", even the delete, whose answer the session does not
    // show.
    fe.handlers[ENG_GUI_GET_PROPERTY] = [&](const Message& m) {
        std::string answer = m.items.at(2).as_string() == "class" ? "Form" : "Hello";
        fe.client->send(REPLY_DONE, {protocol::int_item(0), protocol::array_item(text_record(answer))});
    };
    struct Request {
        uint16_t code;
        const char* object;
        const char* member;
    };
    // The index runs over the whole test, as seen is never emptied, so it also proves that no
    // other handled request came in between. The failing ASSERT leaves just this lambda, not the
    // test.
    auto expect_request = [&](size_t i, Request r) {
        ASSERT_LT(i, fe.seen.size());
        EXPECT_EQ(fe.seen[i].code, r.code) << i;
        EXPECT_EQ(fe.seen[i].items.at(0).as_string(), r.object) << i;
        EXPECT_EQ(fe.seen[i].items.at(1).as_string(), "") << i;
        EXPECT_EQ(fe.seen[i].items.at(2).as_string(), r.member) << i;
    };
    std::vector<uint8_t> quad_form = utf8_to_apl("[⎕:Form]\n");
    // The quad is not ASCII, so the expected text is put into the host's character code, in which
    // the session's output arrives.
    std::string shown_form = apl_to_host(quad_form.data(), quad_form.size());

    EXPECT_EQ(fe.type("W←'⎕' ⎕NEW 'Form'"), "");
    expect_request(0, {ENG_GUI_SET_PROPERTY, "sysobj_1", "new"});
    // Member names go as ⎕WI sends them, in lower case whatever their case.
    EXPECT_EQ(fe.type("W.Caption←'Hi'"), "");
    expect_request(1, {ENG_GUI_SET_PROPERTY, "sysobj_1", "caption"});
    EXPECT_EQ(fe.type("W.Caption"), "Hello\n");
    expect_request(2, {ENG_GUI_GET_PROPERTY, "sysobj_1", "caption"});
    EXPECT_EQ(fe.type("W"), shown_form);
    expect_request(3, {ENG_GUI_GET_PROPERTY, "sysobj_1", "class"});
    EXPECT_EQ(fe.type("V←'⎕' ⎕NEW 'Button'"), "");
    expect_request(4, {ENG_GUI_SET_PROPERTY, "sysobj_2", "new"});
    // Erasing the name drops the last reference. The delete goes out as a request to read a
    // property, not to set one, and makes the sixth entry in seen.
    EXPECT_EQ(fe.type("⎕EX 'W'"), "1\n");
    expect_request(5, {ENG_GUI_GET_PROPERTY, "sysobj_1", "delete"});
    EXPECT_EQ(fe.seen.size(), 6u);
    EXPECT_EQ(fe.type("S←'⎕' ⎕NEW 'System'"), "") << "the System object itself: nothing is sent";
    EXPECT_EQ(fe.seen.size(), 6u);

    // Replaces the handler that accepted every setting. V is still a live object, so its
    // assignment reaches the front end, and the error code in the reply becomes the error that the
    // session reports.
    fe.handlers[ENG_GUI_SET_PROPERTY] = [&](const Message&) { fe.client->send(REPLY_DONE, {protocol::int_item(ERR_DOMAIN)}); };
    std::vector<uint8_t> refused = utf8_to_apl("DOMAIN ERROR\n      V.Caption←1 2 3\n        ^\n");
    EXPECT_EQ(fe.type("V.Caption←1 2 3"), apl_to_host(refused.data(), refused.size()))
        << "the front end's refusal is raised";
    EXPECT_TRUE(fe.end());
}

}  // namespace
