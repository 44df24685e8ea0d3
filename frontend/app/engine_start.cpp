// Starting kova64_server as a detached process and asking whether one
// already listens.
#include "frontend/app/engine_start.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "frontend/app/app_texts.h"
#include "frontend/app/file_services.h"
#include "frontend/app/gui_thread.h"
#include "frontend/core/task.h"
#include "frontend/core/task_remote.h"

// Finds or launches the local engine and ties a task's session to it. Control runs from the hook
// that PrepareSessionStart leaves in the task, through BindTask, to StartEngineProcess, which
// probes the port before it spawns. The shared state is the atomic engine_process, set after a
// spawn and reset by a detached thread that waits for that process to end. Window work and the
// failure report are handed to the GUI thread.
extern char** environ;

namespace kovawin {

namespace {

constexpr int NOT_POSSIBLE_HERE = 24;
constexpr int CANNOT_START = 40;
constexpr int GREETING_BYTES = 6;
constexpr int STATUS_WAIT_MS = 2000;
constexpr const char STATUS_ENQUIRY[] = "ENQ";

// The engine this front end started last; -1 when none or once it ended.
// A thread of its own waits for its end, so that an engine that dies is
// reaped at once and leaves no process entry behind.
std::atomic<pid_t> engine_process{-1};

void reap_when_ended(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid_t expected = pid;
        // Reset only while it still holds this pid, so a late wait cannot wipe out the number of
        // an engine started since. A mismatch overwrites the first argument, hence the copy.
        engine_process.compare_exchange_strong(expected, -1);
    }).detach();
}

}  // namespace

bool IsWow64() { return sizeof(void*) == 8; }

bool EngineStartedHere() { return engine_process > 0; }

bool EngineAnswers(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool answers = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        pollfd wait{fd, POLLIN, 0};
        char greeting[GREETING_BYTES];
        // A connection alone is not enough: recv must deliver all six bytes, so a peer that closes
        // after four counts as no answer.
        if (::poll(&wait, 1, STATUS_WAIT_MS) == 1 && ::recv(fd, greeting, sizeof greeting, MSG_WAITALL) == GREETING_BYTES) {
            answers = true;
            ::send(fd, STATUS_ENQUIRY, 3, MSG_NOSIGNAL);
        }
    }
    ::close(fd);
    return answers;
}

int StartEngineProcess(int port) {
    if (!IsWow64()) return NOT_POSSIBLE_HERE;
    if (engine_process > 0 || EngineAnswers(port)) return 0;
    engine_process = -1;

    std::string program = GetProgramFolder() + ENGINE_PROGRAM;
    std::string port_text = std::to_string(port);
    char* arguments[] = {const_cast<char*>(ENGINE_PROGRAM), const_cast<char*>("-port"), port_text.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    // With /dev/null as its standard streams and a session of its own, the engine neither uses
    // this program's terminal nor gets its Ctrl-C.
    for (int fd = 0; fd <= 2; ++fd)
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        // The report is the GUI thread's: a box once a shell exists, the
        // end of the process before that.
        RunOnGuiThread([] { FatalError(CANNOT_START_ENGINE_TEXT, FATAL_CONTINUE); });
        return CANNOT_START;
    }
    // Stored before the waiting thread starts: in the other order an engine that ends at once
    // could be reaped first, and its dead number would stay here as if running.
    engine_process = pid;
    reap_when_ended(pid);
    return 0;
}

bool BindTask(APLTaskRemote& task, bool start_engine) {
    if (task.Link().IsInProcess()) return true;
    try {
        if (start_engine && StartEngineProcess(task.Port()) != 0) return false;
        // The flag is true only for a running engine that this program spawned; one found already
        // listening on the port gives false.
        task.Connect(start_engine && EngineStartedHere());
        return true;
    } catch (const LinkFailure&) {
        return false;
    }
}

void PrepareSessionStart(APLTaskRemote& task, bool start_engine, double workspace_bytes, std::function<void()> failed,
                         std::function<bool(std::optional<int64_t> workspace_kb)> open) {
    APLTaskRemote* starting = &task;
    task.before_session = [starting, start_engine, workspace_bytes, failed = std::move(failed),
                           open = std::move(open)] {
        if (!BindTask(*starting, start_engine)) {
            failed();
            return false;
        }
        // Stays empty if either call throws, and open still runs and decides. The size is cut to
        // whole KB: 1000000 bytes give 976.
        std::optional<int64_t> workspace_kb;
        try {
            starting->set_ws_size(workspace_bytes);
            workspace_kb = int64_t(starting->get_ws_size() / KILOBYTE);
        } catch (const LinkFailure&) {
            // The engine went or broke the protocol: no answer to give.
        }
        bool opened = false;
        // The blocking form is needed because the lambda writes to locals of this frame and its
        // answer is returned next.
        RunOnGuiThreadBlocking([&] { opened = open(workspace_kb); });
        return opened;
    };
}

}  // namespace kovawin
