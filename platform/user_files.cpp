// Replacing the user's files and making the user's folders.
#include "platform/user_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// Links followed before a path is taken for a loop, as the system does.
constexpr int LINK_LIMIT = 40;
constexpr mode_t PRIVATE_FOLDER_MODE = 0700;

}  // namespace

bool resolve_replaced_file(const std::string& path, std::string& target) {
    target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
        if (S_ISREG(st.st_mode)) return true;
        if (!S_ISLNK(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (links == LINK_LIMIT) {
            errno = ELOOP;
            return false;
        }
        std::string named(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = ::readlink(target.c_str(), named.data(), named.size());
        if (n < 0) return false;
        if (size_t(n) >= named.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        named.resize(size_t(n));
        // A relative link is read from the folder that holds it.
        size_t slash = target.find_last_of('/');
        if (!named.starts_with('/') && slash != std::string::npos) named = target.substr(0, slash + 1) + named;
        target = named;
    }
}

bool make_private_folders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), PRIVATE_FOLDER_MODE) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}
