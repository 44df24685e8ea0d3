// The listener: the engine started without a socket.  It accepts front ends
// on its TCP port, greets each one, and starts one task process (a copy of
// its own program, "kova -socket N") per client that logs on, handing it the
// connection as an inherited descriptor.
//
// Greeting: the listener sends the number of live task processes as six
// characters ("%6d"), then waits up to 5 seconds for three bytes in one
// read: "ENQ" is a status enquiry and the connection is closed; any other
// three bytes log on.  A client that sends fewer bytes, none in time, or
// cannot be written to is dropped and the listener carries on.
//
// Invariants: the listener is single-threaded and wakes at least once a
// second; after a task process has started, the listener keeps no
// descriptor of its connection (so the client sees the connection close
// when the task ends); ended task processes are reaped at every pass, so a
// listener that stays alive accumulates nothing.  The listening socket is
// never inherited by a task process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ListenerState {
    int socket = -1;             // the listening socket; -1 when closed
    std::vector<pid_t> tasks;    // task processes started and not yet seen to end
    int live_count = 0;          // live task processes at the last pass
    bool started = false;        // a task process has been started
};

// Makes the listening socket on `address` (IPv4, dotted form) and `port`:
// address reuse on, backlog 5.  0, or -1 when any step fails.
int run_listener(ListenerState& listener, const std::string& address, int port);

// Waits at most one second for a connection and accepts it; -1 when none
// arrived or the accept failed.
int accept_client(ListenerState& listener);

// Greets an accepted client and, when it logs on, starts its task process.
// The client's descriptor is closed in every case.
void serve_client(ListenerState& listener, int client);

// Forgets the task processes that have ended and counts the live ones.
void reap_tasks(ListenerState& listener);

// Accepts and serves clients until a task has been started and none is
// still alive (never, with `stay_alive`); then shuts the listener down.
void listener_loop(ListenerState& listener, bool stay_alive);

// Shuts down and closes the listening socket.
void shutdown_listener(ListenerState& listener);

// The task process: serves one front end over the inherited socket and runs
// its interpreter; never returns.
[[noreturn]] void run_task_process(int socket);
