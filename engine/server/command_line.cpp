// The engine's preference table, preference lines and command line.
#include "engine/server/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

namespace {

// A preference line opening with this prefix applies whatever the program is called;
// parse_preference_line tries it before the program's own name.
constexpr std::string_view EVERY_PROGRAM_PREFIX = "KOVA";
constexpr int VERSION_MAJOR = 5;
constexpr int VERSION_MINOR = 1;
constexpr int VERSION_PATCH = 0;
constexpr size_t PREFERENCE_FILE_NAME_LIMIT = 260;

constexpr const char* USAGE_OPTION_LINES[] = {
    "where options include:\n",
    "    -id ID                   APL account number (Quad-AI)",
    "    -wssize SIZE             Workspace size in K",
    "    -loadws WSNAME           Workspace name to load",
    "    -port PORTNUM            TCP/IP port to listen for KOVA clients",
    "    -stay_alive              Stay alive after all clients disconnect",
    "    -name THIS_NAME          Name for this instance of program",
    "    -xrm RESOURCE_STRING     Resource specification",
};

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
    return s;
}

// An Int value: hexadecimal after "0x" or "0X", else decimal; the whole
// value must be the number.
bool read_int(std::string_view text, int32_t& out) {
    // std::getline leaves the carriage return of a CRLF file on the line, and the whole-value test
    // below would reject it.
    text = trim_end(text);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

// Only the start of the text is compared, case included, so trailing blanks or a carriage return
// do no harm, while "true" or "1" is refused and leaves `out` as it was.
bool read_boolean(std::string_view text, bool& out) {
    if (text.starts_with("True")) out = true;
    else if (text.starts_with("False")) out = false;
    else return false;
    return true;
}

// The row's type selects which member pointer is followed. The other one is null in the table, so
// a row's type and its non-null pointer must agree.
bool set_row_value(const PreferenceRow& row, std::string_view value, Preferences& prefs) {
    switch (row.type) {
        case PreferenceType::Int: return read_int(value, prefs.*row.int_field);
        case PreferenceType::Boolean: return read_boolean(value, prefs.*row.bool_field);
    }
    return false;
}

// Drops one "." or "*" that separates a program prefix from the key.
std::string_view after_separator(std::string_view rest) {
    if (!rest.empty() && (rest[0] == '.' || rest[0] == '*')) rest.remove_prefix(1);
    return rest;
}

bool read_file_lines(const std::string& path, std::string_view program, Preferences& prefs) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) parse_preference_line(line, program, prefs);
    return true;
}

// Unlike read_int, this takes neither hexadecimal nor surrounding blanks: "0x10" stops at the "x"
// and fails.
bool read_decimal(const std::string& word, int32_t& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return !word.empty() && ec == std::errc{} && end == word.data() + word.size();
}

// The value of the option at args[i], when one follows it.
const std::string* option_value(const std::vector<std::string>& args, size_t i) {
    return i + 1 < args.size() ? &args[i + 1] : nullptr;
}

}  // namespace

// Preferences::match_length runs parallel to this table by index. Default texts go through the
// same readers as preference lines, and a default that cannot be read would leave its field unset
// without any report.
const std::vector<PreferenceRow> PREFERENCE_TABLE = {
    {"wssize", PreferenceType::Int, "20480", &Preferences::wssize, nullptr},
    {"quad_pw", PreferenceType::Int, "80", &Preferences::quad_pw, nullptr},
    {"noecho", PreferenceType::Boolean, "False", nullptr, &Preferences::noecho},
    {"stdin", PreferenceType::Boolean, "False", nullptr, &Preferences::use_stdin},
    {"stdout", PreferenceType::Boolean, "False", nullptr, &Preferences::use_stdout},
};

void set_preference_defaults(Preferences& prefs) {
    // Length 0 lets the first matching line, however short its key, replace a default.
    prefs.match_length.assign(PREFERENCE_TABLE.size(), 0);
    for (const PreferenceRow& row : PREFERENCE_TABLE) set_row_value(row, row.default_text, prefs);
}

// Returns -1 when the line is not addressed to this program or has no well-formed key, else 0,
// even if no row matched or the value was unreadable. "KOVA*quad*: 100" leaves "quad*: 100" after
// the prefix, so the key "quad" is a pattern that sets quad_pw to 100 with match length 4.
int parse_preference_line(std::string_view line, std::string_view program, Preferences& prefs) {
    std::string_view rest;
    if (line.starts_with('*')) rest = line.substr(1);
    else if (line.starts_with(EVERY_PROGRAM_PREFIX)) rest = after_separator(line.substr(EVERY_PROGRAM_PREFIX.size()));
    else if (!program.empty() && line.starts_with(program)) rest = after_separator(line.substr(program.size()));
    else return -1;

    size_t key_end = rest.find_first_of(":*");
    if (key_end == std::string_view::npos) return -1;
    std::string_view key = rest.substr(0, key_end);
    bool pattern = rest[key_end] == '*';
    size_t colon = key_end + (pattern ? 1 : 0);
    // A "*" may only end the key, directly before the colon; "quad*pw: 100" is rejected here.
    if (colon >= rest.size() || rest[colon] != ':') return -1;
    std::string_view value = rest.substr(colon + 1);
    while (!value.empty() && is_white(value.front())) value.remove_prefix(1);

    if (prefs.match_length.size() != PREFERENCE_TABLE.size()) prefs.match_length.assign(PREFERENCE_TABLE.size(), 0);
    for (size_t i = 0; i < PREFERENCE_TABLE.size(); ++i) {
        std::string_view row_key = PREFERENCE_TABLE[i].key;
        bool matches = pattern ? row_key.starts_with(key) : row_key == key;
        // The longer key wins regardless of order, and between equal lengths the later line wins.
        // After "*quad_pw: 90" (length 7), "*q*: 120" (length 1) changes nothing.
        if (!matches || prefs.match_length[i] > key.size()) continue;
        // The length is recorded only when the value was read, so a bad value under a long key
        // does not block a valid one under a shorter key.
        if (set_row_value(PREFERENCE_TABLE[i], value, prefs)) prefs.match_length[i] = unsigned(key.size());
    }
    return 0;
}

std::string default_preference_file() {
    // The per-user configuration folder stands in for the preference folder
    // that the installation records.
    std::string folder;
    // A variable that is set but empty counts as unset, so the search moves on to the next choice.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home) folder = std::string(home) + "/.config";
    else folder = ".";
    return folder + "/kova/preferences";
}

// Settings are layered: table defaults, then the preference file, then the options from left to
// right. A false return can leave `start` partly filled in.
bool parse_command_line(const std::vector<std::string>& args, StartUp& start) {
    if (args.empty()) return false;
    start.program_name = args[0];
    start.preference_file.clear();
    // The program name and the preference file are needed before the file
    // is read; the walk below steps over them.
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        // The last occurrence wins. An option standing last without a value is passed over here
        // and refused by the walk below.
        if (args[i] == "-name") start.program_name = args[i + 1];
        else if (args[i] == "-preferences") start.preference_file = args[i + 1];
    }
    if (start.preference_file.size() > PREFERENCE_FILE_NAME_LIMIT) return false;
    if (start.preference_file.empty()) start.preference_file = default_preference_file();

    Preferences& prefs = start.prefs;
    set_preference_defaults(prefs);
    // The result is ignored on purpose of the layering: with no readable file, the defaults simply
    // stand.
    read_file_lines(start.preference_file, start.program_name, prefs);

    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "-stdin") prefs.use_stdin = true;
        else if (word == "-stdout") prefs.use_stdout = true;
        else if (word == "-noecho") prefs.noecho = true;
        else if (word == "-name" || word == "-preferences" || word == "-wssize" || word == "-xrm") {
            const std::string* value = option_value(args, i);
            if (!value) return false;
            ++i;
            // This writes past the match lengths, so it overrides any file line, yet a later -xrm
            // can still replace it.
            if (word == "-wssize" && !read_decimal(*value, prefs.wssize)) return false;
            // The resource competes under the same match lengths as the file's lines, so a short
            // pattern here does not displace a longer key from the file. A malformed resource is
            // ignored and does not fail the command line.
            if (word == "-xrm") parse_preference_line(*value, start.program_name, prefs);
        } else {
            return false;
        }
    }
    return true;
}

// parse_command_line leaves quad_pw as given, so the range 40 to 390 holds only after this call:
// 30 becomes 40 and 500 becomes 390.
void finish_preferences(Preferences& prefs) { prefs.quad_pw = std::clamp(prefs.quad_pw, 40, 390); }

std::string usage_text(std::string_view program) {
    std::string text = "KOVA Version " + std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." +
                       std::to_string(VERSION_PATCH) + "\r\n";
    text += "Usage:  ";
    text += program;
    text += " [-options ...]\r\n\n";
    for (const char* line : USAGE_OPTION_LINES) {
        text += line;
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}
