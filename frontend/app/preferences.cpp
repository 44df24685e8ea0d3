// The front end's preference table, command line and preference file.
#include "frontend/app/preferences.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "common/char_tables.h"
#include "common/preference_syntax.h"
#include "platform/config_store.h"
#include "platform/user_files.h"

// Turns preference text into one PreferenceRecord and writes changed values back to the file.
// SetPreferenceDefaults has to run first, as it clears the match lengths and fills the record that
// ParseCommandLine then overlays with the file and the options; CheckPreferences comes after both.
// Table rows reach their fields through member pointers, so one loop serves text, numbers and
// Booleans alike. The as_loaded copy taken at the end of ParseCommandLine is the base that
// WritePreferenceFile compares with, so a value that merely came from the command line is not
// written to the file.
PreferenceState Prefs;

namespace {

constexpr const char* PREFERENCE_FILE = "preferences";
constexpr const char* DESKTOP_FILE = "desktop";
constexpr const char* APPDATA_FOLDER = "appdata";
constexpr const char* HELP_FOLDER = "help";
constexpr const char* HELP_FILE = "aplhelp.afl";
constexpr const char* LIBRARY_FOLDER = "ws";
constexpr const char* FILE_HEADER = "! Preference file for Kova\n";
constexpr const char* FILE_CREATED = "! Created ";
constexpr const char* HEXADECIMAL_PREFIX = "0x";
constexpr size_t PATH_OPTION_LIMIT = 259;

constexpr int32_t QUAD_PW_MIN = 40, QUAD_PW_MAX = 390;
constexpr int32_t SESSION_LENGTH_MIN = 2000, SESSION_LENGTH_MAX = 10000000;
constexpr int32_t FONT_SIZE_MIN = 6, FONT_SIZE_MAX = 100, FONT_SIZE_FALLBACK = 12;

using R = PreferenceRecord;

// Sets the row's field from a value text; a number or Boolean that does not
// read leaves the field as it was.
void set_row_value(const PreferenceResource& row, std::string_view value, PreferenceRecord& record) {
    // Only the member pointer of the row's own type is set, so the type has to be looked at before
    // one is dereferenced.
    switch (row.type) {
        case PreferenceType::String: record.*row.string_field = value; break;
        case PreferenceType::Int: read_preference_int(value, record.*row.int_field); break;
        case PreferenceType::Boolean: read_preference_boolean(value, record.*row.bool_field); break;
    }
}

// WritePreferenceFile uses this test twice, to drop old lines and to append new ones, so both
// passes agree on which rows have changed.
bool same_value(const PreferenceResource& row, const PreferenceRecord& a, const PreferenceRecord& b) {
    switch (row.type) {
        case PreferenceType::String: return a.*row.string_field == b.*row.string_field;
        case PreferenceType::Int: return a.*row.int_field == b.*row.int_field;
        case PreferenceType::Boolean: return a.*row.bool_field == b.*row.bool_field;
    }
    // Reached only for a type other than the three above; calling it equal keeps such a row out of
    // the file.
    return true;
}

// Compares whole keys, case included. Null tells WritePreferenceFile that a line belongs to no row
// and has to be kept.
const PreferenceResource* find_row(std::string_view key) {
    for (const PreferenceResource& row : PreferenceTable)
        if (key == row.key) return &row;
    return nullptr;
}

// The value after the first `option` among arguments 1 to count-2, or nothing.
const std::string* option_value(const std::vector<std::string>& arguments, std::string_view option) {
    // An option in the last place has no value after it, so the loop stops one short. Testing i +
    // 1 rather than size() - 1 also keeps an empty list from wrapping round.
    for (size_t i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == option) return &arguments[i + 1];
    return nullptr;
}

// Numbers on the command line are decimal only: `-port 0x50` is refused here and fails the whole
// command line, although hexadecimal is an accepted form for values of the table.
bool read_decimal(const std::string& text, int32_t& out) {
    if (text.starts_with(HEXADECIMAL_PREFIX) || text.starts_with("0X")) return false;
    return read_preference_int(text, out);
}

// One option of the command line at `i`, moving `i` past the values it
// takes; false when the option is unknown or incomplete.
bool parse_option(const std::vector<std::string>& arguments, size_t& i, PreferenceState& state) {
    PreferenceRecord& p = state.values;
    const std::string& a = arguments[i];
    bool last = i + 1 == arguments.size();
    // A last argument without a dash is the workspace to load. The same word earlier in the list
    // matches no option below and gets the command line refused.
    if (last && !a.starts_with('-')) {
        p.loadws = a;
        return true;
    }
    static const std::pair<const char*, bool R::*> switches[] = {
        {"-stdin", &R::use_stdin},       {"-stdout", &R::use_stdout},     {"-noecho", &R::noecho},
        {"-lower_case", &R::lower_case}, {"-stay_alive", &R::stay_alive}, {"-nosigint", &R::nosigint},
    };
    for (const auto& [name, field] : switches)
        if (a == name) return p.*field = true;
    // The value of this option is optional. `i` moves only past a following "on" or "off", so in
    // `-c256 -stdin` the second word is still parsed as an option of its own.
    if (a == "-c256") {
        if (last) p.c256 = true;
        else if (arguments[i + 1] == "on") p.c256 = true, ++i;
        else if (arguments[i + 1] == "off") p.c256 = false, ++i;
        return true;
    }
    // Accepted without effect, so that command lines which carry them still parse.
    if (a == "-nowb" || a == "-wb") return true;
    // Every option tested below takes a value, so one in the last place is incomplete.
    if (last) return false;
    const std::string& value = arguments[++i];
    if (a == "-kb") {
        if (value == "apl") p.aplkeybd = true;
        else if (value == "ascii") p.aplkeybd = false;
        else return false;
        return true;
    }
    static const std::pair<const char*, int32_t R::*> numbers[] = {
        {"-wssize", &R::wssize}, {"-id", &R::id}, {"-socket", &R::socket}, {"-port", &R::port}};
    for (const auto& [name, field] : numbers) {
        if (a != name) continue;
        if (!read_decimal(value, p.*field)) return false;
        // Giving a port, like giving a host, also chooses 2 as the default APL, the number behind
        // the remote choice in the preferences dialog.
        if (field == &R::port) p.default_apl = 2;
        return true;
    }
    if (a == "-host") {
        p.host = value;
        p.default_apl = 2;
        return true;
    }
    static const std::pair<const char*, std::string R::*> texts[] = {
        {"-loadws", &R::loadws}, {"-charset", &R::charset}, {"-kbd", &R::std_keymap}, {"-ukbd", &R::unified_keymap}};
    // A bare last argument sets loadws too and is parsed after these, so it wins over `-loadws`.
    for (const auto& [name, field] : texts)
        if (a == name) return (p.*field = value), true;
    // ParseCommandLine has already taken these before its loop; here the option and its value are
    // only stepped over.
    if (a == "-name" || a == "-preferences" || a == "-desktop") return true;
    // The value is a whole preference line and competes by name length with the lines of the file,
    // so a shorter name does not override a longer one found there. A line that does not split is
    // passed over without failing the command line.
    if (a == "-xrm") {
        ParsePreferenceLine(value, state);
        return true;
    }
    return false;
}

// Makes the folder of `path` for the user alone when it is missing.
void ensure_folder_of(const std::string& path) {
    // A bare file name, or a file directly under the root, has no folder to make.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    make_private_folders(path.substr(0, slash));
}

// The name of a "*name: value" line, or empty for any other line.
std::string_view star_line_name(std::string_view line) {
    if (!line.starts_with('*')) return {};
    line.remove_prefix(1);
    // `*port: 1134` gives `port`. Without a colon find returns npos, and substr then takes the
    // rest of the line.
    return line.substr(0, line.find(':'));
}

// The field of the record that holds each of the front end's rows.
constexpr std::array<PreferenceField<R>, PREFERENCE_COUNT> PREFERENCE_FIELDS = {{
    {"help_file", &R::help_file},
    {"library0", &R::library0},
    {"library1", &R::library1},
    {"library2", &R::library2},
    {"library3", &R::library3},
    {"library4", &R::library4},
    {"library5", &R::library5},
    {"library6", &R::library6},
    {"library7", &R::library7},
    {"library8", &R::library8},
    {"library9", &R::library9},
    {"library10", &R::library10},
    {"apl_file", &R::apl_file},
    {"font", &R::font},
    {"menu_font", &R::menu_font},
    {"dialog_font", &R::dialog_font},
    {"apl_fonts", &R::apl_fonts},
    {"loadws", &R::loadws},
    {"time_fmt", &R::time_fmt},
    {"safety", &R::safety},
    {"debug", &R::debug},
    {"apl_keyboard", &R::apl_keyboard},
    {"unified_keyboard", &R::unified_keyboard},
    {"std_keymap", &R::std_keymap},
    {"unified_keymap", &R::unified_keymap},
    {"wssize", &R::wssize},
    {"default_apl", &R::default_apl},
    {"socket", &R::socket},
    {"port", &R::port},
    {"host", &R::host},
    {"stay_alive", &R::stay_alive},
    {"quad_pw", &R::quad_pw},
    {"id", &R::id},
    {"noecho", &R::noecho},
    {"stdin", &R::use_stdin},
    {"stdout", &R::use_stdout},
    {"session_length", &R::session_length},
    {"printer1", &R::printer1},
    {"printer2", &R::printer2},
    {"printer3", &R::printer3},
    {"printer4", &R::printer4},
    {"printer5", &R::printer5},
    {"printer6", &R::printer6},
    {"printer7", &R::printer7},
    {"printer8", &R::printer8},
    {"printer9", &R::printer9},
    {"ap_libpath", &R::ap_libpath},
    {"lower_case", &R::lower_case},
    {"c256", &R::c256},
    {"charset", &R::charset},
    {"nosigint", &R::nosigint},
    {"auto_id", &R::auto_id},
    {"syntax_color_on", &R::syntax_color_on},
    {"restore_session", &R::restore_session},
    {"fixed_print_width", &R::fixed_print_width},
    {"text_font_size", &R::text_font_size},
    {"session_background_color", &R::session_background_color},
    {"session_user_input_color", &R::session_user_input_color},
    {"session_apl_output_color", &R::session_apl_output_color},
    {"session_error_message_color", &R::session_error_message_color},
    {"session_system_message_color", &R::session_system_message_color},
    {"syntax_background_color", &R::syntax_background_color},
    {"syntax_unknown_color", &R::syntax_unknown_color},
    {"syntax_primitive_color", &R::syntax_primitive_color},
    {"syntax_flow_color", &R::syntax_flow_color},
    {"syntax_quadname_color", &R::syntax_quadname_color},
    {"syntax_function_color", &R::syntax_function_color},
    {"syntax_globalvar_color", &R::syntax_globalvar_color},
    {"syntax_localvar_color", &R::syntax_localvar_color},
    {"syntax_label_color", &R::syntax_label_color},
    {"syntax_argument_color", &R::syntax_argument_color},
    {"syntax_result_color", &R::syntax_result_color},
    {"syntax_undefined_color", &R::syntax_undefined_color},
    {"syntax_string_color", &R::syntax_string_color},
    {"syntax_numeric_color", &R::syntax_numeric_color},
    {"syntax_comment_color", &R::syntax_comment_color},
    {"syntax_diamond_color", &R::syntax_diamond_color},
    {"syntax_class_color", &R::syntax_class_color},
    {"syntax_method_color", &R::syntax_method_color},
    {"syntax_property_color", &R::syntax_property_color},
    {"print_units_metric", &R::print_units_metric},
    {"print_margin_left", &R::print_margin_left},
    {"print_margin_right", &R::print_margin_right},
    {"print_margin_top", &R::print_margin_top},
    {"print_margin_bottom", &R::print_margin_bottom},
    {"print_syntax_color", &R::print_syntax_color},
    {"print_line_numbers", &R::print_line_numbers},
    {"print_wrap_lines", &R::print_wrap_lines},
    {"print_header", &R::print_header},
    {"print_footer", &R::print_footer},
    {"function_error_action", &R::function_error_action},
    {"session_win_default_x", &R::session_win_default_x},
    {"session_win_default_y", &R::session_win_default_y},
    {"session_win_default_w", &R::session_win_default_w},
    {"session_win_default_h", &R::session_win_default_h},
    {"edit_win_default_x", &R::edit_win_default_x},
    {"edit_win_default_y", &R::edit_win_default_y},
    {"edit_win_default_w", &R::edit_win_default_w},
    {"edit_win_default_h", &R::edit_win_default_h},
    {"edit_win_default_shrink", &R::edit_win_default_shrink},
    {"debug_win_default_x", &R::debug_win_default_x},
    {"debug_win_default_y", &R::debug_win_default_y},
    {"debug_win_default_w", &R::debug_win_default_w},
    {"debug_win_default_h", &R::debug_win_default_h},
    {"watch_win_default_x", &R::watch_win_default_x},
    {"watch_win_default_y", &R::watch_win_default_y},
    {"watch_win_default_w", &R::watch_win_default_w},
    {"watch_win_default_h", &R::watch_win_default_h},
    {"watch_win_default_shrink", &R::watch_win_default_shrink},
    {"save_window_positions", &R::save_window_positions},
    {"aplkeybd", &R::aplkeybd},
    {"alt_key_for_syms", &R::alt_key_for_syms},
    {"menu_key_quicksym", &R::menu_key_quicksym},
    {"retain_white_space", &R::retain_white_space},
    {"allow_remote_host_access", &R::allow_remote_host_access},
    {"certificate_file", &R::certificate_file},
}};

}  // namespace

// Bound at compile time. The order of the rows gives match_length its indexes and sets the order
// in which WritePreferenceFile appends changed values. Both arrays take their size from the shared
// table, so a new shared row for the front end needs an entry in PREFERENCE_FIELDS as well.
constexpr std::array<PreferenceResource, PREFERENCE_COUNT> PreferenceTable =
    bind_preference_rows(READ_BY_FRONT_END, PREFERENCE_FIELDS);

void SetPreferenceDefaults(PreferenceState& state) {
    // With zero here, a matching line of any name length can set its row on the next load.
    state.match_length.fill(0);
    for (const PreferenceResource& row : PreferenceTable) set_row_value(row, row.default_text, state.values);
    // These defaults depend on where the program is installed, so the table cannot hold them. They
    // are filled in before the factory copy is taken, which therefore carries the real paths.
    if (state.values.help_file.empty()) state.values.help_file = program_path(HELP_FOLDER, HELP_FILE);
    if (state.values.library10.empty()) state.values.library10 = program_path(LIBRARY_FOLDER, "");
    state.values.defaults_set = true;
    state.factory = state.values;
}

// Applies one line to every row it matches; the loop does not stop at the first. The longer name
// wins whatever the order: a row set through a name of 10 characters ignores a later line whose
// name has 4, while at equal lengths the later line wins.
int ParsePreferenceLine(std::string_view line, PreferenceState& state) {
    PreferenceLine parsed;
    if (!split_preference_line(line, state.instance_name, parsed)) return -1;
    for (size_t i = 0; i < PreferenceTable.size(); ++i) {
        if (!preference_line_matches(parsed, PreferenceTable[i].key) || state.match_length[i] > parsed.name.size())
            continue;
        state.match_length[i] = uint16_t(parsed.name.size());
        set_row_value(PreferenceTable[i], parsed.value, state.values);
    }
    return 0;
}

bool ParseCommandLine(const std::vector<std::string>& arguments, PreferenceState& state) {
    // The instance name has to be known before the file is read, because split_preference_line
    // judges each line's prefix by it. That is why these options are looked up ahead of the main
    // loop.
    const std::string* name = option_value(arguments, "-name");
    state.instance_name = name ? *name : arguments.empty() ? std::string() : arguments[0];
    const std::string* preferences = option_value(arguments, "-preferences");
    state.preference_file = preferences ? preferences->substr(0, PATH_OPTION_LIMIT) : prefs_path(PREFERENCE_FILE);
    // The result is not looked at: without a readable file the defaults stand.
    read_preference_lines(state.preference_file, [&](std::string_view line) { ParsePreferenceLine(line, state); });
    const std::string* desktop = option_value(arguments, "-desktop");
    state.desktop_file = desktop ? *desktop : prefs_path(DESKTOP_FILE);
    state.appdata_folder = prefs_path(APPDATA_FOLDER);

    // Runs after the file so that options override it.
    for (size_t i = 1; i < arguments.size(); ++i)
        if (!parse_option(arguments, i, state)) return false;
    // Has to wait for both the file and the options, as either may set auto_id. It comes before
    // the as_loaded copy, so the replaced id does not count as a change to be written.
    if (state.values.auto_id != AUTO_ID_MARKER) state.values.id = GUARDED_ACCOUNT_ID;
    CharacterSet set;
    if (!character_set_from_name(state.values.charset, set)) return false;
    select_character_set(set);
    // From here on any difference from this copy counts as a change, including a value that
    // CheckPreferences brings into range.
    state.as_loaded = state.values;
    return true;
}

// Clamps what the file or the options may have set out of range: a quad_pw of 500 becomes 390, one
// of 10 becomes 40.
void CheckPreferences(PreferenceState& state) {
    PreferenceRecord& p = state.values;
    p.quad_pw = std::clamp(p.quad_pw, QUAD_PW_MIN, QUAD_PW_MAX);
    p.session_length = std::clamp(p.session_length, SESSION_LENGTH_MIN, SESSION_LENGTH_MAX);
    // A font size out of range is replaced, not clamped: 5 becomes 12, not 6.
    if (p.text_font_size < FONT_SIZE_MIN || p.text_font_size > FONT_SIZE_MAX) p.text_font_size = FONT_SIZE_FALLBACK;
    // Decided before the next line may put a blank into loadws, which would otherwise count as a
    // workspace name.
    state.start_workspace = !p.loadws.empty();
    if (p.use_stdout && !state.start_workspace) p.loadws = " ";
}

std::string PreferenceValueText(const PreferenceResource& row, const PreferenceRecord& record) {
    char text[32];
    switch (row.type) {
        case PreferenceType::String: return record.*row.string_field;
        case PreferenceType::Int:
            // A number keeps the notation of its default: 255 is written as 0xff where the default
            // text starts with 0x, and as 255 elsewhere.
            if (std::string_view(row.default_text).starts_with(HEXADECIMAL_PREFIX))
                std::snprintf(text, sizeof text, "0x%x", unsigned(record.*row.int_field));
            else
                std::snprintf(text, sizeof text, "%d", record.*row.int_field);
            return text;
        case PreferenceType::Boolean: return record.*row.bool_field ? "True" : "False";
    }
    return {};
}

void WritePreferenceFile(PreferenceState& state) {
    if (state.preference_file.empty()) return;
    // Through a symbolic link the file it names is rewritten and the link
    // kept; a path that names no regular file (a device, a FIFO) is never
    // rewritten, since the rename would replace the node itself.
    std::string path;
    if (!resolve_replaced_file(state.preference_file, path)) return;
    // The temporary file is the path with its last character made "~"; a
    // path that already ends in "~" gets one more, so that the two differ.
    std::string temporary = path;
    if (temporary.back() == '~') temporary += '~';
    else temporary.back() = '~';
    // The temporary file lies in the same folder, so making this one folder serves both, and the
    // rename stays within one directory.
    ensure_folder_of(path);
    // The new contents are completed beside the old file, which stays whole if writing fails half
    // way.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return;

    // The first pass copies the old lines except those of changed rows, which the loop below
    // appends with their new values. When port goes from 1134 to 1200, `*port: 1134` is dropped
    // and `*port: 1200` comes at the end, while comments keep their places.
    bool kept = read_preference_lines(path, [&](std::string_view line) {
        const PreferenceResource* row = find_row(star_line_name(line));
        if (row && !same_value(*row, state.values, state.as_loaded)) return;
        out << line << '\n';
    });
    // With no old file to copy, the new one starts with a header. The text from ctime ends in a
    // line end of its own, so the added one leaves a blank line.
    if (!kept) {
        std::time_t now = std::time(nullptr);
        out << FILE_HEADER << FILE_CREATED << std::ctime(&now) << '\n';
    }
    for (const PreferenceResource& row : PreferenceTable)
        if (!same_value(row, state.values, state.as_loaded))
            out << '*' << row.key << ": " << PreferenceValueText(row, state.values) << '\n';
    state.as_loaded = state.values;
    // Closing flushes the buffer, so a full disk may show in `out` only after this; the test has
    // to follow it.
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

// The index is the library number, which the preferences dialog relies on too. library10 is not
// part of the table.
std::string R::*const LIBRARY_FIELDS[10] = {&R::library0, &R::library1, &R::library2, &R::library3, &R::library4,
                                            &R::library5, &R::library6, &R::library7, &R::library8, &R::library9};

std::string MountTableText(const PreferenceRecord& prefs, int max_path) {
    // A negative max_path counts as 0, which gives an empty table.
    size_t slot = size_t(std::max(max_path, 0));
    std::string table;
    for (auto library : LIBRARY_FIELDS) {
        const std::string& folder = prefs.*library;
        // Cut after max_path - 1 characters, counting the lead bytes of
        // UTF-8 sequences, then pad with blanks to max_path characters.
        size_t characters = 0, end = 0;
        for (; end < folder.size(); ++end) {
            // Bytes of the form 10xxxxxx continue a character. Skipping them before the limit is
            // tested keeps a character's bytes together: with max_path 4, `/äbc` stops at `c` with
            // end at 4 bytes and characters at 3, giving `/äb` and one blank.
            if ((uint8_t(folder[end]) & 0xC0) == 0x80) continue;
            if (characters == (slot ? slot - 1 : 0)) break;
            ++characters;
        }
        table.append(folder, 0, end);
        // The count never exceeds slot - 1, or 0 for an empty slot, so the subtraction cannot wrap
        // and each non-empty slot ends in at least one blank.
        table.append(slot - characters, ' ');
    }
    return table;
}
