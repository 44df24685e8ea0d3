// Temporaries of whole-file writes, locked while they are written.
#include "engine/workspace/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

constexpr char TEMPORARY_SUFFIX = '~';
// The byte of the temporary whose lock says a writer holds it, far past
// any data (a component file's own locks lie below it).
constexpr off_t WRITER_LOCK_BYTE = off_t(1) << 41;
// A temporary that a remover or a creator holds for a moment is tried
// again this often before the write gives up.
constexpr int OPEN_ATTEMPTS = 20;
constexpr auto OPEN_RETRY = std::chrono::milliseconds(10);

bool lock_writer_byte(int fd) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = WRITER_LOCK_BYTE;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Whether `fd` is still the file named `path`.
bool still_named(int fd, const std::string& path) {
    struct stat open_file {}, named {};
    return ::fstat(fd, &open_file) == 0 && open_file.st_nlink > 0 && ::stat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

std::string temporary_name(const std::string& path) { return path + TEMPORARY_SUFFIX; }

int open_temporary(const std::string& path) {
    std::string temporary = temporary_name(path);
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(OPEN_RETRY);
        int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            remove_stale_temporary(path);
            continue;
        }
        // A remover may have taken the new file for a stale one between the
        // creation and the lock: then the name is no longer this file.
        if (lock_writer_byte(fd) && still_named(fd, temporary)) return fd;
        ::close(fd);
    }
    errno = EBUSY;
    return -1;
}

bool commit_temporary(int fd, const std::string& path) {
    std::string temporary = temporary_name(path);
    // The new file keeps the mode of the one it replaces, and its owner
    // where the process may give it (the temporary's came from the umask
    // and the writer).
    struct stat replaced {};
    if (::stat(path.c_str(), &replaced) == 0) {
        if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
            // Another owner is kept only by a process that may give files away.
        }
        ::fchmod(fd, replaced.st_mode & 07777);
    }
    // The rename comes before the close, which ends the lock.
    if (::rename(temporary.c_str(), path.c_str()) == 0) {
        ::close(fd);
        return true;
    }
    int error = errno;
    discard_temporary(fd, path);
    errno = error;
    return false;
}

void discard_temporary(int fd, const std::string& path) {
    ::unlink(temporary_name(path).c_str());
    ::close(fd);
}

bool remove_stale_temporary(const std::string& path) {
    std::string temporary = temporary_name(path);
    int fd = ::open(temporary.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool stale = lock_writer_byte(fd);
    if (stale && still_named(fd, temporary)) ::unlink(temporary.c_str());
    ::close(fd);
    return stale;
}
