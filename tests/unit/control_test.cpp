// Control structures and the branch arrow, run as session lines: single-line
// structures at immediate level, multi-line structures in defined
// functions, the :Try handler search, and the records they leave behind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/control.h"
#include "engine/core/function_record.h"
#include "engine/core/immediate.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

// Defines a function with the line editor: the header line, the body
// lines, and the closing ∇.
std::vector<std::string> define(const std::string& header, const std::vector<std::string>& body) {
    std::vector<std::string> lines{"∇" + header};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("∇");
    return lines;
}

// Fixture for the tests below. It runs typed lines through the session, cuts the echo off the
// transcript and checks that the workspace is idle again. The two cutting helpers differ in where
// they look for the echo, which matters once an error message repeats the line.
class ControlTest : public SessionTest {
protected:
    // What one typed line prints after its echo.
    std::string output_of(const std::string& line) {
        std::string text = run({line});
        // A typed line comes back in the transcript behind the six-space prompt. The match is
        // anchored at the start because an error message shows the line again in the same form:
        // after ":If 2" the text "      :If 2\n" occurs twice, and only the first is the echo.
        std::string echo = "      " + line + "\n";
        EXPECT_EQ(text.compare(0, echo.size(), echo), 0) << text;
        return text.substr(echo.size());
    }

    // The output of the last of the lines, all run in one session (a
    // definition may stay open up to the last line).
    std::string last_output(const std::vector<std::string>& lines) {
        std::string text = run(lines);
        std::string echo = "      " + lines.back() + "\n";
        // The search runs from the end, because the same line may have been typed earlier in the
        // session. It suits last lines whose own output does not repeat them with the six-space
        // indent; if it did, the cut would fall after that repeat and lose the output before it.
        size_t at = text.rfind(echo);
        EXPECT_NE(at, std::string::npos) << text;
        // With no echo found the whole transcript is returned, so the caller's comparison fails
        // with the full text instead of substr throwing on npos.
        return at == std::string::npos ? text : text.substr(at + echo.size());
    }

    // What must hold once a line has ended, whether normally, by a branch or by an error: an empty
    // stack, no value still owned by the result register, line number 0 and a consistent symbol
    // table.
    void expect_clean_state() {
        // The stack grows downward and its idle top lies 8 bytes under the base, so a temporary
        // left behind by an abandoned statement shows here as a lower top.
        EXPECT_EQ(ws->stack_top, ws->stack_base - 8);
        EXPECT_FALSE(item_owns(ws->result_register));
        EXPECT_EQ(ws->current_line, 0u);
        EXPECT_EQ(check_symbol_table(ws), 0);
    }
};

// ---------------------------------------------------------------- single-line structures

struct LineCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    const char* line;
    // The exact text after the echo, final newline included; an empty string means that the line
    // prints nothing.
    const char* output;
};

// Test names show the case, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter through WithParamInterface, because the fixture base already comes in by way
// of ControlTest and must not be inherited twice.
class SingleLineTest : public ControlTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SingleLineTest, LinePrints) {
    const LineCase& c = GetParam();
    EXPECT_EQ(output_of(c.line), c.output);
    // The error rows pass through here too, so a line stopped halfway through a structure must
    // tidy up as fully as one that ran to its end.
    expect_clean_state();
}

// Rows with 'x' as a condition test that it is skipped: a character condition is a DOMAIN ERROR,
// as IfCharacter shows, so clean output means that it was not evaluated. Text such as 'never' or
// 'body' likewise marks statements that must not run. Error rows expect output already printed to
// stay, as in SingleLineTry, where 1 appears before the message. RepeatCountWithUntil ends after
// two passes although its :Until stays false, so the count alone can end the loop.
const LineCase single_line_cases[] = {
    {"ForOverStrand", ":For I :In 1 2 3 ⋄ I ⋄ :EndFor", "1\n2\n3\n"},
    {"ForOverScalar", ":For I :In 5 ⋄ I ⋄ :EndFor", "5\n"},
    {"ForOverBooleans", ":For I :In 1 0 1 ⋄ I ⋄ :EndFor", "1\n0\n1\n"},
    {"ForOverMixedNumbers", ":For I :In 1 2.5 3 ⋄ I ⋄ :EndFor", "1\n2.5\n3\n"},
    {"ForOverCharacters", ":For C :In 'ab' ⋄ C ⋄ :End", "a\nb\n"},
    {"ForOverNested", ":For V :In (1 2)(3 4) ⋄ V ⋄ :EndFor", "1 2\n3 4\n"},
    {"ForOverEmptySkipsBody", ":For I :In ⍬ ⋄ 'body' ⋄ :EndFor ⋄ 'after'", "after\n"},
    {"ForAfterAStatement", "'first' ⋄ :For I :In 1 2 ⋄ I ⋄ :EndFor ⋄ 'last'", "first\n1\n2\nlast\n"},
    {"ForLeave", ":For I :In 1 2 3 ⋄ I ⋄ :Leave ⋄ :EndFor ⋄ 'done'", "1\ndone\n"},
    {"ForContinue", ":For I :In 1 2 3 ⋄ :Continue ⋄ 'never' ⋄ :EndFor ⋄ I", "3\n"},
    {"IfTrue", ":If 1 ⋄ 'yes' ⋄ :Else ⋄ 'no' ⋄ :EndIf", "yes\n"},
    {"IfFalse", ":If 0 ⋄ 'yes' ⋄ :Else ⋄ 'no' ⋄ :EndIf", "no\n"},
    {"IfFalseWithoutElse", ":If 0 ⋄ 'yes' ⋄ :EndIf ⋄ 'after'", "after\n"},
    {"IfOneFloat", ":If 1.0 ⋄ 'yes' ⋄ :EndIf", "yes\n"},
    {"ElseIfTaken", ":If 0 ⋄ 1 ⋄ :ElseIf 1 ⋄ 2 ⋄ :Else ⋄ 3 ⋄ :EndIf", "2\n"},
    {"ElseIfNotTested", ":If 1 ⋄ 1 ⋄ :ElseIf 'x' ⋄ 2 ⋄ :EndIf", "1\n"},
    {"AndIfFalse", ":If 1 ⋄ :AndIf 0 ⋄ 1 ⋄ :Else ⋄ 2 ⋄ :EndIf", "2\n"},
    {"AndIfTrue", ":If 1 ⋄ :AndIf 1 ⋄ 1 ⋄ :Else ⋄ 2 ⋄ :EndIf", "1\n"},
    {"OrIfTrue", ":If 0 ⋄ :OrIf 1 ⋄ 1 ⋄ :Else ⋄ 2 ⋄ :EndIf", "1\n"},
    {"OrIfNotTested", ":If 1 ⋄ :OrIf 'x' ⋄ 1 ⋄ :EndIf", "1\n"},
    {"ElseIfLookalikeConstant", ":If 1 ⋄ 'ïx' ⋄ :EndIf", "ïx\n"},
    {"AndIfPassedByFalseIf", ":If 0 ⋄ :AndIf 'x' ⋄ 1 ⋄ :Else ⋄ 2 ⋄ :EndIf", "2\n"},
    {"WhileFalse", ":While 0 ⋄ 'body' ⋄ :EndWhile ⋄ 'after'", "after\n"},
    {"WhileLeave", ":While 1 ⋄ 'once' ⋄ :Leave ⋄ :EndWhile ⋄ 'after'", "once\nafter\n"},
    {"WhileUntil", ":While 1 ⋄ 'once' ⋄ :Until 1", "once\n"},
    {"RepeatCount", ":Repeat 3 ⋄ 'a' ⋄ :EndRepeat", "a\na\na\n"},
    {"RepeatZero", ":Repeat 0 ⋄ 'a' ⋄ :EndRepeat ⋄ 'after'", "after\n"},
    {"RepeatAfterAStatement", "'first' ⋄ :Repeat 2 ⋄ 'a' ⋄ :EndRepeat", "first\na\na\n"},
    {"RepeatUntil", ":Repeat ⋄ 'a' ⋄ :Until 1", "a\n"},
    {"RepeatCountWithUntil", ":Repeat 2 ⋄ 'a' ⋄ :Until 0 ⋄ 'after'", "a\na\nafter\n"},
    {"SelectCase", ":Select 2 ⋄ :Case 1 ⋄ 'one' ⋄ :Case 2 ⋄ 'two' ⋄ :Else ⋄ 'other' ⋄ :EndSelect", "two\n"},
    {"SelectElse", ":Select 9 ⋄ :Case 1 ⋄ 'one' ⋄ :Else ⋄ 'other' ⋄ :EndSelect", "other\n"},
    {"SelectNoMatch", ":Select 9 ⋄ :Case 1 ⋄ 'one' ⋄ :EndSelect ⋄ 'after'", "after\n"},
    {"SelectFirstMatchOnly", ":Select 1 ⋄ :Case 1 ⋄ 'a' ⋄ :Case 1 ⋄ 'b' ⋄ :EndSelect", "a\n"},
    {"SelectTolerant", ":Select 1 ⋄ :Case 1.0 ⋄ 'yes' ⋄ :EndSelect", "yes\n"},
    {"SelectCharacterNotNumber", ":Select 'a' ⋄ :Case 97 ⋄ 'no' ⋄ :Else ⋄ 'yes' ⋄ :EndSelect", "yes\n"},
    {"SelectShapesDiffer", ":Select 1 ⋄ :Case 1 1 ⋄ 'no' ⋄ :Else ⋄ 'yes' ⋄ :EndSelect", "yes\n"},
    {"CaseListNumbers", ":Select 5 ⋄ :CaseList 1 5 7 ⋄ 'in' ⋄ :Else ⋄ 'out' ⋄ :EndSelect", "in\n"},
    {"CaseListCharacters", ":Select 'b' ⋄ :CaseList 'abc' ⋄ 'in' ⋄ :EndSelect", "in\n"},
    {"CaseListScalar", ":Select 3 ⋄ :CaseList 3 ⋄ 'in' ⋄ :EndSelect", "in\n"},
    {"CaseListMissing", ":Select 4 ⋄ :CaseList 1 5 7 ⋄ 'in' ⋄ :Else ⋄ 'out' ⋄ :EndSelect", "out\n"},
    {"CaseListCharactersAgainstNumber", ":Select 97 ⋄ :CaseList 'abc' ⋄ 'in' ⋄ :Else ⋄ 'out' ⋄ :EndSelect",
     "out\n"},
    {"TryWithoutCatch", ":Try ⋄ 'a' ⋄ :EndTry", "a\n"},
    {"ReturnEndsTheLine", "'a' ⋄ :Return ⋄ 'b'", "a\n"},
    {"GoToEndsTheLine", "'a' ⋄ :GoTo 1 ⋄ 'b'", "a\n"},
    {"BranchEmptyGoesOn", "→⍬ ⋄ 'next'", "next\n"},
    {"BranchEmptyTextGoesOn", "→'' ⋄ 'next'", "next\n"},
    {"BranchEndsTheLine", "→5 ⋄ 'never'", ""},
    {"NakedBranch", "→ ⋄ 'never'", ""},
    {"IfDomain", ":If 2", "DOMAIN ERROR\n      :If 2\n"},
    {"IfLength", ":If 1 1", "LENGTH ERROR\n      :If 1 1\n"},
    {"IfCharacter", ":If 'a'", "DOMAIN ERROR\n      :If 'a'\n"},
    {"IfFalseWithoutEnd", ":If 0", "STRUCTURED CONTROL ERROR\n      :If 0\n"},
    {"RepeatNegative", ":Repeat ¯1", "DOMAIN ERROR\n      :Repeat ¯1\n"},
    {"EndWithoutStructure", ":EndIf", "STRUCTURED CONTROL ERROR\n      :EndIf\n"},
    {"ElseWithValue", ":Else 1", "SYNTAX ERROR\n      :Else 1\n"},
    {"ElseIfWithoutIf", ":ElseIf 1", "STRUCTURED CONTROL ERROR\n      :ElseIf 1\n"},
    {"CaseWithoutSelect", ":Case 1", "STRUCTURED CONTROL ERROR\n      :Case 1\n"},
    {"LeaveOutsideLoop", ":Leave", "STRUCTURED CONTROL ERROR\n      :Leave\n"},
    {"NestedStructureInLine", ":If 0 ⋄ :While 1 ⋄ :EndWhile ⋄ :EndIf",
     "STRUCTURED CONTROL ERROR\n      :If 0 ⋄ :While 1 ⋄ :EndWhile ⋄ :EndIf\n"},
    {"SingleLineTry", ":Try ⋄ 1 ⋄ :CatchAll ⋄ 2 ⋄ :EndTry",
     "1\nSingle-line :Try block is not legal\nSTRUCTURED CONTROL ERROR\n      :Try ⋄ 1 ⋄ :CatchAll ⋄ 2 ⋄ :EndTry\n"},
    {"BranchFloat", "→1.5", "DOMAIN ERROR\n      →1.5\n"},
    {"BranchCharacter", "→'A'", "DOMAIN ERROR\n      →'A'\n"},
    {"BranchNotLeftmost", "1 →2", "SYNTAX ERROR\n      1→2\n"},
};

// Names each test after its case instead of its index, giving for example
// LinePrints/ForOverStrand, so a failure can be found and filtered when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Control, SingleLineTest, ::testing::ValuesIn(single_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- records

TEST_F(ControlTest, ForLeavesLastValueAndReleasesItsRecord) {
    run({":For I :In 10 20 30 ⋄ :EndFor"});
    const SymbolEntry& e = symbol_at(ws, symbol("I"));
    // The mask drops the top bit of name_class, so the comparison looks at the remaining class
    // bits only.
    ASSERT_EQ(e.name_class & 0x7F, NC_VARIABLE);
    EXPECT_EQ(array_rank(ws, e.value), 0u);
    EXPECT_EQ(ws_load<int64_t>(ws, e.value + array_data_offset(ws, e.value)), 30);
    // A loop typed at immediate level keeps its state in the spare control record. Kind 0 marks
    // that record as unused, and an owned block of 0 means that it no longer holds the array being
    // looped over.
    EXPECT_EQ(record_kind(ws, SPARE_CONTROL_RECORD_POS), 0);
    EXPECT_EQ(record_owned_block(ws, SPARE_CONTROL_RECORD_POS), 0u);
    expect_clean_state();
}

TEST_F(ControlTest, LeaveFreesTheLoopValues) {
    // Taken before the loop, so that the last check can tell whether the text 'abc' or the loop's
    // working storage stayed behind.
    uint64_t heap_before = ws->heap_top;
    run({":For I :In 'abc' ⋄ :Leave ⋄ :EndFor"});
    EXPECT_EQ(record_owned_block(ws, SPARE_CONTROL_RECORD_POS), 0u);
    EXPECT_EQ(record_kind(ws, SPARE_CONTROL_RECORD_POS), 0);
    // Only the variable's scalar (and its symbol) remain.
    const SymbolEntry& e = symbol_at(ws, symbol("I"));
    EXPECT_EQ(*array_data(ws, e.value), utf8_to_apl("a")[0]);
    // Freed blocks may still lie below heap_top, so freed_bytes is taken off to get the space in
    // use. The 64 bytes allow for what the new variable needs.
    EXPECT_LE(ws->heap_top - ws->freed_bytes, heap_before + 64);
}

TEST_F(ControlTest, ForOverNamedValueLeavesTheNameAlone) {
    // The loop gives up its values when it ends, but here they also belong to V. Printing V
    // afterwards shows that ending the loop did not free or change the named array.
    EXPECT_EQ(last_output({"V←4 5", ":For I :In V ⋄ I ⋄ :EndFor", "V"}), "4 5\n");
}

TEST_F(ControlTest, ForWithoutInIsStructureError) {
    // X is given a value first, so the error can only come from the missing :In and not from an
    // undefined name.
    EXPECT_EQ(output_of("X←1 ⋄ :For X"), "STRUCTURED CONTROL ERROR\n      X←1 ⋄ :For X\n");
}

// Makes a variable of an array that no expression can make yet: `n`
// elements of `type` with the rank field given; the caller fills it.
uint64_t make_variable(Workspace* ws, uint64_t rel, int64_t n, unsigned rank_field, uint8_t type) {
    // The rank field counts 4 for each axis: the callers pass 8 for a matrix and 4 for a vector,
    // then fill in two shape entries or one.
    alloc_array(n, rank_field, type, 0, ws);
    uint64_t b = new_array_block(ws);
    SymbolEntry& e = symbol_at(ws, rel);
    // The link must run both ways: the symbol's entry holds the block, and the block records that
    // a symbol owns it and where that entry lies. Setting one side alone would leave the workspace
    // inconsistent.
    e.value = b;
    e.name_class = NC_VARIABLE;
    add_symbol_use(rel, ws);
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = SYSVAR_TABLE_POS + rel;
    // Drops the 16-byte stack item by hand, without releasing the block, which the symbol now
    // owns. Otherwise the stack would not be back at its idle position.
    ws->stack_top += 16;
    return b;
}

TEST_F(ControlTest, ForOverMatrixIsRankError) {
    // The four elements stay unset, since the rank alone is expected to make :For refuse the
    // array.
    uint64_t b = make_variable(ws, symbol("M"), 4, 8, TYPE_INT);
    array_shape(ws, b)[0] = 2;
    array_shape(ws, b)[1] = 2;
    // The caret stands under M, the value at fault: six columns of indent plus the eleven
    // characters of ":For I :In " put it after 17 spaces.
    EXPECT_EQ(output_of(":For I :In M ⋄ I ⋄ :EndFor"),
              "RANK ERROR\n      :For I :In M ⋄ I ⋄ :EndFor\n                 ^\n");
    EXPECT_EQ(record_kind(ws, SPARE_CONTROL_RECORD_POS), 0);
}

// An index-generator vector is read element by element, never built.
TEST_F(ControlTest, ForOverIndexGenerator) {
    // One element is stored although the shape, set next, claims a million; the loop has to work
    // out each value from that single element as it goes.
    uint64_t b = make_variable(ws, symbol("N"), 1, 4, TYPE_IOTA);
    array_shape(ws, b)[0] = 1000000;
    ws_store<int64_t>(ws, b + array_data_offset(ws, b), 1);
    std::vector<std::string> lines =
        define("F", {":For I :In N", "I", ":Select I", ":Case 3", ":Leave", ":EndSelect", ":EndFor"});
    // Defined in a run of its own, so that the heap mark taken next already includes the function
    // and the growth measured is that of the call.
    run(lines);
    uint64_t heap_before = ws->heap_top;
    EXPECT_EQ(last_output({"F"}), "1\n2\n3\n");
    // Building the million elements would take 125000 bytes even at one bit each, far over this
    // limit, so staying under it shows that the vector was not expanded.
    EXPECT_LT(ws->heap_top, heap_before + 4096);
    const SymbolEntry& i = symbol_at(ws, symbol("I"));
    // The loop variable must be an ordinary integer scalar and not inherit the index-generator
    // type of the array it came from.
    EXPECT_EQ(array_type(ws, i.value), TYPE_INT);
}

TEST_F(ControlTest, ImmediateTryDoesNotArmTrapping) {
    run({":Try ⋄ 'a' ⋄ :EndTry"});
    // A trap word of 0 means that no error trap is armed; one left set would affect errors in
    // later lines.
    EXPECT_EQ(trap_word(ws), 0u);
    // An unterminated :Try at immediate level leaves no trap either, so
    // later messages are still printed.
    run({":Try"});
    EXPECT_EQ(trap_word(ws), 0u);
}

TEST_F(ControlTest, NakedBranchClearsTheImmediateRecord) {
    // The first line has no :EndFor, so nothing in it closes the loop. The naked → on the next
    // line must both clear the record's kind and release the array it holds.
    run({":For I :In 1 2 3", "→"});
    EXPECT_EQ(record_kind(ws, SPARE_CONTROL_RECORD_POS), 0);
    EXPECT_EQ(record_owned_block(ws, SPARE_CONTROL_RECORD_POS), 0u);
}

// ---------------------------------------------------------------- defined functions

struct FunctionCase {
    const char* name;
    std::vector<std::string> body;
    // The line typed after the definition; only what this line prints is compared.
    const char* call;
    const char* output;
};

// Test names show the case, not its bytes.
void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.name; }

class FunctionTest : public ControlTest, public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(FunctionTest, CallPrints) {
    const FunctionCase& c = GetParam();
    // The definition and the call go through one run, and the idle-state check is left out because
    // a case that ends in an untrapped error can leave F suspended.
    std::vector<std::string> lines = define("F", c.body);
    lines.push_back(c.call);
    EXPECT_EQ(last_output(lines), c.output);
}

const FunctionCase function_cases[] = {
    {"IfElse", {":If 0", "'no'", ":Else", "'yes'", ":EndIf", "'tail'"}, "F", "yes\ntail\n"},
    {"ElseIfChain", {":If 0", "1", ":ElseIf 0", "2", ":ElseIf 1", "3", ":Else", "4", ":EndIf"}, "F", "3\n"},
    {"ElseIfSkippedAfterBranch", {":If 1", "1", ":ElseIf 'x'", "2", ":EndIf"}, "F", "1\n"},
    {"AndIfOrIf", {":If 1", ":AndIf 0", "1", ":ElseIf 0", ":OrIf 1", "2", ":EndIf"}, "F", "2\n"},
    {"ForLoop", {":For I :In 1 2 3", "I", ":EndFor"}, "F", "1\n2\n3\n"},
    {"ForEmpty", {":For I :In ⍬", "'void'", ":EndFor", "'tail'"}, "F", "tail\n"},
    {"NestedFor", {":For I :In 1 2", ":For J :In 'ab'", "I J", ":EndFor", ":EndFor"}, "F", "1 a\n1 b\n2 a\n2 b\n"},
    {"LeaveInnerLoop", {":For I :In 1 2", ":For J :In 'ab'", "I J", ":Leave", ":EndFor", ":EndFor"}, "F",
     "1 a\n2 a\n"},
    {"LeaveOuterLoopByLine", {":For I :In 1 2", ":For J :In 'ab'", "I J", ":Leave 1", ":EndFor", ":EndFor", "'tail'"},
     "F", "1 a\ntail\n"},
    {"ContinueLoop", {":For I :In 1 2 3", ":Continue", "'nothing'", ":EndFor", "I"}, "F", "3\n"},
    {"LeaveFromSingleLineIf", {":For I :In 1 2 3", "I", ":If 1 ⋄ :Leave ⋄ :EndIf", ":EndFor", "'tail'"}, "F",
     "1\ntail\n"},
    {"WhileLeave", {":While 1", "'once'", ":Leave", ":EndWhile"}, "F", "once\n"},
    {"WhileUntil", {":While 1", "'once'", ":Until 1"}, "F", "once\n"},
    {"RepeatCount", {":Repeat 2", "'r'", ":EndRepeat"}, "F", "r\nr\n"},
    {"RepeatUntil", {":Repeat", "'r'", ":Until 1"}, "F", "r\n"},
    {"SelectCase", {":Select 'x'", ":Case 'y'", "1", ":CaseList 'xyz'", "2", ":Else", "3", ":EndSelect"}, "F", "2\n"},
    {"GoTo", {"'row1'", ":GoTo 4", "'row2'", "'row4'"}, "F", "row1\nrow4\n"},
    {"GoToZeroEnds", {"'row1'", ":GoTo 0", "'row2'"}, "F", "row1\n"},
    {"Return", {"'row1'", ":Return", "'row2'"}, "F", "row1\n"},
    {"Branch", {"'row1'", "→4", "'row2'", "'row4'"}, "F", "row1\nrow4\n"},
    {"BranchZeroEnds", {"'row1'", "→0", "'row2'"}, "F", "row1\n"},
    {"BranchBeyondEnds", {"'row1'", "→99", "'row2'"}, "F", "row1\n"},
    {"BranchEmpty", {"→⍬", "'row1'"}, "F", "row1\n"},
    {"BranchToItsOwnLine", {"N←3", "N←N-1 ⋄ N ⋄ →2×N>0", "'end'"}, "F", "2\n1\n0\n"},
    {"BranchFloatTarget", {"→3.0", "'row2'", "'three'"}, "F", "three\n"},
    {"TryCatchAll", {":Try", "'r'", "'z'+1", "'nothing'", ":CatchAll", "'trapped'", ":EndTry", "'tail'"}, "F",
     "r\ntrapped\ntail\n"},
    {"TryCatchIf", {":Try", "'z'+1", ":CatchIf 0", "'no'", ":CatchIf 1", "'yes'", ":CatchAll", "'pall'", ":EndTry"}, "F",
     "yes\n"},
    {"TryNoMatchingHandler", {":Try", "'z'+1", ":CatchIf 0", "'no'", ":EndTry", "'tail'"}, "F", "tail\n"},
    {"TryWithoutError", {":Try", "'r'", ":CatchAll", "'nothing'", ":EndTry", "'tail'"}, "F", "r\ntail\n"},
    {"TryUnhandledInnerErrorEnds", {":Try", ":Try", "'z'+1", ":CatchIf 0", ":EndTry", "'nothing'", ":CatchAll", "'x'",
                                    ":EndTry"},
     "F", "nothing\n"},
    {"TryOuterStillArmedAfterInner", {":Try", ":Try", "'r'", ":CatchAll", "'x'", ":EndTry", "'z'+1", ":CatchAll",
                                      "'xouter'", ":EndTry"},
     "F", "r\nxouter\n"},
    {"TryErrorInInnerHandler", {":Try", ":Try", "'z'+1", ":CatchAll", "'z'+2", ":EndTry", ":CatchAll", "'xouter'",
                                ":EndTry"},
     "F", "xouter\n"},
    {"MismatchedNestedTry", {":Try", ":Try", "'z'+1"}, "F",
     "COULD NOT TRAP ERROR. MISMATCHED :TRY BLOCK?\nDOMAIN ERROR\nF[3]     'z'+1\n            ^\n"},
    {"TryInLoop", {":For I :In 1 2", ":Try", "I+'b'", ":CatchAll", "I", ":EndTry", ":EndFor"}, "F", "1\n2\n"},
    {"MismatchedTry", {":Try", "'z'+1"}, "F",
     "COULD NOT TRAP ERROR. MISMATCHED :TRY BLOCK?\nDOMAIN ERROR\nF[2]   'z'+1\n          ^\n"},
};

INSTANTIATE_TEST_SUITE_P(Control, FunctionTest, ::testing::ValuesIn(function_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A traced line shows its branches: the function, the line and the target.
TEST_F(ControlTest, TracedBranches) {
    run(define("F", {"'uno'", "→4", "'tres'", "→⍬", "'cinco'"}));
    uint64_t h = symbol_at(ws, symbol("F")).value;
    // Tracing is a flag on each line's own record, so only the two branch lines, 2 and 4, report.
    // The flag is ORed in to keep the record's other flags.
    block_flags(ws, function_line_record(ws, h, 2)) |= LINE_TRACE;
    block_flags(ws, function_line_record(ws, h, 4)) |= LINE_TRACE;
    EXPECT_EQ(last_output({"F"}), "uno\nF[2] →4\nF[4] →⍳0\ncinco\n");
}

TEST_F(ControlTest, BranchResumesSuspendedFunction) {
    std::vector<std::string> lines = define("F", {"'row1'", "'z'+1", "'three'"});
    lines.insert(lines.end(), {"F", "→3"});
    EXPECT_EQ(last_output(lines), "three\n");
    // F has run to its end after resuming, so no suspended call may remain.
    EXPECT_TRUE(state_indicator_empty(ws));
}

}  // namespace
