// The core's periphery: the object table's compaction pre-pass (freeing,
// cutting and renumbering, with every kind of stored index rewritten), the
// row sort and letter indices of the name list, and the editor command's
// refusals.  ⎕NL, ⎕MOUNT and the file primitives are covered by their
// session transcripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/derived.h"
#include "engine/core/editor_command.h"
#include "engine/objects/object_table.h"
#include "engine/primitives/name_list.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/workspace/commands.h"
#include "workspace_fixture.h"

namespace {

// ---------------------------------------------------------------- object table

// Where a test object keeps the index it was made with, to tell it apart
// after renumbering.
constexpr uint64_t OBJECT_MARK = 80;
// The mark takes eight bytes from offset 80, so a block must reach at least byte 88; 100 data
// bytes after the header leave room for it.
constexpr uint64_t OBJECT_DATA_BYTES = 100;

class ObjectTableTest : public WorkspaceTest {
protected:
    // The position is read from the workspace at each call, because a compaction may move the
    // table or give it back; entry and word go through it for the same reason.
    uint64_t table() { return ws->object_table; }
    uint64_t word(uint64_t field) { return ws_u64(ws, table() + field); }
    uint64_t entry(uint64_t i) { return ws_u64(ws, object_table_entry_pos(table(), i)); }

    // A table of `capacity` entries, as the object layer grows it.
    void make_table(uint64_t capacity) {
        // OBJECT_TABLE_ENTRIES is an offset from the block's start and so includes the header,
        // while alloc_block is given the data bytes alone.
        uint64_t b = alloc_block(OBJECT_TABLE_ENTRIES - BLOCK_HEADER_BYTES + 8 * capacity, ws);
        // A zero entry means a free index, so the whole table has to be cleared before its fields
        // are set.
        std::memset(ws_ptr(ws, b + BLOCK_DATA), 0, block_size(ws, b) - BLOCK_HEADER_BYTES);
        block_kind(ws, b) = OWNER_FIXED;
        // The back-reference names the workspace field that holds the table's position, so that
        // field can be corrected when the block moves.
        block_backref(ws, b) = OBJECT_TABLE_POS;
        ws->object_table = b;
        array_type(ws, b) = TYPE_OBJECT_TABLE;
        ws_u64(ws, b + OBJECT_TABLE_CAPACITY) = capacity;
        // Entry 0 counts as live although no object ever has that index, so an empty table has a
        // live count of 1 and its lowest free index is 1.
        ws_u64(ws, b + OBJECT_TABLE_LIVE) = 1;
        ws_u64(ws, b + OBJECT_TABLE_FIRST_FREE) = 1;
    }

    // Objects without members at the given indices; the live count and the
    // lowest free index follow.
    void make_objects(const std::vector<uint64_t>& indices) {
        for (uint64_t i : indices) {
            uint64_t b = alloc_block(OBJECT_DATA_BYTES, ws);
            std::memset(ws_ptr(ws, b + BLOCK_DATA), 0, block_size(ws, b) - BLOCK_HEADER_BYTES);
            block_kind(ws, b) = OWNER_OBJECT;
            ws_ref<uint8_t>(ws, b + OBJECT_NO_MEMBERS) = 1;
            block_backref(ws, b) = 0;
            ws_u64(ws, b + OBJECT_INDEX) = i;
            ws_u64(ws, b + OBJECT_MARK) = i;
            ws_u64(ws, object_table_entry_pos(table(), i)) = b;
        }
        // One more than the number of objects, for entry 0: 49 objects give 50.
        ws_u64(ws, table() + OBJECT_TABLE_LIVE) = indices.size() + 1;
        // The scan has no bound of its own, so the given indices must leave at least one entry of
        // the table free.
        uint64_t free = 1;
        while (entry(free) != 0) ++free;
        ws_u64(ws, table() + OBJECT_TABLE_FIRST_FREE) = free;
    }

    uint64_t object(uint64_t i) { return entry(i); }

    // A vector of object references, on the stack.
    uint64_t push_references(const std::vector<uint64_t>& refs) {
        // The returned pointer is at the shape; for a vector that is one word, the length, and the
        // elements follow it directly.
        uint64_t* shape = alloc_array(int64_t(refs.size()), 4, TYPE_REF, 0, ws);
        shape[0] = refs.size();
        std::copy(refs.begin(), refs.end(), shape + 1);
        return new_array_block(ws);
    }

    // The array on top of the stack becomes the value of a variable.
    void assign_top(const std::string& name) {
        std::vector<uint8_t> n = utf8_to_apl(name);
        uint64_t rel = find_or_add_symbol(n.data(), unsigned(n.size()), ws);
        uint64_t b = top_item(ws).value;
        // The item is taken off the stack without freeing its block, because the symbol becomes
        // the block's owner in the lines below.
        ws->stack_top += 16;
        SymbolEntry& e = symbol_at(ws, rel);
        e.name_class = NC_VARIABLE;
        e.value = b;
        // Only the owner bits are replaced; the other bits of the kind byte stay as they were.
        block_kind(ws, b) = uint8_t((block_kind(ws, b) & ~KIND_OWNER_MASK) | OWNER_SYMBOL);
        block_backref(ws, b) = SYSVAR_TABLE_POS + rel;
    }
    // The name is looked up anew at each call, so the value is right even if its block has moved
    // since assign_top. A name that does not exist would be added.
    uint64_t variable(const std::string& name) {
        std::vector<uint8_t> n = utf8_to_apl(name);
        return symbol_at(ws, find_or_add_symbol(n.data(), unsigned(n.size()), ws)).value;
    }

    // A reference vector of one element written as a block at `b` (inside
    // another block: no back-reference of its own).
    void write_reference_block(uint64_t b, uint64_t ref) {
        block_kind(ws, b) = OWNER_FIXED;
        block_flags(ws, b) = 0;
        set_block_size(ws, b, REFERENCE_BLOCK_BYTES);
        array_type(ws, b) = TYPE_REF;
        array_rank_field(ws, b) = 4;
        array_shape(ws, b)[0] = 1;
        ws_u64(ws, b + ARRAY_SHAPE + 8) = ref;
    }
    // The size has to cover the array header and two words, the length 1 and the single reference.
    static constexpr uint64_t REFERENCE_BLOCK_BYTES = 32;

    // A nested vector of reference vectors of one element, on the stack.
    uint64_t push_nested_references(const std::vector<uint64_t>& refs) {
        uint64_t n = refs.size();
        uint64_t* shape = alloc_array(int64_t(n), 4, TYPE_NESTED, REFERENCE_BLOCK_BYTES * n, ws);
        shape[0] = n;
        uint64_t b = new_array_block(ws);
        for (uint64_t i = 0; i < n; ++i) {
            // An element of the nested vector is an offset from the start of the outer block, not
            // a workspace position, so it stays right when the block moves. The second inner block
            // lies 32 bytes after the first.
            uint64_t offset = ws->new_extra_offset + REFERENCE_BLOCK_BYTES * i;
            ws_u64(ws, b + ARRAY_SHAPE + 8 + 8 * i) = offset;
            write_reference_block(b + offset, refs[i]);
        }
        return b;
    }

    // A derived-function record that embeds a reference vector as its
    // first operand, on the stack.
    uint64_t push_record_with_references(uint64_t ref) {
        uint64_t item = push_new_block_item(DERIVED_RECORD_DATA + REFERENCE_BLOCK_BYTES, ws);
        // push_new_block_item returns the position of the stack word that holds the block's
        // position, so one more read gives the record.
        uint64_t record = ws_u64(ws, item);
        std::memset(ws_ptr(ws, record + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
        array_type(ws, record) = TYPE_DERIVED;
        ws_ref<uint8_t>(ws, record + DR_FIRST) = OPERAND_EMBEDDED;
        // The operand slot holds the offset of the embedded array within the record, and its tag
        // says that the value is to be read that way.
        ws_u64(ws, record + DR_FIRST + SLOT_VALUE) = DR_EMBEDDED;
        write_reference_block(record + DR_EMBEDDED, ref);
        return record;
    }

    // Elements of a nested vector are eight bytes wide too, so this also reads the offset of an
    // inner array.
    uint64_t reference(uint64_t array, uint64_t i) { return ws_u64(ws, array + array_data_offset(ws, array) + 8 * i); }
};

TEST_F(ObjectTableTest, CreatedEmptyAndGivenBackWhenNoObjectIsLeft) {
    create_object_table(ws);
    ASSERT_NE(table(), 0u);
    EXPECT_EQ(word(OBJECT_TABLE_CAPACITY), OBJECT_TABLE_INITIAL_CAPACITY);
    EXPECT_EQ(word(OBJECT_TABLE_LIVE), 1u);
    EXPECT_EQ(word(OBJECT_TABLE_FIRST_FREE), 1u);
    EXPECT_EQ(block_size(ws, table()), OBJECT_TABLE_ENTRIES + 8 * OBJECT_TABLE_INITIAL_CAPACITY);
    EXPECT_EQ(array_type(ws, table()), TYPE_OBJECT_TABLE);
    for (uint64_t i = 0; i < OBJECT_TABLE_INITIAL_CAPACITY; ++i) EXPECT_EQ(entry(i), 0u);

    uint64_t made_at = table();
    // A second call must leave the existing table in place, or the objects in it would be lost.
    create_object_table(ws);
    EXPECT_EQ(table(), made_at);

    shrink_object_table(ws);
    EXPECT_EQ(ws->object_table, 0u);
    // The table was the last block of the heap, so giving it back lowers heap_top to where the
    // table began.
    EXPECT_EQ(ws->heap_top, made_at);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

struct CutCase {
    const char* name;
    uint64_t capacity;
    uint64_t objects;          // at indices 1 to this
    uint64_t capacity_after;
};

// Test names show the case, not its bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class ObjectTableCutTest : public ObjectTableTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ObjectTableCutTest, KeepsOneHundredSpareEntriesWithoutRenumbering) {
    const CutCase& c = GetParam();
    make_table(c.capacity);
    std::vector<uint64_t> indices;
    for (uint64_t i = 1; i <= c.objects; ++i) indices.push_back(i);
    make_objects(indices);
    // The objects fill indices 1 to n without a gap, so no index has to change and the lowest free
    // one must be the same after the cut.
    uint64_t first_free = word(OBJECT_TABLE_FIRST_FREE);

    compact_heap_now(ws);

    EXPECT_EQ(word(OBJECT_TABLE_CAPACITY), c.capacity_after);
    EXPECT_EQ(block_size(ws, table()), OBJECT_TABLE_ENTRIES + 8 * c.capacity_after);
    EXPECT_EQ(word(OBJECT_TABLE_FIRST_FREE), first_free);
    EXPECT_EQ(word(OBJECT_TABLE_LIVE), c.objects + 1);
    for (uint64_t i = 1; i <= c.objects; ++i) {
        ASSERT_NE(object(i), 0u);
        EXPECT_EQ(ws_u64(ws, object(i) + OBJECT_MARK), i);
    }
    // The bytes cut from the table's end must be reclaimed in the same compaction, not left as a
    // hole.
    EXPECT_EQ(ws->freed_bytes, 0u);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// A table is cut when at least 200 entries are free, to the live count plus 100. With 300 entries,
// 49 objects make 50 live and 250 free, so 150 remain; 99 objects leave exactly 200 free, so 200
// remain; 100 objects leave 199 free and nothing is cut.
INSTANTIATE_TEST_SUITE_P(ObjectTableCuts, ObjectTableCutTest,
                         ::testing::Values(CutCase{"all_live_below_one_hundred", 300, 49, 150},
                                           CutCase{"fewer_than_200_free", 300, 100, 300},
                                           CutCase{"exactly_200_free", 300, 99, 200},
                                           CutCase{"small_table", 100, 10, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectTableTest, SpreadObjectsAreRenumberedAndEveryStoredIndexFollows) {
    make_table(300);
    // 49 objects: 1-39, 200-208 and 250; the live count word is 50, so the
    // ten above it move into 40-49, the highest first.
    std::vector<uint64_t> indices;
    for (uint64_t i = 1; i <= 39; ++i) indices.push_back(i);
    for (uint64_t i = 200; i <= 208; ++i) indices.push_back(i);
    indices.push_back(250);
    make_objects(indices);
    // Index 250 goes to 40, the lowest gap, then 208 to 41, 207 to 42 and so on down to 200, which
    // goes to 49.
    std::map<uint64_t, uint64_t> moved = {{250, 40}};
    for (uint64_t i = 0; i <= 8; ++i) moved[208 - i] = 41 + i;
    auto now = [&](uint64_t i) { return moved.count(i) ? moved[i] : i; };

    // The objects refer to each other in three ways: one that moves names another that moves, 208
    // becoming 41; one that stays names one that moves, 250 becoming 40; and index 7 must stay as
    // it is.
    ws_u64(ws, object(250) + OBJECT_CLASS_INDEX) = 208;
    ws_u64(ws, object(1) + OBJECT_LINK_INDEX) = 250;
    ws_u64(ws, object(2) + OBJECT_CLASS_INDEX) = 7;
    ws->current_class = 207;
    // The frame saves the current class, 207, before it is set to 205, so the index is stored in
    // two places; they must become 42 and 44.
    uint64_t frame = push_si_frame(0, 0, ws);
    ws->current_class = 205;

    // V must read 40, 3, 49 and 0 afterwards: two references that move, one that stays and a zero,
    // which refers to no object.
    push_references({250, 3, 200, 0});
    assign_top("V");
    uint64_t nested = push_nested_references({208, 39});
    // The stack position is kept rather than the block's, so the block can be found again through
    // its item after the table has shrunk.
    uint64_t nested_item = ws->stack_top;
    uint64_t record = push_record_with_references(250);
    uint64_t record_item = ws->stack_top;
    ASSERT_EQ(check_symbol_table(ws), 0);

    // The pre-pass is called alone, so the indices are checked before a compaction moves anything;
    // the compaction follows at the end.
    shrink_object_table(ws);

    EXPECT_EQ(word(OBJECT_TABLE_CAPACITY), 150u);
    EXPECT_EQ(word(OBJECT_TABLE_LIVE), 50u);
    EXPECT_EQ(word(OBJECT_TABLE_FIRST_FREE), 50u);
    EXPECT_EQ(block_size(ws, table()), OBJECT_TABLE_ENTRIES + 8 * 150);
    for (uint64_t original : indices) {
        uint64_t i = now(original);
        ASSERT_LT(i, 50u) << original;
        ASSERT_NE(object(i), 0u);
        EXPECT_EQ(ws_u64(ws, object(i) + OBJECT_MARK), original);
        EXPECT_EQ(ws_u64(ws, object(i) + OBJECT_INDEX), i);
    }
    // The entries that the moved objects left must be zero, or an old index would still lead to an
    // object.
    for (uint64_t i = 50; i < 150; ++i) EXPECT_EQ(entry(i), 0u) << i;

    EXPECT_EQ(ws_u64(ws, object(now(250)) + OBJECT_CLASS_INDEX), now(208));
    EXPECT_EQ(ws_u64(ws, object(1) + OBJECT_LINK_INDEX), now(250));
    EXPECT_EQ(ws_u64(ws, object(2) + OBJECT_CLASS_INDEX), 7u);
    EXPECT_EQ(ws->current_class, now(205));
    EXPECT_EQ(ws_u64(ws, frame + SIF_CURRENT_CLASS), now(207));

    uint64_t v = variable("V");
    EXPECT_EQ(reference(v, 0), now(250));
    EXPECT_EQ(reference(v, 1), 3u);
    EXPECT_EQ(reference(v, 2), now(200));
    EXPECT_EQ(reference(v, 3), 0u);
    nested = ws_u64(ws, nested_item + 8);
    // The inner read gives the offset of the element's array, which is added to the outer block's
    // position to reach the reference in it.
    EXPECT_EQ(reference(nested + reference(nested, 0), 0), now(208));
    EXPECT_EQ(reference(nested + reference(nested, 1), 0), 39u);
    record = ws_u64(ws, record_item + 8);
    EXPECT_EQ(reference(record + DR_EMBEDDED, 0), now(250));

    // With 100 entries free the table is no longer due for a cut, so this compaction must keep the
    // new indices.
    compact_heap_now(ws);
    EXPECT_EQ(check_symbol_table(ws), 0);
    EXPECT_EQ(ws_u64(ws, object(now(250)) + OBJECT_MARK), 250u);
}

TEST_F(ObjectTableTest, LeftAloneWhileLongNamesAreGatheredIntoTheHeap) {
    // A table with no object, which the pre-pass gives back, and a small
    // hole above it, which the gathering compaction leaves for later.
    create_object_table(ws);
    push_references({0});
    uint64_t hole = ws->stack_top;
    free_block(ws_u64(ws, hole + 8), ws);
    // The item stays on the stack, so its tag is cleared to stop it from referring to the freed
    // block.
    ws_item(ws, hole).tag = 0;
    uint64_t made_at = table();

    std::vector<uint8_t> name = utf8_to_apl("AVERYLONGNAME");
    find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    // Had the pre-pass run here, the empty table would be gone; the gathering compaction may only
    // move it down.
    EXPECT_NE(ws->object_table, 0u);
    EXPECT_LE(ws->object_table, made_at);
    EXPECT_EQ(check_symbol_table(ws), 0);

    compact_heap_now(ws);
    EXPECT_EQ(ws->object_table, 0u);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// ---------------------------------------------------------------- name list

class SortRowsTest : public WorkspaceTest {
protected:
    // Sorts the rows in a workspace buffer and reads them back.
    std::vector<std::string> sorted(const std::vector<std::string>& rows, uint64_t width) {
        // The rows are written into the free space above heap_top without being allocated, so
        // nothing may allocate before they are read back.
        uint64_t data = ws->heap_top;
        // Exactly width bytes are copied from each row, so no row may be shorter than that.
        for (uint64_t i = 0; i < rows.size(); ++i) std::memcpy(ws_ptr(ws, data + i * width), rows[i].data(), width);
        sort_rows(rows.size(), width, data, ws);
        std::vector<std::string> out;
        for (uint64_t i = 0; i < rows.size(); ++i)
            out.emplace_back(reinterpret_cast<const char*>(ws_ptr(ws, data + i * width)), width);
        return out;
    }
};

TEST_F(SortRowsTest, OrdersRowsByUnsignedCharacterCodes) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<std::string> expected;
    };
    // As signed characters these codes would be negative and sort before the letters; as unsigned
    // ones, 225 and 226 come after both Z and the brace, code 123.
    const std::string high_a(1, char(225)), high_b(1, char(226));
    const Case cases[] = {
        {{"ZZ  ", "A1  ", "BETA"}, {"A1  ", "BETA", "ZZ  "}},
        {{high_b + "A", "ZA", high_a + "Z", "{A"}, {"ZA", "{A", high_a + "Z", high_b + "A"}},
        {{"B", "A"}, {"A", "B"}},
        {{"Q"}, {"Q"}},
        {{"AB", "AA", "AB", "AA"}, {"AA", "AA", "AB", "AB"}},
    };
    for (const Case& c : cases) EXPECT_EQ(sorted(c.rows, c.rows[0].size()), c.expected);
}

TEST_F(SortRowsTest, LongerListsComeOutAsAPlainSortPutsThem) {
    // The fixed seed gives the same rows at every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint64_t count : {2u, 4u, 6u, 10u, 11u, 37u, 200u, 5000u}) {
        std::vector<std::string> rows;
        for (uint64_t i = 0; i < count; ++i) {
            std::string row(3, ' ');
            // Codes 97 to 123 in three columns make 19683 different rows, so the list of 5000 will
            // hold equal ones; as these cannot be told apart, the order among them does not
            // matter.
            for (char& ch : row) ch = char(97 + random() % 27);
            rows.push_back(row);
        }
        std::vector<std::string> expected = rows;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted(rows, 3), expected) << count;
    }
}

TEST_F(SortRowsTest, RowsWiderThanTheLimitAreLeftAsTheyAre) {
    // The rows are given in the wrong order, so a sort would show: one character over the limit
    // they stay as they are, at the limit itself they are swapped.
    std::vector<std::string> rows = {std::string(SORT_ROW_WIDTH_LIMIT + 1, 'B'), std::string(SORT_ROW_WIDTH_LIMIT + 1, 'A')};
    EXPECT_EQ(sorted(rows, SORT_ROW_WIDTH_LIMIT + 1), rows);
    std::vector<std::string> widest = {std::string(SORT_ROW_WIDTH_LIMIT, 'B'), std::string(SORT_ROW_WIDTH_LIMIT, 'A')};
    EXPECT_EQ(sorted(widest, SORT_ROW_WIDTH_LIMIT), (std::vector<std::string>{widest[1], widest[0]}));
}

TEST(LetterIndexTest, BothAlphabetsDeltaAndDeltaUnderbar) {
    struct Case {
        uint8_t c;
        int index;
    };
    // The index is the code less 97 for 97 to 123 and the code less 198 for 225 to 251: 225 gives
    // 27 and 251 gives 53. The codes just outside, such as 252, give -1.
    const Case cases[] = {{97, 0},  {122, 25}, {123, 26}, {225, 27}, {250, 52},
                          {251, 53}, {76, -1},  {48, -1},  {252, -1}, {128, -1}};
    for (const Case& c : cases) EXPECT_EQ(letter_index(c.c), c.index) << int(c.c);
}

// ---------------------------------------------------------------- editor command

std::string repeated(const std::string& s, unsigned n) {
    // The delta takes several bytes in UTF-8, so the string constructor that repeats a single char
    // cannot build such a name.
    std::string out;
    for (unsigned i = 0; i < n; ++i) out += s;
    return out;
}

class EditCommandTest : public WorkspaceTest {
protected:
    void set_edit_argument(const std::string& name, uint16_t form) {
        std::vector<uint8_t> n = utf8_to_apl(name);
        // The length is kept in one byte, so a name given here must stay below 256 characters.
        editor_name_length(ws) = uint8_t(n.size());
        std::copy(n.begin(), n.end(), editor_name(ws));
        editor_kind(ws) = form;
    }
    const CommandCall call{};
};

// Without a front end the editor request is refused with NONCE ERROR.
TEST_F(EditCommandTest, ARefusalIsReportedUnlessATrapIsInForce) {
    set_edit_argument("FOO", 1);
    ws->aux_flags |= AUX_REPORTING_COMMAND;
    EXPECT_EQ(cmd_edit(call, ws), COMMAND_REJECTED);
    EXPECT_EQ(session_text(), "ERROR IN )EDIT: NONCE ERROR\r");
    // The command clears the flag that was set above, so it cannot affect how a later command
    // reports.
    EXPECT_FALSE(ws->aux_flags & AUX_REPORTING_COMMAND);
    EXPECT_FALSE(ws->state_flags & SF_REPORTING);

    EXPECT_EQ(cmd_edit_plain(call, ws), COMMAND_REJECTED);
    EXPECT_EQ(session_text(), "ERROR IN )EDIT: NONCE ERROR\rERROR IN )EDIT: NONCE ERROR\r");

    // With a trap set, both commands are still rejected but add no text, so the session output
    // keeps the two lines from before.
    set_trap_word(ws, 1);
    EXPECT_EQ(cmd_edit(call, ws), COMMAND_REJECTED);
    EXPECT_EQ(cmd_edit_plain(call, ws), COMMAND_REJECTED);
    EXPECT_EQ(session_text(), "ERROR IN )EDIT: NONCE ERROR\rERROR IN )EDIT: NONCE ERROR\r");
}

TEST_F(EditCommandTest, OnlyFormsZeroToTwoAreAsked) {
    for (uint16_t form : {3, 4, 65535}) {
        // The session text builds up from call to call, so it is emptied to let each form be
        // compared alone.
        task.output.clear();
        set_edit_argument("FOO", form);
        // The request is cleared first, so a zero in its first byte afterwards proves that this
        // call wrote nothing there.
        std::memset(task_area(ws).editor_request, 0, sizeof(TaskArea::editor_request));
        EXPECT_EQ(cmd_edit(call, ws), COMMAND_REJECTED);
        EXPECT_EQ(session_text(), "INCORRECT COMMAND\r");
        EXPECT_EQ(task_area(ws).editor_request[0], 0) << "no request made";
    }
}

TEST_F(EditCommandTest, TheRequestCarriesAtMostNinetyNineCharacters) {
    struct Case {
        std::string name;
        std::string sent;
    };
    // The limit counts characters: 40 letters and 70 deltas make 110, so 59 deltas are left after
    // the cut to 99. The empty name follows FOO, so it also shows that an earlier request does not
    // remain.
    const Case cases[] = {
        {std::string(120, 'A'), std::string(99, 'A')},
        {std::string(99, 'B'), std::string(99, 'B')},
        {"FOO", "FOO"},
        {"", ""},
        // Host text, a byte a character: the delta as its host code.
        {std::string(40, 'C') + repeated("∆", 70), std::string(40, 'C') + std::string(59, char(AplToAnsi(APL_DELTA)))},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> name = utf8_to_apl(c.name);
        edit_name_request(name.data(), name.size(), 0, ws);
        // The request is read as a C string, so it must end in a zero byte even when all 99
        // characters are used.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(task_area(ws).editor_request)), c.sent);
    }
}

}  // namespace
