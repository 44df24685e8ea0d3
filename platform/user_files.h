// The files and folders that keep the user's work and settings: where a
// write that replaces a file whole puts its new contents, and folders made
// for the user alone.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// The file that a whole-file write to `path` replaces, in `target`: the
// file a symbolic link names (followed link by link, so that the link stays
// and the file it names takes the new contents, its temporary beside it),
// or `path` itself.  False with errno set when that is neither a regular
// file nor missing: a folder (EISDIR), a FIFO, a device or a socket
// (EINVAL), which a rename would replace and a write could hang on.
bool resolve_replaced_file(const std::string& path, std::string& target);

// Opens `path` as open(2) with `flags` (and `mode` for a file it makes),
// but only a regular file: the open never waits (as it would on a FIFO
// without a peer), and anything else is closed again.  The descriptor is
// left blocking and closed on exec.  -1 with errno set otherwise: EISDIR
// for a folder, EINVAL for a FIFO, a device or a socket.
int open_regular_file(const std::string& path, int flags, mode_t mode);
// The same as a stream opened with the fopen mode text `mode` ("rb", "wb",
// "ab", each with "+"); a file it makes gets 0666 less the umask.
std::FILE* open_regular_stream(const std::string& path, const char* mode);

// Makes `folder` and the folders above it that are missing, each readable
// by its owner alone (files inside keep the creator's umask).  False with
// errno set when one cannot be made; folders that exist are left as they
// are.
bool make_private_folders(const std::string& folder);

// Takes group and other access away from `folder` when it is a folder of
// this user's (not a link) that grants any: one of the program's own
// folders that an earlier version made with the umask's mode.  A missing
// folder, a link or another user's folder is left as it is.  False with
// errno set when the mode could not be changed.
bool make_folder_private(const std::string& folder);
