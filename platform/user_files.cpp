// Replacing the user's files and making the user's folders.
#include "platform/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Links followed before a path is taken for a loop, as the system does.
constexpr int LINK_LIMIT = 40;
constexpr mode_t PRIVATE_FOLDER_MODE = 0700;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t OTHERS_ACCESS = 077;
constexpr mode_t PERMISSION_BITS = 07777;

// errno for a file that is not regular.
int not_regular_error(mode_t type) { return S_ISDIR(type) ? EISDIR : EINVAL; }

// The open(2) flags of an fopen mode text; false for a text fopen refuses.
bool stream_flags(const char* mode, int& flags) {
    bool update = mode[0] != 0 && std::strchr(mode + 1, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            flags = update ? O_RDWR : O_RDONLY;
            return true;
        case 'w':
            flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            return true;
        case 'a':
            flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            return true;
        default:
            return false;
    }
}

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

int open_regular_file(const std::string& path, int flags, mode_t mode) {
    // A path already known not to be a regular file is refused before the
    // open, which would otherwise fail with a FIFO's own error (ENXIO).
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = not_regular_error(st.st_mode);
        return -1;
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : not_regular_error(st.st_mode);
    if (error == 0) {
        int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

std::FILE* open_regular_stream(const std::string& path, const char* mode) {
    int flags = 0;
    if (!stream_flags(mode, flags)) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = open_regular_file(path, flags, NEW_FILE_MODE);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

bool make_private_folders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), PRIVATE_FOLDER_MODE) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

bool make_folder_private(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat st {};
    bool done = ::fstat(fd, &st) == 0;
    if (done && st.st_uid == ::geteuid() && (st.st_mode & OTHERS_ACCESS) != 0)
        done = ::fchmod(fd, st.st_mode & PERMISSION_BITS & ~OTHERS_ACCESS) == 0;
    int error = errno;
    ::close(fd);
    errno = error;
    return done;
}
