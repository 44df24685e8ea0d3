// The component functions over a file whose bytes changed behind them: each
// component's header keeps a check of its array, which a read verifies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/workspace/component_files.h"
#include "engine/workspace/file_ties.h"
#include "workspace_fixture.h"

namespace {

namespace fs = std::filesystem;

class ComponentChecksTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        alloc_file_tables();
        for (ComponentTieEntry& e : component_tie_table()->entries) e = ComponentTieEntry{};
        char pattern[] = "/tmp/kova-components-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        fs::remove_all(folder);
        SessionTest::TearDown();
    }
    std::string lines(const std::vector<std::string>& typed) {
        std::string text;
        for (const std::string& line : typed) text += play_line(line);
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }
    // Changes `count` bytes at `at` of the file by XOR with `mask`.
    void change(const fs::path& file, off_t at, size_t count, uint8_t mask) {
        int fd = ::open(file.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        for (size_t i = 0; i < count; ++i) {
            uint8_t b = 0;
            ASSERT_EQ(::pread(fd, &b, 1, at + off_t(i)), 1);
            b ^= mask;
            ASSERT_EQ(::pwrite(fd, &b, 1, at + off_t(i)), 1);
        }
        ::close(fd);
    }
    fs::path folder;
};

// The first component of a new file has its header in block 6 and its
// array from block 7.  A changed byte of the array or of the check is
// DATA DAMAGED; the other component still reads; a header without the
// check's mark (a component written before there was one) reads unchecked.
TEST_F(ComponentChecksTest, AChangedByteOfAComponentIsDataDamaged) {
    constexpr off_t HEADER = 6 * CF_BLOCK_BYTES;
    constexpr off_t ARRAY = HEADER + CF_BLOCK_BYTES;
    struct Change {
        const char* what;
        off_t at;
        size_t count;
        uint8_t mask;
        const char* first;
    };
    const Change changes[] = {
        {"an element", ARRAY + 64, 1, 0x01, "DATA DAMAGED"},
        {"the array's own header", ARRAY + 1, 1, 0x40, "DATA DAMAGED"},
        {"the check", HEADER + 4 * COMP_CHECK + 3, 1, 0x01, "DATA DAMAGED"},
        {"no mark", HEADER + 4 * COMP_CHECK_MARK, 4, 0xFF, "1 2 3 4 5 6 7 8 9 10"},
    };
    for (const Change& c : changes) {
        fs::path file = folder / "book";
        fs::remove(file);
        lines({"'" + file.string() + "' ⎕FCREATE 1", "(⍳10) ⎕FAPPEND 1", "'abc' (2 2⍴⍳4) ⎕FAPPEND 1", "⎕FUNTIE 1"});
        change(file, c.at, c.count, c.mask);
        std::string text = lines({"'" + file.string() + "' ⎕FTIE 1", "⎕FREAD 1 1", "⎕FREAD 1 2", "⎕FUNTIE 1"});
        EXPECT_NE(text.find(std::string(c.first) + "\n"), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find("abc   1 2\n"), std::string::npos) << c.what << "\n" << text;
    }
}

}  // namespace
