// The lister: typed lines tokenised and listed back, with the spacing rules
// (blanks between names and constants, none beside primitives, " ⋄ "
// between statements), indentation by control level, the caret column for
// error reports, kept source text and the state-indicator prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/listing.h"
#include "engine/core/tokeniser.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

class ListingTest : public WorkspaceTest {
protected:
    uint64_t tokenised(const std::string& utf8) {
        line = utf8_to_apl(utf8);
        EXPECT_EQ(tokenise_line(line.data(), line.size(), ws), TOKENISE_READY) << utf8;
        return ws->line_under_construction;
    }

    // The text the session shows for `record`, without the final newline.
    std::string listed(uint64_t record, uint32_t mark = 0, bool kept = false) {
        task.output.clear();
        list_function_line(record, mark, kept, ws);
        std::string out = session_text();
        EXPECT_EQ(out.back(), '\r');
        out.pop_back();
        return out;
    }

    uint16_t token_of(const std::string& utf8) {
        std::vector<uint8_t> name = utf8_to_apl(utf8);
        return symbol_token(find_or_add_symbol(name.data(), unsigned(name.size()), ws));
    }

    std::vector<uint8_t> line;
};

TEST_F(ListingTest, SpacingRules) {
    struct Case {
        const char* typed;
        const char* listed;
    } cases[] = {
        {"A←B+C", "A←B+C"},
        {"A   B", "A B"},
        {"A ← B + C", "A←B+C"},
        {"F 2", "F 2"},
        {"2 F", "2 F"},
        {"X←1 2 3", "X←1 2 3"},
        {"X←1 0 1", "X←1 0 1"},
        {"X←¯3 4", "X←¯3 4"},
        {"X←1.5 2.25", "X←1.5 2.25"},
        {"'it''s'", "'it''s'"},
        {"\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"X⋄Y", "X ⋄ Y"},
        {"X  ⋄  Y⋄Z", "X ⋄ Y ⋄ Z"},
        {"⎕IO←0", "⎕IO←0"},
        {"⎕←X", "⎕←X"},
        {"+/ ⍳ N", "+/⍳N"},
        {"(A B)[1]", "(A B)[1]"},
        {"X←⍬", "X←⍬"},
        {"A≡B", "A≡B"},
        {"L: X←1", "L:X←1"},
        {"X ⍝ note", "X ⍝ note"},
        {"X⍝note", "X⍝note"},
        {"⍝ alone", "⍝ alone"},
        {":If X>1", ":If X>1"},
        {":if  X", ":If X"},
        {":EndIf", ":EndIf"},
        {":Repeat ⍝ loop", ":Repeat ⍝ loop"},
        {":For I :In ⍳3", ":For I :In ⍳3"},
        {"A  1  'x'  B", "A 1 'x' B"},
    };
    for (const Case& c : cases) EXPECT_EQ(listed(tokenised(c.typed)), c.listed) << c.typed;
}

TEST_F(ListingTest, IndentsByControlLevelExceptCommentLines) {
    uint64_t r = tokenised("X←1");
    ws_store<int16_t>(ws, r + LR_NESTING, 2);
    EXPECT_EQ(listed(r), "    X←1");
    r = tokenised("⍝ note");
    ws_store<int16_t>(ws, r + LR_NESTING, 2);
    EXPECT_EQ(listed(r), "⍝ note");
    r = tokenised("L:⍝ note");
    ws_store<int16_t>(ws, r + LR_NESTING, 1);
    EXPECT_EQ(listed(r), "  L:⍝ note");
    // A header is never indented.
    r = tokenised("R←F X");
    ws_store<int16_t>(ws, r + LR_NESTING, 3);
    block_flags(ws, r) |= BF_HEADER_RECORD;
    EXPECT_EQ(listed(r), "R←F X");
}

TEST_F(ListingTest, MarkedTokenSetsTheCaretColumn) {
    // The executor's count: one at the statement start, then one per token
    // read from the right; the statement marker counts too.
    struct Case {
        const char* typed;
        uint32_t mark;
        uint16_t column;
    } cases[] = {
        {"A←1÷0", 2, 4},      // 0
        {"A←1÷0", 3, 3},      // ÷
        {"A←1÷0", 5, 1},      // ←
        {"X ⋄ 1÷0", 6, 5},    // ÷ of the second statement (the first counts 3)
        {"A←'ab' 3", 3, 2},   // the quoted constant
        {"A←1÷0", 9, 0},      // past the line: no caret
    };
    for (const Case& c : cases) {
        ws->caret_column = 0;
        listed(tokenised(c.typed), c.mark);
        EXPECT_EQ(ws->caret_column, c.column) << c.typed << " mark " << c.mark;
    }
}

TEST_F(ListingTest, KeptTextIsListedAsTypedWithItsComment) {
    uint64_t r = tokenised("X  ←  1 ⍝ note");
    // Append the kept text as the tokeniser does when it keeps source text.
    const std::string text = "X  ←  1";
    std::vector<uint8_t> kept = utf8_to_apl(text);
    uint64_t end = r + line_record_size(r, ws) + 2;
    uint64_t size = ((end - r) + 2 + kept.size() + 7) & ~uint64_t(7);
    uint64_t copy = alloc_block(size - BLOCK_HEADER_BYTES, ws);
    r = ws->line_under_construction;
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, r + BLOCK_DATA), end - r - BLOCK_DATA);
    block_flags(ws, copy) = uint8_t(block_flags(ws, r) | BF_SOURCE_KEPT);
    uint64_t at = copy + (end - r);
    ws_ref<uint8_t>(ws, at) = SOURCE_TEXT_MARK;
    std::memcpy(ws_ptr(ws, at + 1), kept.data(), kept.size());
    ws_ref<uint8_t>(ws, at + 1 + kept.size()) = 0;

    EXPECT_EQ(listed(copy, 0, true), "X  ←  1⍝ note");
    EXPECT_EQ(listed(copy, 0, false), "X←1 ⍝ note");
    // A line without kept text falls back to reconstruction.
    EXPECT_FALSE(list_kept_text(r, ws));
    EXPECT_EQ(listed(r, 0, true), "X←1 ⍝ note");
}

TEST_F(ListingTest, StateIndicatorPrefix) {
    ws->current_function_token = token_of("FOO");
    ws->line_number = 12;
    ws->state_flags &= uint16_t(~SF_IMMEDIATE);
    print_si_prefix_unless(ws);
    EXPECT_EQ(session_text(), "FOO[12] ");
    task.output.clear();
    ws->state_flags |= SF_IMMEDIATE;
    print_si_prefix_unless(ws);
    EXPECT_EQ(session_text(), "      ");
}

}  // namespace
