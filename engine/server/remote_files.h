// Library folders and their listing, on the engine's machine or on the
// front end's: the mount table's rows, the side a file name denotes, the
// folder search of the engine's machine and the )LIB listing over either
// side.  The reading and writing of workspace files on the
// front end's machine in pieces are engine requests (engine_requests.h).
//
// Invariants:
// - Names are APL text until the side is decided; a folder is given to the
//   side that holds it as host text (UTF-8) without its side marker.
// - One folder search of the engine's machine is open at a time, and a
//   listing always ends the search it began, on either side.
// - A listing collects at most LIBRARY_NAME_LIMIT names in an area of
//   LIBRARY_AREA_BYTES; when a folder holds more, its names are written as
//   they come, unsorted, rather than cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/workspace.h"

inline constexpr size_t LIBRARY_NAME_LIMIT = 300;
inline constexpr size_t LIBRARY_AREA_BYTES = 6000;
inline constexpr size_t LIBRARY_AREA_MARGIN = 512;
inline constexpr unsigned LIBRARY_COLUMN = 12;
// Library numbers with a meaning of their own.
inline constexpr int64_t CLIENT_HOME_LIBRARY = 99;

// Results of the listing cursor and of the listing.
inline constexpr int LIST_STARTED = 0;
inline constexpr int LIST_EMPTY = 1;
inline constexpr int LIST_FAILED = 3;

// Copies `n` bytes of `source` over the start of the task's mount table,
// then the whole table into `destination` (n = 0 only reads it).
void copy_mount_table(size_t n, const uint8_t* source, uint8_t* destination);

// The folder of a library number, as APL text: rows 0-9 of the mount table
// without surrounding blanks and tabs, 99 the front end's home ("~"), any
// other number the engine's workspace folder.  An empty row stands for the
// engine's workspace folder too.  A separator ends every folder but "~".
std::vector<uint8_t> library_folder(int64_t library);

// Decides where a name (APL text) lies and removes its side marker: true
// for the front end's machine.  ↑ means the front end (for a task that has
// one), ↓ the engine's machine, "~" the front end; any other name lies on
// the front end unless the task is local.
bool is_client_side_file_name(std::vector<uint8_t>& name);

// The folder search of the engine's machine: workspace files ("*.aws").
// Begin: LIST_STARTED, LIST_EMPTY, or LIST_FAILED when the folder cannot be
// entered.  Next: the next name without its extension (empty at the end),
// skipping names that do not begin with `flag` when it is not 0.
int lib_search_begin(const std::string& folder);
std::string lib_search_next(char flag);
void lib_search_end();
// The system's text for the last search that could not enter its folder.
std::string lib_search_error_text();

// Writes the )LIB listing of `folder` (APL text) to the session: the names
// that begin with `flag` (an APL character, 0 for all).  0, or the error
// code of the side that could not list.
int list_workspace_library(const std::vector<uint8_t>& folder, uint8_t flag);

// Lists a folder (APL text) as list_workspace_library does; a listing that
// fails is reported as "io error> " (shown IO ERROR: ) and the failed
// side's text on a line of its own.
void list_library(const std::vector<uint8_t>& folder, uint8_t flag);
