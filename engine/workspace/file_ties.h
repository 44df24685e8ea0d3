// The task's file ties: the native-file and component-file tie tables,
// made once per task process and kept until it ends; how tie numbers are
// found and allocated; the file errors and their texts; the time stamps of
// component files; and how a file name becomes a full path.
//
// Invariants:
// - A tie number is any positive integer; 0 marks a free entry and is
//   never found.  A new tie number is one more than the largest in use.
// - Native ties end at untie, when the workspace is cleared and when the
//   session ends (close_all_ties); component ties survive a clear.
// - Each table records its last error: 0 none, NATIVE_ERROR_TEXT when the
//   message text of the table holds it, HOST_ERROR_FRONT_END when the front
//   end's last file error is meant, else the system's error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/runtime/workspace.h"

inline constexpr size_t NATIVE_TIE_COUNT = 250;
inline constexpr size_t COMPONENT_TIE_COUNT = 250;
inline constexpr int32_t NATIVE_ERROR_TEXT = -1;
inline constexpr size_t NATIVE_MESSAGE_BYTES = 84;
inline constexpr size_t COMPONENT_MESSAGE_BYTES = 512;
inline constexpr size_t FULL_PATH_LIMIT = 260;
inline constexpr size_t COMPONENT_NAME_LIMIT = 1000;

// Messages of both tables' file functions.
inline constexpr const char* DUPLICATE_TIE_TEXT = "Duplicate tie number";
inline constexpr const char* TOO_MANY_TIES_TEXT = "Too many tied files";
inline constexpr const char* NO_PATH_NAME_TEXT = "Can't form pathname";
inline constexpr const char* NAME_NOT_TIE_TEXT = "File name does not match tie number";

struct NativeTieEntry {
    std::string full_path;    // 8-bit full path name
    int64_t tie = 0;          // 0: a free entry
    int32_t handle = -1;      // descriptor on the engine's machine, or the front end's handle
    uint32_t mode = 0;        // 0-6; its access part is mode modulo 4
    uint32_t flag = 0;
    uint8_t on_front_end = 0;
};

struct NativeTieTable {
    NativeTieEntry entries[NATIVE_TIE_COUNT];
    int32_t last_error = 0;
    char message[NATIVE_MESSAGE_BYTES] = {};
};

struct ComponentFile;

struct ComponentTieEntry {
    // The file's structure as the tie's last operation left it, used again
    // while no other tie has changed the file; null when none is kept.
    std::shared_ptr<ComponentFile> structure;
    std::string full_path;
    std::string given_name;   // as APL code gave it (APL characters)
    int64_t tie = 0;
    int64_t pass_number = 0;
    int32_t local_handle = -1;
    int32_t front_end_handle = -1;
    uint8_t on_front_end = 0;
    uint8_t exclusive = 0;
    uint8_t held = 0;
};

struct ComponentTieTable {
    ComponentTieEntry entries[COMPONENT_TIE_COUNT];
    int32_t library_local_handle = -1;
    int32_t library_front_end_handle = -1;
    uint8_t library_on_front_end = 0;
    int32_t last_error = 0;
    uint8_t holds = 0;
    uint8_t text_set = 0;     // the message was set by the program
    char message[COMPONENT_MESSAGE_BYTES] = {};
};

// Makes the task's tables (at the session's start); a table that cannot
// be had is reported and left out.
void alloc_file_tables();
// The tables, or null when they could not be made.
NativeTieTable* native_tie_table();
ComponentTieTable* component_tie_table();

// Closes every native tie on its machine and clears the native error.
void close_all_ties();

// The index of the entry of `tie`, or -1 (for a native tie after setting
// the native error text "Invalid tie number").
int find_native_tie(int64_t tie);
int find_component_tie(int64_t tie);
// One more than the largest tie number in use (1 for an empty table).
int64_t next_free_native_tie();
int64_t next_free_component_tie();

// Raises the file error `code` (36-88, or WS FULL) with its event type;
// FILE I/O ERROR first prints the component file's error text unless an
// error branch (⎕ERX) is set.  A code below the file errors (an argument
// error found by a file operation) is raised as it stands.
[[noreturn]] void signal_file_error(uint32_t code, Workspace* ws);
// The same with the text `error_text` gives (host text).
[[noreturn]] void signal_file_error_with(uint32_t code, std::string (*error_text)(), Workspace* ws);
// The same for a native-file operation, with the native table's text.
[[noreturn]] void signal_native_file_error(uint32_t code, Workspace* ws);
// The host text of a file error number: 0 "No error message available",
// HOST_ERROR_FRONT_END the front end's last file error, NATIVE_ERROR_TEXT
// the table's own message, else the system's text; trailing line ends
// removed.
std::string file_error_text_for_code(int32_t code, const char* own_message);
// The component (native) table's last error as host text.
std::string component_file_error_text();
std::string native_file_error_text();

// Component-file time stamps: the time word hh×10000 + mm×100 + ss and the
// date word month×10000 + day×100 + (year − 2000).
uint32_t packed_time_of_day(uint32_t& date);
// Divides in place, returning the remainder.
uint32_t divide_with_remainder(uint32_t& value, uint32_t n);
// Seconds since 1 January 2000 00:00 of such a pair.
int64_t time_stamp_seconds(uint32_t date, uint32_t time);

// The full path (host text) of a file name given in APL text: a leading
// library number selects its folder, a name with a separator is a path
// already, any other name lies in library 0's folder.  False when the name
// is too long.
bool make_full_path_name(const uint8_t* name, size_t length, std::string& path);
// The same for a component file: ".aqf" is added to a name without a
// separator.
bool make_component_file_name(const uint8_t* name, size_t length, std::string& path);
