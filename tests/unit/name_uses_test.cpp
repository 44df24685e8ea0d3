// The uses of symbol entries that erasing and fixing functions give back:
// a name that nothing names any more is a free entry again, one that a
// function line still names stays, undefined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

class NameUsesTest : public SessionTest {
protected:
    // The entry of `name`, or null when the table holds no such name.
    const SymbolEntry* find(const std::string& name) {
        std::vector<uint8_t> n = utf8_to_apl(name);
        put_name_in_buffer(n.data(), unsigned(n.size()), ws);
        SymbolLookup found = lookup_symbol(unsigned(n.size()), ws);
        return found.absent ? nullptr : &symbol_at(ws, found.position);
    }
};

TEST_F(NameUsesTest, ErasedNamesThatNothingNamesAreFreed) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* name;
        bool kept;
    };
    const Case cases[] = {
        {"a variable", {"V←1 2 3", "⎕EX 'V'"}, "V", false},
        {"a variable with a long name", {"LONGVARIABLE←1", "⎕EX 'LONGVARIABLE'"}, "LONGVARIABLE", false},
        {"a fixed function", {"⎕FX 'R←G X' 'R←X'", "⎕EX 'G'"}, "G", false},
        {"a function another one calls", {"⎕FX 'R←G X' 'R←X'", "⎕FX 'R←H X' 'R←G X'", "⎕EX 'G'"}, "G", true},
        {"a text that failed", {"⎕FX 'R←K X' 'R←X∇'"}, "K", false},
    };
    for (const Case& c : cases) {
        run(c.lines);
        const SymbolEntry* e = find(c.name);
        if (!c.kept) {
            EXPECT_EQ(e, nullptr) << c.what;
        } else {
            ASSERT_NE(e, nullptr) << c.what;
            EXPECT_EQ(e->name_class & 0x7F, NC_UNDEFINED) << c.what;
            EXPECT_EQ(e->use_count, 1) << c.what;
        }
        EXPECT_EQ(check_symbol_table(ws), 0) << c.what;
        // The next case starts from a clear workspace.
        TearDown();
        SetUp();
    }
}

TEST_F(NameUsesTest, AFailedTextKeepsTheFunctionItWouldReplace) {
    run({"⎕FX 'R←G X' 'R←X+1'", "⎕FX 'R←G X' 'R←X∇'"});
    EXPECT_EQ(last_output({"G 4"}), "5\n");
    const SymbolEntry* e = find("G");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->use_count, 1);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// A name moved into a class by ⎕IC keeps one use for the member entry
// (and a function one more for its header's name token), however often a
// member of that name is replaced; removing the members by ⎕RC frees the
// entries nothing else names.
TEST_F(NameUsesTest, NamesMovedIntoAClassCountOneUseForTheMember) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* name;
        int uses;
    };
    const char* moved = "'K' ⎕IC 3 1⍴'VFU'";
    const Case cases[] = {
        {"a variable, new member", {"V←1 2"}, "V", 1},
        {"a function, new member", {"⎕FX 'R←F' 'R←1'"}, "F", 2},
        {"an undefined name, new member", {}, "U", 1},
        {"a variable replacing a member", {"V←3", moved, "V←4", moved, "V←5"}, "V", 1},
        {"a function replacing a member", {"⎕FX 'R←F' 'R←2'", moved, "⎕FX 'R←F' 'R←3'"}, "F", 2},
        {"an undefined name replacing a member", {moved}, "U", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.push_back(moved);
        run(lines);
        const SymbolEntry* e = find(c.name);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->name_class & 0x7F, NC_UNDEFINED) << c.what;
        EXPECT_EQ(e->use_count, c.uses) << c.what;
        EXPECT_EQ(check_symbol_table(ws), 0) << c.what;
    }
    // The value moved with the name.
    EXPECT_EQ(last_output({"V←7", moved, "K.V"}), "7\n");
    EXPECT_EQ(last_output({"'K' ⎕RC 3 1⍴'VFU'"}), "1 1 1\n");
    for (const char* name : {"V", "F", "U"}) EXPECT_EQ(find(name), nullptr) << name;
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// A name that can count no more uses stops ⎕IC before any name moves: the
// names listed before it would otherwise go into a class that no name
// holds yet.
TEST_F(NameUsesTest, ANameOutOfUsesMovesNoNameIntoAClass) {
    struct Case {
        const char* what;
        const char* full;
    };
    const Case cases[] = {
        {"a listed variable", "V"},
        {"a listed function", "F"},
        {"the new class's name", "K"},
    };
    for (const Case& c : cases) {
        run({"A←1 2", "V←3", "⎕FX 'R←F' 'R←4'"});
        uint16_t& uses = symbol_at(ws, symbol(c.full)).use_count;
        uint16_t had = uses;
        uses = USE_COUNT_LIMIT;
        std::string out = last_output({"'K' ⎕IC 3 1⍴'AVF'"});
        EXPECT_EQ(out.substr(0, 13), "SYSTEM LIMIT\n") << c.what;
        // Lines naming the name count uses of it again.
        symbol_at(ws, symbol(c.full)).use_count = had;
        EXPECT_EQ(last_output({"⎕NC 4 1⍴'AVFK'"}), "2 2 3 0\n") << c.what;
        EXPECT_EQ(last_output({"A,V,F"}), "1 2 3 4\n") << c.what;
        TearDown();
        SetUp();
    }
}

}  // namespace
