// Runs one session transcript (tests/apl/*.apl, format in tests/apl/README.md)
// against a real engine: feeds the transcript's input lines to
// `kova64_server -stdin -stdout` and compares everything the session wrote
// with the whole transcript.
//
//     kova_transcript_runner [--stress move|move-every|fail | --methods] SERVER TRANSCRIPT
//
// Exit status 0 when the session wrote exactly the transcript and ended
// with status 0; otherwise the first difference is shown and the status
// is 1.
//
// With --stress (an engine built with the heap's stress modes) the
// transcript runs under them:
// - move: every allocation moves every block first; the session must still
//   write exactly the transcript.
// - move-every: every Kth allocation moves every block (K from
//   KOVA_STRESS_MOVE_EVERY, else DEFAULT_MOVE_EVERY), starting at a phase
//   taken from the transcript's name and the day (or KOVA_STRESS_SEED in
//   its place), so that over the days each allocation of each transcript
//   falls among the moved ones; the mode used is printed, to run again.
// - fail: the transcript runs once counting its allocations, then once for
//   each allocation N chosen to fail with WS FULL (every N when there are
//   at most KOVA_STRESS_FAIL_ALL of them, else KOVA_STRESS_FAIL_SAMPLES
//   of them spread over the range).  The lines after the failure run as
//   they may; then the session's last lines leave any definition, input
//   or suspension and must still compute an answer.  No run may write
//   SYSTEM ERROR or end other than with status 0.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "method_mirror.h"
#include "transcript_format.h"

namespace {

// The session's own folder is its workspace library.
constexpr const char* SESSION_LIBRARY = "*library10: .";

// Seconds a stressed run may take before it is stopped (a line that the
// failure sent into an endless loop).
constexpr unsigned STRESS_RUN_SECONDS = 300;

// What the failing stress mode types after the transcript's lines: leave
// a function definition (∇), then a class definition (}, which ends one),
// and a suspension or input prompt (→, )RESET), then one line that must
// answer PROBE_ANSWER whatever ⎕IO the session left.
const std::vector<std::string> PROBE_LINES = {"→", "∇", "}", ")RESET", "'PROBE',⍕⍴⍳100"};
constexpr const char* PROBE_ANSWER = "PROBE100";
constexpr const char* SYSTEM_ERROR_TEXT = "SYSTEM ERROR";

// Runs with every allocation failing in turn up to this many allocations,
// else this many sampled ones.
constexpr uint64_t DEFAULT_FAIL_ALL = 16;
constexpr uint64_t DEFAULT_FAIL_SAMPLES = 8;

// The sampled moving mode moves the heap at every this many allocations.
constexpr uint64_t DEFAULT_MOVE_EVERY = 64;
constexpr uint64_t SECONDS_A_DAY = 86400;

// Runs the server in `folder` with `input` on its standard input; returns
// its standard output and sets `status` to its wait status.  `stress`, when
// not empty, is the heap's stress mode for the engine, which writes its
// counts to `report`; a stressed run is stopped after STRESS_RUN_SECONDS.
std::string run_server(const std::string& server, const std::string& input, const std::filesystem::path& folder,
                       int& status, const std::string& stress = "", const std::filesystem::path& report = "") {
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
        if (!stress.empty()) {
            setenv("KOVA_HEAP_STRESS", stress.c_str(), 1);
            setenv("KOVA_HEAP_STRESS_REPORT", report.c_str(), 1);
            alarm(STRESS_RUN_SECONDS);
        }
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

// Whether the engine ended with status 0; says why not otherwise.
bool ended_well(int status, const std::string& what) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::cerr << what << ": ";
    if (WIFSIGNALED(status)) std::cerr << "the engine was killed by signal " << WTERMSIG(status) << "\n";
    else std::cerr << "the engine ended with status " << WEXITSTATUS(status) << "\n";
    return false;
}

// A count from the engine's stress report ("allocations 123"), 0 when
// the report lacks it.
uint64_t report_count(const std::filesystem::path& report, const std::string& name) {
    std::ifstream in(report);
    std::string key;
    uint64_t value;
    while (in >> key >> value)
        if (key == name) return value;
    return 0;
}

// An environment variable's number, or `fallback`.
uint64_t number_from_environment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// The allocations to fail among `count`: all of them when few (or no
// more than the samples), else `samples` of them, one in each of as many
// equal stretches, placed in its stretch by a hash of the transcript's
// name.
std::vector<uint64_t> allocations_to_fail(uint64_t count, const std::string& name) {
    uint64_t all = number_from_environment("KOVA_STRESS_FAIL_ALL", DEFAULT_FAIL_ALL);
    uint64_t samples = number_from_environment("KOVA_STRESS_FAIL_SAMPLES", DEFAULT_FAIL_SAMPLES);
    std::vector<uint64_t> chosen;
    // Sampling needs an allocation in each stretch.
    if (count <= all || count <= samples) {
        for (uint64_t n = 1; n <= count; ++n) chosen.push_back(n);
        return chosen;
    }
    uint64_t hash = std::hash<std::string>{}(name);
    std::set<uint64_t> picked;
    for (uint64_t i = 0; i < samples; ++i) {
        uint64_t from = 1 + count * i / samples, to = count * (i + 1) / samples;
        hash = hash * 6364136223846793005ULL + 1442695040888963407ULL;
        picked.insert(from + (hash >> 33) % (to - from + 1));
    }
    return {picked.begin(), picked.end()};
}

// The engine's mode for the sampled moving mode over the transcript
// `name`: move-every:K:P.
std::string sampled_move_mode(const std::string& name) {
    uint64_t k = number_from_environment("KOVA_STRESS_MOVE_EVERY", DEFAULT_MOVE_EVERY);
    if (k == 0) k = 1;
    uint64_t seed = number_from_environment("KOVA_STRESS_SEED", uint64_t(std::time(nullptr)) / SECONDS_A_DAY);
    uint64_t phase = (std::hash<std::string>{}(name) + seed) % k;
    return "move-every:" + std::to_string(k) + ":" + std::to_string(phase);
}

int run_plain(const std::string& server, const transcript::Transcript& t, const std::string& stress) {
    std::filesystem::path folder = transcript::make_session_folder("kova-transcript");
    std::filesystem::path report = folder / "stress-report";
    int status = 0;
    std::string output = run_server(server, t.input(), folder, status, stress, report);
    uint64_t allocations = report_count(report, "allocations"), moves = report_count(report, "moves");
    std::filesystem::remove_all(folder);
    bool ok = true;
    if (!transcript::matches(t, output)) {
        transcript::show_difference(t, output);
        ok = false;
    }
    if (!ended_well(status, "the session")) ok = false;
    if (!stress.empty())
        std::cout << "heap stress " << stress << ": " << allocations << " allocations of the session's lines, "
                  << moves << " moves of the whole heap\n";
    return ok ? 0 : 1;
}

int run_methods(const std::string& server, const std::vector<std::string>& lines) {
    int faults = 0;
    for (method_mirror::Road road : {method_mirror::Road::class_definition, method_mirror::Road::from_names}) {
        const char* what = road == method_mirror::Road::class_definition ? "class typed" : "class from names";
        method_mirror::Mirror m = method_mirror::mirror_transcript(lines, road);
        if (m.functions.empty()) {
            std::cout << what << ": no function to run as a method\n";
            continue;
        }
        std::filesystem::path folder = transcript::make_session_folder("kova-transcript");
        int status = 0;
        std::string output =
            run_server(std::filesystem::absolute(server).string(), m.transcript.input(), folder, status);
        std::filesystem::remove_all(folder);
        output = method_mirror::without_member_prefix(output);
        bool ok = ended_well(status, what);
        if (!transcript::matches(m.transcript, output)) {
            std::cerr << what << ":\n";
            transcript::show_difference(m.transcript, output);
            ok = false;
        }
        std::cout << what << ": " << m.functions.size() << " functions run as methods:";
        for (const std::string& name : m.functions) std::cout << " " << name;
        std::cout << "\n";
        if (!ok) ++faults;
    }
    return faults == 0 ? 0 : 1;
}

int run_failing(const std::string& server, const transcript::Transcript& t, const std::string& name) {
    // The allocations of the transcript as it stands, which must still
    // write it exactly when counted.
    std::filesystem::path folder = transcript::make_session_folder("kova-transcript");
    std::filesystem::path report = folder / "stress-report";
    int status = 0;
    std::string output = run_server(server, t.input(), folder, status, "count", report);
    uint64_t count = report_count(report, "allocations");
    std::filesystem::remove_all(folder);
    if (!transcript::matches(t, output)) {
        transcript::show_difference(t, output);
        return 1;
    }
    if (!ended_well(status, "the counted session")) return 1;

    // The transcript's lines without those that end the session, then the
    // probe.
    std::string input;
    for (const std::string& line : t.typed) {
        std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
        if (trimmed == ")OFF" || trimmed == ")CONTINUE") continue;
        input += line + "\n";
    }
    for (const std::string& line : PROBE_LINES) input += line + "\n";

    std::vector<uint64_t> chosen = allocations_to_fail(count, name);
    int faults = 0;
    uint64_t failed = 0;
    for (uint64_t n : chosen) {
        folder = transcript::make_session_folder("kova-transcript");
        report = folder / "stress-report";
        output = run_server(server, input, folder, status, "fail:" + std::to_string(n), report);
        failed += report_count(report, "failures");
        std::filesystem::remove_all(folder);
        std::string what = "allocation " + std::to_string(n) + " of " + std::to_string(count) + " failing";
        bool ok = ended_well(status, what);
        if (output.find(SYSTEM_ERROR_TEXT) != std::string::npos) {
            std::cerr << what << ": the session wrote " << SYSTEM_ERROR_TEXT << "\n";
            ok = false;
        }
        std::vector<std::string> lines = transcript::split_lines(output);
        bool answered = false;
        for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
            if (lines[i] == PROBE_ANSWER) answered = true;
        if (ok && !answered) {
            std::cerr << what << ": the workspace no longer answers; the session's last lines:\n";
            for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
                std::cerr << "+ " << lines[i] << "\n";
            ok = false;
        }
        if (!ok) ++faults;
    }
    std::cout << "heap stress fail: " << chosen.size() << " runs over " << count << " allocations of the session's lines, "
              << failed << " of them failed with WS FULL, " << faults << " faults\n";
    return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--methods") == 0)
        return run_methods(argv[2], transcript::read_transcript_lines(argv[3]));
    std::string stress;
    if (argc == 5 && std::strcmp(argv[1], "--stress") == 0) {
        stress = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 || (stress != "" && stress != "move" && stress != "move-every" && stress != "fail")) {
        std::cerr << "usage: " << argv[0] << " [--stress move|move-every|fail | --methods] SERVER TRANSCRIPT\n";
        return 2;
    }
    transcript::Transcript t = transcript::read_transcript(argv[2]);
    std::string name = std::filesystem::path(argv[2]).stem().string();
    if (stress == "fail") return run_failing(argv[1], t, name);
    if (stress == "move-every") stress = sampled_move_mode(name);
    return run_plain(argv[1], t, stress);
}
