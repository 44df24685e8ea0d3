// The executor and the immediate-execution loop: lines typed in a session
// (a scripted task that echoes each line as a terminal would), the values
// they leave in the workspace, the error report's caret, and the interrupt
// checks.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <semaphore.h>

#include "engine/core/executor.h"
#include "engine/core/immediate.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "workspace_fixture.h"

namespace {

class ExecutorTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        init_system_variables(ws);
    }
    void TearDown() override {
        task_state().tick = false;
        WorkspaceTest::TearDown();
    }

    int64_t int_element(uint64_t b, uint64_t i) { return ws_load<int64_t>(ws, b + array_data_offset(ws, b) + 8 * i); }
    double float_element(uint64_t b, uint64_t i) { return ws_load<double>(ws, b + array_data_offset(ws, b) + 8 * i); }
    std::string chars_of(uint64_t b) {
        return apl_to_utf8(array_data(ws, b), array_element_count(ws, b));
    }
    uint64_t item_of(uint64_t nested, uint64_t i) { return nested + uint64_t(int_element(nested, i)); }

    // After every line the stack is back at its base and nothing is left
    // owned by the register; the heap and symbol table are consistent.
    void expect_clean_state() {
        EXPECT_EQ(ws->stack_top, ws->stack_base - 8);
        EXPECT_FALSE(item_owns(ws->result_register));
        EXPECT_EQ(ws->current_line, 0u);
        EXPECT_EQ(check_symbol_table(ws), 0);
        EXPECT_FALSE(ws->state_flags & SF_EXECUTING);
    }
};

// ---------------------------------------------------------------- transcripts

struct TranscriptCase {
    const char* name;
    std::vector<std::string> lines;
    const char* transcript;
};

// Test names show the case, not its bytes.
void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.name; }

class TranscriptTest : public ExecutorTest, public ::testing::WithParamInterface<TranscriptCase> {};

TEST_P(TranscriptTest, SessionShowsExpectedText) {
    const TranscriptCase& c = GetParam();
    std::string text = play(c.lines);
    for (char& ch : text)
        if (ch == '\r') ch = '\n';
    EXPECT_EQ(text, std::string(c.transcript) + "      ");
    expect_clean_state();
}

const TranscriptCase transcript_cases[] = {
    {"Constant", {"1 2 3"}, "      1 2 3\n1 2 3\n"},
    {"EmptyLinePromptsAgain", {"", "7"}, "      \n      7\n7\n"},
    {"UndefinedName", {"X"}, "      X\nVALUE ERROR\n      X\n      ^\n"},
    {"AssignmentShowsNothing", {"A←5", "A"}, "      A←5\n      A\n5\n"},
    {"ChainedAssignment", {"A←B←7", "A", "B"}, "      A←B←7\n      A\n7\n      B\n7\n"},
    {"StrandAssignment", {"(A B)←1 2", "A", "B"}, "      (A B)←1 2\n      A\n1\n      B\n2\n"},
    {"StrandAssignmentOfOneValue", {"(A B)←5", "A", "B"}, "      (A B)←5\n      A\n5\n      B\n5\n"},
    {"StrandAssignmentLength", {"(A B)←1 2 3"}, "      (A B)←1 2 3\nLENGTH ERROR\n      (A B)←1 2 3\n      ^\n"},
    {"ParenthesisedName", {"(A)←3", "A"}, "      (A)←3\n      A\n3\n"},
    {"EmptyTargetList", {"()←3"}, "      ()←3\nSYNTAX ERROR\n      ()←3\n      ^\n"},
    {"DiamondsRunLeftToRight", {"1 ⋄ 2"}, "      1 ⋄ 2\n1\n2\n"},
    {"CommentOnly", {"⍝ nothing"}, "      ⍝ nothing\n"},
    {"ValueAndComment", {"4 ⍝ four"}, "      4 ⍝ four\n4\n"},
    {"SemicolonsShareALine", {"A←1", "B←'x'", "A;B"}, "      A←1\n      B←'x'\n      A;B\n1x\n"},
    {"SystemVariable", {"⎕IO←0", "⎕IO"}, "      ⎕IO←0\n      ⎕IO\n0\n"},
    {"SystemVariableRefusal", {"⎕IO←2"}, "      ⎕IO←2\nDOMAIN ERROR\n      ⎕IO←2\n      ^\n"},
    {"QuadOutputShowsOnce", {"⎕←3"}, "      ⎕←3\n3\n"},
    {"ConstantAssignedTo", {"1←2"}, "      1←2\nSYNTAX ERROR\n      1←2\n      ^\n"},
    {"EmptyBracketsOnFunction", {"+[]"}, "      +[]\nAXIS ERROR\n      +[]\n      ^\n"},
    {"Zilde", {"⍬"}, "      ⍬\n\n"},
    {"NestedParentheses", {"((((1 2))))"}, "      ((((1 2))))\n1 2\n"},
    {"NumericConstantIndexed", {"1 2 3[2]"}, "      1 2 3[2]\nRANK ERROR\n      1 2 3[2]\n           ^\n"},
    {"IndexedSystemVariable", {"⎕PP[1]←3"}, "      ⎕PP[1]←3\nINDEX ERROR\n      ⎕PP[1]←3\n      ^\n"},
    {"UndefinedNameBeforeBrackets", {"X[1]"}, "      X[1]\nVALUE ERROR\n      X[1]\n      ^\n"},
    {"FunctionWithoutArgumentHasNoCaret", {"÷"}, "      ÷\nSYNTAX ERROR\n      ÷\n"},
};

INSTANTIATE_TEST_SUITE_P(Executor, TranscriptTest, ::testing::ValuesIn(transcript_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The caret stands under the primitive that failed, whatever its valence
// and however its left argument was written, and under an undefined name
// in any statement of the line.
struct CaretCase {
    const char* line;
    unsigned column;
};

// Test names show the case, not its bytes.
void PrintTo(const CaretCase& c, std::ostream* os) { *os << c.line; }

class CaretTest : public ExecutorTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(CaretTest, CaretUnderFailingToken) {
    const CaretCase& c = GetParam();
    std::string text = run({"Y←1", c.line});
    std::string caret_line = std::string(c.column, ' ') + "^\n";
    EXPECT_NE(text.find("\n      " + std::string(c.line) + "\n" + caret_line), std::string::npos) << text;
    expect_clean_state();
}

const CaretCase caret_cases[] = {
    {"÷0", 6},            // monadic primitive
    {"1÷0", 7},           // dyadic primitive
    {"(1 2)÷0", 11},      // dyadic, parenthesised left argument
    {"(Y+Y)÷0", 11},      // dyadic, computed parenthesised left argument
    {"2÷(Y-Y)", 7},       // dyadic, computed parenthesised right argument
    {"Y Y÷0", 9},         // dyadic, strand left argument
    {"1+(2÷0)", 10},      // the innermost call fails first
    {"Y←1 ⋄ 2÷Z", 14},    // undefined name in the second statement
    {"Z 1", 6},           // undefined name before a constant
};

INSTANTIATE_TEST_SUITE_P(Executor, CaretTest, ::testing::ValuesIn(caret_cases));

TEST_F(ExecutorTest, PrimitiveErrorIsReportedAtItsToken) {
    EXPECT_EQ(run({"1÷0"}), "      1÷0\nDOMAIN ERROR\n      1÷0\n       ^\n");
}

// ---------------------------------------------------------------- values

TEST_F(ExecutorTest, StrandWithNameGivesNestedVector) {
    run({"A←3 4", "B←1 2 A"});
    uint64_t b = value_of("B");
    ASSERT_EQ(array_type(ws, b), TYPE_NESTED);
    ASSERT_EQ(array_rank(ws, b), 1u);
    ASSERT_EQ(array_shape(ws, b)[0], 3u);
    EXPECT_EQ(array_rank(ws, item_of(b, 0)), 0u);
    EXPECT_EQ(int_element(item_of(b, 0), 0), 1);
    EXPECT_EQ(int_element(item_of(b, 1), 0), 2);
    uint64_t last = item_of(b, 2);
    ASSERT_EQ(array_rank(ws, last), 1u);
    EXPECT_EQ(array_shape(ws, last)[0], 2u);
    EXPECT_EQ(int_element(last, 0), 3);
    EXPECT_EQ(int_element(last, 1), 4);
    expect_clean_state();
}

TEST_F(ExecutorTest, StrandsOfCharacters) {
    run({"A←'AB' 'C'", "B←'A' 'B'"});
    uint64_t a = value_of("A");
    ASSERT_EQ(array_type(ws, a), TYPE_NESTED);
    ASSERT_EQ(array_shape(ws, a)[0], 2u);
    EXPECT_EQ(chars_of(item_of(a, 0)), "AB");
    EXPECT_EQ(array_rank(ws, item_of(a, 1)), 0u);
    EXPECT_EQ(chars_of(item_of(a, 1)), "C");
    // Two character scalars make a simple vector.
    uint64_t b = value_of("B");
    ASSERT_EQ(array_type(ws, b), TYPE_CHAR);
    EXPECT_EQ(chars_of(b), "AB");
}

TEST_F(ExecutorTest, ParenthesisEndsAStrand) {
    run({"A←(1 2) 3", "B←1 (2.5)", "C←(1 2)"});
    uint64_t a = value_of("A");
    ASSERT_EQ(array_type(ws, a), TYPE_NESTED);
    ASSERT_EQ(array_shape(ws, a)[0], 2u);
    EXPECT_EQ(array_shape(ws, item_of(a, 0))[0], 2u);
    // Numbers of different types join in the wider type.
    uint64_t b = value_of("B");
    ASSERT_EQ(array_type(ws, b), TYPE_FLOAT);
    EXPECT_EQ(float_element(b, 0), 1.0);
    EXPECT_EQ(float_element(b, 1), 2.5);
    // A stored value is no strand in progress.
    EXPECT_FALSE(block_kind(ws, value_of("C")) & KIND_CONSTANT);
}

TEST_F(ExecutorTest, StrandOfAStrandSpreadsItsItems) {
    run({"A←'x' 'yz' 'w'"});
    uint64_t a = value_of("A");
    ASSERT_EQ(array_shape(ws, a)[0], 3u);
    EXPECT_EQ(chars_of(item_of(a, 1)), "yz");
    EXPECT_EQ(chars_of(item_of(a, 2)), "w");
}

TEST_F(ExecutorTest, BooleanConstantsFillWholeWords) {
    std::string ones64, ones65;
    for (int i = 0; i < 64; ++i) ones64 += i ? " 1" : "1";
    ones65 = ones64 + " 0";
    run({"A←" + ones64, "B←" + ones65});
    uint64_t a = value_of("A");
    ASSERT_EQ(array_type(ws, a), TYPE_BOOL);
    EXPECT_EQ(block_size(ws, a), block_size_for(4 + 8 + 8));
    EXPECT_EQ(ws_load<uint64_t>(ws, a + 24), ~uint64_t(0));
    uint64_t b = value_of("B");
    EXPECT_EQ(block_size(ws, b), block_size_for(4 + 8 + 16));
    EXPECT_EQ(ws_load<uint64_t>(ws, b + 32) >> 63, 0u);
}

TEST_F(ExecutorTest, AssignmentCountsOneUseAndFreesTheOldValue) {
    run({"A←1 2 3"});
    uint64_t pos = symbol("A");
    EXPECT_EQ(symbol_at(ws, pos).use_count, 1);
    uint64_t freed_before = ws->freed_bytes;
    uint64_t heap_before = ws->heap_top;
    run({"A←4"});
    EXPECT_EQ(symbol_at(ws, pos).use_count, 1);
    EXPECT_EQ(block_owner_kind(ws, symbol_at(ws, pos).value), OWNER_SYMBOL);
    EXPECT_TRUE(ws->freed_bytes > freed_before || ws->heap_top <= heap_before);
    expect_clean_state();
}

TEST_F(ExecutorTest, UndefinedNameOfAFailedLineIsGivenBack) {
    run({"NEVERSET"});
    std::vector<uint8_t> n = utf8_to_apl("NEVERSET");
    put_name_in_buffer(n.data(), unsigned(n.size()), ws);
    EXPECT_TRUE(lookup_symbol(unsigned(n.size()), ws).absent);
}

TEST_F(ExecutorTest, AssignmentToAFunctionNameOrLabelIsRefused) {
    // A name of a class other than variable or undefined: a label.
    uint64_t pos = symbol("L");
    symbol_at(ws, pos).name_class = 4;
    symbol_at(ws, pos).use_count = 1;
    std::string text = run({"L←1"});
    EXPECT_NE(text.find("SYNTAX ERROR"), std::string::npos) << text;
}

TEST_F(ExecutorTest, MultipleAssignmentFromItsOwnName) {
    run({"A←'p' 'qr'", "(A B)←A"});
    EXPECT_EQ(chars_of(value_of("A")), "p");
    EXPECT_EQ(chars_of(value_of("B")), "qr");
    expect_clean_state();
}

TEST_F(ExecutorTest, WsFullDuringAStrandLeavesAUsableWorkspace) {
    // Each line doubles A until the workspace cannot hold the next copy.
    std::vector<std::string> lines = {"A←'" + std::string(2000, 'x') + "'"};
    for (int i = 0; i < 12; ++i) lines.push_back("A←A A");
    lines.push_back("B←7");
    std::string text = run(lines);
    EXPECT_NE(text.find("WS FULL"), std::string::npos) << text.substr(text.size() - 300);
    EXPECT_EQ(int_element(value_of("B"), 0), 7);
    expect_clean_state();
}

// ---------------------------------------------------------------- interrupts

class InterruptTest : public ExecutorTest {
protected:
    void attention() {
        session.attention_pending = 1;
        session.attention_enabled = 1;
    }
    TaskArea& area() { return task_area(ws); }
    // Runs X←F 5 with the token poll countdown at every place up to two
    // intervals and checks that it ends where the polls of the tokens read
    // leave it, whatever short roads skipped some of them; X must be
    // `result` every time.
    void expect_countdown_follows_tokens(int64_t result, const char* what) {
        uint16_t& countdown = area().token_poll_countdown;
        constexpr uint16_t FAR = 1000;
        countdown = FAR;
        run({"X←F 5"});
        unsigned tokens = FAR - countdown;
        for (unsigned start = 1; start <= 2 * TOKEN_POLL_INTERVAL; ++start) {
            countdown = uint16_t(start);
            run({"X←F 5"});
            unsigned expected =
                start > tokens ? start - tokens : TOKEN_POLL_INTERVAL - (tokens - start) % TOKEN_POLL_INTERVAL;
            EXPECT_EQ(countdown, expected) << what << ": countdown at the start " << start;
            EXPECT_EQ(int_element(value_of("X"), 0), result) << what;
        }
    }
    // A definition of F and the result F 5 gives.
    struct CountedDefinition {
        const char* definition;
        int64_t result;
    };
    // The token polls of F called on A, once `argument` has set A.
    unsigned tokens_polled(const char* argument) {
        run({argument});
        uint16_t& countdown = area().token_poll_countdown;
        constexpr uint16_t FAR = 1000;
        countdown = FAR;
        run({"X←F A"});
        return FAR - countdown;
    }
};

TEST_F(InterruptTest, DisabledInterruptsConsumeTheAttention) {
    area().interrupt_enable = 0;
    ws->state_flags |= SF_EXECUTING;
    attention();
    check_interrupt(ws);
    EXPECT_EQ(session.attention_pending.load(), 0);
    EXPECT_EQ(area().pending_interrupts, 0);
}

TEST_F(InterruptTest, FirstInterruptOfALineIsOnlyCounted) {
    area().interrupt_enable = 1;
    ws->state_flags |= SF_FIRST_INTERRUPT;
    attention();
    check_interrupt(ws);
    EXPECT_EQ(area().pending_interrupts, 1);
    EXPECT_TRUE(ws->state_flags & SF_INTERRUPTED);
    check_interrupt(ws);  // nothing new: still waiting for the line to end
    EXPECT_EQ(area().pending_interrupts, 1);
    // A second interrupt acts at once.
    attention();
    EXPECT_THROW(check_interrupt(ws), ExecutorJump);
    EXPECT_EQ(area().pending_interrupts, 0);
}

TEST_F(InterruptTest, CountedInterruptActsOnceTheLineHasEnded) {
    area().interrupt_enable = 1;
    ws->state_flags |= SF_FIRST_INTERRUPT;
    attention();
    check_interrupt(ws);
    ws->state_flags &= uint16_t(~SF_FIRST_INTERRUPT);
    try {
        check_interrupt(ws);
        FAIL() << "the counted interrupt was not acted on";
    } catch (const ExecutorJump& jump) {
        // No line is executing: the input is abandoned, without a report.
        EXPECT_EQ(jump.value, JUMP_LINE_FINISHED);
    }
    EXPECT_EQ(session_text().find("INTERRUPT"), std::string::npos);
}

TEST_F(InterruptTest, TickPollsTheFrontEnd) {
    area().interrupt_enable = 1;
    session.attention_arrives = true;
    check_interrupt(ws);  // no tick: the link is not asked
    EXPECT_EQ(session.attention_pending.load(), 0);
    task_state().tick = true;
    EXPECT_THROW(check_interrupt(ws), ExecutorJump);
    EXPECT_FALSE(task_state().tick);
}

// The block a poll's caller holds is given back when the poll acts, before
// the interrupt is raised, and only then: a tick alone or a first interrupt
// that is only counted leave it with the caller.
uint64_t given_back_block = 0;
int give_backs = 0;
void count_give_back(uint64_t held, Workspace*) {
    given_back_block = held;
    ++give_backs;
}

TEST_F(InterruptTest, HeldBlockIsGivenBackOnlyWhenThePollActs) {
    area().interrupt_enable = 1;
    give_backs = 0;
    task_state().tick = true;
    poll_for_interrupt_holding(40, count_give_back, ws);  // a tick alone
    EXPECT_FALSE(task_state().tick);
    ws->state_flags |= SF_FIRST_INTERRUPT;
    attention();
    poll_for_interrupt_holding(40, count_give_back, ws);  // counted, not acted on
    EXPECT_EQ(area().pending_interrupts, 1);
    EXPECT_EQ(give_backs, 0);
    attention();
    EXPECT_THROW(poll_for_interrupt_holding(48, count_give_back, ws), ExecutorJump);
    EXPECT_EQ(give_backs, 1);
    EXPECT_EQ(given_back_block, 48u);
}

TEST_F(InterruptTest, InterruptPendingConsumesWithoutActing) {
    EXPECT_EQ(interrupt_pending(), 0);
    attention();
    EXPECT_EQ(interrupt_pending(), 1);
    EXPECT_EQ(session.attention_pending.load(), 0);
    EXPECT_EQ(interrupt_pending(), 0);
}

TEST_F(InterruptTest, AttentionKeptWhileAttentionsAreOffActsAtEveryPoll) {
    area().interrupt_enable = 1;
    attention();
    session.attention_enabled = 0;
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_THROW(check_interrupt(ws), ExecutorJump) << "poll " << poll;
        EXPECT_EQ(session.attention_pending.load(), 1);
        EXPECT_EQ(area().pending_interrupts, 0);
    }
}

// The attention of a task not served waits through the polls of the one
// served, and is taken at the first poll once its task is served again.
TEST_F(InterruptTest, AttentionOfATaskNotServedIsTakenWhenItIsServed) {
    area().interrupt_enable = 1;
    task.attention_pending = 1;
    check_interrupt(ws);
    check_interrupt(ws);
    EXPECT_EQ(task.attention_pending.load(), 1);
    set_current_task(&task);
    EXPECT_THROW(check_interrupt(ws), ExecutorJump);
    EXPECT_EQ(task.attention_pending.load(), 0);
}

// A task whose output raises the tick: a tick that arrives while the poll
// proper flushes on taking an attention, after it has looked at the tick.
class TickOnOutputTask : public ScriptedTask {
public:
    int send_output(const uint8_t* text, size_t length, int flag) override {
        state_record.tick = true;
        return ScriptedTask::send_output(text, length, flag);
    }
};

TEST_F(InterruptTest, TickDuringThePollIsTakenByTheNext) {
    TickOnOutputTask ticking;
    ticking.ws = ws;
    set_current_task(&ticking);
    area().interrupt_enable = 0;
    ticking.attention_pending = 1;
    ticking.put_session_char('x');
    check_interrupt(ws);  // the attention, ignored; its flush ticks
    EXPECT_EQ(ticking.attention_pending.load(), 0);
    EXPECT_TRUE(task_state().tick);
    area().interrupt_enable = 1;
    ticking.attention_arrives = true;
    EXPECT_THROW(check_interrupt(ws), ExecutorJump);
    EXPECT_FALSE(task_state().tick);
    set_current_task(&session);
}

// Attentions raised one at a time by another thread, or by a signal handler
// interrupting the polling thread anywhere, the poll itself included, are
// each taken by a poll: once a raise is complete, the next poll takes it,
// whatever polls it fell among.  The two sides hand each raise over by
// semaphores and never spin, so the work is the same on one core as on
// many; only where both threads run at once can a raise fall inside a poll.
class RaisedAttentionTest : public InterruptTest {
protected:
    static constexpr int RAISES = 20000;

    void SetUp() override {
        InterruptTest::SetUp();
        area().interrupt_enable = 0;  // a poll only consumes
    }
    // Polls while the raise may be under way: a number that varies from
    // raise to raise, so that the raise falls at every place among them.
    void poll_meanwhile(int raise) {
        for (int poll = raise % 7; poll > 0; --poll) check_interrupt(ws);
    }
    // Once the raise is complete, one poll leaves no attention up; it is
    // counted as lost when it does not.
    void next_poll_takes_it() {
        check_interrupt(ws);
        if (session.attention_pending.load() != 0) {
            ++lost;
            session.attention_pending = 0;
        }
    }

    int lost = 0;
};

TEST_F(RaisedAttentionTest, FromAnotherThread) {
    std::binary_semaphore raise_next{0}, raised{0};
    std::thread raiser([&] {
        for (int i = 0; i < RAISES; ++i) {
            raise_next.acquire();
            session.attention_pending = 1;
            raised.release();
        }
    });
    for (int i = 0; i < RAISES; ++i) {
        raise_next.release();
        poll_meanwhile(i);
        raised.acquire();
        next_poll_takes_it();
    }
    raiser.join();
    EXPECT_EQ(lost, 0);
}

// Posted by the handler, once it has raised the attention: sem_post is
// safe in a signal handler.
PollFlag* signalled_attention = nullptr;
sem_t signal_handled;
void raise_signalled_attention(int) {
    signalled_attention->store(1);
    sem_post(&signal_handled);
}

TEST_F(RaisedAttentionTest, FromASignalHandler) {
    signalled_attention = &session.attention_pending;
    sem_init(&signal_handled, 0, 0);
    struct sigaction action {}, previous {};
    action.sa_handler = raise_signalled_attention;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous);
    pthread_t poller = pthread_self();
    std::binary_semaphore send_next{0};
    std::thread sender([&] {
        for (int i = 0; i < RAISES; ++i) {
            send_next.acquire();
            pthread_kill(poller, SIGUSR1);
        }
    });
    for (int i = 0; i < RAISES; ++i) {
        send_next.release();
        poll_meanwhile(i);  // the signal may interrupt any of these
        while (sem_wait(&signal_handled) != 0) {
        }
        next_poll_takes_it();
    }
    sender.join();
    EXPECT_EQ(lost, 0);
    sigaction(SIGUSR1, &previous, nullptr);
    sem_destroy(&signal_handled);
}

TEST_F(InterruptTest, ElementLoopsPollEveryIntervalPlusOneWraps) {
    area().interrupt_enable = 1;
    ws->poll_interval = 2;
    ws->poll_countdown = 2;
    attention();
    poll_element_counter(0x10001, ws);  // not at a wrap
    poll_element_counter(0x10000, ws);
    poll_element_counter(0x20000, ws);
    EXPECT_EQ(session.attention_pending.load(), 1);
    EXPECT_THROW(poll_element_counter(0x30000, ws), ExecutorJump);
    EXPECT_EQ(ws->poll_countdown, ws->poll_interval);
}

// The short roads of a branch to a computed value and to a constant count
// the tokens they skip as the polls of the tokens read count them, for
// every place of the countdown among them.
TEST_F(InterruptTest, BranchRoadsCountTheTokensTheySkip) {
    run({"⎕FX 'R←F N' '→2+N<2' 'R←N ⋄ →0' 'R←N'"});
    expect_countdown_follows_tokens(5, "branch roads");
    expect_clean_state();
}

// The short roads of a scalar pair applied as its constant is read (a
// constant left of the function, a name left of the function left of a
// constant) count the tokens they skip as the polls of the tokens read
// count them, for every place of the countdown among them, and leave the
// same values.
TEST_F(InterruptTest, ConstantPairRoadsCountTheTokensTheySkip) {
    const CountedDefinition cases[] = {
        {"⎕FX 'R←F N' 'R←(N-1)+(2×N)-N<2' 'R←R+1+N×3'", 30},
        {"⎕FX 'R←F N;I' 'I←0' 'L:I←I+1' '→L×⍳N>I' 'R←1-I<N'", 1},
    };
    for (const CountedDefinition& c : cases) {
        run({"⎕EX 'F'", c.definition});
        expect_countdown_follows_tokens(c.result, c.definition);
    }
    expect_clean_state();
}

// A statement that assigns a pair of names, or of a name and a number,
// to a variable whose scalar block takes the result where it stands counts
// the tokens of the pair, the arrow and the name as their polls count
// them, and a branch →(A f B)/L, →(A f C)/L, →(A f B)/C or →C f N g C
// taken whole the tokens of its statement: as many as for one-element vectors, which no pair's short
// road takes, and wherever the countdown stands among them.
TEST_F(InterruptTest, AssignedPairRoadsCountTheTokensTheySkip) {
    const CountedDefinition cases[] = {
        {"⎕FX 'R←F N;I' 'R←N-N ⋄ I←N' 'L:R←R+I ⋄ I←I-1' '→L×I>0'", 15},
        {"⎕FX 'R←F N;I;B' 'R←B←N=N ⋄ I←N-N' 'L:I←I+1 ⋄ B←B∧I<N ⋄ R←R×I' '→L×B'", 120},
        {"⎕FX 'R←F N;I' 'R←I←N-N' 'L:I←I+1' '→(I<N)⌿L' 'R←R+I'", 5},
        {"⎕FX 'R←F N;I' 'R←I←N-N' 'L:I←I+1' '→(N≤I)/E ⋄ →L' 'E:R←I'", 5},
        {"⎕FX 'R←F N;I' 'I←N-N' 'L:I←I+1 ⋄ →4-I<5' '→L' 'R←I'", 5},
        {"⎕FX 'R←F N;I' 'I←N' 'L:I←I-1' '→(I>0)⌿L' 'R←I'", 0},
        {"⎕FX 'R←F N;I' 'I←N' 'L:I←I-1' '→(I≤0)/E ⋄ →L' 'E:R←I+5'", 5},
        {"⎕FX 'R←F N;I' 'I←N' 'I←I-1' '→(I>0)/2' 'R←I'", 0},
        {"⎕FX 'R←F N;I;J' 'I←N ⋄ J←0' 'I←I-1' '→(I≤J)⌿4 ⋄ →2' 'R←I+5'", 5},
    };
    for (const CountedDefinition& c : cases) {
        run({"⎕EX 'F'", c.definition});
        EXPECT_EQ(tokens_polled("A←5"), tokens_polled("A←,5")) << c.definition;
        expect_countdown_follows_tokens(c.result, c.definition);
    }
    expect_clean_state();
}

// A statement that appends a constant or a name to a variable counts the
// tokens of the catenation, the names and the arrow as their polls count
// them, wherever the countdown stands among them: as many for a text
// vector, which takes the short road, as for a nested vector, which never
// takes it, and for a simple scalar, which leaves it (once the constant's
// value is made), as for a nested scalar.
TEST_F(InterruptTest, AppendRoadsCountTheTokensTheySkip) {
    const char* definitions[] = {
        "⎕FX 'R←F A;I' 'R←A ⋄ I←0' 'L:R←R,''abc'' ⋄ I←I+1' '→L×⍳I<5' 'R←⍴R'",
        "⎕FX 'R←F A;I;C' 'R←A ⋄ I←0 ⋄ C←''abc''' 'L:R←R,C ⋄ I←I+1' '→L×⍳I<5' 'R←⍴R'",
    };
    for (const char* definition : definitions) {
        run({"⎕EX 'F'", definition});
        // The general road's catenation of a scalar reads the arrow's
        // target as the assignment reads it, a token later than the
        // in-place append.
        EXPECT_EQ(tokens_polled("A←,'x'"), tokens_polled("A←,⊂'x'")) << definition;
        EXPECT_EQ(tokens_polled("A←'x'"), tokens_polled("A←⊂'xy'")) << definition;
        for (const char* argument : {"A←,'x'", "A←'x'"}) {
            run({argument});
            expect_countdown_follows_tokens(16, definition);
        }
    }
    expect_clean_state();
}

// A task whose output, sent while a line executes, raises an attention:
// the attention arrives in the middle of a long-running line.
class AttentionOnOutputTask : public ScriptedTask {
public:
    int send_output(const uint8_t* text, size_t length, int flag) override {
        if (ws->state_flags & SF_EXECUTING) attention_pending = 1;
        return ScriptedTask::send_output(text, length, flag);
    }
};

// A function whose error-trap line gets a statement further each time and
// then fails again (here in a function it calls) takes its trap for ever;
// an attention stops it: the INTERRUPT is not taken by the trap, and the
// function is suspended.
TEST_F(InterruptTest, AttentionStopsATrapTakenForEver) {
    run({"⎕FX 'R←FAILS A' 'R←÷A'", "⎕FX 'R←AGAIN A;N' 'N←0 ⋄ Q←⎕ERX 3' 'R←÷A' 'N←N+1 ⋄ ⎕←N ⋄ R←FAILS A'"});
    AttentionOnOutputTask interrupting;
    interrupting.ws = ws;
    interrupting.attention_enabled = 1;
    interrupting.script = {"AGAIN 0", ")SI"};
    set_current_task(&interrupting);
    area().interrupt_enable = 1;
    EXPECT_THROW(immediate_execution_loop(ws), CollectingTask::SessionEnded);
    set_current_task(&session);
    const std::string& text = interrupting.output;
    EXPECT_NE(text.find("INTERRUPT\r"), std::string::npos) << text.substr(text.size() - 200);
    EXPECT_NE(text.find("      )SI\rAGAIN[3] *\r"), std::string::npos) << text.substr(text.size() - 200);
}

// A first interrupt only counted while a line ran (a delay it ended, say)
// is spent with that line: the next line the session reads runs whole.
// (A second interrupt during one line acts at once: above.)
TEST_F(InterruptTest, ACountLeftByAnEarlierLineStopsNoLaterLine) {
    area().interrupt_enable = 1;
    area().pending_interrupts = 1;  // counted while the previous line ran
    std::string text = run({"1 2 3 4"});
    EXPECT_EQ(text.find("INTERRUPT"), std::string::npos) << text;
    EXPECT_NE(text.find("1 2 3 4\n"), std::string::npos) << text;
    EXPECT_EQ(area().pending_interrupts, 0);
    expect_clean_state();
}

}  // namespace
