// Function definition: lines typed into the ∇ editor through the tokeniser,
// as the session types them; the header record, the chain of lines, line
// numbers and bracket commands, displays, control-structure slots, the
// fix time, and DEFN ERROR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/definition.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/tokeniser.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/server/host_services.h"
#include "workspace_fixture.h"

namespace {

// Drives the definition editor through tokenise_line, one typed line at a time, and compares the
// resulting records with what APL users would see. A line passes from UTF-8 to APL bytes to the
// tokeniser, which updates the header record, the chain of line records and the prompt number in
// the workspace. The fixture's helpers then read these back through the symbol table, or as listed
// text from the shared task output. That output accumulates, so tests drain it before comparing a
// display. The later fixture adds call frames built by hand, so that edits can be checked against
// running functions.
constexpr uint32_t line_number(unsigned whole, unsigned fraction_digits = 0) {
    uint32_t packed = 0;
    // Packs four decimal digits, one to a nibble, from bit 16 upward: 12 becomes 0x00120000. The
    // low half holds the fraction with its first digit in the top nibble, so 1.6 is 0x00016000.
    for (unsigned i = 0, w = whole; i < 4; ++i, w /= 10) packed |= (w % 10) << (16 + 4 * i);
    return packed | fraction_digits;
}

// Fix times come from a clock that always reads 14:05:09 on 11 December
// 2026, so listings that show them are fixed.
LocalClockReading fixed_clock_reading() { return {2026, 12, 11, 14, 5, 9, 0}; }
// Returns at once, so a wait requested through the test clock costs no time.
void no_wait(uint32_t) {}
constexpr HostClock FIXED_CLOCK = {fixed_clock_reading, no_wait};
// The fixed reading as a listing prints it after the closing ∇: two leading spaces, then the time
// with points, then month, day and two-digit year.
constexpr const char* FIX_TIME_SHOWN = "  14.05.09 12/11/26";

class DefinitionTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // Installed before a test types its first line, because closing a definition records a fix
        // time that later displays print.
        set_host_clock(&FIXED_CLOCK);
    }
    void TearDown() override {
        // The clock is process-wide rather than part of the workspace, so it is taken out here and
        // does not stay installed for later tests.
        set_host_clock(nullptr);
        WorkspaceTest::TearDown();
    }
    // Returns the tokeniser's result code, which tells the caller whether the line is finished,
    // needs more input or was a command. The bytes are kept in a member, so the pointer handed
    // over stays valid after the call, until the next line is typed.
    int type(const std::string& utf8) {
        line = utf8_to_apl(utf8);
        return tokenise_line(line.data(), line.size(), ws);
    }
    // Types each line; every one must be taken without error.
    void type_lines(std::initializer_list<const char*> lines) {
        // A line that throws is reported with its text and the remaining lines are still typed, so
        // one early refusal can cause several failures further on.
        for (const char* l : lines) EXPECT_NO_THROW(type(l)) << l;
    }
    // The error code is read from the workspace after the jump. If nothing is thrown the code is
    // stale, but the expectation above it has already failed the test.
    uint32_t failing(const std::string& utf8) {
        EXPECT_THROW(type(utf8), TokeniserJump) << utf8;
        return ws->error_code;
    }

    // Looks the name up and adds it when absent, so asking about an unknown name creates a symbol
    // rather than failing. The result is a position in the symbol table, not a token.
    uint64_t symbol(const std::string& utf8) {
        std::vector<uint8_t> name = utf8_to_apl(utf8);
        return find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    }
    // For a defined function the symbol's value is the position of its header record. Fetch it
    // again after an edit, since the record can be replaced.
    uint64_t header_of(const std::string& utf8) { return symbol_at(ws, symbol(utf8)).value; }
    uint8_t class_of(const std::string& utf8) { return symbol_at(ws, symbol(utf8)).name_class; }

    // The function's lines as listed, "|" between them.
    std::string lines_of(const std::string& utf8) {
        // The text returned here is ignored. Together with the clear inside the loop it drops
        // earlier output, so a test that wants to check that output must call shown() before
        // lines_of().
        session_text();
        std::string out;
        uint64_t h = header_of(utf8);
        for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) {
            task.output.clear();
            list_function_line(r, 0, false, ws);
            std::string text = session_text();
            // Removes the line end that closes the listed line. A blank line still lists its line
            // end, so there is a character to remove and an empty string remains.
            text.pop_back();
            out += (out.empty() ? "" : "|") + text;
        }
        return out;
    }

    // Everything shown since the last call.
    std::string shown() {
        // Reading does not empty the buffer, so it is cleared explicitly; otherwise the next
        // comparison would see this text again.
        std::string out = session_text();
        task.output.clear();
        return out;
    }

    std::vector<uint8_t> line;
};

TEST_F(DefinitionTest, NewNiladicFunction) {
    EXPECT_EQ(type("∇F"), TOKENISE_NOTHING);
    EXPECT_TRUE(ws->state_flags & SF_DEFINING);
    EXPECT_EQ(definition_line_number(ws), line_number(1));
    type_lines({"X←1", "Y←2"});
    EXPECT_EQ(definition_line_number(ws), line_number(3));
    EXPECT_EQ(type("∇"), TOKENISE_NOTHING);
    EXPECT_FALSE(ws->state_flags & SF_DEFINING);
    EXPECT_EQ(ws->definition_flags, 0);

    EXPECT_EQ(class_of("F"), NC_NILADIC_FUNCTION);
    uint64_t h = header_of("F");
    EXPECT_TRUE(is_header_record(ws, h));
    // The header block belongs to the symbol, while a line record is a dependent block. The first
    // line's back reference leads to the header, which ties the chain to its owner.
    EXPECT_EQ(block_owner_kind(ws, h), OWNER_SYMBOL);
    EXPECT_EQ(function_header_word(ws, h), 0);
    EXPECT_EQ(function_line_count(ws, h), 2u);
    EXPECT_EQ(lines_of("F"), "X←1|Y←2");
    uint64_t first = next_line_record(ws, h);
    EXPECT_EQ(block_owner_kind(ws, first), OWNER_DEPENDENT);
    EXPECT_EQ(block_backref(ws, first), h);
    // Without control structures no slot is used, which is recorded as -1 because 0 is already the
    // outermost slot.
    EXPECT_EQ(function_deepest_slot(ws, h), -1);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// The header word has its top bit set when there is a result, and its low digits count the
// arguments. R←L (A OP2 B) W gives 0x8000 + 2 = 0x8002: L and W count, the operands A and B do
// not.
TEST_F(DefinitionTest, HeaderForms) {
    struct Case {
        const char* header;
        const char* name;
        uint8_t cls;
        uint16_t word;
        uint16_t locals;
    } cases[] = {
        {"∇R←A F B;X", "F", 2, 0x8002, 1},
        {"∇F1 B", "F1", 1, 1, 0},
        {"∇R←G", "G", 0, 0x8000, 0},
        {"∇H;⎕IO;Y", "H", 0, 0, 2},
        {"∇(A OP) B", "OP", 11, 1, 0},
        {"∇R←L (A OP2 B) W", "OP2", 14, 0x8002, 0},
        {"∇(A OP3 B) W ⍝ note", "OP3", 13, 1, 0},
    };
    for (const Case& c : cases) {
        // The added ∇ closes the definition on the line that opened it, so every case is a
        // complete function without lines and the next case starts outside the editor.
        ASSERT_NO_THROW(type(std::string(c.header) + "∇")) << c.header;
        EXPECT_EQ(class_of(c.name), c.cls) << c.header;
        uint64_t h = header_of(c.name);
        EXPECT_EQ(function_header_word(ws, h), c.word) << c.header;
        EXPECT_EQ(function_local_count(ws, h), c.locals) << c.header;
    }
    // The names come back as symbol tokens, with operands kept apart from arguments: A and B
    // surround the operator, L and W surround the whole.
    FunctionHeaderNames names = read_function_header_names(header_of("OP2"), ws);
    EXPECT_EQ(names.result, symbol_token(symbol("R")));
    EXPECT_EQ(names.left, symbol_token(symbol("L")));
    EXPECT_EQ(names.left_operand, symbol_token(symbol("A")));
    EXPECT_EQ(names.function, symbol_token(symbol("OP2")));
    EXPECT_EQ(names.right_operand, symbol_token(symbol("B")));
    EXPECT_EQ(names.right, symbol_token(symbol("W")));
    names = read_function_header_names(header_of("H"), ws);
    EXPECT_EQ(names.local_count, 2);
    EXPECT_NE(names.first_local, 0u);
}

// A refused header must leave no definition open. Otherwise the next header in the loop would be
// taken as input to the one before it, and its refusal would prove nothing.
TEST_F(DefinitionTest, MalformedHeadersAreDefnError) {
    for (const char* header : {"∇⎕IO F B", "∇R←⎕IO F", "∇A B C D", "∇F;", "∇F;X Y", "∇1", "∇L:F", "∇F⋄G",
                               "∇R←", "∇⎕TS", "∇F;⎕TS", "∇(A B", "∇(A) B", "∇(A OP) B C", "∇A←B←F"}) {
        EXPECT_EQ(failing(header), ERR_DEFN) << header;
        EXPECT_FALSE(ws->state_flags & SF_DEFINING) << header;
        EXPECT_EQ(ws->definition_flags, 0) << header;
    }
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(DefinitionTest, NameInOtherUseIsDefnError) {
    // Setting the name class alone is enough to put the name in other use; no value is given to
    // it.
    symbol_at(ws, symbol("V")).name_class = NC_VARIABLE;
    EXPECT_EQ(failing("∇V"), ERR_DEFN);
    // A new function together with a bracket command.
    EXPECT_EQ(failing("∇NEW[1]X"), ERR_DEFN);
    EXPECT_FALSE(ws->state_flags & SF_DEFINING);
}

TEST_F(DefinitionTest, InsertedLineAndItsIncrement) {
    type_lines({"∇F", "A", "B"});
    // The increment follows the last digit typed, so after 1.5 comes 1.6, and D is stored there,
    // still ahead of B at 2. E at 10 is followed by a prompt for 11.
    EXPECT_EQ(type("[1.5]C"), TOKENISE_NOTHING);
    EXPECT_EQ(definition_line_number(ws), line_number(1, 0x6000));
    type_lines({"D", "[10]E"});
    EXPECT_EQ(definition_line_number(ws), line_number(11));
    type("∇");
    EXPECT_EQ(lines_of("F"), "A|C|D|B|E");
    // Reopening renumbers 1, 2, 3 … and prompts after the last line.
    type("∇F");
    EXPECT_EQ(definition_line_number(ws), line_number(6));
    // The lookup by packed number and the lookup by position in the chain must meet at the same
    // record, which holds once the five lines have been renumbered from 1.
    EXPECT_EQ(find_function_line(line_number(3), ws), function_line_record(ws, header_of("F"), 3));
    type("∇");
}

TEST_F(DefinitionTest, ReplaceAndDeleteLines) {
    type_lines({"∇F", "A", "B", "C", "[2]BB"});
    EXPECT_EQ(definition_line_number(ws), line_number(3));
    EXPECT_EQ(type("[∆1]"), TOKENISE_NOTHING);
    EXPECT_EQ(definition_line_number(ws), line_number(3));
    type_lines({"[∆3][∆7]", "∇"});
    EXPECT_EQ(lines_of("F"), "BB");
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(DefinitionTest, BadBracketCommandsAreDefnError) {
    type_lines({"∇F", "A"});
    // After each refusal the definition stays open with its lines untouched, unlike a refused
    // header, so the commands can be tried one after another on the same function.
    for (const char* command : {"[∆0]", "[12345]", "[1.2.3]", "[1", "[", "[X]", "[⎕]X←1", "[∆2]X", "[2]∇ X"}) {
        EXPECT_EQ(failing(command), ERR_DEFN) << command;
        EXPECT_TRUE(ws->state_flags & SF_DEFINING) << command;
    }
    // Drops the reports of the loop, so the comparison below sees a single one.
    shown();
    failing("[12345]");
    // A line number has room for four whole digits. The report shows the line up to the fourth,
    // and the caret stands in the sixth column, where the refused fifth digit was typed.
    EXPECT_EQ(shown(), "DEFN ERROR\r[1234\r     ^\r");
    type("∇");
    EXPECT_EQ(lines_of("F"), "A");
}

TEST_F(DefinitionTest, DisplayListsBetweenDels) {
    type_lines({"∇R←A F B;T", "T←A+B", ":If T>0", "R←T", ":Else", "⍝ negative", "R←-T", ":EndIf"});
    shown();
    // While this new function is still open its lines are shown without control indentation, and
    // the closing ∇ carries no fix time. The comment line starts one column further left than the
    // others.
    EXPECT_EQ(type("[⎕]"), TOKENISE_NOTHING);
    EXPECT_EQ(shown(),
              "      ∇R←A F B;T\r"
              "[1]   T←A+B\r"
              "[2]   :If T>0\r"
              "[3]   R←T\r"
              "[4]   :Else\r"
              "[5]  ⍝ negative\r"
              "[6]   R←-T\r"
              "[7]   :EndIf\r"
              "      ∇\r");
    EXPECT_EQ(definition_line_number(ws), line_number(8));
    type("∇");
    // Once fixed, lines are indented by their control level.
    type("∇F");
    shown();
    // A number after ⎕ lists from that line to the end, so the header is left out but the closing
    // ∇ is shown.
    type("[⎕3]");
    EXPECT_EQ(shown(),
              "[3]     R←T\r"
              "[4]   :Else\r"
              "[5]  ⍝ negative\r"
              "[6]     R←-T\r"
              "[7]   :EndIf\r"
              "      ∇" + std::string(FIX_TIME_SHOWN) + "\r");
    // A number before ⎕ lists that one line without the closing ∇, and makes it the line the next
    // input goes to.
    type("[2⎕]");
    EXPECT_EQ(shown(), "[2]   :If T>0\r");
    EXPECT_EQ(definition_line_number(ws), line_number(2));
    type("∇");
}

TEST_F(DefinitionTest, BracketCommandOnTheDelLine) {
    type_lines({"∇F", "A", "∇"});
    shown();
    // The command runs as soon as the function has been reopened. Without a second ∇ on the line
    // the definition stays open afterwards.
    EXPECT_EQ(type("∇F[⎕]"), TOKENISE_NOTHING);
    EXPECT_EQ(shown(), "      ∇F\r[1]   A\r      ∇" + std::string(FIX_TIME_SHOWN) + "\r");
    EXPECT_TRUE(ws->state_flags & SF_DEFINING);
    EXPECT_EQ(type("[1]Z∇"), TOKENISE_NOTHING);
    EXPECT_FALSE(ws->state_flags & SF_DEFINING);
    EXPECT_EQ(lines_of("F"), "Z");
    // Opens, adds and closes in one line. The function has one line at this point, so [2] appends
    // instead of replacing.
    type("∇F[2]Y∇");
    EXPECT_EQ(lines_of("F"), "Z|Y");
    type("∇F[⎕]∇");
    EXPECT_FALSE(ws->state_flags & SF_DEFINING);
}

TEST_F(DefinitionTest, LineEditShowsTheLineWithoutEndingIt) {
    type_lines({"∇F", "A←1", "B←2"});
    shown();
    // The line is shown without its line end and the result asks for more input, so that editing
    // continues on the same row. The 3 after ⎕ is kept as the column for the edit.
    EXPECT_EQ(type("[2⎕3]"), TOKENISE_READ_NEXT);
    EXPECT_EQ(shown(), "[2]   B←2");
    EXPECT_EQ(line_edit_column(ws), 3);
    EXPECT_EQ(definition_line_number(ws), line_number(2));
    // A line that does not exist starts no edit.
    EXPECT_EQ(type("[9⎕1]"), TOKENISE_NOTHING);
    type("∇");
}

TEST_F(DefinitionTest, LockedFunction) {
    type_lines({"⍫F", "A", "∇"});
    // Opening with ⍫ is enough to lock the function, even though a plain ∇ closes it.
    uint64_t h = header_of("F");
    EXPECT_TRUE(function_is_locked(ws, h));
    EXPECT_EQ(failing("∇F"), ERR_DEFN);
    // Closing with ⍫ locks; a display on that line is refused.
    type_lines({"∇G", "A"});
    EXPECT_EQ(failing("[⎕]⍫"), ERR_DEFN);
    type("B⍫");
    EXPECT_FALSE(ws->state_flags & SF_DEFINING);
    EXPECT_TRUE(function_is_locked(ws, header_of("G")));
    EXPECT_EQ(lines_of("G"), "A|B");
    // Locking clears the stop and trace marks of the lines.
    type_lines({"∇H", "A"});
    // The marks are set directly on the record while the definition is open; typed lines are
    // already in the chain before the function is closed.
    block_flags(ws, next_line_record(ws, header_of("H"))) |= LINE_STOP | LINE_TRACE;
    type("[2]⍫");
    EXPECT_EQ(block_flags(ws, next_line_record(ws, header_of("H"))) & (LINE_STOP | LINE_TRACE), 0);
}

TEST_F(DefinitionTest, DisplayOfALockedDefinitionIsDefnError) {
    type_lines({"⍫F", "A"});
    // The ⍫ in the opening line forbids a display at once, before the function has been closed and
    // locked.
    EXPECT_EQ(failing("[⎕]"), ERR_DEFN);
    type("∇");
}

TEST_F(DefinitionTest, HeaderReenteredAsLineZero) {
    type_lines({"∇F", "A", "[0]R←F X", "B"});
    EXPECT_EQ(class_of("F"), NC_MONADIC_FUNCTION);
    EXPECT_EQ(function_header_word(ws, header_of("F")), 0x8001);
    // Another name renames the function.
    type_lines({"[0]R←G X", "∇"});
    EXPECT_EQ(class_of("G"), NC_MONADIC_FUNCTION);
    EXPECT_EQ(lines_of("G"), "B");
    // Renaming moves the header to the new symbol. The old name must no longer refer to it, or two
    // symbols would claim one block.
    EXPECT_EQ(symbol_at(ws, symbol("F")).value, 0u);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(DefinitionTest, ControlStructureSlots) {
    type_lines({"∇F", ":While A", ":If B", "C", ":ElseIf D", "E", ":EndIf", ":EndWhile", ":If X ⋄ Y ⋄ :EndIf",
                "Z", "∇"});
    uint64_t h = header_of("F");
    std::vector<int16_t> slots;
    std::vector<bool> complete;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) {
        slots.push_back(line_slot(ws, r));
        complete.push_back(block_flags(ws, r) & BF_CONTROL_COMPLETE);
    }
    // A slot is the nesting level of a line. Opening, middle and closing keywords stand at the
    // level of their structure and the lines between one deeper: :If B and its :ElseIf and :EndIf
    // have 1, C and E have 2.
    EXPECT_EQ(slots, (std::vector<int16_t>{0, 1, 2, 1, 2, 1, 0, 0, 0}));
    // The flag marks a line that opens and closes its structure by itself. Here that is :If X ⋄ Y
    // ⋄ :EndIf, which therefore leaves the following line at slot 0.
    EXPECT_EQ(complete, (std::vector<bool>{false, false, false, false, false, false, false, true, false}));
    EXPECT_EQ(function_deepest_slot(ws, h), 2);
    EXPECT_EQ(lines_of("F"), ":While A|  :If B|    C|  :ElseIf D|    E|  :EndIf|:EndWhile|:If X ⋄ Y ⋄ :EndIf|Z");
}

TEST_F(DefinitionTest, FixTimeFollowsTheHeader) {
    type_lines({"∇R←A FOO B", "R←A", "∇"});
    uint64_t h = header_of("FOO");
    uint64_t at = fix_time_position(ws, h);
    // The fix time takes two four-byte words, and both must lie inside the header block.
    EXPECT_LE(at + 8, h + block_size(ws, h));
    uint32_t milliseconds = ws_load<uint32_t>(ws, at);
    uint32_t date = ws_load<uint32_t>(ws, at + 4);
    EXPECT_LT(milliseconds, 86400000u);
    // The date is a decimal number led by the month, so dividing by 10000 leaves 1 to 12; 11
    // December 2026 written as 121126 gives 12.
    EXPECT_GE(date / 10000, 1u);
    EXPECT_LE(date / 10000, 12u);
    // The grown header still leads the chain and keeps its names.
    EXPECT_EQ(block_backref(ws, next_line_record(ws, h)), h);
    EXPECT_EQ(lines_of("FOO"), "R←A");
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(DefinitionTest, EmptyLinesAreNotStored) {
    // Both an empty line and one of blanks are dropped when typed, so B follows A directly. Fixing
    // from text keeps them instead.
    type_lines({"∇F", "A", "", "   ", "B", "∇"});
    EXPECT_EQ(lines_of("F"), "A|B");
}

TEST_F(DefinitionTest, PackedLineNumbers) {
    // Addition carries in decimal: 9 + 1 must give 0x00100000, not 0x000A0000. In the same way 1.9
    // + 0.1 carries out of the fraction into 2, and a sum beyond 9999 stops at the limit.
    EXPECT_EQ(add_line_numbers(line_number(9), line_number(1)), line_number(10));
    EXPECT_EQ(add_line_numbers(line_number(1, 0x9000), 0x1000), line_number(2));
    EXPECT_EQ(add_line_numbers(line_number(9999), line_number(1)), LINE_NUMBER_LIMIT);
    set_line_number(line_number(2, 0x0500), ws);
    // The increment is one unit in the last fraction digit used, here 0.01 for 2.05. A whole
    // number steps by one even when it ends in zero, as 20 does.
    EXPECT_EQ(definition_increment(ws), 0x0100u);
    set_line_number(line_number(20), ws);
    EXPECT_EQ(definition_increment(ws), LINE_NUMBER_ONE);
}

TEST_F(DefinitionTest, FixingFromTextLineByLine) {
    // As the fixing system function drives it: the definition open, the
    // header as line 0, then every line, blank ones too, with no prompts.
    type_lines({"∇F", "OLD", "∇"});
    ws->state_flags |= SF_FIXING_FROM_TEXT | SF_DEFINING;
    definition_line_number(ws) = 0;
    type_lines({"R←F X", "R←X", "", "⍝ end"});
    // No ∇ ends a text being fixed, so the caller closes the definition itself, and does so before
    // clearing the flag.
    finish_function_definition(ws);
    ws->state_flags &= uint16_t(~SF_FIXING_FROM_TEXT);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(class_of("F"), NC_MONADIC_FUNCTION);
    EXPECT_EQ(lines_of("F"), "R←X||⍝ end");
    EXPECT_EQ(check_symbol_table(ws), 0);
    // A ∇ in a text being fixed is refused.
    ws->state_flags |= SF_FIXING_FROM_TEXT | SF_DEFINING;
    definition_line_number(ws) = 0;
    EXPECT_EQ(failing("∇G"), ERR_DEFN);
}

TEST_F(DefinitionTest, SystemCommandAfterABracketCommand) {
    type_lines({"∇F", "A"});
    // The deletion is carried out before the parenthesis is recognised as the start of a system
    // command, so the line is gone although the result reports a command.
    EXPECT_EQ(type("[∆1])"), COMMAND_NO_PROMPT);
    type("∇");
    EXPECT_EQ(function_line_count(ws, header_of("F")), 0u);
}

// The state indicator as calls leave it: a call frame for each level, the
// running function's registers in the workspace.
class SuspendedFunctionTest : public DefinitionTest {
protected:
    // Calls the defined function `name` from the current level: pushes its
    // frame with the header slots and a record for each label, and binds
    // each label to its line number.
    void enter(const std::string& name) {
        uint64_t position = symbol(name);
        uint64_t h = symbol_at(ws, position).value;
        // Pairs each label's token with its line number, counted from 1 along the chain.
        std::vector<std::pair<uint16_t, int64_t>> labels;
        int64_t n = 0;
        for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) {
            ++n;
            if (line_label_token(ws, r) != 0) labels.push_back({line_label_token(ws, r), n});
        }
        // Five records come first in the frame, followed by one for each label, which is why label
        // i is localised in record 5 + i.
        uint64_t frame = push_si_frame(0, unsigned(5 + labels.size()), ws);
        ws->current_function_token = symbol_token(position);
        ws->current_function = SYSVAR_TABLE_POS + position;
        ws->state_flags &= uint16_t(~SF_IMMEDIATE);
        for (size_t i = 0; i < labels.size(); ++i) {
            localise_name(frame_record(frame, unsigned(5 + i)), labels[i].first, frame, ws);
            // The label's value is an integer scalar. With rank 0 there are no shape words, so its
            // data starts where a shape would, at ARRAY_SHAPE.
            alloc_array(1, 0, TYPE_INT, 0, ws);
            uint64_t b = new_array_block(ws);
            ws_store<int64_t>(ws, b + ARRAY_SHAPE, labels[i].second);
            SymbolEntry& e = symbol_at(ws, token_position(labels[i].first));
            e.value = b;
            e.name_class = NC_SHADOWED | NC_LABEL;
            // Hands the block over to the symbol: the owner kind and the back reference must agree
            // with the symbol's value.
            block_kind(ws, b) = OWNER_SYMBOL;
            block_backref(ws, b) = SYSVAR_TABLE_POS + token_position(labels[i].first);
            // Drops the 16-byte stack item that alloc_array pushed. The symbol owns the block now,
            // and the frame's records must again be on top.
            ws->stack_top += 16;
        }
    }
    // The running function stops at `line` and immediate execution resumes.
    void suspend_at(int32_t line) {
        // Sets just the line and the mode; the frame stays on the state indicator, as it does for
        // a suspended function.
        ws->line_number = line;
        ws->state_flags |= SF_IMMEDIATE;
    }
    int64_t label_value(const std::string& name) {
        uint64_t b = symbol_at(ws, symbol(name)).value;
        return ws_load<int64_t>(ws, b + ARRAY_SHAPE);
    }
};

TEST_F(SuspendedFunctionTest, PendentFunctionCannotBeOpened) {
    type_lines({"∇F", "G", "∇", "∇G", "÷0", "∇"});
    enter("F");
    // F's line must be set before G is entered, since the workspace registers describe the running
    // function alone.
    ws->line_number = 1;
    enter("G");
    suspend_at(1);
    // F waits for G to return and is refused. G, suspended at the top, may be edited, and
    // replacing its unlabelled line causes no damage.
    EXPECT_EQ(failing("∇F"), ERR_DEFN);
    EXPECT_FALSE(ws->state_flags & SF_DEFINING);
    shown();
    type_lines({"∇G", "[1]÷1", "∇"});
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(ws->line_number, 1);
}

TEST_F(SuspendedFunctionTest, RelabellingReportsSiDamage) {
    type_lines({"∇F", "A", "L:B", "C", "∇"});
    enter("F");
    suspend_at(2);
    shown();
    type_lines({"∇F", "[2]M:B", "∇"});
    EXPECT_EQ(shown(), "SI DAMAGE\r");
    EXPECT_EQ(ws->line_number, -1);
}

TEST_F(SuspendedFunctionTest, MovedLabelGetsItsNewLineNumber) {
    type_lines({"∇F", "A", "L:B", "C", "∇"});
    enter("F");
    suspend_at(2);
    shown();
    type_lines({"∇F", "[0.5]Z", "∇"});
    EXPECT_EQ(label_value("L"), 3);
    EXPECT_EQ(shown(), "SI DAMAGE\r");
    EXPECT_EQ(ws->line_number, -1);
}

TEST_F(SuspendedFunctionTest, EditKeepingTheLabelsIsNoDamage) {
    type_lines({"∇F", "A", "L:B", "C", "∇"});
    enter("F");
    suspend_at(2);
    shown();
    type_lines({"∇F", "[3]CC", "∇"});
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(label_value("L"), 2);
    EXPECT_EQ(ws->line_number, 2);
    // Replacing the header of the executing function damages it.
    type_lines({"∇F", "[0]R←F", "∇"});
    EXPECT_EQ(shown(), "SI DAMAGE\r");
    EXPECT_EQ(ws->line_number, -1);
}

}  // namespace
