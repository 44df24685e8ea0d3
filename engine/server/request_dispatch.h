// The serving of the front end's requests: one routine per request code,
// found in a table indexed by the code, each answering its request with
// one reply.
//
// Codes outside the front end's range, the attention code and codes no
// routine serves yet are answered 3001 with the value NONCE ERROR and no
// items.
#pragma once

#include <cstdint>

#include "engine/server/task_server.h"

// Answers the request `message` (the link's received message).
void dispatch_request(APLTaskServer& task, uint8_t* message);

// Serves the front end for ever: receive a message, dispatch it.  A link
// failure, an operation the task does not implement, or any other fault
// that reaches here ends the process with status 1 and the fault on the
// console ("KOVA Error: %s").
[[noreturn]] void serve_front_end(APLTaskServer& task);
