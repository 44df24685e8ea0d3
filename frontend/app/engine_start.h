// Starting the local engine: the program kova64_server beside kovawin,
// listening on the port of the preferences.  One engine serves every task
// of the front end (its listener starts a task process per connection), so
// an engine that already answers on the port, or the one started earlier
// and still running, is used again.
#pragma once

namespace kovawin {

inline constexpr const char* ENGINE_PROGRAM = "kova64_server";

// True: this program runs where the 64-bit engine can run.
bool IsWow64();

// 0 when an engine runs on the port (started now or earlier); 24 when the
// 64-bit engine cannot run here; 40 when it cannot be started, after
// reporting "Cannot start the 64-bit interpreter kova64_server" through
// FatalError with severity 2 on the GUI thread (which ends the process
// before the first shell exists).  It asks the port first (EngineAnswers),
// which may wait for seconds: call it on a task's worker, never on the GUI
// thread.
int StartEngineProcess(int port);

// Whether the engine this program started is still running (an engine
// found already answering on the port was not started here).
bool EngineStartedHere();

// Whether a listener answers on the loopback port: it sends its greeting
// and is asked for its status only, which starts no task.  Waits up to two
// seconds for the greeting: not for the GUI thread.
bool EngineAnswers(int port);

}  // namespace kovawin
