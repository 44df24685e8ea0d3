// Child processes that run one host command line: the stand-in for the
// anonymous pipes, process creation, termination and exit codes that the
// host-command service of the engine uses.
//
// The command runs as `/bin/sh -c command`, the one place where text from
// a user reaches a shell, in a session of its own (no controlling terminal;
// its own process group, so that terminating it also ends what it started).
// Its standard input is a pipe whose other end is closed at once, so a
// command that reads input sees its end instead of waiting; its standard
// output and standard error share one pipe that the engine reads without
// blocking.
//
// Invariants:
// - No descriptor of the engine reaches the child except the pipe ends it
//   is given; signal dispositions and the signal mask are the defaults.
// - A started process is reaped exactly once, by wait_host_process when it
//   ends or by close_host_process; after close_host_process the record owns
//   nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

struct HostProcess {
    pid_t pid = -1;
    int output = -1;            // the engine's end of the output pipe
    bool ended = false;         // the process has ended and been reaped
    bool output_closed = false; // every writer of the output pipe has closed it
};

// Starts `command`; false (nothing to close) when the pipes or the process
// cannot be made.
bool start_host_process(const std::string& command, HostProcess& process);

// Waits at most `milliseconds` for output to read or for the process to
// end; true once the process has ended.
bool wait_host_process(HostProcess& process, int milliseconds);

// Takes at most `room` bytes of the output that is waiting: the count; 0
// when nothing is waiting or the pipe has ended; -1 when the read failed.
long read_host_output(HostProcess& process, char* into, size_t room);

// Ends the process and every process of its group, and reaps it.
void terminate_host_process(HostProcess& process);

// Closes the pipe and reaps the process, terminating it first when it is
// still running.
void close_host_process(HostProcess& process);
