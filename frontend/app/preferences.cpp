// The front end's preference table, command line and preference file.
#include "frontend/app/preferences.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "common/char_tables.h"
#include "common/preference_syntax.h"
#include "platform/config_store.h"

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

constexpr PreferenceResource string_row(const char* key, const char* resource, const char* default_text,
                                        std::string R::*field) {
    return {key, resource, PreferenceType::String, default_text, field, nullptr, nullptr};
}
constexpr PreferenceResource int_row(const char* key, const char* resource, const char* default_text,
                                     int32_t R::*field) {
    return {key, resource, PreferenceType::Int, default_text, nullptr, field, nullptr};
}
constexpr PreferenceResource bool_row(const char* key, const char* resource, const char* default_text,
                                      bool R::*field) {
    return {key, resource, PreferenceType::Boolean, default_text, nullptr, nullptr, field};
}

// Sets the row's field from a value text; a number or Boolean that does not
// read leaves the field as it was.
void set_row_value(const PreferenceResource& row, std::string_view value, PreferenceRecord& record) {
    switch (row.type) {
        case PreferenceType::String: record.*row.string_field = value; break;
        case PreferenceType::Int: read_preference_int(value, record.*row.int_field); break;
        case PreferenceType::Boolean: read_preference_boolean(value, record.*row.bool_field); break;
    }
}

bool same_value(const PreferenceResource& row, const PreferenceRecord& a, const PreferenceRecord& b) {
    switch (row.type) {
        case PreferenceType::String: return a.*row.string_field == b.*row.string_field;
        case PreferenceType::Int: return a.*row.int_field == b.*row.int_field;
        case PreferenceType::Boolean: return a.*row.bool_field == b.*row.bool_field;
    }
    return true;
}

const PreferenceResource* find_row(std::string_view key) {
    for (const PreferenceResource& row : PreferenceTable)
        if (key == row.key) return &row;
    return nullptr;
}

// The value after the first `option` among arguments 1 to count-2, or nothing.
const std::string* option_value(const std::vector<std::string>& arguments, std::string_view option) {
    for (size_t i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == option) return &arguments[i + 1];
    return nullptr;
}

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
    if (a == "-c256") {
        if (last) p.c256 = true;
        else if (arguments[i + 1] == "on") p.c256 = true, ++i;
        else if (arguments[i + 1] == "off") p.c256 = false, ++i;
        return true;
    }
    if (a == "-nowb" || a == "-wb") return true;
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
    for (const auto& [name, field] : texts)
        if (a == name) return (p.*field = value), true;
    if (a == "-name" || a == "-preferences" || a == "-desktop") return true;
    if (a == "-xrm") {
        ParsePreferenceLine(value, state);
        return true;
    }
    return false;
}

void ensure_folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    std::string folder = path.substr(0, slash);
    for (size_t at = folder.find('/', 1); ; at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0755);
        if (at == std::string::npos) break;
    }
}

// The name of a "*name: value" line, or empty for any other line.
std::string_view star_line_name(std::string_view line) {
    if (!line.starts_with('*')) return {};
    line.remove_prefix(1);
    return line.substr(0, line.find(':'));
}

}  // namespace

const std::array<PreferenceResource, PREFERENCE_COUNT> PreferenceTable = {{
    string_row("help_file", "Help_file", "", &R::help_file),
    string_row("library0", "Library0", "", &R::library0),
    string_row("library1", "Library1", "", &R::library1),
    string_row("library2", "Library2", "", &R::library2),
    string_row("library3", "Library3", "", &R::library3),
    string_row("library4", "Library4", "", &R::library4),
    string_row("library5", "Library5", "", &R::library5),
    string_row("library6", "Library6", "", &R::library6),
    string_row("library7", "Library7", "", &R::library7),
    string_row("library8", "Library8", "", &R::library8),
    string_row("library9", "Library9", "", &R::library9),
    string_row("library10", "Library10", "", &R::library10),
    string_row("apl_file", "APL_file", "aplsfile.afl", &R::apl_file),
    string_row("font", "Font", "kova11", &R::font),
    string_row("menu_font", "Menu_font", "kova12", &R::menu_font),
    string_row("dialog_font", "Dialog_font", "kova12", &R::dialog_font),
    string_row("apl_fonts", "Apl_fonts", "kova8,kova9,kova10,kova11,kova12,kova14,kova16,kova17,kova18",
               &R::apl_fonts),
    string_row("loadws", "Loadws", "", &R::loadws),
    string_row("time_fmt", "Time_fmt", "401", &R::time_fmt),
    bool_row("safety", "Safety", "True", &R::safety),
    bool_row("debug", "Debug", "False", &R::debug),
    bool_row("apl_keyboard", "Apl_keyboard", "True", &R::apl_keyboard),
    bool_row("unified_keyboard", "Unified_keyboard", "True", &R::unified_keyboard),
    string_row("std_keymap", "Std_keymap", "", &R::std_keymap),
    string_row("unified_keymap", "Unified_keymap", "", &R::unified_keymap),
    int_row("wssize", "Wssize", "20480", &R::wssize),
    int_row("default_apl", "Default_apl", "0", &R::default_apl),
    int_row("socket", "Socket", "0", &R::socket),
    int_row("port", "Port", "1134", &R::port),
    string_row("host", "Host", "", &R::host),
    bool_row("stay_alive", "Stay_alive", "False", &R::stay_alive),
    int_row("quad_pw", "Quad_pw", "80", &R::quad_pw),
    int_row("id", "Id", "1000", &R::id),
    bool_row("noecho", "Noecho", "False", &R::noecho),
    bool_row("stdin", "Stdin", "False", &R::use_stdin),
    bool_row("stdout", "Stdout", "False", &R::use_stdout),
    int_row("session_length", "Session_length", "100000", &R::session_length),
    string_row("printer1", "Printer1", "", &R::printer1),
    string_row("printer2", "Printer2", "", &R::printer2),
    string_row("printer3", "Printer3", "", &R::printer3),
    string_row("printer4", "Printer4", "", &R::printer4),
    string_row("printer5", "Printer5", "", &R::printer5),
    string_row("printer6", "Printer6", "", &R::printer6),
    string_row("printer7", "Printer7", "", &R::printer7),
    string_row("printer8", "Printer8", "", &R::printer8),
    string_row("printer9", "Printer9", "", &R::printer9),
    string_row("ap_libpath", "Ap_libpath", "", &R::ap_libpath),
    bool_row("lower_case", "Lower_case", "False", &R::lower_case),
    bool_row("c256", "C256", "True", &R::c256),
    string_row("charset", "Charset", "", &R::charset),
    bool_row("nosigint", "NoSigInt", "False", &R::nosigint),
    int_row("auto_id", "Auto_id", "271828", &R::auto_id),
    bool_row("syntax_color_on", "Syntax_color_on", "True", &R::syntax_color_on),
    bool_row("restore_session", "Restore_session", "True", &R::restore_session),
    bool_row("fixed_print_width", "Fixed_print_width", "True", &R::fixed_print_width),
    int_row("text_font_size", "Text_font_size", "10", &R::text_font_size),
    int_row("session_background_color", "Session_background_color", "0x00ffffff", &R::session_background_color),
    int_row("session_user_input_color", "Session_user_input_color", "0x00ff0000", &R::session_user_input_color),
    int_row("session_apl_output_color", "Session_apl_output_color", "0x00000000", &R::session_apl_output_color),
    int_row("session_error_message_color", "Session_error_message_color", "0x000000ff",
            &R::session_error_message_color),
    int_row("session_system_message_color", "Session_system_message_color", "0x00008000",
            &R::session_system_message_color),
    int_row("syntax_background_color", "Syntax_background_color", "0x00ffffff", &R::syntax_background_color),
    int_row("syntax_unknown_color", "Syntax_unknown_color", "0x00000000", &R::syntax_unknown_color),
    int_row("syntax_primitive_color", "Syntax_primitive_color", "0x00000000", &R::syntax_primitive_color),
    int_row("syntax_flow_color", "Syntax_flow_color", "0xa42fca", &R::syntax_flow_color),
    int_row("syntax_quadname_color", "Syntax_quadname_color", "0x00000000", &R::syntax_quadname_color),
    int_row("syntax_function_color", "Syntax_function_color", "0x00000080", &R::syntax_function_color),
    int_row("syntax_globalvar_color", "Syntax_globalvar_color", "0x80ff", &R::syntax_globalvar_color),
    int_row("syntax_localvar_color", "Syntax_localvar_color", "0x808000", &R::syntax_localvar_color),
    int_row("syntax_label_color", "Syntax_label_color", "0x00ff0000", &R::syntax_label_color),
    int_row("syntax_argument_color", "Syntax_argument_color", "0x00008000", &R::syntax_argument_color),
    int_row("syntax_result_color", "Syntax_result_color", "0x8000", &R::syntax_result_color),
    int_row("syntax_undefined_color", "Syntax_undefined_color", "0xff00ff", &R::syntax_undefined_color),
    int_row("syntax_string_color", "Syntax_string_color", "0x868686", &R::syntax_string_color),
    int_row("syntax_numeric_color", "Syntax_numeric_color", "0x00000000", &R::syntax_numeric_color),
    int_row("syntax_comment_color", "Syntax_comment_color", "0x00800000", &R::syntax_comment_color),
    int_row("syntax_diamond_color", "Syntax_diamond_color", "0x000000ff", &R::syntax_diamond_color),
    int_row("syntax_class_color", "Syntax_class_color", "0x00B00000", &R::syntax_class_color),
    int_row("syntax_method_color", "Syntax_method_color", "0x00800080", &R::syntax_method_color),
    int_row("syntax_property_color", "Syntax_property_color", "0x002e5f74", &R::syntax_property_color),
    bool_row("print_units_metric", "Print_units_metric", "False", &R::print_units_metric),
    int_row("print_margin_left", "Print_margin_left", "2540", &R::print_margin_left),
    int_row("print_margin_right", "Print_margin_right", "2540", &R::print_margin_right),
    int_row("print_margin_top", "Print_margin_top", "2540", &R::print_margin_top),
    int_row("print_margin_bottom", "Print_margin_bottom", "2540", &R::print_margin_bottom),
    bool_row("print_syntax_color", "Print_syntax_color", "True", &R::print_syntax_color),
    bool_row("print_line_numbers", "Print_line_numbers", "True", &R::print_line_numbers),
    bool_row("print_wrap_lines", "Print_wrap_lines", "True", &R::print_wrap_lines),
    bool_row("print_header", "Print_header", "True", &R::print_header),
    bool_row("print_footer", "Print_footer", "True", &R::print_footer),
    int_row("function_error_action", "Function_error_action", "2", &R::function_error_action),
    int_row("session_win_default_x", "Session_win_default_x", "0", &R::session_win_default_x),
    int_row("session_win_default_y", "Session_win_default_y", "0", &R::session_win_default_y),
    int_row("session_win_default_w", "Session_win_default_w", "0", &R::session_win_default_w),
    int_row("session_win_default_h", "Session_win_default_h", "0", &R::session_win_default_h),
    int_row("edit_win_default_x", "Edit_win_default_x", "0", &R::edit_win_default_x),
    int_row("edit_win_default_y", "Edit_win_default_y", "0", &R::edit_win_default_y),
    int_row("edit_win_default_w", "Edit_win_default_w", "0", &R::edit_win_default_w),
    int_row("edit_win_default_h", "Edit_win_default_h", "0", &R::edit_win_default_h),
    bool_row("edit_win_default_shrink", "Edit_win_default_shrink", "False", &R::edit_win_default_shrink),
    int_row("debug_win_default_x", "Debug_win_default_x", "0", &R::debug_win_default_x),
    int_row("debug_win_default_y", "Debug_win_default_y", "0", &R::debug_win_default_y),
    int_row("debug_win_default_w", "Debug_win_default_w", "0", &R::debug_win_default_w),
    int_row("debug_win_default_h", "Debug_win_default_h", "0", &R::debug_win_default_h),
    int_row("watch_win_default_x", "Watch_win_default_x", "0", &R::watch_win_default_x),
    int_row("watch_win_default_y", "Watch_win_default_y", "0", &R::watch_win_default_y),
    int_row("watch_win_default_w", "Watch_win_default_w", "0", &R::watch_win_default_w),
    int_row("watch_win_default_h", "Watch_win_default_h", "0", &R::watch_win_default_h),
    bool_row("watch_win_default_shrink", "Watch_win_default_shrink", "False", &R::watch_win_default_shrink),
    bool_row("save_window_positions", "Save_window_positions", "True", &R::save_window_positions),
    bool_row("aplkeybd", "Aplkeybd", "True", &R::aplkeybd),
    bool_row("alt_key_for_syms", "Alt_key_for_syms", "True", &R::alt_key_for_syms),
    int_row("menu_key_quicksym", "Menu_key_quicksym", "1", &R::menu_key_quicksym),
    bool_row("retain_white_space", "Retain_white_space", "True", &R::retain_white_space),
    int_row("allow_remote_host_access", "Allow_remote_host_access", "0", &R::allow_remote_host_access),
}};

void SetPreferenceDefaults(PreferenceState& state) {
    state.match_length.fill(0);
    for (const PreferenceResource& row : PreferenceTable) set_row_value(row, row.default_text, state.values);
    if (state.values.help_file.empty()) state.values.help_file = program_path(HELP_FOLDER, HELP_FILE);
    if (state.values.library10.empty()) state.values.library10 = program_path(LIBRARY_FOLDER, "");
    state.values.defaults_set = true;
    state.factory = state.values;
}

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
    const std::string* name = option_value(arguments, "-name");
    state.instance_name = name ? *name : arguments.empty() ? std::string() : arguments[0];
    const std::string* preferences = option_value(arguments, "-preferences");
    state.preference_file = preferences ? preferences->substr(0, PATH_OPTION_LIMIT) : prefs_path(PREFERENCE_FILE);
    read_preference_lines(state.preference_file, [&](std::string_view line) { ParsePreferenceLine(line, state); });
    const std::string* desktop = option_value(arguments, "-desktop");
    state.desktop_file = desktop ? *desktop : prefs_path(DESKTOP_FILE);
    state.appdata_folder = prefs_path(APPDATA_FOLDER);

    for (size_t i = 1; i < arguments.size(); ++i)
        if (!parse_option(arguments, i, state)) return false;
    if (state.values.auto_id != AUTO_ID_MARKER) state.values.id = GUARDED_ACCOUNT_ID;
    CharacterSet set;
    if (!character_set_from_name(state.values.charset, set)) return false;
    select_character_set(set);
    state.as_loaded = state.values;
    return true;
}

void CheckPreferences(PreferenceState& state) {
    PreferenceRecord& p = state.values;
    p.quad_pw = std::clamp(p.quad_pw, QUAD_PW_MIN, QUAD_PW_MAX);
    p.session_length = std::clamp(p.session_length, SESSION_LENGTH_MIN, SESSION_LENGTH_MAX);
    if (p.text_font_size < FONT_SIZE_MIN || p.text_font_size > FONT_SIZE_MAX) p.text_font_size = FONT_SIZE_FALLBACK;
    state.start_workspace = !p.loadws.empty();
    if (p.use_stdout && !state.start_workspace) p.loadws = " ";
}

std::string PreferenceValueText(const PreferenceResource& row, const PreferenceRecord& record) {
    char text[32];
    switch (row.type) {
        case PreferenceType::String: return record.*row.string_field;
        case PreferenceType::Int:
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
    const std::string& path = state.preference_file;
    if (path.empty()) return;
    // The temporary file is the path with its last character made "~"; a
    // path that already ends in "~" gets one more, so that the two differ.
    std::string temporary = path;
    if (temporary.back() == '~') temporary += '~';
    else temporary.back() = '~';
    ensure_folder_of(path);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return;

    bool kept = read_preference_lines(path, [&](std::string_view line) {
        const PreferenceResource* row = find_row(star_line_name(line));
        if (row && !same_value(*row, state.values, state.as_loaded)) return;
        out << line << '\n';
    });
    if (!kept) {
        std::time_t now = std::time(nullptr);
        out << FILE_HEADER << FILE_CREATED << std::ctime(&now) << '\n';
    }
    for (const PreferenceResource& row : PreferenceTable)
        if (!same_value(row, state.values, state.as_loaded))
            out << '*' << row.key << ": " << PreferenceValueText(row, state.values) << '\n';
    state.as_loaded = state.values;
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}
