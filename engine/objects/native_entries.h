// The libraries and entry points that the task's native calls use, found
// once and kept, so that a call of a function declared with ⎕NA does not
// search the library folders, open the library and look its entry up again.
//
// Invariants:
// - An entry is kept by its library name and entry name as the declaration
//   writes them, never by anything of the workspace, so that a function
//   redefined, copied or loaded finds the entry its own text names.
// - Every library an entry was found in is held by one reference of the
//   dynamic loader, however often it is found; a library that is found
//   again (after the entries were forgotten, or under another name) gives
//   its extra reference back at once.  The held libraries stay loaded until
//   the task ends, as the libraries of native calls do.
// - A library that is not found, or lacks the entry asked for, is not kept:
//   the next call searches again and gives the same error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// 0 with `entry` the address of `function` in the library named `library`;
// LOGICAL UNIT NOT FOUND when no library of that name loads, COMPONENT NOT
// IN FILE when it has no such entry (a library loaded only for that look-up
// is unloaded again).
uint32_t find_native_entry(const std::string& library, const std::string& function, void*& entry);

// Makes every later call look its library up again in the folders then
// configured: after ⎕NA defines a function and when the workspace is
// cleared or replaced.  The libraries stay loaded.
void forget_native_entries();

// Forgets every entry and gives up the references to the libraries held,
// so that a process that loads and unloads libraries many times (the unit
// tests) starts afresh.  A task never calls it: its libraries stay loaded
// until its process ends, as code a library started (a thread, a handler)
// may still run until then.
void release_native_libraries();

// What is kept, for the tests: entries found and libraries held.
struct NativeEntryCounts {
    size_t entries;
    size_t libraries;
};
NativeEntryCounts native_entry_counts();
