// Calls into a library on the front end's machine (⎕NA declarations marked
// ↑) from a real engine over TCP: the front end loads the fixture library,
// makes the call and hands the result back, and refuses the call to an
// engine it did not start unless the user allows it.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

class LibraryCallSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The front end seeks the libraries named by calls in the configured
        // folders: here the fixtures'.
        ::setenv("KOVA_LIBPATH", KOVA_TEST_FIXTURE_LIBRARY_DIR, 1);
    }
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
        // The engine was not started here: it is served because the user
        // allows engines of other hosts their requests.
        Prefs.values.allow_remote_host_access = 1;
    }
    void TearDown() override { Prefs.values.allow_remote_host_access = 0; }
    bool WaitForPrompt() { return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS); }

    // Types a line and answers the lines the session shows after it.
    std::vector<std::string> Run(const std::string& line) {
        MRichEdit* text = session.window->Contents;
        int typed = text->GetLineCount() - 1;
        session.Type(line);
        EXPECT_TRUE(WaitForPrompt()) << line;
        std::vector<std::string> shown;
        for (int i = typed + 1; i < text->GetLineCount() - 1; ++i) shown.push_back(text->GetLine(i, 200).toStdString());
        return shown;
    }

    EngineWindow session;
};

using Lines = std::vector<std::string>;

}  // namespace

// Integer, float and pointer arguments, a text returned by pointer, a text
// changed in place, output arguments of two types gathered with the result
// into one nested value, and a structure filled by the call.
TEST_F(LibraryCallSession, CallsAreMadeByTheFrontEnd) {
    ASSERT_FALSE(session.task->OwnEngine());
    struct Case {
        const char* line;
        Lines shown;
    } cases[] = {
        {"'Add' ⎕NA '↑I4 kovanative|AddPair I4 I4'", {}},
        {"Add 2 3", {"5"}},
        {"Add ¯7 2", {"¯5"}},
        {"⎕NA '↑D8 kovanative|Scale D8 F4'", {}},
        {"Scale 1.5 2", {"3"}},
        {"⎕NA '↑>C[*] kovanative|Greeting'", {}},
        {"Greeting", {"Hello"}},
        {"⎕NA '↑kovanative|Upper =C[8]'", {}},
        {"Upper 'abc'", {"ABC"}},
        {"⎕NA '↑I4 kovanative|Split I4 >I4[2] >D8[1]'", {}},
        {"Split 7", {"70  3 1  3.5"}},
        {"⎕NA '↑kovanative|MixedMake >{I1 I4 D8}'", {}},
        {"MixedMake 0", {"7  70000  2.5"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.shown) << c.line;
}

// A library that does not load, an entry the library lacks, a declaration
// that does not parse and an argument of the wrong kind give their errors,
// and the session goes on.
TEST_F(LibraryCallSession, FailuresGiveTheirErrors) {
    struct Case {
        const char* line;
        Lines shown;
    } cases[] = {
        {"⎕NA '↑I4 nolibrary|Answer'", {}},
        {"Answer", {"LOGICAL UNIT NOT FOUND", "      Answer", "      ^"}},
        {"⎕NA '↑I4 kovanative|Missing'", {}},
        {"Missing", {"COMPONENT NOT IN FILE", "      Missing", "      ^"}},
        {"⎕NA '↑I4 kovanative|AddPair I4 Q9'", {}},
        {"AddPair 1 2", {"DEFN ERROR", "      AddPair 1 2", "      ^"}},
        {"⎕NA '↑I4 kovanative|AddPair I4 I4'", {}},
        {"AddPair 'ab'", {"DOMAIN ERROR", "      AddPair 'ab'", "      ^"}},
        {"AddPair 40 2", {"42"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.shown) << c.line;
}

// An engine of another host, which the user has not allowed, is refused
// the call: the engine reports it, nothing is called, and the same call
// goes through once the user allows it.
TEST_F(LibraryCallSession, AnEngineNotAllowedIsRefused) {
    EXPECT_EQ(Run("⎕NA '↑I4 kovanative|Tally'"), Lines{});
    Prefs.values.allow_remote_host_access = 0;
    EXPECT_EQ(Run("Tally"), (Lines{"NONCE ERROR", "      Tally", "      ^"}));
    Prefs.values.allow_remote_host_access = 1;
    Lines first = Run("Tally");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Run("Tally"), Lines{std::to_string(std::stoi(first[0]) + 1)}) << "the refused call counted nothing";
}
