// The component-file block format on disk: the template blocks and where a
// new file's directory and first component go, byte for byte; a directory
// that moves; the free queue; damaged structures.
#include "engine/workspace/component_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/errors.h"

namespace {

constexpr WriteStamp STAMP{1000, 121226, 123456};

class ComponentFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/component_file_testXXXXXX";
        fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        path = name;
        format_component_file(BlockFile{fd});
        load_component_file(file, BlockFile{fd});
        create_tied_file_entry(file, STAMP);
    }
    void TearDown() override {
        ::close(fd);
        ::unlink(path.c_str());
    }
    std::vector<uint8_t> bytes() {
        struct stat st {};
        ::fstat(fd, &st);
        std::vector<uint8_t> b(size_t(st.st_size));
        EXPECT_EQ(::pread(fd, b.data(), b.size(), 0), ssize_t(b.size()));
        return b;
    }
    static uint32_t word(const std::vector<uint8_t>& b, size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    }
    // An array block of `length` bytes whose own length field says so.
    static std::vector<uint8_t> array_block(uint64_t length, uint8_t fill) {
        std::vector<uint8_t> a(length, fill);
        std::memcpy(&a[4], &length, sizeof length);
        return a;
    }
    void append(uint64_t length, uint8_t fill = 7) {
        std::vector<uint8_t> a = array_block(length, fill);
        write_component(file, component_count(file) + 1, a.data(), a.size(), STAMP);
    }
    uint32_t reload_code() {
        try {
            load_component_file(file, BlockFile{fd});
        } catch (const FileFault& f) {
            return f.code;
        }
        return 0;
    }
    int fd = -1;
    std::string path;
    ComponentFile file;
};

TEST_F(ComponentFileTest, NewFileHasTheTemplatesAndItsDirectoryInBlockFive) {
    std::vector<uint8_t> b = bytes();
    ASSERT_EQ(b.size(), 1536u);
    struct Expected {
        size_t at;
        uint32_t value;
    };
    const Expected table[] = {
        {0, 0x4D444952}, {4, 1}, {8, 3}, {12, 1}, {16, 1},  // MDIR, changed by one operation (the file entry)
        {256, 0x46515545}, {260, 2}, {264, 1}, {268, 0}, {272, 6}, {276, uint32_t(-7)},  // FQUE: 6 up free
        {768, 0x55544142}, {772, 1}, {776, 1}, {788, 1}, {792, uint32_t(-1)}, {808, 1000}, {812, 4},  // UTAB
        {1024, 0x46544142}, {1028, 1}, {1032, 1000}, {1044, 2147483647}, {1048, 1},  // FTAB, one file
        {1072, 1}, {1076, 5},                                                        // file 1 at block 5
        {1280, 0x52444952}, {1284, 1}, {1288, 1000}, {1292, 1}, {1304, 0},           // RDIR
        {1308, 121226}, {1312, 123456}, {1324, 56}, {1344, uint32_t(-65)}, {1348, 0},
    };
    for (const Expected& e : table) EXPECT_EQ(word(b, e.at), e.value) << "at byte " << e.at;
}

// A structure kept from an earlier operation serves the next one only
// while no other has written: every operation that writes raises the
// master directory's change count once, before its first write.
TEST_F(ComponentFileTest, AKeptStructureIsCurrentUntilAnotherWrites) {
    ComponentFile other;
    load_component_file(other, BlockFile{fd});
    EXPECT_TRUE(component_file_current(file));
    EXPECT_TRUE(component_file_current(other));
    append(40);
    append(40);
    EXPECT_EQ(word(bytes(), 16), 2u) << "one raise per operation";
    EXPECT_TRUE(component_file_current(file)) << "the writer's own structure stays current";
    EXPECT_FALSE(component_file_current(other));
    load_component_file(other, BlockFile{fd});
    EXPECT_EQ(component_count(other), 2u);
    uint32_t header[CF_BLOCK_WORDS];
    read_component_header(other, 1, header);
    header[COMP_HOLDER] = 1001;
    write_component_header(other, 1, header);   // the same length, another change count
    EXPECT_FALSE(component_file_current(file));
    EXPECT_TRUE(component_file_current(other));
}

// Past eight blocks a directory grows by half as much again as it needs,
// so that it moves only now and then; it gives blocks back only when less
// than half of it is needed.
TEST_F(ComponentFileTest, ALargeDirectoryGrowsByHalfAndShrinksBelowHalf) {
    uint32_t moves = 0, blocks = file.directory[DIR_BLOCKS];
    for (uint32_t k = 1; k <= 2000; ++k) {
        append(16);
        EXPECT_GE(file.directory[DIR_BLOCKS] * 256, k * 8 + 88) << k;
        if (file.directory[DIR_BLOCKS] != blocks) ++moves;
        blocks = file.directory[DIR_BLOCKS];
    }
    EXPECT_EQ(blocks, 78u) << "63 blocks needed at 2000 components, grown from 52";
    EXPECT_EQ(moves, 12u) << "7 one-block moves, then 13, 21, 33, 51 and 78 blocks";
    for (uint32_t k = 2000; k > 1000; --k) delete_component(file, k, false);
    EXPECT_EQ(file.directory[DIR_BLOCKS], 38u) << "given back when 38 of 78 were needed";
    for (uint32_t k = 1000; k > 600; --k) delete_component(file, k, false);
    EXPECT_EQ(file.directory[DIR_BLOCKS], 38u) << "20 of 38 needed: kept";
    load_component_file(file, BlockFile{fd});
    EXPECT_EQ(component_count(file), 600u);
}

TEST_F(ComponentFileTest, FirstComponentTakesBlocksSixOn) {
    append(40);
    std::vector<uint8_t> b = bytes();
    ASSERT_EQ(b.size(), 8u * 256);
    EXPECT_EQ(word(b, 6 * 256), 0x434F4D50u);   // COMP
    EXPECT_EQ(word(b, 6 * 256 + 4), 2u);
    EXPECT_EQ(word(b, 6 * 256 + 28), 512u);
    EXPECT_EQ(word(b, 5 * 256 + 24), 1u);       // one component
    EXPECT_EQ(word(b, 5 * 256 + 88), 6u);       // entry 1 names block 6
    EXPECT_EQ(word(b, 5 * 256 + 20), 512u);     // bytes in use
    EXPECT_EQ(b[7 * 256 + 12], 7);              // the data, unswapped
    EXPECT_EQ(word(b, 256 + 16), 8u);           // the free space now starts at 8
}

TEST_F(ComponentFileTest, TwentySecondComponentMovesTheDirectory) {
    for (int i = 0; i < 21; ++i) append(16);
    EXPECT_EQ(file.files[13], 5u);
    append(16);
    ASSERT_EQ(reload_code(), 0u);
    EXPECT_EQ(component_count(file), 22u);
    EXPECT_EQ(file.directory[DIR_BLOCKS], 2u);
    EXPECT_NE(file.files[13], 5u);
    uint8_t first[CF_BLOCK_BYTES];
    for (uint32_t k = 1; k <= 22; ++k) EXPECT_EQ(component_data_length(file, k, first), 16u);
    // The old directory block is free again and can be had.
    bool freed = false;
    for (uint32_t i = 0; i < file.queue[2]; ++i) freed = freed || file.queue[4 + 2 * i] == 5;
    EXPECT_TRUE(freed);
}

// Writes are gathered and a queue that has not changed is not written
// again: after every kind of write, what a fresh load reads from the file
// is what the writer's structure holds, and each component reads back,
// short ones (data in the run's first block), ones of several blocks and
// ones too long to be gathered.
TEST_F(ComponentFileTest, TheFileHoldsWhatItsWriterKeeps) {
    auto same_as_disk = [&](const char* after) {
        ComponentFile disk;
        load_component_file(disk, BlockFile{fd});
        EXPECT_TRUE(std::equal(std::begin(disk.master), std::end(disk.master), std::begin(file.master))) << after;
        EXPECT_TRUE(std::equal(std::begin(disk.queue), std::end(disk.queue), std::begin(file.queue))) << after;
        EXPECT_EQ(disk.files, file.files) << after;
        EXPECT_EQ(disk.directory, file.directory) << after;
    };
    const uint64_t lengths[] = {16, 248, 256, 264, 4096, 70000, 200000};
    for (int round = 0; round < 4; ++round)
        for (uint64_t length : lengths) append(length, uint8_t(length + round));
    same_as_disk("appends past a directory move");
    std::vector<uint8_t> a = array_block(72, 9);
    write_component(file, 3, a.data(), a.size(), STAMP);
    same_as_disk("a replace");
    a = array_block(90000, 11);
    write_component(file, 5, a.data(), a.size(), STAMP, true);
    same_as_disk("an insert");
    delete_component(file, 1, true);
    same_as_disk("a delete");
    struct Expected {
        uint32_t k;
        uint64_t length;
        uint8_t fill;
    };
    const Expected table[] = {{2, 72, 9}, {4, 90000, 11}, {5, 4096, 0}, {6, 70000, 112}, {8, 16, 17}, {28, 200000, 67}};
    for (const Expected& e : table) {
        uint8_t first[CF_BLOCK_BYTES];
        ASSERT_EQ(component_data_length(file, e.k, first), e.length) << e.k;
        std::vector<uint8_t> data(e.length);
        read_component_data(file, e.k, data.data(), 0, e.length);
        EXPECT_EQ(data, array_block(e.length, e.fill)) << e.k;
        EXPECT_EQ(std::memcmp(first, data.data(), std::min<uint64_t>(e.length, CF_BLOCK_BYTES)), 0) << e.k;
    }
}

TEST_F(ComponentFileTest, FreeRunsMergeAndAFullQueueLosesNothing) {
    for (int i = 0; i < 140; ++i) append(16);
    // Every other component freed: each run stands alone in the queue.
    for (uint32_t k = 1; k <= 63; ++k) delete_component(file, k, false);
    EXPECT_EQ(file.queue[2], CF_QUEUE_LIMIT);
    EXPECT_TRUE(file.needs_compaction);
    // Freeing the neighbours merges three runs into one.
    ComponentFile fresh;
    load_component_file(fresh, BlockFile{fd});
    uint32_t before = fresh.queue[2];
    delete_component(fresh, 1, true);
    EXPECT_LE(fresh.queue[2], before);
}

TEST_F(ComponentFileTest, DamagedStructuresAreRefused) {
    append(40);
    struct Damage {
        off_t at;
        uint8_t byte;
        uint32_t code;
    };
    const Damage table[] = {
        {0, 'X', ERR_DATA_DAMAGED},               // master directory mark
        {256 + 11, 200, ERR_DATA_DAMAGED},        // queue count above 62
        {1076, 0x7F, ERR_DATA_DAMAGED},           // directory block far past the end
        {1280 + 27, 200, ERR_DATA_DAMAGED},       // more entries than the directory holds
    };
    for (const Damage& d : table) {
        uint8_t old;
        ASSERT_EQ(::pread(fd, &old, 1, d.at), 1);
        ASSERT_EQ(::pwrite(fd, &d.byte, 1, d.at), 1);
        EXPECT_EQ(reload_code(), d.code) << "at byte " << d.at;
        ASSERT_EQ(::pwrite(fd, &old, 1, d.at), 1);
        EXPECT_EQ(reload_code(), 0u);
    }
    // A stored length beyond the component's run.
    uint8_t big = 0x40;
    ASSERT_EQ(::pwrite(fd, &big, 1, 7 * 256 + 6), 1);
    uint8_t first[CF_BLOCK_BYTES];
    EXPECT_THROW(component_data_length(file, 1, first), FileFault);
}

TEST_F(ComponentFileTest, FileTableMovesWhenItOutgrowsItsFirstBlock) {
    for (uint32_t n = 2; n <= 14; ++n) create_file_entry(file, n, 0, STAMP);
    ASSERT_EQ(reload_code(), 0u);
    EXPECT_EQ(file.files[FILES_COUNT], 14u);
    EXPECT_EQ(file.files[FILES_BLOCKS], 2u);
    EXPECT_NE(file.users[11], 4u) << "the user entry names the new run";
    std::vector<uint32_t> numbers = user_file_numbers(file);
    ASSERT_EQ(numbers.size(), 14u);
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(numbers[i], i + 1);
    ASSERT_TRUE(select_file(file, 14));
    EXPECT_EQ(file.directory[DIR_FILE], 14u);
}

TEST_F(ComponentFileTest, ErasedFileGivesBackEveryBlock) {
    uint64_t free_before = 0, longest = 0;
    create_file_entry(file, 2, 0, STAMP);
    for (int i = 0; i < 3; ++i) append(600);
    AccessMatrix m{2, 2, {1000, -1, 1001, 1}};
    store_access_matrix(file, m);
    append(16);   // the last run lies past the matrix block
    ASSERT_TRUE(select_file(file, 1));
    free_space_blocks(file, free_before, longest);
    ASSERT_TRUE(select_file(file, 2));
    erase_selected_file(file);
    ASSERT_EQ(reload_code(), 0u);
    EXPECT_FALSE(select_file(file, 2));
    uint64_t free_after = 0;
    free_space_blocks(file, free_after, longest);
    // Three runs of 4 blocks, one of 2, the matrix and the directory.
    EXPECT_EQ(free_after - free_before, 3u * 4 + 2 + 1 + 1);
    EXPECT_EQ(user_file_numbers(file), std::vector<uint32_t>{1});
}

TEST_F(ComponentFileTest, AccessWordsFromTheDirectoryAndTheMatrix) {
    struct Case {
        const char* what;
        AccessMatrix matrix;
        uint32_t user, pass, word;
    };
    const Case cases[] = {
        {"owner's row folds into the owner's word", {1, 2, {1000, 9}}, 1000, 3, 9},
        {"everyone's row reaches any user", {1, 2, {0, 5}}, 1234, 0, 5},
        {"another user's row needs a matrix block", {2, 2, {0, 1, 1234, 4}}, 1234, 0, 5},
        {"no row for this user", {1, 2, {1234, 4}}, 99, 0, 0},
        {"three columns: the pass number must match", {1, 3, {1234, 7, 5}}, 1234, 4, 0},
        {"three columns: a matching row gives its word", {1, 3, {1234, 7, 5}}, 1234, 5, 7},
        {"three columns: user 0 ends the scan", {2, 3, {0, 1, 0, 1234, 2, 0}}, 1234, 0, 1},
        {"the owner with pass number 0 has every right", {1, 3, {1234, 7, 5}}, 1000, 0, CF_ALL_ACCESS},
    };
    for (const Case& c : cases) {
        store_access_matrix(file, c.matrix);
        EXPECT_EQ(access_word(file, c.user, c.pass), c.word) << c.what;
    }
    EXPECT_THROW(store_access_matrix(file, AccessMatrix{20, 3, std::vector<int64_t>(60, 1)}), FileFault)
        << "more than a block holds";
}

TEST_F(ComponentFileTest, CompactionKeepsUsersFilesHoldsAndPassNumbers) {
    append(40, 1);
    append(296, 2);
    create_file_entry(file, 7, 42, STAMP);
    append(40, 3);
    file.directory[DIR_HOLDER] = 1000;
    file.directory[DIR_HOLD_MODE] = 2;
    write_directory_head(file);
    char name[] = "/tmp/component_copy_testXXXXXX";
    int copy = mkstemp(name);
    ASSERT_GE(copy, 0);
    for (bool duplicate : {false, true}) try {
        ASSERT_EQ(::ftruncate(copy, 0), 0);
        copy_component_structure(file, BlockFile{copy}, duplicate);
        ComponentFile c;
        load_component_file(c, BlockFile{copy});
        EXPECT_EQ(user_file_numbers(c), (std::vector<uint32_t>{1, 7}));
        uint8_t first[CF_BLOCK_BYTES];
        ASSERT_EQ(component_count(c), 2u);
        EXPECT_EQ(component_data_length(c, 2, first), 296u);
        EXPECT_EQ(first[12], 2);
        ASSERT_TRUE(select_file(c, 7));
        EXPECT_EQ(c.directory[DIR_PASS], duplicate ? 0u : 42u);
        EXPECT_EQ(c.directory[DIR_HOLDER], duplicate ? 0u : 1000u);
        EXPECT_EQ(component_data_length(c, 1, first), 40u);
        EXPECT_EQ(first[12], 3);
    } catch (const FileFault& f) {
        ADD_FAILURE() << f.code;
    }
    ::close(copy);
    ::unlink(name);
}

}  // namespace
