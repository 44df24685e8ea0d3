// Session output: line breaks at the print width, the four routes of a
// character and the mode flags that change them.
#include "engine/core/session_output.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/number_text.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/errors.h"
#include "workspace_fixture.h"

namespace {

// Each test sets its mode flags or pointers, prints, and then checks the session text or the
// counters in the workspace. Expected codes are APL codes, not ASCII: the letter A is 97 and B is
// 98.
class SessionOutputTest : public WorkspaceTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the next call works on the workspace it
        // provides.
        WorkspaceTest::SetUp();
        init_system_variables(ws);
    }

    // The print width is set in ⎕PW's slot directly so that widths below
    // ⎕PW's own range can be tried.
    void set_print_width(int width) { sysvar_entry(ws, SYSVAR_PW).value = uint64_t(width); }

    void print(std::string_view utf8) {
        // Printing works on APL codes, one byte each, so lengths and columns count characters and
        // not UTF-8 bytes.
        std::vector<uint8_t> apl = utf8_to_apl(utf8);
        print_chars(apl.data(), apl.size(), ws);
    }

    // Session text with carriage returns shown as line feeds.
    std::string shown() {
        std::string text = session_text();
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }

    void put_text(std::string_view utf8) {
        std::vector<uint8_t> text = utf8_to_apl(utf8);
        // The length is kept in 16 bits, so the text must stay below 65536 characters and must
        // also fit the text buffer that the copy fills.
        text_buffer_length(ws) = uint16_t(text.size());
        std::memcpy(text_buffer_chars(ws), text.data(), text.size());
    }

    // Starts the output buffer so that `room` more characters fit before it
    // reaches the margin below the operand stack.
    void start_buffer_with_room(uint64_t room) {
        // The pointer may come up to one below the margin but not onto it, hence the extra 1. With
        // room 1 the first character is stored and the second is refused; with room 0 even the
        // first is refused.
        ws->capture_pointer = ws->stack_top - CAPTURE_MARGIN - 1 - room;
    }
};

TEST_F(SessionOutputTest, BreaksAtPrintWidthAndIndentsSixBlanks) {
    set_print_width(30);
    print(std::string(31, 'A'));
    // The break comes before the 31st character, not after the 30th, so a line of exactly 30 would
    // end without one. The six blanks of the indent count as columns, which puts the last A in
    // column 7.
    EXPECT_EQ(shown(), std::string(30, 'A') + "\n      A");
    EXPECT_EQ(ws->column, 7);
    EXPECT_EQ(ws->output_line_count, 1u);
}

TEST_F(SessionOutputTest, NoWrapFlagKeepsTheLineWhole) {
    set_print_width(30);
    ws->output_flags = OF_NO_WRAP;
    print(std::string(31, 'A'));
    EXPECT_EQ(shown(), std::string(31, 'A'));
    EXPECT_EQ(ws->output_line_count, 0u);
}

TEST_F(SessionOutputTest, BreakWhilePromptShowingStillIndentsOnce) {
    // The carriage return of the break is dropped while a prompt shows; the
    // break must not repeat itself for the indent's blanks.
    set_print_width(30);
    task_area(ws).prompt_word = 2;
    print(std::string(31, 'A'));
    EXPECT_EQ(shown(), std::string(30, 'A') + "      A");
    EXPECT_EQ(ws->column, 7);
}

TEST_F(SessionOutputTest, CarriageReturnWhilePromptShowingIsNotSent) {
    task_area(ws).prompt_word = 2;
    print("AB");
    print_newline(ws);
    // Only the sending is dropped: the column still returns to 0 and the line is still counted,
    // yet C follows AB directly in the session.
    EXPECT_EQ(ws->column, 0);
    EXPECT_EQ(ws->output_line_count, 1u);
    print("C");
    EXPECT_EQ(shown(), "ABC");
}

TEST_F(SessionOutputTest, EndLineIfStartedEndsOnlyAStartedLine) {
    print("A");
    end_line_if_started(ws);
    // The column is already 0 here, so this call does nothing. print_newline has no such condition
    // and gives the second line feed.
    end_line_if_started(ws);
    print_newline(ws);
    end_line_if_started(ws);
    EXPECT_EQ(shown(), "A\n\n");
}

TEST_F(SessionOutputTest, IgnoredAndNulCharactersAreNotShown) {
    uint8_t text[] = {97, APL_IGNORED_CHAR, 0, 98};
    print_chars(text, sizeof text, ws);
    EXPECT_EQ(shown(), "AB");
    EXPECT_EQ(ws->column, 2);
}

TEST_F(SessionOutputTest, BufferModeDoublesQuotesButCountsOneColumn) {
    uint64_t start = ws->heap_top;
    ws->capture_pointer = start;
    ws->output_flags = OF_TO_BUFFER | OF_DOUBLE_QUOTES;
    print("'A");
    // The quote takes two bytes and the A one, so the pointer moves by 3 while the column moves by
    // 2.
    EXPECT_EQ(ws->capture_pointer, start + 3);
    EXPECT_EQ(ws_ref<uint8_t>(ws, start), APL_QUOTE);
    EXPECT_EQ(ws_ref<uint8_t>(ws, start + 1), APL_QUOTE);
    EXPECT_EQ(ws_ref<uint8_t>(ws, start + 2), 97);
    EXPECT_EQ(ws->column, 2);
    EXPECT_EQ(shown(), "");
}

TEST_F(SessionOutputTest, BufferModeCarriageReturnRestartsTheColumn) {
    ws->capture_pointer = ws->heap_top;
    ws->output_flags = OF_TO_BUFFER;
    print("AB");
    print_newline(ws);
    EXPECT_EQ(ws->column, 0);
    // The carriage return is stored as a byte of its own: two letters and the return make 3.
    EXPECT_EQ(ws->capture_pointer, ws->heap_top + 3);
}

TEST_F(SessionOutputTest, CountOnlyModeAdvancesForSpacingCharactersOnly) {
    ws->output_flags = OF_COUNT_ONLY;
    uint8_t text[] = {5, 15, FIRST_SPACING_CHAR, 97, 200};
    print_chars(text, sizeof text, ws);
    // Codes 5 and 15 do not move the column. FIRST_SPACING_CHAR itself does, as do 97 and 200,
    // which makes 3.
    EXPECT_EQ(ws->column, 3);
    print_newline(ws);
    EXPECT_EQ(ws->column, 0);
    EXPECT_EQ(ws->output_line_count, 1u);
    EXPECT_EQ(shown(), "");
}

TEST_F(SessionOutputTest, TargetLineModeWritesOnlyTheTargetLine) {
    ws->output_flags = OF_TARGET_LINE;
    ws->saved_line = 1;
    print("AA\rBB\rCC");
    EXPECT_EQ(shown(), "\nBB");
    EXPECT_EQ(ws->column, 2);
    EXPECT_EQ(ws->output_line_count, 2u);
}

TEST_F(SessionOutputTest, BufferOverflowInBufferModeIsRecordedNotRaised) {
    start_buffer_with_room(1);
    uint64_t start = ws->capture_pointer;
    ws->output_flags = OF_TO_BUFFER;
    print("ABC");
    // Only A is stored. B does not fit, and C after it leaves the pointer alone as well; print
    // returns normally and the two flags carry the news.
    EXPECT_EQ(ws->capture_pointer, start + 1);
    EXPECT_EQ(ws_ref<uint8_t>(ws, start), 97);
    EXPECT_TRUE(ws->output_flags & OF_BUFFER_OVERFLOWED);
    EXPECT_TRUE(ws->state_flags & SF_CAPTURE_OVERFLOWED);
}

TEST_F(SessionOutputTest, DoubledQuoteThatOverflowsIsTakenBackWhole) {
    start_buffer_with_room(1);
    uint64_t start = ws->capture_pointer;
    ws->output_flags = OF_TO_BUFFER | OF_DOUBLE_QUOTES;
    print("''");
    // The single free place could hold one half of the pair, but half a doubled quote would read
    // as a different text, so the pointer goes back to where it began.
    EXPECT_EQ(ws->capture_pointer, start);
    EXPECT_TRUE(ws->output_flags & OF_BUFFER_OVERFLOWED);
}

TEST_F(SessionOutputTest, BufferOverflowInPictureModeRaisesWsFull) {
    start_buffer_with_room(1);
    ws->state_flags |= SF_PICTURE_MODE;
    EXPECT_THROW(print("AB"), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_WS_FULL);
    // Both flags must be off after the error. The message itself reaches the session, where
    // picture mode would have kept it in the buffer.
    EXPECT_FALSE(ws->state_flags & (SF_PICTURE_MODE | SF_CAPTURE_OVERFLOWED));
    EXPECT_NE(shown().find("WS FULL"), std::string::npos);
}

TEST_F(SessionOutputTest, ToleratedOverflowInPictureModeIsRecorded) {
    start_buffer_with_room(0);
    // The added flag is what turns the WS FULL jump of the previous test into a recorded overflow,
    // so print returns here.
    ws->state_flags |= SF_PICTURE_MODE | SF_OVERFLOW_TOLERATED;
    print("AB");
    EXPECT_TRUE(ws->state_flags & SF_CAPTURE_OVERFLOWED);
    EXPECT_TRUE(ws->output_flags & OF_BUFFER_OVERFLOWED);
}

TEST_F(SessionOutputTest, PictureModeStoresCharactersAndCountsLines) {
    set_print_width(30);
    uint64_t start = ws->heap_top;
    ws->capture_pointer = start;
    ws->state_flags |= SF_PICTURE_MODE;
    print(std::string(40, 'A') + "\rB");
    // The 40 letters and B make 41 bytes. Unlike in buffer mode, the carriage return is not
    // stored; it only counts a line and restarts the column. The width of 30 causes no break, or
    // the line count would be higher.
    EXPECT_EQ(ws->capture_pointer, start + 41);
    EXPECT_EQ(ws->output_line_count, 1u);
    EXPECT_EQ(ws->column, 1);
    EXPECT_EQ(shown(), "");
}

TEST_F(SessionOutputTest, PendingTextStartsANewLineWhenItWouldReachTheWidth) {
    set_print_width(40);
    struct Case {
        size_t column;
        std::string expected;
    };
    const Case cases[] = {
        {35, std::string(35, 'A') + "1234"},          // 35 + 4 stays below 40
        {36, std::string(36, 'A') + "\n      1234"},  // 36 + 4 reaches 40
    };
    for (const Case& c : cases) {
        // The cases share one workspace and task. Flushing before clearing keeps waiting output of
        // one case from turning up in the next, and the column is set back by hand because no
        // newline ends the case.
        flush_output();
        task.output.clear();
        ws->column = 0;
        print(std::string(c.column, 'A'));
        put_text("1234");
        print_pending_text(ws);
        EXPECT_EQ(shown(), c.expected) << "column " << c.column;
    }
}

TEST_F(SessionOutputTest, PendingTextNeverBreaksAtTheIndent) {
    // A text too long for any line is broken inside by print_char, without
    // an empty line before it.
    set_print_width(30);
    put_text(std::string(26, '9'));
    print_pending_text(ws);
    EXPECT_EQ(shown(), std::string(26, '9'));
}

TEST_F(SessionOutputTest, CharactersGoToCaptureUnlessBypassed) {
    start_output_capture();
    print("AB");
    EXPECT_EQ(task.captured_length, 2);
    EXPECT_EQ(shown(), "");
    // Capture stays active, but the bypass flag sends C to the session and leaves the captured
    // length at 2.
    task.state_flags |= TASK_STATE_BYPASS_CAPTURE;
    print("C");
    EXPECT_EQ(task.captured_length, 2);
    EXPECT_EQ(shown(), "C");
}

TEST_F(SessionOutputTest, NothingIsSentToAnEndingOrSilencedTask) {
    EXPECT_TRUE(send_session_char(97));
    task.output_suppressed[0] = 1;
    // One of the two suppression entries alone does not silence the task: B is still sent. Both
    // must be set before sending is refused.
    EXPECT_TRUE(send_session_char(98));
    task.output_suppressed[1] = 1;
    EXPECT_FALSE(send_session_char(99));
    // Both entries are cleared so that the ending state alone accounts for the next refusal.
    task.output_suppressed[0] = task.output_suppressed[1] = 0;
    task.state = TASK_STATE_ENDING;
    EXPECT_FALSE(send_session_char(100));
    task.state = 0;
    EXPECT_EQ(shown(), "AB");
    set_current_task(nullptr);
    EXPECT_FALSE(send_session_char(97));
}

TEST_F(SessionOutputTest, OutputStopsAfterAnInterruptOutsidePictureMode) {
    EXPECT_TRUE(output_may_continue(ws));
    ws->state_flags |= SF_INTERRUPTED;
    EXPECT_FALSE(output_may_continue(ws));
    // Picture mode overrides the interrupt flag set above. With the countdown at 0, the same call
    // also reloads it from the poll interval.
    ws->state_flags |= SF_PICTURE_MODE;
    ws->poll_countdown = 0;
    EXPECT_TRUE(output_may_continue(ws));
    EXPECT_EQ(ws->poll_countdown, ws->poll_interval);
}

TEST_F(SessionOutputTest, PromptAndBlankLines) {
    print_prompt(ws);
    print("A");
    print_newline(ws);
    print_blanks_and_newline(3, ws);
    print_blank(ws);
    print("B");
    // The prompt appears as six blanks. The call with 3 shows up here only as an empty line,
    // without its blanks, while the single blank before B is kept.
    EXPECT_EQ(shown(), "      A\n\n B");
}

}  // namespace
