// The engine's preferences and command line.
//
// The preference block is filled in three steps: the defaults of the
// preference table, then the lines of the preference file, then the options
// of the command line, so that a later step overrides an earlier one.
// Preference lines name a row exactly or by a key pattern ("library*"); a
// row remembers the length of the longest key that set it, so a specific
// line wins over a pattern line whatever their order.
//
// Rows are kept for the settings the engine reads so far; a line naming any
// other key changes nothing, as a line naming no row does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class PreferenceType : uint8_t { Int, Boolean };

struct Preferences;

// One row of the preference table.
struct PreferenceRow {
    const char* key;           // lower-case name that preference lines match
    PreferenceType type;
    const char* default_text;  // read as a line's value is read
    int32_t Preferences::*int_field;
    bool Preferences::*bool_field;
};

extern const std::vector<PreferenceRow> PREFERENCE_TABLE;

struct Preferences {
    int32_t wssize = 0;        // workspace size in kilobytes
    int32_t quad_pw = 0;       // session width
    bool noecho = false;       // no echo of piped input lines
    bool use_stdin = false;    // session input from standard input
    bool use_stdout = false;   // session output to standard output
    // Working field of each table row: length of the longest key that set it.
    std::vector<unsigned> match_length;
};

// The defaults of every row; every match length back to 0.
void set_preference_defaults(Preferences& prefs);

// One preference line ("prefix key: value") for the program named
// `program`: 0 when it applies, -1 when it is for another program or has no
// ":".  A value that does not read as its row's type changes nothing.
int parse_preference_line(std::string_view line, std::string_view program, Preferences& prefs);

// The start-up settings: program name and preference file, then the
// preferences after the command line.
struct StartUp {
    std::string program_name;
    std::string preference_file;
    Preferences prefs;
};

// Defaults, the preference file (a missing one is skipped), then the
// options of `args` (the program's words, the first being its name).
// False on a usage error.
bool parse_command_line(const std::vector<std::string>& args, StartUp& start);

// The clamps and derived values applied after the command line.
void finish_preferences(Preferences& prefs);

// The usage text, as written to standard output before exiting with 1.
std::string usage_text(std::string_view program);

// The preference file used without -preferences.
std::string default_preference_file();
