// The interpreter inside a front end's process: the three entries of the
// in-process interpreter library through which a front end binds a task to
// the interpreter and drives it.  Messages travel by function call (the
// link's callback mode), in the same format as over a socket.
//
// - DLLInitTask(context, callback): makes the task whose engine requests go
//   to `callback` with `context`; answers the handle the other entries take.
// - DLLExecuteCommand(handle, message): serves one request and answers the
//   reply (null when the task cannot serve it).  A start request (1002) runs
//   the whole session inside the call, on the caller's thread; the call
//   returns when the session ends, or the front end leaves it by throwing
//   through it from its callback.  Other requests may come on other threads
//   while the session's thread waits in the callback.  A null message tells
//   the library that the session is over.
// - DLLSetAttentionFlag(handle): an attention (interrupt) for the task,
//   taken by the interpreter at its next poll.
//
// The library holds any number of tasks at once, each with its own
// interpreter state: a thread that calls into a task works on that task's
// state for the length of the call, so the sessions run side by side, each
// on its front end's worker thread.  A task is destroyed once its front end
// has said that its session is over and no call into it is under way;
// the others run on.
#pragma once

#include <cstdint>

#include "engine/server/link.h"

extern "C" {

uint32_t DLLInitTask(void* context, LinkCallback callback);
uint8_t* DLLExecuteCommand(uint32_t handle, uint8_t* message);
void DLLSetAttentionFlag(uint32_t handle);

}  // extern "C"
