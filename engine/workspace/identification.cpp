// DROP, WSID, TIME, time stamps and the identification of the workspace.
#include "engine/workspace/identification.h"

#include <cstdio>
#include <cstring>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/session_output.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/command_line.h"
#include "engine/workspace/preferences.h"

namespace {

constexpr const char* WAS_TEXT = "WAS ";
constexpr const char* CLEAR_IDENTIFICATION = "CLEAR WS";

// The low byte of a format word holds the time style in seven bits; the eighth says whether the
// date comes first and has to be masked off before styles are compared.
constexpr uint8_t TIME_STYLE_MASK = 0x7F;
constexpr uint8_t DATE_FIRST_BIT = 0x80;
constexpr uint8_t COLON_STYLE_BIT = 0x01;
constexpr uint8_t TWELVE_HOUR_FROM = 2;
enum DateStyle : uint8_t { DATE_MDY = 0, DATE_MDYYYY = 1, DATE_DMY = 2, DATE_DMYYYY = 3, DATE_ISO = 4 };
// Packed two-digit years below this are in the 2000s.
constexpr uint32_t CENTURY_PIVOT = 70;

// Takes milliseconds since midnight. Styles 0 and 1 show 24 hours, 2 and above 12 hours with a
// suffix, and the lowest bit picks the colon: 47105250 is "13.05.05" in style 0 and "1:05:05 PM"
// in style 3.
std::string format_time(uint32_t time_of_day, uint8_t style) {
    uint32_t seconds = time_of_day / 1000;
    uint32_t hh = seconds / 3600, mm = seconds / 60 % 60, ss = seconds % 60;
    char separator = (style & COLON_STYLE_BIT) ? ':' : '.';
    const char* suffix = "";
    if ((style & TIME_STYLE_MASK) >= TWELVE_HOUR_FROM) {
        // The suffix has to be chosen before the hour is reduced, or 13 would become 1 and read as
        // AM. Noon stays 12 PM.
        suffix = hh >= 12 ? " PM" : " AM";
        if (hh > 12) hh -= 12;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%u%c%02u%c%02u%s", hh, separator, mm, separator, ss, suffix);
    return text;
}

// Unpacks month×10000 + day×100 + yy: 30524 is "3/05/24" in the default style and "2024-03-05" in
// the ISO one. A style number without a case of its own prints as month, day, two-digit year.
std::string format_date(uint32_t date, uint8_t style) {
    uint32_t month = date / 10000, day = date / 100 % 100, yy = date % 100;
    // 24 is below the pivot and gives 1900 + 24 + 100 = 2024; 85 gives 1985.
    uint32_t yyyy = yy + 1900 + (yy < CENTURY_PIVOT ? 100 : 0);
    char text[32];
    switch (style) {
        case DATE_MDYYYY: std::snprintf(text, sizeof text, "%u/%02u/%04u", month, day, yyyy); break;
        case DATE_DMY: std::snprintf(text, sizeof text, "%u/%02u/%02u", day, month, yy); break;
        case DATE_DMYYYY: std::snprintf(text, sizeof text, "%u/%02u/%04u", day, month, yyyy); break;
        case DATE_ISO: std::snprintf(text, sizeof text, "%04u-%02u-%02u", yyyy, month, day); break;
        default: std::snprintf(text, sizeof text, "%u/%02u/%02u", month, day, yy); break;
    }
    return text;
}

bool is_name_separator(uint8_t c) { return c == APL_COLON || c == APL_SLASH || c == APL_BACKSLASH; }

void tell_front_end_the_name() {
    // The front end may be absent, in which case there is nobody to tell.
    if (FrontEndTools* front_end = host_routines.front_end()) front_end->set_workspace_name();
}

}  // namespace

std::string format_time_stamp(uint32_t time_of_day, uint32_t date, uint16_t format) {
    // For the word 0x0483 the time style is 0x83 (date first, colon, 12 hours) and the date style
    // 4, so a stamp reads "2024-03-05 1:05:05 PM".
    uint8_t time_style = uint8_t(format & 0xFF);
    uint8_t date_style = uint8_t(format >> 8);
    std::string t = format_time(time_of_day, time_style), d = format_date(date, date_style);
    return (time_style & DATE_FIRST_BIT) ? d + " " + t : t + " " + d;
}

namespace {

std::string stamp_text(uint32_t time_of_day, uint32_t date, Workspace* ws) {
    uint16_t format = session_time_format(engine_start_up.prefs);
    // Making the text also writes to the workspace: the record's format field is brought in line
    // with the session's preference at each use.
    ws_store<uint16_t>(ws, TIME_FORMAT_POS, format);
    return format_time_stamp(time_of_day, date, format);
}

}  // namespace

std::string time_stamp_text(Workspace* ws) {
    return stamp_text(ws_load<uint32_t>(ws, SAVE_TIME_POS), ws_load<uint32_t>(ws, SAVE_DATE_POS), ws);
}

void print_stamp(uint32_t time_of_day, uint32_t date, Workspace* ws) {
    print_utf8(stamp_text(time_of_day, date, ws), ws);
}

void print_time_stamp(Workspace* ws) { print_utf8(time_stamp_text(ws), ws); }

// Overwrites the record's save time and date, so a caller that still needs the old stamp must
// print or copy it first.
void stamp_current_time(Workspace* ws) {
    const LocalTimeStamp now = local_time_stamp();
    ws_store<uint32_t>(ws, SAVE_TIME_POS, now.time_of_day);
    ws_store<uint32_t>(ws, SAVE_DATE_POS, now.date);
}

std::string identification_text(Workspace* ws) {
    std::string text;
    int64_t library = ws_load<int64_t>(ws, ID_LIBRARY_POS);
    if (library != 0) text = std::to_string(library) + " ";
    // The full identification is a length byte followed by that many APL characters, not a
    // zero-ended string.
    const uint8_t* id = ws_ptr(ws, FULL_ID_POS);
    return text + apl_to_utf8(id + 1, id[0]);
}

void print_identification(Workspace* ws) { print_utf8(identification_text(ws), ws); }

// The test is on the text, so a workspace named CLEAR WS in library 0 counts as clear too.
bool is_clear_identification(Workspace* ws) {
    return ws_load<int64_t>(ws, ID_LIBRARY_POS) == 0 && identification_text(ws) == CLEAR_IDENTIFICATION;
}

void set_workspace_identification(uint16_t flags, Workspace* ws) {
    ws_store<int64_t>(ws, ID_LIBRARY_POS, command_library(ws));
    unsigned n = command_name_length(ws);
    const uint8_t* name = command_name(ws);
    uint8_t* full = ws_ptr(ws, FULL_ID_POS);
    // The length is kept in one byte, so the name has to be at most 255 characters long.
    full[0] = uint8_t(n);
    std::memcpy(full + 1, name, n);
    // Walks back from the end to just after the last colon or slash of either kind:
    // "DIR/INVENTORYREPORT" gives start 4, and the short name is cut to "INVENTORYRE". A name
    // without a separator is taken from its beginning.
    unsigned start = n;
    while (start > 0 && !is_name_separator(name[start - 1])) --start;
    unsigned short_length = std::min(n - start, SHORT_ID_LIMIT);
    ws->ws_id[0] = uint8_t(short_length);
    // Blanks first, so that a shorter name leaves no end of the previous one behind it.
    std::memset(ws->ws_id + 1, APL_BLANK, SHORT_ID_LIMIT);
    std::memcpy(ws->ws_id + 1, name + start, short_length);
    std::memcpy(ws_ptr(ws, IMAGE_LOCK_POS), command_lock(ws), COMMAND_LOCK_BYTES);
    // A silent command prints nothing, but the front end's title must
    // still follow the workspace (a session's start workspace is loaded
    // silently).
    if (!(flags & CMDF_SILENT))
        tell_front_end_the_name();
    else
        host_routines.tell_workspace_name();
}

FilePlace command_file_place(Workspace* ws) {
    return workspace_file_place(command_library(ws), command_flags(ws) & CMDF_PATH, command_name(ws),
                                command_name_length(ws), ws);
}

// The probe comes before the deletion so that a missing file and one whose lock does not match get
// messages of their own, and nothing is deleted in either case. The active workspace's
// identification is left alone.
int cmd_drop(const CommandCall& call, Workspace* ws) {
    FilePlace place = command_file_place(ws);
    int probe = 0;
    if (!probe_with_marker(place, command_lock(ws), probe, ws)) return COMMAND_REJECTED;
    if (probe == PROBE_MISSING) {
        print_message_line(WS_NOT_FOUND_TEXT, ws);
        return COMMAND_REJECTED;
    }
    if (probe == PROBE_LOCKED) {
        print_message_line(WS_LOCKED_TEXT, ws);
        return COMMAND_REJECTED;
    }
    if (delete_ws_family_file(place) != FILE_OK) {
        report_file_error(ws);
        return COMMAND_REJECTED;
    }
    if (!(call.flags & CMDF_SILENT)) {
        // The confirmation is the time of the drop, printed through the record's time-stamp
        // fields, which it therefore replaces.
        stamp_current_time(ws);
        end_line_if_started(ws);
        print_time_stamp(ws);
        print_newline(ws);
    }
    return COMMAND_DONE;
}

int cmd_wsid_show(const CommandCall&, Workspace* ws) {
    end_line_if_started(ws);
    print_identification(ws);
    print_newline(ws);
    return COMMAND_DONE;
}

// The old name has to be printed before set_workspace_identification overwrites it.
int cmd_wsid_set(const CommandCall& call, Workspace* ws) {
    if (!(call.flags & CMDF_SILENT)) {
        end_line_if_started(ws);
        print_utf8(WAS_TEXT, ws);
        print_identification(ws);
        print_newline(ws);
    }
    set_workspace_identification(call.flags, ws);
    return COMMAND_DONE;
}

// Goes through the same record fields as a save stamp, so after TIME they hold the current time.
int cmd_time(const CommandCall&, Workspace* ws) {
    stamp_current_time(ws);
    end_line_if_started(ws);
    print_time_stamp(ws);
    print_newline(ws);
    return COMMAND_DONE;
}
