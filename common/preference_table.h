// The preference table of every program that reads the preference file:
// one row per preference, with its name, type and default and the programs
// that read it.  The engine and the front end read the same file, so a
// name means the same thing, with the same default, in both; each program
// keeps the values of its own rows in a record of its own and says, with
// `bind_preference_rows`, which field of that record holds each row.  The
// binding is checked when the program compiles: every row the program reads
// has exactly one field, of the row's type, and no field names another row.
//
// A program's rows keep the order of this table, which is also the order in
// which the front end writes changed preferences back to the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class PreferenceType : uint8_t { String, Int, Boolean };

// The programs that read a row (a set of bits).
enum PreferenceReaders : uint8_t {
    READ_BY_ENGINE = 1,
    READ_BY_FRONT_END = 2,
    READ_BY_BOTH = READ_BY_ENGINE | READ_BY_FRONT_END,
};

struct PreferenceDefinition {
    const char* key;            // lower-case name that preference lines match
    const char* resource_name;  // the key with a capital first letter ("APL_file" and "NoSigInt" as spelled)
    PreferenceType type;
    const char* default_text;   // read as a line's value is read
    PreferenceReaders readers;
};

inline constexpr size_t PREFERENCE_DEFINITION_COUNT = 118;

inline constexpr std::array<PreferenceDefinition, PREFERENCE_DEFINITION_COUNT> PREFERENCE_DEFINITIONS = {{
    {"help_file", "Help_file", PreferenceType::String, "", READ_BY_BOTH},
    {"library0", "Library0", PreferenceType::String, "", READ_BY_BOTH},
    {"library1", "Library1", PreferenceType::String, "", READ_BY_BOTH},
    {"library2", "Library2", PreferenceType::String, "", READ_BY_BOTH},
    {"library3", "Library3", PreferenceType::String, "", READ_BY_BOTH},
    {"library4", "Library4", PreferenceType::String, "", READ_BY_BOTH},
    {"library5", "Library5", PreferenceType::String, "", READ_BY_BOTH},
    {"library6", "Library6", PreferenceType::String, "", READ_BY_BOTH},
    {"library7", "Library7", PreferenceType::String, "", READ_BY_BOTH},
    {"library8", "Library8", PreferenceType::String, "", READ_BY_BOTH},
    {"library9", "Library9", PreferenceType::String, "", READ_BY_BOTH},
    {"library10", "Library10", PreferenceType::String, "", READ_BY_BOTH},
    {"apl_file", "APL_file", PreferenceType::String, "aplsfile.afl", READ_BY_BOTH},
    {"font", "Font", PreferenceType::String, "kova11", READ_BY_BOTH},
    {"menu_font", "Menu_font", PreferenceType::String, "kova12", READ_BY_BOTH},
    {"dialog_font", "Dialog_font", PreferenceType::String, "kova12", READ_BY_BOTH},
    {"apl_fonts", "Apl_fonts", PreferenceType::String, "kova8,kova9,kova10,kova11,kova12,kova14,kova16,kova17,kova18",
     READ_BY_BOTH},
    {"loadws", "Loadws", PreferenceType::String, "", READ_BY_BOTH},
    {"time_fmt", "Time_fmt", PreferenceType::String, "401", READ_BY_BOTH},
    {"safety", "Safety", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"debug", "Debug", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"apl_keyboard", "Apl_keyboard", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"unified_keyboard", "Unified_keyboard", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"std_keymap", "Std_keymap", PreferenceType::String, "", READ_BY_BOTH},
    {"unified_keymap", "Unified_keymap", PreferenceType::String, "", READ_BY_BOTH},
    {"wssize", "Wssize", PreferenceType::Int, "20480", READ_BY_BOTH},
    {"default_apl", "Default_apl", PreferenceType::Int, "0", READ_BY_BOTH},
    {"socket", "Socket", PreferenceType::Int, "0", READ_BY_BOTH},
    {"port", "Port", PreferenceType::Int, "1134", READ_BY_BOTH},
    {"host", "Host", PreferenceType::String, "", READ_BY_BOTH},
    {"stay_alive", "Stay_alive", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"quad_pw", "Quad_pw", PreferenceType::Int, "80", READ_BY_BOTH},
    {"id", "Id", PreferenceType::Int, "1000", READ_BY_BOTH},
    {"noecho", "Noecho", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"stdin", "Stdin", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"stdout", "Stdout", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"session_length", "Session_length", PreferenceType::Int, "100000", READ_BY_BOTH},
    {"printer1", "Printer1", PreferenceType::String, "", READ_BY_BOTH},
    {"printer2", "Printer2", PreferenceType::String, "", READ_BY_BOTH},
    {"printer3", "Printer3", PreferenceType::String, "", READ_BY_BOTH},
    {"printer4", "Printer4", PreferenceType::String, "", READ_BY_BOTH},
    {"printer5", "Printer5", PreferenceType::String, "", READ_BY_BOTH},
    {"printer6", "Printer6", PreferenceType::String, "", READ_BY_BOTH},
    {"printer7", "Printer7", PreferenceType::String, "", READ_BY_BOTH},
    {"printer8", "Printer8", PreferenceType::String, "", READ_BY_BOTH},
    {"printer9", "Printer9", PreferenceType::String, "", READ_BY_BOTH},
    {"ap_libpath", "Ap_libpath", PreferenceType::String, "", READ_BY_BOTH},
    {"lower_case", "Lower_case", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"c256", "C256", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"charset", "Charset", PreferenceType::String, "", READ_BY_BOTH},
    {"nosigint", "NoSigInt", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"auto_id", "Auto_id", PreferenceType::Int, "271828", READ_BY_BOTH},
    {"syntax_color_on", "Syntax_color_on", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"restore_session", "Restore_session", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"fixed_print_width", "Fixed_print_width", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"text_font_size", "Text_font_size", PreferenceType::Int, "10", READ_BY_FRONT_END},
    {"session_background_color", "Session_background_color", PreferenceType::Int, "0x00ffffff", READ_BY_FRONT_END},
    {"session_user_input_color", "Session_user_input_color", PreferenceType::Int, "0x00ff0000", READ_BY_FRONT_END},
    {"session_apl_output_color", "Session_apl_output_color", PreferenceType::Int, "0x00000000", READ_BY_FRONT_END},
    {"session_error_message_color", "Session_error_message_color", PreferenceType::Int, "0x000000ff", READ_BY_FRONT_END},
    {"session_system_message_color", "Session_system_message_color", PreferenceType::Int, "0x00008000", READ_BY_FRONT_END},
    {"syntax_background_color", "Syntax_background_color", PreferenceType::Int, "0x00ffffff", READ_BY_FRONT_END},
    {"syntax_unknown_color", "Syntax_unknown_color", PreferenceType::Int, "0x00000000", READ_BY_FRONT_END},
    {"syntax_primitive_color", "Syntax_primitive_color", PreferenceType::Int, "0x00000000", READ_BY_FRONT_END},
    {"syntax_flow_color", "Syntax_flow_color", PreferenceType::Int, "0xa42fca", READ_BY_FRONT_END},
    {"syntax_quadname_color", "Syntax_quadname_color", PreferenceType::Int, "0x00000000", READ_BY_FRONT_END},
    {"syntax_function_color", "Syntax_function_color", PreferenceType::Int, "0x00000080", READ_BY_FRONT_END},
    {"syntax_globalvar_color", "Syntax_globalvar_color", PreferenceType::Int, "0x80ff", READ_BY_FRONT_END},
    {"syntax_localvar_color", "Syntax_localvar_color", PreferenceType::Int, "0x808000", READ_BY_FRONT_END},
    {"syntax_label_color", "Syntax_label_color", PreferenceType::Int, "0x00ff0000", READ_BY_FRONT_END},
    {"syntax_argument_color", "Syntax_argument_color", PreferenceType::Int, "0x00008000", READ_BY_FRONT_END},
    {"syntax_result_color", "Syntax_result_color", PreferenceType::Int, "0x8000", READ_BY_FRONT_END},
    {"syntax_undefined_color", "Syntax_undefined_color", PreferenceType::Int, "0xff00ff", READ_BY_FRONT_END},
    {"syntax_string_color", "Syntax_string_color", PreferenceType::Int, "0x868686", READ_BY_FRONT_END},
    {"syntax_numeric_color", "Syntax_numeric_color", PreferenceType::Int, "0x00000000", READ_BY_FRONT_END},
    {"syntax_comment_color", "Syntax_comment_color", PreferenceType::Int, "0x00800000", READ_BY_FRONT_END},
    {"syntax_diamond_color", "Syntax_diamond_color", PreferenceType::Int, "0x000000ff", READ_BY_FRONT_END},
    {"syntax_class_color", "Syntax_class_color", PreferenceType::Int, "0x00B00000", READ_BY_FRONT_END},
    {"syntax_method_color", "Syntax_method_color", PreferenceType::Int, "0x00800080", READ_BY_FRONT_END},
    {"syntax_property_color", "Syntax_property_color", PreferenceType::Int, "0x002e5f74", READ_BY_FRONT_END},
    {"print_units_metric", "Print_units_metric", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"print_margin_left", "Print_margin_left", PreferenceType::Int, "2540", READ_BY_BOTH},
    {"print_margin_right", "Print_margin_right", PreferenceType::Int, "2540", READ_BY_BOTH},
    {"print_margin_top", "Print_margin_top", PreferenceType::Int, "2540", READ_BY_BOTH},
    {"print_margin_bottom", "Print_margin_bottom", PreferenceType::Int, "2540", READ_BY_BOTH},
    {"print_syntax_color", "Print_syntax_color", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"print_line_numbers", "Print_line_numbers", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"print_wrap_lines", "Print_wrap_lines", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"print_header", "Print_header", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"print_footer", "Print_footer", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"function_error_action", "Function_error_action", PreferenceType::Int, "2", READ_BY_BOTH},
    {"session_win_default_x", "Session_win_default_x", PreferenceType::Int, "0", READ_BY_BOTH},
    {"session_win_default_y", "Session_win_default_y", PreferenceType::Int, "0", READ_BY_BOTH},
    {"session_win_default_w", "Session_win_default_w", PreferenceType::Int, "0", READ_BY_BOTH},
    {"session_win_default_h", "Session_win_default_h", PreferenceType::Int, "0", READ_BY_BOTH},
    {"edit_win_default_x", "Edit_win_default_x", PreferenceType::Int, "0", READ_BY_BOTH},
    {"edit_win_default_y", "Edit_win_default_y", PreferenceType::Int, "0", READ_BY_BOTH},
    {"edit_win_default_w", "Edit_win_default_w", PreferenceType::Int, "0", READ_BY_BOTH},
    {"edit_win_default_h", "Edit_win_default_h", PreferenceType::Int, "0", READ_BY_BOTH},
    {"edit_win_default_shrink", "Edit_win_default_shrink", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"debug_win_default_x", "Debug_win_default_x", PreferenceType::Int, "0", READ_BY_BOTH},
    {"debug_win_default_y", "Debug_win_default_y", PreferenceType::Int, "0", READ_BY_BOTH},
    {"debug_win_default_w", "Debug_win_default_w", PreferenceType::Int, "0", READ_BY_BOTH},
    {"debug_win_default_h", "Debug_win_default_h", PreferenceType::Int, "0", READ_BY_BOTH},
    {"watch_win_default_x", "Watch_win_default_x", PreferenceType::Int, "0", READ_BY_BOTH},
    {"watch_win_default_y", "Watch_win_default_y", PreferenceType::Int, "0", READ_BY_BOTH},
    {"watch_win_default_w", "Watch_win_default_w", PreferenceType::Int, "0", READ_BY_BOTH},
    {"watch_win_default_h", "Watch_win_default_h", PreferenceType::Int, "0", READ_BY_BOTH},
    {"watch_win_default_shrink", "Watch_win_default_shrink", PreferenceType::Boolean, "False", READ_BY_BOTH},
    {"save_window_positions", "Save_window_positions", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"aplkeybd", "Aplkeybd", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"alt_key_for_syms", "Alt_key_for_syms", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"menu_key_quicksym", "Menu_key_quicksym", PreferenceType::Int, "1", READ_BY_BOTH},
    {"retain_white_space", "Retain_white_space", PreferenceType::Boolean, "True", READ_BY_BOTH},
    {"allow_remote_host_access", "Allow_remote_host_access", PreferenceType::Int, "0", READ_BY_FRONT_END},
    {"certificate_file", "Certificate_file", PreferenceType::String, "", READ_BY_FRONT_END},
    {"listen_address", "Listen_address", PreferenceType::String, "127.0.0.1", READ_BY_ENGINE},
    {"allowed_users", "Allowed_users", PreferenceType::String, "", READ_BY_ENGINE},
}};

constexpr bool preference_read_by(const PreferenceDefinition& row, PreferenceReaders program) {
    return (row.readers & program) != 0;
}

// How many rows `program` reads.
constexpr size_t preference_row_count(PreferenceReaders program) {
    size_t count = 0;
    for (const PreferenceDefinition& row : PREFERENCE_DEFINITIONS) count += preference_read_by(row, program);
    return count;
}

// Where a program's record holds one row: the row's key and a pointer to the
// field of the row's type.
template <class Record>
struct PreferenceField {
    const char* key;
    std::string Record::*string_field = nullptr;
    int32_t Record::*int_field = nullptr;
    bool Record::*bool_field = nullptr;

    constexpr PreferenceField(const char* k, std::string Record::*field) : key(k), string_field(field) {}
    constexpr PreferenceField(const char* k, int32_t Record::*field) : key(k), int_field(field) {}
    constexpr PreferenceField(const char* k, bool Record::*field) : key(k), bool_field(field) {}

    constexpr PreferenceType type() const {
        return string_field ? PreferenceType::String : int_field ? PreferenceType::Int : PreferenceType::Boolean;
    }
};

// One of a program's rows: the row of the table and the field that holds it.
template <class Record>
struct BoundPreference : PreferenceDefinition {
    std::string Record::*string_field;
    int32_t Record::*int_field;
    bool Record::*bool_field;
};

// The rows `program` reads, in the table's order, each joined with its field
// from `fields`.  Evaluated at compile time, a row without a field or with a
// field of another type stops the compilation at the throw; as there are as
// many fields as rows and no two rows share a key, a field named twice or
// naming a row the program does not read leaves some row without a field.
// Each field is looked for first where the table's order puts it.
template <class Record, size_t N>
consteval std::array<BoundPreference<Record>, N> bind_preference_rows(
    PreferenceReaders program, const std::array<PreferenceField<Record>, N>& fields) {
    if (preference_row_count(program) != N) throw "the program does not have one field per row it reads";
    std::array<BoundPreference<Record>, N> bound{};
    size_t next = 0;
    for (const PreferenceDefinition& row : PREFERENCE_DEFINITIONS) {
        if (!preference_read_by(row, program)) continue;
        const PreferenceField<Record>* found = nullptr;
        for (size_t i = 0; i < N && !found; ++i)
            if (std::string_view(fields[(next + i) % N].key) == row.key) found = &fields[(next + i) % N];
        if (!found) throw "a row the program reads has no field";
        if (found->type() != row.type) throw "a field is not of its row's type";
        bound[next++] = {row, found->string_field, found->int_field, found->bool_field};
    }
    return bound;
}
