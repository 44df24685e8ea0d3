// The engine's requests for front-end services (codes 2000-2055): each is
// one message to the front end and one reply read back, the reply being the
// next message the front end sends.  The session requests that carry
// output and input lines (2004, 2005, 2013) are in session_io.h, the host
// command (2024) with the host services (host_services.h); every other code
// is here, as a task operation of APLTaskServer or as a plain function on
// the current server task.
//
// Every request follows one pattern: poll for an attention (unless the
// code says otherwise), flush session output for the session requests
// 2002-2008, begin the message, put the items, send and wait, read the
// reply's items by index, and carry the reply's attention bit into
// attention pending (except for 2000, 2001, 2002 and 2021).
//
// Invariants:
// - Requests nest: a wait for a completion code (wait_for_request) and the
//   wait for an input line serve the front end's requests meanwhile, and
//   those may send engine requests of their own.  The link's buffers are
//   shared by every level, so a reply's items are read (and copied where
//   they must outlive the exchange) before anything else is sent.
// - The plain functions act on the current task when it is a server task;
//   without one they answer at once with the value their code gives for
//   "no task" (24 unless stated).
// - A file request whose status means that the front end failed sets the
//   task's host error number to HOST_ERROR_FRONT_END, so that the file
//   layer fetches the front end's text with 2038.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/upper_routines.h"
#include "engine/runtime/workspace.h"
#include "engine/server/task_server.h"
#include "engine/workspace/front_end_files.h"

// The largest piece of a file that one 2026 or 2027 request carries, so
// that a piece and its message fit the default buffer.
inline constexpr uint64_t FILE_PIECE_BYTES = 1052672;
// Limits checked before a request is sent.
inline constexpr uint64_t CHART_MESSAGE_LIMIT = 2147483648;   // 2011: message size
inline constexpr uint64_t GUI_VALUE_LIMIT = 2147479553;       // 2016: value block size
inline constexpr uint64_t GUI_MESSAGE_MARGIN = 512;
inline constexpr uint64_t CHART_MESSAGE_MARGIN = 4096;
inline constexpr uint64_t LOCK_VALUE_LIMIT = 2147483648;      // 2051: third and fourth values
inline constexpr size_t NFILE_TYPE_BYTES = 4;                 // 2049: type and creator blocks
inline constexpr size_t EDITOR_NAME_LIMIT = 100;
inline constexpr size_t PROFILE_NAME_LIMIT = 260;

// The current task when it serves a front end over a link, else null.
APLTaskServer* server_task();

// The steps of every engine request around its items: begin_engine_request
// polls for an attention (unless `poll` is false), flushes the session
// output for the session requests 2002-2008, and begins the message of
// `size` bytes (0: the default buffer); the caller puts the items;
// exchange_engine_request sends it, waits for the reply and, when
// `take_attention`, carries the reply's attention bit into attention
// pending.  The reply's items are then read from the link.
void begin_engine_request(APLTaskServer& task, uint16_t code, bool poll = true, uint32_t size = 0);
void exchange_engine_request(APLTaskServer& task, bool take_attention = true);

// 2001, at session start: the front end's ten library folders, its
// documents folder, path separator and platform name, into the task.
void request_library_folders(APLTaskServer& task);

// 2014 and 2015: a function key's text (an engine array block) is set, or
// fetched into `destination` (status 0; 28 when the reply has none).
int request_set_function_key(int key, const uint8_t* text);
int request_get_function_key(int key, uint8_t* destination, uint64_t room);

// 2018-2020: the GUI system's event queue, the open test of an object, and
// the object whose event handler runs; on status 0 the answered array goes
// into `destination`.
int request_event_queue(int sub_code, int value1, int value2, uint8_t* destination, uint64_t room);
int request_object_is_open(const char* object, uint8_t* destination, uint64_t room);
int request_current_event_object(uint8_t* destination, uint64_t room);

// 2016 and 2017 for the GUI system's functions (core/upper_routines.h):
// a value of several blocks goes as a nested vector of their records.
int request_gui_set(const std::string& first, const std::string& rest, const std::string& member,
                    const GuiValueParts& parts, bool as_vector);
int request_gui_get(const std::string& first, const std::string& rest, const std::string& member, uint8_t* area,
                    uint64_t room);

// 2023: a call into a library on the front end's machine.
int request_call_library(const uint8_t* descriptor, const uint8_t* arguments, const char* text, uint8_t* destination,
                         uint64_t room);

// Workspace-family files on the front end's machine (2025-2034).
int request_wsfile_open(const char* name, const char* mode, int32_t& handle);
// Reads `length` bytes in pieces: 0, FILE_STATUS_END when the file ended
// first, FILE_STATUS_FAILED when interrupted or the front end failed, or
// the front end's status.
int request_wsfile_read(int32_t handle, uint64_t length, uint8_t* buffer);
int send_write_block(int32_t handle, uint64_t length, const uint8_t* data);
int send_close_file(int32_t handle);
// Opens a workspace file, reads `length` bytes of it (an earlier end is not
// an error) and closes it.
int request_wsfile_open_ws(const char* name, uint64_t length, uint8_t* buffer);
// The two answered ints, the first in the high half.
int64_t request_wsfile_info(const char* name);
int request_delete_file(const char* name);
// Saves safely: a temporary file is created (2034), written, closed and
// given the final name (2047; a failure there gives its code + 4).
int request_save_file(const char* name, const uint8_t* data, uint64_t length);

// The listing cursor on the front end (2035-2037) and its listing (2039).
int request_list_first(const char* folder);
// The next name into `buffer` (NUL-terminated, cut to `size` - 1); the
// status (0 with an empty name at the end).
int request_list_next(char flag, char* buffer, size_t size);
void request_list_end();
// The front end's text of its last file error, with up to two trailing line
// ends removed; its length.
size_t request_file_error_text(char* buffer, size_t size);
int request_list_files(const char* folder, int component_files_only, uint8_t* destination, uint64_t room);

// Native files on the front end's machine (2040-2051).
int request_nfile_create(const char* name, int mode);
int request_nfile_open(const char* name, int mode, int share);
int request_nfile_close(int32_t handle);
int request_nfile_erase(const char* name);
// 0 with the new position's two words, or ERR_FILE_IO.
int request_nfile_seek(int32_t handle, int32_t high, int32_t low, int origin, int32_t& new_high, int32_t& new_low);
// Reads up to `count` bytes into `buffer`: 0 with the count read in `read`;
// ERR_WS_FULL when they do not fit `size`; ERR_FILE_IO (`read` -1) when the
// front end failed.
int request_nfile_read(int32_t handle, int32_t count, uint8_t* buffer, size_t size, int32_t& read);
int request_nfile_write(int32_t handle, int32_t count, const uint8_t* data);
int send_rename_file(const char* old_name, const char* new_name);
int request_nfile_resize(int32_t handle, int64_t old_size, int64_t new_size);
int request_nfile_set_type(const char* name, const uint8_t* type, size_t type_length, const uint8_t* creator,
                           size_t creator_length);
// The answered status, its byte block copied into `info` (NFILE_INFO_BYTES
// at least, else 4 without sending) and its two ints.
int request_nfile_info(const char* name, uint8_t* info, size_t size, int32_t& value1, int32_t& value2);
// On status 68 the front end's text is copied into `text` and the host
// error number set to -1.
int request_nfile_lock(int32_t handle, int type, int64_t length, int64_t offset, int timeout_ms, char* text,
                       size_t size);

// Current-task forms of the task operations: 88 without a server task for
// the caret and session actions, 1 for printing, 3 for the listing cursor,
// 24 for the rest.
int task_set_pending_value(int column, int line);
int task_append_minus_one(int column);
int task_print_request(int on);
int task_print_default();
int task_list_next(char* buffer, size_t size, char flag);
int task_request_simple(int code);
int task_event_queue_request(int sub_code, int value1, int value2, uint8_t* destination, uint64_t room);
int task_supervisor_request_a(uint8_t* destination, uint64_t room);
int task_supervisor_request_b(const char* object, uint8_t* destination, uint64_t room);
// The editor (2010), the profiler window (2054) and the profile's saving
// (2055) through the current task: the front end's result, 0 when that is
// INTERRUPT.
int task_open_editor(const char* name, int kind, int modal);
// The interpreter's stop reporter (2021), at the stop's frame position:
// STOP_HALT without a server task.  A step is passed by (STOP_RUN_ON, no
// report) under step mode 1 when it is deeper than the stop last reported
// (inside a call), and under step mode 3 unless it is shallower (until the
// function returns).  Each report sent records its frame.
int task_report_stop(const StopRequest& stop, uint64_t frame);
int task_show_profiler();
int task_save_profile(const char* file_name, int option);
// The quick chart (2011) of the data array at `data`, the second array at
// `second` and the option text (a character array) at `option_text` (0:
// none): ERR_DOMAIN when the data cannot be charted (with or without a
// server task), the option text's error when it is not text, else the
// front end's result.
int task_show_chart(Workspace* ws, uint64_t data, uint64_t second, uint64_t option_text);
