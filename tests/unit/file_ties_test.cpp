// File ties: tie numbers, the file errors' event types, component-file time
// stamps and full path names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/runtime/errors.h"
#include "engine/server/remote_files.h"
#include "engine/workspace/file_ties.h"
#include "workspace_fixture.h"

namespace {

// Checks the tie tables, file error reporting, time stamp arithmetic and path building by calling
// the engine's functions directly. The fixture allocates the file tables and then empties their
// entries, so each fixture test plants just the ties it needs. Names go in as APL character codes
// and paths come back as UTF-8, which the two helpers hide. Expected paths start from the engine's
// own library folder, so no directory is fixed here.
class FileTiesTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        alloc_file_tables();
        for (NativeTieEntry& e : native_tie_table()->entries) e = NativeTieEntry{};
        for (ComponentTieEntry& e : component_tie_table()->entries) e = ComponentTieEntry{};
    }
    std::string path_of(const std::string& name, bool component) {
        std::vector<uint8_t> apl = utf8_to_apl(name);
        std::string path;
        EXPECT_TRUE(component ? make_component_file_name(apl.data(), apl.size(), path)
                              : make_full_path_name(apl.data(), apl.size(), path));
        return path;
    }
    std::string folder(int64_t library) {
        std::vector<uint8_t> f = library_folder(library);
        return apl_to_utf8(f.data(), f.size());
    }
};

TEST_F(FileTiesTest, NewTieNumbersFollowTheLargest) {
    EXPECT_EQ(next_free_native_tie(), 1);
    EXPECT_EQ(next_free_component_tie(), 1);
    // The next number is the largest plus one, not the lowest gap: with 3 and 7 in use it is 8,
    // although 1 is free. A lookup answers the entry's index, here 9.
    native_tie_table()->entries[5].tie = 3;
    native_tie_table()->entries[9].tie = 7;
    EXPECT_EQ(next_free_native_tie(), 8);
    EXPECT_EQ(find_native_tie(7), 9);
    EXPECT_EQ(next_free_component_tie(), 1) << "the tables are separate";
    EXPECT_EQ(find_native_tie(0), -1);
    EXPECT_EQ(native_tie_table()->last_error, NATIVE_ERROR_TEXT);
    EXPECT_STREQ(native_tie_table()->message, "Invalid tie number");
    EXPECT_EQ(find_component_tie(0), -1);
}

TEST_F(FileTiesTest, FileErrorsCarryTheirEventTypes) {
    struct Case {
        uint32_t code;
        uint16_t event_class, event_subclass;
    };
    // Code 4 shows that the event class depends on the code: it gives 1 3, while the others fall
    // in class 6.
    for (const Case& c : {Case{36, 6, 1}, Case{40, 6, 2}, Case{72, 6, 10}, Case{88, 6, 14}, Case{4, 1, 3}}) {
        EXPECT_EQ(error_code_of([&] { signal_file_error(c.code, ws); }), c.code);
        EXPECT_EQ(ws->event_class, c.event_class) << c.code;
        EXPECT_EQ(ws->event_subclass, c.event_subclass) << c.code;
    }
}

TEST_F(FileTiesTest, FileIoErrorShowsTheComponentFileText) {
    ComponentTieTable& t = *component_tie_table();
    t.text_set = 1;
    std::strcpy(t.message, "disk went away\r\n");
    session_text();
    task.output.clear();
    EXPECT_EQ(error_code_of([&] { signal_file_error(ERR_FILE_IO, ws); }), uint32_t(ERR_FILE_IO));
    EXPECT_EQ(session_text().rfind("disk went away\r", 0), 0u) << session_text();
    // SetUp resets only the entries, so the flag is put back by hand.
    t.text_set = 0;
}

TEST(FileTimeStampTest, SecondsSinceTheYear2000) {
    struct Case {
        uint32_t date, time;
        int64_t seconds;
    };
    // Dates read as month, day, two-digit year and times as hour, minute, second: 10203 is
    // 1:02:03, so 3600 + 120 + 3 = 3723.
    const Case cases[] = {
        {10100, 0, 0},
        {10100, 10203, 3723},
        {30100, 0, 60 * 86400},         // 2000 is a leap year
        {10101, 0, 366 * 86400},
        {30104, 0, (4 * 365 + 1 + 59 + 1) * 86400},
        {121126, 140509, ((26 * 365 + 7 + 334 + 10) * 24 + 14) * 3600 + 5 * 60 + 9},
    };
    for (const Case& c : cases) EXPECT_EQ(time_stamp_seconds(c.date, c.time), c.seconds) << c.date << " " << c.time;
    uint32_t v = 125;
    // The quotient replaces the first argument and the remainder is returned: 125 = 2 × 60 + 5.
    EXPECT_EQ(divide_with_remainder(v, 60), 5u);
    EXPECT_EQ(v, 2u);
}

TEST_F(FileTiesTest, FullPathNames) {
    EXPECT_EQ(path_of("MYFILE", true), folder(0) + "MYFILE.aqf");
    EXPECT_EQ(path_of("3 MYFILE", true), folder(3) + "MYFILE.aqf");
    EXPECT_EQ(path_of("/data/MY.DAT", true), "/data/MY.DAT");
    EXPECT_EQ(path_of("NOTES.TXT", false), folder(0) + "NOTES.TXT");
    // Digits with no name after them are a file name, not a library number.
    EXPECT_EQ(path_of("12", false), folder(0) + "12");
    std::string path;
    std::vector<uint8_t> long_name(FULL_PATH_LIMIT + 1, utf8_to_apl("A")[0]);
    EXPECT_FALSE(make_full_path_name(long_name.data(), long_name.size(), path));
}

}  // namespace
