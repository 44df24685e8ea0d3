// File tie tables, file errors, component-file time stamps and full paths.
#include "engine/workspace/file_ties.h"

#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/session_output.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/task_area.h"
#include "engine/workspace/front_end_files.h"

namespace {

constexpr const char* NATIVE_MEMORY = "Could not get memory for native file structures";
constexpr const char* COMPONENT_MEMORY = "Could not get memory for component file structures";
constexpr const char* INVALID_TIE = "Invalid tie number";
constexpr const char* NO_MESSAGE = "No error message available";
constexpr const char* COMPONENT_EXTENSION = ".aqf";
constexpr size_t ERROR_TEXT_BYTES = 256;

// File errors are numbered from here in steps of four, so (code − 36) / 4 + 1 gives the event's
// number within its class: 36 gives 1, 40 gives 2 and 88 gives 14.
constexpr uint32_t FIRST_FILE_ERROR = 36;
constexpr uint16_t FILE_EVENT_CLASS = 6;

// Days before each month of a year.
constexpr int DAYS_BEFORE_MONTH[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// From this month on, a leap year's extra day has already passed; DAYS_BEFORE_MONTH holds the
// counts of a common year.
constexpr int MARCH = 3;

// A reference to the task's own pointer, so alloc_file_tables can fill it in place; it stays null
// when the table could not be had.
std::unique_ptr<NativeTieTable>& native_table() { return task_part<std::unique_ptr<NativeTieTable>>(PART_NATIVE_TIES); }
std::unique_ptr<ComponentTieTable>& component_table() { return task_part<std::unique_ptr<ComponentTieTable>>(PART_COMPONENT_TIES); }

// Two characters at the most, enough for one CR LF pair: a text ending in three line feeds keeps
// one.
void drop_line_ends(std::string& text) {
    for (int i = 0; i < 2 && !text.empty() && (text.back() == '\n' || text.back() == '\r'); ++i) text.pop_back();
}

// Free entries hold tie 0 and cannot raise the maximum, so an empty or missing table gives 1. Gaps
// are not filled: with ties 1 and 7 in use the answer is 8.
template <class Table>
int64_t next_free(const Table* table) {
    int64_t largest = 0;
    if (table)
        for (const auto& e : table->entries) largest = std::max(largest, e.tie);
    return largest + 1;
}

template <class Table>
int find_tie(const Table* table, int64_t tie) {
    // Tie 0 must be refused before the search, because free entries carry 0 and the first of them
    // would be returned as a match.
    if (!table || tie == 0) return -1;
    for (size_t i = 0; i < std::size(table->entries); ++i)
        if (table->entries[i].tie == tie) return int(i);
    return -1;
}

bool is_separator_char(uint8_t c) { return c == APL_SLASH || c == APL_BACKSLASH; }

}  // namespace

// Each table is tried by itself, so failing to get one does not stop the other. A table that
// exists is kept with its ties, which makes a second call harmless.
void alloc_file_tables() {
    if (!native_table()) {
        native_table().reset(new (std::nothrow) NativeTieTable);
        if (!native_table()) report_out_of_memory(NATIVE_MEMORY);
    }
    if (!component_table()) {
        component_table().reset(new (std::nothrow) ComponentTieTable);
        if (!component_table()) report_out_of_memory(COMPONENT_MEMORY);
    }
}

NativeTieTable* native_tie_table() { return native_table().get(); }
ComponentTieTable* component_tie_table() { return component_table().get(); }

void close_all_ties() {
    if (!native_table()) return;
    for (NativeTieEntry& e : native_table()->entries) {
        if (e.tie == 0) continue;
        // The handle's number belongs to the machine that opened the file, so the flag has to be
        // tested first: closing a front-end handle here could close an unrelated descriptor of the
        // engine.
        if (e.on_front_end) front_end_files.request_nfile_close(e.handle);
        else if (e.handle >= 0) ::close(e.handle);
        // A fresh entry sets the tie back to 0, which frees the slot, and the handle to -1, so a
        // later call does not close it again.
        e = NativeTieEntry{};
    }
    native_table()->last_error = 0;
}

int find_native_tie(int64_t tie) {
    int i = find_tie(native_table().get(), tie);
    if (i < 0 && native_table()) {
        // The code and the message go together: file_error_text_for_code reads the table's message
        // when the code is NATIVE_ERROR_TEXT. The copy stops one byte short of the array, leaving
        // its final zero in place.
        native_table()->last_error = NATIVE_ERROR_TEXT;
        std::strncpy(native_table()->message, INVALID_TIE, NATIVE_MESSAGE_BYTES - 1);
    }
    return i;
}

int find_component_tie(int64_t tie) { return find_tie(component_table().get(), tie); }
int64_t next_free_native_tie() { return next_free(native_table().get()); }
int64_t next_free_component_tie() { return next_free(component_table().get()); }

void signal_file_error_with(uint32_t code, std::string (*error_text)(), Workspace* ws) {
    // Tested before the range check below, so that a full workspace is raised with its own event
    // type and not with one worked out from a file error number.
    if (code == ERR_WS_FULL) {
        raise_with_event(code, EVENT_WS_FULL, ws);
    }
    // An argument error found inside a file operation is an ordinary error.
    if (code < FIRST_FILE_ERROR) signal_error(code, ws);
    // The text is printed before raising because raise_with_event does not come back. With an
    // error branch set, the program can ask for the text itself, so nothing is printed.
    if (code == ERR_FILE_IO && trap_line_number(ws) == 0) {
        end_line_if_started(ws);
        print_utf8(error_text(), ws);
        print_newline(ws);
    }
    raise_with_event(code, EventType{FILE_EVENT_CLASS, uint16_t((code - FIRST_FILE_ERROR) / 4 + 1)}, ws);
}

void signal_file_error(uint32_t code, Workspace* ws) { signal_file_error_with(code, component_file_error_text, ws); }

void signal_native_file_error(uint32_t code, Workspace* ws) {
    signal_file_error_with(code, native_file_error_text, ws);
}

std::string file_error_text_for_code(int32_t code, const char* own_message) {
    std::string text;
    if (code == 0) {
        text = NO_MESSAGE;
    } else if (code == HOST_ERROR_FRONT_END) {
        // Zeroed, so that the text is empty if the request writes nothing into it.
        char buffer[ERROR_TEXT_BYTES] = {};
        front_end_files.request_file_error_text(buffer, sizeof buffer);
        text = buffer;
    } else if (code == NATIVE_ERROR_TEXT) {
        text = own_message ? own_message : NO_MESSAGE;
    } else {
        text = std::strerror(code);
    }
    drop_line_ends(text);
    return text;
}

std::string native_file_error_text() {
    if (!native_table()) return NO_MESSAGE;
    return file_error_text_for_code(native_table()->last_error, native_table()->message);
}

std::string component_file_error_text() {
    if (!component_table()) return NO_MESSAGE;
    // A message set by the program wins over last_error, even when that is 0.
    if (component_table()->text_set) {
        std::string text = component_table()->message;
        drop_line_ends(text);
        return text;
    }
    return file_error_text_for_code(component_table()->last_error, component_table()->message);
}

uint32_t divide_with_remainder(uint32_t& value, uint32_t n) {
    uint32_t remainder = value % n;
    value /= n;
    return remainder;
}

// Peels the units off the milliseconds since midnight from the smallest up: 47105250 becomes 47105
// seconds, then 5 s, 5 min and 13 h, packed as 130505. Time and date come from one reading of the
// clock, so they cannot fall on either side of midnight.
uint32_t packed_time_of_day(uint32_t& date) {
    const LocalTimeStamp now = local_time_stamp();
    uint32_t t = now.time_of_day;
    divide_with_remainder(t, 1000);
    uint32_t ss = divide_with_remainder(t, 60);
    uint32_t mm = divide_with_remainder(t, 60);
    uint32_t hh = divide_with_remainder(t, 24);
    date = now.date;
    return (hh * 100 + mm) * 100 + ss;
}

int64_t time_stamp_seconds(uint32_t date, uint32_t time) {
    int64_t month = date / 10000, day = date / 100 % 100, yy = date % 100;
    int64_t hh = time / 10000, mm = time / 100 % 100, ss = time % 100;
    // Also keeps the table index below within 0 to 11; a zero date word, as in a stamp not yet
    // set, gives 0.
    if (month < 1 || month > 12) return 0;
    // (yy + 3) / 4 counts the leap days of the years before yy, 2000 being a leap year itself. For
    // 1 March 2024 (30124) that is 8760 + 6 + 59 + 0, and the leap-year step adds one: 8826 days.
    int64_t days = yy * 365 + (yy + 3) / 4 + DAYS_BEFORE_MONTH[month - 1] + day - 1;
    if (yy % 4 == 0 && month >= MARCH) ++days;
    return ((days * 24 + hh) * 60 + mm) * 60 + ss;
}

bool make_full_path_name(const uint8_t* name, size_t length, std::string& path) {
    if (length > FULL_PATH_LIMIT) return false;
    size_t at = 0;
    std::vector<uint8_t> prefix;
    bool library = false;
    while (at < length && name[at] >= APL_DIGIT_ZERO && name[at] <= APL_DIGIT_ZERO + 9) ++at;
    // Digits count as a library number when a blank or tab and then something else follow. "12
    // SALES" is SALES in library 12, while "12SALES" and "12 " stay whole and are looked up as
    // ordinary names.
    if (at > 0 && at < length && (name[at] == APL_BLANK || name[at] == APL_TAB)) {
        size_t rest = at;
        while (rest < length && (name[rest] == APL_BLANK || name[rest] == APL_TAB)) ++rest;
        if (rest < length) {
            int64_t number = 0;
            for (size_t i = 0; i < at; ++i) number = number * 10 + (name[i] - APL_DIGIT_ZERO);
            prefix = front_end_files.library_folder(number);
            name += rest;
            length -= rest;
            library = true;
        }
    }
    std::vector<uint8_t> rest(name, name + length);
    // A name with a library number skips the separator test, so "3 A/B" lies below the folder of
    // library 3.
    if (!library) {
        for (uint8_t c : rest)
            if (is_separator_char(c)) {
                path = apl_to_utf8(rest.data(), rest.size());
                return true;
            }
        prefix = front_end_files.library_folder(0);
    }
    // Folder and name are joined as they stand, with no separator put between them.
    std::vector<uint8_t> full = prefix;
    full.insert(full.end(), rest.begin(), rest.end());
    path = apl_to_utf8(full.data(), full.size());
    return true;
}

bool make_component_file_name(const uint8_t* name, size_t length, std::string& path) {
    if (length > COMPONENT_NAME_LIMIT) return false;
    bool separator = false;
    for (size_t i = 0; i < length; ++i) separator = separator || is_separator_char(name[i]);
    std::vector<uint8_t> named(name, name + length);
    if (!separator) {
        std::vector<uint8_t> ext = utf8_to_apl(COMPONENT_EXTENSION);
        named.insert(named.end(), ext.begin(), ext.end());
    }
    // The longer name goes through the limit of FULL_PATH_LIMIT as well, so the extension counts
    // towards it. A library number in front is still recognised there: "5 DATA" arrives as "5
    // DATA.aqf".
    return make_full_path_name(named.data(), named.size(), path);
}
