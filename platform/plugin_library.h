// Loading the libraries that APL code names (bridges, SQL drivers,
// auxiliary processors, native-call libraries): the stand-in for the
// system's library loading by name.
//
// A name from APL is never handed to the dynamic loader's own search: it
// must be a plain file name (no folder part), and it is looked for only in
// the configured folders: the value "LIBPATH" (folders separated by ':'),
// then the "lib" folder of the installation.  In each folder the name is
// tried as given, then as lib<name>.so and <name>.so.  Libraries stay
// loaded for the life of the process unless a caller frees one that failed
// its checks, or gives its references back at the task's end.
#pragma once

#include <string>
#include <vector>

// The installation's folder of plug-ins and of the in-process interpreter
// library.
inline constexpr const char* INSTALLED_LIBRARY_FOLDER = "lib";

// The folders searched, in order.
std::vector<std::string> plugin_library_folders();

// The loaded library, or null when the name is not a plain file name or no
// folder holds a library of that name that loads.
void* load_library(const std::string& name);
// The same search in one folder of the engine's own choosing.
void* load_library_from_folder(std::string folder, const std::string& name);

// The folders of the system's loader, in its order: the entries of
// LD_LIBRARY_PATH (unless the process runs with raised rights), the folders
// that /etc/ld.so.conf and the files it includes name, then the loader's own
// folders.  Only absolute folders are kept: an empty or relative entry,
// which the loader would take as the current folder or one below it, is
// left out.
std::vector<std::string> system_library_folders();
// A plain file name looked up in the system's folders as load_library looks
// in the configured ones, each candidate opened by its full path: the name
// is never given to the loader's own search, so the current folder is never
// searched.
void* load_system_library(const std::string& name);

// The entry point `name`, or the same name with a leading underscore; null
// when the library has neither.
void* find_library_entry(void* library, const char* name);

void free_library(void* library);
