// System commands: the parser's forms and parse results, the command
// table, CLEAR and CLEAR n, SYMBOLS n, OFF and the interrupt-enable setting.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/commands.h"
#include "workspace_fixture.h"

namespace {

// Converts a test literal to the interpreter's character codes, which the parser takes, so the
// tests can write symbols such as ⎕ directly.
std::vector<uint8_t> apl(const std::string& utf8) { return utf8_to_apl(utf8); }

// How a command line ended.
enum class Outcome { Returned, Raised, Replaced, Ended };

// Runs command lines against the workspace and task of WorkspaceTest and turns the ways a command
// can end, a return or one of three exceptions, into an Outcome. What a command leaves behind is
// then read from the workspace through the small accessors below.
class CommandsTest : public WorkspaceTest {
protected:
    // Blanks before the parenthesis are skipped here, so the parser gets text that starts with it.
    // The line must contain a closing parenthesis, because the scan has no other end.
    Outcome run(const std::string& line) {
        std::vector<uint8_t> text = apl(line);
        size_t start = 0;
        while (text[start] != apl(")")[0]) ++start;
        try {
            result = parse_system_command(text.data() + start, text.size() - start, ws);
            return Outcome::Returned;
        } catch (const ExecutorJump&) {
            return Outcome::Raised;
        } catch (const WorkspaceReplaced&) {
            // The command has put another workspace in place, so the fixture's pointer is fetched
            // again from the task before a test looks at ws.
            ws = task.ws;
            return Outcome::Replaced;
        } catch (const CollectingTask::SessionEnded&) {
            return Outcome::Ended;
        }
    }

    void clear_output() {
        // The returned text is dropped. The call comes before the clear so that anything it adds
        // to the output is emptied too.
        session_text();
        task.output.clear();
    }
    std::string name() { return apl_to_utf8(command_name(ws), command_name_length(ws)); }
    // The length is passed explicitly because a lock may contain zero bytes, and an unset one
    // consists of them.
    std::string lock() { return std::string(reinterpret_cast<char*>(command_lock(ws)), COMMAND_LOCK_BYTES); }
    uint16_t flags() { return command_flags(ws); }

    // Set when a command returns; a raise, a replaced workspace or the end of the session leaves
    // the earlier value standing.
    int result = -1;
};

constexpr const char* INCORRECT = "INCORRECT COMMAND\r";

// Lines the parser must reject before any handler runs.
TEST_F(CommandsTest, MalformedLinesAreIncorrectCommands) {
    // Some of these are close to valid lines: two blanks before K are refused where one is
    // accepted, and library 3 can't be combined with a path although 99 can. The twenty-digit
    // origin doesn't fit in 64 bits. The last name is one character over the limit; a name of
    // exactly the limit is accepted further down.
    const std::string lines[] = {
        ")CLE",           ")SYM",            ")CLEAR 200 X",        ")CLEAR 200  K",    ")CLEAR K",
        ")CLEAR,2",       ")1CLEAR",         ")ORIGIN 1 2",         ")ORIGIN X",        ")ORIGIN 1X",
        ")ORIGIN 99999999999999999999",      ")TABS 0",             ")TABS 8 0",        ")TABS 8 X",
        ")LOAD 3 C:\\WS\\X", ")LOAD 3 A\\B", ")LIB 3 X Y",          ")COPY WS (GRP",    ")COPY WS (GRP X)",
        ")COPY WS ⎕IO",   ")COPY WS A+B",    ")LOAD ''",            ")LOAD 'ABC",       ")LOAD WS :K+Y",
        ")LOAD WS X",     ")EDIT 1",         ")EDIT FOO BAR",       ")GRP A B",         ")GRP 1",
        ")DISPLAY +",     ")ERASE 3",        ")LOAD " + std::string(COMMAND_NAME_LIMIT + 1, 'A'),
    };
    for (const std::string& line : lines) {
        clear_output();
        result = -1;
        ASSERT_EQ(run(line), Outcome::Returned) << line;
        EXPECT_EQ(result, COMMAND_REJECTED) << line;
        EXPECT_EQ(session_text(), INCORRECT) << line;
    }
}

// Forms a command does not have reach the "incorrect command" handler,
// whose result is 0.
TEST_F(CommandsTest, FormsWithoutAHandlerAreIncorrectWithResultZero) {
    // )ERASE and )GRP are also in the malformed list, but there with bad arguments. Without
    // arguments they parse, and the refusal comes from the handler, which is why the result
    // differs while the printed text is the same.
    for (const char* line : {")DROP", ")OFF NOW", ")TIME X", ")ERASE", ")GROUP", ")CONTINUE X", ")GRP"}) {
        clear_output();
        ASSERT_EQ(run(line), Outcome::Returned) << line;
        EXPECT_EQ(result, COMMAND_DONE) << line;
        EXPECT_EQ(session_text(), INCORRECT) << line;
    }
}

TEST_F(CommandsTest, OnlyTheParenthesisPrintsThePrompt) {
    // The blanks around the parenthesis have no part in the output: the six printed blanks are the
    // prompt itself.
    ASSERT_EQ(run("   )   "), Outcome::Returned);
    EXPECT_EQ(result, COMMAND_NO_PROMPT);
    EXPECT_EQ(session_text(), "      ");
}

// Well-formed commands reach their handlers after parsing and run (here
// they find no state indicator, a clear workspace or no file).
TEST_F(CommandsTest, WellFormedCommandsReachTheirHandlers) {
    // Covers the edges of the accepted forms, such as a name of exactly the limit, a group with or
    // without blanks inside its parentheses, and a list command with no names.
    const std::string built[] = {
        ")SI", ")SIS 3", ")SINL", ")IN /nonexistent/x ⎕IO X", ")RESET 2", ")SAVE", ")LOAD WS", ")XLOAD 99 /nonexistent/x",
        ")LOAD " + std::string(COMMAND_NAME_LIMIT, 'A'), ")TABS 8 5 3", ")ERASE (G) A.B", ")GRP G", ")DISPLAY V",
        ")FNS A B", ")COPY WS (GRP) A B", ")COPY WS ( GRP ) A", ")CLASSES", ")CLASSES A B",
    };
    for (const std::string& line : built) {
        clear_output();
        ASSERT_EQ(run(line), Outcome::Returned) << line;
        // The result isn't checked, since a handler may refuse for reasons of its own. It is
        // enough that neither refusal text appears.
        EXPECT_EQ(session_text().find("NONCE ERROR"), std::string::npos) << line;
        EXPECT_EQ(session_text().find("INCORRECT"), std::string::npos) << line;
    }
}

TEST_F(CommandsTest, CommandWordMatchesOnItsFirstFourCharactersOnly) {
    ASSERT_EQ(run(")LOADANYTHING WS"), Outcome::Returned);
    EXPECT_EQ(name(), "WS");
    // A command word of 74 characters is still read as LOAD. Each line names a different
    // workspace, so a name left by the line before can't make the check pass.
    ASSERT_EQ(run(")" + std::string("LOAD") + std::string(70, 'X') + " WS2"), Outcome::Returned);
    EXPECT_EQ(name(), "WS2");
    ASSERT_EQ(run(")lOaD WS3"), Outcome::Returned);
    EXPECT_EQ(name(), "WS3");
}

struct NameCase {
    const char* line;
    const char* name;
    int64_t library;
    // Expected values of the library and path flags; the test masks out the other flags before
    // comparing.
    uint16_t run_bits;
};

TEST_F(CommandsTest, WorkspaceNamesLibrariesAndPaths) {
    // The meaning of a colon depends on what precedes it. After a library number, NAME:KEY is a
    // name and a lock key; without a number the same word is taken whole as a path; with a blank
    // before the colon it is a name and a key again. Inside quotes a doubled quote stands for one,
    // blanks are kept, and a backslash still marks a path.
    const NameCase cases[] = {
        {")LOAD 3 NAME:KEY", "NAME", 3, CMDF_LIBRARY_GIVEN},
        {")LOAD NAME:KEY", "NAME:KEY", 0, CMDF_PATH},
        {")LOAD NAME :KEY", "NAME", 0, 0},
        {")LOAD 'MY WS'", "MY WS", 0, 0},
        {")LOAD 'IT''S'", "IT'S", 0, 0},
        {")LOAD 99 C:\\WS\\X", "C:\\WS\\X", 99, CMDF_LIBRARY_GIVEN | CMDF_PATH},
        {")LOAD /home/a/ws", "/home/a/ws", 0, CMDF_PATH},
        {")LOAD 'A B\\C'", "A B\\C", 0, CMDF_PATH},
    };
    for (const NameCase& c : cases) {
        ASSERT_EQ(run(c.line), Outcome::Returned) << c.line;
        EXPECT_EQ(name(), c.name) << c.line;
        // A blank must follow the stored name even when the previous one was longer: after
        // NAME:KEY, loading NAME has to replace the colon at index 4.
        EXPECT_EQ(command_name(ws)[command_name_length(ws)], 32) << c.line;
        EXPECT_EQ(command_library(ws), c.library) << c.line;
        EXPECT_EQ(flags() & (CMDF_LIBRARY_GIVEN | CMDF_PATH), c.run_bits) << c.line;
    }
}

TEST_F(CommandsTest, LockKeys) {
    ASSERT_EQ(run(")LOAD WS :SECRET12"), Outcome::Returned);
    std::string first = lock();
    EXPECT_NE(first, std::string(COMMAND_LOCK_BYTES, '\0'));
    ASSERT_EQ(run(")LOAD OTHER :SECRET12"), Outcome::Returned);
    EXPECT_EQ(lock(), first) << "the same key gives the same lock";
    ASSERT_EQ(run(")LOAD WS :SECRET12XYZ"), Outcome::Returned);
    EXPECT_EQ(lock(), first) << "only eight characters count";
    ASSERT_EQ(run(")LOAD WS :SECRET13"), Outcome::Returned);
    EXPECT_NE(lock(), first);
    // The lock of the previous command is still stored at this point, so a line without a key has
    // to clear it.
    ASSERT_EQ(run(")LOAD WS"), Outcome::Returned);
    EXPECT_EQ(lock(), std::string(COMMAND_LOCK_BYTES, '\0')) << "cleared for every name command";
    ASSERT_EQ(run(")LOAD WS :"), Outcome::Returned);
    EXPECT_EQ(lock(), std::string(COMMAND_LOCK_BYTES, '\0')) << "an empty key";

    // Keys differing in one character anywhere give different locks.
    std::set<std::string> locks;
    // Changes the first, second and last character and also the length: seven letters A must not
    // give the same lock as eight.
    for (const char* key : {"AAAAAAAA", "BAAAAAAA", "ABAAAAAA", "AAAAAAAB", "AAAAAAA", "1"}) {
        uint8_t out[COMMAND_LOCK_BYTES];
        std::vector<uint8_t> k = apl(key);
        // Calls the scrambling directly, so a collision found here can't come from the way the
        // parser cuts out the key.
        scramble_lock_key(k.data(), unsigned(k.size()), out);
        locks.insert(std::string(reinterpret_cast<char*>(out), COMMAND_LOCK_BYTES));
    }
    EXPECT_EQ(locks.size(), 6u);
}

// The terminal session has no editor: the request is refused and the
// command answers that it was rejected, after leaving the form and name.
TEST_F(CommandsTest, EditorForm) {
    ASSERT_EQ(run(")EDIT 2 FOO"), Outcome::Returned);
    EXPECT_EQ(result, COMMAND_REJECTED);
    EXPECT_EQ(editor_kind(ws), 2);
    EXPECT_EQ(apl_to_utf8(editor_name(ws), editor_name_length(ws)), "FOO");
    // Without a number the kind is 0. An overlong name is shortened to the limit here, whereas
    // )LOAD refuses one.
    ASSERT_EQ(run(")EDIT " + std::string(70, 'B')), Outcome::Returned);
    EXPECT_EQ(editor_kind(ws), 0);
    EXPECT_EQ(editor_name_length(ws), EDIT_COMMAND_NAME_LIMIT);
}

TEST_F(CommandsTest, OpenDefinitionRefusesSomeCommands) {
    // Setting the flag by hand stands in for an open definition. The refused command answers
    // COMMAND_DONE, so the printed text is what shows the refusal.
    ws->state_flags |= SF_DEFINING;
    ASSERT_EQ(run(")COPY WS A"), Outcome::Returned);
    EXPECT_EQ(result, COMMAND_DONE);
    EXPECT_EQ(session_text(), "NOT WITH OPEN DEFINITION\r");
    EXPECT_EQ(run(")LOAD WS"), Outcome::Returned) << "LOAD is allowed";
    // Cleared before the class check, so that the next message can be due to the open class alone.
    // The cast is needed because the complement is computed as an int.
    ws->state_flags &= uint16_t(~SF_DEFINING);

    // A nonzero value at this position marks a class definition as open.
    ws_u64(ws, OPEN_CLASS_POS) = 1;
    clear_output();
    ASSERT_EQ(run(")EDIT FOO"), Outcome::Returned);
    EXPECT_EQ(session_text(), "NOT WITH OPEN CLASS DEFINITION\r");
    ws_u64(ws, OPEN_CLASS_POS) = 0;
}

TEST_F(CommandsTest, TableKeysAreUniqueAndPadded) {
    std::set<std::string> keys;
    for (const SystemCommandEntry& e : system_command_table) {
        keys.insert(std::string(reinterpret_cast<const char*>(e.key), 4));
        // The three codes of an entry must lie from CMD_HOST up to, but not including,
        // CMD_CODE_END.
        for (uint32_t code : {e.code_none, e.code_one, e.code_list}) {
            EXPECT_GE(code, uint32_t(CMD_HOST));
            EXPECT_LT(code, uint32_t(CMD_CODE_END));
        }
    }
    // The set drops duplicates, so equal counts mean that no two entries share a key.
    EXPECT_EQ(keys.size(), SYSTEM_COMMAND_COUNT);
    // The explicit length keeps the zero byte that ends this key; built from the literal alone,
    // the string would stop before it and have three characters.
    EXPECT_TRUE(keys.count(std::string("si \0", 4)));
    EXPECT_TRUE(keys.count("sis "));
}

TEST_F(CommandsTest, OffEndsTheSession) {
    // The end of the session arrives as an exception, so the test program goes on and can try the
    // lower-case form as well.
    EXPECT_EQ(run(")OFF"), Outcome::Ended);
    EXPECT_EQ(run(")off"), Outcome::Ended);
}

TEST_F(CommandsTest, ClearMakesAClearWorkspace) {
    // A width other than 80 and a workspace id of one character, X, give the command something to
    // carry over and something to replace.
    task.print_width = 100;
    ws->ws_id[0] = 1;
    ws->ws_id[1] = apl("X")[0];
    ASSERT_EQ(run(")CLEAR"), Outcome::Replaced);
    EXPECT_EQ(session_text(), "CLEAR WS\r");
    EXPECT_EQ(ws->symbol_count, CLEAR_SYMBOL_COUNT);
    EXPECT_EQ(ws->heap_top, 39952u);
    EXPECT_EQ(print_width(ws), 100) << "the session width, not 80";
    EXPECT_EQ(index_origin(ws), 1);
    EXPECT_EQ(ws->interrupt_setting, 1);
    EXPECT_EQ(task_area(ws).interrupt_enable, 1);
    // The full id is a length byte followed by its characters; the short id below is padded with
    // blanks to SHORT_ID_LIMIT.
    EXPECT_EQ(apl_to_utf8(ws_ptr(ws, FULL_ID_POS) + 1, ws_ref<uint8_t>(ws, FULL_ID_POS)), "CLEAR WS");
    EXPECT_EQ(apl_to_utf8(ws->ws_id + 1, SHORT_ID_LIMIT), "CLEAR WS   ");
}

struct SizeCase {
    const char* line;
    const char* printed;
    uint64_t size;
};

TEST_F(CommandsTest, ClearWithASize) {
    // Sizes under 200K are raised to it, so 100K gives 200 * 1024 = 204800 bytes. A number without
    // a suffix counts bytes: 2621440 is 2.5 * 1048576. Text after a complete size is ignored, as
    // in 1M X, although 200 X is refused because X stands where a suffix could.
    const SizeCase cases[] = {
        {")CLEAR 100K", "WS Size = 200KB\r", 204800},
        {")CLEAR 200K", "WS Size = 200KB\r", 204800},
        {")CLEAR 300 k", "WS Size = 300KB\r", 307200},
        {")CLEAR 2M", "WS Size = 2.0MB\r", 2097152},
        {")CLEAR 2621440", "WS Size = 2.5MB\r", 2621440},
        {")CLEAR 200M", "WS Size = 200MB\r", 209715200},
        {")CLEAR 1M X", "WS Size = 1.0MB\r", 1048576},
    };
    for (const SizeCase& c : cases) {
        clear_output();
        ASSERT_EQ(run(c.line), Outcome::Replaced) << c.line;
        EXPECT_EQ(session_text(), std::string(c.printed) + "CLEAR WS\r") << c.line;
        EXPECT_EQ(task_area(ws).workspace_size, c.size) << c.line;
        // The stack base lies at the very end of the workspace, so it must follow the new size.
        EXPECT_EQ(ws->stack_base, c.size) << c.line;
        EXPECT_EQ(ws, task.ws);
    }
    clear_output();
    // This is the 1048576 left by the last row, so )CLEAR 0 keeps the current size and doesn't
    // return to a default.
    uint64_t before = task_area(ws).workspace_size;
    ASSERT_EQ(run(")CLEAR 0"), Outcome::Replaced);
    EXPECT_EQ(session_text(), "CLEAR WS\r") << "CLEAR 0 is CLEAR";
    EXPECT_EQ(task_area(ws).workspace_size, before);
}

TEST_F(CommandsTest, SymbolsResizesTheTableAndMovesTheHeap) {
    // A value owned by a system variable lives in the heap and must move
    // with it.
    uint64_t slot = sysvar_entry_pos(SYSVAR_LX);
    uint64_t b = alloc_block(40, ws);
    // Block and owner point at each other: the back reference names the slot, and the slot's
    // second word holds the block's position. Resizing has to keep both right when the heap moves.
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = slot;
    ws_u64(ws, slot + 8) = b;
    // Eight bytes take in the terminating zero, which the string comparison below relies on.
    std::memcpy(ws_ptr(ws, b + BLOCK_DATA), "payload", 8);

    // The table has 27 buckets of equal size, so a request is rounded up to a multiple of 27: 1000
    // gives 38 * 27 = 1026, 28 gives 2 * 27 = 54 and 2000 gives 75 * 27 = 2025. The steps build on
    // each other, each printing the size left by the one before, and they move the heap down and
    // then up.
    struct {
        const char* line;
        const char* was;
        uint16_t size;
    } steps[] = {
        {")SYMBOLS 1000", "WAS 1026\r", 1026},
        {")SYMBOLS 28", "WAS 1026\r", 54},
        {")SYMBOLS 2000", "WAS 54\r", 2025},
    };
    for (const auto& s : steps) {
        clear_output();
        ASSERT_EQ(run(s.line), Outcome::Returned) << s.line;
        EXPECT_EQ(session_text(), s.was) << s.line;
        EXPECT_EQ(ws->symbol_count, s.size) << s.line;
        EXPECT_EQ(ws->bucket_size, s.size / 27) << s.line;
        // The position is read again through the slot, because the old one is stale once the heap
        // has moved.
        uint64_t moved = ws_u64(ws, slot + 8);
        // The payload is the sole block in the heap, so it must sit exactly at the start, with the
        // heap top 8 bytes past its end.
        EXPECT_EQ(moved, heap_start(ws)) << s.line;
        EXPECT_EQ(block_backref(ws, moved), slot) << s.line;
        EXPECT_STREQ(reinterpret_cast<char*>(ws_ptr(ws, moved + BLOCK_DATA)), "payload") << s.line;
        EXPECT_EQ(ws->heap_top, moved + block_size(ws, moved) + 8) << s.line;
        // The threshold is one hundredth of the gap between heap and stack, which changes with the
        // table and so has to be recomputed.
        EXPECT_EQ(ws->compaction_threshold, (ws->stack_top - ws->heap_top) / 100) << s.line;
    }
    for (uint64_t i = 0; i < ws->symbol_count; ++i)
        ASSERT_EQ(ws_ref<SymbolEntry>(ws, USER_SYMBOL_POS + 32 * i).length, 0) << "new entries are free";
}

TEST_F(CommandsTest, SymbolsIsRefusedWhileANameExistsOrOutOfRange) {
    // Both ends of the range: zero, and 32023, which is one more than 1186 * 27.
    for (const char* line : {")SYMBOLS 0", ")SYMBOLS 32023"}) {
        clear_output();
        ASSERT_EQ(run(line), Outcome::Returned);
        EXPECT_EQ(result, COMMAND_REJECTED) << line;
    }
    // A nonzero length marks an entry as in use. One such entry anywhere in the table is enough to
    // block resizing, and the table must keep its size.
    ws_ref<SymbolEntry>(ws, USER_SYMBOL_POS + 32 * 5).length = 1;
    clear_output();
    ASSERT_EQ(run(")SYMBOLS 500"), Outcome::Returned);
    EXPECT_EQ(result, COMMAND_REJECTED);
    EXPECT_EQ(session_text(), INCORRECT);
    EXPECT_EQ(ws->symbol_count, CLEAR_SYMBOL_COUNT);
}

TEST_F(CommandsTest, InterruptEnable) {
    // An interrupt is recorded in three places, the task area, the workspace flags and the task;
    // switching interrupts off must clear them together, or an old one could still be acted on
    // later.
    task_area(ws).pending_interrupts = 2;
    ws->state_flags |= SF_INTERRUPTED;
    task.attention_pending = 1;
    set_interrupt_enable(0, ws);
    EXPECT_EQ(task_area(ws).pending_interrupts, 0);
    EXPECT_FALSE(ws->state_flags & SF_INTERRUPTED);
    EXPECT_EQ(task.attention_enabled, 0);
    EXPECT_EQ(task.attention_pending, 0);
    // 128 is stored unchanged, but its low seven bits are zero, so attentions stay off; 1 has a
    // low bit set and turns them on.
    set_interrupt_enable(128, ws);
    EXPECT_EQ(task_area(ws).interrupt_enable, 128);
    EXPECT_EQ(task.attention_enabled, 0) << "only the low seven bits switch attentions on";
    set_interrupt_enable(1, ws);
    EXPECT_EQ(task.attention_enabled, 1);
}

}  // namespace
