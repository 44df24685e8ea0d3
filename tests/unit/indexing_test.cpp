// Bracket indexing, indexed and selective assignment: the index walk's
// order and checks on hand-built index lists, the conformance of B, the
// rebuilding copies of nested values, the marked positions, and failed
// assignments that must leave their target's value and type untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/immediate.h"
#include "engine/core/names.h"
#include "engine/core/session_output.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/indexed_assignment.h"
#include "engine/primitives/indexing.h"
#include "engine/primitives/marked_positions.h"
#include "engine/primitives/match_find_iota.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

// Tests bracket indexing and assignment at two levels: some tests run APL lines and then call the
// engine's primitives directly on the values these left, others run whole assignment lines and
// look at the target afterwards. Values travel by variable name: run stores them, value_of and
// value_slot find them again, and same_value compares a block with a variable holding the expected
// result. The cases of a loop share one workspace and its stack, so an item left stacked or a
// changed ⎕IO has to be undone before the next case.
class IndexingTest : public SessionTest {
protected:
    IndexingTest() : SessionTest(4 << 20) {}

    // The lines are not echoed: the session shows only what they printed.
    void SetUp() override {
        // The base set-up runs first, so that nothing in it can undo the echo setting.
        SessionTest::SetUp();
        session.echo = false;
    }

    bool same_value(uint64_t block, const std::string& expected) {
        ws->depth_budget = MATCH_DEPTH_BUDGET;
        return arrays_match(block, value_of(expected), ws);
    }

    // Pushes an index list whose positions hold copies of the named
    // variables' values ("" for an elided position); returns its slot.
    uint64_t push_index_list(const std::vector<std::string>& positions) {
        // A first pass adds up the sizes, because the list and its copies share one allocation.
        uint64_t extra = 0;
        for (const std::string& p : positions)
            if (!p.empty()) extra += block_size(ws, value_of(p));
        uint64_t n = positions.size();
        alloc_array(int64_t(n), 4, TYPE_NESTED, extra, ws)[0] = n;
        uint64_t list = new_array_block(ws);
        uint64_t table = list + ws->new_data_offset;
        uint64_t at = ws->new_extra_offset;
        for (uint64_t i = 0; i < n; ++i) {
            // An entry is the copy's offset from the start of the list, not an address; 0 stands
            // for an elided position.
            ws_u64(ws, table + 8 * i) = positions[i].empty() ? 0 : at;
            if (positions[i].empty()) continue;
            // Looked up again rather than kept from the sizing pass, so that no block address from
            // before the allocation is used.
            uint64_t source = value_of(positions[i]);
            uint64_t size = block_size(ws, source);
            std::memmove(ws_ptr(ws, list + at), ws_ptr(ws, source), size);
            block_kind(ws, list + at) = 0;
            at += size;
        }
        // stack_top lies one 8-byte slot below the newest item, so the list just pushed is at
        // stack_top + 8.
        return ws->stack_top + 8;
    }

    // begin_index_walk must have set up the walk; for an empty index total is 0 and no position is
    // asked for.
    std::vector<uint64_t> walk_all(IndexWalk& walk) {
        std::vector<uint64_t> positions;
        for (uint64_t k = 0; k < walk.total; ++k) positions.push_back(next_index_position(walk, ws));
        return positions;
    }
};

// ---------------------------------------------------------------- the walk

struct WalkCase {
    const char* setup;
    std::vector<std::string> list;
    std::vector<uint64_t> positions;  // in A's ravel
    std::vector<uint64_t> shape;      // of the selection
};

TEST_F(IndexingTest, WalkGivesPositionsInRavelOrderOfTheResult) {
    // M has 4 columns, so a position is (row - ⎕IO) * 4 + (column - ⎕IO). Rows 1 2 with columns 4
    // 1 give 0+3, 0+0, 4+3 and 4+0, that is 3 0 7 4.
    const WalkCase cases[] = {
        // Rows 3 then 1, every column: the elided position runs fastest.
        {"R←3 1", {"R", ""}, {8, 9, 10, 11, 0, 1, 2, 3}, {2, 4}},
        // The last index wraps twice: the row term is recomputed each time.
        {"R←1 2 ⋄ C←4 1", {"R", "C"}, {3, 0, 7, 4}, {2, 2}},
        // A scalar index contributes no axis.
        {"S←2", {"", "S"}, {1, 5, 9}, {3}},
        // Float indices that are whole numbers select.
        {"R←6÷2 ⋄ C←2 2⍴1 2 3 4", {"R", "C"}, {8, 9, 10, 11}, {2, 2}},
        // With ⎕IO 0 a Boolean 0 selects the first row.
        {"⎕IO←0 ⋄ B←1 0=1", {"B", ""}, {4, 5, 6, 7, 0, 1, 2, 3}, {2, 4}},
        // An empty index of any type selects nothing.
        {"E←''", {"E", ""}, {}, {0, 4}},
    };
    for (const WalkCase& c : cases) {
        // ⎕IO goes back to 1 before each case, since one case leaves it at 0; the case's own setup
        // runs last and can override it.
        run({"⎕IO←1", "M←3 4⍴⍳12", c.setup});
        uint64_t list = push_index_list(c.list);
        IndexWalk walk;
        begin_index_walk(walk, list, value_slot("M"), ws);
        EXPECT_EQ(walk_all(walk), c.positions) << c.setup;
        EXPECT_EQ(std::vector<uint64_t>(walk.result_shape, walk.result_shape + walk.result_rank), c.shape) << c.setup;
        drop_items(1, ws);
    }
}

struct IndexErrorCase {
    const char* index;
    // 0 means that the index must be accepted.
    uint32_t error;
};

TEST_F(IndexingTest, IndexValuesAreCheckedAgainstTheAxis) {
    const IndexErrorCase cases[] = {
        {"2", 0},           {"0", ERR_INDEX},     {"4", ERR_INDEX},   {"¯1", ERR_INDEX},
        {"2.5", ERR_DOMAIN}, {"1=0", ERR_INDEX},   {"'a'", ERR_INDEX}, {"⊂1 2", ERR_INDEX},
        {"3 1 4", ERR_INDEX}, {"⍬", 0},
    };
    run({"V←10 20 30"});
    for (const IndexErrorCase& c : cases) {
        run({std::string("I←") + c.index});
        uint64_t list = push_index_list({"I"});
        IndexWalk walk;
        // The start and the walk are both inside the call, so a case fixes which error arises but
        // not at which of the two steps.
        uint32_t error = error_code_of([&] {
            begin_index_walk(walk, list, value_slot("V"), ws);
            walk_all(walk);
        });
        EXPECT_EQ(error, c.error) << c.index;
        // An error can cut the work short with items still stacked, so the stack is emptied
        // outright instead of dropping one item.
        ws->stack_top = ws->stack_base - 8;
    }
}

TEST_F(IndexingTest, ValidationRejectsALaterIndexBeforeAnyPositionIsTaken) {
    run({"V←10 20 30", "I←1 2 5"});
    uint64_t list = push_index_list({"I"});
    IndexWalk walk;
    // Kept outside error_code_of: the start has to accept this list, and validate_index_walk must
    // then find the 5 by itself, before next_index_position is ever called.
    begin_index_walk(walk, list, value_slot("V"), ws);
    EXPECT_EQ(error_code_of([&] { validate_index_walk(walk, ws); }), ERR_INDEX);
}

TEST_F(IndexingTest, ListsOfTheWrongLengthOrRankAreRankErrors) {
    run({"M←2 2⍴⍳4", "I←1"});
    uint64_t one = push_index_list({"I"});
    IndexWalk walk;
    EXPECT_EQ(error_code_of([&] { begin_index_walk(walk, one, value_slot("M"), ws); }), ERR_RANK);
}

// ---------------------------------------------------------------- conformance

struct ShapeCase {
    const char* value;
    std::vector<uint64_t> shape;
    uint32_t error;
};

TEST_F(IndexingTest, ValueConformsWhenShapesAgreeWithoutLengthOneAxes) {
    // Axes of length 1 are left out on both sides: 3 1 against 1 3 becomes 3 against 3. After
    // that, 2 3 fails against 3 2 by length, and 3 against 3 3 by rank. The scalar 5 and the
    // one-element ,5 both fit 2 2.
    const ShapeCase cases[] = {
        {"1 2 3", {3}, 0},          {"1 3⍴1", {3}, 0},         {"3 1⍴1", {1, 3}, 0},
        {"2 3⍴1", {3, 2}, ERR_LENGTH}, {"1 2 3", {3, 3}, ERR_RANK}, {"5", {2, 2}, 0},
        {",5", {2, 2}, 0},          {"1 2", {0}, ERR_LENGTH},   {"⍬", {0}, 0},
        {"1 2 3", {}, ERR_RANK},
    };
    for (const ShapeCase& c : cases) {
        run({std::string("B←") + c.value});
        uint32_t error = error_code_of([&] {
            // For the empty shape the rank is 0 and data() may be null, so the shape must not be
            // read then.
            check_assignment_shapes(value_of("B"), unsigned(c.shape.size()), c.shape.data(), ws);
        });
        EXPECT_EQ(error, c.error) << c.value;
    }
}

// ---------------------------------------------------------------- rebuilding

struct RefillCase {
    const char* structure;
    const char* values;
    const char* expected;
};

TEST_F(IndexingTest, RefillKeepsTheStructureAndTakesValuesInOrder) {
    // An item takes as many values as it has simple elements: of ⍳8, 'AB' takes 2 and the 2 3
    // matrix 6, while ⍬ takes none.
    const RefillCase cases[] = {
        {"(1 2)(3 4 5)", "10 20 30 40 50", "(10 20)(30 40 50)"},
        {"'AB' (2 3⍴0)", "⍳8", "(1 2)(2 3⍴3 4 5 6 7 8)"},
        {"(1 2)⍬(3 4)", "5 6 7 8", "(5 6)⍬(7 8)"},
        {"(1 2)(3 4)", "1 'a' 2 3", "(1 'a')(2 3)"},
    };
    for (const RefillCase& c : cases) {
        run({std::string("S←") + c.structure, std::string("L←") + c.values, std::string("E←") + c.expected});
        // The order matters: the scratch copy is begun, then built from S, which is still in
        // place, and only then installed as the new value of S.
        begin_scratch_copy(ROOM_BEYOND_ANY_WORKSPACE, ws);
        LeafValues leaves{value_slot("L"), 0};
        uint64_t copy = refill_structure(value_of("S"), leaves, ws);
        install_scratch_copy(copy, value_slot("S"), ws);
        EXPECT_TRUE(same_value(value_of("S"), "E")) << c.structure << " " << c.values;
        // next starts at 0 and moves on with each value taken, so this shows that none was left
        // over.
        EXPECT_EQ(leaves.next, array_element_count(ws, value_of("L"))) << c.structure;
    }
}

TEST_F(IndexingTest, ReplacingAnItemByAScalarCanMakeTheLevelSimple) {
    run({"S←5 (1 2)", "R←7", "E←5 7"});
    begin_scratch_copy(ROOM_BEYOND_ANY_WORKSPACE, ws);
    uint64_t s = value_of("S");
    // Item 1, counted from 0, is the vector 1 2. It is named by its own block, with 0 in the entry
    // field.
    ItemReplacement r{nested_item(ws, s, 1), 0, value_slot("R"), false};
    uint64_t copy = copy_replacing_item(r, s, ws);
    install_scratch_copy(copy, value_slot("S"), ws);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(array_type(ws, value_of("S")), TYPE_INT);
    EXPECT_TRUE(same_value(value_of("S"), "E"));
}

TEST_F(IndexingTest, ReplacingByEntryReachesAnItemInsideAnItem) {
    run({"S←(1 2)((3 4)(5 6))", "R←'abc'", "E←(1 2)((3 4)'abc')"});
    begin_scratch_copy(ROOM_BEYOND_ANY_WORKSPACE, ws);
    uint64_t s = value_of("S");
    uint64_t inner = nested_item(ws, s, 1);
    // Here the block is the enclosing item and the second field is the offset of an entry in it.
    // Entries take 8 bytes, so data offset + 8 is the second one, 5 6.
    ItemReplacement r{inner, array_data_offset(ws, inner) + 8, value_slot("R"), false};
    uint64_t copy = copy_replacing_item(r, s, ws);
    install_scratch_copy(copy, value_slot("S"), ws);
    EXPECT_TRUE(same_value(value_of("S"), "E"));
}

// ---------------------------------------------------------------- marks

TEST_F(IndexingTest, MarkedStructureNumbersSimpleElementsDepthFirst) {
    run({"S←(1 2)((3)(2 2⍴0))⍬"});
    // build_marked_structure is given no array; it finds S through the left cursor, which has to
    // be set first.
    cursor_init(0, LEFT_CURSOR_POS, value_slot("S"), ws);
    uint64_t bound = build_marked_structure(ws);
    // The vector 1 2 takes marks 0 and 1, the scalar 3 takes 2, the matrix 3 to 6 and ⍬ none; the
    // bound is one past the last.
    EXPECT_EQ(bound, POSITION_MARK + 7);
    uint64_t marked = top_item(ws).value;
    uint64_t second = nested_item(ws, marked, 1);
    uint64_t matrix = nested_item(ws, second, 1);
    EXPECT_EQ(array_rank(ws, matrix), 2u);
    EXPECT_EQ(ws_u64(ws, matrix + array_data_offset(ws, matrix)), POSITION_MARK + 3);
    // A scalar has no shape words, so its data start where the shape would otherwise be.
    EXPECT_EQ(ws_u64(ws, nested_item(ws, second, 0) + ARRAY_SHAPE), POSITION_MARK + 2);
    EXPECT_EQ(array_element_count(ws, nested_item(ws, marked, 2)), 0u);
}

// ---------------------------------------------------------------- failed assignments

struct FailedCase {
    const char* setup;
    const char* line;
    const char* unchanged;  // an expression that must still match the copy taken first
    uint8_t type;           // the target's element type afterwards
};

TEST_F(IndexingTest, FailedAssignmentLeavesTheTargetAsItWas) {
    const FailedCase cases[] = {
        {"A←1 2 3", "A[1 5]←9 9", "A", TYPE_INT},
        // The value needs a wider target, but a later index is bad.
        {"A←1 0 1", "A[1 2 4]←5 6.5 7", "A", TYPE_BOOL},
        // A character value needs a rebuild; the float index is bad.
        {"A←1 2 3", "A[3 1.5]←'ab'", "A", TYPE_INT},
        {"M←2 2⍴⍳4", "M[1 3;1]←0", "M", TYPE_INT},
        // Selective: the over-take fills carry no mark.
        {"A←⍳5", "(7↑A)←0", "A", TYPE_INT},
        {"A←(1 2)(3 4)", "(∊A)←1 2 3", "A", TYPE_NESTED},
    };
    for (const FailedCase& c : cases) {
        std::string name = c.unchanged;
        // COPY is taken between the setup and the failing line, so it holds the value from before
        // the attempt.
        run({c.setup, "COPY←" + name, c.line});
        EXPECT_TRUE(same_value(value_of(name), "COPY")) << c.line;
        // The type is checked on its own, since equal values alone would not show a target left
        // widened.
        EXPECT_EQ(array_type(ws, value_of(name)), c.type) << c.line;
        EXPECT_NE(session.output.find("ERROR"), std::string::npos) << c.line;
    }
}

TEST_F(IndexingTest, WideningHappensOnceToTheTypeTheValuesNeed) {
    // 0.5 forces A to floats; 1÷1 is 1 and fits the Booleans of B, which stay as they are; 2E20 is
    // beyond a 64-bit integer, so C becomes floats.
    run({"A←1 0 1", "A[2]←0.5", "E←1 0.5 1", "B←1 0 1", "B[1 3]←1÷1", "C←1 2 3", "C[1]←2E20"});
    EXPECT_EQ(array_type(ws, value_of("A")), TYPE_FLOAT);
    EXPECT_TRUE(same_value(value_of("A"), "E"));
    EXPECT_EQ(array_type(ws, value_of("B")), TYPE_BOOL);
    EXPECT_EQ(array_type(ws, value_of("C")), TYPE_FLOAT);
}

}  // namespace
