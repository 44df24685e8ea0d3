// The component-file block format: templates, checked loading, the free
// queue, and writing, reading and deleting components.
#include "engine/workspace/component_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/errors.h"

namespace {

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

constexpr uint32_t MASTER_BLOCK = 0;
constexpr uint32_t QUEUE_BLOCK = 1;
constexpr uint32_t USERS_BLOCK = 3;
constexpr uint32_t FILES_BLOCK = 4;

// The five template blocks, their leading words; the rest is zero.
constexpr uint32_t MASTER_TEMPLATE[] = {MAGIC_MASTER, 1, USERS_BLOCK, QUEUE_BLOCK, 0, 0};
constexpr uint32_t QUEUE_TEMPLATE[] = {MAGIC_QUEUE, 2, 1, 0, CF_FIXED_BLOCKS, uint32_t(-6)};
constexpr uint32_t USERS_TEMPLATE[] = {MAGIC_USERS, 1, 1, 0, 0, 1, uint32_t(-1), 0, 0, 0, CF_TIED_USER, FILES_BLOCK, 0};
constexpr uint32_t FILES_TEMPLATE[] = {MAGIC_FILES, 1, CF_TIED_USER, 0, 0, 2147483647, 0, 0, 0, 0, 0};

// Queue fields.
constexpr uint32_t QUEUE_COUNT = 2;
constexpr uint32_t QUEUE_EXTENTS = 4;
// User table fields.
constexpr uint32_t USERS_OLD_COUNT = 2;
constexpr uint32_t USERS_FORMAT = 5;
constexpr uint32_t USERS_OLD_ENTRIES = 7;
constexpr uint32_t USERS_NEW_ENTRIES = 10;
constexpr uint32_t USER_ENTRY_WORDS = 3;
// File table fields.
constexpr uint32_t FILES_USER = 2;
constexpr uint32_t FILES_LIMIT_LOW = 3;
constexpr uint32_t FILES_BYTES_LOW = 4;
constexpr uint32_t FILES_COUNT = 6;
constexpr uint32_t FILES_NEW_LIMIT_LOW = 7;
constexpr uint32_t FILES_LIMIT_HIGH = 8;
constexpr uint32_t FILES_BYTES_HIGH = 9;
constexpr uint32_t FILES_NEW_LIMIT_HIGH = 10;
constexpr uint32_t FILES_ENTRIES = 12;
constexpr uint32_t FILE_ENTRY_WORDS = 4;
constexpr uint32_t FILES_FIRST_BLOCK_ENTRIES = 13;
// Directory.
constexpr uint32_t DIRECTORY_CONSTANT = 56;
constexpr uint32_t DIRECTORY_ENTRIES = 20;    // word of entry k is 2k + 20
constexpr uint32_t ENTRY_INSERTING = 0x80000000u;
constexpr uint64_t DEFAULT_ALLOWANCE_BLOCKS = uint64_t(1) << 31;
// Arrays of this many bytes or more cannot be stored.
constexpr uint64_t LENGTH_LIMIT = (uint64_t(1) << 40) - 4096;
// An array block's own length field and the smallest block.
constexpr uint64_t ARRAY_LENGTH_FIELD = 4;
constexpr uint64_t SMALLEST_ARRAY_BLOCK = 16;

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

void write_bytes(int fd, const uint8_t* data, uint64_t n, uint64_t at) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, data, n, off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail(errno == ENOSPC ? ERR_DISK_FULL : ERR_FILE_IO);
        data += w;
        n -= uint64_t(w);
        at += uint64_t(w);
    }
}

void read_bytes(int fd, uint8_t* data, uint64_t n, uint64_t at) {
    while (n > 0) {
        ssize_t r = ::pread(fd, data, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) fail(ERR_FILE_IO);
        if (r == 0) fail(ERR_DATA_DAMAGED);
        data += r;
        n -= uint64_t(r);
        at += uint64_t(r);
    }
}

// Blocks of words, converted between big-endian and host order.
void write_words(int fd, uint64_t block, const uint32_t* words, uint64_t count) {
    std::vector<uint8_t> bytes(count * 4);
    for (uint64_t i = 0; i < count; ++i) to_big(words[i], &bytes[4 * i]);
    write_bytes(fd, bytes.data(), bytes.size(), block * CF_BLOCK_BYTES);
}

void read_words(const ComponentFile& f, uint64_t block, uint32_t* words, uint64_t count) {
    uint64_t blocks = (count * 4 + CF_BLOCK_BYTES - 1) / CF_BLOCK_BYTES;
    if (block + blocks > f.file_blocks) fail(ERR_DATA_DAMAGED);
    std::vector<uint8_t> bytes(count * 4);
    read_bytes(f.fd, bytes.data(), bytes.size(), block * CF_BLOCK_BYTES);
    for (uint64_t i = 0; i < count; ++i) words[i] = from_big(&bytes[4 * i]);
}

uint64_t file_length(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(ERR_FILE_IO);
    return uint64_t(st.st_size);
}

uint64_t high_low(uint32_t high, uint32_t low) { return uint64_t(high) << 32 | low; }

uint32_t directory_run_blocks(uint64_t components) { return uint32_t((components * 8 + 87) / CF_BLOCK_BYTES + 1); }
uint32_t entry_word(uint32_t k) { return 2 * k + DIRECTORY_ENTRIES; }

uint32_t& queue_count(ComponentFile& f) { return f.queue[QUEUE_COUNT]; }
uint32_t& extent_first(ComponentFile& f, uint32_t i) { return f.queue[QUEUE_EXTENTS + 2 * i]; }
uint32_t& extent_length(ComponentFile& f, uint32_t i) { return f.queue[QUEUE_EXTENTS + 2 * i + 1]; }

void remove_extent(ComponentFile& f, uint32_t i) {
    uint32_t n = queue_count(f);
    std::memmove(&extent_first(f, i), &extent_first(f, i + 1), (n - i - 1) * 8);
    extent_first(f, n - 1) = 0;
    extent_length(f, n - 1) = 0;
    --queue_count(f);
}

void write_queue(ComponentFile& f) { write_words(f.fd, QUEUE_BLOCK, f.queue, 2 * CF_BLOCK_WORDS); }
void write_file_table(ComponentFile& f) { write_words(f.fd, f.file_table_block, f.files, CF_BLOCK_WORDS); }

// Best fit: the shortest extent of at least n blocks (the later on a tie).
uint32_t allocate_blocks(ComponentFile& f, uint32_t n) {
    int64_t best = -1;
    for (uint32_t i = 0; i < queue_count(f); ++i)
        if (extent_length(f, i) >= n && (best < 0 || extent_length(f, i) <= extent_length(f, uint32_t(best))))
            best = i;
    if (best < 0) fail(ERR_DISK_FULL);
    uint32_t i = uint32_t(best);
    uint32_t first = extent_first(f, i);
    extent_first(f, i) += n;
    extent_length(f, i) -= n;
    if (extent_length(f, i) == 0) remove_extent(f, i);
    return first;
}

// Merges the run with every neighbouring extent, then adds it to the
// queue; a full queue keeps its extents and the file is compacted later.
void free_blocks(ComponentFile& f, uint32_t first, uint32_t n) {
    bool merged = true;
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
    if (queue_count(f) >= CF_QUEUE_LIMIT) {
        f.needs_compaction = true;
        return;
    }
    extent_first(f, queue_count(f)) = first;
    extent_length(f, queue_count(f)) = n;
    ++queue_count(f);
}

// Blocks a run reaches, counted from the start of the file.
void check_run(const ComponentFile& f, uint64_t first, uint64_t n) {
    if (first < CF_FIXED_BLOCKS || n == 0 || first + n > f.file_blocks) fail(ERR_DATA_DAMAGED);
}

void write_directory(ComponentFile& f, uint32_t first_word, uint32_t words) {
    uint32_t from_block = first_word / CF_BLOCK_WORDS;
    uint32_t to_block = (first_word + words - 1) / CF_BLOCK_WORDS;
    uint32_t block = f.files[f.file_entry + 1];
    write_words(f.fd, block + from_block, &f.directory[from_block * CF_BLOCK_WORDS],
                uint64_t(to_block - from_block + 1) * CF_BLOCK_WORDS);
}

// Makes the directory run long enough for `components` entries, moving it
// to a new run when it grows: the new run is written before the file table
// names it, and only then is the old run freed.
void size_directory(ComponentFile& f, uint32_t components) {
    uint32_t needed = directory_run_blocks(components);
    uint32_t have = f.directory[DIR_BLOCKS];
    if (needed == have) return;
    uint32_t old_first = f.files[f.file_entry + 1];
    if (needed < have) {
        f.directory.resize(uint64_t(needed) * CF_BLOCK_WORDS);
        f.directory[DIR_BLOCKS] = needed;
        free_blocks(f, old_first + needed, have - needed);
        return;
    }
    uint32_t first = allocate_blocks(f, needed);
    write_queue(f);
    f.directory.resize(uint64_t(needed) * CF_BLOCK_WORDS);
    f.directory[DIR_BLOCKS] = needed;
    write_words(f.fd, first, f.directory.data(), f.directory.size());
    f.file_blocks = std::max<uint64_t>(f.file_blocks, uint64_t(first) + needed);
    f.files[f.file_entry + 1] = first;
    write_file_table(f);
    free_blocks(f, old_first, have);
    write_queue(f);
}

void add_bytes(uint32_t& low, uint32_t& high, int64_t delta) {
    uint64_t v = high_low(high, low) + uint64_t(delta);
    low = uint32_t(v);
    high = uint32_t(v >> 32);
}

void check_allowance(const ComponentFile& f, uint64_t blocks_after) {
    uint64_t limit = f.directory[DIR_SIZE_LIMIT];
    uint64_t file_allowance = limit == 0 ? DEFAULT_ALLOWANCE_BLOCKS : limit / CF_BLOCK_BYTES;
    uint64_t user_limit = high_low(f.files[FILES_LIMIT_HIGH], f.files[FILES_LIMIT_LOW]);
    uint64_t user_allowance = user_limit == 0 ? DEFAULT_ALLOWANCE_BLOCKS : user_limit / CF_BLOCK_BYTES;
    if (blocks_after > file_allowance || blocks_after > user_allowance) fail(ERR_FILE_ALLOCATION_EXCEEDED);
}

}  // namespace

uint64_t component_run_blocks(uint64_t bytes) { return (bytes - 1) / CF_BLOCK_BYTES + 2; }

void format_component_file(int fd) {
    uint32_t blocks[CF_FIXED_BLOCKS * CF_BLOCK_WORDS] = {};
    std::copy(std::begin(MASTER_TEMPLATE), std::end(MASTER_TEMPLATE), &blocks[MASTER_BLOCK * CF_BLOCK_WORDS]);
    std::copy(std::begin(QUEUE_TEMPLATE), std::end(QUEUE_TEMPLATE), &blocks[QUEUE_BLOCK * CF_BLOCK_WORDS]);
    std::copy(std::begin(USERS_TEMPLATE), std::end(USERS_TEMPLATE), &blocks[USERS_BLOCK * CF_BLOCK_WORDS]);
    std::copy(std::begin(FILES_TEMPLATE), std::end(FILES_TEMPLATE), &blocks[FILES_BLOCK * CF_BLOCK_WORDS]);
    write_words(fd, 0, blocks, std::size(blocks));
}

void load_component_file(ComponentFile& f, int fd) {
    f = ComponentFile{};
    f.fd = fd;
    f.file_blocks = file_length(fd) / CF_BLOCK_BYTES;
    if (f.file_blocks < CF_FIXED_BLOCKS) fail(ERR_DATA_DAMAGED);
    read_words(f, MASTER_BLOCK, f.master, CF_BLOCK_WORDS);
    if (f.master[0] != MAGIC_MASTER) fail(ERR_DATA_DAMAGED);
    uint32_t queue_block = f.master[3];
    uint32_t users_block = f.master[2];
    if (queue_block + 2 > CF_FIXED_BLOCKS || users_block >= f.file_blocks) fail(ERR_DATA_DAMAGED);
    read_words(f, queue_block, f.queue, 2 * CF_BLOCK_WORDS);
    if (f.queue[0] != MAGIC_QUEUE || queue_count(f) > CF_QUEUE_LIMIT) fail(ERR_DATA_DAMAGED);
    read_words(f, users_block, f.users, CF_BLOCK_WORDS);
    if (f.users[0] != MAGIC_USERS) fail(ERR_DATA_DAMAGED);
    bool new_layout = f.users[USERS_FORMAT] != 0;
    uint32_t users = new_layout ? f.users[USERS_FORMAT] : f.users[USERS_OLD_COUNT];
    uint32_t at = new_layout ? USERS_NEW_ENTRIES : USERS_OLD_ENTRIES;
    if (!new_layout) fail(ERR_DATA_DAMAGED);
    if (users > (CF_BLOCK_WORDS - at) / USER_ENTRY_WORDS) fail(ERR_DATA_DAMAGED);
    for (uint32_t i = 0; i < users; ++i, at += USER_ENTRY_WORDS)
        if (f.users[at] == CF_TIED_USER) f.file_table_block = f.users[at + 1];
    if (f.file_table_block == 0) fail(ERR_UNAUTHORIZED_FILE_ACCESS);
    if (f.file_table_block >= f.file_blocks) fail(ERR_DATA_DAMAGED);
    read_words(f, f.file_table_block, f.files, CF_BLOCK_WORDS);
    if (f.files[0] != MAGIC_FILES || f.files[FILES_USER] != CF_TIED_USER ||
        f.files[FILES_COUNT] > FILES_FIRST_BLOCK_ENTRIES)
        fail(ERR_DATA_DAMAGED);
    for (uint32_t i = 0; i < f.files[FILES_COUNT]; ++i) {
        uint32_t e = FILES_ENTRIES + FILE_ENTRY_WORDS * i;
        if (f.files[e] == CF_TIED_FILE) f.file_entry = e;
    }
    if (f.file_entry == 0) return;
    uint32_t first = f.files[f.file_entry + 1];
    check_run(f, first, 1);
    uint32_t head[CF_BLOCK_WORDS];
    read_words(f, first, head, CF_BLOCK_WORDS);
    uint32_t blocks = head[DIR_BLOCKS];
    if (head[DIR_MAGIC] != MAGIC_DIRECTORY || blocks == 0 || blocks > f.file_blocks - first) fail(ERR_DATA_DAMAGED);
    if (directory_run_blocks(head[DIR_COUNT]) > blocks) fail(ERR_DATA_DAMAGED);
    f.directory.resize(uint64_t(blocks) * CF_BLOCK_WORDS);
    read_words(f, first, f.directory.data(), f.directory.size());
}

void create_tied_file_entry(ComponentFile& f, const WriteStamp& stamp) {
    if (f.files[FILES_COUNT] >= FILES_FIRST_BLOCK_ENTRIES) fail(ERR_USER_ALLOCATION_EXCEEDED);
    uint32_t first = allocate_blocks(f, 1);
    write_queue(f);
    f.directory.assign(CF_BLOCK_WORDS, 0);
    uint32_t* d = f.directory.data();
    d[DIR_MAGIC] = MAGIC_DIRECTORY;
    d[DIR_BLOCKS] = 1;
    d[DIR_OWNER] = stamp.user;
    d[DIR_FILE] = CF_TIED_FILE;
    uint64_t new_limit = high_low(f.files[FILES_NEW_LIMIT_HIGH], f.files[FILES_NEW_LIMIT_LOW]);
    d[DIR_SIZE_LIMIT] = new_limit >> 32 ? 0 : uint32_t(new_limit);
    d[DIR_CREATE_DATE] = d[DIR_WRITE_DATE] = stamp.date;
    d[DIR_CREATE_TIME] = d[DIR_WRITE_TIME] = stamp.time;
    d[DIR_CONSTANT] = DIRECTORY_CONSTANT;
    d[DIR_OWNER_ACCESS] = CF_OWNER_ACCESS;
    write_words(f.fd, first, d, CF_BLOCK_WORDS);
    f.file_blocks = std::max<uint64_t>(f.file_blocks, uint64_t(first) + 1);
    uint32_t e = FILES_ENTRIES + FILE_ENTRY_WORDS * f.files[FILES_COUNT];
    f.files[e] = CF_TIED_FILE;
    f.files[e + 1] = first;
    ++f.files[FILES_COUNT];
    f.file_entry = e;
    write_file_table(f);
}

uint32_t component_count(const ComponentFile& f) { return f.directory[DIR_COUNT]; }

uint32_t component_block(const ComponentFile& f, uint32_t k) {
    if (k == 0 || k > component_count(f)) fail(ERR_COMPONENT_NOT_IN_FILE);
    if (f.directory[entry_word(k) + 1] & ENTRY_INSERTING) fail(ERR_DATA_DAMAGED);
    return f.directory[entry_word(k)];
}

uint64_t bytes_in_use(const ComponentFile& f) {
    return high_low(f.directory[DIR_BYTES_HIGH], f.directory[DIR_BYTES_LOW]);
}

void read_component_header(const ComponentFile& f, uint32_t k, uint32_t (&header)[CF_BLOCK_WORDS]) {
    uint32_t first = component_block(f, k);
    check_run(f, first, 1);
    read_words(f, first, header, CF_BLOCK_WORDS);
    if (header[COMP_MAGIC] != MAGIC_COMPONENT || header[COMP_BLOCKS] < 2) fail(ERR_DATA_DAMAGED);
    check_run(f, first, header[COMP_BLOCKS]);
}

uint64_t component_data_length(const ComponentFile& f, uint32_t k, uint8_t (&first_block)[CF_BLOCK_BYTES]) {
    uint32_t header[CF_BLOCK_WORDS];
    read_component_header(f, k, header);
    read_bytes(f.fd, first_block, CF_BLOCK_BYTES, (uint64_t(component_block(f, k)) + 1) * CF_BLOCK_BYTES);
    uint64_t length;
    std::memcpy(&length, first_block + ARRAY_LENGTH_FIELD, sizeof length);
    if (length < SMALLEST_ARRAY_BLOCK || length % 8 != 0 ||
        length > uint64_t(header[COMP_BLOCKS] - 1) * CF_BLOCK_BYTES)
        fail(ERR_DATA_DAMAGED);
    return length;
}

void read_component_data(const ComponentFile& f, uint32_t k, uint8_t* out, uint64_t from, uint64_t length) {
    read_bytes(f.fd, out, length, (uint64_t(component_block(f, k)) + 1) * CF_BLOCK_BYTES + from);
}

void write_component(ComponentFile& f, uint32_t k, const uint8_t* data, uint64_t length, const WriteStamp& stamp) {
    uint32_t count = component_count(f);
    if (k == 0 || k > count + 1) fail(ERR_COMPONENT_NOT_IN_FILE);
    if (length >= LENGTH_LIMIT) fail(ERR_FILE_ALLOCATION_EXCEEDED);
    bool append = k == count + 1;
    uint32_t old_header[CF_BLOCK_WORDS] = {};
    if (!append) read_component_header(f, k, old_header);
    uint64_t blocks = component_run_blocks(length);
    if (blocks > UINT32_MAX) fail(ERR_FILE_ALLOCATION_EXCEEDED);
    uint64_t in_use = bytes_in_use(f) / CF_BLOCK_BYTES + f.directory[DIR_BLOCKS];
    check_allowance(f, in_use + blocks - (append ? 0 : old_header[COMP_BLOCKS]));
    if (append) size_directory(f, count + 1);
    uint32_t first = allocate_blocks(f, uint32_t(blocks));
    write_queue(f);
    uint32_t header[CF_BLOCK_WORDS] = {};
    uint64_t run_bytes = blocks * CF_BLOCK_BYTES;
    header[COMP_MAGIC] = MAGIC_COMPONENT;
    header[COMP_BLOCKS] = uint32_t(blocks);
    header[COMP_FILE] = CF_TIED_FILE;
    header[COMP_WRITTEN_AS] = header[COMP_NUMBER] = k;
    header[COMP_WRITER] = stamp.user;
    header[COMP_DATE] = stamp.date;
    header[COMP_TIME] = stamp.time;
    if (run_bytes >> 32) {
        header[COMP_BYTES_HIGH] = uint32_t(run_bytes >> 32);
        header[COMP_BYTES_LOW] = uint32_t(run_bytes);
    } else {
        header[COMP_BYTES] = uint32_t(run_bytes);
    }
    header[COMP_HOLDER] = old_header[COMP_HOLDER];
    header[COMP_HOLD_MODE] = old_header[COMP_HOLD_MODE];
    // The data first, its last partial block padded, then the header.
    uint64_t at = (uint64_t(first) + 1) * CF_BLOCK_BYTES;
    uint64_t whole = length / CF_BLOCK_BYTES * CF_BLOCK_BYTES;
    write_bytes(f.fd, data, whole, at);
    uint8_t tail[CF_BLOCK_BYTES] = {};
    std::memcpy(tail, data + whole, length - whole);
    if (length > whole || blocks - 1 > whole / CF_BLOCK_BYTES) write_bytes(f.fd, tail, CF_BLOCK_BYTES, at + whole);
    write_words(f.fd, first, header, CF_BLOCK_WORDS);
    f.file_blocks = std::max<uint64_t>(f.file_blocks, uint64_t(first) + blocks);
    // Then the directory entry that names them.
    uint32_t e = entry_word(k);
    if (!append) {
        free_blocks(f, f.directory[e], old_header[COMP_BLOCKS]);
        add_bytes(f.directory[DIR_BYTES_LOW], f.directory[DIR_BYTES_HIGH],
                  -int64_t(old_header[COMP_BLOCKS]) * CF_BLOCK_BYTES);
        add_bytes(f.files[FILES_BYTES_LOW], f.files[FILES_BYTES_HIGH], -int64_t(old_header[COMP_BLOCKS]) * CF_BLOCK_BYTES);
    }
    f.directory[e] = first;
    f.directory[e + 1] = 0;
    if (append) f.directory[DIR_COUNT] = k;
    add_bytes(f.directory[DIR_BYTES_LOW], f.directory[DIR_BYTES_HIGH], int64_t(run_bytes));
    add_bytes(f.files[FILES_BYTES_LOW], f.files[FILES_BYTES_HIGH], int64_t(run_bytes));
    f.directory[DIR_WRITE_DATE] = stamp.date;
    f.directory[DIR_WRITE_TIME] = stamp.time;
    f.directory[DIR_WRITER] = stamp.user;
    write_directory(f, e, 2);
    write_directory_head(f);
    write_file_table(f);
    write_queue(f);
}

void delete_component(ComponentFile& f, uint32_t k, bool from_front) {
    uint32_t header[CF_BLOCK_WORDS];
    read_component_header(f, k, header);
    uint32_t count = component_count(f);
    uint32_t first = f.directory[entry_word(k)];
    std::memmove(&f.directory[entry_word(k)], &f.directory[entry_word(k + 1)], uint64_t(count - k) * 8);
    f.directory[entry_word(count)] = 0;
    f.directory[entry_word(count) + 1] = 0;
    f.directory[DIR_COUNT] = count - 1;
    if (header[COMP_HOLDER] != 0 && f.directory[DIR_HELD_COUNT] > 0) --f.directory[DIR_HELD_COUNT];
    if (from_front) ++f.directory[DIR_DROPPED];
    int64_t run_bytes = int64_t(header[COMP_BLOCKS]) * CF_BLOCK_BYTES;
    add_bytes(f.directory[DIR_BYTES_LOW], f.directory[DIR_BYTES_HIGH], -run_bytes);
    add_bytes(f.files[FILES_BYTES_LOW], f.files[FILES_BYTES_HIGH], -run_bytes);
    size_directory(f, count - 1);
    write_directory(f, 0, uint32_t(f.directory.size()));
    write_file_table(f);
    free_blocks(f, first, header[COMP_BLOCKS]);
    write_queue(f);
}

void set_size_limit(ComponentFile& f, uint64_t limit) {
    f.directory[DIR_SIZE_LIMIT] = limit >> 32 ? 0 : uint32_t(limit);
    write_directory_head(f);
}

void write_directory_head(ComponentFile& f) { write_directory(f, 0, CF_BLOCK_WORDS); }

void copy_component_structure(const ComponentFile& f, int fd) {
    format_component_file(fd);
    ComponentFile to;
    load_component_file(to, fd);
    WriteStamp stamp{f.directory[DIR_OWNER], f.directory[DIR_CREATE_DATE], f.directory[DIR_CREATE_TIME]};
    create_tied_file_entry(to, stamp);
    uint32_t count = component_count(f);
    size_directory(to, count);
    std::vector<uint8_t> run;
    for (uint32_t k = 1; k <= count; ++k) {
        uint32_t header[CF_BLOCK_WORDS];
        read_component_header(f, k, header);
        uint64_t bytes = uint64_t(header[COMP_BLOCKS]) * CF_BLOCK_BYTES;
        run.resize(bytes);
        read_bytes(f.fd, run.data(), bytes, uint64_t(component_block(f, k)) * CF_BLOCK_BYTES);
        uint32_t first = allocate_blocks(to, header[COMP_BLOCKS]);
        write_bytes(fd, run.data(), bytes, uint64_t(first) * CF_BLOCK_BYTES);
        to.directory[entry_word(k)] = first;
        add_bytes(to.files[FILES_BYTES_LOW], to.files[FILES_BYTES_HIGH], int64_t(bytes));
    }
    // The source's fields but its holds and pass number.
    for (uint32_t w : {DIR_OWNER, DIR_SIZE_LIMIT, DIR_BYTES_LOW, DIR_COUNT, DIR_CREATE_DATE, DIR_CREATE_TIME,
                       DIR_WRITE_DATE, DIR_WRITE_TIME, DIR_OWNER_ACCESS, DIR_EVERYONE_ACCESS, DIR_DROPPED, DIR_WRITER,
                       DIR_BYTES_HIGH})
        to.directory[w] = f.directory[w];
    write_directory(to, 0, uint32_t(to.directory.size()));
    write_file_table(to);
    write_queue(to);
}
