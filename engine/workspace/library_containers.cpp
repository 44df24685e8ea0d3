// The file primitives' operations on library containers.
#include "engine/workspace/library_containers.h"

#include <fcntl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/workspace/command_line.h"
#include "engine/workspace/component_files.h"
#include "engine/workspace/component_functions.h"
#include "engine/workspace/front_end_files.h"

namespace {

// Access bits of the container operations; the inquiries need two bits.
constexpr uint32_t BIT_READ = 1;
// These values are matched against a user's access word by check_pass_and_access, which wants all
// bits of the value present, so they must stay equal to the numbers users put into access
// matrices.
constexpr uint32_t BIT_INSERT = 4;
constexpr uint32_t BIT_APPEND = 8;
constexpr uint32_t BIT_REPLACE = 16;
constexpr uint32_t BIT_ERASE = 64;
constexpr uint32_t BIT_DELETE = 128;
constexpr uint32_t BIT_SIZE_LIMIT = 512;
constexpr uint32_t BIT_RENUMBER = 1024;
constexpr uint32_t BIT_HOLD_FILE = 2048;
constexpr uint32_t BIT_HOLD_COMPONENT = 4096;
constexpr uint32_t BIT_HOLD_INFORMATION = 16384;
// Two bits in one value, 32768 + 2; an access word holding just one of them is refused. The file
// and component inquiries are built the same way, 65536 + 2 and 131072 + 2.
constexpr uint32_t BIT_COUNT = 32770;
constexpr uint32_t BIT_FILE_INFORMATION = 65538;
constexpr uint32_t BIT_COMPONENT_INFORMATION = 131074;
constexpr uint32_t BIT_READ_MATRIX = 524288;
constexpr uint32_t BIT_SET_MATRIX = 1048576;

// Given as the component number of the left argument of a renumbering, it allows a file that
// already has the new number to be erased.
constexpr int64_t REPLACE_EXISTING = 64;
// A hold of this mode by another user still lets reading operations in.
constexpr uint32_t READ_SHARED_HOLD = 1;

// The values are the selectors callers pass and also the indexes into the BITS table of
// container_inquiry, so the two must be changed together.
enum Inquiry : int64_t {
    INQUIRE_COUNT = 1,
    INQUIRE_FILE = 2,
    INQUIRE_COMPONENT = 3,
    INQUIRE_FILE_NUMBERS = 5,
    INQUIRE_FILE_HOLD = 6,
    INQUIRE_COMPONENT_HOLD = 7,
};

// The container of a library: the help file, or the container file of the
// library's folder on the machine the folder lies on.
FilePlace container_place(uint64_t library) {
    if (library == HELP_LIBRARY) return FilePlace{false, engine_start_up.prefs.help_file};
    std::vector<uint8_t> folder = front_end_files.library_folder(int64_t(library));
    FilePlace place;
    // is_client_side_file_name takes the folder by reference and may change it, so the path has to
    // be built after this call. The side it reports also decides which character conversion the
    // path gets.
    place.on_front_end = front_end_files.is_client_side_file_name(folder);
    place.path = (place.on_front_end ? apl_to_host(folder.data(), folder.size())
                                     : apl_to_utf8(folder.data(), folder.size())) +
                 engine_start_up.prefs.apl_file;
    return place;
}

// Ties the descriptor to a scope, so a FileFault thrown anywhere in an operation still closes the
// file and with that gives up its lock.
struct OpenFile {
    BlockFile file;
    ~OpenFile() { close_block_file(file); }
};

// One operation's container: opened, locked for the operation (closing
// the descriptor drops the lock), its fixed blocks and the operation
// user's file table loaded.
struct Container {
    FilePlace place;
    OpenFile open;
    ComponentFile file;

    // Members are set up in order, place first. A fault thrown in this body still closes the file,
    // since `open` is a finished member by then. `user` selects whose file table is loaded and may
    // differ from the task's own user, who is the one tested for holds and access.
    Container(uint64_t library, int64_t user, bool writes) : place(container_place(library)) {
        // A missing container is made just for a changing operation of the user CF_TIED_USER;
        // others get FILE NOT IN SYSTEM.
        bool may_create = writes && task_user_number() == CF_TIED_USER;
        for (;;) {
            try {
                open.file = open_block_file(place, writes);
            } catch (const FileFault& fault) {
                if (fault.code != ERR_FILE_NOT_IN_SYSTEM || !may_create) throw;
                // Another process may make it first: its file is used.
                try {
                    open.file = create_block_file(place, true);
                } catch (const FileFault&) {
                    open.file = open_block_file(place, writes);
                }
            }
            // Readers share the range and a writer has it alone, from before the first block is
            // loaded until the container closes, so what was read cannot be changed by another
            // process in between.
            wait_for_file_lock(open.file, writes ? F_WRLCK : F_RDLCK, 0, OPERATION_RANGE);
            // The wait can be long enough for another process to put a new file in this one's
            // place. The lock then covers the old file, so the container is opened and locked
            // again until both agree.
            if (!file_replaced(open.file)) break;
            close_block_file(open.file);
        }
        // An empty file has been created but not yet formatted, by this process or another. The
        // test is made under the lock, so one process formats it and the next finds it ready.
        if (block_file_length(open.file) == 0) {
            if (!may_create) throw FileFault{ERR_FILE_NOT_IN_SYSTEM};
            format_component_file(open.file);
        }
        load_component_file(file, open.file, uint32_t(user));
    }

    // A container on the front end's machine is never rewritten (as a tied
    // file there is not): the run stays unused.
    void compact_if_needed() {
        if (file.needs_compaction && !place.on_front_end) write_copy(file, place, false);
    }
};

// Holder 0 means nobody. A hold of the task's own user does not count as foreign.
bool held_by_other(uint32_t holder) { return holder != 0 && holder != task_user_number(); }

// Callers use it twice, for the file and for the component; `reading` is true for operations that
// change nothing, which a read-shared hold lets through.
void check_hold(uint32_t holder, uint32_t mode, bool reading) {
    if (held_by_other(holder) && !(reading && mode == READ_SHARED_HOLD)) throw FileFault{ERR_FILE_OR_COMPONENT_HELD};
}

// A file is busy for a change by this user when another user holds it or
// any of its components is held.
bool busy(const ComponentFile& f) { return held_by_other(f.directory[DIR_HOLDER]) || f.directory[DIR_HELD_COUNT] != 0; }

// A file held in any way, by any user, is not erased.
bool held(const ComponentFile& f) { return f.directory[DIR_HOLDER] != 0 || f.directory[DIR_HELD_COUNT] != 0; }

// The file's pass number must be the one given (FILE LOCKED) and the task
// user's access word must hold every bit of `bits`.
void check_pass_and_access(const ComponentFile& f, const FileArgument& a, uint32_t bits) {
    // The pass number is compared first, so a wrong one gives FILE LOCKED whatever access the user
    // has. It is compared as a 32-bit word, so -1 matches a stored 4294967295. With `bits` 0 the
    // access test passes and the pass number alone decides.
    if (f.directory[DIR_PASS] != uint32_t(a.pass)) throw FileFault{ERR_FILE_LOCKED};
    if ((access_word(f, task_user_number(), uint32_t(a.pass)) & bits) != bits)
        throw FileFault{ERR_UNAUTHORIZED_FILE_ACCESS};
}

// Selects file `number`, which must exist, checking its pass number and
// the access bits.
void select_checked(ComponentFile& f, int64_t number, const FileArgument& a, uint32_t bits) {
    if (!select_file(f, uint32_t(number))) throw FileFault{ERR_FILE_NOT_IN_SYSTEM};
    check_pass_and_access(f, a, bits);
}

// Selects file `number`, creating it for the task's own user when absent.
void select_or_create(ComponentFile& f, int64_t number, const FileArgument& a) {
    // An existing file is returned without any check, so callers must follow with
    // check_pass_and_access. A new file is given the pass number of the argument and therefore
    // passes that comparison.
    if (select_file(f, uint32_t(number))) return;
    if (uint32_t(a.user) != task_user_number()) throw FileFault{ERR_UNAUTHORIZED_FILE_ACCESS};
    create_file_entry(f, uint32_t(number), uint32_t(a.pass), write_stamp_now());
}

// A component position: 0 is the last; none in the file gives COMPONENT
// NOT IN FILE.
uint32_t position(const ComponentFile& f, int64_t component) {
    uint32_t count = component_count(f);
    // In an empty file component 0 turns into position 0, which fails the range test below like
    // any other number outside 1 to count.
    int64_t k = component == 0 ? count : component;
    if (k < 1 || k > int64_t(count)) throw FileFault{ERR_COMPONENT_NOT_IN_FILE};
    return uint32_t(k);
}

// The numbers of a container operation are 32-bit words.
void check_words(const FileArgument& a) {
    // The range runs from the lowest signed to the highest unsigned word, so both -1 and
    // 4294967295 are accepted as spellings of the same word.
    for (int64_t v : {a.tie, a.component, a.user, a.pass})
        if (v < INT32_MIN || v > int64_t(UINT32_MAX)) throw FileFault{ERR_DOMAIN};
}

// The high word is widened before the shift; shifting it as 32 bits would lose it.
uint64_t high_low(uint32_t high, uint32_t low) { return uint64_t(high) << 32 | low; }

}  // namespace

void container_write(uint64_t library, const FileArgument& a, uint64_t block, Workspace* ws) {
    check_words(a);
    Container c(library, a.user, true);
    select_or_create(c.file, a.tie, a);
    uint32_t count = component_count(c.file);
    bool insert = a.component < 0;
    // The sign of the component number chooses the action. With 5 components, 0 and 6 append, 3
    // replaces the third, -3 inserts at position 3 and -6 inserts at the end, while 7 and -7 are
    // refused because they would leave a gap.
    uint64_t k = insert ? uint64_t(-a.component) : a.component == 0 ? count + 1 : uint64_t(a.component);
    if (k > uint64_t(count) + 1) throw FileFault{ERR_COMPONENT_NOT_IN_FILE};
    // An insertion needs the insert bit even at the end of the file, where a plain write would
    // need the append bit.
    check_pass_and_access(c.file, a, insert ? BIT_INSERT : k == count + 1 ? BIT_APPEND : BIT_REPLACE);
    check_hold(c.file.directory[DIR_HOLDER], c.file.directory[DIR_HOLD_MODE], false);
    // Just a replacement touches an existing component, so it alone has a component hold to
    // respect; an append or insertion is stopped by a hold on the file.
    if (!insert && k <= count) {
        uint32_t header[CF_BLOCK_WORDS];
        read_component_header(c.file, uint32_t(k), header);
        check_hold(header[COMP_HOLDER], header[COMP_HOLD_MODE], false);
    }
    // Declared out here because the span returned below may lie in it and has to stay valid until
    // the component is written.
    std::vector<uint8_t> buffer;
    std::span<const uint8_t> bytes = block_bytes_without_spare_room(ws, block, buffer);
    write_component(c.file, uint32_t(k), bytes.data(), bytes.size(), write_stamp_now(), insert);
    // Comes after the write, when the file's blocks are settled.
    c.compact_if_needed();
}

void container_store_matrix(uint64_t library, const FileArgument& a, const AccessMatrix& m) {
    check_words(a);
    Container c(library, a.user, true);
    // A matrix operation names its file by the negated number: tie -12 stands for file 12.
    select_or_create(c.file, -a.tie, a);
    // The owner may set the matrix without the access bit, so an owner cannot be shut out by the
    // matrix stored; the pass number must still match.
    bool owner = c.file.directory[DIR_OWNER] == task_user_number();
    check_pass_and_access(c.file, a, owner ? 0 : BIT_SET_MATRIX);
    check_hold(c.file.directory[DIR_HOLDER], c.file.directory[DIR_HOLD_MODE], false);
    store_access_matrix(c.file, m);
    c.compact_if_needed();
}

// Opens for reading, so a missing container is not created, and holds are checked as for a reader:
// one of mode 1 by another user lets the read go on, at file and at component level.
void container_read(uint64_t library, const FileArgument& a, Workspace* ws) {
    check_words(a);
    Container c(library, a.user, false);
    select_checked(c.file, a.tie, a, BIT_READ);
    check_hold(c.file.directory[DIR_HOLDER], c.file.directory[DIR_HOLD_MODE], true);
    uint32_t k = position(c.file, a.component);
    uint32_t header[CF_BLOCK_WORDS];
    read_component_header(c.file, k, header);
    check_hold(header[COMP_HOLDER], header[COMP_HOLD_MODE], true);
    // The value is pushed while the container is still open and locked, so it belongs to the
    // header just checked.
    push_component_value(c.file, k, ws);
}

void container_read_matrix(uint64_t library, const FileArgument& a, Workspace* ws) {
    check_words(a);
    Container c(library, a.user, false);
    if (!select_file(c.file, uint32_t(-a.tie))) throw FileFault{ERR_FILE_NOT_IN_SYSTEM};
    // Taken after select_file, which loads the directory this points into.
    const uint32_t* d = c.file.directory.data();
    check_pass_and_access(c.file, a, d[DIR_OWNER] == task_user_number() ? 0 : BIT_READ_MATRIX);
    AccessMatrix m;
    if (!read_access_matrix(c.file, m)) {
        // The matrix the owner's and everyone's words stand for.
        m.rows = m.columns = 2;
        // Two rows of user number and access word: the owner's, then user 0 for everyone. The
        // access words go through int32_t so that one with all bits set shows as -1 and not as
        // 4294967295.
        m.values = {d[DIR_OWNER], int32_t(d[DIR_OWNER_ACCESS]), 0, int32_t(d[DIR_EVERYONE_ACCESS])};
    }
    push_integer_matrix(m.rows, m.columns, m.values.data(), ws);
}

void container_size_limit(uint64_t library, const FileArgument& a, Workspace* ws) {
    check_words(a);
    Container c(library, a.user, true);
    // The component number of the argument carries the new limit here.
    uint64_t limit = uint64_t(a.component);
    if (a.tie == 0) {
        const std::vector<uint32_t>& t = c.file.files;
        // With file 0 the limit meant is the one given to files made later. `t` refers to the live
        // table, so the old value has to be taken before set_new_file_limit changes it.
        int64_t old = int64_t(high_low(t[FILES_NEW_LIMIT_HIGH], t[FILES_NEW_LIMIT_LOW]));
        set_new_file_limit(c.file, limit);
        push_integer_scalar(old, ws);
        return;
    }
    select_or_create(c.file, a.tie, a);
    check_pass_and_access(c.file, a, BIT_SIZE_LIMIT);
    // A hold raises an error here, whereas container_delete and container_erase report it by
    // returning false.
    if (busy(c.file)) throw FileFault{ERR_FILE_OR_COMPONENT_HELD};
    int64_t old = c.file.directory[DIR_SIZE_LIMIT];
    set_size_limit(c.file, limit);
    push_integer_scalar(old, ws);
}

// False means that a hold stands in the way and nothing was changed, which lets the caller tell
// this from a fault; a missing file, a wrong pass number or missing access is thrown.
bool container_delete(uint64_t library, const FileArgument& a) {
    check_words(a);
    Container c(library, a.user, true);
    select_checked(c.file, a.tie, a, BIT_DELETE);
    if (busy(c.file)) return false;
    // Component 0 deletes the last one, through `position`.
    delete_component(c.file, position(c.file, a.component), false);
    c.compact_if_needed();
    return true;
}

bool container_erase(uint64_t library, const FileArgument& left, const FileArgument& right) {
    check_words(left);
    check_words(right);
    // The left and right arguments must name the same user, since one user's file table is loaded
    // for the operation.
    if (left.user != right.user) throw FileFault{ERR_UNAUTHORIZED_FILE_ACCESS};
    Container c(library, right.user, true);
    select_checked(c.file, right.tie, right, BIT_ERASE);
    // Stricter than `busy`: even the task user's own hold keeps the file from being erased.
    if (held(c.file)) return false;
    erase_selected_file(c.file);
    c.compact_if_needed();
    return true;
}

// Mode 0 releases and other modes hold; component 0 means the whole file. The holder written is
// the task's user, not a.user. The result is false when the hold cannot be had, with nothing
// written.
bool container_hold(uint64_t library, const FileArgument& a, int64_t mode) {
    check_words(a);
    Container c(library, a.user, true);
    uint32_t* d = nullptr;
    uint32_t user = task_user_number();
    if (a.component == 0) {
        select_checked(c.file, a.tie, a, BIT_HOLD_FILE);
        d = c.file.directory.data();
        // A file hold cannot be taken while a component is held, but mode 0 is let through, so
        // that a release does not depend on the components.
        if (held_by_other(d[DIR_HOLDER]) || (mode != 0 && d[DIR_HELD_COUNT] != 0)) return false;
        d[DIR_HOLDER] = mode == 0 ? 0 : user;
        d[DIR_HOLD_MODE] = uint32_t(mode);
        write_directory_head(c.file);
        return true;
    }
    select_checked(c.file, a.tie, a, BIT_HOLD_COMPONENT);
    // Fetched after the selection, since selecting a file loads the directory the pointer goes
    // into.
    d = c.file.directory.data();
    if (held_by_other(d[DIR_HOLDER])) return false;
    uint32_t k = position(c.file, a.component);
    uint32_t header[CF_BLOCK_WORDS];
    read_component_header(c.file, k, header);
    if (held_by_other(header[COMP_HOLDER])) return false;
    bool was_held = header[COMP_HOLDER] != 0;
    // Releasing a component nobody holds counts as done; going on would write a header that has
    // not changed.
    if (mode == 0 && !was_held) return true;
    header[COMP_HOLDER] = mode == 0 ? 0 : user;
    header[COMP_HOLD_MODE] = uint32_t(mode);
    write_component_header(c.file, k, header);
    // DIR_HELD_COUNT must equal the number of held components, as `busy` and `held` rely on it. It
    // moves when a component changes between free and held; changing the mode of a hold the user
    // already has leaves it alone.
    if (was_held != (mode != 0)) {
        // Adding uint32_t(-1) wraps round and subtracts one: 3 becomes 2. The count is above 0
        // here, as the component was held.
        d[DIR_HELD_COUNT] += mode == 0 ? uint32_t(-1) : 1;
        write_directory_head(c.file);
    }
    return true;
}

void container_inquiry(uint64_t library, int64_t selector, const FileArgument& a, Workspace* ws) {
    check_words(a);
    Container c(library, a.user, false);
    const ComponentFile& f = c.file;
    // Answered from the user's file table, so no file is selected and no pass number or access
    // word is looked at.
    if (selector == INQUIRE_FILE_NUMBERS) {
        std::vector<uint32_t> numbers = user_file_numbers(f);
        std::vector<int64_t> values(numbers.begin(), numbers.end());
        push_integer_vector(values.data(), values.size(), ws);
        return;
    }
    // File 0 asks about the user's files as a whole: the numbers of the table, then the free space
    // and its longest run, turned from blocks into bytes.
    if (selector == INQUIRE_FILE && a.tie == 0) {
        const std::vector<uint32_t>& t = f.files;
        uint64_t free_blocks = 0;
        uint64_t longest = 0;
        free_space_blocks(f, free_blocks, longest);
        int64_t values[] = {int64_t(t[FILES_USER]),
                            int64_t(high_low(t[FILES_LIMIT_HIGH], t[FILES_LIMIT_LOW])),
                            int64_t(high_low(t[FILES_BYTES_HIGH], t[FILES_BYTES_LOW])),
                            int64_t(t[FILES_MAXIMUM]),
                            int64_t(t[FILES_COUNT]),
                            int64_t(high_low(t[FILES_NEW_LIMIT_HIGH], t[FILES_NEW_LIMIT_LOW])),
                            int64_t(free_blocks * CF_BLOCK_BYTES),
                            int64_t(longest * CF_BLOCK_BYTES)};
        push_integer_vector(values, std::size(values), ws);
        return;
    }
    // Indexed by selector. The zeros at 0 and 4 have no inquiry of their own, and the one at 5
    // belongs to the file numbers, which have been answered above.
    static constexpr uint32_t BITS[] = {0, BIT_COUNT, BIT_FILE_INFORMATION, BIT_COMPONENT_INFORMATION, 0,
                                        0, BIT_HOLD_INFORMATION, BIT_HOLD_INFORMATION};
    select_checked(c.file, a.tie, a, BITS[selector]);
    const uint32_t* d = f.directory.data();
    switch (selector) {
    case INQUIRE_COUNT: push_integer_scalar(component_count(f), ws); return;
    case INQUIRE_FILE: {
        // Programs pick these items by position, so their order is part of the result and must not
        // change.
        int64_t values[] = {d[DIR_FILE],       d[DIR_SIZE_LIMIT], int64_t(bytes_in_use(f)), d[DIR_COUNT],
                            d[DIR_CREATE_DATE], d[DIR_CREATE_TIME], d[DIR_WRITE_DATE],       d[DIR_WRITE_TIME],
                            d[DIR_CONSTANT]};
        push_integer_vector(values, std::size(values), ws);
        return;
    }
    case INQUIRE_FILE_HOLD: {
        int64_t values[] = {d[DIR_HELD_COUNT], d[DIR_HOLDER], d[DIR_HOLD_MODE]};
        push_integer_vector(values, std::size(values), ws);
        return;
    }
    default: break;
    }
    // The selectors left ask about one component, so its position is worked out here; for the file
    // selectors above, which have returned, the component number plays no part.
    uint32_t k = position(f, a.component);
    uint32_t h[CF_BLOCK_WORDS];
    read_component_header(f, k, h);
    if (selector == INQUIRE_COMPONENT) {
        int64_t values[] = {h[COMP_FILE], h[COMP_WRITTEN_AS], h[COMP_WRITER],
                            h[COMP_DATE], h[COMP_TIME],       int64_t(h[COMP_BLOCKS]) * CF_BLOCK_BYTES};
        push_integer_vector(values, std::size(values), ws);
    } else {
        int64_t values[] = {k, h[COMP_HOLDER], h[COMP_HOLD_MODE]};
        push_integer_vector(values, std::size(values), ws);
    }
}

// The right argument names the file as it is, the left one gives its new number and pass number.
// Equal numbers on both sides skip the search for a clash, which leaves a way to change just the
// pass number.
bool container_renumber(uint64_t library, const FileArgument& left, const FileArgument& right) {
    check_words(left);
    check_words(right);
    if (left.user != right.user) throw FileFault{ERR_UNAUTHORIZED_FILE_ACCESS};
    Container c(library, right.user, true);
    select_checked(c.file, right.tie, right, BIT_RENUMBER);
    if (busy(c.file)) return false;
    // Looks for the new number in the list, because selecting it would replace the current
    // selection. With files 3 and 8, renumbering 3 to 8 gives FILE IN EXISTENCE unless the left
    // component number is 64.
    std::vector<uint32_t> numbers = user_file_numbers(c.file);
    bool exists = std::find(numbers.begin(), numbers.end(), uint32_t(left.tie)) != numbers.end();
    if (left.tie != right.tie && exists) {
        if (left.component != REPLACE_EXISTING) throw FileFault{ERR_FILE_IN_EXISTENCE};
        // The file to be replaced is checked with the right argument's pass number and needs the
        // erase bit, and any hold on it stops the renumbering before anything has changed.
        select_checked(c.file, left.tie, right, BIT_ERASE);
        if (held(c.file)) return false;
        erase_selected_file(c.file);
        // The erased file was the selected one, so the file to be renumbered has to be selected
        // again before renumber_selected_file acts on the selection.
        select_checked(c.file, right.tie, right, BIT_RENUMBER);
    }
    renumber_selected_file(c.file, uint32_t(left.tie), uint32_t(left.pass));
    c.compact_if_needed();
    return true;
}

namespace {

// Columns of an access matrix that ⍈ stores.
constexpr uint32_t ACCESS_MATRIX_COLUMNS = 2;

// The containers' operations as the file primitives reach them, each run
// as one file operation.
const FileContainerRoutines FILE_CONTAINER_ROUTINES{
    .hold =
        [](uint64_t unit, const FileArgument& a, int64_t mode, int64_t inquiry, Workspace* ws) {
            bool done = false;
            run_file_operation(ws, [&] {
                // The inquiry comes first, so its result shows the hold as it was before this
                // call. It opens and closes a container of its own before container_hold opens
                // another.
                if (inquiry != 0) container_inquiry(unit, inquiry, a, ws);
                done = container_hold(unit, a, mode);
            });
            return done;
        },
    .inquiry =
        [](uint64_t unit, int64_t selector, const FileArgument& a, Workspace* ws) {
            run_file_operation(ws, [&] { container_inquiry(unit, selector, a, ws); });
        },
    .renumber =
        [](uint64_t unit, const FileArgument& left, const FileArgument& right, Workspace* ws) {
            bool done = false;
            run_file_operation(ws, [&] { done = container_renumber(unit, left, right); });
            return done;
        },
    .store_matrix =
        [](uint64_t unit, const FileArgument& a, Workspace* ws) {
            // The matrix is taken from the argument before the file operation starts, so a bad
            // argument is found without the container being opened or locked.
            AccessMatrix m = access_matrix_argument(LEFT_CURSOR_POS, ACCESS_MATRIX_COLUMNS, ws);
            run_file_operation(ws, [&] { container_store_matrix(unit, a, m); });
        },
    .write =
        [](uint64_t unit, const FileArgument& a, uint64_t block, Workspace* ws) {
            run_file_operation(ws, [&] { container_write(unit, a, block, ws); });
        },
    .read =
        [](uint64_t unit, const FileArgument& a, Workspace* ws) {
            run_file_operation(ws, [&] { container_read(unit, a, ws); });
        },
    .read_matrix =
        [](uint64_t unit, const FileArgument& a, Workspace* ws) {
            run_file_operation(ws, [&] { container_read_matrix(unit, a, ws); });
        },
    .size_limit =
        [](uint64_t unit, const FileArgument& a, Workspace* ws) {
            run_file_operation(ws, [&] { container_size_limit(unit, a, ws); });
        },
    .remove =
        [](uint64_t unit, const FileArgument& a, Workspace* ws) {
            // Set through the reference capture, because run_file_operation itself passes no
            // result back; false then means that a hold prevented the deletion.
            bool done = false;
            run_file_operation(ws, [&] { done = container_delete(unit, a); });
            return done;
        },
    .erase =
        [](uint64_t unit, const FileArgument& left, const FileArgument& right, Workspace* ws) {
            bool done = false;
            run_file_operation(ws, [&] { done = container_erase(unit, left, right); });
            return done;
        },
};

}  // namespace

// The table is a constant that lives as long as the program and its functions capture nothing, so
// it stays valid for whatever the file primitives keep of it.
void install_library_containers() { install_file_container_routines(FILE_CONTAINER_ROUTINES); }
