// The component-file block format: templates, checked loading, the free
// queue, and writing, reading and deleting components.
#include "engine/workspace/component_files.h"

#include <algorithm>
#include <cstring>

#include "common/crc32c.h"
#include "common/message_format.h"
#include "engine/runtime/errors.h"
#include "engine/workspace/block_files.h"

namespace {

// Stores numbered components of numbered files in runs of fixed-size blocks inside one block file.
// The master directory leads to the free queue and the user table, a user's entry leads to a file
// table, its entries lead to directories, and a directory entry names a component's run. A
// ComponentFile holds copies of these blocks, which load_component_file and then select_file check
// and fill before the component functions use them. Changes take blocks from the queue, write the
// new run, write whatever names it, and put the old blocks back in the queue last.
constexpr uint32_t word_of(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}
constexpr uint32_t MAGIC_MASTER = word_of("MDIR");
constexpr uint32_t MAGIC_QUEUE = word_of("FQUE");
constexpr uint32_t MAGIC_USERS = word_of("UTAB");
constexpr uint32_t MAGIC_FILES = word_of("FTAB");
constexpr uint32_t MAGIC_DIRECTORY = word_of("RDIR");
constexpr uint32_t MAGIC_COMPONENT = word_of("COMP");
constexpr uint32_t MAGIC_MATRIX = word_of("AMAT");
constexpr uint32_t MAGIC_CHECK = word_of("CRCK");

constexpr uint32_t MASTER_BLOCK = 0;
constexpr uint32_t QUEUE_BLOCK = 1;
constexpr uint32_t USERS_BLOCK = 3;
constexpr uint32_t FILES_BLOCK = 4;
static_assert(QUEUE_BLOCK == MASTER_BLOCK + 1);

// The five template blocks, their leading words; the rest is zero.
constexpr uint32_t MASTER_TEMPLATE[] = {MAGIC_MASTER, 1, USERS_BLOCK, QUEUE_BLOCK, 0, 0};
// One extent that starts after the fixed blocks and is 2^32 - 6 blocks long. It reaches far past
// the end of a new file, so growing the file is an ordinary allocation from this extent.
constexpr uint32_t QUEUE_TEMPLATE[] = {MAGIC_QUEUE, 2, 1, 0, CF_FIXED_BLOCKS, uint32_t(-6)};
constexpr uint32_t USERS_TEMPLATE[] = {MAGIC_USERS, 1, 1, 0, 0, 1, uint32_t(-1), 0, 0, 0, CF_TIED_USER, FILES_BLOCK, 0};
constexpr uint32_t FILES_TEMPLATE[] = {MAGIC_FILES, 1, CF_TIED_USER, 0, 0, 2147483647, 0, 0, 0, 0, 0};

// Queue fields.
constexpr uint32_t QUEUE_COUNT = 2;
constexpr uint32_t QUEUE_EXTENTS = 4;
// User table fields.
constexpr uint32_t USERS_FORMAT = 5;
constexpr uint32_t USERS_NEW_ENTRIES = 10;
constexpr uint32_t USER_ENTRY_WORDS = 3;
constexpr uint32_t USERS_LIMIT = (CF_BLOCK_WORDS - USERS_NEW_ENTRIES) / USER_ENTRY_WORDS;
// File table entries.
constexpr uint32_t FILES_ENTRIES = 12;
constexpr uint32_t FILE_ENTRY_WORDS = 4;
// Access matrix block: words 1 and 2 hold its length and type word.
constexpr uint32_t MATRIX_ROWS = 3;
constexpr uint32_t MATRIX_COLUMNS = 4;
constexpr uint32_t MATRIX_VALUES = 5;
constexpr uint32_t MATRIX_VALUE_LIMIT = CF_BLOCK_WORDS - MATRIX_VALUES;
// The record type word of an integer matrix: the integer type code in the
// low half, the rank in the high half.
constexpr uint32_t MATRIX_TYPE_WORD = RECORD_INT | 2u << 16;
// Directory.
constexpr uint32_t DIRECTORY_CONSTANT = 56;
// Components count from 1, so the first entry is at word 22 and words 20 and 21 belong to no
// component.
constexpr uint32_t DIRECTORY_ENTRIES = 20;    // word of entry k is 2k + 20
// Set in an entry's second word. component_block refuses such an entry, and write_component stores
// 0 there.
constexpr uint32_t ENTRY_INSERTING = 0x80000000u;
// Directories of up to this many blocks take exactly what they need.
constexpr uint32_t DIRECTORY_EXACT_BLOCKS = 8;
// Stands in for a limit of 0, in blocks; see check_allowance.
constexpr uint64_t DEFAULT_ALLOWANCE_BLOCKS = uint64_t(1) << 31;
// Arrays of this many bytes or more cannot be stored.
constexpr uint64_t LENGTH_LIMIT = (uint64_t(1) << 40) - 4096;
// An array block's own length field and the smallest block.
constexpr uint64_t ARRAY_LENGTH_FIELD = 4;
constexpr uint64_t SMALLEST_ARRAY_BLOCK = 16;
// Runs up to this many bytes are written header and data in one piece;
// longer ones are written from the value itself, so as not to copy it.
constexpr uint64_t GATHERED_RUN_BYTES = uint64_t(64) << 10;

[[noreturn]] void fail(uint32_t code) { throw FileFault{code}; }

uint32_t from_big(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
void to_big(uint32_t v, uint8_t* p) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Blocks of words, converted between big-endian and host order.
void write_words(const BlockFile& fd, uint64_t block, const uint32_t* words, uint64_t count) {
    std::vector<uint8_t> bytes(count * 4);
    for (uint64_t i = 0; i < count; ++i) to_big(words[i], &bytes[4 * i]);
    write_block_bytes(fd, bytes.data(), bytes.size(), block * CF_BLOCK_BYTES);
}

void read_words(const ComponentFile& f, uint64_t block, uint32_t* words, uint64_t count) {
    uint64_t blocks = (count * 4 + CF_BLOCK_BYTES - 1) / CF_BLOCK_BYTES;
    // The sum is 64-bit and cannot wrap. Tables that an operation has just added can be read back
    // only after file_blocks has been raised to cover them, which is why the writers raise it
    // themselves.
    if (block + blocks > f.file_blocks) fail(ERR_DATA_DAMAGED);
    std::vector<uint8_t> bytes(count * 4);
    read_block_bytes(f.fd, bytes.data(), bytes.size(), block * CF_BLOCK_BYTES);
    for (uint64_t i = 0; i < count; ++i) words[i] = from_big(&bytes[4 * i]);
}

// The master directory's word that every writer raises once per operation
// before its first change, so that a structure kept between operations can
// tell whether another tie or process has changed the file since (files
// made before it was kept hold 0 there, which nothing else reads).
constexpr uint32_t MASTER_CHANGES = 4;

// The first write of an operation raises the change count first.
void note_change(ComponentFile& f) {
    // The flag stays set until component_file_current clears it or a load replaces the structure,
    // so a series of writes counts as one change.
    if (f.changed) return;
    f.changed = true;
    ++f.master[MASTER_CHANGES];
    // This must be the BlockFile overload; the ComponentFile one would come back here.
    write_words(f.fd, MASTER_BLOCK, f.master, CF_BLOCK_WORDS);
}

void write_bytes(ComponentFile& f, const uint8_t* data, uint64_t n, uint64_t at) {
    note_change(f);
    write_block_bytes(f.fd, data, n, at);
}

// Takes the ComponentFile so that the change is counted. The overload on a bare BlockFile leaves
// the count alone and suits a block that nothing names yet, or words that already carry the raised
// count.
void write_words(ComponentFile& f, uint64_t block, const uint32_t* words, uint64_t count) {
    note_change(f);
    write_words(f.fd, block, words, count);
}

uint64_t high_low(uint32_t high, uint32_t low) { return uint64_t(high) << 32 | low; }

// Rounds up 8 bytes an entry plus the 88 bytes of words 0 to 21. One component ends at word 23,
// which makes 96 bytes, and (8 + 87) / CF_BLOCK_BYTES + 1 is 96 rounded up to whole blocks.
uint32_t directory_run_blocks(uint64_t components) { return uint32_t((components * 8 + 87) / CF_BLOCK_BYTES + 1); }
uint32_t entry_word(uint32_t k) { return 2 * k + DIRECTORY_ENTRIES; }

uint32_t& queue_count(ComponentFile& f) { return f.queue[QUEUE_COUNT]; }
uint32_t& extent_first(ComponentFile& f, uint32_t i) { return f.queue[QUEUE_EXTENTS + 2 * i]; }
uint32_t& extent_length(ComponentFile& f, uint32_t i) { return f.queue[QUEUE_EXTENTS + 2 * i + 1]; }

// Closes the gap by moving the later extents down and zeroes the slot left at the end. Indexes
// above i shift by one, so a loop over the queue must stop or start again after it. Setting
// queue_changed is left to the caller.
void remove_extent(ComponentFile& f, uint32_t i) {
    uint32_t n = queue_count(f);
    std::memmove(&extent_first(f, i), &extent_first(f, i + 1), (n - i - 1) * 8);
    extent_first(f, n - 1) = 0;
    extent_length(f, n - 1) = 0;
    --queue_count(f);
}

// A queue that has not changed since it was read or written is not written
// again.  The queue's blocks follow the master directory's, so an
// operation whose first change is to the queue raises the change count in
// the same write.
void write_queue(ComponentFile& f) {
    if (!f.queue_changed) return;
    if (f.changed) {
        write_words(f.fd, QUEUE_BLOCK, f.queue, 2 * CF_BLOCK_WORDS);
    } else {
        // Master directory and both queue blocks as one run; the assertion beside QUEUE_BLOCK
        // keeps them adjacent.
        uint32_t words[3 * CF_BLOCK_WORDS];
        std::copy(std::begin(f.master), std::end(f.master), words);
        // The count goes up in the copy first. f.master and f.changed follow once the write has
        // returned, so if it throws they still describe an uncounted change.
        ++words[MASTER_CHANGES];
        std::copy(std::begin(f.queue), std::end(f.queue), words + CF_BLOCK_WORDS);
        write_words(f.fd, MASTER_BLOCK, words, std::size(words));
        ++f.master[MASTER_CHANGES];
        f.changed = true;
    }
    f.queue_changed = false;
}
void write_user_table(ComponentFile& f) { write_words(f, f.master[2], f.users, CF_BLOCK_WORDS); }
uint32_t file_table_block(const ComponentFile& f) { return f.users[f.user_entry + 1]; }
void write_file_table(ComponentFile& f) { write_words(f, file_table_block(f), f.files.data(), f.files.size()); }

// Rounds up 16 bytes an entry plus the 48 bytes before the first one, in the same way as
// directory_run_blocks.
uint32_t file_table_run_blocks(uint64_t files) { return uint32_t((files * 16 + 47) / CF_BLOCK_BYTES + 1); }
uint32_t file_entry_word(uint32_t i) { return FILES_ENTRIES + FILE_ENTRY_WORDS * i; }

// Best fit: the shortest extent of at least n blocks (the later on a tie).
uint32_t allocate_blocks(ComponentFile& f, uint32_t n) {
    // With extents of 8, 3 and 3 blocks, a request for 3 takes the last one. Preferring short
    // extents leaves the long one past the end of the file until no hole fits. The queue changes
    // in memory only, so the caller writes it, and raises file_blocks if the blocks lie past the
    // end.
    int64_t best = -1;
    for (uint32_t i = 0; i < queue_count(f); ++i)
        if (extent_length(f, i) >= n && (best < 0 || extent_length(f, i) <= extent_length(f, uint32_t(best))))
            best = i;
    if (best < 0) fail(ERR_DISK_FULL);
    f.queue_changed = true;
    uint32_t i = uint32_t(best);
    uint32_t first = extent_first(f, i);
    // Blocks are cut from the front and the rest stays in the same slot. An extent used up is
    // removed, so that no empty one stays in the queue.
    extent_first(f, i) += n;
    extent_length(f, i) -= n;
    if (extent_length(f, i) == 0) remove_extent(f, i);
    return first;
}

// Merges the run with every neighbouring extent, then adds it to the
// queue; a full queue keeps its extents and the file is compacted later.
void free_blocks(ComponentFile& f, uint32_t first, uint32_t n) {
    f.queue_changed = true;
    bool merged = true;
    // The search starts again after each merge, since the indexes have shifted and the longer run
    // may touch another extent. Freeing 5 blocks at 10 beside extents 15 to 19 and 6 to 9 first
    // gives 10 blocks at 10, then 14 blocks at 6.
    while (merged) {
        merged = false;
        for (uint32_t i = 0; i < queue_count(f); ++i) {
            if (extent_first(f, i) == first + n) {
                n += extent_length(f, i);
            } else if (extent_first(f, i) + extent_length(f, i) == first) {
                first = extent_first(f, i);
                n += extent_length(f, i);
            } else {
                continue;
            }
            remove_extent(f, i);
            merged = true;
            break;
        }
    }
    // This is reached with a full queue only if nothing merged, because a merge takes an extent
    // out. So no extent that was free before is lost, just the run being freed goes unrecorded.
    if (queue_count(f) >= CF_QUEUE_LIMIT) {
        f.needs_compaction = true;
        return;
    }
    extent_first(f, queue_count(f)) = first;
    extent_length(f, queue_count(f)) = n;
    ++queue_count(f);
}

// Blocks a run reaches, counted from the start of the file; only the
// first user's file table lies among the fixed blocks.
void check_run(const ComponentFile& f, uint64_t first, uint64_t n) {
    // The 64-bit sum cannot wrap for block numbers and lengths read from the file. Once this has
    // passed, f.file_blocks - first cannot go below zero, which the callers' later comparisons
    // count on.
    if (first < FILES_BLOCK || n == 0 || first + n > f.file_blocks) fail(ERR_DATA_DAMAGED);
}

// Writes whole blocks, from the one holding first_word to the one holding the last word of the
// range, so neighbouring words go out too and must be up to date in f.directory. Two words
// starting at CF_BLOCK_WORDS - 1 write blocks 0 and 1. The range must hold at least one word.
void write_directory(ComponentFile& f, uint32_t first_word, uint32_t words) {
    uint32_t from_block = first_word / CF_BLOCK_WORDS;
    uint32_t to_block = (first_word + words - 1) / CF_BLOCK_WORDS;
    uint32_t block = f.files[f.file_entry + 1];
    write_words(f, block + from_block, &f.directory[from_block * CF_BLOCK_WORDS],
                uint64_t(to_block - from_block + 1) * CF_BLOCK_WORDS);
}

// Gives a run of words (a directory or a file table) `needed` blocks.  A
// growing run moves: the new run is written whole before `name` is set to
// it and `write_name` records that, and only then is the old run freed.  A
// shrinking run frees its tail; the caller writes the run and the queue.
void size_run(ComponentFile& f, std::vector<uint32_t>& run, uint32_t blocks_word, uint32_t needed, uint32_t& name,
              void (*write_name)(ComponentFile&)) {
    uint32_t have = run[blocks_word];
    if (needed == have) return;
    // Saved now because name is a reference and is about to point at the new run.
    uint32_t old_first = name;
    if (needed < have) {
        run.resize(uint64_t(needed) * CF_BLOCK_WORDS);
        run[blocks_word] = needed;
        free_blocks(f, old_first + needed, have - needed);
        return;
    }
    uint32_t first = allocate_blocks(f, needed);
    // The queue goes to disk before the blocks are used. Stopping after this leaves blocks that
    // nothing names, whereas the other order could leave blocks in use that the queue still
    // offers.
    write_queue(f);
    // Resizing may move the vector's storage. The reference name survives because it lies in
    // another table: in the file table for a directory, in the user table for a file table.
    run.resize(uint64_t(needed) * CF_BLOCK_WORDS);
    run[blocks_word] = needed;
    write_words(f, first, run.data(), run.size());
    f.file_blocks = std::max<uint64_t>(f.file_blocks, uint64_t(first) + needed);
    name = first;
    write_name(f);
    free_blocks(f, old_first, have);
    write_queue(f);
}

// The blocks a directory of `have` blocks takes for `components`.  Past a
// few blocks a growing directory takes half as much again as it needs, so
// that appending moves it only now and then (each move copies it whole),
// and it gives blocks back only when less than half of it is needed.
uint32_t directory_blocks_for(uint32_t have, uint32_t components) {
    // Going from 20 blocks to a need of 21 takes 21 + 10 = 31. Those 31 are kept while 16 or more
    // are needed, and a need of 15 gives 15, since 30 < 31. The gap between the two points keeps a
    // directory near a boundary from moving back and forth.
    uint32_t needed = directory_run_blocks(components);
    if (needed <= DIRECTORY_EXACT_BLOCKS) return needed;
    if (needed > have) return needed + needed / 2;
    return needed * 2 < have ? needed : have;
}

// Call this with the new component count before adding an entry, so that f.directory has room for
// it. Growing writes the directory and the file table at once; shrinking leaves the directory, and
// the queue, for the caller to write.
void size_directory(ComponentFile& f, uint32_t components) {
    size_run(f, f.directory, DIR_BLOCKS, directory_blocks_for(f.directory[DIR_BLOCKS], components),
             f.files[f.file_entry + 1], write_file_table);
}

// A copied directory takes exactly the blocks its components need.
void size_directory_exactly(ComponentFile& f, uint32_t components) {
    size_run(f, f.directory, DIR_BLOCKS, directory_run_blocks(components), f.files[f.file_entry + 1],
             write_file_table);
}

void size_file_table(ComponentFile& f, uint32_t files) {
    size_run(f, f.files, FILES_BLOCKS, file_table_run_blocks(files), f.users[f.user_entry + 1], write_user_table);
}

// A negative delta becomes its 64-bit complement, so the addition subtracts and borrows across the
// two words. High 1 and low 0 with a delta of -8 give high 0 and low 0xFFFFFFF8.
void add_bytes(uint32_t& low, uint32_t& high, int64_t delta) {
    uint64_t v = high_low(high, low) + uint64_t(delta);
    low = uint32_t(v);
    high = uint32_t(v >> 32);
}

// blocks_after is what the selected file would take once the change is made. Limits are held in
// bytes and rounded down to whole blocks; a limit of 0 means the default allowance.
void check_allowance(const ComponentFile& f, uint64_t blocks_after) {
    uint64_t limit = f.directory[DIR_SIZE_LIMIT];
    uint64_t file_allowance = limit == 0 ? DEFAULT_ALLOWANCE_BLOCKS : limit / CF_BLOCK_BYTES;
    uint64_t user_limit = high_low(f.files[FILES_LIMIT_HIGH], f.files[FILES_LIMIT_LOW]);
    uint64_t user_allowance = user_limit == 0 ? DEFAULT_ALLOWANCE_BLOCKS : user_limit / CF_BLOCK_BYTES;
    if (blocks_after > file_allowance || blocks_after > user_allowance) fail(ERR_FILE_ALLOCATION_EXCEEDED);
}

uint32_t user_count(const ComponentFile& f) { return f.users[USERS_FORMAT]; }
// The result is at least 10, which lets user_entry 0 mean that no entry was found. file_entry uses
// 0 in the same way, as file entries start at word 12.
uint32_t user_entry_word(uint32_t i) { return USERS_NEW_ENTRIES + USER_ENTRY_WORDS * i; }

// A value of a matrix row as a stored word: a signed or unsigned 32-bit
// number.
uint32_t matrix_word(int64_t v) {
    // Takes -2147483648 to 4294967295. Both -1 and 4294967295 are stored as 0xFFFFFFFF, and
    // read_access_matrix returns that word as -1.
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) fail(ERR_DOMAIN);
    return uint32_t(v);
}

}  // namespace

// One header block plus the data rounded up: CF_BLOCK_BYTES bytes take 2 blocks and one byte more
// takes 3. bytes must be at least 1, because bytes - 1 is unsigned and would wrap at 0.
uint64_t component_run_blocks(uint64_t bytes) { return (bytes - 1) / CF_BLOCK_BYTES + 2; }

// Builds the fixed blocks in memory and writes them in one piece, leaving the change count at 0.
// What the file held in these blocks is replaced.
void format_component_file(const BlockFile& fd) {
    uint32_t blocks[CF_FIXED_BLOCKS * CF_BLOCK_WORDS] = {};
    std::copy(std::begin(MASTER_TEMPLATE), std::end(MASTER_TEMPLATE), &blocks[MASTER_BLOCK * CF_BLOCK_WORDS]);
    std::copy(std::begin(QUEUE_TEMPLATE), std::end(QUEUE_TEMPLATE), &blocks[QUEUE_BLOCK * CF_BLOCK_WORDS]);
    std::copy(std::begin(USERS_TEMPLATE), std::end(USERS_TEMPLATE), &blocks[USERS_BLOCK * CF_BLOCK_WORDS]);
    std::copy(std::begin(FILES_TEMPLATE), std::end(FILES_TEMPLATE), &blocks[FILES_BLOCK * CF_BLOCK_WORDS]);
    write_words(fd, 0, blocks, std::size(blocks));
}

// Follows the chain from master directory to file table and checks each block's magic word and
// bounds before using what it points to. A failed check throws with f partly filled, so f must
// then be loaded again before use. For the tied user the tied file is selected as well; other
// users call select_file themselves.
void load_component_file(ComponentFile& f, const BlockFile& fd, uint32_t user) {
    f = ComponentFile{};
    f.fd = fd;
    // A partial block at the end is not counted.
    f.file_blocks = block_file_length(fd) / CF_BLOCK_BYTES;
    if (f.file_blocks < CF_FIXED_BLOCKS) fail(ERR_DATA_DAMAGED);
    read_words(f, MASTER_BLOCK, f.master, CF_BLOCK_WORDS);
    if (f.master[0] != MAGIC_MASTER) fail(ERR_DATA_DAMAGED);
    uint32_t queue_block = f.master[3];
    uint32_t users_block = f.master[2];
    if (queue_block + 2 > CF_FIXED_BLOCKS || users_block >= CF_FIXED_BLOCKS) fail(ERR_DATA_DAMAGED);
    read_words(f, queue_block, f.queue, 2 * CF_BLOCK_WORDS);
    if (f.queue[0] != MAGIC_QUEUE || queue_count(f) > CF_QUEUE_LIMIT) fail(ERR_DATA_DAMAGED);
    read_words(f, users_block, f.users, CF_BLOCK_WORDS);
    if (f.users[0] != MAGIC_USERS) fail(ERR_DATA_DAMAGED);
    // Files of the old layout (no format word) are not read.
    if (f.users[USERS_FORMAT] == 0) fail(ERR_DATA_DAMAGED);
    if (user_count(f) > USERS_LIMIT) fail(ERR_DATA_DAMAGED);
    for (uint32_t i = 0; i < user_count(f); ++i)
        if (f.users[user_entry_word(i)] == user) f.user_entry = user_entry_word(i);
    // The fault tells a user without an entry apart from a damaged table.
    if (f.user_entry == 0) fail(ERR_UNAUTHORIZED_FILE_ACCESS);
    uint32_t first = file_table_block(f);
    check_run(f, first, 1);
    uint32_t head[CF_BLOCK_WORDS];
    read_words(f, first, head, CF_BLOCK_WORDS);
    uint32_t blocks = head[FILES_BLOCKS];
    // The last test makes sure the run can hold the entries it claims, so later loops up to
    // FILES_COUNT stay inside f.files.
    if (head[FILES_MAGIC] != MAGIC_FILES || head[FILES_USER] != user || blocks == 0 || blocks > f.file_blocks - first ||
        file_table_run_blocks(head[FILES_COUNT]) > blocks)
        fail(ERR_DATA_DAMAGED);
    f.files.resize(uint64_t(blocks) * CF_BLOCK_WORDS);
    read_words(f, first, f.files.data(), f.files.size());
    // The result is ignored: a file without a tied entry still loads, with file_entry 0 and an
    // empty directory, ready for create_tied_file_entry.
    if (user == CF_TIED_USER) select_file(f, CF_TIED_FILE);
}

// Returns false with nothing selected if the user has no such file. Whatever was selected before
// is dropped first, including unwritten changes to its directory.
bool select_file(ComponentFile& f, uint32_t number) {
    f.file_entry = 0;
    f.directory.clear();
    for (uint32_t i = 0; i < f.files[FILES_COUNT]; ++i)
        if (f.files[file_entry_word(i)] == number) f.file_entry = file_entry_word(i);
    if (f.file_entry == 0) return false;
    uint32_t first = f.files[f.file_entry + 1];
    check_run(f, first, 1);
    uint32_t head[CF_BLOCK_WORDS];
    read_words(f, first, head, CF_BLOCK_WORDS);
    uint32_t blocks = head[DIR_BLOCKS];
    if (head[DIR_MAGIC] != MAGIC_DIRECTORY || blocks == 0 || blocks > f.file_blocks - first) fail(ERR_DATA_DAMAGED);
    // component_block and the entry moves index f.directory by component number without a further
    // bounds check, so the count must fit the blocks here.
    if (directory_run_blocks(head[DIR_COUNT]) > blocks) fail(ERR_DATA_DAMAGED);
    f.directory.resize(uint64_t(blocks) * CF_BLOCK_WORDS);
    read_words(f, first, f.directory.data(), f.directory.size());
    return true;
}

// Adds an empty one-block directory and leaves it selected. The number must be one the user does
// not have yet: it is not looked up here, and of two equal entries select_file takes the later.
// The directory is on disk before the file table names it.
void create_file_entry(ComponentFile& f, uint32_t number, uint32_t pass, const WriteStamp& stamp) {
    uint32_t count = f.files[FILES_COUNT];
    if (count >= f.files[FILES_MAXIMUM]) fail(ERR_USER_ALLOCATION_EXCEEDED);
    // Makes room first, since the new entry may fall past the present end of f.files. If the table
    // moves, it is written with the old count and stays consistent until the entry is added.
    size_file_table(f, count + 1);
    uint32_t first = allocate_blocks(f, 1);
    write_queue(f);
    f.directory.assign(CF_BLOCK_WORDS, 0);
    uint32_t* d = f.directory.data();
    d[DIR_MAGIC] = MAGIC_DIRECTORY;
    d[DIR_BLOCKS] = 1;
    d[DIR_OWNER] = stamp.user;
    d[DIR_FILE] = number;
    uint64_t new_limit = high_low(f.files[FILES_NEW_LIMIT_HIGH], f.files[FILES_NEW_LIMIT_LOW]);
    // The directory has one word for the limit. A value of 2^32 or more is stored as 0, which
    // check_allowance takes as the default.
    d[DIR_SIZE_LIMIT] = new_limit >> 32 ? 0 : uint32_t(new_limit);
    d[DIR_CREATE_DATE] = d[DIR_WRITE_DATE] = stamp.date;
    d[DIR_CREATE_TIME] = d[DIR_WRITE_TIME] = stamp.time;
    d[DIR_CONSTANT] = DIRECTORY_CONSTANT;
    d[DIR_PASS] = pass;
    d[DIR_OWNER_ACCESS] = CF_OWNER_ACCESS;
    write_words(f, first, d, CF_BLOCK_WORDS);
    f.file_blocks = std::max<uint64_t>(f.file_blocks, uint64_t(first) + 1);
    uint32_t e = file_entry_word(count);
    f.files[e] = number;
    f.files[e + 1] = first;
    f.files[e + 2] = f.files[e + 3] = 0;
    f.files[FILES_COUNT] = count + 1;
    f.file_entry = e;
    write_file_table(f);
}

void create_tied_file_entry(ComponentFile& f, const WriteStamp& stamp) {
    create_file_entry(f, CF_TIED_FILE, 0, stamp);
}

void erase_selected_file(ComponentFile& f) {
    struct Run {
        uint32_t first, blocks;
    };
    // The runs are gathered while the directory is still loaded. A damaged header or matrix block
    // number stops the operation here, before anything has changed.
    std::vector<Run> runs;
    for (uint32_t k = 1; k <= component_count(f); ++k) {
        uint32_t header[CF_BLOCK_WORDS];
        read_component_header(f, k, header);
        runs.push_back({component_block(f, k), header[COMP_BLOCKS]});
    }
    if (uint32_t m = f.directory[DIR_MATRIX_BLOCK]) {
        check_run(f, m, 1);
        runs.push_back({m, 1});
    }
    runs.push_back({f.files[f.file_entry + 1], f.directory[DIR_BLOCKS]});
    // The entry leaves the table first; its blocks become free after.
    uint32_t count = f.files[FILES_COUNT];
    uint32_t last = file_entry_word(count - 1);
    // The last entry fills the gap, so the table is not kept in any order. If the erased entry is
    // itself the last, the fill below clears it.
    std::copy_n(&f.files[last], FILE_ENTRY_WORDS, &f.files[f.file_entry]);
    std::fill_n(&f.files[last], FILE_ENTRY_WORDS, 0);
    f.files[FILES_COUNT] = count - 1;
    add_bytes(f.files[FILES_BYTES_LOW], f.files[FILES_BYTES_HIGH], -int64_t(bytes_in_use(f)));
    // At most this shrinks the table: its tail is freed in memory, and the table and queue are
    // written below.
    size_file_table(f, count - 1);
    write_file_table(f);
    for (const Run& r : runs) free_blocks(f, r.first, r.blocks);
    write_queue(f);
    f.file_entry = 0;
    f.directory.clear();
}

void renumber_selected_file(ComponentFile& f, uint32_t number, uint32_t pass) {
    f.files[f.file_entry] = number;
    f.directory[DIR_FILE] = number;
    f.directory[DIR_PASS] = pass;
    write_directory_head(f);
    write_file_table(f);
}

std::vector<uint32_t> user_file_numbers(const ComponentFile& f) {
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < f.files[FILES_COUNT]; ++i) numbers.push_back(f.files[file_entry_word(i)]);
    // The table's own order changes when a file is erased, so it is sorted for the caller.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void free_space_blocks(const ComponentFile& f, uint64_t& total, uint64_t& longest) {
    total = longest = 0;
    for (uint32_t i = 0; i < f.queue[QUEUE_COUNT]; ++i) {
        uint64_t first = f.queue[QUEUE_EXTENTS + 2 * i];
        // Space past the end of the file is not yet part of it and does not count. In a file of 50
        // blocks, an extent that starts at 40 and runs far beyond the end adds 10.
        if (first >= f.file_blocks) continue;
        uint64_t n = std::min<uint64_t>(f.queue[QUEUE_EXTENTS + 2 * i + 1], f.file_blocks - first);
        total += n;
        longest = std::max(longest, n);
    }
}

uint32_t component_count(const ComponentFile& f) { return f.directory[DIR_COUNT]; }

// The one place where a component number is checked. The functions that take k either call this or
// make their own test before using an entry.
uint32_t component_block(const ComponentFile& f, uint32_t k) {
    if (k == 0 || k > component_count(f)) fail(ERR_COMPONENT_NOT_IN_FILE);
    if (f.directory[entry_word(k) + 1] & ENTRY_INSERTING) fail(ERR_DATA_DAMAGED);
    return f.directory[entry_word(k)];
}

uint64_t bytes_in_use(const ComponentFile& f) {
    return high_low(f.directory[DIR_BYTES_HIGH], f.directory[DIR_BYTES_LOW]);
}

// Runs are whole blocks, so the division is exact. The directory counts with the blocks its
// entries need, not the spare ones it may hold, and the access matrix block is not counted.
uint64_t blocks_in_use(const ComponentFile& f) {
    return bytes_in_use(f) / CF_BLOCK_BYTES + directory_run_blocks(component_count(f));
}

// Tells whether a structure kept from an earlier operation still matches the file, by its length
// and the whole master block with the change count. On false, load again. Clearing changed starts
// a new operation, so the next write raises the count once more.
bool component_file_current(ComponentFile& f) {
    f.changed = false;
    if (block_file_length(f.fd) / CF_BLOCK_BYTES != f.file_blocks) return false;
    uint32_t master[CF_BLOCK_WORDS];
    read_words(f, MASTER_BLOCK, master, CF_BLOCK_WORDS);
    return std::equal(std::begin(master), std::end(master), std::begin(f.master));
}

namespace {

void check_component_header(const ComponentFile& f, uint32_t first, const uint32_t (&header)[CF_BLOCK_WORDS]) {
    if (header[COMP_MAGIC] != MAGIC_COMPONENT || header[COMP_BLOCKS] < 2) fail(ERR_DATA_DAMAGED);
    check_run(f, first, header[COMP_BLOCKS]);
}

}  // namespace

// The first block is checked before it is read, and the whole run once the header has given its
// length. Callers can then read or free the run by that length.
void read_component_header(const ComponentFile& f, uint32_t k, uint32_t (&header)[CF_BLOCK_WORDS]) {
    uint32_t first = component_block(f, k);
    check_run(f, first, 1);
    read_words(f, first, header, CF_BLOCK_WORDS);
    check_component_header(f, first, header);
}

// Rewrites the header in place, for a change such as the holder. The stored check covers the data
// alone, so it stays valid.
void write_component_header(ComponentFile& f, uint32_t k, const uint32_t (&header)[CF_BLOCK_WORDS]) {
    write_words(f, component_block(f, k), header, CF_BLOCK_WORDS);
}

// Returns the length the array itself records and hands back the first data block, so that a short
// array needs no second read. check may be null; it is set to no value when the header lacks the
// check mark.
uint64_t component_data_length(const ComponentFile& f, uint32_t k, uint8_t (&first_block)[CF_BLOCK_BYTES],
                               std::optional<uint32_t>* check) {
    // Every run has a header and at least one block of data: both come in
    // one read.
    uint32_t first = component_block(f, k);
    check_run(f, first, 2);
    uint8_t bytes[2 * CF_BLOCK_BYTES];
    read_block_bytes(f.fd, bytes, sizeof bytes, uint64_t(first) * CF_BLOCK_BYTES);
    uint32_t header[CF_BLOCK_WORDS];
    for (uint32_t w = 0; w < CF_BLOCK_WORDS; ++w) header[w] = from_big(&bytes[4 * w]);
    check_component_header(f, first, header);
    if (check)
        *check = header[COMP_CHECK_MARK] == MAGIC_CHECK ? std::optional<uint32_t>(header[COMP_CHECK]) : std::nullopt;
    std::memcpy(first_block, bytes + CF_BLOCK_BYTES, CF_BLOCK_BYTES);
    uint64_t length;
    std::memcpy(&length, first_block + ARRAY_LENGTH_FIELD, sizeof length);
    // The length sizes the caller's later reads, so it must fit the run's data blocks, the run
    // less its header.
    if (length < SMALLEST_ARRAY_BLOCK || length % 8 != 0 ||
        length > uint64_t(header[COMP_BLOCKS] - 1) * CF_BLOCK_BYTES)
        fail(ERR_DATA_DAMAGED);
    return length;
}

// from counts bytes from the start of the data, after the header block. No bounds are tested here:
// from + length must stay within what component_data_length returned for the same component. The
// data is not compared with the stored check.
void read_component_data(const ComponentFile& f, uint32_t k, uint8_t* out, uint64_t from, uint64_t length) {
    read_block_bytes(f.fd, out, length, (uint64_t(component_block(f, k)) + 1) * CF_BLOCK_BYTES + from);
}

// Replaces component k, appends when k is count + 1, or with insert puts the new one before k. A
// replacement also gets a fresh run, and the old one stays on disk until the directory entry names
// the new. The number, length and allowance are checked before anything is written.
void write_component(ComponentFile& f, uint32_t k, const uint8_t* data, uint64_t length, const WriteStamp& stamp,
                     bool insert) {
    uint32_t count = component_count(f);
    if (k == 0 || k > count + 1) fail(ERR_COMPONENT_NOT_IN_FILE);
    if (length >= LENGTH_LIMIT) fail(ERR_FILE_ALLOCATION_EXCEEDED);
    bool grows = insert || k == count + 1;
    uint32_t old_header[CF_BLOCK_WORDS] = {};
    if (!grows) read_component_header(f, k, old_header);
    uint64_t blocks = component_run_blocks(length);
    if (blocks > UINT32_MAX) fail(ERR_FILE_ALLOCATION_EXCEEDED);
    uint64_t in_use = blocks_in_use(f);
    // Adding before subtracting keeps the unsigned sum from going below zero. Replacing 5 blocks
    // with 7 in a file that uses 100 tests 102.
    check_allowance(f, in_use + blocks - (grows ? 0 : old_header[COMP_BLOCKS]));
    if (grows) size_directory(f, count + 1);
    uint32_t first = allocate_blocks(f, uint32_t(blocks));
    write_queue(f);
    uint32_t header[CF_BLOCK_WORDS] = {};
    uint64_t run_bytes = blocks * CF_BLOCK_BYTES;
    header[COMP_MAGIC] = MAGIC_COMPONENT;
    header[COMP_BLOCKS] = uint32_t(blocks);
    header[COMP_FILE] = f.directory[DIR_FILE];
    header[COMP_WRITTEN_AS] = header[COMP_NUMBER] = k;
    header[COMP_WRITER] = stamp.user;
    header[COMP_DATE] = stamp.date;
    header[COMP_TIME] = stamp.time;
    // Runs of 2^32 bytes or more use the pair of words and leave COMP_BYTES 0: exactly 2^32 gives
    // high 1 and low 0.
    if (run_bytes >> 32) {
        header[COMP_BYTES_HIGH] = uint32_t(run_bytes >> 32);
        header[COMP_BYTES_LOW] = uint32_t(run_bytes);
    } else {
        header[COMP_BYTES] = uint32_t(run_bytes);
    }
    // A replaced component keeps its holder. For a new one old_header is still zero, so it starts
    // without one.
    header[COMP_HOLDER] = old_header[COMP_HOLDER];
    header[COMP_HOLD_MODE] = old_header[COMP_HOLD_MODE];
    header[COMP_CHECK_MARK] = MAGIC_CHECK;
    header[COMP_CHECK] = crc32c(0, data, length);
    // The run, header and data, before anything names it: a short one in
    // one write; a long one data first, its last partial block padded,
    // then the header.
    if (run_bytes <= GATHERED_RUN_BYTES) {
        // The vector starts as zeros, which pads the last data block.
        std::vector<uint8_t> run(run_bytes);
        for (uint32_t w = 0; w < CF_BLOCK_WORDS; ++w) to_big(header[w], &run[4 * w]);
        std::memcpy(&run[CF_BLOCK_BYTES], data, length);
        write_bytes(f, run.data(), run_bytes, uint64_t(first) * CF_BLOCK_BYTES);
    } else {
        uint64_t at = (uint64_t(first) + 1) * CF_BLOCK_BYTES;
        // For 2 * CF_BLOCK_BYTES + 16 bytes, two whole blocks come straight from data and the tail
        // block carries 16 bytes and zeros. A length that is an exact multiple writes no tail.
        uint64_t whole = length / CF_BLOCK_BYTES * CF_BLOCK_BYTES;
        write_bytes(f, data, whole, at);
        uint8_t tail[CF_BLOCK_BYTES] = {};
        std::memcpy(tail, data + whole, length - whole);
        if (length > whole || blocks - 1 > whole / CF_BLOCK_BYTES) write_bytes(f, tail, CF_BLOCK_BYTES, at + whole);
        write_words(f, first, header, CF_BLOCK_WORDS);
    }
    f.file_blocks = std::max<uint64_t>(f.file_blocks, uint64_t(first) + blocks);
    // Then the directory entry that names them.
    uint32_t e = entry_word(k);
    if (!grows) {
        // The directory still holds the old run's first block here, so this has to come before the
        // entry is overwritten. Nothing allocates again in this operation, so the freed blocks are
        // not reused before the directory is on disk.
        free_blocks(f, f.directory[e], old_header[COMP_BLOCKS]);
        add_bytes(f.directory[DIR_BYTES_LOW], f.directory[DIR_BYTES_HIGH],
                  -int64_t(old_header[COMP_BLOCKS]) * CF_BLOCK_BYTES);
        add_bytes(f.files[FILES_BYTES_LOW], f.files[FILES_BYTES_HIGH], -int64_t(old_header[COMP_BLOCKS]) * CF_BLOCK_BYTES);
    }
    // Moves entries k to count up by one, into the room size_directory has made. For k = count + 1
    // the length is 0 and nothing moves.
    if (insert) std::memmove(&f.directory[entry_word(k + 1)], &f.directory[e], uint64_t(count + 1 - k) * 8);
    f.directory[e] = first;
    f.directory[e + 1] = 0;
    if (grows) f.directory[DIR_COUNT] = count + 1;
    add_bytes(f.directory[DIR_BYTES_LOW], f.directory[DIR_BYTES_HIGH], int64_t(run_bytes));
    add_bytes(f.files[FILES_BYTES_LOW], f.files[FILES_BYTES_HIGH], int64_t(run_bytes));
    f.directory[DIR_WRITE_DATE] = stamp.date;
    f.directory[DIR_WRITE_TIME] = stamp.time;
    f.directory[DIR_WRITER] = stamp.user;
    if (insert) {
        // The entries from k on have moved and the count is in the head, so the directory is
        // written whole.
        write_directory(f, 0, uint32_t(f.directory.size()));
    } else {
        // The entry before the head that counts it; an entry in the head's
        // block goes with it.
        if (e >= CF_BLOCK_WORDS) write_directory(f, e, 2);
        write_directory_head(f);
    }
    write_file_table(f);
    write_queue(f);
}

// Later components move down one number. The header is read first, for the run's length and the
// holder. The directory and file table reach the disk before the queue that offers the run again,
// so a stored entry does not point at blocks already given back.
void delete_component(ComponentFile& f, uint32_t k, bool from_front) {
    uint32_t header[CF_BLOCK_WORDS];
    read_component_header(f, k, header);
    uint32_t count = component_count(f);
    uint32_t first = f.directory[entry_word(k)];
    // Moves the count - k entries above k, none when k is the last; the old last slot is then
    // cleared.
    std::memmove(&f.directory[entry_word(k)], &f.directory[entry_word(k + 1)], uint64_t(count - k) * 8);
    f.directory[entry_word(count)] = 0;
    f.directory[entry_word(count) + 1] = 0;
    f.directory[DIR_COUNT] = count - 1;
    if (header[COMP_HOLDER] != 0 && f.directory[DIR_HELD_COUNT] > 0) --f.directory[DIR_HELD_COUNT];
    if (from_front) ++f.directory[DIR_DROPPED];
    int64_t run_bytes = int64_t(header[COMP_BLOCKS]) * CF_BLOCK_BYTES;
    add_bytes(f.directory[DIR_BYTES_LOW], f.directory[DIR_BYTES_HIGH], -run_bytes);
    add_bytes(f.files[FILES_BYTES_LOW], f.files[FILES_BYTES_HIGH], -run_bytes);
    // The directory can only stay or shrink here. A shrink changes just memory and the in-memory
    // queue, so the writes below are needed to record it.
    size_directory(f, count - 1);
    write_directory(f, 0, uint32_t(f.directory.size()));
    write_file_table(f);
    free_blocks(f, first, header[COMP_BLOCKS]);
    write_queue(f);
}

// As in create_file_entry, 2^32 or more is stored as 0 and so means the default allowance.
void set_size_limit(ComponentFile& f, uint64_t limit) {
    f.directory[DIR_SIZE_LIMIT] = limit >> 32 ? 0 : uint32_t(limit);
    write_directory_head(f);
}

void set_new_file_limit(ComponentFile& f, uint64_t limit) {
    f.files[FILES_NEW_LIMIT_LOW] = uint32_t(limit);
    f.files[FILES_NEW_LIMIT_HIGH] = uint32_t(limit >> 32);
    write_file_table(f);
}

void write_directory_head(ComponentFile& f) { write_directory(f, 0, CF_BLOCK_WORDS); }

uint32_t access_word(const ComponentFile& f, uint32_t user, uint32_t pass) {
    const uint32_t* d = f.directory.data();
    // The owner's own and everyone's rights decide together, and the matrix is not looked at
    // unless both are zero.
    if (user == d[DIR_OWNER]) {
        uint32_t w = d[DIR_OWNER_ACCESS] | d[DIR_EVERYONE_ACCESS];
        if (w != 0) return w;
    }
    uint32_t w = d[DIR_EVERYONE_ACCESS];
    AccessMatrix m;
    if (!read_access_matrix(f, m)) return w;
    for (uint32_t r = 0; r < m.rows; ++r) {
        const int64_t* row = &m.values[uint64_t(r) * m.columns];
        uint32_t row_user = uint32_t(row[0]);
        if (m.columns == 2) {
            // With two columns, user and access, matching rows add up. User 0's rows need no test,
            // as store_access_matrix has folded them into the everyone word.
            if (row_user == user) w |= uint32_t(row[1]);
        } else if ((row_user == 0 || row_user == user) && uint32_t(row[2]) == pass) {
            // With three columns, user, access and pass, a matching row replaces the rights found
            // so far, and a row for user 0 ends the search. For user 7 with pass 5, the rows (7,
            // 8, 5) and (0, 1, 5) give 1, in either order.
            w = uint32_t(row[1]);
            if (row_user == 0) break;
        }
    }
    // Reached for the owner only when both directory words are zero and a matrix exists. It keeps
    // the rows from shutting the owner out when no pass is given.
    if (pass == 0 && user == d[DIR_OWNER]) w = CF_ALL_ACCESS;
    return w;
}

bool read_access_matrix(const ComponentFile& f, AccessMatrix& m) {
    uint32_t block = f.directory[DIR_MATRIX_BLOCK];
    if (block == 0) return false;
    check_run(f, block, 1);
    uint32_t words[CF_BLOCK_WORDS];
    read_words(f, block, words, CF_BLOCK_WORDS);
    // Two 32-bit factors cannot overflow 64 bits, so a huge row count fails the limit test instead
    // of wrapping to a small one.
    uint64_t n = uint64_t(words[MATRIX_ROWS]) * words[MATRIX_COLUMNS];
    if (words[0] != MAGIC_MATRIX || (words[MATRIX_COLUMNS] != 2 && words[MATRIX_COLUMNS] != 3) ||
        n > MATRIX_VALUE_LIMIT)
        fail(ERR_DATA_DAMAGED);
    m.rows = words[MATRIX_ROWS];
    m.columns = words[MATRIX_COLUMNS];
    m.values.resize(n);
    for (uint64_t i = 0; i < n; ++i) m.values[i] = int32_t(words[MATRIX_VALUES + i]);
    return true;
}

void store_access_matrix(ComponentFile& f, const AccessMatrix& m) {
    uint64_t n = uint64_t(m.rows) * m.columns;
    // The shape is checked here and the values below, both before the directory is touched, so a
    // refused matrix leaves the old one in force.
    if ((m.columns != 2 && m.columns != 3) || n > MATRIX_VALUE_LIMIT) fail(ERR_DOMAIN);
    uint32_t words[CF_BLOCK_WORDS] = {MAGIC_MATRIX, uint32_t(4 * (MATRIX_VALUES + n)), MATRIX_TYPE_WORD, m.rows,
                                      m.columns};
    for (uint64_t i = 0; i < n; ++i) words[MATRIX_VALUES + i] = matrix_word(m.values[i]);
    uint32_t* d = f.directory.data();
    uint32_t old = d[DIR_MATRIX_BLOCK];
    // Three-column matrices leave both access words zero, which sends access_word on to the
    // matrix.
    d[DIR_OWNER_ACCESS] = d[DIR_EVERYONE_ACCESS] = d[DIR_MATRIX_BLOCK] = 0;
    bool needs_block = m.columns == 3;
    // Rows for the owner and for user 0 fit the directory's two words. With owner 7, the rows (7,
    // 3) and (0, 1) need no block, but adding (9, 1) does.
    if (m.columns == 2) {
        bool everyone_seen = false;
        bool owner_seen = false;
        for (uint32_t r = 0; r < m.rows; ++r) {
            uint32_t user = words[MATRIX_VALUES + 2 * r];
            uint32_t access = words[MATRIX_VALUES + 2 * r + 1];
            bool& seen = user == 0 ? everyone_seen : owner_seen;
            if (user != 0 && user != d[DIR_OWNER]) {
                needs_block = true;
                continue;
            }
            // A second row for the same user is merged by the OR below, and its separate form
            // survives only in a block.
            if (seen) needs_block = true;
            seen = true;
            (user == 0 ? d[DIR_EVERYONE_ACCESS] : d[DIR_OWNER_ACCESS]) |= access;
        }
    }
    if (needs_block) {
        uint32_t block = allocate_blocks(f, 1);
        write_queue(f);
        write_words(f, block, words, CF_BLOCK_WORDS);
        f.file_blocks = std::max<uint64_t>(f.file_blocks, uint64_t(block) + 1);
        d[DIR_MATRIX_BLOCK] = block;
    }
    // The head names the new block, or none, before the old one is freed.
    write_directory_head(f);
    if (old != 0) {
        free_blocks(f, old, 1);
        write_queue(f);
    }
}

namespace {

// Copies the selected file of `from` into a new file of the loaded user of
// `to`: its directory fields, access matrix and components, each run
// block for block.
void copy_file(const ComponentFile& from, ComponentFile& to, bool duplicate) {
    const uint32_t* s = from.directory.data();
    WriteStamp stamp{s[DIR_OWNER], s[DIR_CREATE_DATE], s[DIR_CREATE_TIME]};
    // A duplicate gets no pass and, further down, no holders; otherwise both are carried over.
    create_file_entry(to, s[DIR_FILE], duplicate ? 0 : s[DIR_PASS], stamp);
    uint32_t count = component_count(from);
    // Room for the entries is made at once, while the new file still counts no components; the
    // count arrives with the other fields below.
    size_directory_exactly(to, count);
    std::vector<uint8_t> run;
    for (uint32_t k = 1; k <= count; ++k) {
        uint32_t header[CF_BLOCK_WORDS];
        read_component_header(from, k, header);
        uint64_t bytes = uint64_t(header[COMP_BLOCKS]) * CF_BLOCK_BYTES;
        run.resize(bytes);
        read_block_bytes(from.fd, run.data(), bytes, uint64_t(component_block(from, k)) * CF_BLOCK_BYTES);
        if (duplicate) {
            header[COMP_HOLDER] = header[COMP_HOLD_MODE] = 0;
            // The header in the run is encoded again with the holder cleared. The data and its
            // check are copied as they are.
            for (uint32_t w = 0; w < CF_BLOCK_WORDS; ++w) to_big(header[w], &run[4 * w]);
        }
        uint32_t first = allocate_blocks(to, header[COMP_BLOCKS]);
        write_bytes(to, run.data(), bytes, uint64_t(first) * CF_BLOCK_BYTES);
        to.file_blocks = std::max<uint64_t>(to.file_blocks, uint64_t(first) + header[COMP_BLOCKS]);
        to.directory[entry_word(k)] = first;
        // Only the user's total is added up here. The file's own total is copied from the source,
        // as the runs keep their sizes.
        add_bytes(to.files[FILES_BYTES_LOW], to.files[FILES_BYTES_HIGH], int64_t(bytes));
    }
    AccessMatrix m;
    if (read_access_matrix(from, m)) {
        uint32_t block = allocate_blocks(to, 1);
        uint32_t words[CF_BLOCK_WORDS];
        read_words(from, s[DIR_MATRIX_BLOCK], words, CF_BLOCK_WORDS);
        write_words(to, block, words, CF_BLOCK_WORDS);
        to.file_blocks = std::max<uint64_t>(to.file_blocks, uint64_t(block) + 1);
        to.directory[DIR_MATRIX_BLOCK] = block;
    }
    // The matrix block number is left out because the copy has its own, set above.
    for (uint32_t w : {DIR_OWNER, DIR_SIZE_LIMIT, DIR_BYTES_LOW, DIR_COUNT, DIR_CREATE_DATE, DIR_CREATE_TIME,
                       DIR_WRITE_DATE, DIR_WRITE_TIME, DIR_OWNER_ACCESS, DIR_EVERYONE_ACCESS, DIR_DROPPED, DIR_WRITER,
                       DIR_BYTES_HIGH})
        to.directory[w] = s[w];
    if (!duplicate)
        for (uint32_t w : {DIR_HELD_COUNT, DIR_HOLDER, DIR_HOLD_MODE}) to.directory[w] = s[w];
    write_directory(to, 0, uint32_t(to.directory.size()));
    write_file_table(to);
    write_queue(to);
}

}  // namespace

// Copies what is on disk, user by user: each is loaded through f.fd into a separate structure, so
// f is not changed and must have no unwritten changes. fd is formatted first and loses its
// contents. Runs are allocated in turn from a fresh queue, so holes in the source are not carried
// over.
void copy_component_structure(const ComponentFile& f, const BlockFile& fd, bool duplicate) {
    format_component_file(fd);
    ComponentFile to;
    load_component_file(to, fd);
    for (uint32_t i = 0; i < user_count(f); ++i) {
        uint32_t user = f.users[user_entry_word(i)];
        ComponentFile from;
        load_component_file(from, f.fd, user);
        // Loaded again for the tied user, so that the user table and queue include what the
        // previous round wrote.
        load_component_file(to, fd);
        if (user != CF_TIED_USER) {
            // A user of its own: a one-block file table from the queue.
            uint32_t block = allocate_blocks(to, 1);
            uint32_t table[CF_BLOCK_WORDS] = {};
            std::copy(std::begin(FILES_TEMPLATE), std::end(FILES_TEMPLATE), table);
            table[FILES_USER] = user;
            // Nothing names this block yet, so it is written without counting a change;
            // write_user_table then counts it and makes the user known.
            write_words(fd, block, table, CF_BLOCK_WORDS);
            to.file_blocks = std::max<uint64_t>(to.file_blocks, uint64_t(block) + 1);
            uint32_t e = user_entry_word(user_count(to));
            to.users[e] = user;
            to.users[e + 1] = block;
            ++to.users[USERS_FORMAT];
            write_user_table(to);
            write_queue(to);
            // Loading as the new user finds the entry just written and reads the new file table
            // into to.files.
            load_component_file(to, fd, user);
        }
        // Set before the files are copied, because create_file_entry tests FILES_MAXIMUM.
        for (uint32_t w : {FILES_LIMIT_LOW, FILES_LIMIT_HIGH, FILES_MAXIMUM, FILES_NEW_LIMIT_LOW, FILES_NEW_LIMIT_HIGH})
            to.files[w] = from.files[w];
        for (uint32_t j = 0; j < from.files[FILES_COUNT]; ++j) {
            select_file(from, from.files[file_entry_word(j)]);
            copy_file(from, to, duplicate);
        }
        // Records the limits for a user without files too, where copy_file has not written the
        // table.
        write_file_table(to);
    }
}
