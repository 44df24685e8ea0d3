// The ⎕F system functions over the tie table and the block format.
#include "engine/workspace/component_functions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "common/char_tables.h"
#include "common/crc32c.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/upper_routines.h"
#include "engine/primitives/file_primitives.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/form_results.h"
#include "engine/sysfns/sysfn_results.h"
#include "engine/workspace/component_files.h"
#include "engine/workspace/file_ties.h"
#include "engine/workspace/front_end_files.h"
#include "engine/workspace/temporary_files.h"
#include "engine/workspace/workspace_image.h"
#include "platform/user_files.h"

namespace {

// Access bits of the functions.
constexpr uint32_t ACCESS_READ = 1;
constexpr uint32_t ACCESS_TIE = 2;
constexpr uint32_t ACCESS_APPEND = 8;
constexpr uint32_t ACCESS_REPLACE = 16;
constexpr uint32_t ACCESS_DROP = 32;
constexpr uint32_t ACCESS_INFORMATION = 512;
constexpr uint32_t ACCESS_RESIZE = 1024;
constexpr uint32_t ACCESS_READ_MATRIX = 4096;
constexpr uint32_t ACCESS_SET_MATRIX = 8192;
constexpr uint32_t ACCESS_DUPLICATE = 16384;
constexpr uint32_t ACCESS_ANY = 0;

// ⎕FHOLD's back-off: attempts below each bound sleep 1 + (random and mask)
// milliseconds.
constexpr int HOLD_ROUNDS = 20;
struct BackOff {
    int below;
    uint32_t mask;
};
// The task's source of the random part.
struct HoldBackoff {
    std::minstd_rand random_bits{uint32_t(::getpid())};
};
constexpr BackOff HOLD_BACK_OFF[] = {{5, 0}, {10, 15}, {15, 127}, {HOLD_ROUNDS, 1023}};

constexpr const char* TIE_NOT_FOUND = "File tie number not found";
constexpr const char* ACROSS_MACHINES = "Cannot rename file across network";
constexpr const char* COMPONENT_SUFFIX = ".aqf";
constexpr size_t SUFFIX_LENGTH = 4;
constexpr size_t LIBRARY_PATH_LIMIT = 260;
constexpr uint32_t MATRIX_COLUMNS = 3;
constexpr int64_t FILE_INFORMATION_ROWS = 4;
constexpr uint64_t FSIZE_UNUSED_BLOCKS = 6;
// A listing of the front end's machine: the free workspace it needs at
// least, and the most it takes as room for the answered matrix.
constexpr uint64_t LISTING_RESERVE = 512;
constexpr uint64_t LISTING_ROOM_LIMIT = uint64_t(16) << 20;
// The front end's answer when the names do not fit the room.
constexpr int LISTING_NO_ROOM = 4;

ComponentTieTable& table() { return *component_tie_table(); }

}  // namespace

[[noreturn]] void fail_with_text(const char* text) {
    ComponentTieTable& t = table();
    std::strncpy(t.message, text, COMPONENT_MESSAGE_BYTES - 1);
    t.last_error = NATIVE_ERROR_TEXT;
    t.text_set = 0;
    throw FileFault{ERR_FILE_IO};
}
[[noreturn]] void fail_with_errno(int error, uint32_t code) {
    table().last_error = error;
    table().text_set = 0;
    throw FileFault{code};
}
[[noreturn]] void fail_on_front_end(uint32_t code) {
    table().last_error = HOST_ERROR_FRONT_END;
    table().text_set = 0;
    throw FileFault{code};
}

uint32_t task_user_number() { return uint32_t(host_routines.account_number()); }

WriteStamp write_stamp_now() {
    WriteStamp s{};
    s.user = task_user_number();
    s.time = packed_time_of_day(s.date);
    return s;
}

namespace {

// ------------------------------------------------------------ arguments

// The right (or left) argument as 1 to `most` integers.
std::vector<int64_t> integers_of(uint64_t cursor, uint64_t most, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    if (array_type(ws, b) == TYPE_CHAR || array_type(ws, b) == TYPE_NESTED) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n == 0 || n > most) length_error(ws);
    std::vector<int64_t> v(n);
    for (int64_t& x : v) x = cursor_next_integer(cursor, ws);
    cursor_rewind(cursor, ws);
    return v;
}

// A file name: a non-empty character scalar or vector.
std::vector<uint8_t> name_of(uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) > 1) domain_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n == 0) domain_error(ws);
    const uint8_t* p = array_data(ws, b);
    return std::vector<uint8_t>(p, p + n);
}

// The host path of a component file without its side marker, and its
// side; a name for the front end's machine travels as host text.
FilePlace component_place(const std::vector<uint8_t>& name) {
    std::string path;
    if (!make_component_file_name(name.data(), name.size(), path)) fail_with_text(NO_PATH_NAME_TEXT);
    std::vector<uint8_t> full = utf8_to_apl(path);
    FilePlace place;
    place.on_front_end = front_end_files.is_client_side_file_name(full);
    place.path = place.on_front_end ? apl_to_host(full.data(), full.size()) : apl_to_utf8(full.data(), full.size());
    return place;
}

FilePlace place_of(const ComponentTieEntry& e) { return FilePlace{bool(e.on_front_end), e.full_path}; }

bool same_place(const ComponentTieEntry& e, const FilePlace& place) {
    return e.full_path == place.path && bool(e.on_front_end) == place.on_front_end;
}

BlockFile file_of(const ComponentTieEntry& e) {
    return e.on_front_end ? BlockFile{e.front_end_handle, true} : BlockFile{e.local_handle, false};
}

void set_file_of(ComponentTieEntry& e, const BlockFile& file) {
    e.on_front_end = file.on_front_end;
    (file.on_front_end ? e.front_end_handle : e.local_handle) = file.handle;
}

// Tie, component and pass number of a right argument: the pass number is
// the last element after the `fixed` ones.
struct TieArgument {
    int64_t tie = 0;
    int64_t component = 0;
    int64_t pass = 0;
};

TieArgument tie_argument(unsigned fixed, int64_t least_tie, Workspace* ws) {
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, fixed + 1, ws);
    if (v.size() < fixed) length_error(ws);
    TieArgument a;
    a.tie = v[0];
    if (fixed > 1) a.component = v[1];
    if (v.size() > fixed) a.pass = v[fixed];
    if (a.tie < least_tie || (fixed > 1 && a.component < 1)) domain_error(ws);
    return a;
}

// ------------------------------------------------------------ operations

ComponentTieEntry& tie_entry(int64_t tie) {
    int i = find_component_tie(tie);
    if (i < 0) throw FileFault{ERR_FILE_NOT_IN_SYSTEM};
    return table().entries[i];
}

void reopen_tie(ComponentTieEntry& e);

// Takes the operation range of a tie's file, waiting as an operation does;
// a file replaced under the tie is opened again by its name first.
void lock_operation_range(ComponentTieEntry& e) {
    for (;;) {
        wait_for_file_lock(file_of(e), F_WRLCK, 0, OPERATION_RANGE);
        if (!file_replaced(file_of(e))) return;
        release_file_lock(file_of(e), 0, OPERATION_RANGE);
        reopen_tie(e);
    }
}

// The operation range held for the life of the record.
struct RangeLock {
    ComponentTieEntry* entry = nullptr;
    ~RangeLock() {
        if (entry) release_file_lock(file_of(*entry), 0, OPERATION_RANGE);
    }
};

// One operation on a tied file: the tie's pass number, the per-operation
// lock of a shared tie that is not held, the checked structure and the
// function's access bit.  The lock goes with the record, also when the
// record is not completed.
struct Operation {
    ComponentTieEntry* entry = nullptr;
    RangeLock lock;
    ComponentFile& file;

    Operation(int64_t tie, int64_t pass, uint32_t bit)
        : entry(&tie_entry(tie)), file(tie_structure(*entry, pass, lock)) {
        if (file.file_entry == 0) throw FileFault{ERR_FILE_NOT_IN_SYSTEM};
        if (bit != ACCESS_ANY && !(access() & bit)) throw FileFault{ERR_UNAUTHORIZED_FILE_ACCESS};
    }
    // An operation left by a fault may have changed the file half-way:
    // its structure is loaded afresh next time.
    ~Operation() {
        if (std::uncaught_exceptions() > exceptions_) entry->structure.reset();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    uint32_t access() const { return access_word(file, task_user_number(), uint32_t(entry->pass_number)); }
    uint32_t dropped() const { return file.directory[DIR_DROPPED]; }
    // A component number of the functions as a directory position.
    uint32_t position(int64_t component) const {
        int64_t k = component - int64_t(dropped());
        if (k < 1 || k > int64_t(UINT32_MAX)) throw FileFault{ERR_COMPONENT_NOT_IN_FILE};
        return uint32_t(k);
    }

private:
    int exceptions_ = std::uncaught_exceptions();

    // Checks the pass number and takes the operation's lock, then gives
    // the tie's structure: the one kept from its last operation while the
    // file is as that left it, else loaded afresh (appending thus costs
    // the same whatever the file's size).
    static ComponentFile& tie_structure(ComponentTieEntry& e, int64_t pass, RangeLock& lock) {
        if (pass != e.pass_number) throw FileFault{ERR_UNAUTHORIZED_FILE_ACCESS};
        if (!e.exclusive && !e.held) {
            lock_operation_range(e);
            lock.entry = &e;
        }
        BlockFile file = file_of(e);
        if (e.structure && e.structure->fd.handle == file.handle &&
            e.structure->fd.on_front_end == file.on_front_end && component_file_current(*e.structure))
            return *e.structure;
        e.structure.reset();
        auto loaded = std::make_shared<ComponentFile>();
        load_component_file(*loaded, file);
        e.structure = loaded;
        return *loaded;
    }
};

void close_tie(ComponentTieEntry& e) {
    BlockFile file = file_of(e);
    e = ComponentTieEntry{};
    close_block_file(file);
}

int free_entry() {
    for (size_t i = 0; i < COMPONENT_TIE_COUNT; ++i)
        if (table().entries[i].tie == 0) return int(i);
    fail_with_text(TOO_MANY_TIES_TEXT);
}

// Checks a requested tie number and finds its entry.
int entry_for_new_tie(int64_t& tie) {
    if (find_component_tie(tie) >= 0) fail_with_text(DUPLICATE_TIE_TEXT);
    int i = free_entry();
    if (tie == 0) tie = next_free_component_tie();
    return i;
}

void record_tie(int i, int64_t tie, const BlockFile& file, const std::vector<uint8_t>& name, const FilePlace& place,
                int64_t pass, bool exclusive) {
    ComponentTieEntry& e = table().entries[i];
    e = ComponentTieEntry{};
    e.tie = tie;
    set_file_of(e, file);
    e.full_path = place.path;
    e.given_name.assign(name.begin(), name.end());
    e.pass_number = pass;
    e.exclusive = exclusive;
}

// Opens a component file for a tie and takes its tie-mode lock.
BlockFile open_tied(const FilePlace& place, bool exclusive) {
    BlockFile file = open_block_file(place, true);
    try {
        wait_for_file_lock(file, exclusive ? F_WRLCK : F_RDLCK, TIE_MODE_BYTE, 1);
    } catch (const FileFault&) {
        close_block_file(file);
        throw;
    }
    return file;
}

// The tie number result: the new tie for 0, else an empty vector.
void push_tie_result(int64_t requested, int64_t tie, Workspace* ws) {
    if (requested == 0) push_integer_scalar(tie, ws);
    else push_integer_vector(nullptr, 0, ws);
}


void tie_file(bool exclusive, Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    TieArgument a = tie_argument(1, 0, ws);
    run_file_operation(ws, [&] {
        int64_t tie = a.tie;
        int i = entry_for_new_tie(tie);
        FilePlace place = component_place(name);
        BlockFile file = open_tied(place, exclusive);
        // A copy of the file that a killed process left half written.
        if (!place.on_front_end) remove_stale_temporary(place.path);
        record_tie(i, tie, file, name, place, a.pass, exclusive);
        try {
            Operation op(tie, a.pass, ACCESS_ANY);
            uint32_t w = op.access();
            if (w == 0 || (exclusive && !(w & ACCESS_TIE))) throw FileFault{ERR_UNAUTHORIZED_FILE_ACCESS};
        } catch (const FileFault& fault) {
            close_tie(table().entries[i]);
            throw FileFault{fault.code == ERR_FILE_NOT_IN_SYSTEM ? ERR_DATA_DAMAGED : fault.code};
        }
        push_tie_result(a.tie, tie, ws);
    });
}

void untie(int64_t tie) {
    int i = find_component_tie(tie);
    if (i >= 0) close_tie(table().entries[i]);
}

// Writes an array block (the left argument) as component k, or inserts it
// there.
void write_left_value(Operation& op, uint32_t k, Workspace* ws, bool insert = false) {
    uint64_t b = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, b) == TYPE_REF) domain_error(ws);
    std::vector<uint8_t> buffer;
    std::span<const uint8_t> bytes = block_bytes_without_spare_room(ws, b, buffer);
    write_component(op.file, k, bytes.data(), bytes.size(), write_stamp_now(), insert);
}

// Opens a tie's file again by its name with its tie mode; a file that
// cannot be had again ends the tie.
void reopen_tie(ComponentTieEntry& e) {
    BlockFile fresh;
    try {
        fresh = open_block_file(place_of(e), true);
        if (!set_file_lock(fresh, e.exclusive ? F_WRLCK : F_RDLCK, TIE_MODE_BYTE, 1)) fail_with_errno(EBUSY);
    } catch (const FileFault&) {
        close_block_file(fresh);
        close_tie(e);
        throw;
    }
    BlockFile old = file_of(e);
    close_block_file(old);
    set_file_of(e, fresh);
    e.held = 0;
    e.structure.reset();
}

// Every tie of `place` opened again (after the file was replaced whole).
void reopen_ties_of(const FilePlace& place) {
    for (ComponentTieEntry& e : table().entries) {
        if (e.tie == 0 || !same_place(e, place)) continue;
        try {
            reopen_tie(e);
        } catch (const FileFault&) {
        }
    }
}

}  // namespace

// Writes a copy of `f` under `path` + "~", then renames it over `path`; a
// duplicate leaves out holds and pass numbers, a compaction keeps them.
void write_copy(const ComponentFile& f, const FilePlace& place, bool duplicate) {
    if (place.on_front_end) {
        FilePlace temporary{true, temporary_name(place.path)};
        BlockFile file = create_block_file(temporary, false);
        try {
            copy_component_structure(f, file, duplicate);
            close_block_file(file);
            rename_block_file(temporary, place.path);
        } catch (const FileFault&) {
            close_block_file(file);
            try {
                erase_block_file(temporary);
            } catch (const FileFault&) {
                // The fault that came first is the one reported.
            }
            throw;
        }
        return;
    }
    std::string path;
    int fd = resolve_replaced_file(place.path, path) ? open_temporary(path) : -1;
    if (fd < 0) fail_with_errno(errno);
    BlockFile file{fd, false};
    try {
        copy_component_structure(f, file, duplicate);
        sync_block_file(file);
    } catch (const FileFault&) {
        discard_temporary(fd, path);
        throw;
    }
    if (!commit_temporary(fd, path)) fail_with_errno(errno);
}

namespace {

// A run that could not join a full free queue: an exclusive tie's file is
// rewritten whole without free space; a shared tie's file is left until it
// is tied exclusively and written again.  A file on the front end's machine
// is never rewritten: the front end cannot tell another process that it
// holds a file that a rename replaced, whose writes would then be lost, so
// the run stays unused there.
void compact_if_needed(Operation& op) {
    if (!op.file.needs_compaction || !op.entry->exclusive || op.entry->on_front_end) return;
    FilePlace place = place_of(*op.entry);
    write_copy(op.file, place, false);
    reopen_ties_of(place);
}

void push_empty(Workspace* ws) { push_integer_vector(nullptr, 0, ws); }

// A character matrix of names padded with blanks.
void push_name_matrix(const std::vector<std::vector<uint8_t>>& names, bool empty_is_square, Workspace* ws) {
    uint64_t width = 0;
    for (const auto& n : names) width = std::max<uint64_t>(width, n.size());
    if (names.empty() && empty_is_square) width = 0;
    std::vector<uint8_t> text(names.size() * width, APL_BLANK);
    for (size_t i = 0; i < names.size(); ++i) std::copy(names[i].begin(), names[i].end(), text.begin() + i * width);
    push_character_matrix(names.size(), width, text.data(), ws);
}

}  // namespace

AccessMatrix access_matrix_argument(uint64_t cursor, uint32_t columns, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    uint8_t type = array_type(ws, b);
    unsigned rank = array_rank(ws, b);
    if (type == TYPE_CHAR || type == TYPE_NESTED || type == TYPE_REF || rank > 2) domain_error(ws);
    uint64_t n = array_element_count(ws, b);
    uint64_t last = rank == 0 ? 1 : array_shape(ws, b)[rank - 1];
    // More rows than a block holds are refused when stored; they are not
    // read at all.
    if (last != columns || (rank < 2 && n != columns) || n > CF_BLOCK_WORDS) domain_error(ws);
    AccessMatrix m;
    m.columns = columns;
    m.rows = uint32_t(n / columns);
    m.values.resize(n);
    for (int64_t& v : m.values) v = cursor_next_integer(cursor, ws);
    cursor_rewind(cursor, ws);
    return m;
}

void push_component_value(const ComponentFile& f, uint32_t k, Workspace* ws) {
    uint8_t first[CF_BLOCK_BYTES];
    std::optional<uint32_t> check;
    uint64_t length = component_data_length(f, k, first, &check);
    // The stored block's own header is not taken: a new block gets its
    // data, which are checked before they become an array.
    uint64_t slot = push_new_block_item(length - BLOCK_HEADER_BYTES, ws);
    uint64_t b = ws_u64(ws, slot);
    uint8_t* data = ws_ptr(ws, b) + BLOCK_DATA;
    // A block that fits in the first block of the run is read already.
    if (length <= CF_BLOCK_BYTES)
        std::memcpy(data, first + BLOCK_HEADER_BYTES, length - BLOCK_HEADER_BYTES);
    else
        read_component_data(f, k, data, BLOCK_HEADER_BYTES, length - BLOCK_HEADER_BYTES);
    if (check && crc32c(crc32c(0, first, BLOCK_HEADER_BYTES), data, length - BLOCK_HEADER_BYTES) != *check)
        throw FileFault{ERR_DATA_DAMAGED};
    if (check_array_block(ws, b, block_size(ws, b))) throw FileFault{ERR_DATA_DAMAGED};
    StackItem& it = top_item(ws);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    it.subtag = 0;
}

int quad_fcreate(Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, ws);
    if (v[0] < 0) domain_error(ws);
    return run_file_operation(ws, [&] {
        int64_t tie = v[0];
        int i = entry_for_new_tie(tie);
        FilePlace place = component_place(name);
        BlockFile file = create_block_file(place, true);
        try {
            if (!set_file_lock(file, F_WRLCK, TIE_MODE_BYTE, 1)) fail_with_errno(EBUSY);
            format_component_file(file);
            ComponentFile f;
            load_component_file(f, file);
            create_tied_file_entry(f, write_stamp_now());
        } catch (const FileFault&) {
            close_block_file(file);
            try {
                erase_block_file(place);
            } catch (const FileFault&) {
                // The fault that came first is the one reported.
            }
            throw;
        }
        record_tie(i, tie, file, name, place, 0, true);
        push_tie_result(v[0], tie, ws);
    });
}

int quad_ftie(Workspace* ws) {
    tie_file(true, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_fstie(Workspace* ws) {
    tie_file(false, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_funtie(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    std::vector<int64_t> ties;
    if (array_element_count(ws, b) != 0 || array_type(ws, b) == TYPE_CHAR) {
        if (array_type(ws, b) == TYPE_CHAR || array_type(ws, b) == TYPE_NESTED) domain_error(ws);
        if (array_rank(ws, b) > 1) rank_error(ws);
        for (uint64_t i = 0, n = array_element_count(ws, b); i < n; ++i)
            ties.push_back(cursor_next_integer(RIGHT_CURSOR_POS, ws));
    }
    if (component_tie_table())
        for (int64_t t : ties) untie(t);
    new_result_array(TYPE_BOOL, {0, 0}, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_fappend(Workspace* ws) {
    TieArgument a = tie_argument(1, 0, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_APPEND);
        write_left_value(op, component_count(op.file) + 1, ws);
        int64_t number = int64_t(op.dropped()) + component_count(op.file);
        compact_if_needed(op);
        push_integer_scalar(number, ws);
    });
}

int quad_freplace(Workspace* ws) {
    TieArgument a = tie_argument(2, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_REPLACE);
        write_left_value(op, op.position(a.component), ws);
        compact_if_needed(op);
        push_empty(ws);
    });
}

int quad_fread(Workspace* ws) {
    TieArgument a = tie_argument(2, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_READ);
        push_component_value(op.file, op.position(a.component), ws);
    });
}

int quad_fdrop(Workspace* ws) {
    std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 3, ws);
    if (v.size() < 2) length_error(ws);
    if (v[0] < 1) domain_error(ws);
    TieArgument a{v[0], v[1], v.size() > 2 ? v[2] : 0};
    int64_t n = v[1];
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_DROP);
        for (int64_t left = n < 0 ? -n : n; left > 0; --left) {
            uint32_t count = component_count(op.file);
            if (uint64_t(left) > count) throw FileFault{ERR_COMPONENT_NOT_IN_FILE};
            delete_component(op.file, n > 0 ? 1 : count, n > 0);
        }
        compact_if_needed(op);
        push_empty(ws);
    });
}

int quad_fdelete(Workspace* ws) {
    TieArgument a = tie_argument(2, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_DROP);
        delete_component(op.file, op.position(a.component), false);
        compact_if_needed(op);
        push_empty(ws);
    });
}

int quad_fsize(Workspace* ws) {
    TieArgument a = tie_argument(1, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_ANY);
        const ComponentFile& f = op.file;
        int64_t first = int64_t(op.dropped()) + 1;
        uint64_t used = blocks_in_use(f);
        int64_t unused = int64_t(f.file_blocks) - int64_t(used) - int64_t(FSIZE_UNUSED_BLOCKS);
        int64_t values[] = {first, first + component_count(f), int64_t(f.file_blocks * CF_BLOCK_BYTES),
                            int64_t(f.directory[DIR_SIZE_LIMIT] / CF_BLOCK_BYTES * CF_BLOCK_BYTES),
                            std::max<int64_t>(unused, 0) * CF_BLOCK_BYTES};
        push_integer_vector(values, std::size(values), ws);
    });
}

int quad_fresize(Workspace* ws) {
    TieArgument a = tie_argument(1, 1, ws);
    int64_t size = integer_left_scalar(ws);
    if (size < 0) domain_error(ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_RESIZE);
        set_size_limit(op.file, uint64_t(size));
        push_empty(ws);
    });
}

int quad_frdci(Workspace* ws) {
    TieArgument a = tie_argument(2, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_INFORMATION);
        uint32_t header[CF_BLOCK_WORDS];
        read_component_header(op.file, op.position(a.component), header);
        int64_t values[] = {int64_t(header[COMP_BLOCKS]) * CF_BLOCK_BYTES, int64_t(header[COMP_WRITER]),
                            time_stamp_seconds(header[COMP_DATE], header[COMP_TIME])};
        push_integer_vector(values, std::size(values), ws);
    });
}

int quad_fcsize(Workspace* ws) {
    TieArgument a = tie_argument(2, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_INFORMATION);
        uint32_t k = op.position(a.component);
        uint8_t first[CF_BLOCK_BYTES];
        uint64_t length = component_data_length(op.file, k, first);
        uint32_t header[CF_BLOCK_WORDS];
        read_component_header(op.file, k, header);
        int64_t values[] = {int64_t(length), int64_t(header[COMP_BLOCKS] - 1) * CF_BLOCK_BYTES};
        push_integer_vector(values, std::size(values), ws);
    });
}

int quad_frdfi(Workspace* ws) {
    TieArgument a = tie_argument(1, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_ANY);
        const uint32_t* d = op.file.directory.data();
        int64_t values[] = {d[DIR_OWNER], time_stamp_seconds(d[DIR_CREATE_DATE], d[DIR_CREATE_TIME]), -1, -1, -1, -1,
                            d[DIR_WRITER], time_stamp_seconds(d[DIR_WRITE_DATE], d[DIR_WRITE_TIME])};
        push_integer_matrix(FILE_INFORMATION_ROWS, 2, values, ws);
    });
}

int quad_frdac(Workspace* ws) {
    TieArgument a = tie_argument(1, 1, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_READ_MATRIX);
        AccessMatrix m;
        if (!read_access_matrix(op.file, m)) m.columns = MATRIX_COLUMNS;
        push_integer_matrix(m.rows, m.columns, m.values.data(), ws);
    });
}

int quad_fstac(Workspace* ws) {
    TieArgument a = tie_argument(1, 1, ws);
    AccessMatrix m = access_matrix_argument(LEFT_CURSOR_POS, MATRIX_COLUMNS, ws);
    return run_file_operation(ws, [&] {
        Operation op(a.tie, a.pass, ACCESS_SET_MATRIX);
        store_access_matrix(op.file, m);
        compact_if_needed(op);
        push_empty(ws);
    });
}

int quad_fwrite(Workspace* ws) {
    // The right argument reads as a file primitive's, whose third number
    // is here the pass number.
    FileArgument r;
    parse_file_right_argument(r, LOGICAL_UNIT_SELECTOR, ws);
    if (r.tie < 0) domain_error(ws);
    if (array_element_count(ws, cursor_array(ws, RIGHT_CURSOR_POS)) > 3) length_error(ws);
    return run_file_operation(ws, [&] {
        bool insert = r.component < 0;
        Operation op(r.tie, r.user, r.component == 0 ? ACCESS_APPEND : ACCESS_REPLACE);
        uint32_t k = r.component == 0 ? component_count(op.file) + 1
                                       : op.position(insert ? -r.component : r.component);
        write_left_value(op, k, ws, insert);
        compact_if_needed(op);
        push_empty(ws);
    });
}

void untie_all_component_files() {
    if (ComponentTieTable* t = component_tie_table())
        for (ComponentTieEntry& e : t->entries)
            if (e.tie != 0) close_tie(e);
}

void release_file_holds() {
    ComponentTieTable* t = component_tie_table();
    if (!t || !t->holds) return;
    for (ComponentTieEntry& e : t->entries)
        if (e.tie != 0 && e.held) {
            release_file_lock(file_of(e), 0, OPERATION_RANGE);
            e.held = 0;
        }
    t->holds = 0;
}

int quad_fhold(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = array_rank(ws, b);
    if (array_type(ws, b) == TYPE_CHAR && array_element_count(ws, b) != 0) domain_error(ws);
    if (rank > 2) rank_error(ws);
    if (rank == 2 && array_shape(ws, b)[0] != 2) length_error(ws);
    uint64_t n = array_element_count(ws, b);
    std::vector<int64_t> values(n);
    for (int64_t& x : values) x = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    uint64_t files = rank == 2 ? n / 2 : n;
    return run_file_operation(ws, [&] {
        release_file_holds();
        std::vector<ComponentTieEntry*> entries;
        for (uint64_t i = 0; i < files; ++i) {
            ComponentTieEntry& e = tie_entry(values[i]);
            int64_t pass = rank == 2 ? values[files + i] : 0;
            if (pass != e.pass_number) throw FileFault{ERR_FILE_LOCKED};
            entries.push_back(&e);
        }
        std::minstd_rand& random_bits = task_part<HoldBackoff>(PART_COMPONENT_FUNCTIONS).random_bits;
        for (int attempt = 0; !entries.empty(); attempt = (attempt + 1) % HOLD_ROUNDS) {
            bool all = true;
            for (ComponentTieEntry* e : entries) {
                if (e->exclusive || e->held) continue;
                bool granted = false;
                try {
                    granted = set_file_lock(file_of(*e), F_WRLCK, 0, OPERATION_RANGE);
                } catch (const FileFault&) {
                    release_file_holds();
                    throw;
                }
                if (!granted) {
                    all = false;
                    break;
                }
                e->held = 1;
                table().holds = 1;
            }
            if (all) break;
            release_file_holds();
            check_interrupt(ws);
            for (const BackOff& step : HOLD_BACK_OFF)
                if (attempt < step.below) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1 + (random_bits() & step.mask)));
                    break;
                }
        }
        push_empty(ws);
    });
}

int quad_fdup(Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    TieArgument a = tie_argument(1, 0, ws);
    return run_file_operation(ws, [&] {
        FilePlace place = component_place(name);
        {
            Operation op(a.tie, a.pass, ACCESS_DUPLICATE);
            write_copy(op.file, place, true);
        }
        reopen_ties_of(place);
        push_empty(ws);
    });
}

int quad_frename(Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    bool by_tie = array_type(ws, cursor_array(ws, RIGHT_CURSOR_POS)) != TYPE_CHAR;
    std::vector<int64_t> tie;
    std::vector<uint8_t> old_name;
    if (by_tie) {
        tie = integers_of(RIGHT_CURSOR_POS, 1, ws);
        if (tie[0] == 0) domain_error(ws);
    } else {
        old_name = name_of(RIGHT_CURSOR_POS, ws);
    }
    return run_file_operation(ws, [&] {
        FilePlace place = component_place(name);
        FilePlace old_place;
        if (by_tie) {
            int i = find_component_tie(tie[0]);
            if (i < 0) fail_with_text(TIE_NOT_FOUND);
            old_place = place_of(table().entries[i]);
        } else {
            old_place = component_place(old_name);
        }
        if (old_place.on_front_end != place.on_front_end) fail_with_text(ACROSS_MACHINES);
        rename_block_file(old_place, place.path);
        for (ComponentTieEntry& e : table().entries)
            if (e.tie != 0 && same_place(e, old_place)) {
                e.full_path = place.path;
                e.given_name.assign(name.begin(), name.end());
            }
        push_empty(ws);
    });
}

namespace {

void erase_file(const std::vector<uint8_t>& name, const int64_t* tie, Workspace* ws) {
    run_file_operation(ws, [&] {
        FilePlace place = component_place(name);
        if (tie) {
            int i = find_component_tie(*tie);
            if (i < 0) fail_with_text(TIE_NOT_FOUND);
            if (!same_place(table().entries[i], place)) fail_with_text(NAME_NOT_TIE_TEXT);
        }
        for (ComponentTieEntry& e : table().entries)
            if (e.tie != 0 && same_place(e, place)) close_tie(e);
        erase_block_file(place);
        push_empty(ws);
    });
}

}  // namespace

int quad_ferase_monadic(Workspace* ws) {
    std::vector<uint8_t> name = name_of(RIGHT_CURSOR_POS, ws);
    erase_file(name, nullptr, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_ferase_dyadic(Workspace* ws) {
    std::vector<uint8_t> name = name_of(LEFT_CURSOR_POS, ws);
    std::vector<int64_t> tie = integers_of(RIGHT_CURSOR_POS, 1, ws);
    if (tie[0] == 0) domain_error(ws);
    erase_file(name, &tie[0], ws);
    return STATE_FUNCTION_RESULT;
}

namespace {

// The front end's listing of a folder on its machine (the same matrix as the
// engine's own), pushed as a new array.
void push_front_end_listing(const std::string& folder, bool component_files_only, Workspace* ws) {
    uint64_t free = free_workspace(ws);
    if (free < LISTING_RESERVE) throw FileFault{ERR_WS_FULL};
    std::vector<uint8_t> block(std::min(free - LISTING_RESERVE, LISTING_ROOM_LIMIT));
    int status = front_end_files.request_list_files(folder.c_str(), component_files_only, block.data(), block.size());
    if (status == LISTING_NO_ROOM || status == ERR_WS_FULL) throw FileFault{ERR_WS_FULL};
    if (status != 0) fail_on_front_end();
    uint64_t size = 0;
    std::memcpy(&size, block.data() + BLOCK_SIZE, sizeof size);
    if (size < BLOCK_HEADER_BYTES || size > block.size()) throw FileFault{ERR_DATA_DAMAGED};
    block.resize(size);
    push_array_image(block, ws);
}

// The names in the folder the right argument names (a library number, or
// a path of at most 260 characters where an empty one means library 0):
// every name but "." and "..", or only the component files' names without
// their ".aqf", sorted, as a character matrix (0 by 0 when there are none).
int push_folder_listing(bool component_files_only, Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    std::vector<uint8_t> folder;
    if (array_type(ws, b) == TYPE_CHAR) {
        if (array_rank(ws, b) > 1) rank_error(ws);
        uint64_t n = array_element_count(ws, b);
        if (n > LIBRARY_PATH_LIMIT) length_error(ws);
        folder.assign(array_data(ws, b), array_data(ws, b) + n);
        if (n == 0) folder = front_end_files.library_folder(0);
    } else {
        std::vector<int64_t> v = integers_of(RIGHT_CURSOR_POS, 1, ws);
        if (v[0] < 0) domain_error(ws);
        folder = front_end_files.library_folder(v[0]);
    }
    return run_file_operation(ws, [&] {
        if (front_end_files.is_client_side_file_name(folder)) {
            push_front_end_listing(apl_to_host(folder.data(), folder.size()), component_files_only, ws);
            return;
        }
        std::string path = apl_to_utf8(folder.data(), folder.size());
        if (path.empty()) path = ".";
        DIR* d = ::opendir(path.c_str());
        if (!d) fail_with_errno(errno);
        std::vector<std::string> found;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (!component_files_only) {
                if (n != "." && n != "..") found.push_back(n);
            } else if (n.size() > SUFFIX_LENGTH &&
                       n.compare(n.size() - SUFFIX_LENGTH, SUFFIX_LENGTH, COMPONENT_SUFFIX) == 0) {
                found.push_back(n.substr(0, n.size() - SUFFIX_LENGTH));
            }
        }
        ::closedir(d);
        std::sort(found.begin(), found.end());
        std::vector<std::vector<uint8_t>> names;
        for (const std::string& n : found) names.push_back(utf8_to_apl(n));
        push_name_matrix(names, true, ws);
    });
}

}  // namespace

int quad_flib(Workspace* ws) { return push_folder_listing(true, ws); }

int quad_lib(Workspace* ws) { return push_folder_listing(false, ws); }

int quad_fnames(Workspace* ws) {
    std::vector<std::vector<uint8_t>> names;
    if (ComponentTieTable* t = component_tie_table())
        for (const ComponentTieEntry& e : t->entries)
            if (e.tie != 0) names.emplace_back(e.given_name.begin(), e.given_name.end());
    push_name_matrix(names, false, ws);
    return niladic_result(ws);
}

int quad_fnums(Workspace* ws) {
    std::vector<int64_t> ties;
    if (ComponentTieTable* t = component_tie_table())
        for (const ComponentTieEntry& e : t->entries)
            if (e.tie != 0) ties.push_back(e.tie);
    push_integer_vector(ties.data(), ties.size(), ws);
    return niladic_result(ws);
}

int quad_ferror(Workspace* ws) {
    std::vector<uint8_t> text = utf8_to_apl(component_file_error_text());
    push_character_vector(text.data(), text.size(), ws);
    return niladic_result(ws);
}
