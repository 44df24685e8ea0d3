// The engine's task side for the protocol tests: serves one front end over
// an inherited socket, as a task process does.
//
//     kova_protocol_task_side SOCKET [session]
//
// With "session" the task stands in for the front end's side of a running
// session: the session's output goes to standard output as UTF-8, and the
// first request for an input line ends the process with status 0.  So a
// test sees the interpreter start without the engine requests that would
// carry that output and input.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/server/request_dispatch.h"

namespace {

constexpr const char* SESSION_MODE = "session";
constexpr const char* INPUT_REQUESTED = "<input requested>\n";

class SessionProbe final : public APLTaskServer {
public:
    int send_output(const uint8_t* text, size_t length, int) override {
        std::string out = apl_to_utf8(text, length);
        for (char& c : out)
            if (c == '\r') c = '\n';
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    bool read_line(std::vector<uint8_t>&, uint32_t&) override {
        std::fputs(INPUT_REQUESTED, stdout);
        std::exit(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    bool session = argc > 2 && std::string(argv[2]) == SESSION_MODE;
    APLTaskServer* task = session ? new SessionProbe : new APLTaskServer;
    set_current_task(task);
    task->link.socket = std::atoi(argv[1]);
    serve_front_end(*task);
}
