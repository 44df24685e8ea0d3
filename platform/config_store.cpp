// Installation settings from the environment and the configuration file.
#include "platform/config_store.h"

#include <cstdlib>
#include <fstream>

#include "platform/host_system.h"
#include "platform/user_files.h"

namespace {

constexpr const char* ENVIRONMENT_PREFIX = "KOVA_";
constexpr const char* CONFIG_FILE_NAME = "/config";
constexpr char SEPARATOR = '/';

// Stand-ins for the installation's folders when the configuration names
// none: the installation the running program belongs to, else a fixed
// installation folder, and the user's own configuration folder for the
// preferences (the installation folder is not the user's to write).
constexpr const char* DEFAULT_PROGRAM_FOLDER = "/opt/kova";
constexpr std::string_view PROGRAMS_SUB_FOLDER = "bin";
constexpr const char* PROGRAM_FOLDER_VALUE = "PATH";
constexpr const char* PREFERENCE_FOLDER_VALUE = "PREFSPATH";
constexpr const char* LIBRARY_SUB_FOLDER = "ws";
// The stand-in for the user's folders where there is no home.
constexpr const char* CURRENT_FOLDER = ".";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string without_trailing_separator(std::string folder) {
    if (!folder.empty() && folder.back() == SEPARATOR) folder.pop_back();
    return folder;
}

// A program that runs from the bin folder of an installation (the build tree
// is laid out as one) belongs to the folder above it.
std::string default_program_folder() {
    std::string program = own_program_path();
    size_t slash = program.find_last_of(SEPARATOR);
    if (slash == std::string::npos || slash == 0) return DEFAULT_PROGRAM_FOLDER;
    std::string folder = program.substr(0, slash);
    size_t up = folder.find_last_of(SEPARATOR);
    if (up == std::string::npos || up == 0 || std::string_view(folder).substr(up + 1) != PROGRAMS_SUB_FOLDER)
        return DEFAULT_PROGRAM_FOLDER;
    return folder.substr(0, up);
}

}  // namespace

std::string user_config_folder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return std::string(config) + "/kova";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/kova";
    return CURRENT_FOLDER;
}

void keep_config_folder_private() {
    std::string folder = user_config_folder();
    if (folder != CURRENT_FOLDER) make_folder_private(folder);
}

std::string user_data_folder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == SEPARATOR) return std::string(data) + "/kova";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/kova";
    return ".";
}

std::string default_library_folder() { return user_data_folder() + SEPARATOR + LIBRARY_SUB_FOLDER + SEPARATOR; }

std::optional<std::string> config_value(std::string_view name) {
    std::string variable = ENVIRONMENT_PREFIX + std::string(name);
    if (const char* value = std::getenv(variable.c_str()); value && *value) return std::string(value);

    std::ifstream in(user_config_folder() + CONFIG_FILE_NAME);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        size_t equals = text.find('=');
        if (equals == std::string_view::npos || trim(text.substr(0, equals)) != name) continue;
        std::string_view value = trim(text.substr(equals + 1));
        if (!value.empty()) return std::string(value);
    }
    return std::nullopt;
}

std::string program_path(std::string_view sub_folder, std::string_view name) {
    std::optional<std::string> folder = config_value(PROGRAM_FOLDER_VALUE);
    std::string path = without_trailing_separator(folder ? *folder : default_program_folder());
    path += SEPARATOR;
    path += sub_folder;
    path += SEPARATOR;
    path += name;
    return path;
}

std::string prefs_path(std::string_view name) {
    std::optional<std::string> folder = config_value(PREFERENCE_FOLDER_VALUE);
    std::string path = without_trailing_separator(folder ? *folder : user_config_folder());
    path += SEPARATOR;
    path += name;
    return path;
}
