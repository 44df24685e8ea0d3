// The engine program: reads the preferences and the command line, then runs
// the session.  Only the terminal session (-stdin -stdout) exists so far.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/server/command_line.h"
#include "engine/server/terminal_task.h"

namespace {

constexpr const char* DEFAULT_PROGRAM_NAME = "kova64_server";
constexpr const char* TERMINAL_ONLY =
    "KOVA Error: only the terminal session is available: start the engine with -stdin -stdout\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.emplace_back(DEFAULT_PROGRAM_NAME);
    StartUp start;
    if (!parse_command_line(args, start)) {
        std::fputs(usage_text(args[0]).c_str(), stdout);
        return 1;
    }
    finish_preferences(start.prefs);
    if (!start.prefs.use_stdin || !start.prefs.use_stdout) {
        std::fputs(TERMINAL_ONLY, stderr);
        return 1;
    }
    run_terminal_session(start.prefs);
}
