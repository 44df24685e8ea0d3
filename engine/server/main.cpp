// The engine program.  Both roles start alike: preference defaults, the
// preference file, the command line.  Then "-socket N" makes this process a
// task process serving one front end over the inherited socket N;
// "-stdin -stdout" runs the terminal session on the standard streams; any
// other start makes it the listener, which starts the task processes.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/server/listener.h"
#include "engine/server/terminal_task.h"
#include "engine/workspace/command_line.h"

namespace {

constexpr const char* DEFAULT_PROGRAM_NAME = "kova64_server";
constexpr const char* LISTENER_FAILED = "Error opening listener socket";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.emplace_back(DEFAULT_PROGRAM_NAME);
    StartUp& start = engine_start_up;
    if (!parse_command_line(args, start)) {
        std::fputs(usage_text(args[0]).c_str(), stdout);
        return 1;
    }
    finish_preferences(start);
    const Preferences& prefs = start.prefs;
    if (prefs.socket != 0) run_task_process(prefs.socket);
    if (prefs.use_stdin && prefs.use_stdout) run_terminal_session(prefs);

    ListenerState listener;
    if (run_listener(listener, prefs.listen_address, prefs.port, start.port_file, prefs.allowed_users) != 0) {
        std::fputs(LISTENER_FAILED, stdout);
        return 1;
    }
    listener_loop(listener, prefs.stay_alive);
    return 0;
}
