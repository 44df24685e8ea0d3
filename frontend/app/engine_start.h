// Starting the local engine: the program kova64_server beside kovawin,
// listening on the port of the preferences.  One engine serves every task
// of the front end (its listener starts a task process per connection), so
// an engine that already answers on the port, or the one started earlier
// and still running, is used again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kovawin {

class APLTaskRemote;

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

// On a task's worker: starts the local engine when asked and connects to
// the engine (nothing to do in-process).  False when there is no engine to
// talk to.
bool BindTask(APLTaskRemote& task, bool start_engine);

// The smallest workspace a session starts with, in KB.
inline constexpr int SMALLEST_WS_KB = 100;
inline constexpr double KILOBYTE = 1024.0;

// Readies a new task's session start, which its worker runs when resumed:
// the task is bound to its engine (`failed` runs on the worker when it
// cannot be), the workspace size `workspace_bytes` is set and read back,
// and `open` gets the size in KB on the GUI thread (none when the engine
// gave no answer) and says whether the session starts.
// The GUI thread never waits for the engine on the way.
void PrepareSessionStart(APLTaskRemote& task, bool start_engine, double workspace_bytes, std::function<void()> failed,
                         std::function<bool(std::optional<int64_t> workspace_kb)> open);

}  // namespace kovawin
