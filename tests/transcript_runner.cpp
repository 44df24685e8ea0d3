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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string PROMPT = "      ";
constexpr char VERBATIM_MARK = '|';
constexpr size_t CONTEXT_LINES = 3;

struct Transcript {
    std::string input;     // the lines the session reads
    std::string expected;  // everything the session writes
};

// Length of the function editor's prompt at the start of a typed line:
// a bracketed line number ("[12] ", "[1.5] ") followed by a non-blank.
// Zero when the line is no such line.
size_t editor_prompt_length(const std::string& line) {
    if (line.empty() || line[0] != '[') return 0;
    size_t i = 1;
    while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '.')) ++i;
    if (i == 1 || i + 2 >= line.size() || line[i] != ']' || line[i + 1] != ' ' || line[i + 2] == ' ') return 0;
    return i + 2;
}

Transcript read_transcript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    Transcript t;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        bool final_prompt = i + 1 == lines.size() && line == PROMPT;
        size_t editor_text = editor_prompt_length(line);
        if (line.compare(0, PROMPT.size(), PROMPT) == 0) {
            if (!final_prompt) t.input += line.substr(PROMPT.size()) + "\n";
            t.expected += line + "\n";
        } else if (editor_text != 0) {
            t.input += line.substr(editor_text) + "\n";
            t.expected += line + "\n";
        } else if (!line.empty() && line[0] == VERBATIM_MARK) {
            t.expected += line.substr(1) + "\n";
        } else {
            t.expected += line + "\n";
        }
    }
    return t;
}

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
        execl(server.c_str(), server.c_str(), "-preferences", "/dev/null", "-stdin", "-stdout", nullptr);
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

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (!text.empty() && text.back() != '\n') lines.back() += "  <no line end>";
    return lines;
}

void show_difference(const std::string& expected, const std::string& actual) {
    std::vector<std::string> e = split_lines(expected), a = split_lines(actual);
    size_t first = 0;
    while (first < e.size() && first < a.size() && e[first] == a[first]) ++first;
    size_t from = first > CONTEXT_LINES ? first - CONTEXT_LINES : 0;
    std::cerr << "session differs from the transcript at line " << first + 1 << ":\n";
    for (size_t i = from; i < first; ++i) std::cerr << "  " << e[i] << "\n";
    for (size_t i = first; i < std::min(e.size(), first + CONTEXT_LINES + 1); ++i)
        std::cerr << "- " << e[i] << "\n";
    for (size_t i = first; i < std::min(a.size(), first + CONTEXT_LINES + 1); ++i)
        std::cerr << "+ " << a[i] << "\n";
    if (first >= e.size()) std::cerr << "(the transcript ends here)\n";
    if (first >= a.size()) std::cerr << "(the session's output ends here)\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " SERVER TRANSCRIPT\n";
        return 2;
    }
    Transcript t = read_transcript(argv[2]);

    std::string pattern = (std::filesystem::temp_directory_path() / "kova-transcript-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    std::filesystem::path folder = pattern;
    int status = 0;
    std::string output = run_server(argv[1], t.input, folder, status);
    std::filesystem::remove_all(folder);

    bool ok = true;
    if (output != t.expected) {
        show_difference(t.expected, output);
        ok = false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFSIGNALED(status)) std::cerr << "the engine was killed by signal " << WTERMSIG(status) << "\n";
        else std::cerr << "the engine ended with status " << WEXITSTATUS(status) << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
