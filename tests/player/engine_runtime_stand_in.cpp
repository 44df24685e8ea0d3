// A stand-in for the support library of packaged applications that runs
// this system's own engine: its StartPlayer starts the terminal session on
// the standard streams inside the launcher's process, so that the engine
// finds its workspace in the program file it runs from.  The session ends
// the process, as a session's )OFF does.
#include <string>
#include <vector>

#include "engine/server/terminal_task.h"
#include "engine/workspace/command_line.h"

extern "C" [[gnu::visibility("default")]] int StartPlayer() {
    std::vector<std::string> args{"player", "-stdin", "-stdout"};
    if (!parse_command_line(args, engine_start_up)) return 1;
    finish_preferences(engine_start_up);
    run_terminal_session(engine_start_up.prefs);
}
