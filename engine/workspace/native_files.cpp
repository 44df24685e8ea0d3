// The ⎕N system functions over the native tie table, on the engine's
// machine or through the front end's file requests.
#include "engine/workspace/native_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/native_conversion.h"
#include "engine/workspace/component_files.h"
#include "engine/workspace/file_ties.h"
#include "engine/workspace/front_end_files.h"

namespace {

// These texts are shown for failures that leave no system error number. Where one is passed to
// fail_with_errno it is only the fallback: a nonzero errno is recorded instead and the text is
// dropped.
constexpr const char* OPEN_FAILED = "File not found or problem opening file";
constexpr const char* CREATE_FAILED = "Problem creating file";
constexpr const char* READ_ONLY = "File open for reading only";
constexpr const char* WRITE_ONLY = "File open for writing only";
constexpr const char* WRITE_FAILED = "Problem writing to file";
constexpr const char* READ_FAILED = "Problem reading from file";
constexpr const char* TOO_LITTLE_DATA = "Insufficient data available";
constexpr const char* WRONG_REMAINDER = "Wrong number of bytes remain for data type requested";
constexpr const char* SIZE_FAILED = "Problem finding size of file";
constexpr const char* CLOSE_FAILED = "Problem closing file";
constexpr const char* RENAME_FAILED = "Problem renaming file";
constexpr const char* RENAME_ACROSS = "Cannot rename file across different systems";
constexpr const char* ERASE_FAILED = "File not found, or problem erasing file";
constexpr const char* RESIZE_READ_ONLY = "Resize not allowed - file open for reading only";
constexpr const char* LOCK_FAILED = "Unknown error when locking file";

// Access parts of a tie's mode (mode modulo 4).
constexpr uint32_t ACCESS_READ_ONLY = 0;
constexpr uint32_t ACCESS_WRITE_ONLY = 1;
// Modes run from 0 to 6 and the access part is the mode modulo 4, so 4 and 5 open for reading and
// writing only, as 0 and 1 do, while 2, 3 and 6 open for both.
constexpr uint32_t MODE_LIMIT = 6;
// Also the default mode of ⎕NTIE. Reopening a tie with this mode opens the file for reading and
// writing and does not create it again.
constexpr uint32_t MODE_CREATED = 2;
constexpr uint32_t MODE_ACCESS = 4;

// Seek origins, as the front end's request numbers them.
constexpr int FROM_START = 0;
constexpr int FROM_CURRENT = 1;
constexpr int FROM_END = 2;

// Lock types of ⎕NLOCK; 1, between them, is a shared lock.
constexpr int64_t LOCK_NONE = 0;
constexpr int64_t LOCK_EXCLUSIVE = 2;
// The lock length sent to the front end for "to the end and beyond".
constexpr int64_t LOCK_WHOLE = -1;

// The piece of converted data written at a time.
constexpr uint64_t CONVERSION_BUFFER_BYTES = uint64_t(1) << 20;
// Texts of ⎕NTYPE together.
constexpr size_t TYPE_TEXT_LIMIT = 500;

// Dereferences without a test, so it may be used only after a null table has been ruled out.
// run_native_operation does that before it runs a body, and the helpers below that reach the table
// rely on it.
NativeTieTable& table() { return *native_tie_table(); }

// Must be called inside run_native_operation, which catches the FileFault. strncpy fills the rest
// of the copied range with zeros, so no tail of a longer earlier message stays behind a shorter
// one.
[[noreturn]] void fail_with_text(const char* text) {
    std::strncpy(table().message, text, NATIVE_MESSAGE_BYTES - 1);
    table().last_error = NATIVE_ERROR_TEXT;
    throw FileFault{ERR_FILE_IO};
}
// A failure of the system, or the program's own text when it set none.
[[noreturn]] void fail_with_errno(int error, const char* otherwise) {
    if (error == 0) fail_with_text(otherwise);
    table().last_error = error;
    throw FileFault{ERR_FILE_IO};
}
// A failure that the front end reported: its text is fetched when shown.
[[noreturn]] void fail_on_front_end() {
    table().last_error = HOST_ERROR_FRONT_END;
    throw FileFault{ERR_FILE_IO};
}

// ------------------------------------------------------------ arguments

// 1 to `most` integers of a numeric scalar or vector (at least `least`).
std::vector<int64_t> integers_of(uint64_t cursor, uint64_t least, uint64_t most, Workspace* ws) {
    // Rank is tested before length, so a matrix gives a rank error whatever its size. A scalar
    // counts as one element. Indexing v[0] in the callers is sound because they ask for at least
    // one element.
    uint64_t b = cursor_array(ws, cursor);
    uint8_t type = array_type(ws, b);
    if (type == TYPE_CHAR || type == TYPE_NESTED || type == TYPE_REF) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n < least || n > most) length_error(ws);
    std::vector<int64_t> v(n);
    for (int64_t& x : v) x = cursor_next_integer(cursor, ws);
    // The cursor is put back to the first element, so the argument can be read again from its
    // start.
    cursor_rewind(cursor, ws);
    return v;
}

// A file name: a non-empty character scalar or vector.
std::vector<uint8_t> name_of(uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    // An empty name is a domain error here, before any path is made from it.
    if (n == 0) domain_error(ws);
    const uint8_t* p = array_data(ws, b);
    return std::vector<uint8_t>(p, p + n);
}

bool is_character_argument(uint64_t cursor, Workspace* ws) {
    return array_type(ws, cursor_array(ws, cursor)) == TYPE_CHAR;
}

// For functions that need an existing tie: 0 and negative numbers are refused. ⎕NTIE and ⎕NCREATE
// do not use it, because there 0 asks for a free number.
int64_t tie_of(const std::vector<int64_t>& v, Workspace* ws) {
    if (v[0] <= 0) domain_error(ws);
    return v[0];
}

// The dereference at the end relies on domain_error not returning. The handlers call this before
// run_native_operation, so a bad conversion code is reported before the file is touched.
const NativeFormat& format_of(int64_t code, Workspace* ws) {
    const NativeFormat* f = native_format(code);
    if (!f || code < -NATIVE_CODE_LIMIT || code > NATIVE_CODE_LIMIT) domain_error(ws);
    return *f;
}

// A file's side and host path.
struct NativePath {
    std::string path;
    bool on_front_end = false;
};

// Every path that is stored in a tie or compared with one comes from here. Erase and rename
// compare paths as plain text, which works only because both sides were expanded and converted in
// the same way. It throws FileFault, so it belongs inside run_native_operation.
NativePath path_of(const std::vector<uint8_t>& name) {
    NativePath p;
    if (!make_full_path_name(name.data(), name.size(), p.path)) fail_with_text(NO_PATH_NAME_TEXT);
    // The side is decided on the full path in the engine's own character set, not on the name as
    // it was typed.
    std::vector<uint8_t> full = utf8_to_apl(p.path);
    p.on_front_end = front_end_files.is_client_side_file_name(full);
    // A name for the front end's machine travels as host text.
    p.path = p.on_front_end ? apl_to_host(full.data(), full.size()) : apl_to_utf8(full.data(), full.size());
    return p;
}

// ------------------------------------------------------------ the two sides

NativeTieEntry& entry_of(int64_t tie) {
    int i = find_native_tie(tie);
    if (i < 0) throw FileFault{ERR_FILE_IO};
    return table().entries[i];
}

// Returns the new position counted from the start of the file, on either side. `origin` must be 0,
// 1 or 2, since it indexes WHENCE directly.
int64_t seek(const NativeTieEntry& e, int64_t position, int origin) {
    if (e.on_front_end) {
        int32_t high = 0, low = 0;
        // The request carries the position as two 32-bit halves. Position 5000000000 goes out as
        // high 1 and low 705032704, because 4294967296 + 705032704 = 5000000000.
        if (front_end_files.request_nfile_seek(e.handle, int32_t(uint64_t(position) >> 32), int32_t(uint32_t(position)), origin, high,
                               low) != 0)
            fail_on_front_end();
        // The low half passes through uint32_t first. A low half with its top bit set is negative
        // as int32_t and would otherwise spread ones over the high half.
        return int64_t((uint64_t(uint32_t(high)) << 32) | uint32_t(low));
    }
    static constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t at = ::lseek(e.handle, off_t(position), WHENCE[origin]);
    if (at < 0) fail_with_errno(errno, SIZE_FAILED);
    return int64_t(at);
}

int64_t position_of(const NativeTieEntry& e) { return seek(e, 0, FROM_CURRENT); }

// Finds the size by seeking to the end, then returns to where the file stood, so a caller sees no
// change of position. On the front end this costs three requests.
int64_t size_of(const NativeTieEntry& e) {
    int64_t here = position_of(e);
    int64_t size = seek(e, 0, FROM_END);
    seek(e, here, FROM_START);
    return size;
}

// Reads up to n bytes from the position; fewer only at the end of the file.
uint64_t read_bytes(const NativeTieEntry& e, uint8_t* into, uint64_t n) {
    uint64_t got = 0;
    while (got < n) {
        if (e.on_front_end) {
            // The front end is asked for a limited piece at a time, which also keeps the length
            // within the int32_t of the request.
            int32_t piece = int32_t(std::min(n - got, NATIVE_FRONT_END_PIECE)), read = 0;
            if (front_end_files.request_nfile_read(e.handle, piece, into + got, size_t(piece), read) != 0 || read < 0)
                fail_on_front_end();
            if (read == 0) break;
            got += uint64_t(read);
        } else {
            ssize_t r = ::read(e.handle, into + got, size_t(std::min(n - got, NATIVE_LOCAL_PIECE)));
            // A signal that interrupts the call before any byte has moved is no failure; the same
            // piece is asked for again.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) fail_with_errno(errno, READ_FAILED);
            // Zero bytes means the end of the file. The short count is returned and the caller
            // decides whether that is an error.
            if (r == 0) break;
            got += uint64_t(r);
        }
    }
    return got;
}

void write_bytes(const NativeTieEntry& e, const uint8_t* data, uint64_t n) {
    for (uint64_t done = 0; done < n;) {
        if (e.on_front_end) {
            int32_t piece = int32_t(std::min(n - done, NATIVE_FRONT_END_PIECE));
            // The front end must take the whole piece; a smaller count is a failure. The local
            // branch instead accepts a short write and goes on with what is left.
            if (front_end_files.request_nfile_write(e.handle, piece, data + done) != piece) fail_on_front_end();
            done += uint64_t(piece);
        } else {
            ssize_t w = ::write(e.handle, data + done, size_t(std::min(n - done, NATIVE_LOCAL_PIECE)));
            if (w < 0 && errno == EINTR) continue;
            // A write of zero bytes sets no errno, so 0 is passed on and the WRITE_FAILED text is
            // reported.
            if (w <= 0) fail_with_errno(w < 0 ? errno : 0, WRITE_FAILED);
            done += uint64_t(w);
        }
    }
}

// `flag` goes to the front end only; a local open does not look at it. Both branches either return
// a usable handle or throw.
int open_file(const NativePath& p, uint32_t mode, uint32_t flag) {
    if (p.on_front_end) {
        int handle = front_end_files.request_nfile_open(p.path.c_str(), int(mode), int(flag));
        if (handle == NFILE_FAILED) fail_on_front_end();
        return handle;
    }
    // Indexed by the mode modulo 4: mode 5 gives 1 and opens write-only, mode 6 gives 2 and opens
    // for both.
    static constexpr int ACCESS[] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR};
    int fd = ::open(p.path.c_str(), ACCESS[mode % MODE_ACCESS] | O_CLOEXEC);
    if (fd < 0) fail_with_errno(errno, OPEN_FAILED);
    return fd;
}

int create_file(const NativePath& p, int64_t permissions) {
    if (p.on_front_end) {
        int handle = front_end_files.request_nfile_create(p.path.c_str(), int(permissions));
        if (handle == NFILE_FAILED) fail_on_front_end();
        return handle;
    }
    // O_TRUNC empties a file that already exists under this name. The permissions apply only to a
    // newly made file, and the process's umask may take bits away.
    int fd = ::open(p.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode_t(permissions));
    if (fd < 0) fail_with_errno(errno, CREATE_FAILED);
    return fd;
}

// Closes a tie's file and frees its entry; false when the close failed.
bool close_entry(NativeTieEntry& e) {
    bool closed = e.on_front_end ? front_end_files.request_nfile_close(e.handle) != NFILE_FAILED : ::close(e.handle) == 0;
    // errno is saved around the reset of the entry, whose string assignment may change it, because
    // the caller still needs the reason for a failed close. The entry is freed whether or not the
    // close succeeded.
    int error = errno;
    e = NativeTieEntry{};
    errno = error;
    return closed;
}

// ------------------------------------------------------------ operations

// Runs a handler's body; a file fault becomes its APL error.
template <class Body>
int run_native_operation(Workspace* ws, Body body) {
    // A null table is reported as workspace full. From here on the body may use table() freely.
    if (!native_tie_table()) ws_full_error(ws);
    uint32_t code = 0;
    try {
        body();
    } catch (const FileFault& fault) {
        code = fault.code;
    }
    // The error is signalled after the catch block has ended, when the body's local objects are
    // destroyed and the C++ exception is finished. Errors that the body signals by other means do
    // not pass through `code`.
    if (code != 0) signal_native_file_error(code, ws);
    return STATE_FUNCTION_RESULT;
}

void push_empty(Workspace* ws) { push_character_vector(nullptr, 0, ws); }

// Finds the entry for a new tie (0 asks for the next free number).
int entry_for_new_tie(int64_t& tie) {
    // The duplicate test comes before the search for a slot and before the caller opens or creates
    // anything, so a tie number in use leaves the file untouched. In ⎕NCREATE this keeps an
    // existing file from being emptied.
    if (tie != 0 && find_native_tie(tie) >= 0) fail_with_text(DUPLICATE_TIE_TEXT);
    for (size_t i = 0; i < NATIVE_TIE_COUNT; ++i)
        if (table().entries[i].tie == 0) {
            // A tie number of 0 marks a free slot. The slot is not claimed here; record_tie fills
            // it once the file is open, so a failed open leaves it free.
            if (tie == 0) tie = next_free_native_tie();
            return int(i);
        }
    fail_with_text(TOO_MANY_TIES_TEXT);
}

// Call only with a handle that was opened successfully. Setting `tie` to a nonzero number is what
// makes the slot count as used.
void record_tie(int i, int64_t tie, int handle, const NativePath& p, uint32_t mode, uint32_t flag) {
    NativeTieEntry& e = table().entries[i];
    e.full_path = p.path;
    e.tie = tie;
    e.handle = handle;
    e.mode = mode;
    e.flag = flag;
    e.on_front_end = p.on_front_end;
}

// The number is returned only when the caller asked for one with 0. A caller who gave a number
// gets an empty vector.
void push_tie_result(int64_t requested, int64_t tie, Workspace* ws) {
    if (requested == 0) push_integer_scalar(tie, ws);
    else push_empty(ws);
}

// Booleans are read as bytes into whole words: the last word's bytes past
// the data must be zero.
void clear_boolean_padding(const NativeFormat& f, uint8_t* data, uint64_t elements) {
    // Must run before the data is stored, since it clears the whole last word. For 70 elements it
    // zeroes bytes 8 to 15, and the 9 data bytes then overwrite byte 8. With a multiple of 64
    // elements there is no partial word.
    if (f.type == TYPE_BOOL && elements % 64 != 0) std::memset(data + elements / 64 * 8, 0, 8);
}

// Reads `count` elements (all that remain when negative) under `code` from
// `offset` (the current position when negative) and pushes them.
void read_data(NativeTieEntry& e, const NativeFormat& f, int64_t code, int64_t count, int64_t offset, Workspace* ws) {
    // The access is tested before any request, so reading a write-only tie does not move its
    // position.
    if (e.mode % MODE_ACCESS == ACCESS_WRITE_ONLY) fail_with_text(WRITE_ONLY);
    // The position and size are asked for only where they are needed: a
    // read of a count from the current position takes one request.
    bool whole_rest = count < 0;
    // When neither value is needed both stay 0, and they are then not used for any test: the size
    // is looked at only with an offset or for a whole rest, and `start` is sought only with an
    // offset.
    int64_t start = offset >= 0 || whole_rest ? position_of(e) : 0;
    int64_t size = offset >= 0 || whole_rest ? size_of(e) : 0;
    int64_t at = offset < 0 ? start : offset;
    bool bytes_counted = code == NATIVE_CODE_BOOLEAN_BYTES || code == -NATIVE_CODE_BOOLEAN_BYTES;
    uint64_t needed = 0, elements = 0;
    if (count >= 0) {
        // For the boolean-bytes codes the count is in bytes, each giving 8 elements, so a count of
        // 3 reads 24 elements.
        elements = bytes_counted ? uint64_t(count) * 8 : uint64_t(count);
        // Bits are rounded up to whole bytes: 10 one-bit elements need (10 + 7) / 8 = 2 bytes.
        needed = (elements * f.bits + 7) / 8;
        // With an offset the size is already known, so a range past the end is refused before the
        // position moves. Without one, a shortage shows only when the read returns fewer bytes
        // than needed.
        if (offset >= 0 && uint64_t(size) < uint64_t(offset) + needed) fail_with_text(TOO_LITTLE_DATA);
    } else {
        if (offset >= 0 && size <= offset) fail_with_text(TOO_LITTLE_DATA);
        // A position beyond the end gives 0 rather than a negative length, so reading the rest
        // there yields an empty result.
        needed = uint64_t(std::max<int64_t>(size - at, 0));
        // The rest must divide into whole elements. With 10 bytes left and 32-bit elements, 80
        // modulo 32 is 16, and the read is refused.
        if ((needed * 8) % f.bits != 0) fail_with_text(WRONG_REMAINDER);
        elements = needed * 8 / f.bits;
    }
    if (offset >= 0) seek(e, offset, FROM_START);
    try {
        bool utf8 = f.code == NATIVE_CODE_UTF8;
        if (utf8 || (f.bits == 16 && f.type == TYPE_CHAR) || e.on_front_end) {
            // Through a buffer outside the workspace: UTF-8 decodes to an
            // unknown count, 16-bit characters narrow, and a front end's
            // reply may run code of its own.
            std::vector<uint8_t> raw(needed);
            // All bytes are in `raw` before the result array is made below, so no pointer into the
            // workspace is held while the front end is being asked.
            uint64_t got = read_bytes(e, raw.data(), needed);
            if (count >= 0 && got < needed) fail_with_text(TOO_LITTLE_DATA);
            if (utf8) {
                // A count that ends inside a character takes the rest of it.
                if (size_t missing = utf8_bytes_missing(raw.data(), size_t(got)); missing != 0 && count >= 0) {
                    raw.resize(got + missing);
                    // If the file ends before the missing bytes do, `got` grows by fewer than
                    // `missing`, and only the bytes really read are decoded.
                    got += read_bytes(e, raw.data() + got, missing);
                }
                size_t used = 0;
                std::vector<uint8_t> text = decode_native_utf8(raw.data(), size_t(got), used);
                // Bytes at the end of the file that form no complete character appear as one
                // substitute character, so the reader can see that something was there.
                if (count < 0 && used < got) text.push_back(missing_character());
                push_character_vector(text.data(), text.size(), ws);
                return;
            }
            uint8_t* data = push_new_array(f.type, elements, {elements}, ws);
            if (f.bits == 16 && f.type == TYPE_CHAR) {
                // After this step the low byte comes first in each pair, as the next line expects:
                // the bytes 65 and 0 give 65 + 0 × 256 = 65. A negative code stands for data in
                // the opposite byte order.
                reverse_native_elements(raw.data(), needed, code < 0 ? 2 : 1);
                for (uint64_t i = 0; i < elements; ++i) data[i] = unicode_to_apl(uint32_t(raw[2 * i] | raw[2 * i + 1] << 8));
                return;
            }
            clear_boolean_padding(f, data, elements);
            std::memcpy(data, raw.data(), needed);
            // Until this call the elements lie packed at the front of the array's data, as they
            // stood in the file. It works in place, so the copy must come first.
            widen_native_elements(f, code < 0, data, elements);
            return;
        }
        // The direct path reads straight into the result array, with no second copy. It serves
        // local files whose elements need neither decoding nor narrowing.
        uint8_t* data = push_new_array(f.type, elements, {elements}, ws);
        clear_boolean_padding(f, data, elements);
        uint64_t got = read_bytes(e, data, needed);
        if (count >= 0 && got < needed) fail_with_text(TOO_LITTLE_DATA);
        widen_native_elements(f, code < 0, data, elements);
    } catch (const FileFault&) {
        // A failed read with an offset puts the file back where it stood before the call. `start`
        // is known in that case, because an offset made the code ask for the position above.
        // Without an offset the position stays where the read stopped.
        if (offset >= 0) seek(e, start, FROM_START);
        throw;
    }
}

// The left argument's elements as a simple array: its type, count and data
// (an index-generator vector is made into integers in `made`).
struct WriteSource {
    uint8_t type = 0;
    uint64_t count = 0;
    const uint8_t* data = nullptr;
    std::vector<int64_t> made;
};

// `data` points either into the argument's block or into `made`. Returning the struct by move
// keeps the vector's buffer and so the pointer; a copy would leave `data` pointing into the buffer
// of the original.
WriteSource write_source(Workspace* ws) {
    uint64_t b = cursor_array(ws, LEFT_CURSOR_POS);
    WriteSource s;
    s.type = array_type(ws, b);
    s.count = array_element_count(ws, b);
    if (s.type == TYPE_IOTA) {
        s.made.resize(s.count);
        for (int64_t& x : s.made) x = cursor_next_integer(LEFT_CURSOR_POS, ws);
        // Expanding the sequence used up the cursor, so it is set back to the first element.
        cursor_rewind(LEFT_CURSOR_POS, ws);
        s.type = TYPE_INT;
        s.data = reinterpret_cast<const uint8_t*>(s.made.data());
    } else if (s.type == TYPE_BOOL || s.type == TYPE_INT || s.type == TYPE_FLOAT || s.type == TYPE_CHAR) {
        s.data = array_data(ws, b);
    } else {
        domain_error(ws);
    }
    return s;
}

// Where a write begins: −1 the current position, −2 the end of the file,
// else that offset.
void move_to_write_offset(const NativeTieEntry& e, int64_t offset) {
    // An offset of −1 matches neither test and sends no seek at all, which leaves the file at its
    // current position.
    if (offset == -2) seek(e, 0, FROM_END);
    else if (offset >= 0) seek(e, offset, FROM_START);
}

// Writes the source under `code` at `offset` (−1 the current position, −2
// the end of the file).
void write_data(NativeTieEntry& e, const WriteSource& s, int64_t code, const NativeFormat& f, int64_t offset,
                Workspace* ws) {
    if (e.mode % MODE_ACCESS == ACCESS_READ_ONLY) fail_with_text(READ_ONLY);
    // An empty source writes nothing and does not move the position. The access test above still
    // applies to it.
    if (s.count == 0) return;
    std::vector<uint8_t> buffer;
    if (!native_format_is_direct(code, s.type)) {
        uint64_t remaining = s.count, written = 0;
        // Eight bytes per element and eight spare, capped at the piece size: 3 elements get 32
        // bytes, while 300000 get 1048576 and are written in several rounds.
        buffer.resize(std::min<uint64_t>(CONVERSION_BUFFER_BYTES, s.count * 8 + 8));
        // The first piece is converted before the file is moved or written, so an error found by
        // this call leaves the file as it was. It is the only call whose error is examined, and
        // the only one that passes true as the last argument.
        uint32_t error = convert_native_file_data(code, s.type, s.data, 0, remaining, f.type, f.bits, buffer.data(),
                                                  buffer.size(), written, true);
        if (error) signal_error(error, ws);
        move_to_write_offset(e, offset);
        unsigned width = f.bits / 8;
        for (;;) {
            // The swap is done in the buffer, so the argument in the workspace keeps its own byte
            // order.
            if (code < 0) reverse_native_elements(buffer.data(), written, width);
            write_bytes(e, buffer.data(), written);
            if (remaining == 0) break;
            // The conversion lowers `remaining`, which gives the next start. If 131072 of 300000
            // elements are done, 168928 remain and the next piece begins at element 131072.
            uint64_t first = s.count - remaining;
            written = 0;
            convert_native_file_data(code, s.type, s.data, first, remaining, f.type, f.bits, buffer.data(),
                                     buffer.size(), written, false);
        }
        return;
    }
    move_to_write_offset(e, offset);
    // The elements already have the file's layout and go out from where they lie, without a
    // buffer.
    write_bytes(e, s.data, s.count * element_size_of_type(s.type));
}

// Shared by ⎕NWRITE, ⎕NREPLACE and ⎕NAPPEND. The code and the left argument are checked before the
// tie is looked up, so their errors take precedence over an unknown tie.
int write_handler(Workspace* ws, int64_t tie, int64_t code, int64_t offset) {
    const NativeFormat& f = format_of(code, ws);
    WriteSource s = write_source(ws);
    return run_native_operation(ws, [&] {
        write_data(entry_of(tie), s, code, f, offset, ws);
        push_empty(ws);
    });
}

bool set_region_lock(int fd, short type, int64_t offset, int64_t length) {
    // The braces zero the whole structure. F_OFD_SETLK requires l_pid to be 0.
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(offset);
    l.l_len = off_t(length);
    // This lock belongs to the open file description, not to the process: two ties of one file
    // opened separately can conflict with each other, and closing one does not drop the other's
    // lock. The call does not wait.
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

void lock_region(const NativeTieEntry& e, int64_t type, int64_t length, int64_t offset, int64_t timeout_ms,
                 Workspace* ws) {
    // −1 means from the current position. It is resolved here for both sides, since the lock
    // itself is placed by absolute offset.
    if (offset == -1) offset = position_of(e);
    if (e.on_front_end) {
        char text[NATIVE_MESSAGE_BYTES] = {};
        int status = front_end_files.request_nfile_lock(e.handle, int(type), length, offset, int(timeout_ms), text, sizeof text);
        // A wait on the front end that ended by an interrupt is handled by the engine's own
        // interrupt check, not reported as a lock failure.
        if (status == ERR_INTERRUPT) check_interrupt(ws);
        if (status == ERR_FILE_IO) fail_with_text(text[0] ? text : LOCK_FAILED);
        if (status != 0) fail_on_front_end();
        return;
    }
    // For fcntl a length of 0 reaches to the end of the file however far it grows, which is what
    // LOCK_WHOLE stands for.
    int64_t whole = length == LOCK_WHOLE ? 0 : length;
    // Indexed by the lock type: 0 unlocks, 1 is shared, 2 is exclusive. The range was checked in
    // quad_nlock.
    static constexpr short KIND[] = {F_UNLCK, F_RDLCK, F_WRLCK};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(timeout_ms, 0));
    for (;;) {
        if (set_region_lock(e.handle, KIND[type], offset, whole)) return;
        // Only EAGAIN and EACCES mean that another holder is in the way and waiting may help.
        // Other errors, and a failed unlock, are final.
        if (type == LOCK_NONE || (errno != EAGAIN && errno != EACCES)) fail_with_errno(errno, LOCK_FAILED);
        auto now = std::chrono::steady_clock::now();
        // A timeout of 0 or less makes a single attempt. The deadline uses the steady clock, so
        // setting the system time does not change the wait.
        if (timeout_ms <= 0 || now >= deadline) fail_with_text(SEGMENT_LOCKED_TEXT);
        // The last sleep is cut to the time left, so the loop does not ask to sleep past the
        // deadline. The interrupt check after each step lets the user break off a long wait.
        auto step = std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                  std::chrono::milliseconds(NATIVE_LOCK_STEP_MS));
        std::this_thread::sleep_for(step);
        check_interrupt(ws);
    }
}

// Frees every tie of `path` on its side.
void close_ties_of(const std::string& path, bool on_front_end) {
    for (NativeTieEntry& e : table().entries)
        if (e.tie != 0 && e.full_path == path && bool(e.on_front_end) == on_front_end) close_entry(e);
}

void erase_file(const std::vector<uint8_t>& name, int64_t tie, Workspace* ws) {
    run_native_operation(ws, [&] {
        NativePath p = path_of(name);
        if (tie != 0) {
            NativeTieEntry& e = entry_of(tie);
            // A tie given with the name is a confirmation: it must hold this very file on the same
            // side, or nothing is closed or erased.
            if (e.full_path != p.path || bool(e.on_front_end) != p.on_front_end) fail_with_text(NAME_NOT_TIE_TEXT);
        }
        // Every tie of the file is closed before the erase, including ties other than the one
        // given.
        close_ties_of(p.path, p.on_front_end);
        if (p.on_front_end) {
            if (front_end_files.request_nfile_erase(p.path.c_str()) != 0) fail_on_front_end();
        } else if (::unlink(p.path.c_str()) != 0) {
            fail_with_errno(errno, ERASE_FAILED);
        }
        push_empty(ws);
    });
}

// A type or creator text: a character scalar or vector block, as host
// text.
std::vector<uint8_t> type_text(uint64_t b, Workspace* ws) {
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    const uint8_t* p = array_data(ws, b);
    std::vector<uint8_t> text(p, p + array_element_count(ws, b));
    // The characters are converted in this copy, so the argument itself stays unchanged.
    for (uint8_t& c : text) c = AplToAnsi(c);
    return text;
}

// The file a ⎕NTYPE names: a tie's path, or a name's.
NativePath type_target(Workspace* ws) {
    // Call inside run_native_operation, since both path_of and entry_of may throw a file fault.
    if (is_character_argument(RIGHT_CURSOR_POS, ws)) return path_of(name_of(RIGHT_CURSOR_POS, ws));
    NativeTieEntry& e = entry_of(tie_of(integers_of(RIGHT_CURSOR_POS, 1, 1, ws), ws));
    return NativePath{e.full_path, bool(e.on_front_end)};
}

}  // namespace

int quad_ntie(Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, 3, ws);
    // Missing elements take defaults: the mode is 2, open for reading and writing, and the flag is
    // 0.
    int64_t mode = v.size() > 1 ? v[1] : MODE_CREATED, flag = v.size() > 2 ? v[2] : 0;
    // A tie number of 0 is accepted here, where tie_of would refuse it.
    if (v[0] < 0 || mode < 0 || mode > int64_t(MODE_LIMIT) || (flag != 0 && flag != 1)) domain_error(ws);
    return run_native_operation(ws, [&] {
        int64_t tie = v[0];
        // The order matters: a slot is found first, then the file is opened, then the tie is
        // recorded. A full table or duplicate number thus leaves no open handle behind, and a
        // failed open leaves no entry.
        int i = entry_for_new_tie(tie);
        NativePath p = path_of(name);
        int handle = open_file(p, uint32_t(mode), uint32_t(flag));
        record_tie(i, tie, handle, p, uint32_t(mode), uint32_t(flag));
        push_tie_result(v[0], tie, ws);
    });
}

int quad_ncreate(Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, 2, ws);
    int64_t permissions = v.size() > 1 ? v[1] : NATIVE_DEFAULT_PERMISSIONS;
    // The permissions are limited to the twelve mode bits, 0 to octal 7777 (4095).
    if (v[0] < 0 || permissions < 0 || permissions > 07777) domain_error(ws);
    return run_native_operation(ws, [&] {
        int64_t tie = v[0];
        int i = entry_for_new_tie(tie);
        NativePath p = path_of(name);
        int handle = create_file(p, permissions);
        // A created file is tied for reading and writing, with flag 0.
        record_tie(i, tie, handle, p, MODE_CREATED, 0);
        push_tie_result(v[0], tie, ws);
    });
}

int quad_nuntie(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    std::vector<int64_t> ties;
    // An empty numeric argument closes nothing. An empty character one is still sent through
    // integers_of, which raises a domain error for its type.
    if (array_element_count(ws, b) != 0 || array_type(ws, b) == TYPE_CHAR)
        ties = integers_of(RIGHT_CURSOR_POS, 1, UINT64_MAX, ws);
    return run_native_operation(ws, [&] {
        for (int64_t t : ties) {
            // Numbers that name no tie are passed over, so a repeated number does no harm: its
            // second turn finds nothing. 0 is kept out of the search because it marks free slots.
            int i = t == 0 ? -1 : find_native_tie(t);
            if (i >= 0 && !close_entry(table().entries[i])) fail_with_errno(errno, CLOSE_FAILED);
        }
        push_empty(ws);
    });
}

int quad_nread(Workspace* ws) {
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, 4, ws);
    int64_t tie = tie_of(v, ws);
    int64_t code = v.size() > 1 ? v[1] : 0;
    int64_t count = v.size() > 2 ? v[2] : -1, offset = v.size() > 3 ? v[3] : -1;
    const NativeFormat& f = format_of(code, ws);
    // The defaults of −1 mean "not given" to read_data. Rejecting a negative value only when the
    // element is present keeps a user from passing that marker.
    if ((v.size() > 2 && count < 0) || (v.size() > 3 && offset < 0)) domain_error(ws);
    return run_native_operation(ws, [&] { read_data(entry_of(tie), f, code, count, offset, ws); });
}

int quad_nwrite(Workspace* ws) {
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, 3, ws);
    int64_t tie = tie_of(v, ws);
    // Here the code comes second and the offset third; ⎕NREPLACE takes them the other way round.
    int64_t code = v.size() > 1 ? v[1] : 0, offset = v.size() > 2 ? v[2] : -1;
    // A negative offset from the user is refused, since −1 and −2 have meanings of their own in
    // write_data.
    if (v.size() > 2 && offset < 0) domain_error(ws);
    return write_handler(ws, tie, code, offset);
}

int quad_nreplace(Workspace* ws) {
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, 3, ws);
    int64_t tie = tie_of(v, ws);
    int64_t offset = v.size() > 1 ? v[1] : -1, code = v.size() > 2 ? v[2] : 0;
    if (v.size() > 1 && offset < 0) domain_error(ws);
    return write_handler(ws, tie, code, offset);
}

int quad_nappend(Workspace* ws) {
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, 2, ws);
    int64_t tie = tie_of(v, ws);
    // The offset −2 makes write_data seek to the end just before it writes, wherever the tie
    // stood.
    return write_handler(ws, tie, v.size() > 1 ? v[1] : 0, -2);
}

int quad_nsize(Workspace* ws) {
    int64_t tie = tie_of(integers_of(RIGHT_CURSOR_POS, 1, 1, ws), ws);
    return run_native_operation(ws, [&] { push_integer_scalar(size_of(entry_of(tie)), ws); });
}

int quad_nresize(Workspace* ws) {
    int64_t tie = tie_of(integers_of(RIGHT_CURSOR_POS, 1, 1, ws), ws);
    std::vector<int64_t> size = integers_of(LEFT_CURSOR_POS, 1, 1, ws);
    if (size[0] < 0) domain_error(ws);
    return run_native_operation(ws, [&] {
        NativeTieEntry& e = entry_of(tie);
        if (e.mode % MODE_ACCESS == ACCESS_READ_ONLY) fail_with_text(RESIZE_READ_ONLY);
        int64_t old_size = size_of(e), here = position_of(e);
        if (old_size != size[0]) {
            if (e.on_front_end) {
                if (front_end_files.request_nfile_resize(e.handle, old_size, size[0]) != 0) fail_on_front_end();
            } else if (::ftruncate(e.handle, off_t(size[0])) != 0) {
                fail_with_errno(errno, WRITE_FAILED);
            }
            // The position is kept unless the file became too short for it: at 900, a resize to
            // 500 leaves the tie at 500, and a resize to 2000 leaves it at 900.
            seek(e, std::min(here, size[0]), FROM_START);
        }
        push_empty(ws);
    });
}

int quad_nrename(Workspace* ws) {
    std::vector<uint8_t> new_name = name_of(LEFT_CURSOR_POS, ws);
    bool by_tie = !is_character_argument(RIGHT_CURSOR_POS, ws);
    int64_t tie = 0;
    std::vector<uint8_t> old_name;
    if (by_tie) tie = tie_of(integers_of(RIGHT_CURSOR_POS, 1, 1, ws), ws);
    else old_name = name_of(RIGHT_CURSOR_POS, ws);
    return run_native_operation(ws, [&] {
        NativePath to = path_of(new_name);
        NativePath from;
        if (by_tie) {
            NativeTieEntry& e = entry_of(tie);
            from = NativePath{e.full_path, bool(e.on_front_end)};
        } else {
            from = path_of(old_name);
        }
        // A rename only changes a name on one machine; it moves no data between the engine's side
        // and the front end's.
        if (from.on_front_end != to.on_front_end) fail_with_text(RENAME_ACROSS);
        if (from.on_front_end) {
            // The front end renames a closed file: each tie of it is closed
            // and opened again under the name it then has.
            std::vector<std::pair<NativeTieEntry*, int64_t>> reopen;
            for (NativeTieEntry& e : table().entries)
                if (e.tie != 0 && e.on_front_end && e.full_path == from.path) {
                    // The position must be noted before the close, because the reopened file
                    // starts with a new handle. The entry pointers stay good, as the table's slots
                    // are not moved here.
                    reopen.push_back({&e, position_of(e)});
                    front_end_files.request_nfile_close(e.handle);
                }
            bool renamed = front_end_files.send_rename_file(from.path.c_str(), to.path.c_str()) != NFILE_FAILED;
            for (auto& [e, at] : reopen) {
                // The path changes only if the rename succeeded. Otherwise the ties are opened
                // again under the old name, and the failure is reported after that loop, so they
                // are not left closed by it.
                if (renamed) e->full_path = to.path;
                e->handle = front_end_files.request_nfile_open(e->full_path.c_str(), int(e->mode), int(e->flag));
                if (e->handle != NFILE_FAILED) seek(*e, at, FROM_START);
            }
            if (!renamed) fail_on_front_end();
        } else {
            if (::rename(from.path.c_str(), to.path.c_str()) != 0) fail_with_errno(errno, RENAME_FAILED);
            // Local descriptors stay open and valid across a rename, so only the stored paths are
            // updated. Later comparisons by path in erase and rename depend on this.
            for (NativeTieEntry& e : table().entries)
                if (e.tie != 0 && !e.on_front_end && e.full_path == from.path) e.full_path = to.path;
        }
        push_empty(ws);
    });
}

int quad_nerase_monadic(Workspace* ws) {
    // Tie 0 skips the confirmation in erase_file.
    erase_file(name_of(RIGHT_CURSOR_POS, ws), 0, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_nerase_dyadic(Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    int64_t tie = tie_of(integers_of(RIGHT_CURSOR_POS, 1, 1, ws), ws);
    erase_file(name, tie, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_nlock(Workspace* ws) {
    // A scalar is refused by rank here, ahead of integers_of, which would have reported its single
    // element as a length error.
    if (array_rank(ws, cursor_array(ws, RIGHT_CURSOR_POS)) == 0) rank_error(ws);
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 2, 5, ws);
    int64_t tie = tie_of(v, ws), type = v[1];
    int64_t length = v.size() > 2 ? v[2] : LOCK_WHOLE, offset = v.size() > 3 ? v[3] : 0;
    int64_t timeout = v.size() > 4 ? v[4] : NATIVE_LOCK_TIMEOUT_MS;
    // A given length must be positive, so LOCK_WHOLE can come only from the default. An offset of
    // −1 is allowed and means the current position.
    if (type < LOCK_NONE || type > LOCK_EXCLUSIVE || (v.size() > 2 && length <= 0) || offset < -1) domain_error(ws);
    return run_native_operation(ws, [&] {
        lock_region(entry_of(tie), type, length, offset, timeout, ws);
        push_empty(ws);
    });
}

int quad_ntype_monadic(Workspace* ws) {
    return run_native_operation(ws, [&] {
        NativePath p = type_target(ws);
        // The result always has two texts, type and creator. For a file on the engine's machine
        // both stay empty.
        std::vector<std::vector<uint8_t>> texts(2);
        if (p.on_front_end) {
            uint8_t info[NFILE_INFO_BYTES] = {};
            int32_t type_length = 0, creator_length = 0;
            if (front_end_files.request_nfile_info(p.path.c_str(), info, sizeof info, type_length, creator_length) != 0)
                fail_on_front_end();
            if (size_t(type_length) + size_t(creator_length) > TYPE_TEXT_LIMIT) throw FileFault{ERR_WS_FULL};
            // The reply holds the type directly followed by the creator. Both lengths are cut to
            // the buffer: with lengths 4 and 4, bytes 0 to 3 are the type and 4 to 7 the creator.
            size_t t = std::min<size_t>(size_t(std::max(type_length, 0)), NFILE_INFO_BYTES);
            size_t c = std::min<size_t>(size_t(std::max(creator_length, 0)), NFILE_INFO_BYTES - t);
            for (size_t i = 0; i < t; ++i) texts[0].push_back(AnsiToApl(info[i]));
            for (size_t i = 0; i < c; ++i) texts[1].push_back(AnsiToApl(info[t + i]));
        }
        push_text_vectors(texts, ws);
    });
}

int quad_ntype_dyadic(Workspace* ws) {
    uint64_t b = cursor_array(ws, LEFT_CURSOR_POS);
    std::vector<uint8_t> type, creator;
    if (array_type(ws, b) == TYPE_NESTED) {
        if (array_rank(ws, b) != 1) rank_error(ws);
        if (array_element_count(ws, b) != 2) length_error(ws);
        type = type_text(nested_item(ws, b, 0), ws);
        creator = type_text(nested_item(ws, b, 1), ws);
    } else {
        // A simple character argument sets the type alone; the creator is then sent as empty text.
        type = type_text(b, ws);
    }
    return run_native_operation(ws, [&] {
        NativePath p = type_target(ws);
        // For a local file the target is still checked, so a bad name or tie fails, but nothing is
        // set.
        if (p.on_front_end &&
            front_end_files.request_nfile_set_type(p.path.c_str(), type.data(), type.size(), creator.data(), creator.size()) != 0)
            fail_on_front_end();
        push_empty(ws);
    });
}

int quad_nnums(Workspace* ws) {
    std::vector<int64_t> ties;
    // A missing table gives an empty result here, not an error, so this does not go through
    // run_native_operation. The numbers come in slot order, not sorted.
    if (NativeTieTable* t = native_tie_table())
        for (const NativeTieEntry& e : t->entries)
            if (e.tie != 0) ties.push_back(e.tie);
    push_integer_vector(ties.data(), ties.size(), ws);
    return niladic_result(ws);
}

int quad_nnames(Workspace* ws) {
    std::vector<std::vector<uint8_t>> names;
    // Walks the slots in the same order as ⎕NNUMS, so row i of the names belongs to element i of
    // the numbers while no tie changes between the two calls.
    if (NativeTieTable* t = native_tie_table())
        for (const NativeTieEntry& e : t->entries)
            if (e.tie != 0) names.push_back(utf8_to_apl(e.full_path));
    push_name_rows(names, ws);
    return niladic_result(ws);
}

int quad_nerror(Workspace* ws) {
    std::vector<uint8_t> text = utf8_to_apl(native_file_error_text());
    push_character_vector(text.data(), text.size(), ws);
    return niladic_result(ws);
}
