// Defined-function calls and the state indicator: sessions that define and
// call functions (a scripted task echoing each line as a terminal would),
// and the frames, localisation records and shadow chain they leave.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/function_record.h"
#include "engine/core/immediate.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

// Checks function calls from two sides: by the text a typed session prints, and by the state it
// leaves in the workspace. The table-driven cases feed lines to the session and compare only what
// the last one shows. The later tests stop a function part way, usually with 1÷0, so that its
// frame is still on the stack and can be read through the helpers here. They then call
// clear_state_indicator and check that names, use counts and stack are as before, with
// check_symbol_table returning 0 for a consistent workspace. The last tests push frames and
// localise names by hand, without a session call.
class CallsTest : public SessionTest {
protected:
    // The default is 8,388,608, which is 32 times what SmallWorkspaceCallsTest passes. The 10001
    // nested calls of the deep recursion test must fit in it.
    explicit CallsTest(uint64_t size = 8 << 20) : SessionTest(size) {}

    // This is a reference to the entry itself, so a test can also write through it, as the use
    // limit test does with use_count.
    SymbolEntry& entry(const std::string& name) { return symbol_at(ws, symbol(name)); }
    // Takes a block's workspace offset and reads the first eight data bytes as a signed integer.
    // Neither the element type nor the length is checked, so pass only a non-empty integer array.
    int64_t int_value(uint64_t b) { return ws_load<int64_t>(ws, b + array_data_offset(ws, b)); }

    // Follows the frames from the newest to the oldest. Offset 0 ends the chain, so an empty state
    // indicator gives 0.
    unsigned si_depth() {
        unsigned n = 0;
        for (uint64_t f = newest_si_frame(ws); f != 0; f = older_si_frame(f, ws)) ++n;
        return n;
    }
};

// ------------------------------------------------------------ sessions

struct SessionCase {
    // Appears in failure messages and, cut down by case_name, in the test's name.
    const char* what;
    // Run in order in one session. What the lines before the last one print, errors included, is
    // not compared.
    std::vector<std::string> lines;
    std::string shown;  // output of the last line
};

// Test names show the case, not its bytes.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.what; }

class CallSessionTest : public CallsTest, public ::testing::WithParamInterface<SessionCase> {};

// GoogleTest wants parameter names that are unique and made only of letters, digits and
// underscores. Other characters are dropped and the index is added, since two descriptions could
// shrink to the same text: "caller's names are restored", at index 5, becomes
// callersnamesarerestored_5.
std::string case_name(const ::testing::TestParamInfo<SessionCase>& info) {
    std::string name;
    // The descriptions hold UTF-8 such as ⎕, whose bytes may be negative as plain char.
    // std::isalnum is undefined for those, hence the cast to unsigned char.
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name + "_" + std::to_string(info.index);
}

TEST_P(CallSessionTest, LastLineShows) {
    const SessionCase& c = GetParam();
    EXPECT_EQ(last_output(c.lines), c.shown) << c.what;
}

const std::vector<std::string> PLUS = {"∇R←A PLUS B", "R←A+B", "∇"};
// The header names no result. The body's line shows X itself, so a call prints 4 and then has no
// value to hand on.
const std::vector<std::string> NO_RESULT = {"∇NORESULT X", "X", "∇"};
// The header names R but no line sets it. The call prints X+1 and returns without a value: quiet
// when it stands alone, a VALUE ERROR when its value is needed.
const std::vector<std::string> UNSET_RESULT = {"∇R←UNSET X", "X+1", "∇"};

// The lines are taken by value, so the shared definitions stay unchanged and each case appends to
// its own copy.
std::vector<std::string> with(std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallSessionTest,
    ::testing::Values(
        SessionCase{"dyadic call", with(PLUS, {"2 PLUS 3"}), "5\n"},
        SessionCase{"result used further", with(PLUS, {"10×2 PLUS 3"}), "50\n"},
        SessionCase{"nested calls", with(PLUS, {"1 PLUS 2 PLUS 3"}), "6\n"},
        SessionCase{"named arguments are copied", with(PLUS, {"A←1 2", "A PLUS A PLUS A"}), "3 6\n"},
        SessionCase{"assigned result not shown", with(PLUS, {"C←2 PLUS 3"}), ""},
        SessionCase{"caller's names are restored", with(PLUS, {"A←7", "B←2 PLUS 3", "A B"}), "7 5\n"},
        SessionCase{"no result: nothing shown", with(NO_RESULT, {"NORESULT 4"}), "4\n"},
        SessionCase{"no result as argument", with(NO_RESULT, {"1+NORESULT 4"}),
                    "4\nVALUE ERROR\n      1+NORESULT 4\n       ^\n"},
        SessionCase{"result never set: nothing shown", with(UNSET_RESULT, {"UNSET 4"}), "5\n"},
        SessionCase{"result never set as argument", with(UNSET_RESULT, {"2×UNSET 4"}),
                    "5\nVALUE ERROR\n      2×UNSET 4\n       ^\n"},
        SessionCase{"niladic with result", {"∇R←TEN", "R←10", "∇", "1+TEN"}, "11\n"},
        SessionCase{"niladic without result", {"∇SAY", "'HI'", "∇", "SAY"}, "HI\n"},
        SessionCase{"niladic without result as value", {"∇SAY", "'HI'", "∇", "1+SAY"},
                    "HI\nVALUE ERROR\n      1+SAY\n       ^\n"},
        SessionCase{"monadic call of a dyadic function", with(PLUS, {"PLUS 3"}),
                    "VALUE ERROR\nPLUS[1] R←A+B\n          ^\n"},
        SessionCase{"dyadic call of a monadic function", with(NO_RESULT, {"1 NORESULT 2"}),
                    "VALENCE ERROR\n      1 NORESULT 2\n        ^\n"},
        SessionCase{"local ⎕IO restored", {"∇R←F X;⎕IO", "⎕IO←0", "R←⎕IO", "∇", "(F 0) ⎕IO"}, "0 1\n"},
        SessionCase{"local variable restored", {"∇F;X", "X←2", "∇", "X←1", "F", "X"}, "1\n"},
        SessionCase{"local name without value", {"∇R←F;X", "R←X", "∇", "X←1", "F"},
                    "VALUE ERROR\nF[1] R←X\n       ^\n"},
        SessionCase{"lines run in order", {"∇F", "1", "2", "3", "∇", "F"}, "1\n2\n3\n"},
        SessionCase{"lines starting with a keyword, a comment or an empty statement",
                    {"∇R←F", "R←0", ":If 1", "R←R+1", ":EndIf", "⍝ note", "⋄ R←R+10", "∇", "F"}, "11\n"},
        SessionCase{"lines starting with a branch", {"∇R←F", "R←0", "→4", "R←99", "R←R+1", "→4×R<3", "∇", "F"},
                    "3\n"},
        SessionCase{"error at a later line's first token", {"∇F", "1", "1÷Z", "∇", "F"},
                    "1\nVALUE ERROR\nF[2] 1÷Z\n       ^\n"},
        SessionCase{"error inside a function", {"∇R←F X", "R←1÷0", "∇", "F 1"},
                    "DOMAIN ERROR\nF[1] R←1÷0\n        ^\n"},
        SessionCase{"suspended locals are visible", {"∇F;X", "X←5", "1÷0", "∇", "F", "X"}, "5\n"},
        SessionCase{"system function not built", {"⎕WARG 1"}, "NONCE ERROR\n      ⎕WARG 1\n      ^\n"},
        SessionCase{"monadic-only system function used dyadically", {"1 ⎕DL 2"},
                    "VALENCE ERROR\n      1 ⎕DL 2\n        ^\n"},
        SessionCase{"dyadic-only system function used monadically", {"⎕FMT 3"},
                    "VALENCE ERROR\n      ⎕FMT 3\n      ^\n"},
        SessionCase{"⎕DESC", {"⎕DESC 'X'"}, "DOMAIN ERROR\n      ⎕DESC 'X'\n      ^\n"},
        SessionCase{"dyadic ⎕DESC", {"'X' ⎕DESC 1"}, "NONCE ERROR\n      'X' ⎕DESC 1\n          ^\n"},
        SessionCase{"⎕EVAL used monadically", {"⎕EVAL 'X'"}, "VALENCE ERROR\n      ⎕EVAL 'X'\n      ^\n"},
        SessionCase{"nested argument refused first", {"⎕UCS 'AB' 'C'"},
                    "DOMAIN ERROR\n      ⎕UCS 'AB' 'C'\n      ^\n"},
        SessionCase{"⎕REF", {"⎕REF"}, "SYNTAX ERROR\n      ⎕REF\n      ^\n"},
        SessionCase{"argument without value", {"⎕DL X"}, "VALUE ERROR\n      ⎕DL X\n          ^\n"}),
    case_name);

// ------------------------------------------------------------ suspension

TEST_F(CallsTest, ErrorLeavesFunctionSuspendedAtItsLine) {
    run({"∇R←F X", "R←X", "R←1÷0", "∇", "F 7"});
    ASSERT_EQ(si_depth(), 1u);
    EXPECT_EQ(ws->line_number, 2);
    EXPECT_EQ(ws->error_line, 2);
    EXPECT_EQ(ws->current_function_token, symbol_token(symbol("F")));
    EXPECT_TRUE(ws->state_flags & SF_IMMEDIATE);
    // The local R keeps its value while F waits.
    EXPECT_EQ(entry("R").name_class, NC_SHADOWED | NC_VARIABLE);
    EXPECT_EQ(int_value(entry("R").value), 7);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(CallsTest, ClearingTheStateIndicatorRestoresEveryLevel) {
    // G 3 and G 4 each stop inside F, and each leaves a frame for G and one for F, four in all.
    // The global Y is set first because F has a local Y that hides it.
    run({"∇G X;⎕IO", "⎕IO←0", "F X", "∇", "∇F X;Y", "Y←X", "1÷0", "∇", "Y←'G'", "G 3", "G 4"});
    ASSERT_EQ(si_depth(), 4u);
    EXPECT_EQ(index_origin(ws), 0);
    // A count of 1 removes just the newest level, the F called by G 4. The -1 further down removes
    // all that remain.
    clear_state_indicator(1, ws);
    EXPECT_EQ(si_depth(), 3u);
    EXPECT_EQ(ws->line_number, 2);  // G, suspended where it called F
    clear_state_indicator(-1, ws);
    EXPECT_TRUE(state_indicator_empty(ws));
    EXPECT_EQ(index_origin(ws), 1);
    EXPECT_EQ(entry("Y").name_class, NC_VARIABLE);
    EXPECT_EQ(entry("X").name_class, NC_UNDEFINED);
    // With no frames left, the stack top lies eight bytes below the base.
    EXPECT_EQ(ws->stack_top, ws->stack_base - 8);
    EXPECT_EQ(ws->event_class, 0);
    EXPECT_EQ(ws->error_info, 0u);
    EXPECT_EQ(check_symbol_table(ws), 0);
    EXPECT_EQ(last_output({"Y", "G 5"}), "DOMAIN ERROR\nF[2] 1÷0\n      ^\n");
}

TEST_F(CallsTest, ReturningRestoresTheCallersErrorInformation) {
    run({"1÷0"});
    uint64_t report = ws->error_info;
    ASSERT_NE(report, 0u);
    // The text is copied out of the workspace because the block may move or be replaced while F
    // runs. That is also why the text is compared afterwards and not the offset.
    std::string before(reinterpret_cast<const char*>(array_data(ws, report)), array_shape(ws, report)[0]);
    run({"∇R←F X", "R←X", "∇", "F 2"});
    // A new frame starts with error_info at 0, so a non-zero value here must have come back from
    // F's frame at the return.
    ASSERT_NE(ws->error_info, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(array_data(ws, ws->error_info)),
                          array_shape(ws, ws->error_info)[0]),
              before);
    EXPECT_EQ(ws->event_class, 5);
    EXPECT_EQ(ws->event_subclass, 4);
}

TEST_F(CallsTest, DeepRecursionEndsInAnErrorWithEveryLevelKept) {
    // Each level calls the next until N reaches 0, where 1÷N fails.
    run({"∇R←F N", "R←1÷N", "R←F N-1", "∇"});
    // Read after the definition, so the F named in the function's own body is already part of the
    // baseline.
    uint16_t uses = entry("F").use_count;
    run({"F 10000"});
    EXPECT_EQ(ws->error_code, ERR_DOMAIN);
    // N runs from 10000 down to 0, which makes 10001 calls, and the one with N at 0 fails.
    EXPECT_EQ(si_depth(), 10001u);
    // Each running level holds one use of F, and the name in the typed line F 10000 holds one
    // more.
    EXPECT_EQ(entry("F").use_count, uses + 10001 + 1);
    clear_state_indicator(-1, ws);
    EXPECT_TRUE(state_indicator_empty(ws));
    EXPECT_EQ(check_symbol_table(ws), 0);
    EXPECT_EQ(entry("F").use_count, uses);
}

// Has only 262,144 to work with, so that recursion without an end soon uses up the room.
class SmallWorkspaceCallsTest : public CallsTest {
protected:
    SmallWorkspaceCallsTest() : CallsTest(256 << 10) {}
};

TEST_F(SmallWorkspaceCallsTest, EndlessRecursionEndsInWsFull) {
    std::string text = last_output({"∇R←F N", "R←F N", "∇", "F 1"});
    EXPECT_EQ(text.substr(0, 8), "WS FULL\n");
    // The levels reached before the space ran out are still there. Clearing them must work in a
    // full workspace and free enough for the next line to run.
    EXPECT_GT(si_depth(), 100u);
    clear_state_indicator(-1, ws);
    EXPECT_EQ(check_symbol_table(ws), 0);
    EXPECT_EQ(last_output({"1+2"}), "3\n");
}

// A header name at the use limit refuses the call as it is localised, in
// whichever slot it stands: the half-made frame is left, the names that
// were localised before it come back and every use is given back.
TEST_F(CallsTest, HeaderNameAtTheUseLimitRefusesTheCall) {
    // DO has a result and two arguments, OP a function operand, and NEG a result and one argument.
    // Together they give the cases each kind of header slot to refuse.
    const std::vector<std::string> definitions = {"∇R←A DO B", "R←A+B", "∇", "∇R←(F OP) B", "R←F B", "∇",
                                                  "∇R←NEG B",  "R←-B",  "∇"};
    struct Case {
        const char* line;
        const char* name;
    };
    for (Case c : {Case{"1 DO 2", "R"}, Case{"1 DO 2", "A"}, Case{"1 DO 2", "B"}, Case{"- OP 2", "F"},
                   Case{"NEG 2", "R"}, Case{"NEG 2", "B"}}) {
        SCOPED_TRACE(std::string(c.line) + " with " + c.name + " at the limit");
        // The caller's A, B and R get known values, so a name that was not brought back would show
        // in the abr line below.
        run(with(definitions, {"A←'a'", "B←'b'", "R←'r'"}));
        uint16_t before = entry(c.name).use_count;
        // 0xFFFF is the highest value the 16-bit count can hold; one more use would wrap it to 0.
        entry(c.name).use_count = 0xFFFF;
        std::string shown = last_output({c.line});
        EXPECT_EQ(shown.substr(0, 13), "SYSTEM LIMIT\n") << shown;
        EXPECT_EQ(ws->error_code, ERR_SYSTEM_LIMIT);
        clear_state_indicator(-1, ws);
        // Still exactly at the limit: the refused call neither added a use nor gave back one it
        // had not taken.
        EXPECT_EQ(entry(c.name).use_count, 0xFFFF);
        // The real count must be back before the calls below, which localise the same name again
        // and would otherwise be refused too.
        entry(c.name).use_count = before;
        EXPECT_EQ(check_symbol_table(ws), 0);
        EXPECT_EQ(last_output({"A B R"}), "abr\n");
        EXPECT_EQ(last_output({"1 DO 2"}), "3\n");
        EXPECT_EQ(last_output({"- OP 2"}), "¯2\n");
        EXPECT_EQ(last_output({"NEG 2"}), "¯2\n");
    }
}

TEST_F(CallsTest, LabelsAreLocalNamesHoldingTheirLineNumbers) {
    run({"∇F", "1", "L:2", "M:1÷0", "∇", "F"});
    ASSERT_EQ(si_depth(), 1u);
    EXPECT_EQ(entry("L").name_class, NC_SHADOWED | NC_LABEL);
    EXPECT_EQ(int_value(entry("L").value), 2);
    EXPECT_EQ(int_value(entry("M").value), 3);
    clear_state_indicator(-1, ws);
    EXPECT_EQ(entry("L").name_class, NC_UNDEFINED);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(CallsTest, StopFlagSuspendsBeforeTheLine) {
    run({"∇F", "'ONE'", "'TWO'", "∇"});
    uint64_t line2 = function_line_record(ws, entry("F").value, 2);
    // The flag is set on the line's record inside the stored function, not on the call, so it
    // takes effect when F is run afterwards.
    block_flags(ws, line2) |= LINE_STOP;
    EXPECT_EQ(last_output({"F"}), "ONE\nF[2]\n");
    ASSERT_EQ(si_depth(), 1u);
    EXPECT_EQ(ws->line_number, 2);
    EXPECT_EQ(ws->line_under_construction, 0u);
}

TEST_F(CallsTest, FunctionSymbolCountsAUseWhileItRuns) {
    run({"∇F", "1÷0", "∇"});
    uint16_t before = entry("F").use_count;
    // One use by the running function, one by the name in the line typed,
    // which the suspended level keeps.
    run({"F"});
    EXPECT_EQ(entry("F").use_count, before + 2);
    clear_state_indicator(-1, ws);
    EXPECT_EQ(entry("F").use_count, before);
}

TEST_F(CallsTest, LocalisedFunctionNameComesBack) {
    // While F runs, its local G hides the global function G, whose
    // definition waits in F's frame.
    EXPECT_EQ(last_output({"∇R←G", "R←1", "∇", "∇F;G", "G", "∇", "F"}), "VALUE ERROR\nF[1] G\n     ^\n");
    EXPECT_EQ(entry("G").name_class, NC_SHADOWED | NC_UNDEFINED);
    EXPECT_EQ(check_symbol_table(ws), 0);
    clear_state_indicator(-1, ws);
    EXPECT_EQ(entry("G").name_class, NC_NILADIC_FUNCTION);
    EXPECT_EQ(check_symbol_table(ws), 0);
    EXPECT_EQ(last_output({"1+G"}), "2\n");
}

TEST_F(CallsTest, FunctionThatLocalisesItsOwnNameStillRuns) {
    // As a local name, as its argument's name and as its result's name.
    struct Case {
        std::vector<std::string> lines;
        const char* name;
        const char* shown;
    };
    // Each function is called twice because the first call uses the function's own name for a
    // variable. The second call works only if the return brought the function back: F 3 gives 3+1,
    // G 3 gives 3+1 and H 3 gives 3×2.
    for (const Case& c : {Case{{"∇R←F X;F", "F←X+1", "R←F", "∇", "F 2", "F 3"}, "F", "4\n"},
                          Case{{"∇R←G G", "R←G+1", "∇", "G 2", "G 3"}, "G", "4\n"},
                          Case{{"∇H←H X", "H←X×2", "∇", "H 2", "H 3"}, "H", "6\n"}}) {
        SCOPED_TRACE(c.lines[0]);
        EXPECT_EQ(last_output(c.lines), c.shown);
        EXPECT_EQ(entry(c.name).name_class, NC_MONADIC_FUNCTION);
        EXPECT_EQ(check_symbol_table(ws), 0);
    }
}

// A header may give the result an argument's name: the name is localised
// once for each slot, holds the argument while the function runs and gets
// the caller's meaning back at the return.
TEST_F(CallsTest, ResultMayBearAnArgumentsName) {
    struct Case {
        std::vector<std::string> lines;
        const char* shown;
    };
    for (const Case& c : {Case{{"∇N←TRIPLE N", "N←N×3", "∇", "TRIPLE 2"}, "6\n"},
                          Case{{"∇N←M TIMES N", "N←M×N", "∇", "4 TIMES 5"}, "20\n"}}) {
        SCOPED_TRACE(c.lines[0]);
        // The caller's N is a letter, so a return that restored only the first of the two
        // localisations would show something other than n.
        run({"N←'n'"});
        EXPECT_EQ(last_output(c.lines), c.shown);
        EXPECT_EQ(last_output({"N"}), "n\n");
        EXPECT_EQ(check_symbol_table(ws), 0);
    }
}

TEST_F(CallsTest, IntegrityCheckBeforeEachLinePassesASoundWorkspace) {
    ws->integrity_check = 1;
    EXPECT_EQ(last_output({"∇R←A PLUS B", "R←A+B", "∇", "1 PLUS 2 PLUS 3"}), "6\n");
    // The second call's first line takes the copy the first call left, which
    // the check gives back before it walks the heap.
    EXPECT_EQ(last_output({"∇R←Q N", "R←(N PLUS 1)+N PLUS 2", "∇", "Q 1"}), "5\n");
    // →0 returns through the check between lines, as the end of the lines
    // does; the line after it is not run.
    EXPECT_EQ(last_output({"∇R←LEAVE N", "R←N PLUS 1 ⋄ →0", "R←0", "∇", "LEAVE 4"}), "5\n");
}

// ------------------------------------------------------------ frames

TEST_F(CallsTest, LocalisedSystemVariablesComeBack) {
    run({"⎕FC←',.'"});
    // The second argument is the number of localisation records to make room for, one for each
    // system variable below.
    uint64_t frame = push_si_frame(0, 5, ws);
    const unsigned slots[] = {SYSVAR_IO, SYSVAR_CT, SYSVAR_RL, SYSVAR_HT, SYSVAR_FC};
    ExtendedValue tolerance = ext_ct(ws);
    uint32_t link = random_link(ws);
    uint64_t fc = sysvar_entry(ws, SYSVAR_FC).value;
    ASSERT_NE(fc, 0u);
    // System variables are localised by the same routine as ordinary names. Their token is built
    // from the entry's byte offset, the slot number times the entry size.
    for (unsigned i = 0; i < 5; ++i)
        localise_name(frame_record(frame, i), symbol_token(SYSVAR_ENTRY_BYTES * slots[i]), frame, ws);
    // A local ⎕FC starts without value; the others keep theirs.
    EXPECT_EQ(sysvar_entry(ws, SYSVAR_FC).value, 0u);
    EXPECT_EQ(index_origin(ws), 1);
    sysvar_entry(ws, SYSVAR_IO).value = 0;
    ext_ct(ws) = EXTENDED_ZERO;
    random_link(ws) = 5;
    // Tab stops are reached without the workspace, so this local change is made outside it and
    // must be undone as well.
    set_tab_stop(9, tab_stops());
    // Undoes the records in reverse order. The test comes before the decrement, so the unsigned i
    // takes the values 4 to 0 and the loop ends there.
    for (unsigned i = 5; i-- > 0;) restore_localised_name(frame_record(frame, i), frame, ws);
    EXPECT_EQ(index_origin(ws), 1);
    EXPECT_EQ(ext_ct(ws).mantissa_high, tolerance.mantissa_high);
    EXPECT_EQ(ext_ct(ws).sign_exponent, tolerance.sign_exponent);
    EXPECT_EQ(random_link(ws), link);
    EXPECT_FALSE(is_tab_stop(9, tab_stops()));
    EXPECT_EQ(sysvar_entry(ws, SYSVAR_FC).value, fc);
    // The back reference tells which place holds the block's offset. It must name the table entry
    // again and not the frame's record.
    EXPECT_EQ(block_backref(ws, fc), sysvar_entry_pos(SYSVAR_FC));
}

TEST_F(CallsTest, ShadowChainFindsTheOutermostMeaning) {
    uint64_t x = symbol("X");
    uint64_t y = symbol("Y");
    run({"X←1", "Y←2"});
    uint64_t global = entry("X").value;
    // With no frame hiding X, the answer is its own table entry. A symbol is an offset from
    // SYSVAR_TABLE_POS, hence the sum.
    EXPECT_EQ(find_global_name_entry(x, ws), SYSVAR_TABLE_POS + x);

    uint64_t outer = push_si_frame(0, 2, ws);
    localise_name(frame_record(outer, 0), symbol_token(x), outer, ws);
    localise_name(frame_record(outer, 1), symbol_token(y), outer, ws);
    uint64_t inner = push_si_frame(0, 1, ws);
    localise_name(frame_record(inner, 0), symbol_token(x), inner, ws);

    // X is localised twice. The inner record saved only the outer frame's local X, while the outer
    // record holds the global value, so the search must not stop at the first match.
    uint64_t found = find_global_name_entry(x, ws);
    EXPECT_EQ(found, frame_record(outer, 0));
    EXPECT_EQ(ws_load<uint64_t>(ws, found + 8), global);
    EXPECT_EQ(find_global_name_entry(y, ws), frame_record(outer, 1));
    // A name no frame localised is its own global meaning.
    EXPECT_EQ(find_global_name_entry(symbol("Z"), ws), SYSVAR_TABLE_POS + symbol("Z"));
}

TEST_F(CallsTest, FramePopRestoresRegistersAndOwners) {
    run({"1÷0"});
    ws->state_flags |= SF_IMMEDIATE;
    uint64_t line = alloc_block(40, ws);
    // Read after the allocation above, so the offset is right even if that moved the report.
    uint64_t report = ws->error_info;
    block_kind(ws, line) = OWNER_FIXED;
    // Marks the block as owned by the current_line register, so that the push has an owner to hand
    // over to the frame.
    block_backref(ws, line) = offsetof(Workspace, current_line);
    ws->current_line = line;
    ws->line_number = 7;
    ws->tokens_read = 11;
    ws->token_position = 30;
    uint64_t stack = ws->stack_top;

    uint64_t frame = push_si_frame(0, 3, ws);
    EXPECT_EQ(ws->current_line, 0u);
    EXPECT_EQ(ws->error_info, 0u);
    EXPECT_EQ(ws->event_class, 0);
    EXPECT_EQ(block_backref(ws, line), frame + SIF_CURRENT_LINE);
    EXPECT_EQ(block_backref(ws, report), frame + SIF_ERROR_INFO);
    // The stack grows downwards: the three records lie below the frame, and the new top is under
    // them.
    EXPECT_EQ(ws->stack_top, frame - 3 * SI_RECORD_BYTES);
    // Compaction keeps blocks owned by frame fields.
    free_block(alloc_block(64, ws), ws);
    compact_heap_now(ws);
    EXPECT_EQ(check_symbol_table(ws), 0);

    // Overwrites the register, so the 7 expected below can only come from the frame.
    ws->line_number = 1;
    // Compaction may have moved the block, so its offset is read again from the frame and the old
    // value in line is not used.
    uint64_t saved_line = ws_u64(ws, frame + SIF_CURRENT_LINE);
    EXPECT_EQ(pop_si_frame(ws), saved_line);
    EXPECT_EQ(ws->current_line, saved_line);
    EXPECT_EQ(block_backref(ws, ws->current_line), offsetof(Workspace, current_line));
    EXPECT_EQ(block_backref(ws, ws->error_info), ERROR_INFO_POS);
    EXPECT_EQ(ws->line_number, 7);
    EXPECT_EQ(ws->tokens_read, 11u);
    EXPECT_EQ(ws->token_position, 30u);
    EXPECT_EQ(ws->stack_top, stack);
    // Class 5 comes from the 1÷0 at the start; the push had set it to 0.
    EXPECT_EQ(ws->event_class, 5);
    EXPECT_TRUE(state_indicator_empty(ws));
}

}  // namespace
