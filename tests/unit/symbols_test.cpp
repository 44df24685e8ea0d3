// The symbol table: packing, long names, buckets and wrapping, giving
// entries back, a full table, and the integrity check.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/errors.h"
#include "engine/core/heap.h"
#include "engine/core/symbols.h"
#include "engine/objects/shared_values.h"
#include "workspace_fixture.h"

namespace {

class SymbolsTest : public WorkspaceTest {
protected:
    uint64_t add(const std::string& utf8) {
        std::vector<uint8_t> name = utf8_to_apl(utf8);
        return find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    }
    std::string name_of(uint64_t pos) {
        uint8_t buffer[64];
        unsigned n = symbol_name(pos, buffer, sizeof buffer, ws);
        return apl_to_utf8(buffer, n);
    }
};

TEST_F(SymbolsTest, ShortAndLongNames) {
    uint64_t seven = add("ABCDEFG");
    const SymbolEntry& e7 = symbol_at(ws, seven);
    EXPECT_EQ(e7.length, 7);
    EXPECT_EQ(e7.name >> 56, 7u);
    EXPECT_EQ(uint8_t(e7.name >> 48), utf8_to_apl("A")[0]);
    EXPECT_EQ(e7.name_class, NC_UNDEFINED);

    uint64_t top = ws->heap_top;
    uint64_t eight = add("ABCDEFGH");
    const SymbolEntry& e8 = symbol_at(ws, eight);
    EXPECT_EQ(e8.name, top);  // the long-name block was moved into the heap
    EXPECT_EQ(block_size(ws, e8.name), 24u);
    EXPECT_EQ(block_backref(ws, e8.name), SYSVAR_TABLE_POS + eight);
    EXPECT_EQ(ws->heap_top, top + 32);

    EXPECT_EQ(add("ABCDEFG"), seven);
    EXPECT_EQ(add("ABCDEFGH"), eight);
    EXPECT_EQ(name_of(seven), "ABCDEFG");
    EXPECT_EQ(name_of(eight), "ABCDEFGH");
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(SymbolsTest, IntegrityAcceptsThirtyCharactersAndRejectsThirtyOne) {
    add(std::string(30, 'Q'));
    EXPECT_EQ(check_symbol_table(ws), 0);
    add(std::string(31, 'Q'));
    EXPECT_EQ(check_symbol_table(ws), 1);
}

TEST_F(SymbolsTest, IntegrityCatchesDamage) {
    uint64_t pos = add("AB");
    symbol_at(ws, pos).name ^= uint64_t(1) << 56;  // packed length disagrees
    EXPECT_EQ(check_symbol_table(ws), 2);
    symbol_at(ws, pos).name ^= uint64_t(1) << 56;
    symbol_at(ws, pos).name_class = 17;
    EXPECT_EQ(check_symbol_table(ws), 7);
    symbol_at(ws, pos).name_class = NC_UNDEFINED;

    uint64_t b = alloc_block(8, ws);
    block_backref(ws, b) = LINE_UNDER_CONSTRUCTION_POS;
    block_kind(ws, b) = OWNER_FIXED;
    EXPECT_EQ(check_symbol_table(ws), 12);  // the slot does not name the block
    ws->line_under_construction = b;
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(SymbolsTest, CaseFormsShareABucketAndStayApart) {
    std::vector<uint8_t> capital = utf8_to_apl("B");
    std::vector<uint8_t> small = utf8_to_apl("b");
    ASSERT_EQ(symbol_bucket(capital[0]), symbol_bucket(small[0]));
    EXPECT_EQ(symbol_bucket(utf8_to_apl("∆")[0]), 26u);
    EXPECT_EQ(symbol_bucket(utf8_to_apl("⍺")[0]), 26u);
    uint64_t a = add("BX");
    uint64_t b = add("bX");
    EXPECT_NE(a, b);
    EXPECT_EQ(add("BX"), a);
    EXPECT_EQ(add("bX"), b);
}

TEST_F(SymbolsTest, FullBucketOverflowsAndWraps) {
    // Fill the last bucket (∆), so that the next ∆ name wraps round to the
    // first entries of the table and is still found.
    std::vector<uint64_t> positions;
    for (int i = 0; i < ws->bucket_size; ++i) positions.push_back(add("∆" + std::to_string(i)));
    uint64_t wrapped = add("∆X");
    EXPECT_EQ(wrapped, 512u);
    EXPECT_EQ(add("∆X"), wrapped);
    // A freed entry does not hide the names after it.
    release_shared_value(positions[0], ws);
    EXPECT_EQ(add("∆X"), wrapped);
    EXPECT_EQ(add("∆1"), positions[1]);
}

TEST_F(SymbolsTest, LastUseGivesTheEntryBack) {
    uint64_t pos = add("LONGNAME1");
    uint64_t block = symbol_at(ws, pos).name;
    add_symbol_use(pos, ws);
    add_symbol_use(pos, ws);
    release_shared_value(pos, ws);
    EXPECT_EQ(symbol_at(ws, pos).use_count, 1);
    release_shared_value(pos, ws);
    EXPECT_EQ(symbol_at(ws, pos).length, 0);
    EXPECT_TRUE(block_is_free(ws, block));
    EXPECT_EQ(add("LONGNAME2"), pos);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(SymbolsTest, UseCountLimit) {
    uint64_t pos = add("A");
    symbol_at(ws, pos).use_count = 0xFFFF;
    EXPECT_THROW(add_symbol_use(pos, ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_SYSTEM_LIMIT);
    EXPECT_EQ(ws->event_subclass, 13);
    EXPECT_EQ(symbol_at(ws, pos).use_count, 0xFFFF);
}

TEST_F(SymbolsTest, FullTable) {
    for (int i = 0; i < ws->symbol_count; ++i) add("N" + std::to_string(i));
    put_name_in_buffer(utf8_to_apl("ZZ").data(), 2, ws);
    SymbolLookup found = lookup_symbol(2, ws);
    EXPECT_TRUE(found.absent);
    EXPECT_EQ(found.first_free, 0u);
    EXPECT_THROW(add("ZZ"), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_SYMBOL_TABLE_FULL);
    EXPECT_EQ(add("N5"), add("N5"));
}

TEST_F(SymbolsTest, LongNameThatDoesNotFitIsWsFull) {
    // Leave less room than a long-name block needs above the heap top.
    uint64_t filler = alloc_block(ws->stack_top - ws->heap_top - 120, ws);
    ws->line_under_construction = filler;
    block_kind(ws, filler) = OWNER_FIXED;
    block_backref(ws, filler) = LINE_UNDER_CONSTRUCTION_POS;
    EXPECT_THROW(add(std::string(30, 'W')), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_WS_FULL);
    put_name_in_buffer(utf8_to_apl(std::string(30, 'W')).data(), 30, ws);
    EXPECT_TRUE(lookup_symbol(30, ws).absent);
}

}  // namespace
