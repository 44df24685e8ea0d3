// The settings commands.
#include "engine/workspace/settings_commands.h"

#include <cstring>

#include "engine/core/number_text.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_services.h"

namespace {

// Shows and changes settings stored as system variables, reports symbol table use and handles the
// tab stops. The stored settings share two helpers, one printing the current value and one
// checking a range, storing the new value and printing the old. A new width is also passed to the
// running task. Tab stops live in a shared set of their own, and setting them prints the old stops
// and then adds to them.
constexpr const char* IS_TEXT = "IS ";
constexpr const char* WAS_TEXT = "WAS ";
constexpr const char* ARE_TEXT = "ARE ";
constexpr const char* WERE_TEXT = "WERE ";
constexpr const char* USED_TEXT = ", USED ";
constexpr const char* NOT_SET_TEXT = "NOT SET";

// A stored variable a command shows and sets, with the command's range.
struct SettingRange {
    unsigned slot;
    uint64_t low;
    uint64_t high;
};
constexpr SettingRange ORIGIN_RANGE{SYSVAR_IO, 0, 1};
constexpr SettingRange DIGITS_RANGE{SYSVAR_PP, 1, 15};
constexpr SettingRange WIDTH_RANGE{SYSVAR_PW, uint64_t(MIN_PRINT_WIDTH), uint64_t(MAX_PRINT_WIDTH)};
constexpr SettingRange CS_RANGE{SYSVAR_CS, 0, 7};

void print_number(int64_t n, Workspace* ws) {
    uint8_t digits[NUMBER_TEXT_MAX];
    print_chars(digits, format_integer(n, digits), ws);
}

// Takes only the low 16 bits, read as signed, so a stored 0xFFFF is shown as -1.
int64_t slot_value(unsigned slot, Workspace* ws) { return int16_t(sysvar_entry(ws, slot).value); }

int show_setting(unsigned slot, Workspace* ws) {
    end_line_if_started(ws);
    print_utf8(IS_TEXT, ws);
    print_number(slot_value(slot, ws), ws);
    print_newline(ws);
    return COMMAND_DONE;
}

int set_setting(const SettingRange& range, uint64_t n, Workspace* ws) {
    // Both limits are allowed values, and the test comes before the store, so a rejected command
    // leaves the setting as it was. For digits, 1 and 15 pass while 0 and 16 are rejected.
    if (n < range.low || n > range.high) {
        cmd_incorrect_command(ws);
        return COMMAND_REJECTED;
    }
    int64_t old = slot_value(range.slot, ws);
    sysvar_entry(ws, range.slot).value = n;
    end_line_if_started(ws);
    print_utf8(WAS_TEXT, ws);
    print_number(old, ws);
    print_newline(ws);
    return COMMAND_DONE;
}

// Sets the stop of every column the command names: a single number n its
// multiples up to the last column, a list each number given.
void add_tab_stops(const CommandCall& call, TabStops& set) {
    if (!call.more_numbers) {
        // With 10 this sets 10, 20, 30 and so on. Zero sets nothing, and a step beyond the last
        // column fails the first test, so the sum cannot overflow.
        for (uint64_t column = call.number; column > 0 && column <= TAB_STOP_COLUMNS; column += call.number)
            set_tab_stop(unsigned(column), set);
        return;
    }
    // The call is const, so a copy of its cursor walks the list; numbers past the last column are
    // passed over.
    CommandCursor c = call.rest;
    while (!skip_blanks(c)) {
        uint64_t n = 0;
        scan_command_number(c, n);
        if (n <= TAB_STOP_COLUMNS) set_tab_stop(unsigned(n), set);
    }
}

}  // namespace

int cmd_origin_show(const CommandCall&, Workspace* ws) { return show_setting(SYSVAR_IO, ws); }
int cmd_origin_set(const CommandCall& call, Workspace* ws) { return set_setting(ORIGIN_RANGE, call.number, ws); }
int cmd_digits_show(const CommandCall&, Workspace* ws) { return show_setting(SYSVAR_PP, ws); }
int cmd_digits_set(const CommandCall& call, Workspace* ws) { return set_setting(DIGITS_RANGE, call.number, ws); }
int cmd_width_show(const CommandCall&, Workspace* ws) { return show_setting(SYSVAR_PW, ws); }
int cmd_cs_show(const CommandCall&, Workspace* ws) { return show_setting(SYSVAR_CS, ws); }
int cmd_cs_set(const CommandCall& call, Workspace* ws) { return set_setting(CS_RANGE, call.number, ws); }

int cmd_width_set(const CommandCall& call, Workspace* ws) {
    int result = set_setting(WIDTH_RANGE, call.number, ws);
    // Done only after acceptance, so a rejected width does not reach the task.
    if (result == COMMAND_DONE) task_services().set_print_width(task_services().task, int(call.number));
    return result;
}

int cmd_symbols_show(const CommandCall&, Workspace* ws) {
    uint64_t used = 0;
    // An entry of length 0 is unused, so the count has to visit the whole table; the first figure
    // printed is the table's size.
    for (uint64_t i = 0; i < ws->symbol_count; ++i)
        if (ws_ref<SymbolEntry>(ws, USER_SYMBOL_POS + sizeof(SymbolEntry) * i).length != 0) ++used;
    end_line_if_started(ws);
    print_utf8(IS_TEXT, ws);
    print_number(int64_t(ws->symbol_count), ws);
    print_utf8(USED_TEXT, ws);
    print_number(int64_t(used), ws);
    print_newline(ws);
    return COMMAND_DONE;
}

// The caller passes how much of the current line it has filled: 4 after "ARE ", 5 after "WERE ".
void show_tab_stops(unsigned column, Workspace* ws) {
    const TabStops& set = tab_stops();
    if (!set.any) {
        print_utf8(NOT_SET_TEXT, ws);
        print_newline(ws);
        return;
    }
    unsigned width = unsigned(print_width(ws));
    for (unsigned stop = 1; stop <= TAB_STOP_COLUMNS; ++stop) {
        if (!is_tab_stop(stop, set)) continue;
        uint8_t digits[NUMBER_TEXT_MAX];
        size_t n = format_integer(stop, digits);
        // The 1 is the blank after the number. At width 40 a two-digit stop still fits from column
        // 37 (37 + 2 + 1 = 40) but wraps from 38. An empty line never wraps, so a number wider
        // than the line adds no blank lines.
        if (column > 0 && column + n + 1 > width) {
            print_newline(ws);
            column = 0;
        }
        print_chars(digits, n, ws);
        print_blank(ws);
        column += unsigned(n) + 1;
    }
    print_newline(ws);
}

int cmd_tabs_show(const CommandCall&, Workspace* ws) {
    end_line_if_started(ws);
    print_utf8(ARE_TEXT, ws);
    show_tab_stops(unsigned(std::strlen(ARE_TEXT)), ws);
    return COMMAND_DONE;
}

int cmd_tabs_set(const CommandCall& call, Workspace* ws) {
    end_line_if_started(ws);
    print_utf8(WERE_TEXT, ws);
    // Has to run before the new stops are added, because both work on the same set.
    show_tab_stops(unsigned(std::strlen(WERE_TEXT)), ws);
    add_tab_stops(call, tab_stops());
    return COMMAND_DONE;
}
