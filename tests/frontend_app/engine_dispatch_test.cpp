// The engine-request dispatcher against a scripted engine on loopback: the
// test plays the engine's part of the protocol, and a real task of the
// front end answers it.
#include "frontend/app/engine_dispatch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <semaphore>
#include <thread>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "protocol_client.h"
#include "tests/frontend_app/engine_fixture.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kovawin;
using protocol::Item;
using protocol::Message;
using protocol::ProtocolClient;
using kovawin_test::ScriptedEngine;

std::string apl(std::string text) {
    for (char& c : text) c = char(AnsiToApl(uint8_t(c)));
    return text;
}

// Descriptors of this process open on the file.
int descriptors_open_on(const std::string& file) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == file) ++count;
    }
    return count;
}

// Whether a write lock over the whole file can be had now by a descriptor
// of its own (a lock another descriptor holds refuses it).
bool whole_file_free(const std::string& file) {
    int descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct flock region{};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    bool free = ::fcntl(descriptor, F_OFD_SETLK, &region) == 0;
    ::close(descriptor);
    return free;
}

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        SetPreferenceDefaults();
        Prefs.values.library3 = "/srv/lib3";
        // The scripted engine was not started by the front end: its host
        // requests are served only because the user allows them.
        Prefs.values.allow_remote_host_access = 1;
        Prefs.preference_file.clear();
        front_end_services = FrontEndServices{};
        front_end_services.dispatch_engine_request = DispatchEngineRequest;
        std::future<ProtocolClient> accepted = std::async(std::launch::async, [this] { return engine_.accept_front_end(); });
        task_ = new APLTaskRemote("127.0.0.1", engine_.port());
        task_->Connect();
        engine_link_.emplace(accepted.get());
        task_->Resume();
        Message start = engine_link_->receive();
        EXPECT_EQ(start.code, REQ_START_SESSION);
        engine_link_->send(REPLY_DONE, {});
        folder_ = fs::temp_directory_path() / ("kova_dispatch_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (!engine_gone_) {
            Message reply = engine_link_->request(ENG_SESSION_ENDED);
            EXPECT_EQ(reply.code, REPLY_DONE);
            engine_link_->close();
        }
        fs::remove_all(folder_);
    }

    Message ask(uint16_t code, const std::vector<Item>& items = {}) { return engine_link_->request(code, items); }
    // The worker's questions at each prompt, for the windows' status: the
    // state (idle), the state indicator (empty), whether the workspace is
    // clear (it is), the profiler's status (not profiling).
    void answer_prompt_status() {
        EXPECT_EQ(engine_link_->receive().code, REQ_GET_STATE);
        engine_link_->send(REPLY_DONE, {protocol::int_item(0)});
        EXPECT_EQ(engine_link_->receive().code, REQ_GET_SI_TEXT);
        engine_link_->send(REPLY_DONE, {protocol::string_item("")});
        EXPECT_EQ(engine_link_->receive().code, REQ_WS_NOT_CLEAR);
        engine_link_->send(REPLY_DONE, {protocol::int_item(0)});
        EXPECT_EQ(engine_link_->receive().code, REQ_GET_PROFILE_STATUS);
        engine_link_->send(REPLY_DONE, {protocol::int_item(0)});
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // The engine's end of the link closes without a word, as when the
    // engine dies; the task's worker then ends.
    void engine_dies() {
        engine_gone_ = true;
        engine_link_->close();
        EXPECT_TRUE(kovawin_test::wait_until([] { return kovawin::APLTask::running_threads.load() == 0; }));
    }
    bool engine_gone_ = false;
    void open_every_kind(const std::string& file);

    ScriptedEngine engine_;
    std::optional<ProtocolClient> engine_link_;
    APLTaskRemote* task_ = nullptr;
    fs::path folder_;
};

TEST_F(DispatcherTest, UnknownCodesGetTheNonceAnswer) {
    for (uint16_t code : {uint16_t(2056), uint16_t(1999), uint16_t(2100)}) {
        Message reply = ask(code);
        EXPECT_EQ(reply.code, REPLY_VALUE) << code;
        EXPECT_EQ(reply.value, 24u) << code;
        EXPECT_TRUE(reply.items.empty()) << code;
    }
}

TEST_F(DispatcherTest, ClientFoldersAndTheEnginesWordSize) {
    Message reply = ask(ENG_GET_CLIENT_FOLDERS);
    ASSERT_EQ(reply.items.size(), 13u);
    EXPECT_EQ(reply.items[3].as_string(), "/srv/lib3");
    EXPECT_EQ(reply.items[0].as_string(), "");
    EXPECT_EQ(reply.items[11].as_string(), "/");
    EXPECT_EQ(reply.items[12].as_string(), "LINUX");
    EXPECT_FALSE(task_->peer_is_64_bit);
    protocol::Bytes from_engine = protocol::encode_message(ENG_GET_CLIENT_FOLDERS, {});
    from_engine[HEADER_WORD_SIZE] = ENGINE_WORD_SIZE;
    engine_link_->send_bytes(from_engine);
    EXPECT_EQ(engine_link_->receive().items.size(), 13u);
    EXPECT_TRUE(task_->peer_is_64_bit);
}

// Without a session window the session's requests get neutral answers.
TEST_F(DispatcherTest, SessionRequestsWithoutASessionWindow) {
    EXPECT_EQ(ask(ENG_READ_KEY).items.at(0).as_int(), 3);
    EXPECT_EQ(ask(ENG_READ_TEXT).items.at(0).as_string(), "");
    task_->pending_print_width = 100;
    EXPECT_EQ(ask(ENG_SESSION_OUTPUT, {protocol::string_item("hello"), protocol::int_item(0)}).items.at(0).as_int(), -1);
    EXPECT_EQ(task_->pending_print_width, 100);
    EXPECT_EQ(ask(ENG_SESSION_EDIT_LINE, {protocol::int_item(1)}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_SET_SESSION_CARET, {protocol::int_item(3), protocol::int_item(4)}).items.at(0).as_int(), 0);
    Message info = ask(ENG_GET_SESSION_INFO);
    ASSERT_EQ(info.items.size(), 4u);
    for (const Item& item : info.items) EXPECT_EQ(item.as_int(), 0);
    EXPECT_TRUE(ask(ENG_SET_WORKSPACE_NAME, {protocol::string_item("MYWS")}).items.empty());
    EXPECT_STREQ(task_->task_name, "MYWS");
    EXPECT_EQ(ask(ENG_SHOW_CHART, {protocol::absent_item(), protocol::absent_item(), protocol::absent_item(),
                                   protocol::int_item(1)})
                  .items.at(0)
                  .as_int(),
              68);
    // The chart's index origin is forgotten once the reply has gone.
    EXPECT_TRUE(kovawin_test::wait_until([&] { return task_->chart_index_origin == -1; }));
    EXPECT_EQ(ask(ENG_GUI_SET_PROPERTY).items.at(0).as_int(), 24);

    // An editor's result follows as a request of its own.
    EXPECT_TRUE(ask(ENG_OPEN_EDITOR, {protocol::string_item("f"), protocol::int_item(1), protocol::int_item(0)}).items.empty());
    Message result = engine_link_->receive();
    EXPECT_EQ(result.code, REQ_SET_EDIT_RESULT);
    EXPECT_EQ(result.items.at(0).as_int(), 68);
    engine_link_->send(REPLY_DONE, {});
}

// The session's services are there but its window was closed: the key is
// 3 and output is answered -1 with the pending width kept for the window
// that may come; with a window the width goes with the first output only.
namespace {
bool window_open = false;
bool output_to_window(APLTask&, const QString&, bool) { return window_open; }
std::optional<int> key_of_window(APLTask&) {
    if (!window_open) return std::nullopt;
    return int('x');
}
}  // namespace

TEST_F(DispatcherTest, AClosedSessionWindowAnswersNeutrallyAndKeepsTheWidth) {
    session_services.session_output = output_to_window;
    session_services.read_key = key_of_window;
    const std::vector<Item> output = {protocol::string_item("hello"), protocol::int_item(0)};
    window_open = false;
    task_->pending_print_width = 100;
    EXPECT_EQ(ask(ENG_READ_KEY).items.at(0).as_int(), 3);
    EXPECT_EQ(ask(ENG_SESSION_OUTPUT, output).items.at(0).as_int(), -1);
    EXPECT_EQ(task_->pending_print_width, 100);
    window_open = true;
    EXPECT_EQ(ask(ENG_READ_KEY).items.at(0).as_int(), int(AplOfChar(QChar(u'x'))));
    EXPECT_EQ(ask(ENG_SESSION_OUTPUT, output).items.at(0).as_int(), 100);
    EXPECT_EQ(ask(ENG_SESSION_OUTPUT, output).items.at(0).as_int(), -1);
    session_services.session_output = nullptr;
    session_services.read_key = nullptr;
}

// At the input prompt the worker waits for the typed line and sends it.
TEST_F(DispatcherTest, InputPromptSendsTheTypedLine) {
    EXPECT_TRUE(ask(ENG_READY_FOR_INPUT).items.empty());
    answer_prompt_status();
    Message retain = engine_link_->receive();
    EXPECT_EQ(retain.code, REQ_SET_RETAIN_WHITE_SPACE);
    engine_link_->send(REPLY_DONE, {});
    ASSERT_TRUE(kovawin_test::wait_until([&] { return task_->IsAwaitingInput(); }));
    task_->supply_input_line("1+1");
    Message line = engine_link_->receive();
    EXPECT_EQ(line.code, REQ_INPUT_LINE);
    EXPECT_EQ(line.items.at(0).as_int(), 0);
    EXPECT_EQ(line.items.at(1).as_string(), "1+1");
    engine_link_->send(REPLY_DONE, {});
    EXPECT_FALSE(task_->IsAwaitingInput());

    // A session asked to end answers the next prompt with 1003 at once.
    task_->end_session_requested = true;
    EXPECT_TRUE(ask(ENG_READY_FOR_INPUT).items.empty());
    answer_prompt_status();
    EXPECT_EQ(engine_link_->receive().code, REQ_END_SESSION);
    engine_link_->send(REPLY_DONE, {});
}

std::vector<bool> polls_answered;
void keep_poll_answer(kovawin::APLTask&, bool served) { polls_answered.push_back(served); }

// The session window's poll of the interpreter's events is served by the
// worker waiting at the prompt, and its answer comes back queued.  The
// GUI thread here waits on the engine's side of the link without running
// its events: a worker that waited for the GUI thread would never send the
// typed line.  A peer that refuses the poll (3001 with NONCE ERROR, as an
// engine without it answers) has no events, and the session goes on.
TEST_F(DispatcherTest, AnEventPollAnsweredOrRefusedLeavesTheSessionGoing) {
    struct Case {
        const char* what;
        protocol::Bytes reply;
        bool served;
    };
    protocol::Bytes refused = protocol::encode_message(REPLY_VALUE, {});
    store_le32(refused.data() + HEADER_VALUE, 24);
    const Case cases[] = {
        {"refused", refused, false},
        {"no events", protocol::encode_message(REPLY_DONE, {protocol::int_item(0)}), false},
        {"events served", protocol::encode_message(REPLY_DONE, {protocol::int_item(1)}), true},
    };
    polls_answered.clear();
    session_services.events_polled = keep_poll_answer;
    front_end_services.post_to_gui_thread = PostToGuiThreadQueued;
    for (const Case& k : cases) {
        EXPECT_TRUE(ask(ENG_READY_FOR_INPUT).items.empty()) << k.what;
        answer_prompt_status();
        if (&k == cases) {
            EXPECT_EQ(engine_link_->receive().code, REQ_SET_RETAIN_WHITE_SPACE);
            engine_link_->send(REPLY_DONE, {});
        }
        ASSERT_TRUE(kovawin_test::wait_until([&] { return task_->IsAwaitingInput(); })) << k.what;
        size_t answered = polls_answered.size();
        task_->RequestEventPoll();
        task_->RequestEventPoll();  // asked again before the answer: one poll
        Message poll = engine_link_->receive();
        EXPECT_EQ(poll.code, REQ_POLL_R_EVENTS) << k.what;
        engine_link_->send_bytes(k.reply);
        task_->supply_input_line("2+2");
        Message line = engine_link_->receive();
        EXPECT_EQ(line.code, REQ_INPUT_LINE) << k.what;
        EXPECT_EQ(line.items.at(1).as_string(), "2+2") << k.what;
        engine_link_->send(REPLY_DONE, {});
        ASSERT_TRUE(kovawin_test::wait_until([&] { return polls_answered.size() == answered + 1; })) << k.what;
        EXPECT_EQ(polls_answered.back(), k.served) << k.what;
        EXPECT_FALSE(task_->poll_requested) << k.what;
    }
    session_services.events_polled = nullptr;
}

// An error box that a worker shows is queued for the GUI thread: the
// worker goes on at once, even while the GUI thread runs no events, and
// the box comes up when the GUI thread comes to it.
TEST(GuiThreadHandOver, AWorkersErrorBoxDoesNotHoldTheWorker) {
    kovawin_test::application();
    front_end_services = FrontEndServices{};
    InstallFrontEndServices();
    std::binary_semaphore worker_went_on{0};
    std::thread worker([&] {
        FatalErrorBox(UNCAUGHT_ERROR_TEXT);
        worker_went_on.release();
    });
    EXPECT_TRUE(worker_went_on.try_acquire_for(std::chrono::seconds(30)));
    worker.join();
    kovawin_test::SeenBox seen;
    kovawin_test::close_next_box(seen);
    EXPECT_TRUE(kovawin_test::wait_until([&] { return !seen.text.isEmpty(); }));
    EXPECT_EQ(seen.title, ERROR_CAPTION);
    EXPECT_EQ(seen.text, UNCAUGHT_ERROR_TEXT);
    front_end_services = FrontEndServices{};
}

TEST_F(DispatcherTest, WorkspaceFilesAreReadWrittenAndListed) {
    std::ofstream(path("DATA.aws"), std::ios::binary) << "0123456789";
    Message opened = ask(ENG_WSFILE_OPEN, {protocol::string_item(path("DATA.aws")), protocol::string_item("rb")});
    ASSERT_EQ(opened.items.at(0).as_int(), 0);
    int32_t handle = opened.items.at(1).as_int();
    Message read = ask(ENG_WSFILE_READ, {protocol::int_item(handle), protocol::int_item(4)});
    EXPECT_EQ(read.items.at(0).as_int(), 0);
    EXPECT_EQ(std::string(read.items.at(1).data.begin(), read.items.at(1).data.begin() + 4), "0123");
    Message past_end = ask(ENG_WSFILE_READ, {protocol::int_item(handle), protocol::int_item(100)});
    EXPECT_EQ(past_end.items.at(0).as_int(), 5);
    EXPECT_EQ(past_end.items.at(1).count, 6u);
    EXPECT_EQ(ask(ENG_WSFILE_CLOSE, {protocol::int_item(handle)}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_WSFILE_CLOSE, {protocol::int_item(handle)}).items.at(0).as_int(), 3);

    Message missing = ask(ENG_WSFILE_OPEN, {protocol::string_item(path("NONE.aws")), protocol::string_item("rb")});
    EXPECT_EQ(missing.items.at(0).as_int(), 1);
    Message info = ask(ENG_WSFILE_INFO, {protocol::string_item(path("DATA.aws"))});
    EXPECT_EQ(info.items.at(0).as_int(), 0);
    EXPECT_EQ(info.items.at(1).as_int(), 10);
    Message no_info = ask(ENG_WSFILE_INFO, {protocol::string_item(path("NONE.aws"))});
    EXPECT_EQ(no_info.items.at(0).as_int(), -1);
    EXPECT_EQ(no_info.items.at(1).as_int(), -1);

    // A safe save: a temporary file, written, closed and renamed.
    task_->workspace_file_path = path("DATA.aws");
    Message created = ask(ENG_WSFILE_CREATE_TEMP, {protocol::string_item("~SAVED.aws")});
    ASSERT_EQ(created.items.at(0).as_int(), 0);
    EXPECT_EQ(created.items.at(2).as_string(), path("SAVED.aws~"));
    EXPECT_EQ(created.items.at(3).as_string(), path("SAVED.aws"));
    int32_t out = created.items.at(1).as_int();
    EXPECT_EQ(ask(ENG_WSFILE_WRITE, {protocol::int_item(out), protocol::bytes_item({'a', 'b', 'c'})}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_WSFILE_CLOSE, {protocol::int_item(out)}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_NFILE_RENAME, {created.items[2], created.items[3]}).items.at(0).as_int(), 0);
    std::ifstream saved(path("SAVED.aws"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "abc");

    EXPECT_EQ(ask(ENG_LIST_FIRST, {protocol::string_item(folder_.string())}).items.at(0).as_int(), 0);
    std::set<std::string> names;
    for (;;) {
        Message next = ask(ENG_LIST_NEXT, {protocol::string_item("")});
        if (next.items.at(0).as_int() == 0) break;
        names.insert(next.items.at(1).as_string());
    }
    EXPECT_TRUE(ask(ENG_LIST_END).items.empty());
    EXPECT_EQ(names, (std::set<std::string>{"DATA", "SAVED"}));

    Message listed = ask(ENG_LIST_FILES, {protocol::string_item(folder_.string()), protocol::int_item(0)});
    EXPECT_EQ(listed.items.at(0).as_int(), 0);
    EXPECT_EQ(listed.items.at(1).kind, uint32_t(ITEM_ARRAY));

    EXPECT_EQ(ask(ENG_DELETE_FILE, {protocol::string_item("~DATA")}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_DELETE_FILE, {protocol::string_item("~DATA")}).items.at(0).as_int(), 1);
    EXPECT_EQ(ask(ENG_WSFILE_OPEN, {protocol::string_item(folder_.string() + "/no/such"), protocol::string_item("wb")})
                  .items.at(0).as_int(),
              1);
    EXPECT_EQ(ask(ENG_WSFILE_OPEN, {protocol::string_item(folder_.string()), protocol::string_item("wb")}).items.at(0).as_int(), 3);
    EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Is a directory");
}

// A FIFO named where the engine writes or reads a stream, asks a
// workspace file's size, saves a workspace, or where a save's temporary
// would go, is refused with the
// failure status and its error text, where opening it would hold the
// worker until some other process opened its other end.
TEST_F(DispatcherTest, StreamsAndSavesRefuseAFifo) {
    ASSERT_EQ(::mkfifo(path("PIPE.aws").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("BUSY.aws~").c_str(), 0600), 0);
    for (const char* mode : {"wb", "rb", "ab", "r+b"}) {
        Message opened = ask(ENG_WSFILE_OPEN, {protocol::string_item(path("PIPE.aws")), protocol::string_item(mode)});
        EXPECT_EQ(opened.items.at(0).as_int(), 3) << mode;
        EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Invalid argument") << mode;
    }
    // Its size is not asked of a FIFO either.
    Message info = ask(ENG_WSFILE_INFO, {protocol::string_item(path("PIPE.aws"))});
    EXPECT_EQ(info.items.at(0).as_int(), -1);
    EXPECT_EQ(info.items.at(1).as_int(), -1);
    EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Invalid argument");
    fs::create_symlink(path("PIPE.aws"), path("LINK.aws"));
    Message linked = ask(ENG_WSFILE_OPEN, {protocol::string_item(path("LINK.aws")), protocol::string_item("wb")});
    EXPECT_EQ(linked.items.at(0).as_int(), 3);
    task_->workspace_file_path = path("DATA.aws");
    for (const char* name : {"~PIPE.aws", "~BUSY.aws"}) {
        Message created = ask(ENG_WSFILE_CREATE_TEMP, {protocol::string_item(name)});
        EXPECT_EQ(created.items.at(0).as_int(), 3) << name;
        EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Invalid argument") << name;
    }
    EXPECT_EQ(fs::status(path("PIPE.aws")).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(path("PIPE.aws~")));
    // A regular file in the same folder is still written.
    Message opened = ask(ENG_WSFILE_OPEN, {protocol::string_item(path("PLAIN.aws")), protocol::string_item("wb")});
    ASSERT_EQ(opened.items.at(0).as_int(), 0);
    int32_t handle = opened.items.at(1).as_int();
    EXPECT_EQ(ask(ENG_WSFILE_WRITE, {protocol::int_item(handle), protocol::bytes_item({'x'})}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_WSFILE_CLOSE, {protocol::int_item(handle)}).items.at(0).as_int(), 0);
    EXPECT_EQ(fs::file_size(path("PLAIN.aws")), 1u);
}

TEST_F(DispatcherTest, NativeFilesAndHostCommands) {
    Message created = ask(ENG_NFILE_CREATE, {protocol::string_item(path("native")), protocol::int_item(0600)});
    int32_t handle = created.items.at(0).as_int();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ask(ENG_NFILE_WRITE, {protocol::int_item(handle), protocol::int_item(5), protocol::bytes_item({'h', 'e', 'l', 'l', 'o'})})
                  .items.at(0).as_int(),
              5);
    Message seek = ask(ENG_NFILE_SEEK, {protocol::int_item(handle), protocol::int_item(0), protocol::int_item(1), protocol::int_item(0)});
    EXPECT_EQ(seek.items.at(1).as_int(), 1);
    Message read = ask(ENG_NFILE_READ, {protocol::int_item(handle), protocol::int_item(10)});
    EXPECT_EQ(read.items.at(0).as_int(), 4);
    EXPECT_EQ(std::string(read.items.at(1).data.begin(), read.items.at(1).data.begin() + 4), "ello");
    EXPECT_EQ(ask(ENG_NFILE_LOCK, {protocol::int_item(handle), protocol::int_item(2), protocol::int_item(2), protocol::int_item(0),
                                   protocol::int_item(0)})
                  .items.at(0).as_int(),
              0);
    EXPECT_EQ(ask(ENG_NFILE_CLOSE, {protocol::int_item(handle)}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_NFILE_OPEN, {protocol::string_item(path("none")), protocol::int_item(0), protocol::int_item(0)})
                  .items.at(0).as_int(),
              -1);
    EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "No such file or directory");
    Message names = ask(ENG_NFILE_INFO, {protocol::string_item(path("native"))});
    EXPECT_EQ(names.items.at(0).as_int(), 0);
    EXPECT_EQ(names.items.at(1).count, 20u);

    Message command = ask(ENG_HOST_COMMAND, {protocol::string_item(apl("echo hi")), protocol::int_item(5)});
    EXPECT_EQ(command.items.at(0).as_int(), 2);
    EXPECT_EQ(command.items.at(1).as_string(), apl("hi"));
}

// What the engine's component files and listings need of the front end's
// machine: the locks they keep (the tie's byte below 2^31 and the whole
// file) refused to a second descriptor until given back, and a folder that
// cannot be listed told in the front end's words.
TEST_F(DispatcherTest, LocksAndListingsForComponentFiles) {
    std::ofstream(path("cf.aqf"), std::ios::binary) << std::string(512, '\0');
    auto open = [&] {
        return ask(ENG_NFILE_OPEN, {protocol::string_item(path("cf.aqf")), protocol::int_item(2), protocol::int_item(0)})
            .items.at(0).as_int();
    };
    auto lock = [&](int32_t handle, int32_t type, int32_t length, int32_t offset) {
        return ask(ENG_NFILE_LOCK, {protocol::int_item(handle), protocol::int_item(type), protocol::int_item(length),
                                    protocol::int_item(offset), protocol::int_item(0)});
    };
    int32_t tied = open(), other = open();
    ASSERT_GE(tied, 0);
    ASSERT_GE(other, 0);
    const int32_t tie_byte = 0x7FFFFFFF;
    EXPECT_EQ(lock(tied, 2, 1, tie_byte).items.at(0).as_int(), 0);
    for (int32_t length : {1, -1}) {
        Message refused = lock(other, 1, length, length == 1 ? tie_byte : 0);
        EXPECT_EQ(refused.items.at(0).as_int(), 68) << length;
        EXPECT_EQ(refused.items.at(1).as_string(), "File segment locked by another user") << length;
    }
    EXPECT_EQ(lock(other, 2, tie_byte, 0).items.at(0).as_int(), 0) << "the operation range lies below the tie's byte";
    EXPECT_EQ(lock(tied, 0, 1, tie_byte).items.at(0).as_int(), 0);
    EXPECT_EQ(lock(other, 1, 1, tie_byte).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_NFILE_CLOSE, {protocol::int_item(tied)}).items.at(0).as_int(), 0);
    EXPECT_EQ(ask(ENG_NFILE_CLOSE, {protocol::int_item(other)}).items.at(0).as_int(), 0);

    Message missing = ask(ENG_LIST_FILES, {protocol::string_item(path("missing")), protocol::int_item(1)});
    EXPECT_EQ(missing.items.at(0).as_int(), 68);
    EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "No such file or directory");
}

// An engine the front end did not start (here a scripted one on loopback)
// gets no host command, file or library call unless the user allows it:
// each request is answered as a failure, at once, and nothing is done.
TEST_F(DispatcherTest, AnEngineNotStartedHereIsRefusedTheHostUnlessAllowed) {
    EXPECT_FALSE(task_->OwnEngine());
    Prefs.values.allow_remote_host_access = 0;
    std::string marker = path("marker");
    Message command = ask(ENG_HOST_COMMAND, {protocol::string_item(apl("touch " + marker)), protocol::int_item(5)});
    ASSERT_EQ(command.items.size(), 1u);
    EXPECT_EQ(command.items[0].as_int(), -68);
    EXPECT_FALSE(fs::exists(marker)) << "the command did not run";
    EXPECT_EQ(ask(ENG_NFILE_CREATE, {protocol::string_item(marker), protocol::int_item(0600)}).items.at(0).as_int(), -1);
    EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Permission denied");
    Message opened = ask(ENG_WSFILE_OPEN, {protocol::string_item(marker), protocol::string_item("wb")});
    EXPECT_EQ(opened.items.at(0).as_int(), 3);
    Message temporary = ask(ENG_WSFILE_CREATE_TEMP, {protocol::string_item(marker)});
    EXPECT_EQ(temporary.items.at(0).as_int(), 3);
    EXPECT_EQ(temporary.items.size(), 4u);
    EXPECT_EQ(ask(ENG_LIST_FIRST, {protocol::string_item(folder_.string())}).items.at(0).as_int(), 3);
    EXPECT_EQ(ask(ENG_CALL_LIBRARY, {protocol::absent_item(), protocol::absent_item(), protocol::string_item("x")})
                  .items.at(0).as_int(),
              24);
    EXPECT_FALSE(fs::exists(marker)) << "no file was made";

    Prefs.values.allow_remote_host_access = 1;
    command = ask(ENG_HOST_COMMAND, {protocol::string_item(apl("touch " + marker)), protocol::int_item(5)});
    EXPECT_EQ(command.items.at(0).as_int(), 0);
    EXPECT_TRUE(fs::exists(marker)) << "the command ran once allowed";
    // The forms that carry a raw buffer address are never served over TCP.
    for (uint16_t code : {ENG_2052, ENG_CALL_LIBRARY_2}) {
        Message raw = ask(code, {protocol::absent_item(), protocol::absent_item(), protocol::string_item("x"),
                                 protocol::int_item(4096), protocol::int_item(64)});
        EXPECT_EQ(raw.items.at(0).as_int(), 24) << code;
    }
}


// So are the requests that write a file here or tell where the user's
// files are: the profile report (2055) is answered the file failure
// through 1064 and no file is written; the folders (2001) come empty.
TEST_F(DispatcherTest, AnEngineNotStartedHereGetsNoProfileReportNorFolders) {
    Prefs.values.allow_remote_host_access = 0;
    std::string report = path("report.html");
    struct Restore {
        decltype(session_services.profiler) kept = session_services.profiler;
        ~Restore() { session_services.profiler = kept; }
    } restore;
    session_services.profiler = [](APLTaskRemote&, const std::string* file, int) {
        std::ofstream(*file) << "report";
        return 0;
    };
    auto save_report = [&] {
        EXPECT_EQ(ask(ENG_SAVE_PROFILE, {protocol::string_item(report), protocol::int_item(0)}).code, REPLY_DONE);
        Message result = engine_link_->receive();
        EXPECT_EQ(result.code, REQ_SET_PROFILE_RESULT);
        engine_link_->send(REPLY_DONE, {});
        return result.items.at(0).as_int();
    };
    EXPECT_EQ(save_report(), 68);
    EXPECT_FALSE(fs::exists(report)) << "no report was written";
    EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Permission denied");
    Message folders = ask(ENG_GET_CLIENT_FOLDERS);
    ASSERT_EQ(folders.items.size(), 13u);
    for (size_t i = 0; i <= 10; ++i) EXPECT_EQ(folders.items[i].as_string(), "") << i;
    EXPECT_EQ(folders.items[12].as_string(), "LINUX");

    Prefs.values.allow_remote_host_access = 1;
    EXPECT_EQ(save_report(), 0);
    EXPECT_TRUE(fs::exists(report)) << "written once allowed";
    EXPECT_EQ(ask(ENG_GET_CLIENT_FOLDERS).items.at(3).as_string(), "/srv/lib3");
}

// What an engine can leave open here: workspace-family streams for
// reading and writing, a native file it made and one it opened and locked
// whole, as a tied component file is.
void DispatcherTest::open_every_kind(const std::string& file) {
    std::FILE* made = std::fopen(file.c_str(), "wb");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    for (const char* mode : {"rb", "wb"}) {
        Message opened = ask(ENG_WSFILE_OPEN, {protocol::string_item(file), protocol::string_item(mode)});
        ASSERT_EQ(opened.items.at(0).as_int(), 0) << mode;
    }
    Message created = ask(ENG_NFILE_CREATE, {protocol::string_item(file), protocol::int_item(0600)});
    ASSERT_GE(created.items.at(0).as_int(), 1);
    int32_t tied = ask(ENG_NFILE_OPEN, {protocol::string_item(file), protocol::int_item(2), protocol::int_item(0)})
                       .items.at(0).as_int();
    ASSERT_GE(tied, 1);
    EXPECT_EQ(ask(ENG_NFILE_LOCK, {protocol::int_item(tied), protocol::int_item(2), protocol::int_item(-1),
                                   protocol::int_item(0), protocol::int_item(0)})
                  .items.at(0).as_int(),
              0);
    EXPECT_EQ(descriptors_open_on(file), 4);
    EXPECT_FALSE(whole_file_free(file));
}

// An engine that dies in the middle of its work leaves nothing open here:
// the files it opened through the front end are closed with its session,
// and the lock it held goes with them.
TEST_F(DispatcherTest, AnEngineThatDiesLeavesNoFileOpen) {
    front_end_services.release_engine_handles = CloseEngineFiles;
    std::string file = path("OPEN.aws");
    open_every_kind(file);
    engine_dies();
    EXPECT_EQ(descriptors_open_on(file), 0);
    EXPECT_TRUE(whole_file_free(file));
}

// The same when the engine ends its session in order without closing them.
TEST_F(DispatcherTest, AnEngineThatEndsLeavesNoFileOpen) {
    front_end_services.release_engine_handles = CloseEngineFiles;
    std::string file = path("OPEN.aws");
    open_every_kind(file);
    EXPECT_EQ(ask(ENG_SESSION_ENDED).code, REPLY_DONE);
    engine_dies();
    EXPECT_EQ(descriptors_open_on(file), 0);
    EXPECT_TRUE(whole_file_free(file));
}

// An engine reaches only the files it opened here: another descriptor of
// this process, or a number it was never given, is not open for it.
TEST_F(DispatcherTest, AnEngineReachesOnlyItsOwnFiles) {
    std::string file = path("mine");
    std::ofstream(file) << "secret";
    int descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    for (int32_t handle : {int32_t(descriptor), 0, 1, 99}) {
        Message read = ask(ENG_NFILE_READ, {protocol::int_item(handle), protocol::int_item(6)});
        EXPECT_EQ(read.items.at(0).as_int(), -1) << handle;
        EXPECT_EQ(ask(ENG_GET_FILE_ERROR).items.at(0).as_string(), "Bad file descriptor") << handle;
        EXPECT_EQ(ask(ENG_NFILE_WRITE, {protocol::int_item(handle), protocol::int_item(1), protocol::bytes_item({'x'})})
                      .items.at(0).as_int(),
                  -1)
            << handle;
        EXPECT_EQ(ask(ENG_NFILE_CLOSE, {protocol::int_item(handle)}).items.at(0).as_int(), -1) << handle;
        EXPECT_EQ(ask(ENG_WSFILE_CLOSE, {protocol::int_item(handle)}).items.at(0).as_int(), 3) << handle;
    }
    char text[7] = {};
    EXPECT_EQ(::pread(descriptor, text, 6, 0), 6) << "the descriptor is still open";
    EXPECT_STREQ(text, "secret");
    ::close(descriptor);
}

}  // namespace
