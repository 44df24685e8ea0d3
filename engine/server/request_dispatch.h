// The serving of the front end's requests: one routine per request code,
// found in a table indexed by the code, each answering its request with
// exactly one reply.
//
// The table is built once from families of rows {code, routine}; each
// family lives in the unit that serves its requests and is listed in the
// dispatcher's family list, so units that serve different requests never
// touch each other's rows.
//
// Invariants:
// - Every code from REQ_FIRST to REQ_LAST has a routine.  A code no family
//   serves, the attention code and codes outside the range are answered by
//   one routine: 3001 with the value NONCE ERROR and no items.  So a
//   request whose subsystem is not built yet answers NONCE ERROR until that
//   subsystem adds its row.
// - No code is served by two families (build_request_table refuses it).
// - An interpreter error raised while a routine serves its request never
//   reaches the session: the routine is abandoned, what it changed in the
//   workspace's stack and flags is put back, and the request is answered
//   3001 with the error's code as the value and no items.
// - After any request has been answered, the send buffer's code is 3001, as
//   a host that takes replies from the buffer expects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "common/message_format.h"
#include "engine/server/task_server.h"

// Reads the items of the link's received message and answers it.
using RequestRoutine = void (*)(APLTaskServer& task);

struct RequestRow {
    uint16_t code;
    RequestRoutine routine;
};

using RequestFamily = std::span<const RequestRow>;

inline constexpr size_t REQUEST_COUNT = REQ_LAST - REQ_FIRST + 1;
using RequestTable = std::array<RequestRoutine, REQUEST_COUNT>;

// Room added to a reply's buffer beyond the value or text it carries.
inline constexpr uint32_t REPLY_MARGIN = 4096;

// The families served by the engine's own units.
RequestFamily workspace_request_rows();  // request_dispatch.cpp: the task's workspace
RequestFamily session_request_rows();    // session_io.cpp: session start and end, input lines
RequestFamily completion_request_rows(); // engine_requests.cpp: completion codes 1037, 1064
RequestFamily host_service_request_rows(); // host_services.cpp: mount table 1026, 1027; clocks 1059, 1061
RequestFamily profiler_request_rows();     // profiler.cpp: the profiler 1060, 1062, 1063
RequestFamily packaging_request_rows();    // packaging_requests.cpp: packaging the workspace 1038
RequestFamily object_request_rows();       // object_request_rows.cpp: classes and objects 1041-1050, 1057, 1058

// Fills `table` from `families`: the NONCE routine first everywhere, then
// each family's rows.  False, with the table left as far as it got, when a
// code lies outside REQ_FIRST..REQ_LAST, is the attention code, or is
// served twice.
bool build_request_table(std::span<const RequestFamily> families, RequestTable& table);

// The table of this engine, built at the first request.
const RequestTable& request_table();

// Answers the request `message` (the link's received message).  A request
// that lacks an item its code requires, or has one of another kind, is
// answered as unserved and the session goes on.
void dispatch_request(APLTaskServer& task, uint8_t* message);

// Reads the items of a request that a wait takes for itself (1004, 1037,
// 1064) through `read`; when one is missing or of another kind the request
// is answered as unserved and false returned, and the wait goes on.
bool read_awaited_request(APLTaskServer& task, const std::function<void()>& read);

// Serves the front end for ever: receive a message, dispatch it.  A link
// failure, an operation the task does not implement, or any other fault
// that reaches here ends the process with status 1 and the fault on the
// console ("KOVA Error: %s").
[[noreturn]] void serve_front_end(APLTaskServer& task);

// Writes "KOVA Error: " and `fault` as a line on the console (standard
// error).
void report_console_error(const char* fault);

// Replies for the routines of every family.
void reply_done(APLTaskServer& task);
void reply_int(APLTaskServer& task, int32_t value);
// The one answer of a request whose subsystem is not built, of the
// attention code and of unknown codes: 3001, NONCE ERROR, no items.
void reply_not_served(APLTaskServer& task);
// True when the value block at `block` (a pointer into the workspace or a
// copy) may travel in a reply.
bool value_fits_reply(const uint8_t* block);
