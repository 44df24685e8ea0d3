// Preference lines: prefixes, names, patterns and values.
#include "common/preference_syntax.h"

#include <charconv>
#include <fstream>

namespace {

// Turns the text of a preference file into keys and typed values. Lines read from the file go one
// at a time to a callback. The splitter cuts a line into views of name and value, the matcher
// compares that name with a table key, and the two readers convert value text. Nothing is kept
// between calls.
constexpr std::string_view EVERY_PROGRAM_PREFIX = "KOVA";

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
    return s;
}

// Drops one "." or "*" that separates a program prefix from the name.
std::string_view after_separator(std::string_view rest) {
    if (!rest.empty() && (rest[0] == '.' || rest[0] == '*')) rest.remove_prefix(1);
    return rest;
}

}  // namespace

bool split_preference_line(std::string_view line, std::string_view program, PreferenceLine& out) {
    // With "KOVA*print_*: 5", the first "*" goes as the separator, the name becomes "print_", the
    // second "*" marks a pattern, and the value is "5".
    std::string_view rest;
    if (line.starts_with('*')) rest = line.substr(1);
    else if (line.starts_with(EVERY_PROGRAM_PREFIX)) rest = after_separator(line.substr(EVERY_PROGRAM_PREFIX.size()));
    else if (!program.empty() && line.starts_with(program)) rest = after_separator(line.substr(program.size()));
    else return false;

    size_t name_end = rest.find_first_of(":*");
    if (name_end == std::string_view::npos) return false;
    bool pattern = rest[name_end] == '*';
    size_t colon = name_end + (pattern ? 1 : 0);
    if (colon >= rest.size() || rest[colon] != ':') return false;
    std::string_view value = rest.substr(colon + 1);
    while (!value.empty() && is_white(value.front())) value.remove_prefix(1);
    // The views point into the caller's line, so they last only as long as its text.
    out = {rest.substr(0, name_end), pattern, value};
    return true;
}

bool preference_line_matches(const PreferenceLine& line, std::string_view key) {
    return line.pattern ? key.starts_with(line.name) : key == line.name;
}

bool read_preference_int(std::string_view text, int32_t& out) {
    text = trim_end(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        // Parsing unsigned lets the top bit be set: "0xffffffff" gives -1, while a ninth
        // significant digit overflows and is refused.
        uint32_t bits = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
        if (ec != std::errc{} || end != text.data() + text.size()) return false;
        out = int32_t(bits);
        return true;
    }
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end test refuses "12a", and a bare "0x", which is too short for the hexadecimal branch.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool read_preference_boolean(std::string_view text, bool& out) {
    // Only the beginning counts, in this exact case, so trailing blanks do no harm.
    if (text.starts_with("True")) out = true;
    else if (text.starts_with("False")) out = false;
    else return false;
    return true;
}

bool read_preference_lines(const std::string& path, const std::function<void(std::string_view)>& take) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // A file written with CR LF line ends reads as it would in text mode.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > PREFERENCE_LINE_LIMIT) line.resize(PREFERENCE_LINE_LIMIT);
        // The next read reuses this buffer, so the callback must copy whatever it keeps.
        take(line);
    }
    return true;
}
