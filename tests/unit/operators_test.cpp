// Operators, derived functions, continuations and execution of text: the
// stack operations on derived-function records, and sessions (a scripted
// task echoing each line as a terminal would) that apply each, the outer
// product and defined operators, execute text, and run ⎕EA, ⎕EC and
// evaluated input, checking that every line leaves the workspace clean.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/continuations.h"
#include "engine/core/derived.h"
#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/immediate.h"
#include "engine/primitives/dispatch.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

// Exercises the machinery behind operators, first by building stack items by hand and calling the
// record functions on them, then by running whole sessions and comparing the output. The
// hand-built tests follow ownership: a heap block points back at the stack item or symbol that
// owns it, and both ends must change together. The session tests type definitions and expressions
// as lines, and many finish with expect_clean_state(), which needs suspended functions to have
// been cleared with → first.
class OperatorsTest : public SessionTest {
protected:
    OperatorsTest() : SessionTest(8 << 20) {}

    // The heap's extent once every hole is closed.
    uint64_t compacted_heap_top() {
        // Compaction moves blocks, so a block position read before this call may be stale
        // afterwards.
        if (ws->freed_bytes != 0) compact_heap_now(ws);
        return ws->heap_top;
    }

    void expect_clean_state() {
        // The stack grows downwards; when it is empty its top lies 8 bytes below the base.
        EXPECT_EQ(ws->stack_top, ws->stack_base - 8);
        EXPECT_FALSE(item_owns(ws->result_register));
        EXPECT_TRUE(state_indicator_empty(ws));
        EXPECT_EQ(ws->current_line, 0u);
        EXPECT_EQ(ws_u64(ws, OPERATOR_RECORD_POS), 0u);
        EXPECT_EQ(ws_item(ws, EC_VALUE_POS).value, 0u);
        EXPECT_EQ(trap_word(ws), 0u);
        EXPECT_EQ(check_symbol_table(ws), 0);
    }

    // Pushes an integer vector as a new item; returns its block.
    uint64_t push_vector(std::initializer_list<int64_t> values) {
        // The single dimension is stored before the block is fetched. It takes 8 bytes at
        // ARRAY_SHAPE, so element i lies at ARRAY_SHAPE + 8 + 8 × i.
        alloc_array(int64_t(values.size()), 4, TYPE_INT, 0, ws)[0] = values.size();
        uint64_t b = new_array_block(ws);
        uint64_t i = 0;
        for (int64_t v : values) ws_store<int64_t>(ws, b + ARRAY_SHAPE + 8 + 8 * i++, v);
        top_item(ws).subtag = 0;
        return b;
    }
};

const std::vector<std::string> SQ = {"∇R←SQ X", "R←X×X", "∇"};
const std::vector<std::string> PLUS = {"∇R←A PLUS B", "R←A+B", "∇"};
const std::vector<std::string> TWICE = {"∇R←(F TWICE) X", "R←F F X", "∇"};
// Counts its calls in N.
const std::vector<std::string> COUNT = {"N←0", "∇R←COUNT X", "N←N+1", "R←X", "∇"};

// Keeps the order given, so definitions must come before the lines that use them.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& p : parts) lines.insert(lines.end(), p.begin(), p.end());
    return lines;
}

// ------------------------------------------------------------ records

TEST_F(OperatorsTest, WrappingAnOwnedArrayEmbedsItAndFreesTheBlock) {
    uint64_t original = push_vector({7, 8, 9});
    uint64_t size = block_size(ws, original);
    uint64_t item = ws->stack_top;
    uint64_t record = make_item_reference_block(item, 0, ws);
    EXPECT_EQ(top_item(ws).tag, TAG_DERIVED);
    EXPECT_EQ(top_item(ws).value, record);
    EXPECT_EQ(block_backref(ws, record), item);
    // The freed block is either a hole inside the heap or, if the heap shrank, lies at or above
    // its new top.
    EXPECT_TRUE(block_is_free(ws, original) || ws->heap_top <= original);
    // Compaction keeps the record reachable through its item.
    compact_heap_now(ws);
    // The record may have moved, so its position is read again from the item that owns it.
    record = top_item(ws).value;
    EXPECT_EQ(array_type(ws, record), TYPE_DERIVED);
    EXPECT_EQ(ws_ref<uint8_t>(ws, record + DR_FIRST), OPERAND_EMBEDDED);
    // The slot holds an offset from the record's own start, not a workspace position, so it stays
    // right when the record moves.
    EXPECT_EQ(ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE), uint64_t(DR_EMBEDDED));
    uint64_t embedded = record + DR_EMBEDDED;
    EXPECT_EQ(block_size(ws, embedded), size);
    // 8 skips the dimension and 16 the first two elements, leaving the third, 9.
    EXPECT_EQ(ws_load<int64_t>(ws, embedded + ARRAY_SHAPE + 8 + 16), 9);
}

TEST_F(OperatorsTest, WrappingANameCopiesItsValueAndLeavesTheName) {
    uint64_t rel = symbol("V");
    push_vector({4, 5});
    ws_item(ws, ws->stack_top).tag = TAG_OWNS | CLASS_ARRAY;
    uint64_t b = top_item(ws).value;
    SymbolEntry& e = symbol_at(ws, rel);
    // Hands the array from the stack item to the symbol. The symbol's value and the block's owner
    // kind and back reference must agree, or the block would have no matching owner.
    e.value = b;
    e.name_class = NC_VARIABLE;
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = SYSVAR_TABLE_POS + rel;
    // The item now names V without TAG_OWNS, so wrapping it has to copy the array rather than take
    // it.
    top_item(ws) = StackItem{CLASS_ARRAY, 0, {}, symbol_token(rel)};
    uint64_t record = make_item_reference_block(ws->stack_top, 0, ws);
    EXPECT_EQ(symbol_at(ws, rel).value, b);
    EXPECT_FALSE(block_is_free(ws, b));
    EXPECT_EQ(ws_load<int64_t>(ws, record + DR_EMBEDDED + ARRAY_SHAPE + 8), 4);
}

TEST_F(OperatorsTest, WrappingAFunctionKeepsItsItemInTheFirstSlot) {
    struct Case {
        uint8_t tag;
        uint64_t value;
        uint8_t kept_tag;
    };
    // A slash token used as a function is kept as the primitive it is.
    for (Case c : {Case{CLASS_PRIMITIVE, 91, CLASS_PRIMITIVE}, Case{CLASS_NAMED_FUNCTION, 40, CLASS_NAMED_FUNCTION},
                   Case{7, 95, CLASS_PRIMITIVE}}) {
        push_new_item(c.tag, 0, c.value, ws);
        uint64_t record = make_item_reference_block(ws->stack_top, 0, ws);
        EXPECT_EQ(ws_ref<uint8_t>(ws, record + DR_FIRST), c.kept_tag);
        EXPECT_EQ(ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE), c.value);
        // With no array embedded, the record is just the block header and its fixed data.
        EXPECT_EQ(block_size(ws, record), BLOCK_HEADER_BYTES + DERIVED_RECORD_DATA);
        drop_items(1, ws);
    }
}

TEST_F(OperatorsTest, EachBindingTakesTheTokensSlot) {
    push_vector({1});
    push_new_item(CLASS_EACH, 0, TOKEN_EACH, ws);
    push_new_item(CLASS_PRIMITIVE, 0, 91, ws);
    // Items are 16 bytes and the stack grows downwards, so this is the slot one below the top,
    // where the each token lies. The primitive above it is consumed and the vector beneath stays.
    uint64_t each_slot = ws->stack_top + 16;
    EXPECT_EQ(make_item_value_reference(ws), STATE_REDUCE);
    EXPECT_EQ(ws->stack_top, each_slot);
    EXPECT_EQ(top_item(ws).tag, TAG_DERIVED);
    EXPECT_EQ(top_item(ws).subtag, MOD_EACH);
    EXPECT_EQ(block_backref(ws, top_item(ws).value), each_slot);
}

TEST_F(OperatorsTest, PoppingOverTheNextItemMovesOwnership) {
    push_new_item(TAG_CONTINUATION, 0, 0, ws);
    uint64_t b = push_vector({3});
    uint64_t lower = ws->stack_top + 16;
    // The vector replaces the continuation item below it. Its block must then point back at the
    // lower slot, since the old one is no longer on the stack.
    pop_item_over_next(ws);
    EXPECT_EQ(ws->stack_top, lower);
    EXPECT_EQ(top_item(ws).value, b);
    EXPECT_EQ(block_backref(ws, b), lower);
    // An item that owns nothing has no value.
    push_new_item(TAG_OWNS | CLASS_ARRAY, 1, 0, ws);
    EXPECT_THROW(pop_item_over_next(ws), ExecutorJump);
}

// The form bits pick one of four primitives, by scan or reduce and by first or last axis. The axis
// stored in the record must reappear in bits 16 to 23 of the function's value, above the token in
// the low byte.
TEST_F(OperatorsTest, ASlashWithAnArrayOperandBecomesReplicateOrExpand) {
    struct Case {
        uint8_t form;
        uint8_t token;
    };
    for (Case c : {Case{MOD_REDUCE_SCAN, 95}, Case{MOD_REDUCE_SCAN | SUBTAG_SCAN, 127},
                   Case{MOD_REDUCE_SCAN | SUBTAG_FIRST_AXIS, 55},
                   Case{MOD_REDUCE_SCAN | SUBTAG_FIRST_AXIS | SUBTAG_SCAN, 53}}) {
        push_vector({1, 0, 1});
        uint64_t record = make_item_reference_block(ws->stack_top, 0, ws);
        ws_store<uint64_t>(ws, record + DR_SLASH_AXIS, 2);
        top_item(ws).subtag = c.form;
        // An empty item for copy_value_to_item to fill with the array; the record's own slot
        // beneath it turns into the primitive.
        push_new_item(0, 0, 0, ws);
        copy_value_to_item(ws);
        EXPECT_EQ(top_item(ws).tag, TAG_OWNS | CLASS_ARRAY);
        EXPECT_EQ(array_element_count(ws, top_item(ws).value), 3u);
        const StackItem& f = ws_item(ws, ws->stack_top + 16);
        EXPECT_EQ(f.tag, CLASS_PRIMITIVE);
        EXPECT_EQ(uint8_t(f.value), c.token);
        EXPECT_EQ((f.value >> 16) & 0xFF, 2u);
        EXPECT_EQ(f.subtag, 0);
        drop_items(2, ws);
    }
}

TEST_F(OperatorsTest, AnAbandonedLoopLeavesAnEmptyValue) {
    // Two arrays are left above the continuation, as if a loop stopped halfway. The reset must
    // free both and put an item with value 0 in the continuation's result slot; the heap back at
    // its start shows that nothing stayed allocated.
    uint64_t k = save_executor_registers(CK_EACH, 2, 0, ws);
    push_vector({1});
    push_vector({2});
    EXPECT_EQ(reset_frame_with_empty_result(k, ws), STATE_FUNCTION_RESULT);
    EXPECT_EQ(ws->stack_top, k + CR_RESULT);
    EXPECT_EQ(top_item(ws).tag, TAG_OWNS | CLASS_ARRAY);
    EXPECT_EQ(top_item(ws).subtag, 1);
    EXPECT_EQ(top_item(ws).value, 0u);
    EXPECT_EQ(compacted_heap_top(), heap_start(ws));
}

// ------------------------------------------------------------ sessions

struct SessionCase {
    // Also the source of the test's name, so within a suite the texts must still differ once
    // everything but letters and digits is removed.
    const char* what;
    std::vector<std::string> lines;
    std::string shown;  // output of the last line
};

// Test names show the case, not its bytes.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.what; }

class OperatorSessionTest : public OperatorsTest, public ::testing::WithParamInterface<SessionCase> {};

// GoogleTest accepts only letters, digits and underscores in parameter names, so blanks and
// punctuation are dropped. The cast to unsigned char matters because isalnum is undefined for
// negative values.
std::string case_name(const ::testing::TestParamInfo<SessionCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

TEST_P(OperatorSessionTest, LastLineShows) {
    const SessionCase& c = GetParam();
    EXPECT_EQ(last_output(c.lines), c.shown) << c.what;
    // → leaves a function that an error suspended.
    run({"→"});
    expect_clean_state();
}

// A single item is extended to the other side's length. Otherwise shapes must match, and rank
// counts even when the number of elements agrees: a 2 by 2 matrix against 4 items is a RANK ERROR.
// An error raised by the operand is reported at the operand's own line, here PLUS[1], and not at
// the each.
INSTANTIATE_TEST_SUITE_P(
    Each, OperatorSessionTest,
    ::testing::Values(
        SessionCase{"monadic each of a defined function", join({SQ, {"SQ¨1 2 3"}}), "1 4 9\n"},
        SessionCase{"dyadic each", join({PLUS, {"1 2 3 PLUS¨4 5 6"}}), "5 7 9\n"},
        SessionCase{"a single left item is extended", join({PLUS, {"10 PLUS¨1 2 3"}}), "11 12 13\n"},
        SessionCase{"a single right item is extended", join({PLUS, {"1 2 3 PLUS¨10"}}), "11 12 13\n"},
        SessionCase{"each of a primitive", {"1 2 3+¨4 5 6"}, "5 7 9\n"},
        SessionCase{"results of mixed types widen", join({SQ, {"SQ¨1 2.5"}}), "1 6.25\n"},
        SessionCase{"non-scalar results nest", join({SQ, {"SQ¨(1 2)(3 4)"}}), "1 4  9 16\n"},
        SessionCase{"each of each", join({SQ, {"SQ¨¨(1 2)(3)"}}), "1 4  9\n"},
        SessionCase{"lengths must agree", join({PLUS, {"1 2 3 PLUS¨4 5"}}),
                    "LENGTH ERROR\n      1 2 3 PLUS¨4 5\n                ^\n"},
        SessionCase{"ranks must agree", join({PLUS, {"(2 2⍴1) PLUS¨1 2 3 4"}}),
                    "RANK ERROR\n      (2 2⍴1)PLUS¨1 2 3 4\n                 ^\n"},
        SessionCase{"each on an empty argument is empty", join({SQ, {"⍴SQ¨⍬"}}), "0\n"},
        SessionCase{"an error in the operand suspends it", join({PLUS, {"'AB' PLUS¨1"}}),
                    "DOMAIN ERROR\nPLUS[1] R←A+B\n           ^\n"},
        SessionCase{"each of execute", {"⍎¨'2+3' '4×5'"}, "5 20\n"}),
    case_name);

// The operand arrives as F, G or N, and the derived function is then called with the rest. SQ
// TWICE 3 squares 3 to 9 and then to 81. In SQ TIMES 2 3 the strand is split: 2 becomes the
// operand N and 3 the argument, again giving 81. In PLUS WITH 10 SQ 2 the argument is SQ 2, so 10
// + 4 = 14.
INSTANTIATE_TEST_SUITE_P(
    Operators, OperatorSessionTest,
    ::testing::Values(
        SessionCase{"outer product of a primitive", {"1 2∘.+1 2 3"}, "2 3 4\n3 4 5\n"},
        SessionCase{"outer product of a defined function", join({PLUS, {"1 2∘.PLUS 10 20"}}), "11 21\n12 22\n"},
        SessionCase{"outer product used monadically", {"∘.+1 2"}, "VALENCE ERROR\n      ∘.+1 2\n        ^\n"},
        SessionCase{"inner product used monadically", {"+.×2 3"}, "VALENCE ERROR\n      +.×2 3\n        ^\n"},
        SessionCase{"monadic operator, defined operand", join({SQ, TWICE, {"SQ TWICE 3"}}), "81\n"},
        SessionCase{"monadic operator, derived operand", join({SQ, TWICE, {"SQ¨ TWICE 1 2"}}), "1 16\n"},
        SessionCase{"derived function applied with each", join({SQ, TWICE, {"(SQ TWICE)¨1 2"}}), "1 16\n"},
        SessionCase{"array left operand",
                    join({PLUS, {"∇R←(A APPLY F) X", "R←A F X", "∇", "10 APPLY PLUS 5"}}), "15\n"},
        SessionCase{"dyadic operator, primitive right operand",
                    join({SQ, {"∇R←(F AND G) X", "R←(F X) G X", "∇", "SQ AND + 3"}}), "12\n"},
        SessionCase{"dyadic derived function",
                    join({PLUS, {"∇R←A (F SWAP) B", "R←B F A", "∇", "2 PLUS SWAP 10"}}), "12\n"},
        SessionCase{"array right operand split from the argument",
                    join({SQ, {"∇R←(F TIMES N) X;I", "R←X ⋄ I←0", ":While I<N", "R←F R ⋄ I←I+1", ":EndWhile", "∇",
                               "SQ TIMES 2 3"}}),
                    "81\n"},
        SessionCase{"array right operand before a function",
                    join({PLUS, SQ, {"∇R←(F WITH N) X", "R←N F X", "∇", "PLUS WITH 10 SQ 2"}}), "14\n"},
        SessionCase{"defined operator used dyadically but monadic",
                    join({SQ, TWICE, {"1 (SQ TWICE) 2"}}), "VALENCE ERROR\n      1(SQ TWICE)2\n           ^\n"}),
    case_name);

// The first item ⎕EC returns is 0 after an error, 1 for a value, 2 for an assignment and 3 when
// there was nothing to run; the second is the event pair, 0 0 without an error. The third is the
// value, or the error report as text. ⎕EA runs its right text and turns to the left one only after
// an error, and an error in the left text is reported as for execute.
INSTANTIATE_TEST_SUITE_P(
    Execute, OperatorSessionTest,
    ::testing::Values(
        SessionCase{"execute", {"⍎'2+3'"}, "5\n"},
        SessionCase{"empty text", {"⍎''"}, "\n"},
        SessionCase{"a number is not executed", {"⍎5"}, "5\n"},
        SessionCase{"assignment is not shown", {"⍎'A←3'"}, ""},
        SessionCase{"statements of a text", {"⍎'A←4 ⋄ A×2'"}, "8\n"},
        SessionCase{"execute of execute", {"⍎'⍎''2×3'''"}, "6\n"},
        SessionCase{"error in the text", {"⍎'1÷0'"}, "⍎ DOMAIN ERROR\n      1÷0\n       ^\n"},
        SessionCase{"no value at the end", {"⍎'+'"}, "⍎ SYNTAX ERROR\n      +\n"},
        SessionCase{"matrix text", {"⍎2 2⍴'ab'"}, "RANK ERROR\n      ⍎2 2⍴'ab'\n      ^\n"},
        SessionCase{"inside a function", {"∇R←EVAL T", "R←⍎T", "∇", "EVAL '10×2'"}, "20\n"},
        SessionCase{"controlled value", {"(C E V)←⎕EC '2+3'", "C E V"}, "1  0 0  5\n"},
        SessionCase{"controlled assignment", {"(C E V)←⎕EC 'A←3'", "C E V"}, "2  0 0  3\n"},
        SessionCase{"controlled error", {"(C E V)←⎕EC '1÷0'", "C E"}, "0  5 4\n"},
        SessionCase{"controlled error report", {"(C E V)←⎕EC '1÷0'", "V"}, "DOMAIN ERROR\n      1÷0\n       ^\n\n"},
        SessionCase{"controlled nothing", {"(C E V)←⎕EC ''", "C E (⍴V)"}, "3  0 0  0 0\n"},
        SessionCase{"controlled error in a function",
                    join({PLUS, {"(C E V)←⎕EC '1 2 PLUS 1 2 3'", "C E"}}), "0  5 3\n"},
        SessionCase{"controlled error in nested text", {"(C E V)←⎕EC '⍎''1÷0'''", "C E"}, "0  5 4\n"},
        SessionCase{"controlled tokenising error", {"(C E V)←⎕EC '1 ∇ 2'", "C E"}, "0  0 2\n"},
        SessionCase{"controlled text must be characters", {"⎕EC 5"}, "DOMAIN ERROR\n      ⎕EC 5\n      ^\n"},
        SessionCase{"alternate after an error", {"'0' ⎕EA '1÷0'"}, "0\n"},
        SessionCase{"alternate not needed", {"'0' ⎕EA '2+3'"}, "5\n"},
        SessionCase{"alternate after an error in a function", join({PLUS, {"'99' ⎕EA '1 2 PLUS 1 2 3'"}}), "99\n"},
        SessionCase{"alternate after a tokenising error", {"'5' ⎕EA '1 ∇ 2'"}, "5\n"},
        SessionCase{"alternate's own error is reported", {"'1÷0' ⎕EA '1÷0'"}, "⍎ DOMAIN ERROR\n      1÷0\n       ^\n"}),
    case_name);

TEST_F(OperatorsTest, EachDoesNotCallItsOperandForAnEmptyArgumentNorBeforeTheArgumentsConform) {
    run(join({COUNT, {"∇R←A COUNT2 B", "N←N+1", "R←A", "∇"}}));
    EXPECT_EQ(last_output({"COUNT¨⍬", "N"}), "0\n");
    // N is not reset between these lines, so it must still be 0 after the LENGTH ERROR and reach
    // exactly 3 after the last each.
    EXPECT_EQ(last_output({"1 2 3 COUNT2¨4 5", "N"}), "0\n");
    EXPECT_EQ(last_output({"COUNT¨1 2 3", "N"}), "3\n");
    expect_clean_state();
}

TEST_F(OperatorsTest, LoopsAndExecutedTextLeaveNothingBehind) {
    const std::vector<std::string> lines = {"SQ¨1 2 3",      "1 2 PLUS¨3",         "1 2∘.PLUS 3 4",
                                            "SQ¨ TWICE 1 2", "⍎'2+3'",             "C←⎕EC '1÷0'",
                                            "'0' ⎕EA '1÷0'", "SQ¨⍬",               "SQ TWICE 2",
                                            "X←⎕",           "4",                  "⎕EC 'A←3'"};
    // The first pass creates the names and their values. The second merely replaces them with
    // equal ones, so growth of the compacted heap between the two would be storage left behind.
    // The 4 among the lines answers the ⎕ before it.
    run(join({SQ, PLUS, TWICE, lines}));
    uint64_t heap = compacted_heap_top();
    run(lines);
    expect_clean_state();
    EXPECT_EQ(compacted_heap_top(), heap);
}

TEST_F(OperatorsTest, AnErrorInsideAnEachLeavesTheOperandSuspendedAndTheBranchClearsIt) {
    run(PLUS);
    last_output({"'AB' PLUS¨1"});
    EXPECT_FALSE(state_indicator_empty(ws));
    run({"→"});
    expect_clean_state();
}

// Each level of a recursion through ⎕EA traps the error of the level
// below and its alternate fails in turn: the alternates start one after the
// other from the executor's restart point instead of nesting on the machine
// stack, and the last error is reported.
class DeepRecursionTest : public SessionTest {
protected:
    // Eight times the size the other operator tests pass, leaving room for many levels.
    DeepRecursionTest() : SessionTest(64 << 20) {}
};

TEST_F(DeepRecursionTest, AlternatesFailingLevelAfterLevelDoNotNest) {
    // G has no exit condition, so the calls deepen until one fails. Its left argument to ⎕EA is
    // the number 1 rather than text, and the report looked for is a DOMAIN ERROR at G[1].
    std::string text = last_output({"∇R←G N", "R←N ⎕EA 'G N'", "∇", "G 1"});
    EXPECT_NE(text.find("DOMAIN ERROR\nG[1] R←N ⎕EA 'G N'\n"), std::string::npos) << text;
    run({"→"});
    // Shows that trapping works normally again after the failed recursion has been cleared.
    EXPECT_EQ(last_output({"'2+3' ⎕EA '1÷0'"}), "5\n");
}

TEST_F(OperatorsTest, AnErrorInExecutedTextSuspendsTheFunctionThatRanIt) {
    EXPECT_EQ(last_output({"∇R←EVAL T", "R←⍎T", "∇", "EVAL '1÷0'"}), "⍎ DOMAIN ERROR\n      1÷0\n       ^\n");
    unsigned levels = 0;
    // Walks from the newest frame to the oldest, where the link is 0. EVAL is the one level
    // expected; the executed text adds none.
    for (uint64_t f = newest_si_frame(ws); f != 0; f = older_si_frame(f, ws)) ++levels;
    EXPECT_EQ(levels, 1u);
    EXPECT_FALSE(ws->state_flags & SF_EXECUTING_TEXT);
    run({"→"});
    expect_clean_state();
}

TEST_F(OperatorsTest, DeepRecursionThroughEachRunsWithoutTheMachineStack) {
    run({"∇R←DOWN N", ":If N>0", "R←N+DOWN¨N-1", ":Else", "R←0", ":EndIf", "∇"});
    // Each level adds its N to the result of the one below: 3000 × 3001 ÷ 2 = 4501500.
    EXPECT_EQ(last_output({"DOWN 3000"}), "4501500\n");
    expect_clean_state();
}

TEST_F(OperatorsTest, EvaluatedInputRunsTheLineTypedAndAsksAgainAfterAnError) {
    EXPECT_EQ(run({"X←⎕", "2+3", "X"}), "      X←⎕\n⎕:\n      2+3\n      X\n5\n");
    // The ⎕ takes the next line typed as its answer. After 1÷0 it reports the error and prompts
    // again, so 7 becomes the value of Y and the assignment waiting on it completes.
    EXPECT_EQ(run({"Y←⎕", "1÷0", "7", "Y"}),
              "      Y←⎕\n⎕:\n      1÷0\nDOMAIN ERROR\n      1÷0\n       ^\n⎕:\n      7\n      Y\n7\n");
    expect_clean_state();
}

TEST_F(OperatorsTest, EvaluatedInputInsideAFunctionReturnsItsValueThere) {
    run({"∇R←ASK", "R←10×⎕", "∇"});
    // The answer goes back into the line of ASK that was waiting: 10 × 4 is returned and 1 added,
    // giving 41.
    EXPECT_EQ(run({"1+ASK", "4"}), "      1+ASK\n⎕:\n      4\n41\n");
    expect_clean_state();
}

TEST_F(OperatorsTest, EvaluatedInputWithoutALineIsAnInterrupt) {
    session.fail_next_read = true;
    // The INTERRUPT is reported against the line that asked, with the caret under its ⎕, and
    // leaves nothing suspended.
    EXPECT_EQ(run({"X←⎕"}), "      X←⎕\n⎕:\n      \nINTERRUPT\n      X←⎕\n        ^\n");
    expect_clean_state();
}

TEST_F(OperatorsTest, EvaluatedInputIsRefusedInsideControlledText) {
    // The refusal is an ordinary trapped error: code 0 with event 3 2, and no prompt.
    EXPECT_EQ(last_output({"(C E V)←⎕EC '⎕'", "C E"}), "0  3 2\n");
    expect_clean_state();
}

}  // namespace
