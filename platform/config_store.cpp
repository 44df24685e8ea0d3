// Installation settings from the environment and the configuration file.
#include "platform/config_store.h"

#include <cstdlib>
#include <fstream>

namespace {

constexpr const char* ENVIRONMENT_PREFIX = "KOVA_";
constexpr const char* CONFIG_FILE_NAME = "/config";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string user_config_folder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return std::string(config) + "/kova";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/kova";
    return ".";
}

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
