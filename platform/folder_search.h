// Reading the entries of one folder on the engine's machine: the stand-in
// for the system's find-first/find-next search of a folder.
//
// Invariant: a search that began is ended exactly once; entries come in the
// order the file system gives them, without "." and "..", and folders are
// left out.
#pragma once

#include <dirent.h>

#include <string>

struct FolderSearch {
    DIR* folder = nullptr;
    int folder_fd = -1;
};

// Opens the folder; false when it cannot be entered (errno says why).
bool begin_folder_search(FolderSearch& search, const std::string& folder);
// The next entry that is not a folder; false at the end.
bool next_folder_entry(FolderSearch& search, std::string& name);
void end_folder_search(FolderSearch& search);
