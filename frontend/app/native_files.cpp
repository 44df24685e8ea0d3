// Native files through POSIX descriptors; region locks through fcntl.
#include "frontend/app/native_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/message_format.h"

namespace kovawin {

namespace {

constexpr int FILE_FAILURE = 68;
constexpr int NO_ROOM = 4;
constexpr int INTERRUPTED = 120;
constexpr size_t ZERO_BLOCK = 1024;
constexpr auto LOCK_RETRY = std::chrono::milliseconds(100);

}  // namespace

int HostFileCreate(const std::string& name, int permission_mode) {
    return ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode_t(permission_mode));
}

int HostFileOpen(const std::string& name, int flags) {
    errno = 0;
    struct stat status{};
    if (::stat(name.c_str(), &status) != 0) return -1;
    int access = (flags & 3) == 0 ? O_RDONLY : (flags & 3) == 1 ? O_WRONLY : O_RDWR;
    return ::open(name.c_str(), access | O_CLOEXEC);
}

int HostFileClose(int handle) { return ::close(handle); }

int HostFileDelete(const std::string& name) { return ::unlink(name.c_str()); }

// The distance is built from the signed high word and the unsigned low word, so low never spreads
// its sign into the upper half: high -1 with low 0xFFFFFFF6 moves back 10 bytes. On failure `high`
// keeps the caller's value.
int32_t HostFileSeek(int handle, int32_t& high, uint32_t low, int origin) {
    off_t distance = off_t((int64_t(high) << 32) | low);
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t position = ::lseek(handle, distance, whence);
    if (position < 0) return -1;
    high = int32_t(uint64_t(position) >> 32);
    return int32_t(uint32_t(position));
}

long HostFileRead(int handle, void* buffer, size_t count) { return long(::read(handle, buffer, count)); }

long HostFileWrite(int handle, const void* data, size_t count) { return long(::write(handle, data, count)); }

int HostFileRename(const std::string& old_name, const std::string& new_name) {
    return std::rename(old_name.c_str(), new_name.c_str());
}

int HostFileResize(int handle, int64_t current_size, int64_t new_size) {
    errno = 0;
    if (current_size == new_size) return 0;
    // The position is read before anything changes, so a handle that cannot seek fails with the
    // file untouched.
    off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0) return FILE_FAILURE;
    if (new_size < current_size) {
        if (::ftruncate(handle, off_t(new_size)) != 0) return FILE_FAILURE;
        // A cut leaves the position at the new end, wherever it stood before; growing puts the old
        // position back.
        if (::lseek(handle, off_t(new_size), SEEK_SET) < 0) return FILE_FAILURE;
        return 0;
    }
    if (::lseek(handle, 0, SEEK_END) < 0) return FILE_FAILURE;
    static const char zeros[ZERO_BLOCK] = {};
    // Growth writes real zeros at the end of the file in blocks: from 1000 to 3500 bytes it writes
    // 1024, 1024 and 452. A short write counts as failure and leaves the file partly grown.
    for (int64_t left = new_size - current_size; left > 0;) {
        size_t block = size_t(std::min<int64_t>(left, ZERO_BLOCK));
        if (::write(handle, zeros, block) != ssize_t(block)) return FILE_FAILURE;
        left -= int64_t(block);
    }
    return ::lseek(handle, position, SEEK_SET) < 0 ? FILE_FAILURE : 0;
}

int HostFileSetType(const std::string&) { return 0; }

int HostFileNames(char* buffer, size_t size, int32_t& length1, int32_t& length2) {
    length1 = length2 = 0;
    if (size <= 2) return NO_ROOM;
    buffer[0] = buffer[1] = 0;
    return 0;
}

int HostFileLock(int handle, int mode, int64_t length, int64_t offset, int timeout_ms,
                 const std::function<bool()>& interrupted, std::string& message) {
    if (::fcntl(handle, F_GETFD) < 0) return FILE_FAILURE;
    if (offset == -1) {
        offset = ::lseek(handle, 0, SEEK_CUR);
        if (offset < 0) return FILE_FAILURE;
    }
    // Open file description locks need l_pid to be 0, which the empty initializer gives. Such
    // locks belong to the open file, not the process, so two separate opens within this program
    // exclude each other too.
    struct flock region{};
    region.l_whence = SEEK_SET;
    region.l_start = off_t(offset);
    region.l_len = length == -1 ? 0 : off_t(length);  // 0: to the end of any file
    region.l_type = mode == 0 ? F_UNLCK : mode == 1 ? F_RDLCK : F_WRLCK;
    if (mode == 0) {
        if (::fcntl(handle, F_OFD_SETLK, &region) == 0) return 0;
        // The text is taken first, because the next line overwrites the error number it comes
        // from.
        message = std::strerror(errno);
        errno = -1;
        return FILE_FAILURE;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (::fcntl(handle, F_OFD_SETLK, &region) == 0) return 0;
        // The region is tried before the time is checked, so a timeout of 0 still makes one
        // attempt. With 250 ms the attempts fall at about 0, 100, 200 and 300 ms, and the last one
        // gives up.
        bool over = timeout_ms == 0 || (timeout_ms > 0 && std::chrono::steady_clock::now() >= deadline);
        if (over) {
            errno = -1;
            message = SEGMENT_LOCKED_TEXT;
            return FILE_FAILURE;
        }
        std::this_thread::sleep_for(LOCK_RETRY);
        // Asked only after a failed attempt and its pause, so an interrupt can take about 100 ms
        // to be noticed; `message` stays unset.
        if (interrupted()) return INTERRUPTED;
    }
}

}  // namespace kovawin
