// Component-layer files on the engine's machine and on the front end's.
#include "engine/workspace/block_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/message_format.h"
#include "engine/runtime/errors.h"
#include "engine/workspace/component_functions.h"
#include "engine/workspace/front_end_files.h"

namespace {

// Carries out file operations on either of two machines, choosing by the on_front_end flag between
// system calls and requests sent through front_end_files. The flag passes from the FilePlace into
// the BlockFile when a file is opened or created, so later calls need only the BlockFile. Reads
// and writes take an absolute position and finish the whole count or throw. Lock calls separate a
// conflict, which is an answer, from a failure, which is thrown. The caller owns the handle and
// gives it up through close_block_file.
constexpr int OPEN_ATTEMPTS = 50;
constexpr auto OPEN_RETRY = std::chrono::milliseconds(100);
// The front end's requests: read and write pieces, the permissions of a
// new file, the open modes and the lock types.
constexpr uint64_t FRONT_END_PIECE = 524288;
// On the engine's machine the process's umask takes bits away: 0666 under a umask of 022 gives
// 0644.
constexpr int NEW_FILE_PERMISSIONS = 0666;
constexpr int OPEN_READ = 0;
constexpr int OPEN_READ_WRITE = 2;
constexpr int FROM_START = 0;
constexpr int FROM_END = 2;
constexpr int LOCK_TYPE_NONE = 0;
constexpr int LOCK_TYPE_SHARED = 1;
constexpr int LOCK_TYPE_EXCLUSIVE = 2;
constexpr int LOCK_NO_WAIT = 0;
// 50 attempts of 100 ms make 5000 ms. Deriving it from the retry constants keeps the front end's
// wait in line with the loop in wait_for_file_lock.
constexpr int LOCK_WAIT_MS = int(OPEN_ATTEMPTS * OPEN_RETRY.count());
constexpr const char* READ_BYTES_MODE = "rb";

// A conflicting lock may be reported as either of the two error numbers. Call it straight after
// fcntl, before another call can change errno.
bool lock_refused() { return errno == EAGAIN || errno == EACCES; }

// Moves the front end's file position to `at`.
void seek_front_end(const BlockFile& file, uint64_t at, int origin, uint64_t& position) {
    // The position travels as two 32-bit halves: 0x180000000 goes as high 1 and low 0x80000000,
    // which is negative as an int32_t but keeps its bits.
    int32_t high = 0, low = 0;
    if (front_end_files.request_nfile_seek(file.handle, int32_t(at >> 32), int32_t(uint32_t(at)), origin, high, low) != 0)
        fail_on_front_end();
    // The low half passes through uint32_t first; a negative one would otherwise be sign-extended
    // and overwrite the high half with ones.
    position = uint64_t(uint32_t(high)) << 32 | uint32_t(low);
}

// Whether a file exists on the front end's machine, asked by opening it as
// a stream (whose answer tells a missing file from a failure) and closing
// it again: FILE_STATUS_OK, FILE_STATUS_NO_FILE or FILE_STATUS_FAILED.
int front_end_file_status(const std::string& path) {
    int32_t stream = -1;
    int status = front_end_files.request_wsfile_open(path.c_str(), READ_BYTES_MODE, stream);
    if (status == FILE_STATUS_OK) front_end_files.send_close_file(stream);
    // Other statuses fold into FILE_STATUS_FAILED, so callers have three cases to tell apart.
    return status == FILE_STATUS_OK || status == FILE_STATUS_NO_FILE ? status : FILE_STATUS_FAILED;
}

// Whatever is not F_RDLCK becomes exclusive, so F_UNLCK must not come here; release_file_lock
// sends LOCK_TYPE_NONE itself.
int front_end_lock_type(short type) { return type == F_RDLCK ? LOCK_TYPE_SHARED : LOCK_TYPE_EXCLUSIVE; }

// The front end's lock: true when granted, false when another process holds
// the range; any other failure is thrown.
bool lock_front_end(const BlockFile& file, short type, off_t start, off_t length, int timeout_ms) {
    // Zeroed so that text[0] tells below whether the front end supplied a message.
    char text[COMPONENT_MESSAGE_BYTES] = {};
    // The request takes the length before the start, the reverse of this function's own
    // parameters.
    int status = front_end_files.request_nfile_lock(file.handle, front_end_lock_type(type), int64_t(length), int64_t(start),
                                    timeout_ms, text, sizeof text);
    if (status == 0) return true;
    // A conflict arrives as an ordinary file error and is known only by its text, so the match
    // must be exact.
    if (status == ERR_FILE_IO && std::strcmp(text, SEGMENT_LOCKED_TEXT) == 0) return false;
    // An interrupt while the front end waited leaves the file as held;
    // the interrupt itself is pending.
    if (status == ERR_INTERRUPT) return false;
    if (status == ERR_FILE_IO && text[0]) fail_with_text(text);
    fail_on_front_end();
}

}  // namespace

BlockFile open_block_file(const FilePlace& place, bool writes) {
    BlockFile file{-1, place.on_front_end};
    if (place.on_front_end) {
        file.handle = front_end_files.request_nfile_open(place.path.c_str(), writes ? OPEN_READ_WRITE : OPEN_READ, 0);
        if (file.handle != NFILE_FAILED) return file;
        // The failed open does not say why it failed, so a second request finds out whether the
        // file is missing.
        if (front_end_file_status(place.path) == FILE_STATUS_NO_FILE) fail_on_front_end(ERR_FILE_NOT_IN_SYSTEM);
        fail_on_front_end();
    }
    // O_CLOEXEC keeps the handle from passing to programs this process executes.
    file.handle = ::open(place.path.c_str(), (writes ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (file.handle < 0) fail_with_errno(errno, errno == ENOENT ? ERR_FILE_NOT_IN_SYSTEM : ERR_FILE_IO);
    return file;
}

BlockFile create_block_file(const FilePlace& place, bool only_new) {
    BlockFile file{-1, place.on_front_end};
    if (place.on_front_end) {
        // The front end's create empties a file that exists: a new file is
        // made only where none exists.
        if (only_new) {
            int status = front_end_file_status(place.path);
            if (status == FILE_STATUS_OK) fail_with_errno(EEXIST);
            // An unclear answer stops here, because going on could empty a file that does exist.
            if (status != FILE_STATUS_NO_FILE) fail_on_front_end();
        }
        file.handle = front_end_files.request_nfile_create(place.path.c_str(), NEW_FILE_PERMISSIONS);
        if (file.handle == NFILE_FAILED) fail_on_front_end();
        return file;
    }
    // O_EXCL makes the system test for the file and create it in one step; O_TRUNC empties one
    // that is there.
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (only_new ? O_EXCL : O_TRUNC);
    file.handle = ::open(place.path.c_str(), flags, NEW_FILE_PERMISSIONS);
    if (file.handle < 0) fail_with_errno(errno);
    return file;
}

void close_block_file(BlockFile& file) {
    if (file.handle < 0) return;
    if (file.on_front_end) front_end_files.request_nfile_close(file.handle);
    else ::close(file.handle);
    // With the handle at -1 a second close returns at the top and cannot close a number the system
    // has since given to another file.
    file.handle = -1;
}

void sync_block_file(const BlockFile& file) {
    if (!file.on_front_end && ::fsync(file.handle) != 0) fail_with_errno(errno);
}

void read_block_bytes(const BlockFile& file, uint8_t* data, uint64_t n, uint64_t at) {
    if (file.on_front_end) {
        uint64_t position = 0;
        // One seek is enough: the read request carries no position, and each piece starts where
        // the last one ended.
        if (n > 0) seek_front_end(file, at, FROM_START, position);
        while (n > 0) {
            // 1300000 bytes are asked for as 524288, 524288 and 251424. A piece may arrive short;
            // the next round then asks for what is left.
            int32_t piece = int32_t(std::min(n, FRONT_END_PIECE)), read = 0;
            if (front_end_files.request_nfile_read(file.handle, piece, data, size_t(piece), read) != 0 || read < 0) fail_on_front_end();
            // Nothing read while bytes are still wanted means the file has ended; without this
            // test the loop would not finish.
            if (read == 0) throw FileFault{ERR_DATA_DAMAGED};
            data += read;
            n -= uint64_t(read);
        }
        return;
    }
    while (n > 0) {
        // pread takes its own offset and leaves the handle's file position alone, so `at` has to
        // advance with the data.
        ssize_t r = ::pread(file.handle, data, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) fail_with_errno(errno);
        if (r == 0) throw FileFault{ERR_DATA_DAMAGED};
        data += r;
        n -= uint64_t(r);
        at += uint64_t(r);
    }
}

void write_block_bytes(const BlockFile& file, const uint8_t* data, uint64_t n, uint64_t at) {
    if (file.on_front_end) {
        uint64_t position = 0;
        if (n > 0) seek_front_end(file, at, FROM_START, position);
        while (n > 0) {
            int32_t piece = int32_t(std::min(n, FRONT_END_PIECE));
            // A short write counts as a failure here, while the engine's side goes on with the
            // remaining bytes.
            if (front_end_files.request_nfile_write(file.handle, piece, data) != piece) fail_on_front_end();
            data += piece;
            n -= uint64_t(piece);
        }
        return;
    }
    while (n > 0) {
        ssize_t w = ::pwrite(file.handle, data, n, off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail_with_errno(errno, errno == ENOSPC ? ERR_DISK_FULL : ERR_FILE_IO);
        // A write that makes no progress is reported as a full disk, which also keeps the loop
        // from spinning.
        if (w == 0) fail_with_errno(ENOSPC, ERR_DISK_FULL);
        data += w;
        n -= uint64_t(w);
        at += uint64_t(w);
    }
}

uint64_t block_file_length(const BlockFile& file) {
    if (file.on_front_end) {
        uint64_t length = 0;
        // Seeking 0 bytes from the end returns the length as the new position. The moved position
        // does no harm, since reads and writes seek before they transfer.
        seek_front_end(file, 0, FROM_END, length);
        return length;
    }
    struct stat st {};
    if (::fstat(file.handle, &st) != 0) fail_with_errno(errno);
    return uint64_t(st.st_size);
}

bool set_file_lock(const BlockFile& file, short type, off_t start, off_t length) {
    if (file.on_front_end) return lock_front_end(file, type, start, length, LOCK_NO_WAIT);
    // The braces also zero l_pid, which the F_OFD commands require.
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    // The lock belongs to this opening of the file, not to the process: two openings within one
    // process can conflict, and closing one does not drop the other's locks.
    if (::fcntl(file.handle, F_OFD_SETLK, &l) == 0) return true;
    if (!lock_refused()) fail_with_errno(errno);
    return false;
}

void release_file_lock(const BlockFile& file, off_t start, off_t length) noexcept {
    // An exception leaving a noexcept function would end the program, so failures of the request
    // stop here.
    try {
        if (file.on_front_end) {
            char text[COMPONENT_MESSAGE_BYTES] = {};
            front_end_files.request_nfile_lock(file.handle, LOCK_TYPE_NONE, int64_t(length), int64_t(start), LOCK_NO_WAIT, text,
                               sizeof text);
            return;
        }
        struct flock l {};
        l.l_type = F_UNLCK;
        l.l_whence = SEEK_SET;
        l.l_start = start;
        l.l_len = length;
        ::fcntl(file.handle, F_OFD_SETLK, &l);
    } catch (...) {
        // A link that fails while a lock is given back ends the task; the
        // front end's process then gives up its locks as it closes.
    }
}

void wait_for_file_lock(const BlockFile& file, short type, off_t start, off_t length) {
    if (file.on_front_end) {
        // The front end does the waiting within a single request. An interrupt during it also
        // comes back as false and so is thrown as held.
        if (!lock_front_end(file, type, start, length, LOCK_WAIT_MS)) throw FileFault{ERR_FILE_OR_COMPONENT_HELD};
        return;
    }
    for (int attempt = 1;; ++attempt) {
        if (set_file_lock(file, type, start, length)) return;
        // Tested after the try and before the sleep: 50 tries have 49 sleeps between them, about
        // 4.9 seconds.
        if (attempt == OPEN_ATTEMPTS) throw FileFault{ERR_FILE_OR_COMPONENT_HELD};
        std::this_thread::sleep_for(OPEN_RETRY);
    }
}

bool file_replaced(const BlockFile& file) {
    if (file.on_front_end) return false;
    struct stat st {};
    // A link count of 0 means the last name is gone, by a rename over it or by an erase. When
    // fstat fails the answer is false.
    return ::fstat(file.handle, &st) == 0 && st.st_nlink == 0;
}

// `to` is a path on the same machine as `from`. On the engine's machine a file already named `to`
// is replaced in one step.
void rename_block_file(const FilePlace& from, const std::string& to) {
    if (from.on_front_end) {
        if (front_end_files.send_rename_file(from.path.c_str(), to.c_str()) != 0) fail_on_front_end();
    } else if (::rename(from.path.c_str(), to.c_str()) != 0) {
        fail_with_errno(errno);
    }
}

// On the engine's machine only the name goes: handles still open on the file keep working, and
// file_replaced can then answer true for them.
void erase_block_file(const FilePlace& place) {
    if (place.on_front_end) {
        if (front_end_files.request_nfile_erase(place.path.c_str()) != 0) fail_on_front_end();
    } else if (::unlink(place.path.c_str()) != 0) {
        fail_with_errno(errno);
    }
}
