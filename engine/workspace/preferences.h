// The engine's preferences: the preference table, the preference block it
// fills, the preference-line syntax and the program and preference folders.
//
// The block is filled in three steps: the defaults of the table, then the
// lines of the preference file, then the command line, so that a later step
// overrides an earlier one.  A line names a row exactly ("library3") or by a
// key pattern ("library*"); each row remembers in the block the length of
// the longest key that set it, so a specific line wins over a pattern line
// whatever their order, and of two keys of equal length the later wins.
//
// The rows are those of the shared preference table that the engine reads,
// in that table's order, so that one preference file serves both programs;
// the engine keeps every one of its rows, reads some and only keeps the
// others.  The last two rows are the engine's own: `listen_address`, the
// address its listener binds (the loopback address unless a line says
// otherwise), and `allowed_users`, the users of this machine besides the
// engine's own whose clients the listener serves (names or numbers,
// separated by commas or blanks; none by default).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/preference_syntax.h"
#include "common/preference_table.h"
#include "platform/config_store.h"
#include "platform/host_system.h"

inline constexpr size_t PREFERENCE_COUNT = preference_row_count(READ_BY_ENGINE);

// The print-width and session-length ranges kept by `finish_preferences`.
inline constexpr int32_t PRINT_WIDTH_MIN = 40;
inline constexpr int32_t PRINT_WIDTH_MAX = 390;
inline constexpr int32_t PRINT_WIDTH_DEFAULT = 80;
inline constexpr int32_t SESSION_LENGTH_MIN = 2000;
inline constexpr int32_t SESSION_LENGTH_MAX = 10000000;

// The preference block.  `use_stdin` and `use_stdout` hold the rows `stdin`
// and `stdout` (names the C library keeps for itself).
struct Preferences {
    bool defaults_applied = false;

    std::string help_file;
    std::string library0, library1, library2, library3, library4, library5, library6, library7, library8,
        library9, library10;
    std::string apl_file;
    std::string font;
    std::string menu_font;
    std::string dialog_font;
    std::string apl_fonts;
    std::string loadws;
    std::string time_fmt;
    bool safety = false;
    bool debug = false;
    bool apl_keyboard = false;
    bool unified_keyboard = false;
    std::string std_keymap;
    std::string unified_keymap;
    int32_t wssize = 0;   // kilobytes
    int32_t default_apl = 0;
    int32_t socket = 0;
    int32_t port = 0;
    std::string host;
    bool stay_alive = false;
    int32_t quad_pw = 0;
    int32_t id = 0;
    bool noecho = false;
    bool use_stdin = false;
    bool use_stdout = false;
    int32_t session_length = 0;
    std::string printer1, printer2, printer3, printer4, printer5, printer6, printer7, printer8, printer9;
    std::string ap_libpath;
    bool lower_case = false;
    bool c256 = false;
    std::string charset;
    bool nosigint = false;
    int32_t auto_id = 0;
    bool syntax_color_on = false;
    bool restore_session = false;
    bool fixed_print_width = false;
    bool print_units_metric = false;
    int32_t print_margin_left = 0, print_margin_right = 0, print_margin_top = 0, print_margin_bottom = 0;
    bool print_syntax_color = false;
    bool print_line_numbers = false;
    bool print_wrap_lines = false;
    bool print_header = false;
    bool print_footer = false;
    int32_t function_error_action = 0;
    int32_t session_win_default_x = 0, session_win_default_y = 0, session_win_default_w = 0,
            session_win_default_h = 0;
    int32_t edit_win_default_x = 0, edit_win_default_y = 0, edit_win_default_w = 0, edit_win_default_h = 0;
    bool edit_win_default_shrink = false;
    int32_t debug_win_default_x = 0, debug_win_default_y = 0, debug_win_default_w = 0, debug_win_default_h = 0;
    int32_t watch_win_default_x = 0, watch_win_default_y = 0, watch_win_default_w = 0, watch_win_default_h = 0;
    bool watch_win_default_shrink = false;
    bool save_window_positions = false;
    bool aplkeybd = false;
    bool alt_key_for_syms = false;
    int32_t menu_key_quicksym = 0;
    bool retain_white_space = false;
    std::string listen_address;
    std::string allowed_users;

    // Per row: the length of the longest key that has set it.
    std::array<uint16_t, PREFERENCE_COUNT> match_length{};
};

// One of the engine's rows: the shared table's row and the field of the
// block that holds it (exactly the field of the row's type is set).
using PreferenceRow = BoundPreference<Preferences>;

extern const std::array<PreferenceRow, PREFERENCE_COUNT> PREFERENCE_TABLE;

// Every row back to its default and match length 0; then the help file
// defaults to the program folder's "help" entry and the tenth library to the
// default library in the user's data folder.
void set_preference_defaults(Preferences& prefs);

// One preference line ("prefix key: value") for the program named
// `program`: 0 when it is for this program, -1 when it is for another one
// or has no ":".  A value that does not read as its row's type changes
// nothing.
int parse_preference_line(std::string_view line, std::string_view program, Preferences& prefs);

// Reads a preference file line by line (each line at most 511 characters,
// its line end removed); false when the file cannot be opened.
bool read_preference_file(const std::string& path, std::string_view program, Preferences& prefs);


// Session start: the print width a new session takes from `quad_pw`.
int32_t session_print_width(const Preferences& prefs);
// Session start: the workspace's 16-bit time-format field from `time_fmt`:
// bits 8-15 the date form (first digit), bits 0-6 the time form (second
// digit), bit 7 set when the third character is "1" (date before time).
uint16_t session_time_format(const Preferences& prefs);
