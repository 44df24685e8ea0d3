// The temporary through which a file is written whole: the final name
// followed by "~", written and then renamed over the final name, so that
// the final name always holds the old file or the new one, whole.
//
// Invariants:
// - A writer holds a lock on its temporary from the moment the name is its
//   own until the rename, so a temporary that nobody holds is one a killed
//   writer left behind.  Only such a temporary is ever removed: by the next
//   write through it (a save of that workspace, a compaction or copy of that
//   component file) and by a tie of the component file.
// - A temporary another live process is writing is never truncated nor
//   removed; a write that finds one fails with EBUSY.
#pragma once

#include <string>

// The temporary's name for the file `path`.
std::string temporary_name(const std::string& path);

// Creates the temporary of `path` for writing (a stale one is removed
// first) and locks it: its descriptor, or -1 with errno set.
int open_temporary(const std::string& path);

// Renames the temporary written through `fd` over `path` and closes `fd`,
// giving it the mode (and, where the process may, the owner) of the file
// it replaces; false with errno set when the rename failed (the temporary
// is removed).
bool commit_temporary(int fd, const std::string& path);

// Removes the temporary of `path` that was being written through `fd`,
// and closes `fd`.
void discard_temporary(int fd, const std::string& path);

// Removes the temporary of `path` when a killed writer left it; one a live
// writer holds is left.  True when no temporary remains.
bool remove_stale_temporary(const std::string& path);
