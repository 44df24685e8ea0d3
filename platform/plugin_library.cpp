// Library loading along the configured folders.
#include "platform/plugin_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/config_store.h"

namespace {

constexpr const char* LIBRARY_FOLDERS_VALUE = "LIBPATH";
constexpr const char* INSTALLED_LIBRARY_FOLDER = "lib";

bool plain_file_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
           name.find('\0') == std::string::npos;
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> plugin_library_folders() {
    std::vector<std::string> folders;
    if (std::optional<std::string> configured = config_value(LIBRARY_FOLDERS_VALUE)) {
        size_t start = 0;
        while (start <= configured->size()) {
            size_t end = configured->find(':', start);
            if (end == std::string::npos) end = configured->size();
            if (end > start) folders.push_back(configured->substr(start, end - start));
            start = end + 1;
        }
    }
    folders.push_back(program_path(INSTALLED_LIBRARY_FOLDER, ""));
    return folders;
}

void* load_library_from_folder(std::string folder, const std::string& name) {
    if (!plain_file_name(name) || folder.empty()) return nullptr;
    if (folder.back() != '/') folder += '/';
    for (const std::string& file : {name, "lib" + name + ".so", name + ".so"}) {
        std::string path = folder + file;
        if (!is_regular_file(path)) continue;
        if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    }
    return nullptr;
}

void* load_library(const std::string& name) {
    for (const std::string& folder : plugin_library_folders())
        if (void* library = load_library_from_folder(folder, name)) return library;
    return nullptr;
}

void* find_library_entry(void* library, const char* name) {
    if (void* entry = ::dlsym(library, name)) return entry;
    std::string underscored = std::string("_") + name;
    return ::dlsym(library, underscored.c_str());
}

void free_library(void* library) {
    if (library) ::dlclose(library);
}
