// Workspace-family files: their names (library folder, name, extension
// tag), the machine that holds each one, and the whole-file reads, writes
// and deletes through which the workspace commands reach them on either
// machine.  Also the stream that a command reading or writing a file keeps
// open, so that a reset of execution can close it, and the dump file of a
// system error.
//
// Invariants:
// - A name given as a path gets neither folder nor extension; any other
//   name is the library folder, the name and the task's extension tag.
// - A whole file is written to the final name followed by "~" first and
//   only then renamed over the old file, which is never deleted first: at
//   every moment the final name holds the old file or the new one, whole.
//   The temporary is locked while it is written (temporary_files.h); one a
//   killed save left is removed by the next save of that file.
// - Every routine returns a status (FILE_OK, FILE_NOT_FOUND, FILE_FAILED,
//   FILE_NOT_WORKSPACE, FILE_SHORT); the text of the last failure is kept
//   for the "IO ERROR: " reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/runtime/workspace.h"

// Statuses.
inline constexpr int FILE_OK = 0;
inline constexpr int FILE_NOT_FOUND = 1;
inline constexpr int FILE_FAILED = 3;
inline constexpr int FILE_SHORT = 5;
inline constexpr int FILE_NOT_WORKSPACE = 7;

// The header at the start of every workspace image (its fields are in
// workspace_layout.h).
inline constexpr uint64_t IMAGE_HEADER_BYTES = 26;
inline constexpr uint64_t IMAGE_PROBE_BYTES = 30;
inline constexpr uint16_t IMAGE_VERSION = 700;
inline constexpr uint16_t IMAGE_BYTE_ORDER_MARK = 1011;
inline constexpr uint16_t IMAGE_SWAPPED_MARK = 0xF303;
inline constexpr uint8_t LETTERS_64_PLAIN = 'd';
inline constexpr uint8_t LETTERS_64_OBJECTS = 'e';
inline constexpr uint8_t LETTERS_32_OLD = '2';
inline constexpr uint8_t LETTERS_32 = '3';
// Bit 1 of the lock's last byte marks a lock written by SAVE without a
// name; it takes no part in comparisons.
inline constexpr uint8_t LOCK_MARKER_BIT = 0x02;

inline constexpr uint64_t FULL_ID_LIMIT = 255;

// The place of a file: the machine and the host path (UTF-8, without its
// side marker).
struct FilePlace {
    bool on_front_end = false;
    std::string path;
};

// The place of the workspace-family file `name` (APL text) of `library`
// for the task's extension tag; `is_path` leaves the name as it is.
FilePlace workspace_file_place(int64_t library, bool is_path, const uint8_t* name, size_t length, Workspace* ws);

// The file's size in bytes: FILE_OK, FILE_NOT_FOUND or FILE_FAILED.
int file_size_of(const FilePlace& place, uint64_t& size);
// A file on the engine's machine is read and written in pieces of this
// size, small enough that a piece just read, or about to be written, is
// still in the processor's cache when a hook below looks at it.
inline constexpr uint64_t WORKSPACE_PIECE_BYTES = uint64_t(2) << 20;
// Told how many bytes of the buffer a read has filled, each time a piece
// of the file arrives.
using ReadProgress = std::function<void(uint64_t filled)>;
// Reads the first `length` bytes: FILE_OK, FILE_NOT_FOUND, FILE_FAILED, or
// FILE_SHORT when the file ended first.  Each piece of a file on the
// engine's machine is reported to `progress`; a file on the front end's
// arrives whole and is not reported.
int read_file_start(const FilePlace& place, uint8_t* buffer, uint64_t length, const ReadProgress& progress = {});
// A piece of a file written whole.
struct FilePiece {
    const uint8_t* data;
    uint64_t length;
};
// Shown each part of a file just before it is written, in order: a writer
// may still fill in the pieces after it.
using WriteHook = std::function<void(const uint8_t* data, uint64_t length)>;
// Writes a whole file through its temporary: the pieces one after the
// other.  FILE_OK or FILE_FAILED.
int write_whole_file(const FilePlace& place, std::initializer_list<FilePiece> pieces,
                     const WriteHook& before_write = {});
// FILE_OK, FILE_NOT_FOUND or FILE_FAILED.
int delete_ws_family_file(const FilePlace& place);

// The text of the last failure of these routines (host text).
const std::string& last_file_error_text();
// Prints "IO ERROR: " and the text of the last failure on a line.
void report_file_error(Workspace* ws);

// Reads the first IMAGE_PROBE_BYTES of a workspace file and checks its
// header: FILE_OK, FILE_NOT_FOUND, FILE_FAILED or FILE_NOT_WORKSPACE.
int read_workspace_header(const FilePlace& place, uint8_t (&header)[IMAGE_PROBE_BYTES]);

// Messages of the commands that look for a workspace file.
inline constexpr const char* WS_NOT_FOUND_TEXT = "WS NOT FOUND";
inline constexpr const char* WS_LOCKED_TEXT = "WS LOCKED";

// Probe results.
inline constexpr int PROBE_MISSING = 0;
inline constexpr int PROBE_MATCHES = 1;
inline constexpr int PROBE_LOCKED = -1;
// Probes a workspace file against `lock`: true with `result` set, or false
// after a message.
bool probe_workspace_file(const FilePlace& place, const uint8_t lock[8], int& result, Workspace* ws);
// Probes with the lock marker set, then, when that differs, without it.
bool probe_with_marker(const FilePlace& place, const uint8_t lock[8], int& result, Workspace* ws);

// The stream a command keeps open while it reads or writes a file; a reset
// of execution closes it.  0, or 4 after "IO ERROR: " when closing failed.
void remember_open_stream(int descriptor);
void forget_open_stream();
int close_open_stream(Workspace* ws);

// Writes the workspace (with a copy of its operand stack, then the check a
// save writes after them) as the dump file of a system error, named after
// the identification with the dump extension in the identification's
// library; true when written.
bool write_workspace_dump(Workspace* ws);
