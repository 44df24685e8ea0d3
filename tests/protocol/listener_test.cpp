// The engine program as a listener, run as a process of its own: its
// command line, the greeting, status enquiries, the start of task
// processes, the drop of silent clients, answers in pieces, many clients
// at once, the addresses it listens on, who it serves and when it stops.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/message_format.h"
#include "platform/logon_secret.h"
#include "protocol_client.h"

namespace {

using protocol::ProtocolClient;
using Clock = std::chrono::steady_clock;

// Limits only for a listener that never starts or ends: on a loaded machine
// under the sanitizers a start or an end can take seconds.
constexpr int START_WAIT_MS = 30000;
constexpr int EXIT_WAIT_MS = 30000;
constexpr const char* USAGE_START = "KOVA Version 5.1.0\r\nUsage:  ";
constexpr const char* LISTENER_FAILED = "Error opening listener socket";

int elapsed_ms(Clock::time_point since) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A connected socket to `address`:`port`, or -1 when the connection is
// refused.
int connect_to(const char* address, uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    ::close(s);
    return -1;
}

// Reads exactly `n` bytes, waiting at most `timeout_ms` in all; fewer when
// the peer closes or the time runs out.
std::string read_bytes(int s, size_t n, int timeout_ms = 3000) {
    std::string text;
    auto start = Clock::now();
    while (text.size() < n) {
        int left = timeout_ms - elapsed_ms(start);
        pollfd p{s, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
        char buffer[64];
        ssize_t got = ::recv(s, buffer, std::min(sizeof buffer, n - text.size()), 0);
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    return text;
}

// True when the peer closes the connection within the time.
bool closed_within(int s, int timeout_ms) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char byte;
    return ::recv(s, &byte, 1, 0) <= 0;
}

// The engine program run with some words, its standard output captured
// (and its standard error with it, when asked).
class Engine {
public:
    explicit Engine(const std::vector<std::string>& words, const protocol::PortPipe* port_pipe = nullptr,
                    bool with_errors = false) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw protocol::ProtocolError("cannot make a pipe");
        std::vector<std::string> all = {KOVA_SERVER_PROGRAM};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& w : all) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            if (with_errors) ::dup2(out[1], 2);
            if (port_pipe) port_pipe->keep_in_child();
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~Engine() {
        if (status_ == RUNNING) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }

    // The exit status once it has ended within the time; -1 when it is
    // still running (it keeps running) or a signal ended it.
    int wait_exit(int timeout_ms = EXIT_WAIT_MS) {
        auto start = Clock::now();
        while (status_ == RUNNING) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                break;
            }
            if (elapsed_ms(start) > timeout_ms) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }
    bool running() { return wait_exit(0) == -1 && status_ == RUNNING; }

    // Reads the output of the running program until it holds `text`;
    // false when the program ends or the time runs out first.
    bool output_shows(const std::string& text, int timeout_ms = START_WAIT_MS) {
        auto start = Clock::now();
        while (seen_.find(text) == std::string::npos) {
            int left = timeout_ms - elapsed_ms(start);
            pollfd p{out_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
            char chunk[4096];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return false;
            seen_.append(chunk, size_t(n));
        }
        return true;
    }

    // Everything written to standard output (after the program has ended).
    std::string output() {
        std::string text;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(out_, chunk, sizeof chunk)) > 0) text.append(chunk, size_t(n));
        return text;
    }

private:
    static constexpr int RUNNING = -2;
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = RUNNING;
    std::string seen_;
};

// A listener on a port of its choice, and connections to it.  Its
// preference folder (which holds the log-on secret) is the test's own.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kova_listener_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        prefs_folder = name;
        ::setenv("KOVA_PREFSPATH", prefs_folder.c_str(), 1);
    }
    void TearDown() override {
        engine.reset();
        ::unsetenv("KOVA_PREFSPATH");
        std::filesystem::remove_all(prefs_folder);
    }

    // Starts the listener with `words`, then "-port 0" and the port pipe,
    // and waits until it listens; its standard error is read with its
    // standard output.
    void start(std::vector<std::string> words = {}) {
        protocol::PortPipe port_pipe;
        words.insert(words.end(), {"-port", "0", "-portfile", port_pipe.path()});
        engine.reset();
        engine = std::make_unique<Engine>(words, &port_pipe, true);
        port = port_pipe.port(START_WAIT_MS);
        ASSERT_NE(port, 0) << "the listener did not start";
    }

    int connect_client(const char* address = "127.0.0.1") { return connect_to(address, port); }

    // A status enquiry: the greeting read, "ENQ" sent, the connection
    // closed by the listener.
    std::string enquire() {
        int s = connect_client();
        EXPECT_GE(s, 0);
        std::string greeting = read_bytes(s, 6);
        ::send(s, "ENQ", 3, MSG_NOSIGNAL);
        EXPECT_TRUE(closed_within(s, 3000)) << "an enquiry is closed by the listener";
        ::close(s);
        return greeting;
    }

    // Whether a client logging on with `answer` (LOG when empty) is
    // served: its task process answers a request.
    bool served(const std::string& answer = "") {
        ProtocolClient client = ProtocolClient::log_on(port, answer);
        try {
            return client.request(REQ_GET_MAX_PATH).code == REPLY_DONE;
        } catch (const protocol::ProtocolError&) {
            return false;
        }
    }

    // Logs on proving `secret` with "KEY" and a challenge, the challenge
    // sent in two pieces: the socket once the client's proof is sent (-1
    // when the listener closed instead of answering the challenge), and
    // whether the listener's proof was right for `secret`.
    struct Proved {
        int socket = -1;
        bool listener_proved = false;
    };
    Proved log_on_proving(const std::string& secret) {
        int s = connect_client();
        EXPECT_EQ(read_bytes(s, 6).size(), 6u);
        std::string challenge = make_logon_challenge();
        std::string answer = "KEY" + challenge;
        ::send(s, answer.data(), 2, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::send(s, answer.data() + 2, answer.size() - 2, MSG_NOSIGNAL);
        std::string reply = read_bytes(s, 128);
        if (reply.size() != 128) {
            ::close(s);
            return {};
        }
        std::string listener_challenge = reply.substr(64);
        std::string proof = client_logon_proof(secret, listener_challenge, challenge);
        ::send(s, proof.data(), proof.size(), MSG_NOSIGNAL);
        return {s, reply.substr(0, 64) == listener_logon_proof(secret, challenge, listener_challenge)};
    }
    // Whether such a client is served.
    bool served_proving(const std::string& secret) {
        Proved proved = log_on_proving(secret);
        if (proved.socket < 0) return false;
        return served_on(proved.socket);
    }
    static bool served_on(int socket) {
        ProtocolClient task(socket);
        try {
            return task.request(REQ_GET_MAX_PATH).code == REPLY_DONE;
        } catch (const protocol::ProtocolError&) {
            return false;
        }
    }

    uint16_t port = 0;
    std::unique_ptr<Engine> engine;
    std::string prefs_folder;
};

// A user of this machine made for a test and removed after it.
class ThrowawayUser {
public:
    ThrowawayUser() : name_("kovat" + std::to_string(::getpid())) {
        std::string add = "useradd -M -s /usr/sbin/nologin " + name_ + " >/dev/null 2>&1";
        if (std::system(add.c_str()) != 0) return;
        if (passwd* entry = ::getpwnam(name_.c_str())) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
            made_ = true;
        }
    }
    ~ThrowawayUser() {
        std::string remove = "userdel " + name_ + " >/dev/null 2>&1";
        if (made_) [[maybe_unused]] int status = std::system(remove.c_str());
    }
    bool made() const { return made_; }
    const std::string& name() const { return name_; }

    // Runs `body` in a child process that has become this user; its exit
    // status.
    template <typename Body>
    int run_as(Body body) const {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) ::_exit(126);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool made_ = false;
};

std::string first_line_of(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(EngineCommandLine, UsageErrorsPrintTheUsageAndExitWithOne) {
    const std::vector<std::vector<std::string>> lines = {
        {"-kb"}, {"-kb", "dvorak"}, {"demo", "-stdin"}, {"-port"}, {"-port", "ten"}, {"-nothing"}, {"-charset", "x"},
    };
    for (const auto& words : lines) {
        Engine e(words);
        EXPECT_EQ(e.wait_exit(), 1) << words[0];
        std::string out = e.output();
        EXPECT_EQ(out.rfind(std::string(USAGE_START) + KOVA_SERVER_PROGRAM + " [-options ...]\r\n\n", 0), 0u)
            << out;
        EXPECT_NE(out.find("    -xrm RESOURCE_STRING     Resource specification\r\n\r\n"), std::string::npos);
    }
}

TEST(EngineCommandLine, ABusyPortOrABadAddressCannotBeListenedOn) {
    int busy = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    ASSERT_EQ(::getsockname(busy, reinterpret_cast<sockaddr*>(&a), &length), 0);
    std::string busy_port = std::to_string(ntohs(a.sin_port));

    const std::vector<std::vector<std::string>> lines = {
        {"-port", busy_port},
        {"-port", "70000"},
        {"-port", "0"},
        {"-port", "1134", "-xrm", "*listen_address: nowhere"},
    };
    for (const auto& words : lines) {
        Engine e(words);
        EXPECT_EQ(e.wait_exit(), 1) << words.back();
        EXPECT_EQ(e.output(), LISTENER_FAILED) << words.back();
    }
    ::close(busy);
}

TEST_F(ListenerTest, ALaterPortOptionWinsOverAResourceLine) {
    start({"-xrm", "*port: 1"});
    EXPECT_NE(port, 1);
    EXPECT_EQ(enquire(), "     0");
    EXPECT_TRUE(engine->running());
}

TEST_F(ListenerTest, EnquiriesStartNothingAndNeverStopTheListener) {
    start();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(enquire(), "     0");
    EXPECT_TRUE(engine->running()) << "a listener that never started a task does not stop";
    EXPECT_EQ(enquire(), "     0");
}

// An answer that stays short is dropped when its five seconds are over,
// and one cut off by the client at once.
TEST_F(ListenerTest, ShortAnswersAreDropped) {
    start();
    int s = connect_client();
    ASSERT_GE(s, 0);
    EXPECT_EQ(read_bytes(s, 6), "     0");
    ::send(s, "LO", 2, MSG_NOSIGNAL);
    EXPECT_TRUE(closed_within(s, 8000));
    ::close(s);
    s = connect_client();
    EXPECT_EQ(read_bytes(s, 6), "     0");
    ::send(s, "LO", 2, MSG_NOSIGNAL);
    ::shutdown(s, SHUT_WR);
    EXPECT_TRUE(closed_within(s, 3000));
    ::close(s);
    EXPECT_EQ(enquire(), "     0") << "no task was started";
}

// An answer is gathered from the pieces it comes in ("L", then "OG").  A
// loopback listener without a secret file cannot answer a challenge and
// closes; with the file it proves the secret and checks the client's
// proof.
TEST_F(ListenerTest, AnAnswerInPiecesLogsOn) {
    start();
    int s = connect_client();
    ASSERT_GE(s, 0);
    EXPECT_EQ(read_bytes(s, 6), "     0");
    ::send(s, "L", 1, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::send(s, "OG", 2, MSG_NOSIGNAL);
    ProtocolClient task(s);
    EXPECT_EQ(task.request(REQ_GET_MAX_PATH).code, REPLY_DONE);

    std::string secret(64, 'a');
    EXPECT_EQ(log_on_proving(secret).socket, -1);
    EXPECT_TRUE(engine->output_shows("refused: There is no log-on secret file"));
    std::ofstream(prefs_folder + "/logon_secret") << secret << "\n";
    ::chmod((prefs_folder + "/logon_secret").c_str(), 0600);
    Proved proved = log_on_proving(secret);
    EXPECT_TRUE(proved.listener_proved);
    EXPECT_TRUE(served_on(proved.socket));
    EXPECT_FALSE(served_proving(std::string(64, 'b'))) << "a wrong proof is refused";
    EXPECT_TRUE(engine->output_shows("refused: it gave a wrong proof of the log-on secret\r\n"));
}

// Clients that connect together all wait in the listening queue and are
// each greeted.
TEST_F(ListenerTest, FiftyClientsConnectingAtOnceAreAllGreeted) {
    start();
    std::vector<int> clients;
    for (int i = 0; i < 50; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int r = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        EXPECT_TRUE(r == 0 || errno == EINPROGRESS) << std::strerror(errno);
        clients.push_back(s);
    }
    for (int s : clients) EXPECT_EQ(read_bytes(s, 6, 60000), "     0");
    for (int s : clients) ::close(s);
}

// A second user of this machine cannot log on to the listener of the
// engine's user unless `allowed_users` names it; the refusal is logged
// and starts no task.
TEST_F(ListenerTest, AnotherUserOfThisMachineIsRefusedUnlessAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a second user and connecting as it needs root";
    ThrowawayUser user;
    if (!user.made()) GTEST_SKIP() << "useradd could not make a user";
    auto log_on_as_user = [this, &user] { return user.run_as([this] { return served() ? 0 : 1; }); };

    start({"-stay_alive"});
    EXPECT_EQ(log_on_as_user(), 1) << "the other user is refused";
    EXPECT_TRUE(engine->output_shows("refused: its user (" + user.name() + ") is not allowed\r\n"));
    EXPECT_EQ(enquire(), "     0") << "no task was started";
    EXPECT_TRUE(served()) << "the engine's own user is served";

    start({"-stay_alive", "-xrm", "*allowed_users: nobody-here, " + user.name()});
    EXPECT_TRUE(engine->output_shows("allowed_users names no user of this machine: nobody-here\r\n"));
    EXPECT_EQ(log_on_as_user(), 0) << "a user that the preference names is served";
    EXPECT_TRUE(served());
}

// A listener that other machines can reach makes the log-on secret file
// for its user alone, and serves only clients that prove the secret (here
// through the loopback address, which 0.0.0.0 includes): it proves the
// secret first, and the secret itself is never sent.  A client that gives
// no proof, a wrong one or no challenge is refused; a secret file that
// others may read is refused.
TEST_F(ListenerTest, AListenerOtherMachinesReachNeedsTheLogOnSecret) {
    std::string path = prefs_folder + "/sub/logon_secret";
    ::setenv("KOVA_PREFSPATH", (prefs_folder + "/sub").c_str(), 1);
    start({"-stay_alive", "-xrm", "*listen_address: 0.0.0.0"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << "the secret file was made";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string secret = first_line_of(path);
    ASSERT_EQ(secret.size(), 64u);

    EXPECT_FALSE(served());
    EXPECT_TRUE(engine->output_shows("refused: it presented no log-on secret\r\n"));
    EXPECT_FALSE(served_proving(std::string(64, '0')));
    EXPECT_TRUE(engine->output_shows("refused: it gave a wrong proof of the log-on secret\r\n"));
    EXPECT_FALSE(served("KEY" + std::string(64, 'x')));
    EXPECT_TRUE(engine->output_shows("refused: its challenge is not one\r\n"));
    EXPECT_EQ(enquire(), "     0") << "no task was started";

    Proved proved = log_on_proving(secret);
    EXPECT_TRUE(proved.listener_proved) << "the listener proves the secret";
    ProtocolClient task(proved.socket);
    EXPECT_EQ(task.request(REQ_GET_MAX_PATH).code, REPLY_DONE) << "a client that proves it is served";

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_FALSE(served_proving(secret));
    EXPECT_TRUE(engine->output_shows("may be read or written by other users\r\n"));
    task.close();
    engine.reset();
    Engine refused({"-xrm", "*listen_address: 0.0.0.0", "-port", "1134"});
    EXPECT_EQ(refused.wait_exit(), 1) << "no listener starts with such a file";
    EXPECT_EQ(refused.output(), LISTENER_FAILED);
}

// The listener takes others' access away from its own configuration
// folder, which earlier versions made with the umask's 0755; a preference
// folder the user chose keeps the mode the user gave it.
TEST_F(ListenerTest, ItsOwnConfigFolderIsMadePrivate) {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(home, nullptr);
    std::string own = std::string(home) + "/kova";
    bool made = ::mkdir(own.c_str(), 0755) == 0;
    ASSERT_TRUE(made || errno == EEXIST);
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(prefs_folder.c_str(), 0755), 0);
    start();
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(prefs_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    engine.reset();
    if (made) std::filesystem::remove_all(own);
}

TEST_F(ListenerTest, ALogOnStartsATaskProcessThatServesTheClient) {
    start();
    ProtocolClient task = ProtocolClient::log_on(port);
    EXPECT_EQ(task.greeting, "     0");
    protocol::Message reply = task.request(REQ_GET_MAX_PATH);
    EXPECT_EQ(reply.code, REPLY_DONE);
    EXPECT_EQ(reply.word_size, 8);

    EXPECT_EQ(enquire(), "     1") << "the live count counts the task";
    ProtocolClient second = ProtocolClient::log_on(port);
    EXPECT_EQ(second.greeting, "     1");
    EXPECT_EQ(second.request(REQ_GET_MAX_PATH).code, REPLY_DONE);
    EXPECT_EQ(task.request(REQ_GET_MAX_PATH).code, REPLY_DONE) << "each client has its own task";

    // A malformed message ends a task process; its client sees the
    // connection close, so the listener keeps no copy of it.
    protocol::Bytes bad = protocol::encode_message(REQ_NOP, {});
    bad[HEADER_ITEM_COUNT] = 1;
    task.send_bytes(bad);
    EXPECT_TRUE(task.closed_by_peer(3000));
    EXPECT_TRUE(engine->running()) << "a task is still alive";

    second.close();
    EXPECT_EQ(engine->wait_exit(), 0) << "the listener stops after its last task ends";
}

TEST_F(ListenerTest, StayAliveOutlivesTheLastTask) {
    start({"-stay_alive"});
    {
        ProtocolClient task = ProtocolClient::log_on(port);
        EXPECT_EQ(task.request(REQ_GET_MAX_PATH).code, REPLY_DONE);
        task.close();
    }
    // The task ends once its client has gone; the listener counts it out.
    auto begin = Clock::now();
    std::string count;
    while ((count = enquire()) != "     0" && elapsed_ms(begin) < EXIT_WAIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(count, "     0") << "the ended task is no longer counted";
    EXPECT_TRUE(engine->running());
}

TEST_F(ListenerTest, OnlyTheLoopbackAddressUnlessListenAddressSaysOtherwise) {
    start();
    int s = connect_client();
    ASSERT_GE(s, 0);
    ::close(s);
    EXPECT_LT(connect_to("127.0.0.2", port), 0) << "the default listens on 127.0.0.1 only";

    start({"-xrm", "*listen_address: 0.0.0.0"});
    int other = connect_client("127.0.0.2");
    EXPECT_GE(other, 0);
    EXPECT_EQ(read_bytes(other, 6), "     0");
    ::close(other);
}

// Clients that never answer the greeting are waited for together, each for
// five seconds: a client that answers meanwhile is served at once.
TEST_F(ListenerTest, SilentClientsDelayNoOtherAndAreDroppedAfterFiveSeconds) {
    start();
    std::vector<int> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(connect_client());
        ASSERT_GE(silent.back(), 0);
        EXPECT_EQ(read_bytes(silent.back(), 6), "     0");
    }
    auto greeted = Clock::now();
    ProtocolClient task = ProtocolClient::log_on(port);
    EXPECT_EQ(task.request(REQ_GET_MAX_PATH).code, REPLY_DONE);
    for (int s : silent) EXPECT_FALSE(closed_within(s, 0)) << "the real client was served first";
    EXPECT_FALSE(closed_within(silent[0], std::max(0, 4000 - elapsed_ms(greeted)))) << "five seconds to answer";
    for (int s : silent) {
        EXPECT_TRUE(closed_within(s, 8000));
        ::close(s);
    }
    EXPECT_EQ(task.request(REQ_GET_MAX_PATH).code, REPLY_DONE) << "the task lives on";
}

}  // namespace
