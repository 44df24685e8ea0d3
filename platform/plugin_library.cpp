// Library loading along the configured folders.
#include "platform/plugin_library.h"

#include <dlfcn.h>
#include <glob.h>
#include <sys/auxv.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/config_store.h"

namespace {

// Finds shared libraries by plain name along ordered folder lists and loads the first one that
// opens. load_library walks the configured folders and then the installed one; load_system_library
// walks folders gathered from the loader's variable, its configuration files and two fixed
// defaults. Both leave the file spellings and the loading to load_library_from_folder. A returned
// handle serves find_library_entry and is given back through free_library. The lists are built
// anew on each search, so a changed setting takes effect at the next one.
constexpr const char* LIBRARY_FOLDERS_VALUE = "LIBPATH";
constexpr const char* LOADER_PATH_VARIABLE = "LD_LIBRARY_PATH";
constexpr const char* LOADER_CONFIGURATION = "/etc/ld.so.conf";
constexpr std::string_view INCLUDE_DIRECTIVE = "include";
constexpr const char* LOADER_FOLDERS[] = {"/lib", "/usr/lib"};
// Includes nested deeper than this are not followed (a file that includes
// itself would never end).
constexpr int INCLUDE_DEPTH_LIMIT = 8;

// Keeps a name from leading out of the searched folder. An embedded zero character is refused
// because c_str() would end the path there.
bool plain_file_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
           name.find('\0') == std::string::npos;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool is_regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_absolute(const std::string& folder) { return !folder.empty() && folder.front() == '/'; }

// Drops relative and empty entries, which the splitting loops here rely on for doubled separators.
void add_absolute(std::vector<std::string>& folders, const std::string& folder) {
    if (is_absolute(folder)) folders.push_back(folder);
}

// Folders separated by ':' (the loader also takes ';').
void add_path_list(std::vector<std::string>& folders, const std::string& list) {
    size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop. "/a:b;/c" adds /a and /c and
    // drops b.
    while (start <= list.size()) {
        size_t end = list.find_first_of(":;", start);
        if (end == std::string::npos) end = list.size();
        add_absolute(folders, list.substr(start, end - start));
        start = end + 1;
    }
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// One configuration file of the loader: a folder a line (several may share
// a line, separated by blanks, tabs, commas or colons), "include PATTERN"
// for more files (a relative pattern is taken from the file's own folder),
// "#" to the end of a line a comment; other directives are passed over.
void add_configured_folders(std::vector<std::string>& folders, const std::string& file, int depth) {
    // The first file has depth 0, so files down to depth 8 are read and a file that includes
    // itself ends there.
    if (depth > INCLUDE_DEPTH_LIMIT) return;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The comment is cut before trimming, so blanks in front of "#" go too; a line without "#"
        // is kept whole.
        line = trimmed(line.substr(0, line.find('#')));
        size_t word = INCLUDE_DIRECTIVE.size();
        // A blank or tab must follow the word, so a longer word that merely starts with it is not
        // taken as the directive.
        if (line.starts_with(INCLUDE_DIRECTIVE) && line.size() > word && (line[word] == ' ' || line[word] == '\t')) {
            std::string pattern = trimmed(line.substr(word + 1));
            if (!is_absolute(pattern)) pattern = file.substr(0, file.find_last_of('/') + 1) + pattern;
            glob_t found{};
            if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
                for (size_t i = 0; i < found.gl_pathc; ++i) add_configured_folders(folders, found.gl_pathv[i], depth + 1);
            ::globfree(&found);
            continue;
        }
        size_t start = 0;
        // Words of other directives fall out here because they do not start with "/".
        while (start < line.size()) {
            size_t end = line.find_first_of(" \t,:", start);
            if (end == std::string::npos) end = line.size();
            add_absolute(folders, line.substr(start, end - start));
            start = end + 1;
        }
    }
}

}  // namespace

std::vector<std::string> plugin_library_folders() {
    std::vector<std::string> folders;
    // Configured folders come before the installed one, so their libraries win. Unlike the
    // loader's lists, relative folders are kept here and only empty pieces are skipped.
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
    // For "foo" the order is foo, libfoo.so, foo.so, all within one folder before the next folder
    // is tried.
    for (const std::string& file : {name, "lib" + name + ".so", name + ".so"}) {
        std::string path = folder + file;
        if (!is_regular_file(path)) continue;
        // RTLD_NOW makes unresolved functions fail here and not at a later call. After a failed
        // load the next spelling is tried, so a null result does not tell a missing file from an
        // unloadable one.
        if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    }
    return nullptr;
}

void* load_library(const std::string& name) {
    for (const std::string& folder : plugin_library_folders())
        if (void* library = load_library_from_folder(folder, name)) return library;
    return nullptr;
}

std::vector<std::string> system_library_folders() {
    std::vector<std::string> folders;
    // AT_SECURE is nonzero when the program runs with raised rights, such as set-user-ID; the
    // environment's folders are then ignored, as the system loader does.
    if (::getauxval(AT_SECURE) == 0)
        if (const char* list = std::getenv(LOADER_PATH_VARIABLE)) add_path_list(folders, list);
    add_configured_folders(folders, LOADER_CONFIGURATION, 0);
    for (const char* folder : LOADER_FOLDERS) folders.push_back(folder);
    return folders;
}

void* load_system_library(const std::string& name) {
    // Checked before the folders are gathered, so a refused name costs no reading of configuration
    // files.
    if (!plain_file_name(name)) return nullptr;
    for (const std::string& folder : system_library_folders())
        if (void* library = load_library_from_folder(folder, name)) return library;
    return nullptr;
}

// The name as given is tried first, then with an underscore in front: "Run", then "_Run". Null
// means neither was found.
void* find_library_entry(void* library, const char* name) {
    if (void* entry = ::dlsym(library, name)) return entry;
    std::string underscored = std::string("_") + name;
    return ::dlsym(library, underscored.c_str());
}

// Null is accepted, so the result of a failed load can be passed on without a test.
void free_library(void* library) {
    if (library) ::dlclose(library);
}
