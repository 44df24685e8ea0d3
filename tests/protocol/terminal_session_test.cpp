// The terminal session of a real engine on pipes: what only a live process
// shows, such as SIGINT stopping a line that never ends.
#include "terminal_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "protocol_client.h"

namespace {

using terminal::TerminalSession;

struct EndlessLine {
    const char* name;
    std::vector<const char*> definition;  // lines typed first
    const char* line;                     // the line that runs until interrupted
};

void PrintTo(const EndlessLine& c, std::ostream* os) { *os << c.name; }

class InterruptTest : public ::testing::TestWithParam<EndlessLine> {};

// The line starts (its echo is seen), SIGINT arrives, INTERRUPT is reported
// and the session goes on with the workspace.  A function it stops is
// reported as an error suspends it: its name, the line and a caret.
TEST_P(InterruptTest, SigintStopsTheLine) {
    const EndlessLine& c = GetParam();
    TerminalSession s;
    s.wait_for("CLEAR WS\n");
    s.type("KEPT←42");
    for (const char* line : c.definition) s.type(line);
    s.type(c.line);
    s.wait_for("      " + std::string(c.line) + "\n");
    s.interrupt();
    EXPECT_NE(s.wait_for("INTERRUPT\n").find("INTERRUPT"), std::string::npos);
    if (!c.definition.empty()) {
        std::string report = s.wait_for("^\n");
        EXPECT_TRUE(report.starts_with(std::string(c.line) + "[")) << report;
        size_t caret = report.find('^');
        size_t line_end = report.find('\n');
        ASSERT_NE(line_end, std::string::npos) << report;
        EXPECT_EQ(report.find('\n', line_end + 1), caret + 1) << "the caret on the line after: " << report;
    }
    s.type("KEPT");
    std::string after = s.wait_for("      KEPT\n42\n");
    EXPECT_TRUE(after.ends_with("      KEPT\n42\n")) << "the session goes on with its workspace: " << after;
    EXPECT_EQ(after.find("ERROR"), std::string::npos) << after;
    EXPECT_EQ(s.end(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, InterruptTest,
    ::testing::Values(EndlessLine{"immediate_while", {}, ":While 1 ⋄ :EndWhile"},
                      EndlessLine{"immediate_repeat", {}, ":Repeat ⋄ :EndRepeat"},
                      EndlessLine{"immediate_for", {}, ":For I :In ⍳2000000000 ⋄ :EndFor"},
                      EndlessLine{"immediate_continue", {}, ":While 1 ⋄ :Continue ⋄ :EndWhile"},
                      EndlessLine{"defined_single_line_while", {"∇F", ":While 1 ⋄ :EndWhile", "∇"}, "F"},
                      EndlessLine{"defined_while", {"∇G", ":While 1", ":EndWhile", "∇"}, "G"},
                      EndlessLine{"branch_to_own_line", {"∇H", "→1", "∇"}, "H"},
                      EndlessLine{"branch_to_earlier_line", {"∇K", "0", "→1", "∇"}, "K"},
                      EndlessLine{"branch_idiom_to_own_line", {"∇M", "→(1=1)/1", "∇"}, "M"},
                      EndlessLine{"label_and_comment_lines", {"∇N", "L:", "⍝ nothing", "→L", "∇"}, "N"},
                      EndlessLine{"scalar_pairs_and_copies", {"∇P;A;B", "L:A←1+2", "B←A", "→L", "∇"}, "P"},
                      EndlessLine{"assigned_pairs", {"∇S;A;I", "A←I←0", "L:A←A+I ⋄ I←I+1", "→L", "∇"}, "S"},
                      EndlessLine{"assigned_pair_in_for",
                                  {"∇U;R;I", "R←0", ":For I :In ⍳2000000000", "R←R+1", ":EndFor", "∇"}, "U"},
                      EndlessLine{"call_in_loop", {"∇Z←Q", "Z←1", "∇", "∇R;X", "X←Q", "→1", "∇"}, "R"}),
    [](const auto& info) { return std::string(info.param.name); });

// A primitive or an operator's loop that runs for seconds takes the
// user's first interrupt as it goes, and work that stops by itself at an
// interrupt (a delay, a display, a long read) ends its line with the
// report: SIGINT 200 ms into the line gives INTERRUPT, and the session
// goes on.  Each line's work lasts well past the 200 ms (one membership
// pass lasts about that long, so the line makes five), and each runs in a
// folder of its own, for the files it makes.
struct LongLine {
    const char* name;
    const char* setup;  // typed first, or empty
    const char* line;
};

void PrintTo(const LongLine& c, std::ostream* os) { *os << c.name; }

class LongPrimitiveTest : public ::testing::TestWithParam<LongLine> {};

TEST_P(LongPrimitiveTest, SigintStopsTheWork) {
    namespace fs = std::filesystem;
    const LongLine& c = GetParam();
    fs::path folder = fs::temp_directory_path() / ("kova_long_line_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    TerminalSession s(folder.string());
    s.wait_for("CLEAR WS\n");
    s.type(")CLEAR 400000K");
    s.wait_for("CLEAR WS\n");
    if (*c.setup) {
        s.type(c.setup);
        s.type("'set'");
        s.wait_for("\nset\n");
    }
    s.type(c.line);
    s.wait_for("      " + std::string(c.line) + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    s.interrupt();
    EXPECT_NE(s.wait_for("INTERRUPT").find("INTERRUPT"), std::string::npos);
    s.type("1+1");
    std::string after = s.wait_for("      1+1\n2\n");
    EXPECT_TRUE(after.ends_with("      1+1\n2\n")) << after;
    EXPECT_EQ(s.end(), 0);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, LongPrimitiveTest,
    ::testing::Values(LongLine{"deal", "", "X←1E7?1E7"}, LongLine{"grade", "D←?1E7⍴1E9", "X←⍋D"},
                      LongLine{"box_of_a_long_empty_matrix", "", "X←⎕BOX 1E9 0⍴0"},
                      LongLine{"catenate_scan", "", "X←,\\⍳30000"}, LongLine{"first_scan", "", "X←↑⍀⍳65536"},
                      LongLine{"match_scan", "", "X←≡\\⍳33000"}, LongLine{"union_scan", "", "X←∪⍀100000⍴⊂⍬"},
                      LongLine{"catenate_first_scan", "", "X←,⍀⍳5000"}, LongLine{"format", "Y←⍳1E7", "X←⍕Y"},
                      LongLine{"format_nested", "Y←⍳1E7", "X←⍕Y Y"},
                      LongLine{"format_by_specification", "Y←⍳1E7", "X←'I10' ⎕FMT Y"},
                      LongLine{"membership", "Y←3E7⍴1.5", "X←Y∊Y ⋄ X←Y∊Y ⋄ X←Y∊Y ⋄ X←Y∊Y ⋄ X←Y∊Y"},
                      LongLine{"native_read", "T←'long.bin' ⎕NCREATE 0 ⋄ 3E8 ⎕NRESIZE T", "X←⎕NREAD T 0 3E8 0"},
                      LongLine{"delay", "", "⎕DL 20"}, LongLine{"delay_assigned", "", "X←⎕DL 20"},
                      LongLine{"long_display", "", "645 ⎕DR 1E6⍴7"}),
    [](const auto& info) { return std::string(info.param.name); });

// A long regular-expression replacement polls for the user's attention
// after every match: SIGINT ends it with INTERRUPT and the text is kept.
TEST(TerminalStringSearch, SigintStopsALongSearch) {
    TerminalSession s;
    s.wait_for("CLEAR WS\n");
    s.type(")CLEAR 400000K");
    s.wait_for("CLEAR WS\n");
    s.type("T←100000000⍴'ab'");
    s.type("R←1 ⎕SS T 'a(?=b)' 'c'");
    s.wait_for("      R←1 ⎕SS T 'a(?=b)' 'c'\n");
    s.interrupt();
    EXPECT_NE(s.wait_for("INTERRUPT").find("INTERRUPT"), std::string::npos);
    s.type("⍴T");
    std::string after = s.wait_for("      ⍴T\n100000000\n");
    EXPECT_TRUE(after.ends_with("      ⍴T\n100000000\n")) << after;
    EXPECT_EQ(s.end(), 0);
}

// SIGINT ends a delay early and ends its line, which says INTERRUPT; the
// interrupt is spent with that line, so a function run next fails with its
// own error at its own line, not with INTERRUPT at its first one.  ⎕DL's
// result is the time waited, less than asked.
TEST(TerminalInterruptedDelay, TheInterruptEndsWithTheDelaysLine) {
    for (const char* delay : {"⎕DL 20", "X←⎕DL 20"}) {
        TerminalSession s;
        s.wait_for("CLEAR WS\n");
        for (const char* line : {"∇G", "'in G'", "1÷0", "∇"}) s.type(line);
        s.type(delay);
        s.wait_for("      " + std::string(delay) + "\n");
        s.interrupt();
        EXPECT_EQ(s.wait_for("INTERRUPT\n      " + std::string(delay) + "\n"),
                  "INTERRUPT\n      " + std::string(delay) + "\n")
            << "the report comes first, with the line";
        s.type("G");
        std::string after = s.wait_for("      ^\n");
        EXPECT_NE(after.find("      G\nin G\nDOMAIN ERROR\nG[2] 1÷0\n"), std::string::npos) << delay << ": " << after;
        EXPECT_EQ(after.find("INTERRUPT"), std::string::npos) << delay << ": " << after;
        if (delay[0] == 'X') {
            s.type("X<20");
            EXPECT_EQ(s.wait_for("1\n"), "      X<20\n1\n") << "the time waited";
        }
        EXPECT_EQ(s.end(), 0);
    }
}

// A function whose error-trap line leads on to the line that fails, again
// and again: each SIGINT stops it with INTERRUPT, the second call's too
// (called with the first suspended, whose trap is in force at the session),
// and the session's output goes on showing values.
TEST(TerminalInterruptedTrapLoop, EachSigintStopsTheLoop) {
    TerminalSession s;
    s.wait_for("CLEAR WS\n");
    s.type("⎕FX 'P N' 'L:⎕ERX 1' 'X←1÷0'");
    for (int call = 1; call <= 2; ++call) {
        s.type("⍎'P 1'");
        s.wait_for("\n1\n1\n");
        s.interrupt();
        std::string stopped = s.wait_for("INTERRUPT\n");
        EXPECT_EQ(stopped.find("\n\n"), std::string::npos) << "call " << call << ": values shown until stopped: …"
                                                    << stopped.substr(stopped.size() - std::min<size_t>(stopped.size(), 40));
        s.type("1+1");
        std::string after = s.wait_for("      1+1\n2\n");
        EXPECT_EQ(after.find("1\n1\n"), std::string::npos) << "call " << call << ": the loop has ended: " << after;
    }
    EXPECT_EQ(s.end(), 0);
}

// SIGINT in an endless method that ⎕EC or ⎕EA runs: the trap takes the
// INTERRUPT as any error, and what follows shows its output again, the
// method's lines after the trap and its result as the session's values.
TEST(TerminalInterruptUnderExecuteTrap, TheLinesAfterTheTrapShowTheirOutput) {
    struct Case {
        const char* line;
        const char* shown;
    };
    for (const Case& c : {Case{"C.Controlled", "after 0  1 1\ncontrolled\n"},
                          Case{"C.Alternate", "after 7\nalternate\n"}, Case{"'0' ⎕EA 'C.Spin'", "0\n"}}) {
        TerminalSession s;
        s.wait_for("CLEAR WS\n");
        for (const char* line :
             {"∇C {", "∇Spin", ":While 1", ":EndWhile", "∇", "∇R←Controlled", "R←⎕EC 'Spin'", "⎕←'after ',⍕2↑R",
              "R←'controlled'", "∇", "∇R←Alternate", "R←'7' ⎕EA 'Spin'", "⎕←'after ',⍕R", "R←'alternate'", "∇", "}"})
            s.type(line);
        s.type(c.line);
        s.wait_for("      " + std::string(c.line) + "\n");
        s.interrupt();
        s.type("'next'");
        std::string after = s.wait_for("      'next'\nnext\n");
        EXPECT_EQ(after, c.shown + std::string("      'next'\nnext\n")) << c.line;
        EXPECT_EQ(s.end(), 0);
    }
}

// A session named with a workspace (-loadws, or the last word) starts in
// it without CLEAR WS: the load is silent and its latent expression runs
// first.  The file is the name as given when there is one (a workspace
// saved under a path has no extension), else the name with ".aws".  One
// whose file cannot be read says so and ends with status 1.
TEST(TerminalStartWorkspace, TheSessionStartsInTheNamedWorkspace) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("kova_start_ws_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        TerminalSession s(folder.string());
        s.wait_for("CLEAR WS\n");
        for (const char* line : {"∇START", "'started with ',⍕V", "∇", "V←⍳3", "⎕LX←'START'"}) s.type(line);
        for (const char* file : {"demo.aws", "plain"}) {
            std::string save = ")SAVE '" + (folder / file).string() + "'";
            s.type(save);
            s.wait_for("      " + save + "\n");
        }
        EXPECT_EQ(s.end(), 0);
    }
    struct Case {
        std::vector<std::string> options;
        std::string file;
    };
    for (const Case& c :
         {Case{{"-loadws", "demo"}, "demo.aws"}, Case{{"-loadws", "./demo.aws"}, "demo.aws"},
          Case{{"-loadws", "plain"}, "plain"}, Case{{"-loadws", (folder / "plain").string()}, "plain"}}) {
        TerminalSession s(folder.string(), c.options);
        s.type("⍴V");
        s.type(")WSID");
        std::string shown = s.wait_for(c.file + "\n");
        EXPECT_EQ(shown, "started with 1 2 3\n      ⍴V\n3\n      )WSID\n" + (folder / c.file).string() + "\n")
            << c.options.back();
        EXPECT_EQ(s.end(), 0);
    }
    for (const char* missing : {"other", "plain.aws"}) {
        TerminalSession s(folder.string(), {"-loadws", missing});
        EXPECT_EQ(s.wait_for("\n"), std::string("Cannot load ") + missing + " - not a valid workspace file\n");
        EXPECT_EQ(s.end(), 1);
    }
    fs::remove_all(folder);
}

// Character input reads the line after the prompt already shown: the line
// holds the prompt (its characters made blanks by ⎕PR) and what is typed.
TEST(TerminalCharacterInput, ALineIsReadAfterThePromptShown) {
    TerminalSession s;
    s.wait_for("CLEAR WS\n");
    s.type("⍞←'Name: ' ⋄ X←⍞");
    s.type("Bob");
    s.type("X ⋄ ⍴X");
    EXPECT_EQ(s.wait_for("9\n"), "      ⍞←'Name: ' ⋄ X←⍞\nName: Bob\n      X ⋄ ⍴X\n      Bob\n9\n");
    s.type("⍴⍞");
    s.type("q");
    EXPECT_EQ(s.wait_for("      ⍴⍞\nq\n\n"), "      ⍴⍞\nq\n\n") << "one character is a scalar";
    EXPECT_EQ(s.end(), 0);
}

// On a fresh installation the default library is the folder "kova/ws" of
// the user's data folder (XDG_DATA_HOME), made when a workspace command
// first needs it: )LIB lists it empty, )SAVE writes there and )LIB then
// lists the workspace.
TEST(TerminalLibrary, TheDefaultLibraryIsMadeInTheUsersDataFolder) {
    namespace fs = std::filesystem;
    fs::path data = fs::temp_directory_path() / ("kova_data_" + std::to_string(::getpid()));
    fs::remove_all(data);
    const char* before = std::getenv("XDG_DATA_HOME");
    std::string kept = before ? before : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    {
        TerminalSession s;
        s.wait_for("CLEAR WS\n");
        s.type(")LIB");
        s.type(")SAVE FRESH");
        s.type(")LIB");
        std::string shown = s.wait_for("      )LIB\nFRESH\n");
        EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
        EXPECT_EQ(shown.substr(0, 31), "      )LIB\n      )SAVE FRESH\n20") << "saved, with its time stamp";
        EXPECT_EQ(s.end(), 0);
    }
    if (before)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(fs::is_regular_file(data / "kova" / "ws" / "FRESH.aws"));
    fs::remove_all(data);
}

}  // namespace
