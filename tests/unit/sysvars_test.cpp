// Stored system variables: clear values, validators with their errors, and
// readers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/number_text.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

// A value read back from the result register.
struct Value {
    uint8_t type = 0;
    std::vector<uint64_t> shape;
    // Filled for TYPE_INT alone. A boolean, nested or index-generator value leaves ints, real and
    // chars at their defaults, so a test should check type before trusting an empty vector.
    std::vector<int64_t> ints;
    // Holds the first element of a TYPE_FLOAT value; further elements are not kept.
    double real = 0;
    std::vector<uint8_t> chars;
};

std::vector<uint8_t> apl(const std::string& utf8) { return utf8_to_apl(utf8); }

// Helpers push a value on the workspace's stack and return its slot, assign() hands that slot to
// the validator, and read() fetches the variable back as a plain Value that outlives the heap
// block.
class SysvarsTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The prompt replacement and the tab stops are reached without a workspace, and a clear
        // workspace takes them over. They must be reset before init_system_variables, or one
        // test's settings would show in the next.
        set_prompt_replacement(APL_BLANK);
        tab_stops() = TabStops{};
        init_system_variables(ws);
    }

    uint64_t array(uint8_t type, const std::vector<uint64_t>& shape, const void* data, size_t bytes) {
        return push_array(type, shape, data, bytes);
    }
    uint64_t ints(const std::vector<int64_t>& v, std::vector<uint64_t> shape) {
        return array(TYPE_INT, shape, v.data(), 8 * v.size());
    }
    // The shape comes from the number of elements, so ints({0}) is a one-element vector holding 0,
    // not a scalar. int_scalar passes an empty shape instead.
    uint64_t ints(const std::vector<int64_t>& v) { return ints(v, {v.size()}); }
    uint64_t int_scalar(int64_t v) { return ints({v}, {}); }
    uint64_t real(double d) { return array(TYPE_FLOAT, {}, &d, 8); }
    uint64_t bit(bool b) {
        // Boolean elements are packed from the top bit of the word down, so a true scalar is
        // 0x8000000000000000 and not 1.
        uint64_t word = uint64_t(b) << 63;
        return array(TYPE_BOOL, {}, &word, 8);
    }
    // The shape counts APL characters, one byte apiece, not UTF-8 bytes: "⍳5" is four bytes of
    // UTF-8 but two elements. The product of the shape must equal that converted length.
    uint64_t text(const std::string& utf8, std::vector<uint64_t> shape) {
        std::vector<uint8_t> c = apl(utf8);
        return array(TYPE_CHAR, shape, c.data(), c.size());
    }
    uint64_t text(const std::string& utf8) { return text(utf8, {apl(utf8).size()}); }
    uint64_t char_scalar(const std::string& utf8) { return text(utf8, {}); }

    Value read(unsigned slot) {
        read_system_variable(slot, ws);
        StackItem& r = ws->result_register;
        // The register must own its block, because the helper frees the block itself below.
        EXPECT_TRUE(item_owns(r));
        uint64_t b = r.value;
        Value v;
        v.type = array_type(ws, b);
        v.shape.assign(array_shape(ws, b), array_shape(ws, b) + array_rank(ws, b));
        uint64_t n = array_element_count(ws, b);
        const uint8_t* data = array_data(ws, b);
        if (v.type == TYPE_INT) v.ints.assign(reinterpret_cast<const int64_t*>(data), reinterpret_cast<const int64_t*>(data) + n);
        if (v.type == TYPE_FLOAT) std::memcpy(&v.real, data, 8);
        if (v.type == TYPE_CHAR) v.chars.assign(data, data + n);
        // The contents have been copied out by now. The register is emptied straight after the
        // block is freed, so that it does not go on naming freed storage.
        free_block(b, ws);
        r = StackItem{};
        return v;
    }

    // The error an assignment raises, or 0 when it is accepted.
    uint32_t assign(unsigned slot, uint64_t value_slot) {
        // Cleared first, so that a code left by an earlier refused assignment cannot be taken for
        // the result of this one.
        ws->error_code = 0;
        try {
            assign_system_variable(slot, value_slot, ws);
        } catch (const ExecutorJump&) {
            return ws->error_code;
        }
        // Reached only when no error was raised. It takes the pushed value off again, so that
        // value must still be the top item of the stack.
        drop_items(1, ws);
        return 0;
    }

    int64_t read_int(unsigned slot) {
        Value v = read(slot);
        EXPECT_EQ(v.type, TYPE_INT);
        EXPECT_TRUE(v.shape.empty());
        // The checks above do not stop the test, so an empty result has to be caught here before
        // element 0 is read; -1 then marks the failure.
        return v.ints.empty() ? -1 : v.ints[0];
    }
    // The tab stops read back as a vector whatever shape was assigned; a scalar 64 comes back as a
    // one-element vector.
    std::vector<int64_t> read_ht() {
        Value v = read(SYSVAR_HT);
        EXPECT_EQ(v.type, TYPE_INT);
        EXPECT_EQ(v.shape.size(), 1u);
        return v.ints;
    }
};

TEST_F(SysvarsTest, InitialEntriesHoldTheirPackedNamesAndClass) {
    // The list is indexed by slot number, so its order has to follow the numbering of the SYSVAR_
    // constants.
    const char* names[STORED_SYSVAR_COUNT] = {"⎕LX", "⎕IO", "⎕PP", "⎕PW", "⎕RL", "⎕CT",
                                              "⎕HT", "⎕FC", "⎕PR", "⎕CS", "⎕MC"};
    for (unsigned slot = 0; slot < STORED_SYSVAR_COUNT; ++slot) {
        std::vector<uint8_t> name = apl(names[slot]);
        const SymbolEntry& e = sysvar_entry(ws, slot);
        EXPECT_EQ(e.name, pack_short_name(name.data(), 3)) << names[slot];
        EXPECT_EQ(e.name_class, NC_PERMANENT) << names[slot];
        EXPECT_EQ(e.length, 3) << names[slot];
        EXPECT_EQ(e.use_count, 0) << names[slot];
    }
    // symbol_token takes a position relative to the start of the system variable table, hence the
    // subtraction; the token is twice the slot number.
    EXPECT_EQ(symbol_token(sysvar_entry_pos(SYSVAR_MC) - SYSVAR_TABLE_POS), 2 * SYSVAR_MC);
}

TEST_F(SysvarsTest, ClearWorkspaceValues) {
    EXPECT_EQ(read(SYSVAR_LX).chars, std::vector<uint8_t>{});
    EXPECT_EQ(read(SYSVAR_LX).type, TYPE_CHAR);
    EXPECT_EQ(read_int(SYSVAR_IO), 1);
    EXPECT_EQ(read_int(SYSVAR_PP), 10);
    EXPECT_EQ(read_int(SYSVAR_PW), 80);
    EXPECT_EQ(read_int(SYSVAR_RL), 16807);
    EXPECT_EQ(read_int(SYSVAR_CS), 0);
    // The exponent of an 80-bit extended number has a bias of 16383, so 16334 means 2 to the power
    // -49, about 1.78e-15. The tolerance 3e-15 is about 1.69 times that, which puts it in this
    // binade.
    EXPECT_EQ(ext_ct(ws).sign_exponent, 16334);
    Value ct = read(SYSVAR_CT);
    EXPECT_EQ(ct.type, TYPE_FLOAT);
    EXPECT_EQ(ct.real, 3e-15);
    EXPECT_EQ(read(SYSVAR_FC).chars, apl(".,*0_¯"));
    Value pr = read(SYSVAR_PR);
    EXPECT_EQ(pr.shape, std::vector<uint64_t>{1});
    EXPECT_EQ(pr.chars, std::vector<uint8_t>{APL_BLANK});
    Value mc = read(SYSVAR_MC);
    // The missing character reads as a scalar, unlike the prompt replacement above, which reads as
    // a one-element vector.
    EXPECT_TRUE(mc.shape.empty());
    EXPECT_EQ(mc.chars, apl("?"));
    EXPECT_EQ(read_ht(), std::vector<int64_t>{});
    EXPECT_EQ(index_origin(ws), 1);
    EXPECT_EQ(print_precision(ws), 10);
}

// Print width, prompt replacement and tab stops outlive a clear, because they are also held
// outside the workspace. The missing character, random link and index origin go back to their
// clear values.
TEST_F(SysvarsTest, ClearTakesTheTaskCopiesAndKeepsTabStops) {
    EXPECT_EQ(assign(SYSVAR_PW, int_scalar(100)), 0u);
    EXPECT_EQ(task.print_width, 100);
    EXPECT_EQ(assign(SYSVAR_PR, text("*")), 0u);
    EXPECT_EQ(assign(SYSVAR_HT, ints({8})), 0u);
    EXPECT_EQ(assign(SYSVAR_MC, char_scalar("#")), 0u);
    EXPECT_EQ(assign(SYSVAR_RL, int_scalar(5)), 0u);
    EXPECT_EQ(assign(SYSVAR_IO, int_scalar(0)), 0u);

    // Laying out wipes the stored entries, and init_system_variables then fills them again, so the
    // two calls must come in this order.
    lay_out_clear_workspace(ws);
    init_system_variables(ws);
    EXPECT_EQ(read_int(SYSVAR_PW), 100);
    EXPECT_EQ(read(SYSVAR_PR).chars, apl("*"));
    EXPECT_EQ(read_ht(), std::vector<int64_t>{8});
    EXPECT_EQ(read(SYSVAR_MC).chars, apl("?"));
    EXPECT_EQ(missing_character(), DEFAULT_MISSING_CHARACTER);
    EXPECT_EQ(read_int(SYSVAR_RL), 16807);
    EXPECT_EQ(read_int(SYSVAR_IO), 1);
}

TEST_F(SysvarsTest, OneElementIntegerVariables) {
    struct Case {
        unsigned slot;
        // A function rather than a ready slot: the loop lays the workspace out afresh for each
        // case, which would destroy a value pushed earlier.
        std::function<uint64_t()> value;
        uint32_t error;
        // Looked at only when error is 0; a refused assignment is compared with the value read
        // beforehand.
        int64_t stored;
    };
    // The cases sit at the edges of the ranges: precision from 1, with 20 cut down to 15 rather
    // than refused; width 40 to 390; random link up to 2147483646; ⎕CS up to 7. A single element
    // of any tried rank is accepted, as are a boolean and a whole real, while none or two give a
    // length error.
    const Case cases[] = {
        {SYSVAR_PP, [&] { return int_scalar(20); }, 0, 15},
        {SYSVAR_PP, [&] { return int_scalar(1); }, 0, 1},
        {SYSVAR_PP, [&] { return int_scalar(0); }, ERR_DOMAIN, 0},
        {SYSVAR_PW, [&] { return int_scalar(39); }, ERR_DOMAIN, 0},
        {SYSVAR_PW, [&] { return int_scalar(391); }, ERR_DOMAIN, 0},
        {SYSVAR_PW, [&] { return int_scalar(40); }, 0, 40},
        {SYSVAR_PW, [&] { return int_scalar(390); }, 0, 390},
        {SYSVAR_IO, [&] { return int_scalar(2); }, ERR_DOMAIN, 0},
        {SYSVAR_IO, [&] { return int_scalar(-1); }, ERR_DOMAIN, 0},
        {SYSVAR_IO, [&] { return ints({0}); }, 0, 0},
        {SYSVAR_IO, [&] { return ints({0}, {1, 1}); }, 0, 0},
        {SYSVAR_IO, [&] { return ints({1, 1}); }, ERR_LENGTH, 0},
        {SYSVAR_IO, [&] { return ints({}); }, ERR_LENGTH, 0},
        {SYSVAR_IO, [&] { return bit(false); }, 0, 0},
        {SYSVAR_IO, [&] { return real(0.0); }, 0, 0},
        {SYSVAR_IO, [&] { return real(0.5); }, ERR_DOMAIN, 0},
        {SYSVAR_IO, [&] { return char_scalar("1"); }, ERR_DOMAIN, 0},
        {SYSVAR_RL, [&] { return int_scalar(0); }, ERR_DOMAIN, 0},
        {SYSVAR_RL, [&] { return int_scalar(2147483646); }, 0, 2147483646},
        {SYSVAR_RL, [&] { return int_scalar(2147483647); }, ERR_DOMAIN, 0},
        {SYSVAR_CS, [&] { return int_scalar(7); }, 0, 7},
        {SYSVAR_CS, [&] { return int_scalar(8); }, ERR_DOMAIN, 0},
    };
    for (const Case& c : cases) {
        lay_out_clear_workspace(ws);
        init_system_variables(ws);
        // Read rather than assumed, since the print width carries over from case to case: after
        // the case that stores 40, the next one starts from 40 and not 80.
        int64_t before = read_int(c.slot);
        EXPECT_EQ(assign(c.slot, c.value()), c.error) << "slot " << c.slot << " stored " << c.stored;
        EXPECT_EQ(read_int(c.slot), c.error ? before : c.stored) << "slot " << c.slot;
    }
}

TEST_F(SysvarsTest, PrintWidthGoesToTheTask) {
    EXPECT_EQ(assign(SYSVAR_PW, int_scalar(132)), 0u);
    EXPECT_EQ(print_width(ws), 132);
    EXPECT_EQ(task.print_width, 132);
    EXPECT_EQ(assign(SYSVAR_PW, int_scalar(20)), ERR_DOMAIN);
    // A refused width leaves the task's copy alone as well as the stored one.
    EXPECT_EQ(task.print_width, 132);
}

TEST_F(SysvarsTest, ComparisonTolerance) {
    // The tolerance must be at least 0 and below 1. The bound 1 is refused both as a real and as
    // an integer.
    EXPECT_EQ(assign(SYSVAR_CT, real(1.0)), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_CT, int_scalar(1)), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_CT, real(-0.5)), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_CT, ints({0, 0})), ERR_LENGTH);
    EXPECT_EQ(assign(SYSVAR_CT, char_scalar("0")), ERR_DOMAIN);
    EXPECT_EQ(comparison_tolerance(ws), 3e-15);

    EXPECT_EQ(assign(SYSVAR_CT, real(1e-10)), 0u);
    Value v = read(SYSVAR_CT);
    EXPECT_EQ(v.type, TYPE_FLOAT);
    EXPECT_EQ(v.real, 1e-10);
    // This literal is the largest double below 1, so it tests the upper bound from inside.
    EXPECT_EQ(assign(SYSVAR_CT, real(0.9999999999999999)), 0u);

    EXPECT_EQ(assign(SYSVAR_CT, int_scalar(0)), 0u);
    EXPECT_TRUE(extended_is_zero(ext_ct(ws)));
    EXPECT_EQ(read(SYSVAR_CT).real, 0.0);

    // A nonzero tolerance is put back first, so that the boolean zero has something to change.
    EXPECT_EQ(assign(SYSVAR_CT, real(1e-10)), 0u);
    EXPECT_EQ(assign(SYSVAR_CT, bit(false)), 0u);
    EXPECT_TRUE(extended_is_zero(ext_ct(ws)));
    EXPECT_EQ(assign(SYSVAR_CT, real(0.0)), 0u);
    EXPECT_TRUE(extended_is_zero(ext_ct(ws)));
}

TEST_F(SysvarsTest, HorizontalTabs) {
    EXPECT_EQ(assign(SYSVAR_HT, ints({8, 16, 24})), 0u);
    EXPECT_EQ(read_ht(), (std::vector<int64_t>{8, 16, 24}));
    // The stops are kept as a set of columns, not as the assigned list, so they read back in
    // ascending order.
    EXPECT_EQ(assign(SYSVAR_HT, ints({24, 8})), 0u);
    EXPECT_EQ(read_ht(), (std::vector<int64_t>{8, 24}));
    // Columns outside 1 to 160 are dropped without an error: 0, 161 and 200 vanish while 1 and 160
    // stay. A negative column, tried below, is a domain error instead.
    EXPECT_EQ(assign(SYSVAR_HT, ints({0, 200, 1, 160, 161})), 0u);
    EXPECT_EQ(read_ht(), (std::vector<int64_t>{1, 160}));
    EXPECT_EQ(assign(SYSVAR_HT, ints({0, 200})), 0u);
    EXPECT_EQ(read_ht(), std::vector<int64_t>{});
    EXPECT_FALSE(tab_stops().any);

    EXPECT_EQ(assign(SYSVAR_HT, int_scalar(64)), 0u);
    EXPECT_EQ(read_ht(), std::vector<int64_t>{64});
    EXPECT_TRUE(is_tab_stop(64, tab_stops()));
    EXPECT_EQ(assign(SYSVAR_HT, ints({}, {0})), 0u);
    EXPECT_EQ(read_ht(), std::vector<int64_t>{});

    // A matrix passes when it has a single element; with two elements it is a rank error.
    EXPECT_EQ(assign(SYSVAR_HT, ints({65}, {1, 1})), 0u);
    EXPECT_EQ(read_ht(), std::vector<int64_t>{65});
    EXPECT_EQ(assign(SYSVAR_HT, ints({1, 2}, {1, 2})), ERR_RANK);
    EXPECT_EQ(assign(SYSVAR_HT, text("ab")), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_HT, ints({8, -1})), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_HT, real(2.5)), ERR_DOMAIN);
    EXPECT_EQ(read_ht(), std::vector<int64_t>{65});
}

TEST(TabStopsTest, ColumnsAreBitsOfLittleEndianWords) {
    TabStops set{};
    set_tab_stop(0, set);
    set_tab_stop(161, set);
    // Columns 0 and 161 lie just outside the range, so setting them must not even raise the flag
    // that says stops exist.
    EXPECT_FALSE(set.any);
    set_tab_stop(1, set);
    set_tab_stop(65, set);
    set_tab_stop(160, set);
    EXPECT_TRUE(set.any);
    // Zeroed beforehand, because the column bits need not fill the three words and the last one is
    // compared whole.
    uint64_t words[3] = {};
    std::memcpy(words, set.columns, sizeof set.columns);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 1u);
    // Column c is bit (c-1) mod 64 of word (c-1)/64. Column 160 gives 159 = 2×64 + 31, so bit 31
    // of word 2; column 65 gives bit 0 of word 1.
    EXPECT_EQ(words[2], uint64_t(1) << 31);
    EXPECT_TRUE(is_tab_stop(160, set));
    EXPECT_FALSE(is_tab_stop(159, set));
}

TEST_F(SysvarsTest, FormatControlCharacters) {
    EXPECT_EQ(assign(SYSVAR_FC, text(".,")), 0u);
    EXPECT_EQ(read(SYSVAR_FC).chars, apl(".,"));
    // Positions not stored read as their defaults.
    std::vector<uint8_t> seen;
    for (unsigned i = 0; i < QUAD_FC_LENGTH; ++i) seen.push_back(format_control_char(ws, i));
    EXPECT_EQ(seen, apl(".,*0_¯"));

    // Only a character vector will do here: a scalar and a one-row matrix are domain errors, and
    // seven characters, one more than there are positions, a length error.
    EXPECT_EQ(assign(SYSVAR_FC, char_scalar(".")), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_FC, text("abcdefg")), ERR_LENGTH);
    EXPECT_EQ(assign(SYSVAR_FC, text(".,", {1, 2})), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_FC, ints({1, 2})), ERR_DOMAIN);
    EXPECT_EQ(read(SYSVAR_FC).chars, apl(".,"));

    EXPECT_EQ(assign(SYSVAR_FC, text("abcdef")), 0u);
    EXPECT_EQ(format_control_char(ws, 5), apl("f")[0]);
}

TEST_F(SysvarsTest, StoredCopiesAreOwnedByTheEntryAndReplaced) {
    EXPECT_EQ(assign(SYSVAR_LX, ints({1, 2, 3})), 0u);
    uint64_t first = sysvar_entry(ws, SYSVAR_LX).value;
    ASSERT_NE(first, 0u);
    EXPECT_EQ(block_owner_kind(ws, first), OWNER_SYMBOL);
    EXPECT_EQ(block_backref(ws, first), sysvar_entry_pos(SYSVAR_LX));
    // The owning slot is the value field, 8 bytes into the entry, whereas the back reference names
    // the start of the entry.
    EXPECT_EQ(owning_slot(first, ws, HEAP_OWN_LOCATION), sysvar_entry_pos(SYSVAR_LX) + 8);

    // The copy survives the assigned value being freed.
    Value lx = read(SYSVAR_LX);
    EXPECT_EQ(lx.ints, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(lx.shape, std::vector<uint64_t>{3});

    EXPECT_EQ(assign(SYSVAR_LX, text("⍳5")), 0u);
    // Either outcome means the old copy was given back: the block is marked free, or the heap top
    // has come down to it or below.
    EXPECT_TRUE(block_is_free(ws, first) || ws->heap_top <= first);
    EXPECT_EQ(read(SYSVAR_LX).chars, apl("⍳5"));

    // A nested array is refused, and the text stored before must survive. The array is built by
    // hand on the stack, and its slot lies 8 bytes above stack_top.
    uint64_t* shape = alloc_array(0, 4, TYPE_NESTED, 0, ws);
    shape[0] = 0;
    top_item(ws).subtag = 0;
    EXPECT_EQ(assign(SYSVAR_LX, ws->stack_top + 8), ERR_DOMAIN);
    EXPECT_EQ(read(SYSVAR_LX).chars, apl("⍳5"));
}

TEST_F(SysvarsTest, IndexGeneratorValueIsCopiedWhole) {
    // An index generator of five elements stores just its first value, so one 8-byte word is
    // passed. The block is inspected directly because read() does not collect elements of this
    // type.
    int64_t first = 1;
    EXPECT_EQ(assign(SYSVAR_LX, array(TYPE_IOTA, {5}, &first, 8)), 0u);
    read_system_variable(SYSVAR_LX, ws);
    uint64_t b = ws->result_register.value;
    EXPECT_EQ(array_type(ws, b), TYPE_IOTA);
    EXPECT_EQ(array_shape(ws, b)[0], 5u);
    EXPECT_EQ(ws_load<int64_t>(ws, b + array_data_offset(ws, b)), 1);
}

TEST_F(SysvarsTest, PromptReplacement) {
    EXPECT_EQ(assign(SYSVAR_PR, text("")), 0u);
    Value v = read(SYSVAR_PR);
    EXPECT_EQ(v.type, TYPE_CHAR);
    EXPECT_EQ(v.shape, std::vector<uint64_t>{0});
    // An empty value means no replacement, which is kept as a separate marker, distinct from a
    // blank.
    EXPECT_EQ(prompt_replacement(), NO_PROMPT_REPLACEMENT);

    EXPECT_EQ(assign(SYSVAR_PR, char_scalar("*")), 0u);
    v = read(SYSVAR_PR);
    EXPECT_EQ(v.shape, std::vector<uint64_t>{1});
    EXPECT_EQ(v.chars, apl("*"));
    EXPECT_EQ(prompt_replacement(), apl("*")[0]);

    EXPECT_EQ(assign(SYSVAR_PR, text("ab")), ERR_LENGTH);
    EXPECT_EQ(assign(SYSVAR_PR, int_scalar(5)), ERR_DOMAIN);
    EXPECT_EQ(assign(SYSVAR_PR, text("#", {1, 1})), 0u);
    EXPECT_EQ(read(SYSVAR_PR).chars, apl("#"));
    // Emptiness is judged by the element count: a 3 by 0 matrix works like an empty vector.
    EXPECT_EQ(assign(SYSVAR_PR, text("", {3, 0})), 0u);
    EXPECT_EQ(prompt_replacement(), NO_PROMPT_REPLACEMENT);
}

TEST_F(SysvarsTest, MissingCharacter) {
    EXPECT_EQ(assign(SYSVAR_MC, char_scalar("#")), 0u);
    Value v = read(SYSVAR_MC);
    EXPECT_TRUE(v.shape.empty());
    EXPECT_EQ(v.chars, apl("#"));
    EXPECT_EQ(missing_character(), apl("#")[0]);
    // This code point has no APL character, so converting it yields the character just assigned.
    // That shows the assignment reaches the conversion tables and not just the stored entry.
    EXPECT_EQ(unicode_to_apl(0x4E2D), apl("#")[0]);

    EXPECT_EQ(assign(SYSVAR_MC, text("")), ERR_LENGTH);
    EXPECT_EQ(assign(SYSVAR_MC, text("ab")), ERR_LENGTH);
    EXPECT_EQ(assign(SYSVAR_MC, int_scalar(1)), ERR_DOMAIN);
    EXPECT_EQ(read(SYSVAR_MC).chars, apl("#"));
    // The character is set without reference to a workspace and SetUp does not call this function,
    // so the test puts the default back itself.
    set_missing_character(DEFAULT_MISSING_CHARACTER);
}

}  // namespace
