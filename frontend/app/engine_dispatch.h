// The front end's handler of the engine's requests (codes 2000-2055): one
// call answers one request, on the task's worker thread.  Work on windows
// runs on the GUI thread; work on files runs here.
//
// While the task has no session window, the requests about the session get
// neutral answers (a key of 3, print width -1, four zeros, nothing done),
// and those that open a window answer 68.  A code outside the table gets a
// 3001 reply of 24; a request whose service this program does not have
// (GUI objects, function keys, printing, library calls) answers 24, "not
// possible here".
//
// Host commands, files on this machine and library calls are served only
// to the front end's own interpreter (the one in this process, or an engine
// this program started that runs as its user) unless the preference
// `allow_remote_host_access` is 1: any other engine, loopback included, is
// answered as when the work fails, with the error number of a refused
// access kept for its question about the file error.
#pragma once

#include <cstdint>

namespace kovawin {

class APLTask;

void DispatchEngineRequest(APLTask& task, uint8_t* message);
// Closes the files the task's engine opened and did not close: its session
// has ended, or its engine is gone.
void CloseEngineFiles(const APLTask& task);

}  // namespace kovawin
