// The entry points of native calls, found once: how many entries and
// library references a task keeps over many calls, under several names of
// one library, after failed look-ups, and when the entries are forgotten;
// and how many declarations it keeps parsed.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/objects/native_calls.h"
#include "engine/objects/native_entries.h"
#include "tests/unit/workspace_fixture.h"

namespace {

const std::string FIXTURE_LIBRARY = std::string(KOVA_TEST_FIXTURE_LIBRARY_DIR) + "/libkovanative.so";

// Whether the process has the fixture library loaded, asked without
// loading it.
bool fixture_loaded() {
    void* handle = ::dlopen(FIXTURE_LIBRARY.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

class NativeEntriesTest : public SessionTest {
protected:
    void SetUp() override {
        ::setenv("KOVA_LIBPATH", KOVA_TEST_FIXTURE_LIBRARY_DIR, 1);
        release_native_libraries();
        SessionTest::SetUp();
    }
    void TearDown() override {
        release_native_libraries();
        ::unsetenv("KOVA_LIBPATH");
        SessionTest::TearDown();
    }
    static void expect_counts(size_t entries, size_t libraries) {
        NativeEntryCounts counts = native_entry_counts();
        EXPECT_EQ(counts.entries, entries);
        EXPECT_EQ(counts.libraries, libraries);
    }
    static uint32_t marshal(const std::string& declaration) {
        RecordBuffer result;
        return marshal_native_call(declaration, nullptr, 1 << 20, result);
    }
};

// Released, the one reference kept is the library's last: many calls took
// no more.
TEST_F(NativeEntriesTest, ManyCallsKeepOneEntryAndOneReference) {
    EXPECT_EQ(last_output({"⎕NA '↓U4 kovanative|EchoUnsigned U4'", "+/EchoUnsigned¨⍳1000"}), "500500\n");
    expect_counts(1, 1);
    EXPECT_TRUE(fixture_loaded());
    release_native_libraries();
    expect_counts(0, 0);
    EXPECT_FALSE(fixture_loaded());
}

TEST_F(NativeEntriesTest, OneLibraryUnderTwoNamesAndFoundAgainKeepsOneReference) {
    std::vector<std::string> define = {"⎕NA '↓I4 kovanative|Answer'", "'Sum' ⎕NA '↓I4 libkovanative.so|AddPair I4 I4'"};
    run(define);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(last_output({"Answer,Sum 2 3"}), "42 5\n");
        expect_counts(2, 1);
        // A declaration makes the calls look their libraries up again; the
        // library stays loaded meanwhile.
        run(define);
        expect_counts(0, 1);
        EXPECT_TRUE(fixture_loaded());
    }
    release_native_libraries();
    EXPECT_FALSE(fixture_loaded());
}

TEST_F(NativeEntriesTest, FailedLookUpsKeepNothingAndGiveTheSameErrorAgain) {
    struct Case {
        const char* declaration;
        uint32_t error;
    };
    const Case cases[] = {{"I4 nolibrary|Answer", ERR_LOGICAL_UNIT_NOT_FOUND},
                          {"I4 kovanative|Missing", ERR_COMPONENT_NOT_IN_FILE}};
    for (const Case& c : cases) {
        EXPECT_EQ(marshal(c.declaration), c.error) << c.declaration;
        EXPECT_EQ(marshal(c.declaration), c.error) << c.declaration;
        expect_counts(0, 0);
        // A library opened only for an entry it lacks is closed again.
        EXPECT_FALSE(fixture_loaded()) << c.declaration;
    }
    EXPECT_EQ(marshal("I4 kovanative|Answer"), 0u);
    EXPECT_EQ(marshal("I4 kovanative|Missing"), uint32_t(ERR_COMPONENT_NOT_IN_FILE));
    expect_counts(1, 1);
    release_native_libraries();
    EXPECT_FALSE(fixture_loaded());
}

// A call keeps the library it found while the folders change; a
// declaration, a clear or a load makes the next call search the folders
// then configured.
TEST_F(NativeEntriesTest, ForgottenEntriesFollowTheConfiguredFolders) {
    EXPECT_EQ(last_output({"⎕NA '↓I4 kovanative|Answer'", "Answer"}), "42\n");
    ::setenv("KOVA_LIBPATH", "/nonexistent-library-folder", 1);
    EXPECT_EQ(last_output({"Answer"}), "42\n");
    EXPECT_EQ(last_output({"⎕NA '↓I4 kovanative|Answer'", "Answer"}).substr(0, 23), "LOGICAL UNIT NOT FOUND\n");
    expect_counts(0, 1);
    ::setenv("KOVA_LIBPATH", KOVA_TEST_FIXTURE_LIBRARY_DIR, 1);
    EXPECT_EQ(last_output({"Answer"}), "42\n");
    expect_counts(1, 1);
    play_line(")CLEAR");
    expect_counts(0, 1);
}

// Declarations are kept parsed by their text, never more than the limit:
// texts past it, and those that made room for them, call their entry as
// the first time; a text that does not parse is not kept.
TEST_F(NativeEntriesTest, KeptDeclarationsStayWithinTheLimit) {
    auto answer = [](size_t blanks) {
        RecordBuffer result;
        int64_t value = 0;
        if (marshal_native_call("I4 kovanative|Answer" + std::string(blanks, ' '), nullptr, 1 << 20, result) == 0)
            std::memcpy(&value, record_data(result.bytes()), 8);
        return value;
    };
    for (size_t k = 0; k < 2 * NATIVE_PREPARED_CALL_LIMIT + 1; ++k) {
        ASSERT_EQ(answer(k), 42) << k;
        ASSERT_LE(prepared_call_count(), NATIVE_PREPARED_CALL_LIMIT) << k;
    }
    EXPECT_EQ(answer(0), 42);
    size_t kept = prepared_call_count();
    EXPECT_EQ(marshal("I4 kovanative|Answer Q4"), uint32_t(ERR_DEFN));
    EXPECT_EQ(prepared_call_count(), kept);
    expect_counts(1, 1);
}

}  // namespace
