// The front end's handler of the engine's requests (codes 2000-2055): one
// call answers one request, on the task's worker thread.  Work on windows
// runs on the GUI thread; work on files runs here.
//
// While the task has no session window, the requests about the session get
// neutral answers (a key of 3, print width -1, four zeros, nothing done),
// and those that open a window answer 68.  A code outside the table gets a
// 3001 reply of 24; a request whose service this program does not have
// (library calls, or GUI objects before the GUI system is
// installed) answers 24, "not possible here".
//
// Host commands, files on this machine and library calls are served only
// to the front end's own interpreter (the one in this process, or an engine
// this program started that runs as its user) unless the preference
// `allow_remote_host_access` is 1: any other engine, loopback included, is
// answered as when the work fails, with the error number of a refused
// access kept for its question about the file error.  So is every other
// request by which an engine has a file of this machine read or written
// (the profile report, the GUI objects' file members), and the request for
// the front end's folders (2001) answers such an engine empty folders.
#pragma once

#include <cstdint>
#include <string>

namespace kovawin {

class APLTask;

void DispatchEngineRequest(APLTask& task, uint8_t* message);

// The one check of the rule above: whether the task's engine may reach
// this machine's commands, files and libraries.  When it may not, the
// refused access is kept as the task's last file error.
bool ServesHostRequests(APLTask& task);

// The GUI system's services to requests 2016-2020, which the GUI system
// installs; without them those requests answer 24.  Each answers a result
// code; array results go as records into the area given.
struct GuiRequestServices {
    int (*set_property)(APLTask& task, const std::string& first, const std::string& rest,
                        const std::string& member, const uint8_t* value) = nullptr;
    // `too_large` and `needed`: a result that did not fit and its size.
    int (*get_property)(APLTask& task, const std::string& first, const std::string& rest,
                        const std::string& member, uint8_t* area, uint32_t size, bool& too_large,
                        int32_t& needed) = nullptr;
    int (*event_queue)(APLTask& task, int sub_code, int a, int b, uint8_t* area, uint32_t size) = nullptr;
    int (*object_is_open)(APLTask& task, const std::string& name, uint8_t* area, uint32_t size) = nullptr;
    int (*current_event_object)(APLTask& task, uint8_t* area, uint32_t size) = nullptr;
    // Opens the window made last and not yet opened, if any: at the input
    // prompt and on the engine's request.
    void (*open_pending_window)(APLTask& task) = nullptr;
};
extern GuiRequestServices gui_request_services;
// Closes the files the task's engine opened and did not close: its session
// has ended, or its engine is gone.
void CloseEngineFiles(const APLTask& task);

}  // namespace kovawin
