// Native files on the front end's machine, for the engine's requests
// 2040-2051, through POSIX file descriptors; the dispatcher gives each
// engine handles of its own for them.  A result of -1 leaves the C error
// number for the dispatcher to keep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kovawin {

int HostFileCreate(const std::string& name, int permission_mode);
// Access by flags bits 0-1: 0 read, 1 write, 2 or 3 both; never creates.
int HostFileOpen(const std::string& name, int flags);
int HostFileClose(int handle);
int HostFileDelete(const std::string& name);
// Moves to the 64-bit distance (high, low) from origin 1 the current
// position, 2 the end, any other the start; the new position's low word,
// its high word left in `high`; -1 on failure.
int32_t HostFileSeek(int handle, int32_t& high, uint32_t low, int origin);
long HostFileRead(int handle, void* buffer, size_t count);
long HostFileWrite(int handle, const void* data, size_t count);
int HostFileRename(const std::string& old_name, const std::string& new_name);
// 0, or 68 when the file cannot be cut or grown.
int HostFileResize(int handle, int64_t current_size, int64_t new_size);
// File types and creators do not exist here: 0.
int HostFileSetType(const std::string& name);
// The two names asked for do not exist here: two empty names; 4 when the
// buffer holds less than the two terminators.
int HostFileNames(char* buffer, size_t size, int32_t& length1, int32_t& length2);
// Mode 0 unlocks, 1 a shared lock, any other an exclusive one, over `length`
// bytes (-1: to the end of any file) from `offset` (-1: the current
// position).  A taken region is tried again every 100 ms until `timeout_ms`
// passes (0: at once; negative: until `interrupted` says so).  0, 68 with
// `message` set, or 120 when interrupted.
int HostFileLock(int handle, int mode, int64_t length, int64_t offset, int timeout_ms,
                 const std::function<bool()>& interrupted, std::string& message);

}  // namespace kovawin
