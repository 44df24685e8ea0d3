// The files of the component layer (tied component files and library
// containers) on the machine that holds them: on the engine's machine
// through the system's calls, on the front end's through its file requests
// (2040-2051).  The layer above works on a BlockFile alone and never asks
// which side it is on.
//
// Invariants:
// - Both sides lock the same ranges: the tie-mode byte and the operation
//   range lie below 2^31, where the front end's lock request reaches, so
//   that engines working on one file from both sides of a machine see each
//   other's ties, operations and holds.
// - A failure on the engine's machine keeps the system's error number as
//   the component table's last error; one on the front end's machine keeps
//   HOST_ERROR_FRONT_END, whose text is asked of the front end when shown.
// - A read that meets the end of the file gives DATA DAMAGED: the
//   structure named blocks the file does not have.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "engine/workspace/component_files.h"
#include "engine/workspace/workspace_files.h"

// The byte whose lock says how a file is tied, past the operation range.
inline constexpr off_t TIE_MODE_BYTE = 0x7FFFFFFF;
// The range an operation or a hold locks (from byte 0).
inline constexpr off_t OPERATION_RANGE = 0x7FFFFFFF;

// Opens an existing file for reading and writing (or reading only):
// FILE NOT IN SYSTEM when it does not exist, else FILE I/O ERROR.
BlockFile open_block_file(const FilePlace& place, bool writes);
// Creates a file for reading and writing: with `only_new` a file that
// exists already is refused, else it is emptied.
BlockFile create_block_file(const FilePlace& place, bool only_new);
void close_block_file(BlockFile& file);
// Writes the file's data through to its disk (the engine's machine; the
// front end's machine writes as it closes).
void sync_block_file(const BlockFile& file);

void read_block_bytes(const BlockFile& file, uint8_t* data, uint64_t n, uint64_t at);
void write_block_bytes(const BlockFile& file, const uint8_t* data, uint64_t n, uint64_t at);
uint64_t block_file_length(const BlockFile& file);

// A lock of the range (F_RDLCK or F_WRLCK) taken at once: false when
// another process holds a conflicting one; other failures are thrown.
bool set_file_lock(const BlockFile& file, short type, off_t start, off_t length);
// Gives a lock of the range back; never fails (destructors call it).
void release_file_lock(const BlockFile& file, off_t start, off_t length) noexcept;
// The same, waited for: tried every 100 ms for 5 seconds while another
// process holds a conflicting one (the front end tries as often while it
// waits), then FILE OR COMPONENT HELD.
void wait_for_file_lock(const BlockFile& file, short type, off_t start, off_t length);
// True when the file open as `file` no longer has a name: another process
// replaced it whole while this one had it open.  The front end cannot
// tell: false there.
bool file_replaced(const BlockFile& file);

void rename_block_file(const FilePlace& from, const std::string& to);
void erase_block_file(const FilePlace& place);
