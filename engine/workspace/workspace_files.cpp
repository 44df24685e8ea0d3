// Workspace-family file names, sides and whole-file transfers.
#include "engine/workspace/workspace_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/crc32c.h"
#include "common/start_workspace.h"
#include "engine/core/session_output.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/task_area.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/command_line.h"
#include "engine/workspace/front_end_files.h"
#include "engine/workspace/packaging.h"
#include "engine/workspace/temporary_files.h"
#include "engine/workspace/workspace_image.h"
#include "platform/user_files.h"

namespace {

// Turns a library, name and extension tag into a place on the engine's or the front end's machine,
// then sizes, reads, writes, deletes and probes files there. Requests for the front end go through
// front_end_files; the engine's own files are handled with POSIX calls in pieces. Outcomes come
// back as statuses, while the failure text and the one open descriptor sit in state kept per task.
// A place depends on the task's extension tag, so the tag has to be set before the place is built.
// The dump writer uses the same naming and piecewise writing, but lays out heap, stack and check
// itself.
constexpr const char* IO_ERROR_TEXT = "IO ERROR: ";
constexpr const char* FORMAT_NOT_RECOGNIZED = "FILE FORMAT NOT RECOGNIZED";
constexpr size_t ERROR_TEXT_BYTES = 256;
constexpr uint64_t SHORTEST_ID = 1;

// The task's text of the last file error, and the stream a load has open.
struct WorkspaceFileState {
    // Success does not clear this text, so it is meaningful only straight after a routine has
    // returned a failure.
    std::string last_error;
    // -1 means that no stream is open. There is one slot, so remembering a second descriptor
    // replaces the first.
    int open_stream = -1;
};
WorkspaceFileState& file_state() { return task_part<WorkspaceFileState>(PART_WORKSPACE_FILES); }

void set_error_from_errno(int error) { file_state().last_error = std::strerror(error); }

void set_error_from_front_end() {
    char text[ERROR_TEXT_BYTES] = {};
    front_end_files.request_file_error_text(text, sizeof text);
    file_state().last_error = text;
}

// The extension of the task's tag: "." and the tag's three letters.
std::string extension_of(uint32_t tag) {
    std::string ext = ".";
    // The letters lie in the tag from its low byte up, and the top byte is ignored: 0x00434241
    // gives ".ABC".
    for (int i = 0; i < 3; ++i) ext += char((tag >> (8 * i)) & 0xFF);
    return ext;
}

// On the engine's machine "~" stands for the workspace named on the
// command line.
std::string engine_side_path(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    return start_workspace_file(engine_start_up.prefs.loadws);
}

// Not found passes through without touching the kept error text. Any status other than the two
// tested here becomes FILE_FAILED, with the text fetched from the front end.
int front_end_status(int status) {
    if (status == FILE_OK) return FILE_OK;
    if (status == FILE_NOT_FOUND) return FILE_NOT_FOUND;
    set_error_from_front_end();
    return FILE_FAILED;
}

// Reads exactly `length` bytes from `fd`, telling `progress` of each
// piece: FILE_OK, FILE_SHORT at an early end, FILE_FAILED on an error.
int read_fully(int fd, uint8_t* buffer, uint64_t length, const ReadProgress& progress) {
    uint64_t done = 0;
    while (done < length) {
        uint64_t piece = std::min(length - done, WORKSPACE_PIECE_BYTES);
        ssize_t n = ::read(fd, buffer + done, piece);
        if (n < 0) {
            // A signal that arrives before any byte was read is no failure; the same piece is
            // asked for again.
            if (errno == EINTR) continue;
            set_error_from_errno(errno);
            return FILE_FAILED;
        }
        if (n == 0) return FILE_SHORT;
        done += uint64_t(n);
        // Reports the running total, not the size of this piece: 5 MiB arriving in full pieces
        // gives 2, 4 and then 5 MiB. A short read is reported too, and the loop goes on from
        // there.
        if (progress) progress(done);
    }
    return FILE_OK;
}

// Writes `length` bytes to `fd` in pieces, showing each to `before_write`
// first: FILE_OK, or FILE_FAILED on an error.
int write_fully(int fd, const uint8_t* data, uint64_t length, const WriteHook& before_write = {}) {
    for (uint64_t done = 0; done < length;) {
        uint64_t piece = std::min(length - done, WORKSPACE_PIECE_BYTES);
        if (before_write) before_write(data + done, piece);
        // One write may take only part of the piece, so this loop repeats until the piece is out.
        // The hook stays outside it: a checksum hook called again for the remainder would count
        // those bytes twice.
        for (uint64_t written = 0; written < piece;) {
            ssize_t n = ::write(fd, data + done + written, piece - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                set_error_from_errno(errno);
                return FILE_FAILED;
            }
            written += uint64_t(n);
        }
        done += piece;
    }
    return FILE_OK;
}

// Opens a regular file for reading.  Anything else is refused before a
// read can wait on it (a FIFO without a writer, a terminal).
int open_for_reading(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        set_error_from_errno(errno);
        return errno == ENOENT ? FILE_NOT_FOUND : FILE_FAILED;
    }
    struct stat st {};
    // Picks one error number: fstat's own if it failed, 0 for a regular file, EISDIR for a
    // directory and EINVAL for other kinds.
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // O_NONBLOCK was needed only so that the open itself could not wait; clearing the status flags
    // restores ordinary reads. Close-on-exec is a descriptor flag and is not affected.
    if (error == 0 && ::fcntl(fd, F_SETFL, 0) != 0) error = errno;
    if (error == 0) return FILE_OK;
    ::close(fd);
    fd = -1;
    set_error_from_errno(error);
    return FILE_FAILED;
}

// Accepts an identification length from 1 to SHORT_ID_LIMIT and the same known letter twice: "dd"
// passes, "de" does not. Version and byte order are not looked at here.
bool header_is_workspace(const uint8_t* h) {
    uint8_t id_length = h[WS_ID_POS];
    if (id_length < SHORTEST_ID || id_length > SHORT_ID_LIMIT) return false;
    uint8_t a = h[IMAGE_LETTERS_POS], b = h[IMAGE_LETTERS_POS + 1];
    return a == b && (a == LETTERS_32_OLD || a == LETTERS_32 || a == LETTERS_64_PLAIN || a == LETTERS_64_OBJECTS);
}

}  // namespace

FilePlace workspace_file_place(int64_t library, bool is_path, const uint8_t* name, size_t length, Workspace* ws) {
    std::vector<uint8_t> full;
    if (!is_path) full = front_end_files.library_folder(library);
    full.insert(full.end(), name, name + length);
    FilePlace place;
    // The machine is decided on the folder and name together, still in APL characters, because the
    // answer selects the conversion below.
    place.on_front_end = front_end_files.is_client_side_file_name(full);
    // A name on the front end's machine travels as host text; one here is
    // this machine's (UTF-8) file name.
    place.path = place.on_front_end ? apl_to_host(full.data(), full.size()) : apl_to_utf8(full.data(), full.size());
    if (!is_path) place.path += extension_of(task_area(ws).extension_tag);
    // Comes after the extension is added, which does no harm: only the first character is tested,
    // and a leading "~" replaces the whole path, extension included.
    if (!place.on_front_end) place.path = engine_side_path(place.path);
    return place;
}

int file_size_of(const FilePlace& place, uint64_t& size) {
    if (place.on_front_end) {
        int64_t answer = front_end_files.request_wsfile_info(place.path.c_str());
        // A negative answer is the front end's failure sign, so a file missing there gives
        // FILE_FAILED, not FILE_NOT_FOUND. `size` is left unset on failure.
        if (answer < 0) {
            set_error_from_front_end();
            return FILE_FAILED;
        }
        size = uint64_t(answer);
        return FILE_OK;
    }
    struct stat st;
    if (::stat(place.path.c_str(), &st) != 0) {
        set_error_from_errno(errno);
        return errno == ENOENT ? FILE_NOT_FOUND : FILE_FAILED;
    }
    if (!S_ISREG(st.st_mode)) {
        set_error_from_errno(EISDIR);
        return FILE_FAILED;
    }
    size = uint64_t(st.st_size);
    return FILE_OK;
}

int read_file_start(const FilePlace& place, uint8_t* buffer, uint64_t length, const ReadProgress& progress) {
    if (place.on_front_end) return front_end_status(front_end_files.request_wsfile_open_ws(place.path.c_str(), length, buffer));
    int fd = -1;
    int status = open_for_reading(place.path, fd);
    if (status != FILE_OK) return status;
    // From here until it is forgotten, close_open_stream can close the descriptor if the read is
    // cut off. It is forgotten before the close below, so that a later reset cannot close the same
    // number again.
    remember_open_stream(fd);
    status = read_fully(fd, buffer, length, progress);
    forget_open_stream();
    ::close(fd);
    return status;
}

int write_whole_file(const FilePlace& place, std::initializer_list<FilePiece> pieces, const WriteHook& before_write) {
    if (place.on_front_end) {
        // All hooks run before anything is joined or sent, since a hook may still fill in a later
        // piece, such as a checksum over the earlier ones.
        if (before_write)
            for (const FilePiece& piece : pieces) before_write(piece.data, piece.length);
        // A single piece is sent straight from the caller's memory, which spares a second copy of
        // it.
        if (pieces.size() == 1)
            return front_end_status(
                front_end_files.request_save_file(place.path.c_str(), pieces.begin()->data, pieces.begin()->length));
        std::vector<uint8_t> whole;
        for (const FilePiece& piece : pieces) whole.insert(whole.end(), piece.data, piece.data + piece.length);
        return front_end_status(front_end_files.request_save_file(place.path.c_str(), whole.data(), whole.size()));
    }
    std::string path;
    // A failure of either step leaves -1, and errno then supplies the error text.
    int fd = resolve_replaced_file(place.path, path) ? open_temporary(path) : -1;
    if (fd < 0) {
        set_error_from_errno(errno);
        return FILE_FAILED;
    }
    remember_open_stream(fd);
    int status = FILE_OK;
    for (const FilePiece& piece : pieces)
        if (status == FILE_OK) status = write_fully(fd, piece.data, piece.length, before_write);
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on a file whose contents were never stored.
    if (status == FILE_OK && ::fsync(fd) != 0) {
        set_error_from_errno(errno);
        status = FILE_FAILED;
    }
    forget_open_stream();
    if (status != FILE_OK) {
        discard_temporary(fd, path);
        return status;
    }
    if (!commit_temporary(fd, path)) {
        set_error_from_errno(errno);
        return FILE_FAILED;
    }
    return FILE_OK;
}

int delete_ws_family_file(const FilePlace& place) {
    if (place.on_front_end) return front_end_status(front_end_files.request_delete_file(place.path.c_str()));
    if (::unlink(place.path.c_str()) == 0) return FILE_OK;
    set_error_from_errno(errno);
    return errno == ENOENT ? FILE_NOT_FOUND : FILE_FAILED;
}

const std::string& last_file_error_text() { return file_state().last_error; }

void report_file_error(Workspace* ws) {
    std::string text = IO_ERROR_TEXT + file_state().last_error;
    print_message_line(text.c_str(), ws);
}

int read_workspace_header(const FilePlace& place, uint8_t (&header)[IMAGE_PROBE_BYTES]) {
    std::memset(header, 0, sizeof header);
    int status = read_workspace_start(place, header, IMAGE_PROBE_BYTES);
    // A file shorter than the probe cannot hold a header, so it counts as a foreign file and not
    // as a read error.
    if (status == FILE_SHORT) return FILE_NOT_WORKSPACE;
    if (status != FILE_OK) return status;
    return header_is_workspace(header) ? FILE_OK : FILE_NOT_WORKSPACE;
}

bool probe_workspace_file(const FilePlace& place, const uint8_t lock[8], int& result, Workspace* ws) {
    uint8_t header[IMAGE_PROBE_BYTES];
    switch (read_workspace_header(place, header)) {
        case FILE_OK:
            // All 8 bytes are compared, marker bit included; probe_with_marker is what makes that
            // bit not matter.
            result = std::memcmp(header + IMAGE_LOCK_POS, lock, 8) == 0 ? PROBE_MATCHES : PROBE_LOCKED;
            return true;
        case FILE_NOT_FOUND:
            // A missing file is an answer, not a failure: the caller gets true and no message is
            // printed.
            result = PROBE_MISSING;
            return true;
        case FILE_NOT_WORKSPACE:
            print_message_line(FORMAT_NOT_RECOGNIZED, ws);
            return false;
        default:
            report_file_error(ws);
            return false;
    }
}

bool probe_with_marker(const FilePlace& place, const uint8_t lock[8], int& result, Workspace* ws) {
    uint8_t marked[8];
    std::memcpy(marked, lock, 8);
    // For a last lock byte of 0x41 the first probe uses 0x43 and the second 0x41.
    marked[7] |= LOCK_MARKER_BIT;
    if (!probe_workspace_file(place, marked, result, ws)) return false;
    // A match or a missing file settles the matter; only a differing lock is worth reading the
    // header again.
    if (result != PROBE_LOCKED) return true;
    marked[7] &= uint8_t(~LOCK_MARKER_BIT);
    return probe_workspace_file(place, marked, result, ws);
}

void remember_open_stream(int descriptor) { file_state().open_stream = descriptor; }
void forget_open_stream() { file_state().open_stream = -1; }

int close_open_stream(Workspace* ws) {
    // The slot is emptied before the close, so a repeated call finds nothing to do and returns 0,
    // even after a failed close.
    int fd = std::exchange(file_state().open_stream, -1);
    if (fd < 0) return 0;
    if (::close(fd) == 0) return 0;
    set_error_from_errno(errno);
    report_file_error(ws);
    return 4;
}

bool write_workspace_dump(Workspace* ws) {
    TaskArea& task = task_area(ws);
    const uint8_t* id = ws_ptr(ws, FULL_ID_POS);
    int64_t library = ws_load<int64_t>(ws, ID_LIBRARY_POS);
    bool is_path = false;
    // The identification is a length byte followed by its characters. A slash or backslash among
    // them marks it as a path.
    for (unsigned i = 0; i < id[0]; ++i)
        if (id[1 + i] == APL_SLASH || id[1 + i] == APL_BACKSLASH) is_path = true;
    task.extension_tag = EXTENSION_DUMP;
    FilePlace place = workspace_file_place(library, is_path, id + 1, id[0], ws);
    // A path is given no extension by workspace_file_place, so the dump's is added here, which
    // keeps the dump off the path's own name.
    if (is_path) place.path += extension_of(EXTENSION_DUMP);
    // Set back before any of the returns below, so that later places in this task get the
    // workspace extension again.
    task.extension_tag = EXTENSION_WORKSPACE;
    if (place.on_front_end) return false;
    // A FIFO there would hold the failing task until someone read it, and a
    // device would take the workspace: only a regular file is written.
    int fd = open_regular_file(place.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    // Laid out as a save lays out its file, check included, so that the
    // loader verifies a dump as it verifies a saved workspace.
    uint64_t stack_bytes = ws->stack_base - ws->stack_top;
    // The length covers heap and stack but not the check: a heap top of 1000 and 200 stack bytes
    // give 1200, which the loader compares with the file's length less the check.
    ImageCheck check{IMAGE_CHECK_MARK, 0, ws->heap_top + stack_bytes};
    auto add_to_check = [&](const uint8_t* data, uint64_t length) { check.crc = crc32c(check.crc, data, length); };
    // The order matters: the hook builds the checksum over heap and then stack, and the check goes
    // last, without the hook, once its value is complete. A failed step skips the rest.
    bool written = write_fully(fd, ws_base(ws), ws->heap_top, add_to_check) == FILE_OK &&
                   write_fully(fd, ws_ptr(ws, ws->stack_top), stack_bytes, add_to_check) == FILE_OK &&
                   write_fully(fd, reinterpret_cast<const uint8_t*>(&check), sizeof check) == FILE_OK;
    // Closed whether or not the writes succeeded; a dump counts only if both went well.
    bool closed = ::close(fd) == 0;
    if (written && closed) ++task.dump_count;
    return written && closed;
}
