// The task of a task process: its making and the start of its session.
#include "engine/server/task_server.h"

#include "common/start_workspace.h"
#include "engine/runtime/task_area.h"
#include "engine/server/engine_requests.h"

APLTaskServer::APLTaskServer() {
    kind = TASK_KIND_SERVER;
    image_number = SERVER_IMAGE_NUMBER;
    start_poll_timer();
}

// The front end's folders come first: the session's libraries are made
// from them before the workspace is cleared.  A workspace named in the
// start request is the front end's to load (it types the load at the
// first prompt): the session starts without CLEAR WS.
void APLTaskServer::start_session(const char* workspace) {
    if (!workspace_memory) {
        report_out_of_memory(WORKSPACE_MEMORY);
        end_session(END_STATUS_NO_MEMORY);
    }
    session_started = 1;
    request_library_folders(*this);
    init_task_workspace(*this, StartWorkspace{workspace && names_start_workspace(workspace), {}});
}

bool APLTaskServer::check_attention() { return link.link_poll_attention(); }
