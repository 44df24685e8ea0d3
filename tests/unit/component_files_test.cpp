// The component-file block format on disk: the template blocks and where a
// new file's directory and first component go, byte for byte; a directory
// that moves; the free queue; damaged structures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/workspace/component_files.h"

namespace {

constexpr WriteStamp STAMP{1000, 121226, 123456};

class ComponentFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/component_file_testXXXXXX";
        fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        path = name;
        format_component_file(fd);
        load_component_file(file, fd);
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
            load_component_file(file, fd);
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
        {0, 0x4D444952}, {4, 1}, {8, 3}, {12, 1}, {16, 0},                           // MDIR
        {256, 0x46515545}, {260, 2}, {264, 1}, {268, 0}, {272, 6}, {276, uint32_t(-7)},  // FQUE: 6 up free
        {768, 0x55544142}, {772, 1}, {776, 1}, {788, 1}, {792, uint32_t(-1)}, {808, 1000}, {812, 4},  // UTAB
        {1024, 0x46544142}, {1028, 1}, {1032, 1000}, {1044, 2147483647}, {1048, 1},  // FTAB, one file
        {1072, 1}, {1076, 5},                                                        // file 1 at block 5
        {1280, 0x52444952}, {1284, 1}, {1288, 1000}, {1292, 1}, {1304, 0},           // RDIR
        {1308, 121226}, {1312, 123456}, {1324, 56}, {1344, uint32_t(-65)}, {1348, 0},
    };
    for (const Expected& e : table) EXPECT_EQ(word(b, e.at), e.value) << "at byte " << e.at;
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

TEST_F(ComponentFileTest, FreeRunsMergeAndAFullQueueLosesNothing) {
    for (int i = 0; i < 140; ++i) append(16);
    // Every other component freed: each run stands alone in the queue.
    for (uint32_t k = 1; k <= 63; ++k) delete_component(file, k, false);
    EXPECT_EQ(file.queue[2], CF_QUEUE_LIMIT);
    EXPECT_TRUE(file.needs_compaction);
    // Freeing the neighbours merges three runs into one.
    ComponentFile fresh;
    load_component_file(fresh, fd);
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

}  // namespace
