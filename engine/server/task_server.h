// The task of a task process: the workspace operations of APLTaskLocal,
// served to one front end over the task's link, and the start of the
// session the front end asks for.
//
// One exists per task process; it is made before the first message is read
// and never destroyed (the process ends by leaving).  Its link is the
// process's only connection to its front end.
#pragma once

#include <cstdint>

#include "engine/server/link.h"
#include "engine/server/task_local.h"

inline constexpr uint32_t SERVER_IMAGE_NUMBER = 70700000;

class APLTaskServer : public APLTaskLocal {
public:
    // Also starts the process's poll timer.
    APLTaskServer();

    // Starts the interpreter in the workspace memory and never returns;
    // without workspace memory, reports the shortage and ends the session.
    [[noreturn]] int start_session(const char* workspace) override;
    int is_server_task() override;
    // An attention that has come over the link, without waiting.
    bool check_attention() override;

    APLLink link;
    uint8_t is_local = 0;  // the front end runs on this machine
};
