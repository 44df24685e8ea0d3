// The listener: listening socket, greeting, task-process start and reaping.
#include "engine/server/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

#include "common/log_on.h"
#include "engine/runtime/task_area.h"
#include "engine/server/request_dispatch.h"
#include "engine/server/task.h"
#include "engine/server/task_server.h"
#include "platform/config_store.h"
#include "platform/host_system.h"
#include "platform/logon_secret.h"
#include "platform/socket_owner.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Clients logging on together wait in the kernel's queue until accepted;
// the system's largest queue keeps a crowd of them from being turned away.
constexpr int LISTEN_BACKLOG = SOMAXCONN;
constexpr auto ANSWER_WAIT = std::chrono::milliseconds(5000);
constexpr int WAIT_FOR_EVER = -1;
constexpr int GREETING_COUNT_LIMIT = 999999;   // the most that six characters show
constexpr size_t LONGEST_ANSWER = LOG_ON_ANSWER_LENGTH + LOG_ON_CHALLENGE_LENGTH + LOG_ON_PROOF_LENGTH;
constexpr uint8_t LOOPBACK_NETWORK = 127;      // the first byte of every loopback address
constexpr const char* USER_SEPARATORS = ", \t";
constexpr int FIRST_FREE_DESCRIPTOR = 3;       // above standard input, output and error
constexpr int HIGHEST_PORT = 65535;
constexpr int ANY_PORT = 0;

constexpr const char* TASK_PROGRAM_NAME = "kova";
constexpr const char* SOCKET_OPTION = "-socket";
constexpr const char* NULL_DEVICE = "/dev/null";

constexpr const char* TASK_LIST_MEMORY = "Cannot allocate memory for task list";
constexpr const char* PROCESS_START_FAILED = "Cannot create process";

constexpr const char* REFUSED_FORMAT = "KOVA Error: Connection from %s refused: %s\r\n";
constexpr const char* UNKNOWN_USER_FORMAT = "KOVA Error: allowed_users names no user of this machine: %s\r\n";
constexpr const char* SECRET_FAILED_FORMAT = "KOVA Error: %s\r\n";
constexpr const char* OTHER_USER_TEXT = "its user (%s) is not allowed";
constexpr const char* OWNER_UNKNOWN_TEXT = "its user cannot be found";
constexpr const char* NO_SECRET_TEXT = "it presented no log-on secret";
constexpr const char* WRONG_SECRET_TEXT = "it gave a wrong proof of the log-on secret";
constexpr const char* NO_CHALLENGE_TEXT = "its challenge is not one";
constexpr const char* PROOF_NOT_SENT_TEXT = "the proof of the log-on secret could not be sent to it";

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
    return ::send(client, greeting, LOG_ON_GREETING_LENGTH, MSG_NOSIGNAL) == ssize_t(LOG_ON_GREETING_LENGTH);
}

bool answer_is(const std::string& answer, const char* word) {
    return answer.compare(0, LOG_ON_ANSWER_LENGTH, word) == 0;
}

bool proves_secret(const GreetedClient& c) {
    return c.answer.size() >= LOG_ON_ANSWER_LENGTH && answer_is(c.answer, LOG_ON_WITH_SECRET);
}

// The length of the client's whole answer so far: with "KEY", its
// challenge, and once the listener has answered that, its proof.
size_t answer_length(const GreetedClient& c) {
    if (!proves_secret(c)) return LOG_ON_ANSWER_LENGTH;
    return LOG_ON_ANSWER_LENGTH + LOG_ON_CHALLENGE_LENGTH + (c.challenge.empty() ? 0 : LOG_ON_PROOF_LENGTH);
}

// Reads what has arrived of a client's answer, never past its end (what
// follows belongs to the task).  false when the client has closed the
// connection or it failed.
bool read_answer(GreetedClient& c) {
    char bytes[LONGEST_ANSWER];
    for (;;) {
        size_t wanted = answer_length(c) - c.answer.size();
        if (wanted == 0) return true;
        ssize_t got = ::recv(c.socket, bytes, wanted, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (got == 0) return false;
        c.answer.append(bytes, size_t(got));
    }
}

// The user's name, or its number when it has none.
std::string user_text(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::optional<uid_t> user_named(const std::string& name) {
    if (name.find_first_not_of("0123456789") == std::string::npos) return uid_t(std::stoul(name));
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwnam_r(name.c_str(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_uid;
    return std::nullopt;
}

// The engine's own user and those `names` gives; a name of no user is
// reported and left out.
std::vector<uid_t> served_users(const std::string& names) {
    std::vector<uid_t> users = {::geteuid()};
    size_t at = 0;
    while ((at = names.find_first_not_of(USER_SEPARATORS, at)) != std::string::npos) {
        size_t end = std::min(names.find_first_of(USER_SEPARATORS, at), names.size());
        std::string name = names.substr(at, end - at);
        if (std::optional<uid_t> uid = user_named(name)) users.push_back(*uid);
        else std::fprintf(stderr, UNKNOWN_USER_FORMAT, name.c_str());
        at = end;
    }
    return users;
}

std::string peer_text(int client) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    char address[INET_ADDRSTRLEN] = "?";
    if (::getpeername(client, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    return std::string(address) + ":" + std::to_string(ntohs(peer.sin_port));
}

// Why a client that logs on as `c` has is not served; empty when it is.
std::string refusal(const ListenerState& listener, const GreetedClient& c) {
    std::optional<uid_t> owner = local_peer_owner(c.socket);
    if (owner && std::find(listener.users.begin(), listener.users.end(), *owner) == listener.users.end()) {
        std::string text = OTHER_USER_TEXT;
        return text.replace(text.find("%s"), 2, user_text(*owner));
    }
    if (!owner && !listener.needs_secret) return OWNER_UNKNOWN_TEXT;
    if (!proves_secret(c)) return listener.needs_secret ? NO_SECRET_TEXT : "";
    std::string secret;
    SecretStatus status = read_logon_secret(listener.secret_path, secret);
    if (status != SecretStatus::Ready) return logon_secret_problem(status, listener.secret_path);
    std::string_view answer = c.answer;
    std::string_view client_challenge = answer.substr(LOG_ON_ANSWER_LENGTH, LOG_ON_CHALLENGE_LENGTH);
    std::string_view proof = answer.substr(LOG_ON_ANSWER_LENGTH + LOG_ON_CHALLENGE_LENGTH);
    if (!same_logon_secret(proof, client_logon_proof(secret, c.challenge, client_challenge))) return WRONG_SECRET_TEXT;
    return "";
}

void refuse(const GreetedClient& c, const std::string& why) {
    std::fprintf(stderr, REFUSED_FORMAT, peer_text(c.socket).c_str(), why.c_str());
    drop_client(c.socket);
}

// Answers a client's challenge with the listener's proof and its own
// challenge; why it could not, or empty.
std::string send_proof(const ListenerState& listener, GreetedClient& c) {
    std::string secret;
    SecretStatus status = read_logon_secret(listener.secret_path, secret);
    if (status != SecretStatus::Ready) return logon_secret_problem(status, listener.secret_path);
    std::string client_challenge = c.answer.substr(LOG_ON_ANSWER_LENGTH);
    if (!is_logon_challenge(client_challenge)) return NO_CHALLENGE_TEXT;
    std::string challenge = make_logon_challenge();
    if (challenge.empty()) return PROOF_NOT_SENT_TEXT;
    std::string reply = listener_logon_proof(secret, client_challenge, challenge) + challenge;
    if (::send(c.socket, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(reply.size()))
        return PROOF_NOT_SENT_TEXT;
    c.challenge = std::move(challenge);
    c.deadline = Clock::now() + ANSWER_WAIT;
    return "";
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

// A whole answer: an enquiry is dropped, a log-on is served or refused.
void serve_answer(ListenerState& listener, const GreetedClient& c) {
    if (answer_is(c.answer, LOG_ON_ENQUIRY)) {
        drop_client(c.socket);
        return;
    }
    std::string why = refusal(listener, c);
    if (why.empty()) start_task(listener, c.socket);
    else refuse(c, why);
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

int run_listener(ListenerState& listener, const std::string& address, int port, const std::string& port_file,
                 const std::string& allowed_users) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    bool port_allowed = port > ANY_PORT || (port == ANY_PORT && !port_file.empty());
    if (!port_allowed || port > HIGHEST_PORT || ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        return -1;
    where.sin_port = htons(uint16_t(port));
    listener.users = served_users(allowed_users);
    listener.needs_secret = reinterpret_cast<const uint8_t*>(&where.sin_addr)[0] != LOOPBACK_NETWORK;
    keep_config_folder_private();
    listener.secret_path = prefs_path(LOGON_SECRET_FILE);
    if (listener.needs_secret) {
        std::string secret;
        SecretStatus status = make_logon_secret(listener.secret_path, secret);
        if (status != SecretStatus::Ready) {
            std::fprintf(stderr, SECRET_FAILED_FORMAT, logon_secret_problem(status, listener.secret_path).c_str());
            return -1;
        }
    }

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
            listener.greeted.push_back(GreetedClient{client, Clock::now() + ANSWER_WAIT, {}, {}});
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
        GreetedClient& c = waiting[i];
        if (answers[i].revents != 0 && !read_answer(c)) {
            drop_client(c.socket);
        } else if (c.answer.size() == answer_length(c)) {
            if (!proves_secret(c) || !c.challenge.empty()) {
                serve_answer(listener, c);
            } else if (std::string why = send_proof(listener, c); !why.empty()) {
                refuse(c, why);
            } else {
                listener.greeted.push_back(std::move(c));
            }
        } else if (now >= c.deadline) {
            drop_client(c.socket);
        } else {
            listener.greeted.push_back(std::move(c));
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
