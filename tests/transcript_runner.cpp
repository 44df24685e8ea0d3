// Runs one session transcript (tests/apl/*.apl, format in tests/apl/README.md)
// against a real engine: feeds the transcript's input lines to
// `kova64_server -stdin -stdout` and compares everything the session wrote
// with the whole transcript.
//
//     kova_transcript_runner SERVER TRANSCRIPT
//
// Exit status 0 when the session wrote exactly the transcript and ended
// with status 0; otherwise the first difference is shown and the status
// is 1.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "transcript_format.h"

namespace {

// The session's own folder is its workspace library.
constexpr const char* SESSION_LIBRARY = "*library10: .";

// Runs the server in `folder` with `input` on its standard input; returns
// its standard output and sets `status` to its wait status.
std::string run_server(const std::string& server, const std::string& input, const std::filesystem::path& folder,
                       int& status) {
    std::filesystem::path input_file = folder / "input.txt";
    std::ofstream(input_file, std::ios::binary) << input;
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        FILE* in = std::fopen(input_file.c_str(), "rb");
        if (!in || dup2(fileno(in), 0) < 0 || dup2(out[1], 1) < 0) _exit(126);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execl(server.c_str(), server.c_str(), "-preferences", "/dev/null", "-xrm", SESSION_LIBRARY, "-stdin", "-stdout",
              nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) output.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(out[0]);
    waitpid(pid, &status, 0);
    return output;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " SERVER TRANSCRIPT\n";
        return 2;
    }
    transcript::Transcript t = transcript::read_transcript(argv[2]);

    std::filesystem::path folder = transcript::make_session_folder("kova-transcript");
    int status = 0;
    std::string output = run_server(argv[1], t.input(), folder, status);
    std::filesystem::remove_all(folder);

    bool ok = true;
    if (!transcript::matches(t, output)) {
        transcript::show_difference(t, output);
        ok = false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFSIGNALED(status)) std::cerr << "the engine was killed by signal " << WTERMSIG(status) << "\n";
        else std::cerr << "the engine ended with status " << WEXITSTATUS(status) << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
