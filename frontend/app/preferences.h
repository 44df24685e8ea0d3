// The front end's preferences: its rows of the shared preference table, the
// record that holds their values, the command line, the preference file and
// its rewriting.
//
// Values are set in this order: the table's defaults, the preference file,
// the command line; `CheckPreferences` then clamps a few.  The record as it
// stood after the command line is kept (the as-loaded copy); when the file
// is written back only preferences whose value differs from that copy are
// rewritten, and every other line of the file, comments included, is kept
// as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/preference_table.h"

inline constexpr size_t PREFERENCE_COUNT = preference_row_count(READ_BY_FRONT_END);

// The values of the preferences, one field per row of `PreferenceTable`;
// `use_stdin` and `use_stdout` hold the rows `stdin` and `stdout`.  The
// preferences dialog copies the whole record by value.
struct PreferenceRecord {
    bool defaults_set = false;

    std::string help_file;
    std::string library0, library1, library2, library3, library4, library5, library6, library7, library8,
        library9, library10;
    std::string apl_file, font, menu_font, dialog_font, apl_fonts, loadws, time_fmt;
    bool safety = false, debug = false, apl_keyboard = false, unified_keyboard = false;
    std::string std_keymap, unified_keymap;
    int32_t wssize = 0, default_apl = 0, socket = 0, port = 0;
    std::string host;
    bool stay_alive = false;
    int32_t quad_pw = 0, id = 0;
    bool noecho = false, use_stdin = false, use_stdout = false;
    int32_t session_length = 0;
    std::string printer1, printer2, printer3, printer4, printer5, printer6, printer7, printer8, printer9;
    std::string ap_libpath;
    bool lower_case = false, c256 = false;
    std::string charset;
    bool nosigint = false;
    int32_t auto_id = 0;
    bool syntax_color_on = false, restore_session = false, fixed_print_width = false;
    int32_t text_font_size = 0;
    int32_t session_background_color = 0, session_user_input_color = 0, session_apl_output_color = 0,
            session_error_message_color = 0, session_system_message_color = 0;
    int32_t syntax_background_color = 0, syntax_unknown_color = 0, syntax_primitive_color = 0,
            syntax_flow_color = 0, syntax_quadname_color = 0, syntax_function_color = 0,
            syntax_globalvar_color = 0, syntax_localvar_color = 0, syntax_label_color = 0,
            syntax_argument_color = 0, syntax_result_color = 0, syntax_undefined_color = 0,
            syntax_string_color = 0, syntax_numeric_color = 0, syntax_comment_color = 0,
            syntax_diamond_color = 0, syntax_class_color = 0, syntax_method_color = 0,
            syntax_property_color = 0;
    bool print_units_metric = false;
    int32_t print_margin_left = 0, print_margin_right = 0, print_margin_top = 0, print_margin_bottom = 0;
    bool print_syntax_color = false, print_line_numbers = false, print_wrap_lines = false, print_header = false,
         print_footer = false;
    int32_t function_error_action = 0;
    int32_t session_win_default_x = 0, session_win_default_y = 0, session_win_default_w = 0,
            session_win_default_h = 0;
    int32_t edit_win_default_x = 0, edit_win_default_y = 0, edit_win_default_w = 0, edit_win_default_h = 0;
    bool edit_win_default_shrink = false;
    int32_t debug_win_default_x = 0, debug_win_default_y = 0, debug_win_default_w = 0, debug_win_default_h = 0;
    int32_t watch_win_default_x = 0, watch_win_default_y = 0, watch_win_default_w = 0, watch_win_default_h = 0;
    bool watch_win_default_shrink = false, save_window_positions = false, aplkeybd = false,
         alt_key_for_syms = false;
    int32_t menu_key_quicksym = 0;
    bool retain_white_space = false;
    // Whether an engine that this program neither holds nor started may
    // run host commands, reach files and call libraries on this machine.
    int32_t allow_remote_host_access = 0;
    // The certificates that secure connections (HTTPS, mail over TLS) trust,
    // in place of the system's own store; empty for the system's.
    std::string certificate_file;
};

// One row of `PreferenceTable`: the shared table's row and the field of the
// record that holds it (exactly the field of the row's type is set).
using PreferenceResource = BoundPreference<PreferenceRecord>;

extern const std::array<PreferenceResource, PREFERENCE_COUNT> PreferenceTable;

// The program's preferences and what goes with reading and writing them.
struct PreferenceState {
    PreferenceRecord values;
    PreferenceRecord factory;    // as the defaults left them
    PreferenceRecord as_loaded;  // after the command line; refreshed by each write
    // Per row: the length of the longest name that has set it since the defaults.
    std::array<uint16_t, PREFERENCE_COUNT> match_length{};
    bool start_workspace = false;  // `loadws` named a workspace to load at the first prompt
    std::string instance_name;     // argument 0 or the value of "-name"
    std::string preference_file;
    std::string desktop_file;
    std::string appdata_folder;
};

// The program's one set of preferences.
extern PreferenceState Prefs;

void SetPreferenceDefaults(PreferenceState& state = Prefs);
// Reads "-name", "-preferences", "-desktop", the preference file and every
// option; false on an unknown or incomplete option or an unknown charset.
bool ParseCommandLine(const std::vector<std::string>& arguments, PreferenceState& state = Prefs);
// 0 when the line was taken (matching a preference or not); -1 when it has
// no recognised prefix or no colon.
int ParsePreferenceLine(std::string_view line, PreferenceState& state = Prefs);
void CheckPreferences(PreferenceState& state = Prefs);
// Writes the preferences that changed since they were loaded or last written.
void WritePreferenceFile(PreferenceState& state = Prefs);

// The ten library folders of the mount table, in its order.
extern std::string PreferenceRecord::*const LIBRARY_FIELDS[10];
// The mount table an interpreter is sent when the library folders change:
// libraries 0 to 9, each cut to `max_path` - 1 characters and padded with
// blanks to `max_path` characters, in host (UTF-8) text.
std::string MountTableText(const PreferenceRecord& prefs, int max_path);

// The row's value as it is written to the file ("True", "0xff", "1134", text).
std::string PreferenceValueText(const PreferenceResource& row, const PreferenceRecord& record);
