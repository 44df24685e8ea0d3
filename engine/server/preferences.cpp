// The engine's preference table, preference lines and folders.
#include "engine/server/preferences.h"

namespace {

// The fallback location of the help file. set_preference_defaults joins the two parts through
// program_path when help_file is still empty after the table's defaults are in.
constexpr const char* HELP_FOLDER = "help";
constexpr const char* HELP_FILE = "aplhelp.afl";

// Each of the three row builders fills one of the three member pointers and leaves the other two
// null. The type tag stored beside them tells set_row_value which pointer it may use, so tag and
// pointer must always be set together. A field of the wrong type passed to a builder does not
// compile.
constexpr PreferenceRow string_row(const char* key, const char* resource, const char* default_text,
                                   std::string Preferences::*field) {
    return {key, resource, PreferenceType::String, default_text, field, nullptr, nullptr};
}
constexpr PreferenceRow int_row(const char* key, const char* resource, const char* default_text,
                                int32_t Preferences::*field) {
    return {key, resource, PreferenceType::Int, default_text, nullptr, field, nullptr};
}
constexpr PreferenceRow bool_row(const char* key, const char* resource, const char* default_text,
                                 bool Preferences::*field) {
    return {key, resource, PreferenceType::Boolean, default_text, nullptr, nullptr, field};
}

// Converts the text to the row's type and stores it in the field the row points at. The result is
// false when the number or boolean reader refuses the text; a string is accepted whatever it
// holds.
bool set_row_value(const PreferenceRow& row, std::string_view value, Preferences& prefs) {
    switch (row.type) {
        // The assignment copies the characters into the field's own string, so the field does not
        // depend on the buffer of the line being parsed.
        case PreferenceType::String: prefs.*row.string_field = value; return true;
        case PreferenceType::Int: return read_preference_int(value, prefs.*row.int_field);
        case PreferenceType::Boolean: return read_preference_boolean(value, prefs.*row.bool_field);
    }
    // Every case above returns, so this is reached only by a type outside the three and counts as
    // a value that was not set.
    return false;
}

// Gives the character's distance from '0', so '4' gives 4. A position past the end gives 0, which
// lets a short time_fmt leave its later parts at zero.
int digit_at(std::string_view text, size_t i) { return i < text.size() ? text[i] - '0' : 0; }

}  // namespace

// A row's position here is also its index in Preferences::match_length, so the two arrays must
// have the same order and length. A new row needs PREFERENCE_COUNT raised as well, since surplus
// initialisers do not compile. Defaults are kept as text because they pass through the same
// conversion as values from preference lines.
const std::array<PreferenceRow, PREFERENCE_COUNT> PREFERENCE_TABLE = {{
    string_row("help_file", "Help_file", "", &Preferences::help_file),
    string_row("library0", "Library0", "", &Preferences::library0),
    string_row("library1", "Library1", "", &Preferences::library1),
    string_row("library2", "Library2", "", &Preferences::library2),
    string_row("library3", "Library3", "", &Preferences::library3),
    string_row("library4", "Library4", "", &Preferences::library4),
    string_row("library5", "Library5", "", &Preferences::library5),
    string_row("library6", "Library6", "", &Preferences::library6),
    string_row("library7", "Library7", "", &Preferences::library7),
    string_row("library8", "Library8", "", &Preferences::library8),
    string_row("library9", "Library9", "", &Preferences::library9),
    string_row("library10", "Library10", "", &Preferences::library10),
    string_row("apl_file", "Apl_file", "aplsfile.afl", &Preferences::apl_file),
    string_row("font", "Font", "kova11", &Preferences::font),
    string_row("menu_font", "Menu_font", "kova12", &Preferences::menu_font),
    string_row("dialog_font", "Dialog_font", "kova12", &Preferences::dialog_font),
    string_row("apl_fonts", "Apl_fonts", "kova8,kova9,kova10,kova11,kova12,kova14,kova16,kova17,kova18",
               &Preferences::apl_fonts),
    string_row("loadws", "Loadws", "", &Preferences::loadws),
    string_row("time_fmt", "Time_fmt", "401", &Preferences::time_fmt),
    bool_row("safety", "Safety", "True", &Preferences::safety),
    bool_row("debug", "Debug", "False", &Preferences::debug),
    bool_row("apl_keyboard", "Apl_keyboard", "True", &Preferences::apl_keyboard),
    bool_row("unified_keyboard", "Unified_keyboard", "True", &Preferences::unified_keyboard),
    string_row("std_keymap", "Std_keymap", "", &Preferences::std_keymap),
    string_row("unified_keymap", "Unified_keymap", "", &Preferences::unified_keymap),
    int_row("wssize", "Wssize", "20480", &Preferences::wssize),
    int_row("default_apl", "Default_apl", "0", &Preferences::default_apl),
    int_row("socket", "Socket", "0", &Preferences::socket),
    int_row("port", "Port", "1134", &Preferences::port),
    string_row("host", "Host", "", &Preferences::host),
    bool_row("stay_alive", "Stay_alive", "False", &Preferences::stay_alive),
    int_row("quad_pw", "Quad_pw", "80", &Preferences::quad_pw),
    int_row("id", "Id", "1000", &Preferences::id),
    bool_row("noecho", "Noecho", "False", &Preferences::noecho),
    bool_row("stdin", "Stdin", "False", &Preferences::use_stdin),
    bool_row("stdout", "Stdout", "False", &Preferences::use_stdout),
    int_row("session_length", "Session_length", "100000", &Preferences::session_length),
    string_row("printer1", "Printer1", "", &Preferences::printer1),
    string_row("printer2", "Printer2", "", &Preferences::printer2),
    string_row("printer3", "Printer3", "", &Preferences::printer3),
    string_row("printer4", "Printer4", "", &Preferences::printer4),
    string_row("printer5", "Printer5", "", &Preferences::printer5),
    string_row("printer6", "Printer6", "", &Preferences::printer6),
    string_row("printer7", "Printer7", "", &Preferences::printer7),
    string_row("printer8", "Printer8", "", &Preferences::printer8),
    string_row("printer9", "Printer9", "", &Preferences::printer9),
    string_row("ap_libpath", "Ap_libpath", "", &Preferences::ap_libpath),
    bool_row("lower_case", "Lower_case", "False", &Preferences::lower_case),
    bool_row("c256", "C256", "True", &Preferences::c256),
    string_row("charset", "Charset", "", &Preferences::charset),
    bool_row("nosigint", "Nosigint", "False", &Preferences::nosigint),
    int_row("auto_id", "Auto_id", "271828", &Preferences::auto_id),
    bool_row("syntax_color_on", "Syntax_color_on", "True", &Preferences::syntax_color_on),
    bool_row("restore_session", "Restore_session", "True", &Preferences::restore_session),
    bool_row("fixed_print_width", "Fixed_print_width", "True", &Preferences::fixed_print_width),
    bool_row("print_units_metric", "Print_units_metric", "False", &Preferences::print_units_metric),
    int_row("print_margin_left", "Print_margin_left", "2540", &Preferences::print_margin_left),
    int_row("print_margin_right", "Print_margin_right", "2540", &Preferences::print_margin_right),
    int_row("print_margin_top", "Print_margin_top", "2540", &Preferences::print_margin_top),
    int_row("print_margin_bottom", "Print_margin_bottom", "2540", &Preferences::print_margin_bottom),
    bool_row("print_syntax_color", "Print_syntax_color", "True", &Preferences::print_syntax_color),
    bool_row("print_line_numbers", "Print_line_numbers", "True", &Preferences::print_line_numbers),
    bool_row("print_wrap_lines", "Print_wrap_lines", "True", &Preferences::print_wrap_lines),
    bool_row("print_header", "Print_header", "True", &Preferences::print_header),
    bool_row("print_footer", "Print_footer", "True", &Preferences::print_footer),
    int_row("function_error_action", "Function_error_action", "2", &Preferences::function_error_action),
    int_row("session_win_default_x", "Session_win_default_x", "0", &Preferences::session_win_default_x),
    int_row("session_win_default_y", "Session_win_default_y", "0", &Preferences::session_win_default_y),
    int_row("session_win_default_w", "Session_win_default_w", "0", &Preferences::session_win_default_w),
    int_row("session_win_default_h", "Session_win_default_h", "0", &Preferences::session_win_default_h),
    int_row("edit_win_default_x", "Edit_win_default_x", "0", &Preferences::edit_win_default_x),
    int_row("edit_win_default_y", "Edit_win_default_y", "0", &Preferences::edit_win_default_y),
    int_row("edit_win_default_w", "Edit_win_default_w", "0", &Preferences::edit_win_default_w),
    int_row("edit_win_default_h", "Edit_win_default_h", "0", &Preferences::edit_win_default_h),
    bool_row("edit_win_default_shrink", "Edit_win_default_shrink", "False", &Preferences::edit_win_default_shrink),
    int_row("debug_win_default_x", "Debug_win_default_x", "0", &Preferences::debug_win_default_x),
    int_row("debug_win_default_y", "Debug_win_default_y", "0", &Preferences::debug_win_default_y),
    int_row("debug_win_default_w", "Debug_win_default_w", "0", &Preferences::debug_win_default_w),
    int_row("debug_win_default_h", "Debug_win_default_h", "0", &Preferences::debug_win_default_h),
    int_row("watch_win_default_x", "Watch_win_default_x", "0", &Preferences::watch_win_default_x),
    int_row("watch_win_default_y", "Watch_win_default_y", "0", &Preferences::watch_win_default_y),
    int_row("watch_win_default_w", "Watch_win_default_w", "0", &Preferences::watch_win_default_w),
    int_row("watch_win_default_h", "Watch_win_default_h", "0", &Preferences::watch_win_default_h),
    bool_row("watch_win_default_shrink", "Watch_win_default_shrink", "False",
             &Preferences::watch_win_default_shrink),
    bool_row("save_window_positions", "Save_window_positions", "True", &Preferences::save_window_positions),
    bool_row("aplkeybd", "Aplkeybd", "True", &Preferences::aplkeybd),
    bool_row("alt_key_for_syms", "Alt_key_for_syms", "True", &Preferences::alt_key_for_syms),
    int_row("menu_key_quicksym", "Menu_key_quicksym", "1", &Preferences::menu_key_quicksym),
    bool_row("retain_white_space", "Retain_white_space", "True", &Preferences::retain_white_space),
    string_row("listen_address", "Listen_address", "127.0.0.1", &Preferences::listen_address),
    string_row("allowed_users", "Allowed_users", "", &Preferences::allowed_users),
}};

// Has to run before any preference line is applied: it overwrites the field of every row and
// forgets which lines had set them.
void set_preference_defaults(Preferences& prefs) {
    // Zero means that no line has set the row yet, so the first matching line is accepted however
    // short its name is.
    prefs.match_length.fill(0);
    // The result of set_row_value is not looked at here, so a default must be written in a form
    // that the reader of its type accepts.
    for (const PreferenceRow& row : PREFERENCE_TABLE) set_row_value(row, row.default_text, prefs);
    // These two paths are worked out at run time and so cannot stand in the constant table. They
    // come after the loop, because the loop would overwrite them.
    if (prefs.help_file.empty()) prefs.help_file = program_path(HELP_FOLDER, HELP_FILE);
    if (prefs.library10.empty()) prefs.library10 = default_library_folder();
    prefs.defaults_applied = true;
}

// Applies one line to every row it matches. The result is -1 when the line cannot be split and 0
// otherwise, even if no row matched or the value was refused.
int parse_preference_line(std::string_view line, std::string_view program, Preferences& prefs) {
    PreferenceLine parsed;
    if (!split_preference_line(line, program, parsed)) return -1;
    // The loop goes on after a match, so one line can set several rows when
    // preference_line_matches accepts more than one key for it.
    for (size_t i = 0; i < PREFERENCE_TABLE.size(); ++i) {
        // The longest name wins, whatever the order of the lines. With 12 recorded for a row, a
        // later line whose name has 7 characters is skipped, since 12 > 7. Another of 12
        // characters is applied, since 12 > 12 is false, so among equal lengths the later line
        // wins.
        if (!preference_line_matches(parsed, PREFERENCE_TABLE[i].key) || prefs.match_length[i] > parsed.name.size())
            continue;
        // The length is recorded only after the value was accepted. A line with a bad value
        // therefore does not shut out a later line with a shorter name.
        if (set_row_value(PREFERENCE_TABLE[i], parsed.value, prefs)) prefs.match_length[i] = uint16_t(parsed.name.size());
    }
    return 0;
}

// The callback drops the result of parse_preference_line, so a line that cannot be split does not
// end the reading. Match lengths stay in prefs between calls: when several files are read into the
// same prefs, a long name in an earlier file still beats a shorter one in a later file.
bool read_preference_file(const std::string& path, std::string_view program, Preferences& prefs) {
    return read_preference_lines(path, [&](std::string_view line) { parse_preference_line(line, program, prefs); });
}

// A width outside the limits is replaced by the default, not moved to the nearest limit. The
// preference itself keeps the value it was given.
int32_t session_print_width(const Preferences& prefs) {
    bool in_range = prefs.quad_pw >= PRINT_WIDTH_MIN && prefs.quad_pw <= PRINT_WIDTH_MAX;
    return in_range ? prefs.quad_pw : PRINT_WIDTH_DEFAULT;
}

// Packs the characters of time_fmt into 16 bits: the first goes into the high byte, the second
// into the low seven bits and the third into bit 7. For "401" the parts are 4, 0 and 0x80, which
// gives 0x0480.
uint16_t session_time_format(const Preferences& prefs) {
    std::string_view f = prefs.time_fmt;
    uint16_t date_form = uint16_t(digit_at(f, 0) & 0xFF);
    // Seven bits only, because bit 7 of the low byte belongs to date_first.
    uint16_t time_form = uint16_t(digit_at(f, 1) & 0x7F);
    // Only the character '1' sets the flag; any other character, or a text of two characters or
    // fewer, leaves it clear.
    uint16_t date_first = f.size() > 2 && f[2] == '1' ? 0x80 : 0;
    // The shift binds tighter than the or. For "12" this gives 0x0100 | 0 | 2, which is 0x0102.
    return uint16_t(date_form << 8 | date_first | time_form);
}
