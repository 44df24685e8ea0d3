// The engine's preference table, preference lines and folders.
#include "engine/workspace/preferences.h"

namespace {

// Fills the preference block from table defaults and preference lines, and turns two of its fields
// into session settings. A table binds each row to a member of the block, so defaults and lines go
// through the same typed setter. Defaults must come first, because they overwrite the rows and
// clear the match lengths by which lines compete. The session functions only read the block.
constexpr const char* HELP_FOLDER = "help";
constexpr const char* HELP_FILE = "aplhelp.afl";

// Stores through the member pointer that fits the row's type. A string row takes any text and
// always succeeds, while a number or boolean row reports whether its text could be read.
bool set_row_value(const PreferenceRow& row, std::string_view value, Preferences& prefs) {
    switch (row.type) {
        case PreferenceType::String: prefs.*row.string_field = value; return true;
        case PreferenceType::Int: return read_preference_int(value, prefs.*row.int_field);
        case PreferenceType::Boolean: return read_preference_boolean(value, prefs.*row.bool_field);
    }
    return false;
}

// A missing character counts as 0, so a short or empty format needs no special case. The result is
// not limited to 0-9; the caller masks it to its bit field.
int digit_at(std::string_view text, size_t i) { return i < text.size() ? text[i] - '0' : 0; }

using P = Preferences;

// The field of the block that holds each of the engine's rows.
constexpr std::array<PreferenceField<P>, PREFERENCE_COUNT> PREFERENCE_FIELDS = {{
    {"help_file", &P::help_file},
    {"library0", &P::library0},
    {"library1", &P::library1},
    {"library2", &P::library2},
    {"library3", &P::library3},
    {"library4", &P::library4},
    {"library5", &P::library5},
    {"library6", &P::library6},
    {"library7", &P::library7},
    {"library8", &P::library8},
    {"library9", &P::library9},
    {"library10", &P::library10},
    {"apl_file", &P::apl_file},
    {"font", &P::font},
    {"menu_font", &P::menu_font},
    {"dialog_font", &P::dialog_font},
    {"apl_fonts", &P::apl_fonts},
    {"loadws", &P::loadws},
    {"time_fmt", &P::time_fmt},
    {"safety", &P::safety},
    {"debug", &P::debug},
    {"apl_keyboard", &P::apl_keyboard},
    {"unified_keyboard", &P::unified_keyboard},
    {"std_keymap", &P::std_keymap},
    {"unified_keymap", &P::unified_keymap},
    {"wssize", &P::wssize},
    {"default_apl", &P::default_apl},
    {"socket", &P::socket},
    {"port", &P::port},
    {"host", &P::host},
    {"stay_alive", &P::stay_alive},
    {"quad_pw", &P::quad_pw},
    {"id", &P::id},
    {"noecho", &P::noecho},
    {"stdin", &P::use_stdin},
    {"stdout", &P::use_stdout},
    {"session_length", &P::session_length},
    {"printer1", &P::printer1},
    {"printer2", &P::printer2},
    {"printer3", &P::printer3},
    {"printer4", &P::printer4},
    {"printer5", &P::printer5},
    {"printer6", &P::printer6},
    {"printer7", &P::printer7},
    {"printer8", &P::printer8},
    {"printer9", &P::printer9},
    {"ap_libpath", &P::ap_libpath},
    {"lower_case", &P::lower_case},
    {"c256", &P::c256},
    {"charset", &P::charset},
    {"nosigint", &P::nosigint},
    {"auto_id", &P::auto_id},
    {"syntax_color_on", &P::syntax_color_on},
    {"restore_session", &P::restore_session},
    {"fixed_print_width", &P::fixed_print_width},
    {"print_units_metric", &P::print_units_metric},
    {"print_margin_left", &P::print_margin_left},
    {"print_margin_right", &P::print_margin_right},
    {"print_margin_top", &P::print_margin_top},
    {"print_margin_bottom", &P::print_margin_bottom},
    {"print_syntax_color", &P::print_syntax_color},
    {"print_line_numbers", &P::print_line_numbers},
    {"print_wrap_lines", &P::print_wrap_lines},
    {"print_header", &P::print_header},
    {"print_footer", &P::print_footer},
    {"function_error_action", &P::function_error_action},
    {"session_win_default_x", &P::session_win_default_x},
    {"session_win_default_y", &P::session_win_default_y},
    {"session_win_default_w", &P::session_win_default_w},
    {"session_win_default_h", &P::session_win_default_h},
    {"edit_win_default_x", &P::edit_win_default_x},
    {"edit_win_default_y", &P::edit_win_default_y},
    {"edit_win_default_w", &P::edit_win_default_w},
    {"edit_win_default_h", &P::edit_win_default_h},
    {"edit_win_default_shrink", &P::edit_win_default_shrink},
    {"debug_win_default_x", &P::debug_win_default_x},
    {"debug_win_default_y", &P::debug_win_default_y},
    {"debug_win_default_w", &P::debug_win_default_w},
    {"debug_win_default_h", &P::debug_win_default_h},
    {"watch_win_default_x", &P::watch_win_default_x},
    {"watch_win_default_y", &P::watch_win_default_y},
    {"watch_win_default_w", &P::watch_win_default_w},
    {"watch_win_default_h", &P::watch_win_default_h},
    {"watch_win_default_shrink", &P::watch_win_default_shrink},
    {"save_window_positions", &P::save_window_positions},
    {"aplkeybd", &P::aplkeybd},
    {"alt_key_for_syms", &P::alt_key_for_syms},
    {"menu_key_quicksym", &P::menu_key_quicksym},
    {"retain_white_space", &P::retain_white_space},
    {"listen_address", &P::listen_address},
    {"allowed_users", &P::allowed_users},
}};

}  // namespace

// A row's index here is also its index in match_length, so the two must keep the same order.
constexpr std::array<PreferenceRow, PREFERENCE_COUNT> PREFERENCE_TABLE =
    bind_preference_rows(READ_BY_ENGINE, PREFERENCE_FIELDS);

// The defaults bypass the line parser and leave the match lengths at 0, so a matching line of any
// key length can replace them.
void set_preference_defaults(Preferences& prefs) {
    prefs.match_length.fill(0);
    for (const PreferenceRow& row : PREFERENCE_TABLE) set_row_value(row, row.default_text, prefs);
    // These paths are worked out at run time, so they are filled in after the loop, and only where
    // the table's default left the field empty.
    if (prefs.help_file.empty()) prefs.help_file = program_path(HELP_FOLDER, HELP_FILE);
    if (prefs.library10.empty()) prefs.library10 = default_library_folder();
    prefs.defaults_applied = true;
}

int parse_preference_line(std::string_view line, std::string_view program, Preferences& prefs) {
    PreferenceLine parsed;
    if (!split_preference_line(line, program, parsed)) return -1;
    // The scan does not stop at the first match, because a pattern key can set several rows. Each
    // row is judged alone: once library10 has been set by its full name, its length is 9, and a
    // later line with the shorter key library* passes it over but can still set library0.
    for (size_t i = 0; i < PREFERENCE_TABLE.size(); ++i) {
        if (!preference_line_matches(parsed, PREFERENCE_TABLE[i].key) || prefs.match_length[i] > parsed.name.size())
            continue;
        // The length is recorded only when the value was read, so an unreadable number does not
        // block a later line with a shorter key.
        if (set_row_value(PREFERENCE_TABLE[i], parsed.value, prefs)) prefs.match_length[i] = uint16_t(parsed.name.size());
    }
    // Also reached when no row matched or the value was refused.
    return 0;
}

bool read_preference_file(const std::string& path, std::string_view program, Preferences& prefs) {
    return read_preference_lines(path, [&](std::string_view line) { parse_preference_line(line, program, prefs); });
}

// A width outside the range becomes the default, not the nearest limit: 39 and 391 both give 80,
// while 40 and 390 are kept.
int32_t session_print_width(const Preferences& prefs) {
    bool in_range = prefs.quad_pw >= PRINT_WIDTH_MIN && prefs.quad_pw <= PRINT_WIDTH_MAX;
    return in_range ? prefs.quad_pw : PRINT_WIDTH_DEFAULT;
}

// For example, "121" gives date form 1, time form 2 and the date-first bit: 0x0100 | 0x0080 |
// 0x0002 = 0x0182. The time form is cut to 7 bits to leave bit 7 to the flag.
uint16_t session_time_format(const Preferences& prefs) {
    std::string_view f = prefs.time_fmt;
    uint16_t date_form = uint16_t(digit_at(f, 0) & 0xFF);
    uint16_t time_form = uint16_t(digit_at(f, 1) & 0x7F);
    uint16_t date_first = f.size() > 2 && f[2] == '1' ? 0x80 : 0;
    return uint16_t(date_form << 8 | date_first | time_form);
}
