// The component-file block format: a file of 256-byte blocks of big-endian
// 32-bit words holding a master directory, a free-extent queue, a user
// table, per-user file tables, per-file component directories, access
// matrices and the components themselves, each a run of blocks whose first
// is a header.  This unit reads, checks and changes that structure, both
// for a tied file (one user, 1000, with one file, number 1) and for a
// library container (many users, each with many numbered files).
//
// Invariants:
// - Nothing read from a file is trusted: every block number, run length
//   and count is checked against the file's length before it is followed;
//   a structure that does not hold gives DATA DAMAGED.
// - Blocks are allocated from the queue before anything is written into
//   them, and a component's data and header are written before the
//   directory entry that names them: a process stopped half-way leaves
//   every earlier component readable.  Runs that move (directories, file
//   tables) are written whole in their new place before they are named.
// - A freed run is never forgotten: it merges with its neighbours or joins
//   the queue; when the queue is full the file is marked for compaction,
//   which rewrites it whole (the old file is replaced by a rename).
// - An operation that writes raises the master directory's change count
//   before its first write, so a structure kept from an earlier operation
//   is used again only while the count and the file's length are as it
//   left them.
// - Failures are thrown as FileFault with a file error code; the caller
//   turns them into APL errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint32_t CF_BLOCK_BYTES = 256;
inline constexpr uint32_t CF_BLOCK_WORDS = 64;
inline constexpr uint32_t CF_FIXED_BLOCKS = 5;
inline constexpr uint32_t CF_TIED_USER = 1000;
inline constexpr uint32_t CF_TIED_FILE = 1;
inline constexpr uint32_t CF_QUEUE_LIMIT = 62;
// The owner's access word of a new file: every bit but the one of value 64.
inline constexpr uint32_t CF_OWNER_ACCESS = uint32_t(-65);
inline constexpr uint32_t CF_ALL_ACCESS = uint32_t(-1);

struct FileFault {
    uint32_t code;
};

// A file of this layer on the machine that holds it: a descriptor on the
// engine's machine, or the front end's handle of a file on its machine
// (block_files.h reads and writes either).
struct BlockFile {
    int32_t handle = -1;
    bool on_front_end = false;
};

// Directory fields (word index in the first directory block).
enum DirectoryWord : uint32_t {
    DIR_MAGIC = 0, DIR_BLOCKS = 1, DIR_OWNER = 2, DIR_FILE = 3, DIR_SIZE_LIMIT = 4, DIR_BYTES_LOW = 5,
    DIR_COUNT = 6, DIR_CREATE_DATE = 7, DIR_CREATE_TIME = 8, DIR_WRITE_DATE = 9, DIR_WRITE_TIME = 10,
    DIR_CONSTANT = 11, DIR_HELD_COUNT = 12, DIR_HOLDER = 13, DIR_HOLD_MODE = 14, DIR_PASS = 15,
    DIR_OWNER_ACCESS = 16, DIR_EVERYONE_ACCESS = 17, DIR_MATRIX_BLOCK = 18, DIR_DROPPED = 19,
    DIR_WRITER = 20, DIR_BYTES_HIGH = 21,
};

// Component header fields (word index).
enum ComponentWord : uint32_t {
    COMP_MAGIC = 0,
    COMP_BLOCKS = 1,
    COMP_FILE = 2,
    COMP_WRITTEN_AS = 3,
    COMP_WRITER = 4,
    COMP_DATE = 5,
    COMP_TIME = 6,
    COMP_BYTES = 7,
    COMP_NUMBER = 8,
    COMP_HOLDER = 9,
    COMP_HOLD_MODE = 10,
    COMP_ZERO = 11,
    COMP_BYTES_HIGH = 12,
    COMP_BYTES_LOW = 13,
    // Words the format leaves unused, in which a write keeps the CRC-32C of
    // the component's array block under a mark; a component written before
    // there was one has no mark and is read unchecked.
    COMP_CHECK_MARK = 14,
    COMP_CHECK = 15,
};

// File table fields (word index in the first file-table block).
enum FileTableWord : uint32_t {
    FILES_MAGIC = 0, FILES_BLOCKS = 1, FILES_USER = 2, FILES_LIMIT_LOW = 3, FILES_BYTES_LOW = 4,
    FILES_MAXIMUM = 5, FILES_COUNT = 6, FILES_NEW_LIMIT_LOW = 7, FILES_LIMIT_HIGH = 8, FILES_BYTES_HIGH = 9,
    FILES_NEW_LIMIT_HIGH = 10,
};

// The resident structure of one open file (host word order): the fixed
// blocks, one user's file table and, when one is selected, one file's
// directory.
struct ComponentFile {
    BlockFile fd;
    uint64_t file_blocks = 0;               // the file's length in blocks
    uint32_t master[CF_BLOCK_WORDS] = {};
    uint32_t queue[2 * CF_BLOCK_WORDS] = {};
    uint32_t users[CF_BLOCK_WORDS] = {};
    uint32_t user_entry = 0;                // word index of the user's entry in the user table
    std::vector<uint32_t> files;            // the user's whole file-table run
    uint32_t file_entry = 0;                // word index of the selected file's entry, 0 when none
    std::vector<uint32_t> directory;        // the selected file's whole directory run
    bool needs_compaction = false;          // a run could not join a full queue
    bool changed = false;                   // this operation has raised the file's change count
    bool queue_changed = false;             // the free queue differs from the file's copy
};

// Who writes and when (date and time words of the file-tie clock).
struct WriteStamp {
    uint32_t user;
    uint32_t date;
    uint32_t time;
};

// An access matrix: rows of (user, access word) or (user, access word,
// pass number).
struct AccessMatrix {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<int64_t> values;
};

// Blocks of the run that holds an array block of `bytes` bytes, header
// block included.
uint64_t component_run_blocks(uint64_t bytes);

// Writes the five template blocks into the empty file `fd`.
void format_component_file(const BlockFile& fd);
// Reads and checks the fixed blocks and `user`'s file table (no such user:
// UNAUTHORIZED FILE ACCESS); for the tied user it also selects file 1 when
// it exists.
void load_component_file(ComponentFile& f, const BlockFile& fd, uint32_t user = CF_TIED_USER);
// True when the file still holds what `f` was loaded with (its length and
// its master directory, whose change count every operation that writes
// raises): `f` can serve the next operation without being loaded again.
// Begins that operation (its first write raises the count again).
bool component_file_current(ComponentFile& f);
// Selects file `number` of the loaded user, reading its directory; false
// when the user has no such file.
bool select_file(ComponentFile& f, uint32_t number);
// Creates file `number` of the loaded user with a one-block directory
// owned by `stamp.user`, and selects it.
void create_file_entry(ComponentFile& f, uint32_t number, uint32_t pass, const WriteStamp& stamp);
// The tied file's entry: file 1 with pass number 0.
void create_tied_file_entry(ComponentFile& f, const WriteStamp& stamp);
// Removes the selected file: its components, access matrix and directory
// become free; the user's last file entry moves into its place.
void erase_selected_file(ComponentFile& f);
// Gives the selected file the number `number` and the pass number `pass`.
void renumber_selected_file(ComponentFile& f, uint32_t number, uint32_t pass);
// The loaded user's file numbers in ascending order.
std::vector<uint32_t> user_file_numbers(const ComponentFile& f);
// Free blocks inside the file's length: their total and the longest run.
void free_space_blocks(const ComponentFile& f, uint64_t& total, uint64_t& longest);

uint32_t component_count(const ComponentFile& f);
// The directory's first block of component k (1-based position).
uint32_t component_block(const ComponentFile& f, uint32_t k);
// Bytes in use by the components (their runs' blocks × 256).
uint64_t bytes_in_use(const ComponentFile& f);
// Blocks in use by the components and by as much directory as they need.
uint64_t blocks_in_use(const ComponentFile& f);

// Writes an array block of `length` bytes as component k: k one above the
// last appends, 1 to the last replaces (always into a new run); with
// `insert` the new component goes in at position k and those from k on
// move up by one.
void write_component(ComponentFile& f, uint32_t k, const uint8_t* data, uint64_t length, const WriteStamp& stamp,
                     bool insert = false);
// The header of component k (checked), as 64 host-order words.
void read_component_header(const ComponentFile& f, uint32_t k, uint32_t (&header)[CF_BLOCK_WORDS]);
// Writes component k's header back (after a change of its hold fields).
void write_component_header(ComponentFile& f, uint32_t k, const uint32_t (&header)[CF_BLOCK_WORDS]);
// The length of the array block stored as component k, checked against its
// run; `first_block` receives its data's first 256 bytes and `check`, when
// given, the CRC-32C the header keeps of the block (none when unmarked).
uint64_t component_data_length(const ComponentFile& f, uint32_t k, uint8_t (&first_block)[CF_BLOCK_BYTES],
                               std::optional<uint32_t>* check = nullptr);
// Reads `length` bytes of component k's data from byte `from` into `out`.
void read_component_data(const ComponentFile& f, uint32_t k, uint8_t* out, uint64_t from, uint64_t length);
// Removes component k; `from_front` raises the dropped count.
void delete_component(ComponentFile& f, uint32_t k, bool from_front);
// Stores the file's size limit in bytes (0, or 2^32 or more: none).
void set_size_limit(ComponentFile& f, uint64_t limit);
// Stores the loaded user's size limit for new files.
void set_new_file_limit(ComponentFile& f, uint64_t limit);
// Writes the first directory block back (after a change of its fields).
void write_directory_head(ComponentFile& f);

// The access word of `user` giving pass number `pass` to the selected
// file: the owner's and everyone's words, then the access matrix.
uint32_t access_word(const ComponentFile& f, uint32_t user, uint32_t pass);
// The stored access matrix; false when the file has none.
bool read_access_matrix(const ComponentFile& f, AccessMatrix& m);
// Stores a matrix of 2 or 3 columns: rows of 2 columns for user 0 and the
// owner fold into everyone's and the owner's words, anything more goes
// into a matrix block.  DOMAIN ERROR when it does not fit one block or
// holds a value beyond 32 bits.
void store_access_matrix(ComponentFile& f, const AccessMatrix& m);

// Copies the live structure of `f` into the empty file `fd`: every user,
// file and component with no free space inside.  A duplicate leaves out
// the holds and pass numbers.
void copy_component_structure(const ComponentFile& f, const BlockFile& fd, bool duplicate = true);
