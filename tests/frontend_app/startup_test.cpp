// Start-up: the main form's choices and failures in this process, and
// kovawin run as a program against real engines for each binding.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <future>

#include "common/message_format.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/connect_dlg.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/core/task_remote.h"
#include "platform/config_store.h"
#include "platform/logon_secret.h"
#include "tests/frontend_app/engine_fixture.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kovawin;
using namespace kovawin_test;

constexpr int BIND_WAIT_MS = 15000;
constexpr int EXIT_WAIT_MS = 10000;

int quit_calls = 0;

// A folder under the build folder (hard links to the programs need the
// same file system).
struct WorkFolder {
    fs::path path;
    explicit WorkFolder(const char* name) {
        path = fs::path(TEST_OUTPUT_FOLDER) / "frontend_app_work" / (std::string(name) + "_" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~WorkFolder() { fs::remove_all(path); }
    std::string preferences() const { return (path / "preferences").string(); }
};

std::vector<std::string> arguments(const WorkFolder& folder, std::vector<std::string> words) {
    std::vector<std::string> all = {"kovawin", "-preferences", folder.preferences()};
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

// Ends the waiting session as the session window's end does; the task's
// teardown writes the preference file (with a value changed meanwhile) and
// ends the program.
void expect_session_end_writes_preferences(APLTaskRemote& task, const WorkFolder& folder) {
    Prefs.values.quad_pw = 120;
    quit_calls = 0;
    task.end_session_requested = true;
    task.Signal();
    ASSERT_TRUE(wait_until([&] { return quit_calls > 0; }, BIND_WAIT_MS));
    std::ifstream written(folder.preferences());
    std::string text((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(text.find("*quad_pw: 120\n"), std::string::npos) << text;
}

TEST(StartUp, AnIllegalCommandLineEndsWithABox) {
    application();
    WorkFolder folder("illegal");
    TMainForm form;
    SeenBox seen;
    close_next_box(seen);
    EXPECT_EQ(form.FormCreate(arguments(folder, {"-port"})), std::optional<int>(1));
    EXPECT_EQ(seen.title, "Kova");
    EXPECT_EQ(seen.text, "Illegal command line-option");
    EXPECT_FALSE(form.isVisible());
}

TEST(StartUp, CancellingTheConnectDialogEndsQuietly) {
    application();
    WorkFolder folder("cancel");
    TMainForm form;
    QString title;
    answer_next_modal([&title](QWidget* modal) {
        title = modal->windowTitle();
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ(form.FormCreate(arguments(folder, {"-xrm", "*default_apl: 3"})), std::optional<int>(0));
    EXPECT_EQ(title, "Start Kova Session");
}

// The configuration folder that an earlier version made open to others
// is made private as the program starts; a link in its place is left as it
// is, and so is the folder it names.
TEST(StartUp, TheOwnConfigFolderIsMadePrivate) {
    application();
    WorkFolder folder("config_folder");
    std::string own = user_config_folder();
    bool made = ::mkdir(own.c_str(), 0755) == 0;
    ASSERT_TRUE(made || errno == EEXIST);
    auto mode_of = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : mode_t(0);
    };
    auto start_and_cancel = [&] {
        TMainForm form;
        answer_next_modal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        EXPECT_EQ(form.FormCreate(arguments(folder, {"-xrm", "*default_apl: 3"})), std::optional<int>(0));
    };
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
    start_and_cancel();
    EXPECT_EQ(mode_of(own) & 0777, 0700u);

    if (made) {
        std::string shared = (folder.path / "shared").string();
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        fs::remove_all(own);
        fs::create_directory_symlink(shared, own);
        start_and_cancel();
        EXPECT_TRUE(S_ISLNK(mode_of(own)));
        EXPECT_EQ(mode_of(shared) & 0777, 0755u);
        fs::remove(own);
    }
}

// Without the interpreter library the in-process task cannot be made.
TEST(StartUp, NoTaskEndsWithABox) {
    application();
    WorkFolder folder("no_task");
    TMainForm form;
    BoxCloser boxes;
    EXPECT_EQ(form.FormCreate(arguments(folder, {"-xrm", "*default_apl: 0"})), std::optional<int>(1));
    EXPECT_EQ(boxes.texts, QStringList({"Kova Error: Could not find Kova library libkovacore.so",
                                        "Kova Error: Cannot create initial APL task"}));
    EXPECT_EQ(form.FirstTask(), nullptr);
}

// A session on a real engine, bound without a dialog, ended by asking the
// engine to end it: the task's teardown writes the preference file and
// ends the program.
TEST(StartUp, PortBindsToARunningEngineAndTheSessionEnds) {
    application();
    Engine engine;
    WorkFolder folder("port");
    TMainForm form;
    ASSERT_EQ(form.FormCreate(arguments(folder, {"-xrm", "*default_apl: 3", "-port", std::to_string(engine.port()),
                                                 "-xrm", "*quad_pw: 100"})),
              std::nullopt);
    front_end_services.quit = [] { ++quit_calls; };
    APLTaskRemote* task = form.FirstTask();
    ASSERT_NE(task, nullptr);
    // The splash shows once the worker has the workspace size.
    ASSERT_TRUE(wait_until([&] { return form.isVisible(); }, BIND_WAIT_MS));
    EXPECT_TRUE(form.Timer->isActive());
    ASSERT_TRUE(wait_until([&] { return live_tasks(engine.port()) == 1; }, BIND_WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return task->IsAwaitingInput(); }, BIND_WAIT_MS));
    expect_session_end_writes_preferences(*task, folder);
    EXPECT_TRUE(wait_until([&] { return live_tasks(engine.port()) == 0; }, BIND_WAIT_MS));
}

// The start-up against a scripted engine, whose part the test plays.  The
// session window is stood in for by a record of its opening.
class ScriptedStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        opened_kb = -1;
        session_services.open_session = [](kovawin::APLTask&, int workspace_kb, bool) { opened_kb = workspace_kb; };
    }
    void TearDown() override { session_services.open_session = nullptr; }

    // Starts with the workspace size `kb` and takes the engine's end of the
    // link; the start returns before the engine has said a word.
    void start(const char* kb) {
        std::future<protocol::ProtocolClient> accepted =
            std::async(std::launch::async, [this] { return engine.accept_front_end(); });
        QObject::connect(&form, &TMainForm::startFailed, [this](int code) { exit_code = code; });
        ASSERT_EQ(form.FormCreate(arguments(folder, {"-port", std::to_string(engine.port()), "-wssize", kb})),
                  std::nullopt);
        engine_link.emplace(accepted.get());
        front_end_services.quit = [] { ++quit_calls; };
    }
    // Answers the worker's two workspace-size requests with `bytes`.
    void answer_workspace_size(double bytes) {
        ASSERT_EQ(engine_link->receive().code, REQ_SET_WS_SIZE);
        // Nothing is shown before the answer, and the GUI thread is free.
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(opened_kb, -1);
        engine_link->send(REPLY_DONE, {});
        ASSERT_EQ(engine_link->receive().code, REQ_GET_WS_SIZE);
        engine_link->send(REPLY_DONE, {protocol::float_item(bytes)});
    }

    static inline int opened_kb = -1;
    std::optional<int> exit_code;  // as the start's failure gave it
    QApplication& app = application();  // before the form
    ScriptedEngine engine;
    WorkFolder folder{"scripted"};
    TMainForm form;
    std::optional<protocol::ProtocolClient> engine_link;
    BoxCloser boxes;  // a box the ending link may raise
};

// The worker asks for the workspace size; the answer opens the session
// window with the size in its banner and shows the splash, and only then
// does the worker start the session.
TEST_F(ScriptedStartUp, TheWorkspaceSizeOpensTheSessionBeforeItStarts) {
    start("512");
    answer_workspace_size(512 * 1024.0);
    ASSERT_TRUE(wait_until([&] { return form.isVisible(); }, BIND_WAIT_MS));
    EXPECT_EQ(opened_kb, 512);
    EXPECT_EQ(exit_code, std::nullopt);
    EXPECT_TRUE(form.Timer->isActive());
    EXPECT_EQ(engine_link->receive().code, REQ_START_SESSION);
    engine_link->close();
    EXPECT_TRUE(wait_until([] { return kovawin::APLTask::running_threads.load() == 0; }, BIND_WAIT_MS));
}

// A workspace the engine could not give ends the start with the error box;
// no session window opens and the worker ends without starting a session.
TEST_F(ScriptedStartUp, AWorkspaceTooSmallEndsWithABox) {
    start("50");
    answer_workspace_size(-10000.0);
    EXPECT_TRUE(wait_until([] { return kovawin::APLTask::running_threads.load() == 0; }, BIND_WAIT_MS));
    EXPECT_EQ(boxes.texts, QStringList({"Kova Error: Invalid WS size (less than 100 KB). Program aborted"}));
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(opened_kb, -1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_THROW(engine_link->receive(), protocol::ProtocolError);
}

// An engine that goes before it answers ends the start with the error box.
TEST_F(ScriptedStartUp, AnEngineGoneBeforeTheWorkspaceSizeEndsWithABox) {
    start("512");
    ASSERT_EQ(engine_link->receive().code, REQ_SET_WS_SIZE);
    engine_link->close();
    EXPECT_TRUE(wait_until([] { return kovawin::APLTask::running_threads.load() == 0; }, BIND_WAIT_MS));
    EXPECT_EQ(boxes.texts, QStringList({"Kova Error: " + QString(UNKNOWN_ERROR_TEXT)}));
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(opened_kb, -1);
    EXPECT_FALSE(form.isVisible());
}

// The engine takes the connection but greets only when the test lets it.
// Meanwhile the GUI thread's event loop keeps turning and nothing is
// shown; once greeted, the start goes on as ever to the session window.
TEST_F(ScriptedStartUp, AnEngineThatGreetsLateNeverHoldsTheGuiThread) {
    QObject::connect(&form, &TMainForm::startFailed, [this](int code) { exit_code = code; });
    ASSERT_EQ(form.FormCreate(arguments(folder, {"-port", std::to_string(engine.port()), "-wssize", "512"})),
              std::nullopt);
    front_end_services.quit = [] { ++quit_calls; };
    int connection = engine.accept_silently();
    ASSERT_GE(connection, 0);
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 50; }, BIND_WAIT_MS)) << "the event loop stood still";
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(opened_kb, -1);
    EXPECT_TRUE(boxes.texts.isEmpty());

    engine_link.emplace(engine.greet(connection));
    answer_workspace_size(512 * 1024.0);
    ASSERT_TRUE(wait_until([&] { return form.isVisible(); }, BIND_WAIT_MS));
    EXPECT_EQ(opened_kb, 512);
    EXPECT_EQ(exit_code, std::nullopt);
    EXPECT_EQ(engine_link->receive().code, REQ_START_SESSION);
    engine_link->close();
    EXPECT_TRUE(wait_until([] { return kovawin::APLTask::running_threads.load() == 0; }, BIND_WAIT_MS));
}

// Nothing listens on the port: once its connection attempts are spent the
// worker has the start end as a task that could not be made, with the
// same box and status as ever; no session window opens.
TEST_F(ScriptedStartUp, ARefusedConnectionEndsWithTheNoTaskBox) {
    constexpr int ALL_ATTEMPTS_WAIT_MS = 60000;
    QObject::connect(&form, &TMainForm::startFailed, [this](int code) { exit_code = code; });
    ASSERT_EQ(form.FormCreate(arguments(folder, {"-port", std::to_string(free_port())})), std::nullopt);
    ASSERT_TRUE(wait_until([&] { return exit_code.has_value(); }, ALL_ATTEMPTS_WAIT_MS));
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(boxes.texts, QStringList({"Kova Error: Cannot create initial APL task"}));
    EXPECT_EQ(form.FirstTask(), nullptr);
    EXPECT_EQ(opened_kb, -1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(wait_until([] { return kovawin::APLTask::running_threads.load() == 0; }, BIND_WAIT_MS));
}

TEST(Kovawin, PortBindsToARunningEngineWithoutADialog) {
    Engine engine;
    WorkFolder folder("process_port");
    Child kovawin({KOVAWIN_PROGRAM, "-preferences", folder.preferences(), "-xrm", "*default_apl: 5", "-port",
                   std::to_string(engine.port())});
    EXPECT_TRUE(poll_until([&] { return live_tasks(engine.port()) == 1; }, BIND_WAIT_MS));
    EXPECT_EQ(kovawin.wait_exit(0), -1);
    kovawin.stop();
    EXPECT_TRUE(poll_until([&] { return live_tasks(engine.port()) == 0; }, BIND_WAIT_MS));
}

// The in-process binding on the real interpreter library: the session
// runs inside the library on the task's thread and ends by the engine's
// own end, writing the preference file and ending the program.
TEST(StartUp, DefaultAplZeroBindsTheInProcessLibrary) {
    application();
    ASSERT_NE(::dlopen(KOVACORE_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr) << ::dlerror();
    WorkFolder folder("in_process");
    TMainForm form;
    ASSERT_EQ(form.FormCreate(arguments(folder, {"-xrm", "*default_apl: 0", "-xrm", "*quad_pw: 100"})),
              std::nullopt);
    front_end_services.quit = [] { ++quit_calls; };
    APLTaskRemote* task = form.FirstTask();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->Link().IsInProcess());
    ASSERT_TRUE(wait_until([&] { return task->IsAwaitingInput(); }, BIND_WAIT_MS));
    EXPECT_TRUE(task->peer_is_64_bit);
    expect_session_end_writes_preferences(*task, folder);
}

// kovawin and, when asked, the engine and the interpreter library, linked
// into a folder of their own so that kovawin finds (or misses) them beside
// it.
struct Installation : WorkFolder {
    Installation(const char* name, bool with_engine, bool with_library = false) : WorkFolder(name) {
        fs::create_hard_link(KOVAWIN_PROGRAM, path / "kovawin");
        if (with_engine) fs::create_hard_link(KOVA_SERVER_PROGRAM, path / "kova64_server");
        if (with_library) fs::create_hard_link(KOVACORE_LIBRARY, path / "libkovacore.so");
    }
    std::string program() const { return (path / "kovawin").string(); }
    std::string library() const { return (path / "libkovacore.so").string(); }
};

// True when the process has mapped the file.
bool maps_file(pid_t pid, const std::string& file) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.ends_with(" " + file)) return true;
    return false;
}

TEST(Kovawin, DefaultAplZeroBindsTheLibraryBesideTheProgram) {
    Installation installation("in_process", false, true);
    Child kovawin({installation.program(), "-preferences", installation.preferences(), "-xrm", "*default_apl: 0"});
    EXPECT_TRUE(poll_until([&] { return maps_file(kovawin.pid(), installation.library()); }, BIND_WAIT_MS));
    EXPECT_EQ(kovawin.wait_exit(0), -1) << "the session runs";
}

TEST(Kovawin, LocalEngineIsStartedBesideTheProgram) {
    Installation installation("start_engine", true);
    int port = free_port();
    Child kovawin({installation.program(), "-preferences", installation.preferences(), "-xrm", "*default_apl: 1",
                   "-xrm", "*port: " + std::to_string(port)});
    EXPECT_TRUE(poll_until([&] { return live_tasks(port) == 1; }, BIND_WAIT_MS));
    kovawin.stop();
    // The engine ends by itself once its last task has gone.
    EXPECT_TRUE(poll_until([&] { return live_tasks(port) == -1; }, BIND_WAIT_MS));
}

TEST(Kovawin, LocalEngineThatAlreadyAnswersIsUsed) {
    Engine engine;
    Installation installation("reuse_engine", false);
    Child kovawin({installation.program(), "-preferences", installation.preferences(), "-xrm", "*default_apl: 1",
                   "-xrm", "*port: " + std::to_string(engine.port())});
    EXPECT_TRUE(poll_until([&] { return live_tasks(engine.port()) == 1; }, BIND_WAIT_MS));
}

TEST(Kovawin, AMissingEngineEndsTheStartWithoutAMessage) {
    Installation installation("no_engine", false);
    Child kovawin({installation.program(), "-preferences", installation.preferences(), "-xrm", "*default_apl: 1",
                   "-xrm", "*port: " + std::to_string(free_port())});
    EXPECT_EQ(kovawin.wait_exit(EXIT_WAIT_MS), 255);
}

// The user's log-on secret in the preference folder that the programs
// started here share, as a listener that other machines reach makes it.
struct UserSecret {
    std::string path = prefs_path(LOGON_SECRET_FILE);
    std::string secret;
    UserSecret() { EXPECT_EQ(make_logon_secret(path, secret), SecretStatus::Ready); }
    ~UserSecret() { fs::remove(path); }
};

// A fake engine on a port of its own: it greets every connection, lets a
// status enquiry go, and answers the challenge of a log-on with a guess,
// then keeps what the front end sends on that connection until it closes
// (or, should it not, a bind's wait passes without a word).
class FakeEngine {
public:
    FakeEngine() { received_ = std::async(std::launch::async, [this] { return serve(); }); }
    int port() const { return listener_.port(); }
    // What the log-on connection brought ("" when none came in time).
    std::string received() { return received_.get(); }

private:
    std::string serve() {
        for (;;) {
            int s = listener_.accept_within(BIND_WAIT_MS);
            if (s < 0) return "";
            ::send(s, "     0", 6, MSG_NOSIGNAL);
            std::string all(3, '\0');
            if (::recv(s, all.data(), 3, MSG_WAITALL) != 3 || all == "ENQ") {
                ::close(s);
                continue;
            }
            std::string guess = std::string(64, '0') + make_logon_challenge();
            char buffer[256];
            ssize_t n = 0;
            bool answered = false;
            pollfd more{s, POLLIN, 0};
            while (::poll(&more, 1, BIND_WAIT_MS) == 1 && (n = ::recv(s, buffer, sizeof buffer, 0)) > 0) {
                all.append(buffer, size_t(n));
                if (!answered && all.size() >= 67) {
                    ::send(s, guess.data(), guess.size(), MSG_NOSIGNAL);
                    answered = true;
                }
            }
            ::close(s);
            return all;
        }
    }
    ScriptedEngine listener_;
    std::future<std::string> received_;
};

// With the user's log-on secret, the engine that kovawin starts proves it
// and takes the log-on; a fake engine already answering on the port gets
// "KEY" and a challenge and nothing after them (never the secret), and no
// session starts on it.
TEST(Kovawin, OnlyAnEngineThatProvesTheLogOnSecretIsLoggedOnTo) {
    UserSecret secret;
    {
        Installation installation("start_engine_secret", true);
        int port = free_port();
        Child kovawin({installation.program(), "-preferences", installation.preferences(), "-xrm",
                       "*default_apl: 1", "-xrm", "*port: " + std::to_string(port)});
        EXPECT_TRUE(poll_until([&] { return live_tasks(port) == 1; }, BIND_WAIT_MS));
        kovawin.stop();
        EXPECT_TRUE(poll_until([&] { return live_tasks(port) == -1; }, BIND_WAIT_MS));
    }
    FakeEngine fake;
    Installation installation("fake_engine", true);
    Child kovawin({installation.program(), "-preferences", installation.preferences(), "-xrm", "*default_apl: 1",
                   "-xrm", "*port: " + std::to_string(fake.port())});
    std::string received = fake.received();
    ASSERT_EQ(received.size(), 67u) << received;
    EXPECT_EQ(received.substr(0, 3), "KEY");
    EXPECT_TRUE(is_logon_challenge(received.substr(3)));
    EXPECT_EQ(received.find(secret.secret), std::string::npos);
}

}  // namespace
