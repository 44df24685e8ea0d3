// The tokeniser: the bytes of LineRecords for each kind of token, read back
// the way the executor reads them (backwards, with the line_record.h
// readers); names, labels, control words and system names in the symbol
// table; and the errors with their report.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/system_names.h"
#include "engine/core/tokeniser.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/workspace/commands.h"
#include "workspace_fixture.h"

namespace {

class TokeniserTest : public WorkspaceTest {
protected:
    // Keeps the translated bytes in a member, so they outlast the call. The result is the
    // tokeniser's return code; on TOKENISE_READY the new record is reached through record().
    int tokenise(const std::string& utf8) {
        line = utf8_to_apl(utf8);
        return tokenise_line(line.data(), line.size(), ws);
    }
    uint64_t record() { return ws->line_under_construction; }

    // Puts eight bytes together with the most significant first, the order in which constants
    // store their items. Reading by bytes also makes the result independent of the host's byte
    // order and of alignment.
    uint64_t number_at(uint64_t pos) {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = v << 8 | ws_ref<uint8_t>(ws, pos + k);
        return v;
    }

    // One token as text: #code for a one-byte token, the name for a name
    // token, B:/I:/F: for numeric constants, '...' and "..." for strings,
    // ⍝n:text for a comment with its blank count.
    std::string token_text(uint64_t start, uint64_t end) {
        // The last byte of a token tells its kind, which is what lets a line be read from its end.
        uint8_t last = ws_ref<uint8_t>(ws, end - 1);
        if (is_name_token_end(last)) {
            uint8_t name[64];
            unsigned n = symbol_name(token_position(read_name_token(ws, start)), name, sizeof name, ws);
            return apl_to_utf8(name, n);
        }
        if (!is_constant_type(last)) return "#" + std::to_string(last);
        // The item count lies just before the type byte, so the backward reader starts at the type
        // byte's position.
        uint64_t pos = end - 1;
        uint64_t count = read_u16_backward(ws, pos);
        std::string out;
        switch (last) {
        case CONST_BOOLEAN:
            out = "B:";
            // Items are packed 64 to a word from the top bit down: item 70 is bit 57 of the word
            // at byte 8. The run 0 1 1 0 thus begins with the byte 0x60.
            for (uint64_t i = 0; i < count; ++i)
                out += char('0' + ((number_at(start + i / 64 * 8) >> (63 - i % 64)) & 1));
            return out;
        case CONST_INTEGER:
            out = "I:";
            for (uint64_t i = 0; i < count; ++i)
                out += (i ? "," : "") + std::to_string(int64_t(number_at(start + 8 * i)));
            return out;
        case CONST_FLOAT:
            out = "F:";
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t bits = number_at(start + 8 * i);
                double d;
                // The stored bits are copied unchanged into a double. to_chars writes the shortest
                // text that reads back to the same value and adds no terminator, hence the string
                // built from its end pointer.
                std::memcpy(&d, &bits, sizeof d);
                char buf[32];
                out += (i ? "," : "") + std::string(buf, std::to_chars(buf, buf + 32, d).ptr);
            }
            return out;
        case CONST_COMMENT: {
            // The blank count takes two bytes, high byte first, behind the constant's first byte.
            // The constant's count covers these three bytes as well, so the text is count - 3
            // long.
            unsigned blanks = ws_ref<uint8_t>(ws, start + 1) << 8 | ws_ref<uint8_t>(ws, start + 2);
            return "⍝" + std::to_string(blanks) + ":" + apl_to_utf8(ws_ptr(ws, start + 3), count - 3);
        }
        // Doubled quotes were already merged by the tokeniser, so 'it''s' comes back as 'it's'.
        case CONST_QUOTED: return "'" + apl_to_utf8(ws_ptr(ws, start), count) + "'";
        default: return "\"" + apl_to_utf8(ws_ptr(ws, start), count) + "\"";
        }
    }

    // The line's statements, each token read backwards from the statement's
    // end, shown in text order separated by blanks; statements by " | ".
    std::string decoded() {
        uint64_t r = record();
        std::string out;
        uint64_t s = r + LR_FIRST_STATEMENT;
        unsigned header;
        // A length of zero ends the list. The length covers the whole statement including its own
        // field, so adding it to s reaches the next one; header receives the size of that field, 2
        // bytes in the short form and 6 in the long.
        while (uint32_t length = read_statement_length(ws, s, &header)) {
            EXPECT_EQ(ws_ref<uint8_t>(ws, s + header), TOKEN_STATEMENT);
            std::vector<std::string> tokens;
            // Runs from the statement's end down to the byte behind TOKEN_STATEMENT. Each token's
            // start is the end of the one before it, and inserting at the front restores text
            // order.
            for (uint64_t end = s + length; end > s + header + 1;) {
                uint64_t start = step_token_backward(end, ws);
                tokens.insert(tokens.begin(), token_text(start, end));
                end = start;
            }
            if (s != r + LR_FIRST_STATEMENT) out += " | ";
            for (size_t i = 0; i < tokens.size(); ++i) out += (i ? " " : "") + tokens[i];
            s += length;
        }
        return out;
    }

    // The label is kept in the record's head and not among the statements; a zero token means the
    // line has none.
    std::string label() {
        uint16_t token = ws_load<uint16_t>(ws, record() + LR_LABEL);
        if (token == 0) return "";
        uint8_t name[64];
        return apl_to_utf8(name, symbol_name(token_position(token), name, sizeof name, ws));
    }

    // The lookup takes just a length and reads the name from the workspace's name buffer, so the
    // buffer must be filled first. The pointer leads into the symbol table: use it before the next
    // line is tokenised, which can release the entry.
    const SymbolEntry* entry(const std::string& utf8) {
        std::vector<uint8_t> name = utf8_to_apl(utf8);
        put_name_in_buffer(name.data(), unsigned(name.size()), ws);
        SymbolLookup found = lookup_symbol(unsigned(name.size()), ws);
        return found.absent ? nullptr : &symbol_at(ws, found.position);
    }

    // Tokenises a line that must fail; returns the error code.
    uint32_t failing(const std::string& utf8) {
        // The error leaves the tokeniser as a TokeniserJump, and its code is then read from the
        // workspace.
        EXPECT_THROW(tokenise(utf8), TokeniserJump) << utf8;
        return ws->error_code;
    }

    std::vector<uint8_t> line;
};

TEST_F(TokeniserTest, TokensOfEachKind) {
    // A run of numbers becomes one constant of one type: 0 1 1 0 is boolean, and 1.5 makes its
    // neighbour ¯2 a float too. A number ends where it can't go on, so 1E is 1 and the name E.
    // Empty statements vanish, and a label is missing from the tokens because decoded() shows
    // statements alone.
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"1+2", "B:1 #91 I:2"},
        {"A←B", "A #183 B"},
        {"X←0 1 1 0", "X #183 B:0110"},
        {"Y←1.5 ¯2", "Y #183 F:1.5,-2"},
        {"'it''s'", "'it's'"},
        {"'open", "'open'"},
        {"\"say \"\"hi\"\"\"", "\"say \"hi\"\""},
        {"⍬", "#21"},
        {"≡⍷⌷", "#207 #211 #223"},
        {"(+/⍳3)[1]", "#117 #91 #95 #147 I:3 #69 #119 B:1 #79"},
        {"→L", "#187 L"},
        {"+.×", "#91 #93 #123"},
        {"1.5.3", "F:1.5 #93 I:3"},
        {"1¯2", "B:1 #129 I:2"},
        {"1E", "B:1 E"},
        {"2e¯3", "F:0.002"},
        {"A$B X$", "A$B X #253"},
        {"é", "#65"},
        {"1 ⍝ note  ", "B:1 ⍝1: note"},
        {"⍝ a comment", "⍝0: a comment"},
        {"  A  ⍝x", "A ⍝2:x"},
        {"1⋄⋄2", "B:1 | I:2"},
        {"1⋄", "B:1"},
        {"⋄⋄1", "B:1"},
        {"1 ⋄ ⍝c", "B:1 ⍝1:c"},
        {"A:B", "B"},
        {"A B:", "A B #125"},
        {"⎕IO:", "⎕IO #125"},
        {":If X", "#97 X"},
        {":iF X ⋄ :endif", "#97 X | #227"},
        {":EndSelect", "#235"},
        {":In", "#247"},
        {":Ifx", "#125 Ifx"},
        {"⎕XYZ", "#153 XYZ"},
        {"⎕", "#153"},
        {"⎕←1", "#153 #183 B:1"},
    };
    for (const Case& c : cases) {
        // ASSERT rather than EXPECT: after a failure, decoded() could be reading a record that
        // doesn't belong to this case.
        ASSERT_EQ(tokenise(c.text), TOKENISE_READY) << c.text;
        EXPECT_EQ(decoded(), c.tokens) << c.text;
        EXPECT_EQ(check_symbol_table(ws), 0) << c.text;
    }
}

TEST_F(TokeniserTest, RecordLayout) {
    ASSERT_EQ(tokenise("A←1"), TOKENISE_READY);
    uint64_t r = record();
    EXPECT_EQ(block_kind(ws, r), OWNER_FIXED);
    EXPECT_EQ(block_backref(ws, r), LINE_UNDER_CONSTRUCTION_POS);
    EXPECT_EQ(block_flags(ws, r), 0x42);
    EXPECT_EQ(ws_load<uint16_t>(ws, r + LR_NESTING), 0);
    EXPECT_EQ(ws_load<uint64_t>(ws, r + LR_NEXT_LINE), 0u);
    EXPECT_EQ(ws_load<uint32_t>(ws, r + LR_LINE_WORD), 0u);
    // statement: length 3 + 2 (A) + 1 (←) + 8 + 2 + 1 (the constant 1)
    EXPECT_EQ(ws_load<uint16_t>(ws, r + LR_FIRST_STATEMENT), 17);
    // The head takes 26 bytes, followed by the one statement of 17. The two-byte zero at 43 that
    // ends the statements is not part of this size.
    EXPECT_EQ(line_record_size(r, ws), 26u + 17u);
    EXPECT_EQ(ws_load<uint16_t>(ws, r + 43), 0);
    // 43 bytes and the two of the end marker make 45, rounded up to a multiple of 8.
    EXPECT_EQ(block_size(ws, r), 48u);
    EXPECT_EQ(ws->heap_top, r + 48 + 8);
    EXPECT_EQ(ws->name_area_bottom, 0u);
}

TEST_F(TokeniserTest, KeptSourceTextFollowsTheEndMarker) {
    line = utf8_to_apl("A←1 ⍝ c");
    // The writer is driven by hand here. The braces zero the fields that are not set below.
    LineWriter w{};
    w.text = line.data();
    w.length = line.size();
    w.kept_end = 4;  // the text without its comment
    start_line_record(w, ws);
    finish_line_record(w, true, ws);
    uint64_t r = w.record;
    EXPECT_EQ(block_flags(ws, r), 0x42 | BF_SOURCE_KEPT);
    // No token is written between start and finish, so the statement is just its 2-byte length and
    // TOKEN_STATEMENT: 26 + 3. The end marker fills 29 and 30, the mark is at 31, the four
    // characters at 32 to 35 and a zero at 36; these 37 bytes round up to 40.
    EXPECT_EQ(line_record_size(r, ws), 29u);
    EXPECT_EQ(ws_ref<uint8_t>(ws, r + 31), SOURCE_TEXT_MARK);
    EXPECT_EQ(apl_to_utf8(ws_ptr(ws, r + 32), 4), "A←1 ");
    EXPECT_EQ(ws_ref<uint8_t>(ws, r + 36), 0);
    EXPECT_EQ(block_size(ws, r), 40u);
}

TEST_F(TokeniserTest, LongStatementsWhileExecutingText) {
    ws->state_flags |= SF_EXECUTING_TEXT;
    ASSERT_EQ(tokenise("1⋄2"), TOKENISE_READY);
    uint64_t r = record();
    // 0xFFFF in the short length field announces a four-byte length behind it. The first statement
    // is then 2 + 4 + 1 bytes plus 11 for the constant (8 of bits, 2 of count, 1 of type), 18 in
    // all.
    EXPECT_EQ(ws_load<uint16_t>(ws, r + 26), 0xFFFF);
    EXPECT_EQ(ws_load<uint32_t>(ws, r + 28), 7u + 11u);
    EXPECT_EQ(ws_ref<uint8_t>(ws, r + 32), TOKEN_STATEMENT);
    EXPECT_EQ(decoded(), "B:1 | I:2");
}

TEST_F(TokeniserTest, LabelTakesTheNameOutOfTheStatement) {
    ASSERT_EQ(tokenise("LOOP:X←1"), TOKENISE_READY);
    EXPECT_EQ(label(), "LOOP");
    EXPECT_EQ(decoded(), "X #183 B:1");
    // Length and TOKEN_STATEMENT 3, X 2, the arrow 1, the constant 11: LOOP and its colon add
    // nothing.
    EXPECT_EQ(ws_load<uint16_t>(ws, record() + LR_FIRST_STATEMENT), 3 + 2 + 1 + 11);

    ASSERT_EQ(tokenise("L: :If 1"), TOKENISE_READY);
    EXPECT_EQ(label(), "L");
    EXPECT_EQ(decoded(), "#97 B:1");

    // A system name can't be a label, so the colon stays in the statement as a token.
    ASSERT_EQ(tokenise("⎕IO:1"), TOKENISE_READY);
    EXPECT_EQ(label(), "");
}

TEST_F(TokeniserTest, EmptyAndBlankLinesMakeNoRecord) {
    ASSERT_EQ(tokenise("A"), TOKENISE_READY);
    uint64_t kept = record();
    // Byte 137 counts as a blank just as 32 does.
    std::vector<uint8_t> blanks = {32, 137, 32};
    EXPECT_EQ(tokenise_line(blanks.data(), blanks.size(), ws), TOKENISE_NOTHING);
    EXPECT_EQ(tokenise_line(nullptr, 0, ws), TOKENISE_NOTHING);
    // A line with nothing in it leaves the previous record in place, so that record's name uses
    // stay as they were.
    EXPECT_EQ(record(), kept);
}

TEST_F(TokeniserTest, NameUsesFollowTheRecord) {
    ASSERT_EQ(tokenise("ALPHA+ALPHA"), TOKENISE_READY);
    ASSERT_NE(entry("ALPHA"), nullptr);
    // Each occurrence in the line counts as one use. When the record goes, both are given back,
    // and the undefined name with no uses left drops out of the table.
    EXPECT_EQ(entry("ALPHA")->use_count, 2);
    EXPECT_EQ(entry("ALPHA")->name_class, NC_UNDEFINED);
    // The next line frees this record, which gives the uses back.
    ASSERT_EQ(tokenise("1"), TOKENISE_READY);
    EXPECT_EQ(entry("ALPHA"), nullptr);
}

TEST_F(TokeniserTest, LongNamesEndUpInTheHeap) {
    std::string forty(40, 'N');
    // Names are cut to 30 letters, so the first two are one symbol; LONGNAME1 is a second long
    // name that shares no letters' prefix with them.
    ASSERT_EQ(tokenise(forty + "←" + std::string(30, 'N') + "+LONGNAME1"), TOKENISE_READY);
    const SymbolEntry* e = entry(std::string(30, 'N'));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->use_count, 2);  // 40 letters name the same symbol as their first 30
    // A name position below heap_top means that the text lies in the heap.
    EXPECT_LT(e->name, ws->heap_top);
    ASSERT_NE(entry("LONGNAME1"), nullptr);
    EXPECT_LT(entry("LONGNAME1")->name, ws->heap_top);
    EXPECT_EQ(ws->name_area_bottom, 0u);
    EXPECT_EQ(check_symbol_table(ws), 0);
    EXPECT_EQ(decoded(), std::string(30, 'N') + " #183 " + std::string(30, 'N') + " #91 LONGNAME1");
}

TEST_F(TokeniserTest, SystemNames) {
    ASSERT_EQ(tokenise("⎕io ⎕IO ⎕Io"), TOKENISE_READY);
    EXPECT_EQ(decoded(), "⎕IO ⎕IO ⎕IO");
    // The first statement starts at 26; its length and TOKEN_STATEMENT fill 26 to 28, so the first
    // name token is at 29 and 30 and this is its second byte.
    EXPECT_EQ(ws_ref<uint8_t>(ws, record() + 30), 2);  // the entry of slot 1: token 2

    ASSERT_EQ(tokenise("⎕ts ⎕TS ⎕NC ⎕a ⎕A ⎕instances"), TOKENISE_READY);
    EXPECT_EQ(decoded(), "⎕TS ⎕TS ⎕NC ⎕a ⎕A ⎕INSTANCES");
    // Case is ignored in ⎕ts, which shares an entry with ⎕TS and brings its uses to 2, but ⎕a and
    // ⎕A are different names with an entry each. The value is four times the number shown, so ⎕NC
    // holds 144.
    struct Case {
        const char* name;
        uint8_t cls;
        uint64_t value;
        uint16_t uses;
    } cases[] = {
        {"⎕TS", NC_SYSTEM_VARIABLE, 4 * 1, 2},
        {"⎕NC", NC_SYSTEM_FUNCTION, 4 * 36, 1},
        {"⎕a", NC_SYSTEM_VARIABLE, 4 * 9, 1},
        {"⎕A", NC_SYSTEM_VARIABLE, 4 * 8, 1},
        {"⎕INSTANCES", NC_SYSTEM_FUNCTION, 4 * 139, 1},
    };
    for (const Case& c : cases) {
        const SymbolEntry* e = entry(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->name_class, c.cls) << c.name;
        EXPECT_EQ(e->value, c.value) << c.name;
        EXPECT_EQ(e->use_count, c.uses) << c.name;
    }
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(TokeniserTest, SystemNameTable) {
    EXPECT_EQ(find_system_name(SYSTEM_NAME_TABLE[172]), 172);
    std::vector<uint8_t> mc = utf8_to_apl("⎕MC");
    // The search is given no length, so the key must have the table's full width, with zeros
    // behind the name.
    uint8_t key[SYSTEM_NAME_BYTES] = {};
    std::memcpy(key, mc.data(), mc.size());
    EXPECT_EQ(find_system_name(key), 167);
    std::vector<uint8_t> small_y = utf8_to_apl("⎕y");
    EXPECT_EQ(SYSTEM_NAME_TABLE[22][1], small_y[1]);
    EXPECT_EQ(system_function_flags[45], 11);   // ⎕DR
    EXPECT_EQ(system_function_flags[151], 25);  // ⎕REPARENT
    EXPECT_EQ(system_function_flags[172], 1);   // ⎕MA
}

TEST_F(TokeniserTest, WhileFixingFromText) {
    // Both flags are set on purpose: executing text alone would give long statements, but while
    // fixing the short form is kept, as the loop checks.
    ws->state_flags |= SF_FIXING_FROM_TEXT | SF_EXECUTING_TEXT;
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"  ⍝x", "⍝2:x"},  // a comment's indentation is kept in function lines
        {")X", "#69 X"},    // no system command inside a function
        {"⎕XYZ", "#153 XYZ"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(tokenise(c.text), TOKENISE_READY) << c.text;
        EXPECT_NE(ws_load<uint16_t>(ws, record() + LR_FIRST_STATEMENT), STATEMENT_LONG_ESCAPE) << c.text;  // short form
        EXPECT_EQ(decoded(), c.tokens) << c.text;
    }
    // A blank body line still makes a record; a blank header line does not.
    definition_line_number(ws) = 0x00010000;
    ASSERT_EQ(tokenise("  "), TOKENISE_READY);
    EXPECT_EQ(decoded(), "");
    // Line number zero stands for the header, where a blank line yields nothing; the nonzero
    // number above makes it a body line.
    definition_line_number(ws) = 0;
    EXPECT_EQ(tokenise("  "), TOKENISE_NOTHING);

    EXPECT_EQ(failing("∇F"), ERR_DEFN);
}

TEST_F(TokeniserTest, WhileATransferFormIsRead) {
    ws->state_flags |= SF_FIXING_FROM_TEXT;
    // With this flag an error throws TaskRestart in place of TokeniserJump, and the flag is
    // cleared on the way, so it has to be set again before another such error.
    ws->alloc_flags |= AF_RESET_ON_ERROR;
    // An unknown quad name in a function becomes a name that begins with ⍙.
    ASSERT_EQ(tokenise("⎕XYZ←⎕TS"), TOKENISE_READY);
    EXPECT_EQ(decoded(), "⍙XYZ #183 ⎕TS");
    // Errors reset the interpreter instead of returning to the prompt.
    EXPECT_THROW(tokenise("1∇"), TaskRestart);
    EXPECT_EQ(ws->alloc_flags & AF_RESET_ON_ERROR, 0);
}

TEST_F(TokeniserTest, SystemCommandLinesGoToTheParser) {
    // Leading blanks don't keep a line from being taken as a system command.
    EXPECT_EQ(tokenise("  )"), COMMAND_NO_PROMPT);
}

TEST_F(TokeniserTest, MisplacedDelIsDefnErrorWithCaret) {
    EXPECT_EQ(failing("1+∇2"), ERR_DEFN);
    EXPECT_EQ(ws->event_class, 0);
    EXPECT_EQ(ws->event_subclass, 2);
    // The text is shown up to the misplaced character, and the caret stands at that character's
    // column: ∇ is at 2, counted from 0, hence two blanks.
    EXPECT_EQ(session_text(), "DEFN ERROR\r1+\r  ^\r");
    EXPECT_EQ(ws->definition_flags, 0);
    // The line record was finished and stays readable.
    EXPECT_EQ(decoded(), "B:1 #91");
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(TokeniserTest, TextAfterAClosingDelIsDefnError) {
    EXPECT_EQ(failing("∇F ∇ X"), ERR_DEFN);
    // Here the closing ∇ is itself valid and is shown; the caret is at column 5, under the X that
    // follows it.
    EXPECT_EQ(session_text(), "DEFN ERROR\r∇F ∇\r     ^\r");
}

TEST_F(TokeniserTest, TooManyNumbersInAShortLineIsSystemLimit) {
    std::string run;
    // 65535 is 0xFFFF, the value that marks a long count, so a short line can't hold this many
    // items in one constant.
    for (int i = 0; i < 65535; ++i) run += "1 ";
    EXPECT_EQ(failing(run), ERR_SYSTEM_LIMIT);
    EXPECT_EQ(ws->event_class, 1);
    EXPECT_EQ(ws->event_subclass, 13);
    EXPECT_EQ(check_symbol_table(ws), 0);

    ws->state_flags |= SF_EXECUTING_TEXT;
    ASSERT_EQ(tokenise(run), TOKENISE_READY);
    // Read from the end: the type byte, the two bytes 0xFFFF, then the four-byte count. The
    // constant starts at 33, behind the 26-byte head, the 6-byte length field and TOKEN_STATEMENT.
    uint64_t end = record() + line_record_size(record(), ws);
    EXPECT_EQ(ws_ref<uint8_t>(ws, end - 1), CONST_BOOLEAN);
    EXPECT_EQ(ws_load<uint16_t>(ws, end - 3), 0xFFFF);
    EXPECT_EQ(ws_load<uint32_t>(ws, end - 7), 65535u);
    uint64_t pos = end - 1;
    EXPECT_EQ(read_u16_backward(ws, pos), 65535u);
    EXPECT_EQ(skip_constant_backward(CONST_BOOLEAN, end - 1, ws), record() + 33);
}

TEST_F(TokeniserTest, LongStringInAShortLineIsSystemLimit) {
    EXPECT_EQ(failing("'" + std::string(70000, 'A') + "'"), ERR_SYSTEM_LIMIT);
    ws->state_flags |= SF_EXECUTING_TEXT;
    ASSERT_EQ(tokenise("'" + std::string(70000, 'A') + "'"), TOKENISE_READY);
    uint64_t end = record() + line_record_size(record(), ws);
    EXPECT_EQ(skip_constant_backward(CONST_QUOTED, end - 1, ws), record() + 33);
}

TEST_F(TokeniserTest, NoRoomForTokensIsWsFull) {
    // Two million characters also exceed the short form's limit, yet WS FULL is the error
    // reported, so lack of room takes precedence. The tokens before the string stay in the
    // finished record.
    std::string text = "X←'" + std::string(2 << 20, 'A') + "'";
    EXPECT_EQ(failing(text), ERR_WS_FULL);
    EXPECT_EQ(ws->event_class, 1);
    EXPECT_EQ(ws->event_subclass, 3);
    EXPECT_EQ(decoded(), "X #183");
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// A table that new names have filled still takes the system names a line
// calls, in the entries kept for them.
TEST_F(TokeniserTest, FullSymbolTable) {
    // Fills the table up to the reserve. N1 then needs no new entry and is accepted, NEW is
    // refused, and ⎕NL still finds room in the reserve.
    for (unsigned i = 0; i < CLEAR_SYMBOL_COUNT - system_name_reserve(CLEAR_SYMBOL_COUNT); ++i) {
        std::vector<uint8_t> name = utf8_to_apl("N" + std::to_string(i));
        find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    }
    EXPECT_EQ(failing("N1+NEW"), ERR_SYMBOL_TABLE_FULL);
    EXPECT_EQ(ws->event_subclass, 4);
    EXPECT_EQ(decoded(), "N1 #91");
    EXPECT_EQ(tokenise("⍴⎕NL 3"), TOKENISE_READY);
}

TEST_F(TokeniserTest, NoMessageOrCaretUnderATrap) {
    // With a trap set the error code is still recorded and thrown as usual; what is left out is
    // the report in the session.
    set_trap_word(ws, 5);
    EXPECT_EQ(failing("1∇"), ERR_DEFN);
    EXPECT_EQ(session_text(), "");
}

}  // namespace
