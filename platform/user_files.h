// The files and folders that keep the user's work and settings: where a
// write that replaces a file whole puts its new contents, and folders made
// for the user alone.
#pragma once

#include <string>

// The file that a whole-file write to `path` replaces, in `target`: the
// file a symbolic link names (followed link by link, so that the link stays
// and the file it names takes the new contents, its temporary beside it),
// or `path` itself.  False with errno set when that is neither a regular
// file nor missing: a folder (EISDIR), a FIFO, a device or a socket
// (EINVAL), which a rename would replace and a write could hang on.
bool resolve_replaced_file(const std::string& path, std::string& target);

// Makes `folder` and the folders above it that are missing, each readable
// by its owner alone (files inside keep the creator's umask).  False with
// errno set when one cannot be made; folders that exist are left as they
// are.
bool make_private_folders(const std::string& folder);
