// Host command processes on POSIX: posix_spawn with a new session, pipes
// made close-on-exec, and reaping with waitpid.
#include "platform/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace {

constexpr const char* SHELL = "/bin/sh";
constexpr const char* SHELL_NAME = "sh";
constexpr const char* SHELL_COMMAND_OPTION = "-c";

// While the output pipe has ended the process is looked at in slices of
// this length, so that its end is seen soon after it comes.
constexpr int REAP_SLICE_MS = 10;

constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;
constexpr int STDERR_FD = 2;

void close_descriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Signals whose disposition the engine may have changed and which a command
// expects at their defaults.
void default_signals(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGCHLD);
    sigaddset(&set, SIGTERM);
}

// Reaps the process when it has ended; true when it has.
bool reap(HostProcess& process, bool wait) {
    if (process.ended) return true;
    for (;;) {
        int status = 0;
        pid_t got = ::waitpid(process.pid, &status, wait ? 0 : WNOHANG);
        if (got == process.pid || (got < 0 && errno == ECHILD)) {
            process.ended = true;
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

void sleep_briefly(int milliseconds) {
    timespec pause{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

bool start_host_process(const std::string& command, HostProcess& process) {
    process = HostProcess{};
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return false;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FD);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FD);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FD);
    sigset_t defaults, none;
    default_signals(defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char* argv[] = {const_cast<char*>(SHELL_NAME), const_cast<char*>(SHELL_COMMAND_OPTION),
                    const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = -1;
    int failed = ::posix_spawn(&pid, SHELL, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    ::close(input[0]);
    ::close(input[1]);
    ::close(output[1]);
    if (failed != 0) {
        ::close(output[0]);
        return false;
    }
    ::fcntl(output[0], F_SETFL, ::fcntl(output[0], F_GETFL) | O_NONBLOCK);
    process.pid = pid;
    process.output = output[0];
    return true;
}

bool wait_host_process(HostProcess& process, int milliseconds) {
    if (reap(process, false)) return true;
    if (!process.output_closed) {
        pollfd readable{process.output, POLLIN, 0};
        int ready = ::poll(&readable, 1, milliseconds);
        // A pipe that has ended stays readable; from then on the process
        // itself is watched.
        if (ready > 0 && (readable.revents & (POLLHUP | POLLERR)) && !(readable.revents & POLLIN))
            process.output_closed = true;
        return reap(process, false);
    }
    for (int waited = 0; waited < milliseconds; waited += REAP_SLICE_MS) {
        sleep_briefly(REAP_SLICE_MS);
        if (reap(process, false)) return true;
    }
    return false;
}

long read_host_output(HostProcess& process, char* into, size_t room) {
    if (process.output_closed || room == 0) return 0;
    for (;;) {
        ssize_t n = ::read(process.output, into, room);
        if (n > 0) return long(n);
        if (n == 0) {
            process.output_closed = true;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

void terminate_host_process(HostProcess& process) {
    if (process.pid <= 0 || process.ended) return;
    // The child leads its own process group: the group is what it started.
    ::kill(-process.pid, SIGKILL);
    ::kill(process.pid, SIGKILL);
    reap(process, true);
}

void close_host_process(HostProcess& process) {
    close_descriptor(process.output);
    if (process.pid > 0 && !process.ended) terminate_host_process(process);
    process = HostProcess{};
}
