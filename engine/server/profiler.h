// The performance profiler: ⎕PROFILE's states and keywords, the call tree
// it collects through the executor's profile hook, and its data and state
// results; also the front end's profiler requests.
//
// Invariants:
// - The hook is set exactly while the state is 1 or 2 (collecting); every
//   other state leaves the executor untouched.
// - Times come from the task's selected clock, which never runs backwards;
//   the time since the last reading is charged to the line that ran
//   meanwhile, and as time including calls to every line of the path that
//   made the calls.
// - The call tree holds one node per path of active functions, so a
//   recursive function has a node per depth; the data result folds them
//   into one summary per function, adding the time including calls only for
//   activations that are not already active higher on the path.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"
#include "engine/server/request_dispatch.h"

inline constexpr uint16_t CODE_QUAD_PROFILE = 3485;

// Profiler states.
inline constexpr uint32_t PROFILE_RESET = 0;
inline constexpr uint32_t PROFILE_STARTED = 1;
inline constexpr uint32_t PROFILE_RESUMED = 2;
inline constexpr uint32_t PROFILE_PAUSED = 3;
inline constexpr uint32_t PROFILE_STOPPED = 4;

// Operations of the state machine (the front end's request 1060 numbers
// them so too).
inline constexpr int PROFILE_OP_STOP = 0;
inline constexpr int PROFILE_OP_START = 1;
inline constexpr int PROFILE_OP_PAUSE = 2;
inline constexpr int PROFILE_OP_RESUME = 3;
inline constexpr int PROFILE_OP_RESET = 4;
// A start with no clock given takes the first available.
inline constexpr int PROFILE_ANY_CLOCK = -1;

// The state machine: 0, DOMAIN ERROR's code for a clock that is not
// available, or NONCE ERROR's when the task has no clocks.
uint32_t profile_control(int operation, int clock);

// ⎕PROFILE by the system-function dispatch's contract.
int quad_profile(Workspace* ws);
