// The listener: listening socket, greeting, task-process start and reaping.
#include "engine/server/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/server/request_dispatch.h"
#include "engine/server/task.h"
#include "engine/server/task_server.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LISTEN_BACKLOG = 5;
constexpr auto ANSWER_WAIT = std::chrono::milliseconds(5000);
constexpr int WAIT_FOR_EVER = -1;
constexpr size_t GREETING_LENGTH = 6;
constexpr int GREETING_COUNT_LIMIT = 999999;   // the most that six characters show
constexpr size_t ANSWER_LENGTH = 3;
constexpr char ENQUIRY[] = "ENQ";
constexpr int FIRST_FREE_DESCRIPTOR = 3;       // above standard input, output and error
constexpr int HIGHEST_PORT = 65535;
constexpr int ANY_PORT = 0;

constexpr const char* OWN_PROGRAM_FILE = "/proc/self/exe";
constexpr const char* TASK_PROGRAM_NAME = "kova";
constexpr const char* SOCKET_OPTION = "-socket";
constexpr const char* NULL_DEVICE = "/dev/null";

constexpr const char* TASK_LIST_MEMORY = "Cannot allocate memory for task list";
constexpr const char* PROCESS_START_FAILED = "Cannot create process";

// The write end of the pipe that tells the listener's poll a child ended.
int child_ended_signal_fd = -1;

void on_child_ended(int) {
    int saved = errno;
    char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(child_ended_signal_fd, &byte, 1);
    errno = saved;
}

// The SIGCHLD pipe (both ends non-blocking and not inherited) and the
// handler that writes to it.
bool catch_child_ends(ListenerState& listener) {
    if (::pipe2(listener.child_ended, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    child_ended_signal_fd = listener.child_ended[1];
    struct sigaction action {};
    action.sa_handler = on_child_ended;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    return ::sigaction(SIGCHLD, &action, nullptr) == 0;
}

void drain_child_ended(ListenerState& listener) {
    char bytes[64];
    while (::read(listener.child_ended[0], bytes, sizeof bytes) > 0) {
    }
}

// Writes the port listened on to `path` as a decimal line.
bool report_port(int socket, const std::string& path) {
    sockaddr_in where{};
    socklen_t length = sizeof where;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&where), &length) != 0) return false;
    std::string line = std::to_string(ntohs(where.sin_port)) + "\n";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    return ::close(fd) == 0 && written;
}

// Ends a connection that no task process took over.
void drop_client(int client) {
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
}

// Sends the live count; false when it cannot be sent.
bool send_greeting(int client, int live_count) {
    // Room for any int, although the capped count always takes six.
    char greeting[16];
    std::snprintf(greeting, sizeof greeting, "%6d", std::clamp(live_count, 0, GREETING_COUNT_LIMIT));
    return ::send(client, greeting, GREETING_LENGTH, MSG_NOSIGNAL) == ssize_t(GREETING_LENGTH);
}

// Reads a client's three-byte answer, which has arrived; false when the
// client is to be dropped (a short answer or an enquiry).
bool logs_on(int client) {
    char answer[ANSWER_LENGTH];
    if (::recv(client, answer, ANSWER_LENGTH, MSG_DONTWAIT) != ssize_t(ANSWER_LENGTH)) return false;
    return std::memcmp(answer, ENQUIRY, ANSWER_LENGTH) != 0;
}

// Starts "kova -socket N" from the listener's own program file, in a session
// of its own with no terminal, standard input and output on the null device
// and the listener's standard error, the client's descriptor inherited.
// The process id, or -1.
pid_t start_task_process(int client) {
    std::string number = std::to_string(client);
    std::string name = TASK_PROGRAM_NAME;
    std::string option = SOCKET_OPTION;
    char* argv[] = {name.data(), option.data(), number.data(), nullptr};

    // Only this client's descriptor is inherited: the others being greeted
    // stay close-on-exec.
    if (::fcntl(client, F_SETFD, 0) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t no_signals;
    sigemptyset(&no_signals);
    bool ready = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, NULL_DEVICE, O_RDONLY, 0) == 0 &&
                 posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, NULL_DEVICE, O_WRONLY, 0) == 0 &&
                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETSIGDEF) == 0 &&
                 posix_spawnattr_setsigmask(&attributes, &no_signals) == 0;
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    ready = ready && posix_spawnattr_setsigdefault(&attributes, &child_signal) == 0;
    pid_t pid = -1;
    if (ready && posix_spawn(&pid, OWN_PROGRAM_FILE, &actions, &attributes, argv, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Starts the task process of a client that logged on.
void start_task(ListenerState& listener, int client) {
    // Room in the task list is made first, so that a process once started
    // is always listed and reaped.
    try {
        listener.tasks.reserve(listener.tasks.size() + 1);
    } catch (const std::bad_alloc&) {
        report_out_of_memory(TASK_LIST_MEMORY);
        drop_client(client);
        return;
    }
    pid_t pid = start_task_process(client);
    if (pid < 0) {
        report_out_of_memory(PROCESS_START_FAILED);
        drop_client(client);
        return;
    }
    listener.tasks.push_back(pid);
    listener.started = true;
    // The task process owns the connection now; only this descriptor goes.
    ::close(client);
}

// Milliseconds until the first greeted client's deadline; for ever when
// no client is being greeted.
int wait_until_first_deadline(const ListenerState& listener) {
    if (listener.greeted.empty()) return WAIT_FOR_EVER;
    Clock::time_point first = listener.greeted.front().deadline;
    for (const GreetedClient& c : listener.greeted) first = std::min(first, c.deadline);
    auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now());
    return int(std::max<int64_t>(left.count(), 0));
}

}  // namespace

int run_listener(ListenerState& listener, const std::string& address, int port, const std::string& port_file) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    bool port_allowed = port > ANY_PORT || (port == ANY_PORT && !port_file.empty());
    if (!port_allowed || port > HIGHEST_PORT || ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        return -1;
    where.sin_port = htons(uint16_t(port));

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, LISTEN_BACKLOG) != 0 ||
        !catch_child_ends(listener) || (!port_file.empty() && !report_port(fd, port_file))) {
        ::close(fd);
        return -1;
    }
    listener.socket = fd;
    return 0;
}

void accept_clients(ListenerState& listener) {
    for (;;) {
        // Accepted descriptors are close-on-exec until their own task
        // process starts, and kept clear of the standard streams that the
        // task process's start replaces.
        int client = ::accept4(listener.socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (client < FIRST_FREE_DESCRIPTOR) {
            int moved = ::fcntl(client, F_DUPFD_CLOEXEC, FIRST_FREE_DESCRIPTOR);
            ::close(client);
            if (moved < 0) continue;
            client = moved;
        }
        if (!send_greeting(client, listener.live_count)) {
            drop_client(client);
            continue;
        }
        try {
            listener.greeted.push_back(GreetedClient{client, Clock::now() + ANSWER_WAIT});
        } catch (const std::bad_alloc&) {
            report_out_of_memory(TASK_LIST_MEMORY);
            drop_client(client);
        }
    }
}

void serve_greeted_clients(ListenerState& listener) {
    std::vector<GreetedClient> waiting;
    waiting.swap(listener.greeted);
    std::vector<pollfd> answers;
    for (const GreetedClient& c : waiting) answers.push_back(pollfd{c.socket, POLLIN, 0});
    if (::poll(answers.data(), answers.size(), 0) < 0)
        for (pollfd& p : answers) p.revents = 0;
    Clock::time_point now = Clock::now();
    for (size_t i = 0; i < waiting.size(); ++i) {
        int client = waiting[i].socket;
        if (answers[i].revents != 0) {
            if (logs_on(client)) start_task(listener, client);
            else drop_client(client);
        } else if (now >= waiting[i].deadline) {
            drop_client(client);
        } else {
            listener.greeted.push_back(waiting[i]);
        }
    }
}

void reap_tasks(ListenerState& listener) {
    int live = 0;
    auto ended = [&live](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        // A process that is no longer this one's child cannot be waited
        // for again; it is gone as far as the listener can tell.
        if (r < 0 && errno == ECHILD) return true;
        ++live;
        return false;
    };
    std::erase_if(listener.tasks, ended);
    listener.live_count = live;
}

void listener_loop(ListenerState& listener, bool stay_alive) {
    for (;;) {
        reap_tasks(listener);
        if (listener.started && listener.live_count == 0 && listener.greeted.empty() && !stay_alive) break;
        pollfd events[2] = {{listener.socket, POLLIN, 0}, {listener.child_ended[0], POLLIN, 0}};
        std::vector<pollfd> waits(std::begin(events), std::end(events));
        for (const GreetedClient& c : listener.greeted) waits.push_back(pollfd{c.socket, POLLIN, 0});
        if (::poll(waits.data(), waits.size(), wait_until_first_deadline(listener)) < 0 && errno != EINTR) break;
        if (waits[1].revents != 0) drain_child_ended(listener);
        serve_greeted_clients(listener);
        if (waits[0].revents != 0) accept_clients(listener);
    }
    shutdown_listener(listener);
}

void shutdown_listener(ListenerState& listener) {
    for (const GreetedClient& c : listener.greeted) drop_client(c.socket);
    listener.greeted.clear();
    if (listener.socket >= 0) {
        ::shutdown(listener.socket, SHUT_RDWR);
        ::close(listener.socket);
        listener.socket = -1;
    }
    for (int& end : listener.child_ended) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void run_task_process(int socket) {
    // The task object lives as long as the process, which ends by leaving.
    APLTaskServer* task = new APLTaskServer;
    set_current_task(task);
    task->link.socket = socket;
    serve_front_end(*task);
}
