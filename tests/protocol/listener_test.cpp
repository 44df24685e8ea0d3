// The engine program as a listener, run as a process of its own: its
// command line, the greeting, status enquiries, the start of task
// processes, the drop of silent clients, the addresses it listens on and
// when it stops.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/message_format.h"
#include "protocol_client.h"

namespace {

using protocol::ProtocolClient;
using Clock = std::chrono::steady_clock;

constexpr int START_WAIT_MS = 5000;
constexpr int EXIT_WAIT_MS = 5000;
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

// The engine program run with some words, its standard output captured.
class Engine {
public:
    explicit Engine(const std::vector<std::string>& words, const protocol::PortPipe* port_pipe = nullptr) {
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
};

// A listener on a port of its choice, and connections to it.
class ListenerTest : public ::testing::Test {
protected:
    // Starts the listener with `words`, then "-port 0" and the port pipe,
    // and waits until it listens.
    void start(std::vector<std::string> words = {}) {
        protocol::PortPipe port_pipe;
        words.insert(words.end(), {"-port", "0", "-portfile", port_pipe.path()});
        engine = std::make_unique<Engine>(words, &port_pipe);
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

    uint16_t port = 0;
    std::unique_ptr<Engine> engine;
};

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

TEST_F(ListenerTest, ShortAnswersAreDropped) {
    start();
    int s = connect_client();
    ASSERT_GE(s, 0);
    EXPECT_EQ(read_bytes(s, 6), "     0");
    ::send(s, "LO", 2, MSG_NOSIGNAL);
    EXPECT_TRUE(closed_within(s, 3000));
    ::close(s);
    EXPECT_EQ(enquire(), "     0") << "no task was started";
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
    while ((count = enquire()) != "     0" && elapsed_ms(begin) < EXIT_WAIT_MS) {
    }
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
