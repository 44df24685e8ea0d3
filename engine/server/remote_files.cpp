// The mount table, library folders, the folder search of the engine's
// machine and the )LIB listing.
#include "engine/server/remote_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/server/engine_requests.h"
#include "engine/server/host_services.h"
#include "engine/server/task_server.h"
#include "engine/workspace/command_line.h"
#include "platform/config_store.h"
#include "platform/folder_search.h"
#include "platform/user_files.h"

namespace {


constexpr std::string_view WORKSPACE_EXTENSION = ".aws";
// Names no longer than the extension are not listed.
constexpr size_t SHORTEST_LISTED_NAME = 5;
constexpr size_t CLIENT_NAME_BYTES = 261;
constexpr char DEFAULT_SEPARATOR = '/';
constexpr const char* LINE_FEED = "\n";
// Stored as the APL code shows it: "IO ERROR: ".
constexpr std::string_view IO_ERROR_REPORT = "io error> ";
constexpr size_t ERROR_TEXT_BYTES = 256;

// The one folder search of the engine's machine.
struct LocalSearch {
    FolderSearch folder;
    std::string pending;   // the first name, found by lib_search_begin
    bool has_pending = false;
    int error = 0;         // why the last search could not begin
};
LocalSearch& local_search() { return task_part<LocalSearch>(PART_REMOTE_FILES); }

bool is_workspace_file(const std::string& name) {
    if (name.size() < SHORTEST_LISTED_NAME) return false;
    std::string_view tail(name.data() + name.size() - WORKSPACE_EXTENSION.size(), WORKSPACE_EXTENSION.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != WORKSPACE_EXTENSION[i]) return false;
    return true;
}

bool next_workspace_file(std::string& name) {
    while (next_folder_entry(local_search().folder, name))
        if (is_workspace_file(name)) return true;
    return false;
}

bool is_separator(uint8_t c) { return c == APL_SLASH || c == APL_BACKSLASH; }

bool is_blank_or_tab(uint8_t c) { return c == APL_BLANK || c == APL_TAB; }

// The engine's own workspace folder, marked as lying on the engine's machine.
// The default library in the user's data folder is made when first needed.
std::vector<uint8_t> engine_workspace_folder() {
    const std::string& configured = engine_start_up.prefs.library10;
    std::string folder = configured.empty() ? default_library_folder() : configured;
    if (folder == default_library_folder()) {
        make_private_folders(folder);
    }
    std::vector<uint8_t> apl = utf8_to_apl(folder);
    apl.insert(apl.begin(), APL_DOWN_ARROW);
    return apl;
}

void end_with_separator(std::vector<uint8_t>& folder) {
    if (folder.empty() || is_separator(folder.back())) return;
    char separator = DEFAULT_SEPARATOR;
    if (folder.front() != APL_DOWN_ARROW) {
        if (APLTaskServer* server = server_task(); server && server->client_folders.separator != 0)
            separator = server->client_folders.separator;
    }
    folder.push_back(unicode_to_apl(uint8_t(separator)));
}

// The two sides of the listing cursor, as one table of routines.
struct ListingCursor {
    int (*first)(const std::string& folder);
    std::string (*next)(const std::string& flag);
    void (*end)();
    // The side's text of the failure of `first`.
    std::string (*error_text)();
};

std::string local_next(const std::string& flag) { return lib_search_next(flag.empty() ? 0 : flag[0]); }

// Folder, flag and names travel as host text; the listing itself is
// written as this machine's text.
std::string utf8_to_host(const std::string& text) {
    std::vector<uint8_t> apl = utf8_to_apl(text);
    return apl_to_host(apl.data(), apl.size());
}

int client_first(const std::string& folder) { return request_list_first(utf8_to_host(folder).c_str()); }

// The front end answers the name's length with it; an empty name ends
// the listing.
std::string client_next(const std::string& flag) {
    char name[CLIENT_NAME_BYTES] = {};
    std::string host_flag = utf8_to_host(flag);
    request_list_next(host_flag.empty() ? 0 : host_flag[0], name, sizeof name);
    std::vector<uint8_t> apl = host_to_apl(name);
    return apl_to_utf8(apl.data(), apl.size());
}

std::string client_error_text() {
    char text[ERROR_TEXT_BYTES] = {};
    request_file_error_text(text, sizeof text);
    return text;
}

constexpr ListingCursor LOCAL_CURSOR = {lib_search_begin, local_next, lib_search_end, lib_search_error_text};
constexpr ListingCursor CLIENT_CURSOR = {client_first, client_next, request_list_end, client_error_text};

// The side of the task's last listing that failed, for its error text.
struct FailedListing {
    const ListingCursor* cursor = &LOCAL_CURSOR;
};
const ListingCursor*& failed_cursor() { return task_part<FailedListing>(PART_FAILED_LISTING).cursor; }

void write_text(const std::string& text) { task_write_output_text(text.c_str()); }

// Names in columns: a name starts a new line when it would begin past the
// width less a column.  The blanks after a name are written only when
// another name follows on its line, so no line ends in blanks.
struct ColumnWriter {
    unsigned width = 0;
    unsigned column = 0;
    size_t blanks_due = 0;

    void put(const std::string& name, size_t blanks_after, unsigned advance) {
        if (column + LIBRARY_COLUMN > width) {
            write_text(LINE_FEED);
            column = 0;
            blanks_due = 0;
        }
        write_text(std::string(blanks_due, ' ') + name);
        blanks_due = blanks_after;
        column += advance;
    }
    void finish() const { write_text(LINE_FEED); }
};

// Sorted, a long name is followed by one blank and takes its own length.
void write_sorted(std::vector<std::string>& names, unsigned width) {
    std::sort(names.begin(), names.end());
    ColumnWriter out{width};
    for (const std::string& name : names) {
        if (name.size() < LIBRARY_COLUMN) out.put(name, LIBRARY_COLUMN - name.size(), LIBRARY_COLUMN);
        else out.put(name, 1, unsigned(name.size()) + 1);
    }
    out.finish();
}

// As the side gives them, every name takes one column, a long name written
// whole with no blank after it.
void write_unsorted(const ListingCursor& cursor, const std::string& flag, unsigned width) {
    ColumnWriter out{width};
    for (std::string name = cursor.next(flag); !name.empty(); name = cursor.next(flag))
        out.put(name, name.size() < LIBRARY_COLUMN ? LIBRARY_COLUMN - name.size() : 0, LIBRARY_COLUMN);
    out.finish();
}

// "io error> " (shown IO ERROR: ) and the failed side's text on a line.
void report_listing_error() {
    std::string report = apl_to_utf8(reinterpret_cast<const uint8_t*>(IO_ERROR_REPORT.data()), IO_ERROR_REPORT.size());
    report += failed_cursor()->error_text();
    report += LINE_FEED;
    write_text(report);
    flush_output();
}

}  // namespace

void copy_mount_table(size_t n, const uint8_t* source, uint8_t* destination) {
    uint8_t* table = current_task_data().mount_table;
    if (n > 0) std::memcpy(table, source, std::min(n, MOUNT_TABLE_BYTES));
    if (destination) std::memcpy(destination, table, MOUNT_TABLE_BYTES);
}

std::vector<uint8_t> library_folder(int64_t library) {
    if (library == CLIENT_HOME_LIBRARY) return {APL_TILDE};
    std::vector<uint8_t> folder;
    if (library >= 0 && size_t(library) < MOUNT_ROW_COUNT) {
        const uint8_t* row = current_task_data().mount_table + size_t(library) * MOUNT_ROW_BYTES;
        const uint8_t* start = row;
        const uint8_t* end = row + MOUNT_ROW_BYTES;
        while (start < end && is_blank_or_tab(*start)) ++start;
        while (end > start && is_blank_or_tab(end[-1])) --end;
        folder.assign(start, end);
    }
    if (folder.empty()) folder = engine_workspace_folder();
    end_with_separator(folder);
    return folder;
}

bool is_client_side_file_name(std::vector<uint8_t>& name) {
    APLTaskServer* server = server_task();
    if (!name.empty() && name.front() == APL_DOWN_ARROW) {
        name.erase(name.begin());
        return false;
    }
    if (!server) {
        if (!name.empty() && name.front() == APL_UP_ARROW) name.erase(name.begin());
        return false;
    }
    if (!name.empty() && name.front() == APL_UP_ARROW) {
        name.erase(name.begin());
        return true;
    }
    if (!name.empty() && name.front() == APL_TILDE) return true;
    return !server->is_local;
}

int lib_search_begin(const std::string& folder) {
    lib_search_end();
    if (!begin_folder_search(local_search().folder, folder)) {
        local_search().error = errno;
        return LIST_FAILED;
    }
    local_search().has_pending = next_workspace_file(local_search().pending);
    if (!local_search().has_pending) {
        lib_search_end();
        return LIST_EMPTY;
    }
    return LIST_STARTED;
}

std::string lib_search_next(char flag) {
    std::string name;
    for (;;) {
        if (local_search().has_pending) {
            name.swap(local_search().pending);
            local_search().has_pending = false;
        } else if (!next_workspace_file(name)) {
            return {};
        }
        if (flag == 0 || name[0] == flag) return name.substr(0, name.size() - WORKSPACE_EXTENSION.size());
    }
}

void lib_search_end() {
    end_folder_search(local_search().folder);
    local_search().pending.clear();
    local_search().has_pending = false;
}

std::string lib_search_error_text() { return std::strerror(local_search().error); }

int list_workspace_library(const std::vector<uint8_t>& folder, uint8_t flag) {
    std::vector<uint8_t> name = folder;
    const ListingCursor& cursor = is_client_side_file_name(name) ? CLIENT_CURSOR : LOCAL_CURSOR;
    flush_output();
    std::string flag_text = flag ? apl_to_utf8(&flag, 1) : std::string();
    unsigned width = unsigned(get_print_width());
    std::string host_folder = name.empty() ? std::string(".") : apl_to_utf8(name.data(), name.size());

    int started = cursor.first(host_folder);
    if (started == LIST_EMPTY) return 0;
    if (started != LIST_STARTED) {
        failed_cursor() = &cursor;
        return started;
    }
    std::vector<std::string> names;
    size_t area_used = 0;
    bool complete = false;
    for (;;) {
        std::string next = cursor.next(flag_text);
        if (next.empty()) {
            complete = true;
            break;
        }
        if (names.size() == LIBRARY_NAME_LIMIT || area_used + LIBRARY_AREA_MARGIN > LIBRARY_AREA_BYTES) break;
        area_used += next.size() + 1;
        names.push_back(std::move(next));
    }
    cursor.end();
    if (complete) {
        write_sorted(names, width);
    } else {
        int again = cursor.first(host_folder);
        if (again != LIST_STARTED) {
            failed_cursor() = &cursor;
            return again == LIST_EMPTY ? 0 : again;
        }
        write_unsorted(cursor, flag_text, width);
        cursor.end();
    }
    flush_output();
    return 0;
}

void list_library(const std::vector<uint8_t>& folder, uint8_t flag) {
    if (list_workspace_library(folder, flag) != 0) report_listing_error();
}
