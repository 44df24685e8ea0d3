// The workspace a session starts with (the `loadws` preference, -loadws or
// the engine's last command-line word), as both programs take it: the
// file as named when there is one (a workspace saved under a path has no
// extension), else the name with ".aws" added unless it ends so already,
// loaded silently (SLOAD) at the session's first prompt; a file that cannot be
// opened for reading ends the session with START_WORKSPACE_NOT_VALID.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

inline constexpr const char* START_WORKSPACE_NOT_VALID = "Cannot load %s - not a valid workspace file";
inline constexpr std::string_view START_WORKSPACE_EXTENSION = ".aws";

// Whether `loadws` names a workspace: a session on standard output without
// one has the single blank.
inline bool names_start_workspace(std::string_view loadws) {
    return loadws.find_first_not_of(' ') != std::string_view::npos;
}

namespace start_workspace_detail {
inline bool readable_file(const std::string& file) {
    std::error_code failed;
    return std::ifstream(file, std::ios::binary) && !std::filesystem::is_directory(file, failed);
}
}  // namespace start_workspace_detail

// The workspace file of `loadws`, as the host path of the program's
// working folder: the name itself when it is a readable file, else the
// name with the extension.
inline std::string start_workspace_file(std::string_view loadws) {
    std::string file(loadws);
    if (start_workspace_detail::readable_file(file)) return file;
    std::string_view ext = START_WORKSPACE_EXTENSION;
    bool has_extension = file.size() >= ext.size();
    for (size_t i = 0; has_extension && i < ext.size(); ++i)
        has_extension = std::tolower(static_cast<unsigned char>(file[file.size() - ext.size() + i])) == ext[i];
    if (!has_extension) file += ext;
    return file;
}

// The file to load, made absolute so that the load finds the very file
// that was checked, whatever library a bare name would name; empty when
// it cannot be opened for reading.
inline std::string readable_start_workspace(std::string_view loadws) {
    std::string file = start_workspace_file(loadws);
    if (!start_workspace_detail::readable_file(file)) return {};
    std::error_code failed;
    std::filesystem::path whole = std::filesystem::absolute(file, failed);
    return failed ? file : whole.lexically_normal().string();
}
