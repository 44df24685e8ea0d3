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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/server/request_dispatch.h"
#include "engine/server/task.h"
#include "engine/server/task_server.h"

extern char** environ;

namespace {

constexpr int LISTEN_BACKLOG = 5;
constexpr int ACCEPT_WAIT_MS = 1000;
constexpr int ANSWER_WAIT_MS = 5000;
constexpr size_t GREETING_LENGTH = 6;
constexpr int GREETING_COUNT_LIMIT = 999999;   // the most that six characters show
constexpr size_t ANSWER_LENGTH = 3;
constexpr char ENQUIRY[] = "ENQ";
constexpr int FIRST_FREE_DESCRIPTOR = 3;       // above standard input, output and error

constexpr const char* OWN_PROGRAM_FILE = "/proc/self/exe";
constexpr const char* TASK_PROGRAM_NAME = "kova";
constexpr const char* SOCKET_OPTION = "-socket";
constexpr const char* NULL_DEVICE = "/dev/null";

constexpr const char* TASK_LIST_MEMORY = "Cannot allocate memory for task list";
constexpr const char* PROCESS_START_FAILED = "Cannot create process";

// Ends a connection that no task process took over.
void drop_client(int client) {
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
}

bool wait_readable(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, milliseconds) > 0;
}

// Sends the live count and reads the client's three-byte answer; false when
// the client is to be dropped (no answer, a short one, or an enquiry).
bool greet(int client, int live_count) {
    // Room for any int, although the capped count always takes six.
    char greeting[16];
    std::snprintf(greeting, sizeof greeting, "%6d", std::clamp(live_count, 0, GREETING_COUNT_LIMIT));
    if (::send(client, greeting, GREETING_LENGTH, MSG_NOSIGNAL) != ssize_t(GREETING_LENGTH)) return false;
    if (!wait_readable(client, ANSWER_WAIT_MS)) return false;
    char answer[ANSWER_LENGTH];
    if (::recv(client, answer, ANSWER_LENGTH, 0) != ssize_t(ANSWER_LENGTH)) return false;
    return std::memcmp(answer, ENQUIRY, ANSWER_LENGTH) != 0;
}

// Starts "kova -socket N" from the listener's own program file, in a session
// of its own with no terminal and standard streams on the null device, the
// client's descriptor inherited.  The process id, or -1.
pid_t start_task_process(int client) {
    std::string number = std::to_string(client);
    std::string name = TASK_PROGRAM_NAME;
    std::string option = SOCKET_OPTION;
    char* argv[] = {name.data(), option.data(), number.data(), nullptr};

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
                 posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, NULL_DEVICE, O_WRONLY, 0) == 0 &&
                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK) == 0 &&
                 posix_spawnattr_setsigmask(&attributes, &no_signals) == 0;
    pid_t pid = -1;
    if (ready && posix_spawn(&pid, OWN_PROGRAM_FILE, &actions, &attributes, argv, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

int run_listener(ListenerState& listener, const std::string& address, int port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) return -1;
    where.sin_port = htons(uint16_t(port));

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, LISTEN_BACKLOG) != 0) {
        ::close(fd);
        return -1;
    }
    listener.socket = fd;
    return 0;
}

int accept_client(ListenerState& listener) {
    if (!wait_readable(listener.socket, ACCEPT_WAIT_MS)) return -1;
    // The accepted descriptor is inherited by the task process, so it is
    // made without close-on-exec, and kept clear of the standard streams
    // that the task process's start replaces.
    int client = ::accept4(listener.socket, nullptr, nullptr, 0);
    if (client < 0 || client >= FIRST_FREE_DESCRIPTOR) return client;
    int moved = ::fcntl(client, F_DUPFD, FIRST_FREE_DESCRIPTOR);
    ::close(client);
    return moved;
}

void serve_client(ListenerState& listener, int client) {
    if (!greet(client, listener.live_count)) {
        drop_client(client);
        return;
    }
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
        int client = accept_client(listener);
        if (client >= 0) serve_client(listener, client);
        reap_tasks(listener);
        if (listener.started && listener.live_count == 0 && !stay_alive) break;
    }
    shutdown_listener(listener);
}

void shutdown_listener(ListenerState& listener) {
    if (listener.socket < 0) return;
    ::shutdown(listener.socket, SHUT_RDWR);
    ::close(listener.socket);
    listener.socket = -1;
}

void run_task_process(int socket) {
    // The task object lives as long as the process, which ends by leaving.
    APLTaskServer* task = new APLTaskServer;
    current_task = task;
    task->link.socket = socket;
    serve_front_end(*task);
}
