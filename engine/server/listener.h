// The listener: the engine started without a socket.  It accepts front ends
// on its TCP port, greets each one, and starts one task process (a copy of
// its own program, "kova -socket N") per client that logs on, handing it the
// connection as an inherited descriptor.
//
// Greeting (common/log_on.h): the listener sends the number of live task
// processes as six characters ("%6d"), then waits up to 5 seconds for the
// client's answer, gathered from as many pieces as it comes in: "ENQ" is a
// status enquiry and the connection is closed; "KEY" and a challenge log on
// proving the log-on secret (the listener answers its own proof and
// challenge, and waits as long again for the client's proof), any other
// three bytes log on without it.  A client that closes, sends less in
// time, or cannot be written to is dropped.  Clients waiting to answer are
// waited for together, each with its own deadline, so a silent client never
// delays another.
//
// Who is served: a client on this machine (its socket found in the
// kernel's socket tables) only when its socket belongs to the engine's own
// user or to one that `allowed_users` names; on a loopback listener, a
// client whose socket cannot be found is not served either.  A listener on
// any other address serves only clients that prove the log-on secret
// (platform/logon_secret.h), which it makes when it starts if there is
// none; a loopback listener proves it when it has the file, and refuses a
// client whose proof is wrong.  A client that is not served is dropped with a line on standard
// error saying why; no task process starts for it.
//
// Invariants: the listener is single-threaded and sleeps in one poll on the
// listening socket, the clients being greeted and the pipe that SIGCHLD
// writes to, so it notices a task's end at once; after a task process has
// started, the listener keeps no descriptor of its connection (so the
// client sees the connection close when the task ends); ended task
// processes are reaped when SIGCHLD says so, so a listener that stays alive
// accumulates nothing.  The listening socket is never inherited by a task
// process.  Task processes share the listener's standard error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A client greeted and not yet answered.
struct GreetedClient {
    int socket = -1;
    std::chrono::steady_clock::time_point deadline;   // dropped when no answer has come by then
    std::string answer;                               // the bytes of its answer so far
    std::string challenge;                            // the listener's, once it has answered "KEY"
};

struct ListenerState {
    int socket = -1;                     // the listening socket; -1 when closed
    int child_ended[2] = {-1, -1};       // the pipe SIGCHLD writes a byte to
    std::vector<pid_t> tasks;            // task processes started and not yet seen to end
    std::vector<GreetedClient> greeted;  // clients whose answer is awaited
    int live_count = 0;                  // live task processes at the last reaping
    bool started = false;                // a task process has been started
    std::vector<uid_t> users;            // the users whose clients on this machine are served
    bool needs_secret = false;           // other machines can connect: clients present the secret
    std::string secret_path;             // the log-on secret file (a loopback listener's may be missing)
};

// Makes the listening socket on `address` (IPv4, dotted form) and `port`:
// address reuse on, the system's largest backlog.  Port 0 (only with
// `port_file`) lets the system choose one.  When `port_file` is not empty
// the port listened on is written there as a decimal line, for a program
// that started the listener.  `allowed_users` names the users besides the
// engine's own whose clients are served; an address outside the loopback
// network needs the log-on secret, made now when missing.  Also catches
// SIGCHLD.  0, or -1 when any step fails (a secret that cannot be had is
// reported on standard error).
int run_listener(ListenerState& listener, const std::string& address, int port, const std::string& port_file = "",
                 const std::string& allowed_users = "");

// Accepts the clients waiting on the listening socket and greets each.
void accept_clients(ListenerState& listener);

// Serves the greeted clients that have answered or run out of time: an
// answer that logs on starts its task process.  Every client served has its
// descriptor closed.
void serve_greeted_clients(ListenerState& listener);

// Forgets the task processes that have ended and counts the live ones.
void reap_tasks(ListenerState& listener);

// Accepts and serves clients until a task has been started and none is
// still alive nor any client waiting (never, with `stay_alive`); then shuts
// the listener down.
void listener_loop(ListenerState& listener, bool stay_alive);

// Shuts down and closes the listening socket, drops the clients being
// greeted and closes the SIGCHLD pipe.
void shutdown_listener(ListenerState& listener);

// The task process: serves one front end over the inherited socket and runs
// its interpreter; never returns.
[[noreturn]] void run_task_process(int socket);
