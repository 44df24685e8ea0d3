// The session transcripts of tests/apl (format in tests/apl/README.md), as
// every transcript runner reads and compares them: the lines typed, in
// order, and everything the session writes, prompts and echoed lines
// included.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace transcript {

inline const std::string PROMPT = "      ";
inline constexpr char VERBATIM_MARK = '|';
inline constexpr char PATTERN_MARK = '~';
inline constexpr size_t CONTEXT_LINES = 3;

struct Transcript {
    std::vector<std::string> typed;  // the lines the session reads, without line ends
    std::string expected;            // everything the session writes
    // Output lines given as patterns: their line index in `expected` and
    // the regular expression the session's line must match.
    std::vector<std::pair<size_t, std::string>> patterns;

    // The typed lines as one input stream.
    std::string input() const {
        std::string text;
        for (const std::string& line : typed) text += line + "\n";
        return text;
    }
};

// Length of the function editor's prompt at the start of a typed line:
// a bracketed line number ("[12] ", "[1.5] ") followed by a non-blank.
// Zero when the line is no such line.
inline size_t editor_prompt_length(const std::string& line) {
    if (line.empty() || line[0] != '[') return 0;
    size_t i = 1;
    while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '.')) ++i;
    if (i == 1 || i + 2 >= line.size() || line[i] != ']' || line[i + 1] != ' ' || line[i + 2] == ' ') return 0;
    return i + 2;
}

// A transcript from the lines of its file.
inline Transcript parse_transcript(const std::vector<std::string>& lines) {
    Transcript t;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        bool final_prompt = i + 1 == lines.size() && line == PROMPT;
        size_t editor_text = editor_prompt_length(line);
        if (line.compare(0, PROMPT.size(), PROMPT) == 0) {
            if (!final_prompt) t.typed.push_back(line.substr(PROMPT.size()));
            t.expected += line + "\n";
        } else if (editor_text != 0) {
            t.typed.push_back(line.substr(editor_text));
            t.expected += line + "\n";
        } else if (!line.empty() && line[0] == VERBATIM_MARK) {
            t.expected += line.substr(1) + "\n";
        } else if (!line.empty() && line[0] == PATTERN_MARK) {
            t.patterns.emplace_back(size_t(std::count(t.expected.begin(), t.expected.end(), '\n')), line.substr(1));
            t.expected += line.substr(1) + "\n";
        } else {
            t.expected += line + "\n";
        }
    }
    return t;
}

// The lines of a transcript file; exits with status 2 when it cannot be
// read.
inline std::vector<std::string> read_transcript_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads a transcript file; exits with status 2 when it cannot be read.
inline Transcript read_transcript(const std::string& path) { return parse_transcript(read_transcript_lines(path)); }

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (!text.empty() && text.back() != '\n') lines.back() += "  <no line end>";
    return lines;
}

// True when line i of the session matches line i of the transcript.
inline bool line_matches(const Transcript& t, const std::vector<std::string>& e, const std::vector<std::string>& a,
                         size_t i) {
    for (const auto& [index, pattern] : t.patterns)
        if (index == i) return std::regex_match(a[i], std::regex(pattern));
    return e[i] == a[i];
}

// Shows the first differing lines of the transcript (-) and of the session
// (+) with a few lines of context before them.
inline void show_difference(const Transcript& t, const std::string& actual) {
    std::vector<std::string> e = split_lines(t.expected), a = split_lines(actual);
    size_t first = 0;
    while (first < e.size() && first < a.size() && line_matches(t, e, a, first)) ++first;
    size_t from = first > CONTEXT_LINES ? first - CONTEXT_LINES : 0;
    std::cerr << "session differs from the transcript at line " << first + 1 << ":\n";
    for (size_t i = from; i < first; ++i) std::cerr << "  " << e[i] << "\n";
    for (size_t i = first; i < std::min(e.size(), first + CONTEXT_LINES + 1); ++i) std::cerr << "- " << e[i] << "\n";
    for (size_t i = first; i < std::min(a.size(), first + CONTEXT_LINES + 1); ++i) std::cerr << "+ " << a[i] << "\n";
    if (first >= e.size()) std::cerr << "(the transcript ends here)\n";
    if (first >= a.size()) std::cerr << "(the session's output ends here)\n";
}

// True when the session wrote the transcript: every line equal, or
// matching its pattern.
inline bool matches(const Transcript& t, const std::string& actual) {
    if (t.patterns.empty()) return actual == t.expected;
    std::vector<std::string> e = split_lines(t.expected), a = split_lines(actual);
    if (e.size() != a.size() || (!actual.empty() && actual.back() != '\n')) return false;
    for (size_t i = 0; i < e.size(); ++i)
        if (!line_matches(t, e, a, i)) return false;
    return true;
}

// Makes a fresh folder under the temporary folder whose name starts with
// `prefix`; exits with status 2 when it cannot.
inline std::filesystem::path make_session_folder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

}  // namespace transcript
