// Component files shared by real engine processes: a process killed in the
// middle of appending leaves a file that opens with every earlier
// component, ⎕FHOLD waits for another process's hold and a hold ends when
// its session asks for a line, changes made through another tie are seen
// by the next operation, and holds recorded in a library container are
// reported to another user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "terminal_session.h"

namespace {

using terminal::TerminalSession;

constexpr const char* SESSION_LIBRARY = "*library10: .";
constexpr auto SIZE_WAIT = std::chrono::seconds(120);

class ComponentSharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kova_sharing_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A session in the test's folder, its library 0, as user `user`.
    std::unique_ptr<TerminalSession> session(int user = 1000) {
        auto s = std::make_unique<TerminalSession>(
            folder, std::vector<std::string>{"-xrm", SESSION_LIBRARY, "-xrm", "*id: " + std::to_string(user)});
        s->wait_for("CLEAR WS\n");
        return s;
    }
    // Types a line and returns the first line it prints.
    static std::string answer(TerminalSession& s, const std::string& line) {
        s.type(line);
        s.wait_for("      " + line + "\n");
        return s.wait_for("\n");
    }
    uint64_t file_size(const std::string& name) {
        struct stat st {};
        return ::stat((folder + "/" + name).c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    }

    std::string folder;
};

// Components of 800 KB are appended until the file passes 8 MB; the
// process is then killed at whatever point of an append it stands.  A new
// process ties the file and finds every component it names whole: at
// least nine, since the tenth may be the one cut off.
TEST_F(ComponentSharingTest, AKilledAppendLeavesEveryEarlierComponent) {
    auto writer = session();
    writer->type("Z←'big' ⎕FCREATE 1");
    writer->type("I←0 ⋄ :While 1 ⋄ I←I+1 ⋄ Z←(I,100000⍴I) ⎕FAPPEND 1 ⋄ :EndWhile");
    writer->wait_for("⋄ :EndWhile\n");
    auto deadline = std::chrono::steady_clock::now() + SIZE_WAIT;
    while (file_size("big.aqf") < 8000000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(file_size("big.aqf"), 8000000u);
    writer->kill();

    auto reader = session();
    EXPECT_EQ(answer(*reader, "Z←'big' ⎕FTIE 1 ⋄ N←¯1+2⊃⎕FSIZE 1 ⋄ 8<N"), "1\n");
    reader->type("∇Z←WHOLE N");
    reader->type("Z←1 ⋄ :For I :In ⍳N ⋄ Z←Z∧(⎕FREAD 1 I)≡I,100000⍴I ⋄ :EndFor");
    reader->type("∇");
    EXPECT_EQ(answer(*reader, "WHOLE N"), "1\n");
    EXPECT_EQ(reader->end(), 0);
}

// A waits in a loop while it holds the file; B's ⎕FHOLD waits until A lets
// go, so the log shows A's release before B's hold.  A hold taken on a
// line of its own ends when the session asks for the next line.
TEST_F(ComponentSharingTest, HoldWaitsForAnotherProcess) {
    auto a = session();
    auto b = session();
    EXPECT_EQ(answer(*a, "Z←'h' ⎕FCREATE 1 ⋄ Z←'log' ⎕FCREATE 2 ⋄ Z←⎕FUNTIE 1 2 ⋄ Z←'h' ⎕FSTIE 1 ⋄ Z←'log' ⎕FSTIE 2 ⋄ 'made'"),
              "made\n");
    EXPECT_EQ(answer(*b, "Z←'h' ⎕FSTIE 1 ⋄ Z←'log' ⎕FSTIE 2 ⋄ 'tied'"), "tied\n");
    // A hold taken on a line of its own is gone at the next prompt.
    EXPECT_EQ(answer(*a, "Z←⎕FHOLD 1 ⋄ 'held alone'"), "held alone\n");
    EXPECT_EQ(answer(*b, "Z←⎕FHOLD 1 ⋄ Z←⎕FHOLD ⍬ ⋄ 'B got it'"), "B got it\n");

    a->type("Z←⎕FHOLD 1 ⋄ Z←'A holds' ⎕FAPPEND 2 ⋄ ⎕←'HELD' ⋄ :While 3>1↑⍴⎕FLIB '' ⋄ :EndWhile ⋄ Z←'A releases' ⎕FAPPEND 2 ⋄ Z←⎕FHOLD ⍬");
    a->wait_for("HELD\n");
    b->type("⎕←'TRYING' ⋄ Z←⎕FHOLD 1 ⋄ Z←'B holds' ⎕FAPPEND 2 ⋄ Z←⎕FHOLD ⍬ ⋄ 'B done'");
    b->wait_for("TRYING\n");
    std::ofstream(folder + "/go.aqf").close();
    EXPECT_TRUE(b->wait_for("B done\n").ends_with("B done\n"));
    EXPECT_EQ(answer(*a, "(⎕FREAD¨2,¨⍳3)≡'A holds' 'A releases' 'B holds'"), "1\n");
    EXPECT_EQ(a->end(), 0);
    EXPECT_EQ(b->end(), 0);
}

// Each process keeps the file's structure between its operations and
// loads it again only when another tie changed the file: appends, a drop
// and a replace made by B (or through another tie number of A) between
// two of A's operations are all seen by A, whose directory has grown past
// its first blocks.
TEST_F(ComponentSharingTest, ChangesOfAnotherTieBetweenTwoOperationsAreSeen) {
    auto a = session();
    auto b = session();
    EXPECT_EQ(answer(*a, "Z←'shared' ⎕FCREATE 1 ⋄ Z←⎕FUNTIE 1 ⋄ Z←'shared' ⎕FSTIE 1 ⋄ 'made'"), "made\n");
    EXPECT_EQ(answer(*b, "Z←'shared' ⎕FSTIE 1 ⋄ 'tied'"), "tied\n");
    EXPECT_EQ(answer(*a, ":For I :In ⍳300 ⋄ Z←I ⎕FAPPEND 1 ⋄ :EndFor ⋄ 2↑⎕FSIZE 1"), "1 301\n");
    const struct {
        TerminalSession* who;
        const char* line;
        const char* answer;
    } steps[] = {
        {b.get(), "'B' ⎕FAPPEND 1", "301\n"},
        {a.get(), "'A' ⎕FAPPEND 1", "302\n"},
        {b.get(), "(⎕FREAD¨1,¨300 301 302)≡300 'B' 'A'", "1\n"},
        {b.get(), "Z←⎕FDROP 1 10 ⋄ Z←'C' ⎕FREPLACE 1 301 ⋄ 2↑⎕FSIZE 1", "11 303\n"},
        {a.get(), "(⎕FREAD¨1,¨11 301 302)≡11 'C' 'A'", "1\n"},
        {a.get(), "Z←'shared' ⎕FSTIE 2 ⋄ 'T' ⎕FAPPEND 2", "303\n"},
        {a.get(), "'A2' ⎕FAPPEND 1", "304\n"},
        {b.get(), "(⎕FREAD¨1,¨11,300+⍳4)≡11 'C' 'A' 'T' 'A2'", "1\n"},
        {a.get(), "(⎕FREAD¨1,¨11+⍳289)≡11+⍳289", "1\n"},
    };
    for (const auto& s : steps) EXPECT_EQ(answer(*s.who, s.line), s.answer) << s.line;
    EXPECT_EQ(a->end(), 0);
    EXPECT_EQ(b->end(), 0);
}

// User 1000 holds a component of a file in the library's container that
// everyone may use; user 1001 is told it is held (0), may read it while
// the hold's mode is 1 and not while it is 2, and gets it once released.
TEST_F(ComponentSharingTest, ContainerHoldsAreReportedToAnotherUser) {
    auto owner = session(1000);
    auto other = session(1001);
    EXPECT_EQ(answer(*owner, "Z←'one' ⍈ 1 0 ⋄ Z←(1 2⍴0 ¯1) ⍈ ¯1 0 ⋄ 1 ⍐ 1 1"), "1\n");
    struct Step {
        TerminalSession* who;
        const char* line;
        const char* answer;
    };
    const Step steps[] = {
        {other.get(), "1 ⍐ 1 1 1000", "0\n"},
        {other.get(), "⍇ 1 1 1000", "one\n"},
        {other.get(), "⍗ 1 0 1000", "0\n"},
        {owner.get(), "2 ⍐ 1 1", "1\n"},
        {other.get(), "⍇ 1 1 1000", "FILE OR COMPONENT HELD\n"},
        {other.get(), "7 ⍇ 1 1 1000", "1 1000 2\n"},
        {owner.get(), "0 ⍐ 1 1", "1\n"},
        {other.get(), "1 ⍐ 1 1 1000", "1\n"},
        {other.get(), "7 ⍇ 1 1 1000", "1 1001 1\n"},
        {owner.get(), "1 ⍐ 1 1", "0\n"},
    };
    for (const Step& s : steps) EXPECT_EQ(answer(*s.who, s.line), s.answer) << s.line;
    EXPECT_EQ(owner->end(), 0);
    EXPECT_EQ(other->end(), 0);
}

}  // namespace
