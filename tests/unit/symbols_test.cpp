// The symbol table: packing, long names, buckets and wrapping, giving
// entries back, a full table, the integrity check, where new entries go
// beside a model of the table, and the index of the names after every kind
// of change to the table.
#include "engine/runtime/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/workspace/clear_workspace.h"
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

    // An entry given back behind the index's back.
    symbol_at(ws, pos).length = 0;
    EXPECT_EQ(check_symbol_table(ws), 16);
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

// Memory given up and taken again (most often at the same address) holds
// another table: its names are found, not those of the workspace that lay
// there before.
TEST_F(SymbolsTest, MemoryTakenAgainIsIndexedAfresh) {
    uint64_t mine = add("MINE");
    Workspace* before = allocate_workspace_image(1 << 20);
    ASSERT_NE(before, nullptr);
    lay_out_clear_workspace(before);
    std::vector<uint8_t> other = utf8_to_apl("OTHER");
    find_or_add_symbol(other.data(), unsigned(other.size()), before);
    free_workspace_image(before);
    Workspace* again = allocate_workspace_image(1 << 20);
    ASSERT_NE(again, nullptr);
    std::memcpy(again, ws, ws->heap_top);  // as a load reads an image
    put_name_in_buffer(utf8_to_apl("MINE").data(), 4, again);
    SymbolLookup found = lookup_symbol(4, again);
    EXPECT_FALSE(found.absent);
    EXPECT_EQ(found.position, mine);
    free_workspace_image(again);
}

// A name made while another thread serves the session (as an in-process
// front end's request does) is found afterwards on the first.
TEST_F(SymbolsTest, NamesMadeOnAnotherThreadAreFound) {
    add("FIRST");
    uint64_t made = 0;
    TaskState* served = &task_state();
    std::thread([&] {
        TaskStateBinding serving(served);
        made = add("SECOND");
    }).join();
    put_name_in_buffer(utf8_to_apl("SECOND").data(), 6, ws);
    SymbolLookup found = lookup_symbol(6, ws);
    EXPECT_FALSE(found.absent);
    EXPECT_EQ(found.position, made);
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

// New names fill the table but for the entries kept for system names,
// which those take until none is left.
TEST_F(SymbolsTest, FullTable) {
    uint64_t kept = system_name_reserve(ws->symbol_count);
    ASSERT_GT(kept, 0u);
    for (uint64_t i = 0; i < ws->symbol_count - kept; ++i) add("N" + std::to_string(i));
    put_name_in_buffer(utf8_to_apl("ZZ").data(), 2, ws);
    SymbolLookup found = lookup_symbol(2, ws);
    EXPECT_TRUE(found.absent);
    EXPECT_EQ(found.first_free, 0u);
    EXPECT_THROW(add("ZZ"), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_SYMBOL_TABLE_FULL);
    EXPECT_EQ(add("N5"), add("N5"));
    for (uint64_t i = 0; i < kept; ++i) add("⎕S" + std::to_string(i));
    EXPECT_THROW(add("⎕FULL"), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_SYMBOL_TABLE_FULL);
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

// The table beside a model of it: a new name takes the first free entry
// from its bucket's start, wrapping round (SYMBOL TABLE FULL when there is
// none), and a name made is found again where it was made.
class SymbolPlacementTest : public SessionTest {
protected:
    void size_table(uint64_t entries) {
        run({")SYMBOLS " + std::to_string(entries)});
        ASSERT_EQ(ws->symbol_count, entries);
        model.assign(entries, "");
    }
    // The entry a new name takes; the count when the table is full for it.
    uint64_t expected_entry(const std::string& name) {
        uint64_t count = model.size();
        if (name.rfind("⎕", 0) != 0 &&
            uint64_t(std::count(model.begin(), model.end(), "")) <= system_name_reserve(count))
            return count;
        uint64_t start = symbol_bucket(utf8_to_apl(name)[0]) * ws->bucket_size;
        for (uint64_t i = 0; i < count; ++i)
            if (model[(start + i) % count].empty()) return (start + i) % count;
        return count;
    }
    // Looks the name up and makes it, each beside the model; false when a
    // result disagrees.  A name that finds the table full is not made.
    bool add(const std::string& name) {
        std::vector<uint8_t> apl = utf8_to_apl(name);
        auto old = made.find(name);
        uint64_t entry = old != made.end() ? old->second : expected_entry(name);
        uint64_t pos = 512 + 32 * entry;
        put_name_in_buffer(apl.data(), unsigned(apl.size()), ws);
        SymbolLookup found = lookup_symbol(unsigned(apl.size()), ws);
        if (found.absent != (old == made.end())) return false;
        if (entry == model.size())
            return found.first_free == 0 &&
                   error_code_of([&] { find_or_add_symbol(apl.data(), unsigned(apl.size()), ws); }) ==
                       ERR_SYMBOL_TABLE_FULL;
        if ((found.absent ? found.first_free : found.position) != pos) return false;
        if (find_or_add_symbol(apl.data(), unsigned(apl.size()), ws) != pos) return false;
        model[entry] = name;
        made[name] = entry;
        return true;
    }
    void give_back(uint64_t entry) {
        release_shared_value(512 + 32 * entry, ws);
        made.erase(model[entry]);
        model[entry].clear();
    }

    std::vector<std::string> model;  // the name in each entry ("" when free)
    std::map<std::string, uint64_t> made;
};

// 81 entries (3 to a bucket), names made and given back in a random order
// until the table is full.  Two names in three begin with A or ∆, so that
// their buckets overflow into the next ones and, for ∆, the last bucket,
// round to the first entries; one in three is long.
TEST_F(SymbolPlacementTest, NamesMadeAndGivenBackInCrowdedBuckets) {
    size_table(81);
    const std::string firsts[] = {"A", "∆", "A", "∆", "B", "Z", "⍙", "M", "a"};
    uint64_t seed = 12345;
    auto next = [&seed](uint64_t n) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return (seed >> 33) % n;
    };
    bool full = false;
    for (int step = 0; step < 3000; ++step) {
        if (made.empty() || next(5) < 3) {
            std::string name =
                firsts[next(std::size(firsts))] + (next(3) == 0 ? "LONGNAME" : "") + std::to_string(next(200));
            ASSERT_TRUE(add(name)) << name << " at step " << step;
            full = full || expected_entry(name) == model.size();
        } else {
            give_back(std::next(made.begin(), std::ptrdiff_t(next(made.size())))->second);
        }
        if (step % 100 == 0) {
            ASSERT_EQ(check_symbol_table(ws), 0) << "at step " << step;
        }
    }
    EXPECT_TRUE(full);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// A full table of 8,208 entries with entries given back at the edges of
// 64-entry words and of 4,096-entry groups: the next names, from buckets
// before, at and after the holes, find them in order, wrapping round.
TEST_F(SymbolPlacementTest, HolesAtWordAndGroupEdgesOfALargeTable) {
    size_table(8208);
    for (uint64_t k = 0; k < model.size(); ++k) ASSERT_TRUE(add("A" + std::to_string(k))) << k;
    ASSERT_TRUE(add("FULL"));
    // The entries kept for system names are the last ones left; they too
    // fill, and the holes below go to any name.
    for (uint64_t k = 0; k < system_name_reserve(model.size()); ++k) ASSERT_TRUE(add("⎕S" + std::to_string(k))) << k;
    ASSERT_TRUE(add("⎕FULL"));
    for (uint64_t k : {8207u, 0u, 63u, 64u, 127u, 4095u, 4096u, 4097u, 8191u, 8192u, 5000u})
        give_back(k);
    ASSERT_EQ(check_symbol_table(ws), 0);
    // Buckets of 304 entries: Z starts at 7600, ∆ at 7904, M at 3648.
    for (const char* name : {"Z1", "Z2", "∆1", "∆2", "∆3", "M1", "M2", "A", "Z3", "∆4", "∆5", "∆6", "M3"})
        ASSERT_TRUE(add(name)) << name;
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// After every kind of change to the table the index agrees with it, and
// every name lies in exactly one entry.
class SymbolIndexTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        char pattern[] = "/tmp/kova-symbols-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        SessionTest::TearDown();
    }
    // The entries that hold the name, by a scan of the whole table.
    int entries_named(const std::string& name) {
        std::vector<uint8_t> apl = utf8_to_apl(name);
        int n = 0;
        for (uint64_t k = 0; k < ws->symbol_count; ++k) {
            uint8_t text[MAX_NAME_LENGTH];
            uint64_t pos = 512 + 32 * k;
            if (symbol_at(ws, pos).length == apl.size() && symbol_name(pos, text, MAX_NAME_LENGTH, ws) == apl.size() &&
                std::equal(apl.begin(), apl.end(), text))
                ++n;
        }
        return n;
    }
    std::filesystem::path folder;
};

TEST_F(SymbolIndexTest, TheIndexFollowsEveryChangeToTheTable) {
    const std::string saved = (folder / "NAMES").string();
    const std::vector<std::string> names = {"A", "ALPHA", "ALONGERNAME", "∆X", "∆LONGERNAME", "ZZ", "F", "L"};
    const std::vector<std::string> lines = {
        "A←1 ⋄ ALPHA←2 ⋄ ALONGERNAME←3 ⋄ ∆X←4 ⋄ ∆LONGERNAME←5 ⋄ ZZ←6",
        "∇R←F X;L;LOCALLONGNAME",
        "L←LOCALLONGNAME←X ⋄ R←L+⍎'TEMPORARYNAME←1'",
        "∇",
        "F 1",
        "⎕EX 'ALPHA' ⋄ ⎕EX '∆LONGERNAME'",
        ")ERASE ZZ TEMPORARYNAME",
        "ZZ←⍎'ALPHA←∆LONGERNAME←7'",
        ")WSID " + saved,
        ")SAVE",
        ")CLEAR",
        ")SYMBOLS 54",
        "OTHER←ALONGERNAME←0",
        ")COPY " + saved + " A ALONGERNAME ∆X",
        ")COPY " + saved,
        ")LOAD " + saved,
        "⎕EX 'A' ⋄ A←ALPHA+ALONGERNAME",
    };
    for (const std::string& text : lines) {
        play_line(text);
        ASSERT_EQ(check_symbol_table(ws), 0) << text;
        for (const std::string& name : names) {
            std::vector<uint8_t> apl = utf8_to_apl(name);
            put_name_in_buffer(apl.data(), unsigned(apl.size()), ws);
            ASSERT_EQ(entries_named(name), lookup_symbol(unsigned(apl.size()), ws).absent ? 0 : 1) << name << " after " << text;
        }
    }
    EXPECT_EQ(play_line("A ALPHA ALONGERNAME ∆X ZZ"), "      A ALPHA ALONGERNAME ∆X ZZ\r10 7 3 4 7\r      ");
}

}  // namespace
