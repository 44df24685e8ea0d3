// A whole session over TCP with a real engine: the task process started on
// a loopback connection, the test client as its front end.  The road of one
// typed line, session output and its splitting, the print width, requests
// served while the engine waits for a line, interrupts of a running line
// and of an input line, the end of the session, and the requests of the
// front end's tools.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/apl_task.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "common/textforms/array_image.h"
#include "engine/runtime/errors.h"
#include "common/array_record.h"
#include "protocol_client.h"
#include "task_process.h"

namespace {

using protocol::Message;
using protocol::ProtocolClient;
using protocol::EXIT_WAIT_MS;
using protocol::TaskProcess;

constexpr double WORKSPACE_BYTES = 4194304;
constexpr unsigned FOLDER_ITEMS = 13;
constexpr int32_t WIDTH_UNCHANGED = -1;

// Text of the workspace travels in the APL character code.
std::string apl_text(const std::string& utf8) {
    std::vector<uint8_t> apl = utf8_to_apl(utf8);
    return std::string(apl.begin(), apl.end());
}

// Session output travels as host text.
std::string host_text(const std::string& utf8) {
    std::vector<uint8_t> apl = utf8_to_apl(utf8);
    return apl_to_host(apl.data(), apl.size());
}

// The front end's side of a running session.
class Session {
public:
    Session() : c(*process.client) {}

    // 1000 and 1002, then the folders asked for at session start, with the
    // front end's platform last.
    void start(const std::string& platform = "", const std::string& workspace = "") {
        ASSERT_EQ(c.request(REQ_SET_WS_SIZE, {protocol::float_item(WORKSPACE_BYTES)}).code, REPLY_DONE);
        Message reply = c.request(REQ_START_SESSION, {protocol::string_item(workspace), protocol::int_item(1)});
        ASSERT_EQ(reply.code, REPLY_DONE);
        ASSERT_EQ(reply.item_count, 0);
        Message folders = c.receive();
        ASSERT_EQ(folders.code, ENG_GET_CLIENT_FOLDERS);
        ASSERT_EQ(folders.item_count, 0);
        std::vector<protocol::Item> items(FOLDER_ITEMS - 1, protocol::string_item(""));
        items.push_back(protocol::string_item(platform));
        c.send(REPLY_DONE, items);
    }

    // Serves output (each 2005 text kept in `texts`, answered with `width`)
    // until the engine asks for a line; answers that 2004.  Each switch of
    // error output (2013) is kept in `switches` with the place in the
    // output where it came.
    std::string output_until_input(int32_t width = WIDTH_UNCHANGED) {
        std::string shown;
        for (;;) {
            Message m = c.receive();
            if (m.code == ENG_READY_FOR_INPUT) {
                EXPECT_EQ(m.item_count, 0);
                c.send(REPLY_DONE, {});
                return shown;
            }
            if (m.code == ENG_SET_TASK_FLAG) {
                switches.push_back({shown.size(), m.items.at(0).as_int()});
                c.send(REPLY_DONE, {});
                continue;
            }
            if (m.code == ENG_REPORT_STOP) {
                stops.push_back({m, shown.size()});
                c.send(REPLY_DONE, {protocol::int_item(stop_answer)});
                continue;
            }
            EXPECT_EQ(m.code, ENG_SESSION_OUTPUT) << "while waiting for output";
            if (m.code != ENG_SESSION_OUTPUT) return shown;
            EXPECT_EQ(m.item_count, 2);
            texts.push_back(m.items.at(0).as_string());
            shown += texts.back();
            c.send(REPLY_DONE, {protocol::int_item(width)});
        }
    }

    void type(const std::string& line, uint8_t flags = 0, int32_t step_mode = RESUME_RUN) {
        c.send(REQ_INPUT_LINE, {protocol::int_item(step_mode), protocol::string_item(apl_text(line))}, flags);
        Message reply = c.receive();
        EXPECT_EQ(reply.code, REPLY_DONE);
        EXPECT_EQ(reply.item_count, 0);
    }

    // Types a line and gives the output it caused, up to the next prompt.
    std::string run(const std::string& line) {
        type(line);
        return output_until_input();
    }

    // 1003; the engine switches printing off, says goodbye and leaves.
    void end() {
        Message reply = c.request(REQ_END_SESSION);
        EXPECT_EQ(reply.code, REPLY_DONE);
        Message print = c.receive();
        EXPECT_EQ(print.code, ENG_PRINT);
        EXPECT_EQ(print.items.at(0).as_int(), 0);
        c.send(REPLY_DONE, {protocol::int_item(0)});
        Message ended = c.receive();
        EXPECT_EQ(ended.code, ENG_SESSION_ENDED);
        EXPECT_EQ(ended.item_count, 0);
        c.send(REPLY_DONE, {});
    }

    TaskProcess process;
    ProtocolClient& c;
    std::vector<std::string> texts;
    std::vector<std::pair<size_t, int32_t>> switches;
    // Each stop report (2021) with the length of the output before it, and
    // the answer given to them.
    struct Stop {
        Message report;
        size_t after;
    };
    std::vector<Stop> stops;
    int32_t stop_answer = STOP_HALT;
};

TEST(SessionTest, TheRoadOfOneLine) {
    Session s;
    s.start();
    EXPECT_EQ(s.output_until_input(), "CLEAR WS\r      ");
    std::string result = s.run("1+1");
    EXPECT_NE(result.find('2'), std::string::npos) << result;
    EXPECT_EQ(result, "2\r      ");
    s.end();
    EXPECT_TRUE(s.c.closed_by_peer(EXIT_WAIT_MS));
    EXPECT_EQ(s.process.exit_status(), 0);
}

// An error report's lines are error output from their first character to
// the prompt after them; output without an error switches nothing.
TEST(SessionTest, AnErrorReportIsErrorOutput) {
    Session s;
    s.start();
    s.output_until_input();
    EXPECT_TRUE(s.switches.empty());
    std::string shown = s.run("1 2+1 2 3");
    size_t prompt = shown.rfind('\r') + 1;
    EXPECT_EQ(shown.substr(0, prompt), host_text("LENGTH ERROR\r      1 2+1 2 3\r         ^\r")) << shown;
    std::vector<std::pair<size_t, int32_t>> expected = {{0, 1}, {prompt, 0}};
    EXPECT_EQ(s.switches, expected) << shown;
    s.switches.clear();
    s.run("1+1");
    EXPECT_TRUE(s.switches.empty());
    s.end();
}

// The typed line is in the APL code; the output is host text of the
// default set, with the font positions of a Unicode font for a front end
// that names its platform "WINDOWS".
TEST(SessionTest, OutputIsHostTextOfTheSelectedTables) {
    struct Case {
        const char* platform;
        uint8_t quote_quad;
        uint8_t delta_underbar;
    } cases[] = {{"", 0x8D, 0x8F}, {"WINDOWS", 0xAB, 0xFE}};
    for (const Case& k : cases) {
        Session s;
        s.start(k.platform);
        s.output_until_input();
        std::string shown = s.run("'⍞⍙a'");
        std::string expected({char(k.quote_quad), char(k.delta_underbar), 'a', '\r'});
        EXPECT_EQ(shown, expected + "      ") << k.platform;
        s.end();
    }
}

TEST(SessionTest, OffEndsTheSessionToo) {
    Session s;
    s.start();
    s.output_until_input();
    s.type(")OFF");
    Message print = s.c.receive();
    EXPECT_EQ(print.code, ENG_PRINT);
    s.c.send(REPLY_DONE, {protocol::int_item(0)});
    EXPECT_EQ(s.c.receive().code, ENG_SESSION_ENDED);
    s.c.send(REPLY_DONE, {});
    EXPECT_EQ(s.process.exit_status(), 0);
}

// A line edit shows the line without breaking it: its 612 characters leave
// as 512 and then the rest, at the input request.
TEST(SessionTest, OutputLongerThanTheBufferLeavesIn512CharacterPieces) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("∇F");
    s.run("[1] 'x'⊣'" + std::string(600, 'b') + "'");
    s.run("∇");
    s.texts.clear();
    s.type("∇F[1⎕0]");
    std::string shown = s.output_until_input();
    ASSERT_EQ(s.texts.size(), 2u) << shown;
    EXPECT_EQ(s.texts[0].size(), 512u) << "host text: a byte a character";
    EXPECT_EQ(s.texts[0].rfind(host_text("[1]   'x'⊣'bbb"), 0), 0u) << s.texts[0];
    EXPECT_EQ((s.texts[0] + s.texts[1]).size(), 612u);
    EXPECT_EQ(s.texts[1].find('\r'), std::string::npos);
}

TEST(SessionTest, TheAnswerToOutputSetsThePrintWidth) {
    Session s;
    s.start();
    s.output_until_input(50);
    EXPECT_EQ(s.run("⎕PW"), "50\r      ");
    s.type("⎕PW");
    EXPECT_EQ(s.output_until_input(5), "50\r      ") << "a width outside 40 to 390 is ignored";
    EXPECT_EQ(s.run("⎕PW"), "50\r      ");
}

// The engine offers to format a line to a width of its own (its headers
// say so): such a line runs at that width, and the session's comes back
// after it unless the line set the print width itself.  A batch of lines
// carries a width for each; their outputs come back with the prompt.
TEST(SessionTest, ALineSentWithAWidthIsFormattedToIt) {
    Session s;
    s.start();
    s.output_until_input(50);
    auto lines = [&s](int32_t flags, const std::vector<std::pair<std::string, int32_t>>& sent) {
        std::vector<protocol::Item> items{protocol::int_item(flags | INPUT_LINE_WIDTHS)};
        for (const auto& [line, width] : sent) {
            items.push_back(protocol::string_item(apl_text(line)));
            items.push_back(protocol::int_item(width));
        }
        Message reply = s.c.request(REQ_INPUT_LINE, items);
        EXPECT_EQ(reply.code, REPLY_DONE);
        EXPECT_TRUE(reply.capabilities & CAPABILITY_LINE_WIDTHS);
    };
    // ⍳17 fits the session's 50, not 41.
    lines(0, {{"⍳17", 41}});
    EXPECT_EQ(s.output_until_input(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\r      17\r      ");
    EXPECT_EQ(s.run("⍳17"), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\r      ");
    EXPECT_EQ(s.run("⎕PW"), "50\r      ");
    lines(0, {{"⎕PW←60", 41}});
    s.output_until_input();
    EXPECT_EQ(s.run("⎕PW"), "60\r      ");
    lines(0, {{"⎕PW", 20}});
    EXPECT_EQ(s.output_until_input(), "60\r      ") << "a width outside 40 to 390 keeps the session's";
    lines(INPUT_LINE_BATCH, {{"⎕PW", 45}, {"⍳17", 41}, {"⎕PW", 20}});
    Message prompt = s.c.receive();
    ASSERT_EQ(prompt.code, ENG_READY_FOR_INPUT);
    ASSERT_EQ(prompt.item_count, 3);
    EXPECT_EQ(prompt.items[0].as_string(), "45\r      ");
    EXPECT_EQ(prompt.items[1].as_string(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\r      17\r      ");
    EXPECT_EQ(prompt.items[2].as_string(), "60\r      ");
    s.c.send(REPLY_DONE, {});
    EXPECT_EQ(s.run("⎕PW"), "60\r      ");
}

TEST(SessionTest, RequestsAreServedWhileTheEngineWaitsForALine) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("A←2 3⍴⍳6");
    s.run("∇R←F X");
    s.run("[1] R←X+1");
    s.run("∇");

    Message text = s.c.request(REQ_LOOKUP_NAME, {protocol::string_item("F")});
    ASSERT_EQ(text.item_count, 4);
    EXPECT_EQ(text.items[0].as_int(), 0) << "a function";
    EXPECT_EQ(text.items[1].as_string(), apl_text("R←F X\rR←X+1")) << "APL code, lines ended by carriage returns";
    EXPECT_NE(text.items[3].as_int(), 0) << "the fix date";

    Message entry = s.c.request(REQ_FIND_NAME, {protocol::string_item("A")});
    ASSERT_EQ(entry.items.at(0).kind, uint32_t(ITEM_OFFSET));
    Message value = s.c.request(REQ_GET_VALUE, {protocol::offset_item(uint32_t(entry.items[0].as_int()))});
    ASSERT_EQ(value.item_count, 2);
    EXPECT_EQ(value.items[0].as_int(), 0) << "the code comes first";
    ASSERT_EQ(value.items[1].kind, uint32_t(ITEM_ARRAY));
    const protocol::Bytes& r = value.items[1].data;
    EXPECT_EQ(r[8], RECORD_INT);
    EXPECT_EQ(r[10], 8) << "rank 2";
    std::vector<uint32_t> words;
    for (size_t at = 12; at + 4 <= 12 + 4 * 8; at += 4) words.push_back(load_le32(&r[at]));
    EXPECT_EQ(words, (std::vector<uint32_t>{2, 3, 1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(s.run("F 1"), "2\r      ") << "the line comes after them";
}

// While a line runs, the front end's interrupt stops it; the report comes
// back as session output and the engine asks for the next line.  Each line
// shows "go" first, so the attention is sent once it runs.
TEST(SessionTest, AnAttentionInterruptsALineThatNeverEnds) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("∇L");
    s.run("[1] →1");
    s.run("∇");
    for (const char* line : {"⎕←'go' ⋄ L", "⎕←'go' ⋄ :While 1 ⋄ :EndWhile", "⎕←'go' ⋄ :Repeat ⋄ :EndRepeat"}) {
        s.type(line);
        Message shown = s.c.receive();
        ASSERT_EQ(shown.code, ENG_SESSION_OUTPUT) << line;
        EXPECT_EQ(shown.items.at(0).as_string().substr(0, 2), "go") << line;
        s.c.send(REPLY_DONE, {protocol::int_item(WIDTH_UNCHANGED)});
        s.c.send_attention();
        std::string report = s.output_until_input();
        EXPECT_NE(report.find("INTERRUPT"), std::string::npos) << line << ": " << report;
        EXPECT_EQ(s.run("1+2"), "3\r      ") << "the session goes on";
    }
}

// The front end's interrupt ends a delay early and its line says
// INTERRUPT; the interrupt is spent with the delay's line, so the next
// function fails with its own error.
TEST(SessionTest, AnAttentionEndsADelayAndNothingLater) {
    Session s;
    s.start();
    s.output_until_input();
    for (const char* line : {"∇G", "[1] 'in G'", "[2] 1÷0", "∇"}) s.run(line);
    s.type("⎕←'go' ⋄ ⎕DL 20");
    Message shown = s.c.receive();
    ASSERT_EQ(shown.code, ENG_SESSION_OUTPUT);
    EXPECT_EQ(shown.items.at(0).as_string().substr(0, 2), "go");
    s.c.send(REPLY_DONE, {protocol::int_item(WIDTH_UNCHANGED)});
    s.c.send_attention();
    EXPECT_NE(s.output_until_input().find("INTERRUPT"), std::string::npos);
    std::string report = s.run("G");
    EXPECT_NE(report.find(host_text("in G\rDOMAIN ERROR\rG[2] 1÷0")), std::string::npos) << report;
    EXPECT_EQ(report.find("INTERRUPT"), std::string::npos) << report;
}

// An attention that comes with the line drops it: the engine ends the line
// and asks again, and the line never runs.
TEST(SessionTest, AnAttentionWithTheLineDropsIt) {
    Session s;
    s.start();
    s.output_until_input();
    s.type("A←5", FLAG_ATTENTION);
    EXPECT_EQ(s.output_until_input(), "\r      ");
    Message entry = s.c.request(REQ_FIND_NAME, {protocol::string_item("A")});
    EXPECT_EQ(entry.items.at(0).as_int(), 0) << "A was never made";
}

// A line longer than 2,047 characters is refused, not cut and run; one of
// 2,047 runs.
TEST(SessionTest, AnInputLineLongerThan2047CharactersIsRefused) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("X←0");
    std::string line = "X←";
    while (line.size() < 3000) line += "1 ";
    EXPECT_EQ(s.run(line), "SYSTEM LIMIT\r      ");
    EXPECT_EQ(s.run("⍴X"), "\r      ") << "X is as it was";
    std::string longest = "X←";
    for (int i = 0; i < 1022; ++i) longest += "1 ";
    longest += "1";
    EXPECT_EQ(apl_text(longest).size(), 2047u);
    s.run(longest);
    EXPECT_EQ(s.run("⍴X"), "1023\r      ");
}

TEST(SessionTest, StopFlagsOfAFunction) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("∇F");
    s.run("[1] 1");
    s.run("[2] 2");
    s.run("∇");
    for (const char* line : {"∇Shape {", "Width←3", "∇R←Area", "R←Width", "∇", "}"}) s.run(line);
    Message none = s.c.request(REQ_GET_STOP_LINES, {protocol::string_item("F"), protocol::int_item(10)});
    ASSERT_EQ(none.item_count, 1);
    EXPECT_EQ(none.items[0].as_int(), 0) << "no stop flags: the count alone";

    struct Case {
        const char* name;
        int line;
        int32_t code;
    };
    // A class's method is named Class.method.
    for (const Case& k : {Case{"F", 2, 0}, Case{"F", 3, ERR_FILE_NOT_IN_SYSTEM}, Case{"G", 1, ERR_FILE_NOT_IN_SYSTEM},
                          Case{"Shape.Area", 1, 0}, Case{"Shape.Width", 1, ERR_FILE_NOT_IN_SYSTEM},
                          Case{"Nowhere.Area", 1, ERR_FILE_NOT_IN_SYSTEM}})
        EXPECT_EQ(s.c.request(REQ_SET_STOP_LINE, {protocol::string_item(k.name), protocol::int_item(k.line),
                                                  protocol::int_item(1)})
                      .items.at(0)
                      .as_int(),
                  k.code)
            << k.name << k.line;
    Message one = s.c.request(REQ_GET_STOP_LINES, {protocol::string_item("F"), protocol::int_item(10)});
    ASSERT_EQ(one.item_count, 2);
    EXPECT_EQ(one.items[0].as_int(), 1);
    EXPECT_EQ(one.items[1].as_int(), 2);
    Message method = s.c.request(REQ_GET_STOP_LINES, {protocol::string_item("Shape.Area"), protocol::int_item(10)});
    ASSERT_EQ(method.item_count, 2);
    EXPECT_EQ(method.items[1].as_int(), 1);
    // The method stops there when called.
    s.stop_answer = STOP_RUN_ON;
    EXPECT_EQ(s.run("(⎕NEW 'Shape').Area"), "3\r      ");
    ASSERT_EQ(s.stops.size(), 1u);
    EXPECT_EQ(s.stops[0].report.items[1].as_int(), 1);
    Message too_few = s.c.request(REQ_GET_STOP_LINES, {protocol::string_item("F"), protocol::int_item(2)});
    ASSERT_EQ(too_few.item_count, 1);
    EXPECT_EQ(too_few.items[0].as_int(), -1) << "more lines than max - 1";

    // A third item asks for the piece of max - 1 lines from that line, so
    // a function of any length can be read: here line 2 alone, then from 3.
    Message piece = s.c.request(REQ_GET_STOP_LINES,
                                {protocol::string_item("F"), protocol::int_item(2), protocol::int_item(2)});
    ASSERT_EQ(piece.item_count, 2);
    EXPECT_EQ(piece.items[1].as_int(), 2);
    Message beyond = s.c.request(REQ_GET_STOP_LINES,
                                 {protocol::string_item("F"), protocol::int_item(2), protocol::int_item(3)});
    ASSERT_EQ(beyond.item_count, 1);
    EXPECT_EQ(beyond.items[0].as_int(), 0);
}

// A function longer than one answer of 4,095 lines: the plain request is
// refused, the pieces give the stops beyond line 4,095.
TEST(SessionTest, StopFlagsOfALongFunctionInPieces) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("⎕FX (⊂'LONG'),5000⍴⊂'1'");
    s.run("2 4095 4096 4999 ⎕STOP 'LONG'");
    Message whole = s.c.request(REQ_GET_STOP_LINES, {protocol::string_item("LONG"), protocol::int_item(4096)});
    EXPECT_EQ(whole.items.at(0).as_int(), -1);
    std::vector<int32_t> found;
    for (int first : {1, 4096}) {
        Message piece = s.c.request(REQ_GET_STOP_LINES, {protocol::string_item("LONG"), protocol::int_item(4096),
                                                         protocol::int_item(first)});
        ASSERT_GE(piece.item_count, 1);
        ASSERT_EQ(piece.items[0].as_int(), int32_t(piece.item_count) - 1);
        for (int i = 1; i < piece.item_count; ++i) found.push_back(piece.items[size_t(i)].as_int());
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int32_t>{2, 4095, 4096, 4999}));
}

// An interpreter error raised while a request is served (here a symbol
// table with no free entry, met by a matrix defined under a new name) is
// that request's reply: 3001 with the error's code and no items.  The
// session shows nothing of it, keeps its state indicator and error state,
// and goes on.
TEST(SessionTest, AnErrorInsideARequestIsItsReply) {
    Session s;
    s.start();
    s.output_until_input();
    s.run(")SYMBOLS 54");
    s.run("∇FILL;I");
    s.run("[1] :For I :In ⍳100");
    s.run("[2] ⍎'Q',(⍕I),'←I'");
    s.run("[3] :EndFor");
    s.run("∇");
    ASSERT_EQ(s.run("FILL").substr(0, 18), "SYMBOL TABLE FULL\r");
    auto listing = [&s] {
        return s.c.request(REQ_GET_SI_TEXT, {protocol::int_item(0), protocol::int_item(0), protocol::int_item(0)})
            .items.at(0)
            .as_string();
    };
    std::string stack = listing();
    std::string event = s.run("⎕ET");
    for (int attempt = 0; attempt < 2; ++attempt) {
        Message m = s.c.request(REQ_DEFINE_FROM_TEXT, {protocol::string_item(apl_text("AB\rCD")), protocol::int_item(1),
                                                       protocol::string_item("NEWNAME")});
        EXPECT_EQ(m.code, REPLY_VALUE) << attempt;
        EXPECT_EQ(m.value, uint32_t(ERR_SYMBOL_TABLE_FULL)) << attempt;
        EXPECT_EQ(m.item_count, 0) << attempt;
    }
    EXPECT_EQ(listing(), stack);
    EXPECT_EQ(s.run("⎕ET"), event);
    EXPECT_EQ(s.run("2+3"), "5\r      ") << "no report in the session";
    Message matrix = s.c.request(REQ_DEFINE_FROM_TEXT,
                                 {protocol::string_item(apl_text("AB\rCD")), protocol::int_item(1), protocol::string_item("Q1")});
    ASSERT_EQ(matrix.item_count, 2) << "a name the table holds is defined";
    EXPECT_EQ(matrix.items[0].as_int(), 0);
    EXPECT_EQ(s.run("Q1"), "AB\rCD\r      ");
}

// The editors' texts come back as definitions: functions from text (the
// header is line 0 of a failing text), a character matrix named apart, and
// a function from an array of lines.
TEST(SessionTest, DefinitionsFromTheEditorsTexts) {
    Session s;
    s.start();
    s.output_until_input();
    struct Case {
        const char* what;
        std::string text;
        int mode;
        const char* name;
        int32_t code, line;
    };
    const Case cases[] = {
        {"a function", apl_text("R←F X\rR←X+1"), 0, "", 0, 0},
        {"lines ended by line feeds", apl_text("R←G X\nR←X×2"), 3, "", 0, 0},
        {"a line that does not fix", apl_text("R←K X\rR←X∇"), 0, "", ERR_SYNTAX, 1},
        {"a header that does not fix", apl_text("R←A B C D"), 0, "", ERR_SYNTAX, 0},
        {"an empty text", "", 0, "", ERR_LENGTH, 0},
        {"a character matrix", apl_text("AB\rCDE"), 1, "M", 0, 0},
        {"a matrix with no name", apl_text("AB"), 1, "3X", 12, 0},
        {"another mode", apl_text("R←F"), 7, "", 12, 0},
    };
    for (const Case& k : cases) {
        Message m = s.c.request(REQ_DEFINE_FROM_TEXT,
                                {protocol::string_item(k.text), protocol::int_item(k.mode), protocol::string_item(k.name)});
        ASSERT_EQ(m.item_count, 2) << k.what;
        EXPECT_EQ(m.items[0].as_int(), k.code) << k.what;
        EXPECT_EQ(m.items[1].as_int(), k.line) << k.what;
    }
    EXPECT_EQ(s.run("(F 1),(G 1),⎕NC 'K'"), "2 2 0\r      ");
    EXPECT_EQ(s.run("⍴M"), "2 3\r      ");

    s.run("T←2 8⍴'R←H X   R←X×3   '");
    Message value = s.c.request(REQ_GET_VALUE_BY_NAME, {protocol::string_item("T")});
    ASSERT_EQ(value.items.at(1).kind, uint32_t(ITEM_ARRAY));
    Message fixed = s.c.request(REQ_FIX_DEFINITION, {protocol::string_item("H"), protocol::array_item(value.items[1].data),
                                                     protocol::int_item(0)});
    EXPECT_EQ(fixed.items.at(0).as_int(), 0);
    EXPECT_EQ(s.run("H 2"), "6\r      ");
    s.run("N←1 2 3");
    Message numbers = s.c.request(REQ_GET_VALUE_BY_NAME, {protocol::string_item("N")});
    Message refused = s.c.request(REQ_FIX_DEFINITION, {protocol::string_item("N"), protocol::array_item(numbers.items.at(1).data),
                                                       protocol::int_item(0)});
    EXPECT_EQ(refused.items.at(0).as_int(), ERR_FILE_IO) << "numbers are no text";
}

// While the engine waits for a line, a request that lacks an item its code
// requires or holds one of another kind (the line itself among them) is
// answered as an unserved code is; the wait and the session go on.
TEST(SessionTest, MalformedRequestsInTheInputWaitAreAnsweredAndTheSessionGoesOn) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("X←7");
    struct Case {
        uint16_t code;
        std::vector<protocol::Item> items;
    };
    std::vector<Case> cases = {
        {REQ_GET_VALUE_DISPLAY, {}},
        {REQ_SET_VALUE, {}},
        {REQ_SET_MEMBER_VALUE, {}},
        {REQ_CREATE_CLASS, {}},
        {REQ_GET_VALUE_BY_NAME, {protocol::int_item(1)}},
        {REQ_INPUT_LINE, {}},
        {REQ_INPUT_LINE, {protocol::string_item(apl_text("X←8"))}},
        {REQ_INPUT_LINE, {protocol::int_item(RESUME_RUN)}},
        {REQ_SET_EDIT_RESULT, {protocol::string_item("7")}},
        {999, {}},
    };
    for (const Case& k : cases) {
        Message m = s.c.request(k.code, k.items);
        EXPECT_EQ(m.code, REPLY_VALUE) << k.code;
        EXPECT_EQ(m.value, uint32_t(ERR_NONCE)) << k.code;
        EXPECT_EQ(m.item_count, 0) << k.code;
    }
    EXPECT_EQ(s.run("X+1"), "8\r      ") << "no malformed line was run";
}

// A text form larger than a reply may carry is refused with SYSTEM LIMIT
// and its message; the session goes on.
TEST(SessionTest, ATextFormTooLargeForAReplyIsRefused) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("B←6000000⍴1 0");
    Message b = s.c.request(REQ_GET_VALUE_BY_NAME, {protocol::string_item("B")});
    ASSERT_EQ(b.items.at(1).kind, uint32_t(ITEM_ARRAY));
    Message t = s.c.request(REQ_ARRAY_TEXT_FORM, {protocol::int_item(1), protocol::array_item(b.items[1].data)});
    ASSERT_EQ(t.item_count, 3);
    EXPECT_EQ(t.items[0].as_int(), ERR_SYSTEM_LIMIT);
    EXPECT_EQ(t.items[1].as_string(), "Array is to large to pass to front-end");
    EXPECT_EQ(t.items[2].kind, uint32_t(ITEM_ABSENT));
    EXPECT_EQ(s.run("⍴B"), "6000000\r      ");
}

// The front end asks for text forms of arrays it holds (its clipboard
// formats, the array editor's files and printing): the code, the message
// and the text, just after a hole was made below a name.
TEST(SessionTest, ArrayTextForms) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("M←2 2⍴1 ¯2 3 4 ⋄ N←1 2⍴'a' (2 2⍴⍳4)");
    s.run("H←1000⍴0.5 ⋄ V←⍳3 ⋄ H←0");
    Message m = s.c.request(REQ_GET_VALUE_BY_NAME, {protocol::string_item("M")});
    ASSERT_EQ(m.items.at(1).kind, uint32_t(ITEM_ARRAY));
    struct Case {
        int form;
        const char* text;
    } cases[] = {{1, "1,-2\r\n3,4\r\n"}, {2, "1\t-2\r\n3\t4\r\n"}, {5, "1 -2\r\n3  4\r\n"}, {7, "1 -2\r\n3  4\r\n"}};
    for (const Case& c : cases) {
        Message t = s.c.request(REQ_ARRAY_TEXT_FORM, {protocol::int_item(c.form), protocol::array_item(m.items[1].data)});
        ASSERT_EQ(t.items.at(0).as_int(), 0);
        const protocol::Item& b = t.items.at(2);
        EXPECT_EQ(std::string(b.data.begin(), b.data.begin() + b.count), c.text) << c.form;
    }
    Message html = s.c.request(REQ_ARRAY_TEXT_FORM, {protocol::int_item(8), protocol::array_item(m.items[1].data)});
    ASSERT_EQ(html.items.at(0).as_int(), 0);
    EXPECT_EQ(std::string(html.items.at(2).data.begin(), html.items.at(2).data.begin() + 12), "Version:0.9\n");
    Message unknown = s.c.request(REQ_ARRAY_TEXT_FORM, {protocol::int_item(9), protocol::array_item(m.items[1].data)});
    EXPECT_EQ(unknown.items.at(0).as_int(), ERR_NONCE);
    Message n = s.c.request(REQ_GET_VALUE_BY_NAME, {protocol::string_item("N")});
    Message nested = s.c.request(REQ_ARRAY_TEXT_FORM, {protocol::int_item(1), protocol::array_item(n.items.at(1).data)});
    ASSERT_EQ(nested.items.at(0).as_int(), 0) << "an item shown as the session shows it";
    EXPECT_EQ(std::string(nested.items.at(2).data.begin(), nested.items.at(2).data.begin() + nested.items.at(2).count),
              "\"a\",\"1 2\r\n3 4\"\r\n");
    EXPECT_EQ(s.run("⍴M"), "2 2\r      ") << "the session goes on";
    EXPECT_EQ(s.run("V"), "1 2 3\r      ");
}

// The state indicator as the front end's tools read it.
TEST(SessionTest, StateIndicatorText) {
    Session s;
    s.start();
    s.output_until_input();
    EXPECT_EQ(s.c.request(REQ_GET_SI_TEXT, {protocol::int_item(0), protocol::int_item(0), protocol::int_item(0)})
                  .items.at(0)
                  .as_string(),
              "")
        << "an empty state indicator";
    s.run("∇F;A");
    s.run("[1] A←1");
    s.run("[2] G");
    s.run("∇");
    s.run("∇G");
    s.run("[1] 1÷0");
    s.run("∇");
    s.run("F");
    struct Case {
        int levels, names, lines;
        const char* text;
    };
    for (const Case& k :
         {Case{0, 0, 0, "G[1] *\rF[2]\r"}, Case{1, 0, 0, "G[1] *\r"}, Case{0, 1, 0, "G[1] *\rF[2]    A\r"},
          Case{1, 0, 1, "G[1]\r1÷0\r ^\r"}, Case{0, 0, 1, "G[1]\r1÷0\r ^\rF[2]\rG\r*       F\r"}}) {
        Message m = s.c.request(REQ_GET_SI_TEXT,
                                {protocol::int_item(k.levels), protocol::int_item(k.names), protocol::int_item(k.lines)});
        EXPECT_EQ(m.items.at(0).as_string(), apl_text(k.text)) << k.levels << k.names << k.lines;
    }
}

// A variable's display for the front end's display window: the rows the
// session prints for it, as a character matrix, cut to the rows and columns
// asked for; a name without a variable answers the error's code and no
// matrix.
TEST(SessionTest, ValueDisplayIsTheSessionsDisplayCut) {
    Session s;
    s.start();
    s.output_until_input();
    // No line here runs a primitive that walks nested arrays, so the
    // workspace's nesting budget is as a fresh session leaves it.
    s.run("M←2 3⍴1 2 3 4 5 6 ⋄ N←1 'ab' (2 2⍴5 6 7 8) 'text' ⋄ E←0⍴0");
    s.run("D←(1 2)(3 (4 'xy')) ⋄ Q←2 2⍴'a' (1 2 3) 'xyz' (2 2⍴1.5 2 'q' (⊂'r'))");
    s.run("∇Z←F");
    s.run("[1] Z←1");
    s.run("∇");
    // The rows of a character matrix record as host text, each ended by a
    // carriage return as the session ends its lines (without the blanks
    // that pad a row to the matrix's width), and the matrix's shape.
    auto rows_of = [](const Message& m, uint32_t& height, uint32_t& width) {
        const protocol::Bytes& r = m.items.at(1).data;
        height = load_le32(&r[12]);
        width = load_le32(&r[16]);
        std::string text;
        for (uint32_t row = 0; row < height; ++row) {
            std::string line = apl_to_host(&r[20 + row * width], width);
            text += line.substr(0, line.find_last_not_of(' ') + 1) + "\r";
        }
        return text;
    };
    uint32_t height = 0, width = 0;
    for (const char* name : {"M", "N", "D", "Q"}) {
        Message m = s.c.request(REQ_GET_VALUE_DISPLAY,
                                {protocol::string_item(name), protocol::int_item(1001), protocol::int_item(1001)});
        std::string printed = s.run(name);
        ASSERT_EQ(m.items.at(0).as_int(), 0) << name;
        ASSERT_EQ(m.items.at(1).kind, uint32_t(ITEM_ARRAY)) << name;
        EXPECT_EQ(load_le32(&m.items[1].data[8]), 0x8000Bu) << "a character matrix";
        EXPECT_EQ(rows_of(m, height, width) + "      ", printed) << name;
    }
    Message cut = s.c.request(REQ_GET_VALUE_DISPLAY,
                              {protocol::string_item("M"), protocol::int_item(1), protocol::int_item(3)});
    EXPECT_EQ(rows_of(cut, height, width), "1 2\r");
    EXPECT_EQ(height, 1u);
    Message empty = s.c.request(REQ_GET_VALUE_DISPLAY,
                                {protocol::string_item("E"), protocol::int_item(1001), protocol::int_item(1001)});
    ASSERT_EQ(empty.items.at(0).as_int(), 0);
    EXPECT_EQ(rows_of(empty, height, width), s.run("E").substr(0, 1)) << "as the session shows it";
    struct Case {
        const char* name;
        int code;
    } refused[] = {{"F", ERR_DOMAIN}, {"NOTHING", ERR_VALUE}, {"", ERR_VALUE}};
    for (const Case& c : refused) {
        Message m = s.c.request(REQ_GET_VALUE_DISPLAY,
                                {protocol::string_item(c.name), protocol::int_item(1001), protocol::int_item(1001)});
        EXPECT_EQ(m.items.at(0).as_int(), c.code) << c.name;
        EXPECT_EQ(m.items.at(1).kind, uint32_t(ITEM_ABSENT)) << c.name;
    }
    EXPECT_EQ(s.run("⍴M"), "2 3\r      ") << "the session goes on";
}

// A state indicator the free workspace has no room to list (the thousands
// of levels of a recursion that filled the workspace) is answered with no
// text at all, unlike an empty one, which is an empty text.
TEST(SessionTest, AStateIndicatorWithoutRoomToListIsNoText) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("∇R←F N");
    s.run("[1] R←F N+1");
    s.run("∇");
    EXPECT_EQ(s.run("F 1").substr(0, 8), "WS FULL\r");
    auto listing = [&s] {
        return s.c.request(REQ_GET_SI_TEXT, {protocol::int_item(0), protocol::int_item(0), protocol::int_item(0)});
    };
    EXPECT_EQ(listing().items.at(0).kind, uint32_t(ITEM_ABSENT));
    s.run(")SICL");
    Message cleared = listing();
    ASSERT_EQ(cleared.items.at(0).kind, uint32_t(ITEM_STRING));
    EXPECT_EQ(cleared.items[0].as_string(), "");
}

TEST(SessionTest, NamesOfTheWorkspace) {
    Session s;
    s.start();
    s.output_until_input();
    EXPECT_EQ(s.c.request(REQ_WS_NOT_CLEAR).items.at(0).as_int(), 0);
    s.run("ZED←1");
    s.run("ALPHA←'ab'");
    s.run("∇MID");
    s.run("[1] 1");
    s.run("∇");
    EXPECT_EQ(s.c.request(REQ_WS_NOT_CLEAR).items.at(0).as_int(), 1);

    Message counted = s.c.request(REQ_COUNT_NAMES, {protocol::int_item(1)});
    EXPECT_EQ(counted.items.at(0).as_int(), 2);
    EXPECT_EQ(counted.items.at(1).as_int(), 5);
    Message block = s.c.request(REQ_GET_TEXT_BLOCK, {protocol::int_item(1), protocol::int_item(2), protocol::int_item(5)});
    EXPECT_EQ(block.items.at(0).as_string(), apl_text("ALPHAZED  ")) << "one name a row, sorted";

    std::vector<uint32_t> entries;
    s.c.request(REQ_RESET_ITERATION);
    for (;;) {
        Message next = s.c.request(REQ_NEXT_ITEM);
        if (next.items.at(0).as_int() == 0) break;
        entries.push_back(uint32_t(next.items[0].as_int()));
    }
    EXPECT_EQ(entries.size(), 3u);
    for (uint32_t e : entries) {
        Message cls = s.c.request(REQ_GET_ITEM_CLASS, {protocol::offset_item(e)});
        EXPECT_EQ(s.c.request(REQ_IS_EDITABLE, {protocol::offset_item(e)}).items.at(0).as_int(), 1);
        if (cls.items.at(0).as_int() == 0) {
            Message header = s.c.request(REQ_GET_ITEM_TEXT, {protocol::offset_item(e)});
            EXPECT_EQ(header.items.at(0).as_string(), "MID");
        }
    }
    for (uint32_t bad : {0u, 1u, 7113u, 0x7FFFFFF0u})
        EXPECT_EQ(s.c.request(REQ_GET_ITEM_NAME, {protocol::offset_item(bad)}).items.at(0).as_string(), "") << bad;
    EXPECT_EQ(s.c.request(REQ_GET_VALUE_TYPE, {protocol::offset_item(s.c.request(REQ_FIND_NAME, {protocol::string_item("ALPHA")}).items.at(0).as_int())})
                  .items.at(0)
                  .as_int(),
              0x4000B);
}

TEST(SessionTest, ATextBlockOfManyNamesIsSorted) {
    Session s;
    s.start();
    s.output_until_input();
    const std::vector<std::string> names = {"KILO", "ECHO", "LIMA", "ALFA", "JULIET", "DELTA",
                                            "HOTEL", "BRAVO", "GOLF", "INDIA", "FOX", "CHARLIE"};
    for (const std::string& n : names) s.run(n + "←0");
    Message counted = s.c.request(REQ_COUNT_NAMES, {protocol::int_item(1)});
    ASSERT_EQ(counted.items.at(0).as_int(), 12);
    ASSERT_EQ(counted.items.at(1).as_int(), 7);
    std::string block = s.c.request(REQ_GET_TEXT_BLOCK, {protocol::int_item(1), protocol::int_item(12), protocol::int_item(7)})
                            .items.at(0)
                            .as_string();
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::string expected;
    for (const std::string& n : sorted) expected += apl_text(n + std::string(7 - n.size(), ' '));
    EXPECT_EQ(block, expected);
}

TEST(SessionTest, WhatCanBeCharted) {
    Session s;
    s.start();
    s.output_until_input();
    struct Case {
        const char* value;
        int32_t chartable;
    };
    const Case cases[] = {
        {"1 2", 1},
        {",1", 0},
        {"2 2⍴⍳4", 1},
        {"1 3⍴⍳3", 1},
        {"3 1⍴⍳3", 1},
        {"1 2⍴⍳2", 0},
        {"'ab'", 0},
        {"2 2⍴'a' 'b' 1 2", 1},
        {"2 2⍴'a' 1 'b' 2", 1},
        {"2 2⍴1 2 'a' 'b'", 1},
        {"2 2⍴1 'a' 2 'b'", 1},
        {"2 2⍴'a' 1 2 3", 0},
        {"2 2⍴'a' 'b' 1 (1 2)", 0},
        {"2 2⍴(100⍴'a') 'b' 1 2", 0},
    };
    for (const Case& k : cases) {
        s.run(std::string("V←") + k.value);
        Message entry = s.c.request(REQ_FIND_NAME, {protocol::string_item("V")});
        Message m = s.c.request(REQ_CAN_CHART_ITEM, {protocol::offset_item(uint32_t(entry.items.at(0).as_int()))});
        EXPECT_EQ(m.items.at(0).as_int(), k.chartable) << k.value;
    }
}

TEST(SessionTest, SystemVariablesForTheFrontEnd) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("⎕IO←0");
    Message io = s.c.request(REQ_GET_WS_SETTINGS, {protocol::string_item("⎕IO")});
    ASSERT_EQ(io.items.at(0).kind, uint32_t(ITEM_ARRAY));
    EXPECT_EQ(io.items[0].data[8], RECORD_INT);
    EXPECT_EQ(load_le32(&io.items[0].data[12]), 0u);
    Message ct = s.c.request(REQ_GET_WS_SETTINGS, {protocol::string_item("⎕CT")});
    EXPECT_EQ(ct.items.at(0).data[8], RECORD_FLOAT);
    EXPECT_EQ(s.c.request(REQ_GET_WS_SETTINGS, {protocol::string_item("⎕XY")}).items.at(0).kind, uint32_t(ITEM_ABSENT));
    EXPECT_EQ(s.c.request(REQ_GET_INDEX_ORIGIN).items.at(0).as_int(), 0);

    uint32_t entry = uint32_t(s.c.request(REQ_FIND_NAME, {protocol::string_item("⎕IO")}).items.at(0).as_int());
    EXPECT_NE(entry, 0u) << "system names are found under the quad";
    EXPECT_EQ(s.c.request(REQ_GET_ITEM_CLASS, {protocol::offset_item(entry)}).items.at(0).as_int(), 5);
    EXPECT_EQ(s.c.request(REQ_GET_ITEM_NAME, {protocol::offset_item(entry)}).items.at(0).as_string(), apl_text("⎕IO"));
}

// 1065: with the setting on, the lines of a function fixed from text keep
// their typed blanks, and its listing for an editor shows them; the header
// and functions fixed before the setting are listed from their tokens.
// 1066: no R bridge is loaded, so there are no events to serve.
TEST(SessionTest, RetainedWhiteSpaceAndTheEventPoll) {
    Session s;
    s.start();
    s.output_until_input();
    auto listing = [&](const char* name) {
        Message m = s.c.request(REQ_LOOKUP_NAME, {protocol::string_item(name)});
        EXPECT_EQ(m.items.at(0).as_int(), 0) << name;
        return m.items.at(1).as_string();
    };
    s.run("⎕FX 'R←PLAIN' 'R←1   +   2  ⍝ sum'");
    EXPECT_EQ(s.c.request(REQ_SET_RETAIN_WHITE_SPACE, {protocol::int_item(1)}).item_count, 0);
    s.run("⎕FX 'R←KEPT  ' 'R←1   +   2  ⍝ sum'");
    EXPECT_EQ(listing("PLAIN"), apl_text("R←PLAIN\rR←1+2  ⍝ sum"));
    EXPECT_EQ(listing("KEPT"), apl_text("R←KEPT\rR←1   +   2  ⍝ sum"));
    EXPECT_EQ(s.run("KEPT"), "3\r      ") << "the kept text does not change what runs";
    s.c.request(REQ_SET_RETAIN_WHITE_SPACE, {protocol::int_item(0)});
    s.run("⎕FX 'R←AGAIN' 'R←1   +   2'");
    EXPECT_EQ(listing("AGAIN"), apl_text("R←AGAIN\rR←1+2"));

    Message poll = s.c.request(REQ_POLL_R_EVENTS);
    EXPECT_EQ(poll.value, 0u);
    EXPECT_EQ(poll.items.at(0).as_int(), 0);
    EXPECT_EQ(s.run("1"), "1\r      ") << "the session goes on";
}

// The front end shows the workspace's name: it is told each new name
// (2009), a clear workspace replacing a named one included, and nothing for
// a clear workspace replacing a clear one, which it already shows.  A
// silent command tells a new name too, once.
TEST(SessionTest, TheFrontEndHearsTheNameOfAClearWorkspace) {
    Session s;
    s.start();
    s.output_until_input();
    auto names_told = [&](const std::string& line) {
        s.type(line);
        std::vector<std::string> names;
        for (;;) {
            Message m = s.c.receive();
            if (m.code == ENG_READY_FOR_INPUT) {
                s.c.send(REPLY_DONE, {});
                return names;
            }
            if (m.code == ENG_SET_WORKSPACE_NAME) {
                names.push_back(m.items.at(0).as_string());
                s.c.send(REPLY_DONE, {});
            } else {
                s.c.send(REPLY_DONE, {protocol::int_item(WIDTH_UNCHANGED)});
            }
        }
    };
    EXPECT_EQ(names_told(")CLEAR"), std::vector<std::string>{});
    EXPECT_EQ(names_told(")WSID MYWORK"), std::vector<std::string>{"MYWORK"});
    EXPECT_EQ(names_told(")CLEAR"), std::vector<std::string>{"CLEAR WS"});
    EXPECT_EQ(names_told(")CLEAR"), std::vector<std::string>{});
    EXPECT_EQ(names_told(")SWSID QUIET"), std::vector<std::string>{"QUIET"});
    EXPECT_EQ(names_told(")SWSID QUIET"), std::vector<std::string>{});
}

// A workspace named in the start request is the front end's to load at
// the first prompt: the session starts without CLEAR WS and without a
// name.  A blank name (a session on standard output) is no workspace.
TEST(SessionTest, AStartWorkspaceLeavesTheFirstPromptSilent) {
    for (const char* workspace : {"demo", " "}) {
        Session s;
        s.start("", workspace);
        EXPECT_EQ(s.output_until_input(), workspace[0] == ' ' ? "CLEAR WS\r      " : "      ") << workspace;
        EXPECT_EQ(s.run("1+2"), "3\r      ");
    }
}

// An array item as the engine holds it, for reading with ArrayImage.
std::vector<uint8_t> array_of_item(const protocol::Item& item) {
    std::vector<uint8_t> record(item.data), block(4 * item.data.size() + 4096);
    EXPECT_EQ(record_to_array(record.data(), record.size(), block.data(), block.size()), 0);
    return block;
}

// The front end's class browser, value tips and object views: classes and
// instances read, made and changed through requests while the session
// waits for a line.
TEST(SessionTest, ClassesAndObjectsForTheFrontEnd) {
    Session s;
    s.start();
    s.output_until_input();
    for (const char* line : {"∇Base {}", "∇Shape {", "Width←3", "{Count←0}", "∇R←Area", "R←Width*2", "∇", "}",
                             "S←⎕NEW 'Shape'", "S.Width←5", "V←2 3⍴⍳6"})
        s.run(line);
    // Object numbers: Base 1, Shape 2, S 3.
    constexpr int32_t SHAPE = 2, INSTANCE = 3;

    Message tip = s.c.request(REQ_DESCRIBE_VALUE, {protocol::string_item("V"), protocol::int_item(0)});
    ASSERT_EQ(tip.item_count, 4);
    EXPECT_EQ(tip.items[0].as_int(), 1);
    EXPECT_EQ(tip.items[1].as_string(), "Integer matrix, dimensions 2 3");
    EXPECT_EQ(tip.items[2].as_string(), "1 2 3  \r\n4 5 6  \r\n");
    EXPECT_EQ(tip.items[3].as_string().substr(0, 26), "6 elements, total size 80 ");
    s.run("C←'hello' ⋄ B←1 0 1 ⋄ N←(1 2)(3 4) ⋄ M←1 'a' 2.5 ⋄ R←S S ⋄ L←30⍴¯1 ⋄ F←0.5");
    struct Summary {
        const char* name;
        const char* header;
        const char* body;
    } summaries[] = {
        {"C", "Character vector, length 5", "hello \r\n"},
        {"B", "Binary vector, length 3", "1 0 1  \r\n"},
        {"N", "Nested vector, length 2", "<IntVector> <IntVector>  \r\n"},
        {"M", "Mixed vector, length 3", "1 a2.5  \r\n"},
        {"R", "Object  vector, length 2", "[Shape] [Shape]  \r\n"},
        {"L", "Integer vector, length 30", "¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1 ¯1  ...\r\n"},
        {"F", "Float scalar ", "0.5  \r\n"},
    };
    for (const Summary& c : summaries) {
        Message m = s.c.request(REQ_DESCRIBE_VALUE, {protocol::string_item(c.name), protocol::int_item(0)});
        ASSERT_EQ(m.item_count, 4) << c.name;
        EXPECT_EQ(m.items[1].as_string(), c.header) << c.name;
        EXPECT_EQ(m.items[2].as_string(), host_text(c.body)) << c.name;
    }
    Message none = s.c.request(REQ_DESCRIBE_VALUE, {protocol::string_item("Nothing"), protocol::int_item(1)});
    ASSERT_EQ(none.item_count, 1);
    EXPECT_EQ(none.items[0].as_int(), 0);

    uint32_t entry = uint32_t(s.c.request(REQ_FIND_NAME, {protocol::string_item("Shape")}).items.at(0).as_int());
    Message table = s.c.request(REQ_GET_VALUE_BY_INDEX, {protocol::offset_item(entry)});
    ASSERT_EQ(table.items.at(0).kind, uint32_t(ITEM_ARRAY));
    std::vector<uint8_t> block = array_of_item(table.items[0]);
    textforms::ArrayImage t(block.data());
    ASSERT_EQ(t.rank(), 2u);
    ASSERT_EQ(t.shape(0), 3u);
    ASSERT_EQ(t.shape(1), 6u);
    struct Row {
        const char* name;
        int64_t kind, access, read_only;
        const char* header;
    } rows[] = {{"Area", 3, 0, 0, "R←Area"}, {"Count", 2, 2, 0, ""}, {"Width", 2, 0, 0, ""}};
    for (uint64_t r = 0; r < 3; ++r) {
        EXPECT_EQ(apl_to_host(reinterpret_cast<const uint8_t*>(t.item(6 * r).text().data()), t.item(6 * r).text().size()),
                  rows[r].name);
        int64_t v;
        ASSERT_TRUE(t.item(6 * r + 2).integer(0, v));
        EXPECT_EQ(v, rows[r].kind) << rows[r].name;
        ASSERT_TRUE(t.item(6 * r + 3).integer(0, v));
        EXPECT_EQ(v, rows[r].access) << rows[r].name;
        ASSERT_TRUE(t.item(6 * r + 4).integer(0, v));
        EXPECT_EQ(v, rows[r].read_only) << rows[r].name;
        std::string header = t.item(6 * r + 5).text();
        EXPECT_EQ(apl_to_host(reinterpret_cast<const uint8_t*>(header.data()), header.size()), host_text(rows[r].header));
    }
    uint32_t variable = uint32_t(s.c.request(REQ_FIND_NAME, {protocol::string_item("V")}).items.at(0).as_int());
    EXPECT_EQ(s.c.request(REQ_GET_VALUE_BY_INDEX, {protocol::offset_item(variable)}).items.at(0).kind, uint32_t(ITEM_ABSENT));

    Message info = s.c.request(REQ_GET_INSTANCE_INFO, {protocol::int_item(INSTANCE)});
    EXPECT_EQ(info.items.at(0).as_int(), 0) << "an APL object";
    EXPECT_EQ(info.items.at(1).as_string(), "Shape");
    Message null_info = s.c.request(REQ_GET_INSTANCE_INFO, {protocol::int_item(0)});
    EXPECT_EQ(null_info.items.at(0).as_int(), -1);
    EXPECT_EQ(null_info.items.at(1).as_string(), "null object");

    Message serial = s.c.request(REQ_GET_OBJECT_SERIAL, {protocol::int_item(INSTANCE)});
    std::string oid = s.run("S.⎕OID");
    EXPECT_EQ(std::to_string(int64_t(uint64_t(uint32_t(serial.items.at(0).as_int())) << 32 | uint32_t(serial.items.at(1).as_int()))) +
                  "\r      ",
              oid);
    for (int32_t n : {0, -1, 99}) {
        Message zero = s.c.request(REQ_GET_OBJECT_SERIAL, {protocol::int_item(n)});
        EXPECT_EQ(zero.items.at(0).as_int(), 0) << n;
        EXPECT_EQ(zero.items.at(1).as_int(), 0) << n;
    }

    Message width = s.c.request(REQ_GET_VARIABLE, {protocol::string_item("Width"), protocol::int_item(INSTANCE)});
    ASSERT_EQ(width.items.at(0).kind, uint32_t(ITEM_ARRAY));
    EXPECT_EQ(load_le32(&width.items[0].data[RECORD_SHAPE]), 5u) << "the instance's own value";
    Message count = s.c.request(REQ_GET_VARIABLE, {protocol::string_item("Count"), protocol::int_item(INSTANCE)});
    EXPECT_EQ(load_le32(&count.items.at(0).data[RECORD_SHAPE]), 0u) << "the class-wide value";
    EXPECT_EQ(s.c.request(REQ_GET_VARIABLE, {protocol::string_item("Area"), protocol::int_item(INSTANCE)}).items.at(0).kind,
              uint32_t(ITEM_ABSENT));

    struct MemberCase {
        const char* cls;
        const char* member;
        uint32_t item;
        int32_t kind;
    } members[] = {{"Shape", "Width", ITEM_ARRAY, 3}, {"Shape", "Area", ITEM_ABSENT, 0}, {"Shape", "None", ITEM_ABSENT, 255},
                   {"Nowhere", "Width", ITEM_ABSENT, 255}};
    for (const MemberCase& m : members) {
        Message v = s.c.request(REQ_GET_MEMBER_VALUE, {protocol::string_item(m.cls), protocol::string_item(m.member)});
        ASSERT_EQ(v.item_count, 2);
        EXPECT_EQ(v.items[0].kind, m.item) << m.member;
        EXPECT_EQ(v.items[1].as_int(), m.kind) << m.member;
    }


    Message fields = s.c.request(REQ_LIST_MEMBERS, {protocol::int_item(INSTANCE), protocol::int_item(1)});
    ASSERT_EQ(fields.items.at(0).kind, uint32_t(ITEM_ARRAY));
    std::vector<uint8_t> list = array_of_item(fields.items[0]);
    textforms::ArrayImage f(list.data());
    EXPECT_EQ(f.shape(0), 2u) << "Count and Width";
    EXPECT_EQ(f.shape(1), 2u);
    Message own = s.c.request(REQ_LIST_MEMBERS, {protocol::int_item(INSTANCE)});
    EXPECT_EQ(load_le32(&own.items.at(0).data[RECORD_SHAPE]), 1u) << "without the flag, its own fields only";
    EXPECT_EQ(s.c.request(REQ_LIST_MEMBERS, {protocol::int_item(SHAPE)}).items.at(0).kind, uint32_t(ITEM_ABSENT));

    struct Create {
        const char* name;
        const char* cls;
        int32_t code;
    } creations[] = {{"T", "Shape", 0}, {"T", "Shape", 0}, {"T", "Base", ERR_DOMAIN}, {"V", "Shape", ERR_DOMAIN},
                     {"U", "Nowhere", ERR_DOMAIN}, {"1U", "Shape", ERR_DOMAIN}, {"Loose", "", 0}};
    for (const Create& c : creations)
        EXPECT_EQ(s.c.request(REQ_CREATE_INSTANCE, {protocol::string_item(c.name), protocol::string_item(c.cls)}).items.at(0).as_int(),
                  c.code)
            << c.name << " " << c.cls;
    EXPECT_EQ(s.run("T.Width T.Area"), "3 9\r      ") << "an empty instance reads the class's values";

    struct Parent {
        const char* cls;
        const char* parent;
        int32_t code;
    } parents[] = {{"Shape", "Base", 0}, {"Base", "Shape", ERR_DOMAIN}, {"Base", "Base", ERR_DOMAIN}, {"Shape", "Nowhere", ERR_VALUE}};
    for (const Parent& p : parents)
        EXPECT_EQ(s.c.request(REQ_SET_CLASS_PARENT, {protocol::string_item(p.cls), protocol::string_item(p.parent)}).items.at(0).as_int(),
                  p.code)
            << p.cls << " " << p.parent;
    EXPECT_EQ(s.run("Shape.⎕PARENT"), host_text("{Base}\r      "));
    // An empty parent name takes the parent away.
    EXPECT_EQ(s.c.request(REQ_SET_CLASS_PARENT, {protocol::string_item("Shape"), protocol::string_item("")}).items.at(0).as_int(), 0);
    EXPECT_EQ(s.run("Shape.⎕PARENT"), host_text("[NULL OBJECT]\r      "));

    // A new empty class: under a name not in use only, with an existing
    // class as its parent or none.
    const Parent classes[] = {{"Circle", "Shape", 0}, {"Plain", "", 0},     {"Plain", "", ERR_DOMAIN},
                              {"V", "", ERR_DOMAIN},  {"1C", "", ERR_DOMAIN}, {"Lone", "Nowhere", ERR_VALUE}};
    for (const Parent& c : classes)
        EXPECT_EQ(s.c.request(REQ_CREATE_CLASS, {protocol::string_item(c.cls), protocol::string_item(c.parent)}).items.at(0).as_int(),
                  c.code)
            << c.cls << " " << c.parent;
    EXPECT_EQ(s.run("Circle.⎕PARENT"), host_text("{Shape}\r      "));
    EXPECT_EQ(s.run("(⎕NC 'Plain'),⎕NC 'Lone'"), "9 0\r      ");

    struct Erase {
        const char* cls;
        const char* member;
        int32_t code;
    } erasures[] = {{"Shape", "Width", 0}, {"Shape", "Width", ERR_VALUE}, {"Nowhere", "Width", ERR_VALUE},
                    {"Shape", "AVeryLongNameOfMoreThanThirtyCharacters", ERR_DOMAIN}};
    for (const Erase& e : erasures)
        EXPECT_EQ(s.c.request(REQ_DELETE_MEMBER, {protocol::string_item(e.cls), protocol::string_item(e.member)}).items.at(0).as_int(),
                  e.code)
            << e.member;
    EXPECT_EQ(s.run("⍴S.⎕STATE 0"), "0 2\r      ") << "the instance's own value went with the field";
}

// The editors' questions about a name (plain, Class.member, or a member of
// the instance a variable holds) and the member attributes they set.
TEST(SessionTest, DefinitionInfoAndMemberAttributesForTheEditors) {
    Session s;
    s.start();
    s.output_until_input();
    for (const char* line : {"∇Shape {", "Width←3", "{Count←0}", "∇R←Area", "R←Width*2", "∇", "∇R←(F Twice) X", "R←F F X",
                             "∇", "}", "S←⎕NEW 'Shape'", "S.Width←5", "V←2 3⍴⍳6", "W←'text'", "∇R←Double X", "R←2×X", "∇"})
        s.run(line);
    constexpr int32_t SHAPE = 1, INSTANCE = 2, NONE = -1;
    struct Case {
        const char* name;
        int32_t code, name_class, kind, object, entry_flags, editable, chartable;
        const char* qualified;
        uint32_t value;
    } cases[] = {
        {"V", 0, 3, 1, NONE, 3, 1, 1, "V", ITEM_ARRAY},
        {"W", 0, 3, 1, NONE, 3, 1, 0, "W", ITEM_ARRAY},
        {"Double", 0, 1, 0, NONE, 1, 1, 0, "Double", ITEM_ABSENT},
        {"Nothing", 0, 15, NONE, NONE, 0, 1, 0, "Nothing", ITEM_ABSENT},
        {"Shape", 0, 16, 2, SHAPE, 16, 1, 0, "Shape", ITEM_ABSENT},
        {"S", 0, 3, 2, INSTANCE, 3, 1, 0, "S", ITEM_ARRAY},
        {"Shape.Width", 0, 3, 4, SHAPE, 0, 0, 0, "Shape.Width", ITEM_ARRAY},
        {"S.Width", 0, 3, 4, INSTANCE, 0, 0, 0, "Shape.Width", ITEM_ARRAY},
        {"S.Count", 0, 3, 4, INSTANCE, 2, 0, 0, "Shape.Count", ITEM_ARRAY},
        {"S.Area", 0, 0, 3, INSTANCE, 0, 1, 0, "Shape.Area", ITEM_ABSENT},
        {"Shape.Twice", 0, 11, 3, SHAPE, 0, 1, 0, "Shape.Twice", ITEM_ABSENT},
        {"Shape.None", ERR_VALUE, 0, 0, 0, 0, 0, 0, "", ITEM_ABSENT},
        {"Nowhere.Width", ERR_VALUE, 0, 0, 0, 0, 0, 0, "", ITEM_ABSENT},
        {"V.Width", ERR_VALUE, 0, 0, 0, 0, 0, 0, "", ITEM_ABSENT},
        {"1V", ERR_DOMAIN, 0, 0, 0, 0, 0, 0, "", ITEM_ABSENT},
    };
    for (const Case& c : cases) {
        Message m = s.c.request(REQ_GET_DEFINITION_INFO, {protocol::string_item(c.name), protocol::int_item(1)});
        ASSERT_EQ(m.item_count, 12) << c.name;
        int32_t got[] = {m.items[0].as_int(), m.items[1].as_int(), m.items[2].as_int(), m.items[6].as_int(),
                         m.items[7].as_int(), m.items[8].as_int(), m.items[9].as_int()};
        int32_t want[] = {c.code, c.name_class, c.kind, c.object, c.entry_flags, c.editable, c.chartable};
        EXPECT_EQ(std::vector<int32_t>(std::begin(got), std::end(got)), std::vector<int32_t>(std::begin(want), std::end(want)))
            << c.name;
        EXPECT_EQ(m.items[10].as_string(), c.qualified) << c.name;
        EXPECT_EQ(m.items[11].kind, c.value) << c.name;
    }
    Message own = s.c.request(REQ_GET_DEFINITION_INFO, {protocol::string_item("S.Width"), protocol::int_item(1)});
    std::vector<uint8_t> width = array_of_item(own.items.at(11));
    int64_t v = 0;
    ASSERT_TRUE(textforms::ArrayImage(width.data()).integer(0, v));
    EXPECT_EQ(v, 5) << "the instance's own value";
    Message function = s.c.request(REQ_GET_DEFINITION_INFO, {protocol::string_item("S.Area"), protocol::int_item(0)});
    EXPECT_EQ(function.item_count, 11) << "no value asked for, none sent";
    EXPECT_NE(function.items.at(5).as_int(), 0) << "the method's fix date";

    struct Attributes {
        const char* name;
        int32_t bits, code;
    } attributes[] = {{"Shape.Width", 5, 0},          {"Shape.Count", 2 + 8, 0}, {"Width", 1, ERR_DOMAIN},
                      {"Nowhere.Width", 1, ERR_VALUE}, {"Shape.None", 1, ERR_VALUE},
                      {"Shape.AVeryLongNameOfMoreThanThirtyCharacters", 1, ERR_LENGTH}};
    for (const Attributes& a : attributes)
        EXPECT_EQ(s.c.request(REQ_ASSIGN_VARIABLE, {protocol::string_item(a.name), protocol::int_item(a.bits)}).items.at(0).as_int(),
                  a.code)
            << a.name;
    EXPECT_EQ(s.run("⎕MA 2 11⍴'Shape.WidthShape.Count'"), "1 0 1\r0 1 0\r      ");
    EXPECT_EQ(s.c.request(REQ_GET_DEFINITION_INFO, {protocol::string_item("S.Width"), protocol::int_item(0)}).items.at(7).as_int(), 5);

    // 1046 reads back the bits 1047 set: the class's own members only.
    struct Read {
        const char* name;
        int32_t bits;
    } reads[] = {{"Shape.Width", 5}, {"Shape.Count", 2}, {"Shape.Area", 0}, {"Shape.None", 0},
                 {"Nowhere.Width", 0}, {"Width", 0}, {"S.Width", 0}};
    for (const Read& r : reads)
        EXPECT_EQ(s.c.request(REQ_GET_NAME_CLASS, {protocol::string_item(r.name)}).items.at(0).as_int(), r.bits) << r.name;
}

// A member of a class in the function editor: its text read (1013) and
// fixed back into its class (1014), with what the name means outside the
// class left as it was.
TEST(SessionTest, ClassMembersReadAndFixedByTheEditor) {
    Session s;
    s.start();
    s.output_until_input();
    for (const char* line : {"∇Shape {", "Width←3", "Rows←2 2⍴'abcd'", "Empty", "∇R←Area", "R←Width*2", "∇", "}",
                             "∇R←Area", "R←'global'", "∇", "Double←'kept'", "∇R←Triple X", "R←'outside'", "∇"})
        s.run(line);
    struct Look {
        const char* name;
        int32_t kind;
        const char* text;
    } looks[] = {
        {"Shape.Area", 3, "R←Area\rR←Width*2"}, {"Shape.Rows", 4, "Rows\rab\rcd"}, {"Shape.Empty", 4, "Empty"},
        {"Shape.Double", 3, ""},                 {"Shape.Width", -1, ""},           {"Nowhere.Area", -1, ""},
        {"Shape.1x", -1, ""},                    {"Area", 0, "R←Area\rR←'global'"},
    };
    for (const Look& l : looks) {
        Message m = s.c.request(REQ_LOOKUP_NAME, {protocol::string_item(l.name), protocol::int_item(0)});
        EXPECT_EQ(m.items.at(0).as_int(), l.kind) << l.name;
        EXPECT_EQ(m.items.at(1).as_string(), apl_text(l.text)) << l.name;
    }
    EXPECT_NE(s.c.request(REQ_LOOKUP_NAME, {protocol::string_item("Shape.Area")}).items.at(3).as_int(), 0)
        << "the method's fix date";
    // A class: its definition text as ⎕CR gives it, and its change date,
    // which its change stamp repeats.
    Message cls = s.c.request(REQ_LOOKUP_NAME, {protocol::string_item("Shape"), protocol::int_item(0)});
    EXPECT_EQ(cls.items.at(0).as_int(), 2);
    EXPECT_EQ(cls.items.at(1).as_string().substr(0, 8), apl_text("Shape {\r"));
    EXPECT_NE(cls.items.at(3).as_int(), 0);
    Message stamp = s.c.request(REQ_GET_TIMESTAMP, {protocol::string_item("Shape")});
    EXPECT_EQ(stamp.items.at(0).as_int(), 0);
    EXPECT_EQ(stamp.items.at(2).as_int(), cls.items.at(3).as_int());

    struct Fix {
        const char* name;
        const char* text;
        int32_t code, line;
    } fixes[] = {
        {"Shape.Area", "R←Area\rR←Width×10", 0, 0},
        {"Shape.Double", "R←Double X\rR←2×X", 0, 0},
        {"Shape.Area", "R←Triple X\rR←3×X", 0, 0},
        {"Shape.Area", "R←Area\rR←Width∇", ERR_SYNTAX, 1},
        {"Nowhere.Area", "R←Area\rR←1", ERR_VALUE, 0},
    };
    for (const Fix& f : fixes) {
        Message m = s.c.request(REQ_DEFINE_FROM_TEXT, {protocol::string_item(apl_text(f.text)), protocol::int_item(3),
                                                       protocol::string_item(f.name)});
        EXPECT_EQ(m.items.at(0).as_int(), f.code) << f.name << " " << f.text;
        EXPECT_EQ(m.items.at(1).as_int(), f.line) << f.name << " " << f.text;
    }
    EXPECT_EQ(s.run("S←⎕NEW 'Shape' ⋄ S.Area ⋄ S.Double 4 ⋄ S.Triple 2"), "30\r8\r6\r      ")
        << "the methods as fixed last; a header with another name adds that method";
    EXPECT_EQ(s.run("Area ⋄ Double ⋄ Triple 0"), "global\rkept\routside\r      ")
        << "the names outside the class as they were";

    // A member variable's rows (mode 4): a character matrix in its class.
    struct Rows {
        const char* name;
        const char* text;
        int32_t code;
    } rows[] = {{"Shape.Rows", "xy\rlonger", 0}, {"Shape.Fresh", "one", 0}, {"Shape.Area", "no", ERR_DOMAIN},
                {"Nowhere.Rows", "no", ERR_VALUE}};
    for (const Rows& r : rows)
        EXPECT_EQ(s.c.request(REQ_DEFINE_FROM_TEXT, {protocol::string_item(apl_text(r.text)), protocol::int_item(4),
                                                     protocol::string_item(r.name)})
                      .items.at(0)
                      .as_int(),
                  r.code)
            << r.name;
    EXPECT_EQ(s.run("⍴Shape.Rows ⋄ Shape.Rows ⋄ Shape.Fresh"), "2 6\rxy\rlonger\rone\r      ");
    EXPECT_EQ(s.c.request(REQ_LOOKUP_NAME, {protocol::string_item("Shape.Area")}).items.at(1).as_string(),
              apl_text("R←Area\rR←Width×10"));
}

// A suspended method fixed into its class by the editor (1014) is fixed as
// the ∇ editor fixes it at its level: the level goes on in the new lines
// when they fit it, and is damaged when its header, labels or control
// structures changed; the class takes the new lines either way.
TEST(SessionTest, SuspendedMethodFixedByTheEditor) {
    struct Fix {
        const char* text;
        bool damaged;
        const char* resumed;
    } fixes[] = {
        {"R←Half\rR←X÷2", false, "4\r      "},
        {"R←Half;Y\rR←X÷2", true, "      "},
        {"R←Half\rL:R←X÷2", true, "      "},
        {"R←Half\r:If 1\rR←X÷2\r:EndIf", true, "      "},
    };
    for (const Fix& f : fixes) {
        Session s;
        s.start();
        s.output_until_input();
        for (const char* line : {"∇Pt {", "X←8", "∇R←Half", "R←X÷0", "∇", "}", "P←⎕NEW 'Pt'", "P.Half"}) s.run(line);
        Message m = s.c.request(REQ_DEFINE_FROM_TEXT, {protocol::string_item(apl_text(f.text)), protocol::int_item(3),
                                                       protocol::string_item("Pt.Half")});
        EXPECT_EQ(m.items.at(0).as_int(), 0) << f.text;
        // A report leaves with the next session output, the listing after it.
        std::string listed = s.run(")SI");
        std::string level = host_text(f.damaged ? "Pt.Half[¯1] *\r      " : "Pt.Half[1] *\r      ");
        EXPECT_EQ(listed.find("SI DAMAGE") == 0, f.damaged) << f.text << ": " << listed;
        EXPECT_TRUE(listed.size() >= level.size() &&
                    listed.compare(listed.size() - level.size(), level.size(), level) == 0)
            << f.text << ": " << listed;
        EXPECT_EQ(s.run("→⎕LC"), f.resumed) << f.text;
        EXPECT_EQ(s.run(")SI"), "      ") << f.text;
        EXPECT_EQ(s.run("P.Half"), "4\r      ") << f.text;
    }
}

// Native files whose names lie on the front end's machine are read and
// written through its file requests; a failure there is told in the front
// end's own words.
TEST(SessionTest, NativeFilesOnTheFrontEndsMachine) {
    Session s;
    s.start();
    s.output_until_input();
    // Receives the request the engine sends next and answers it.
    auto serve = [&](uint16_t code, std::vector<protocol::Item> reply) {
        Message m = s.c.receive();
        EXPECT_EQ(m.code, code);
        s.c.send(REPLY_DONE, reply);
        return m;
    };
    auto position = [](int32_t at) { return std::vector<protocol::Item>{protocol::int_item(0), protocol::int_item(at)}; };

    s.type("T←'↑/fe/n.bin' ⎕NCREATE 0");
    Message created = serve(ENG_NFILE_CREATE, {protocol::int_item(7)});
    EXPECT_EQ(created.items.at(0).as_string(), "/fe/n.bin") << "without its side marker";
    EXPECT_EQ(created.items.at(1).as_int(), 438);
    EXPECT_EQ(s.output_until_input(), "      ");

    s.type("¯1 256 ⎕NAPPEND T 2");
    Message to_end = serve(ENG_NFILE_SEEK, position(0));
    EXPECT_EQ(to_end.items.at(0).as_int(), 7);
    EXPECT_EQ(to_end.items.at(3).as_int(), 2) << "from the end";
    Message written = serve(ENG_NFILE_WRITE, {protocol::int_item(8)});
    EXPECT_EQ(written.items.at(1).as_int(), 8);
    const protocol::Bytes& data = written.items.at(2).data;
    EXPECT_EQ(protocol::Bytes(data.begin(), data.begin() + std::min<size_t>(data.size(), 8)),
              (protocol::Bytes{255, 255, 255, 255, 0, 1, 0, 0}));
    EXPECT_EQ(s.output_until_input(), "\r      ");

    s.type("⎕NREAD T 2 2 0");
    // Where it is, then the size: where it is, the end and back.
    for (int i = 0; i < 4; ++i) serve(ENG_NFILE_SEEK, position(8));
    Message to_start = serve(ENG_NFILE_SEEK, position(0));
    EXPECT_EQ(to_start.items.at(3).as_int(), 0);
    Message read = serve(ENG_NFILE_READ, {protocol::int_item(8), protocol::bytes_item({255, 255, 255, 255, 0, 1, 0, 0})});
    EXPECT_EQ(read.items.at(1).as_int(), 8);
    EXPECT_EQ(s.output_until_input(), host_text("¯1 256\r      "));

    s.type("⎕NUNTIE T");
    EXPECT_EQ(serve(ENG_NFILE_CLOSE, {protocol::int_item(0)}).items.at(0).as_int(), 7);
    s.output_until_input();

    s.type("'↑/fe/none' ⎕NTIE 0 0");
    Message opened = serve(ENG_NFILE_OPEN, {protocol::int_item(-1)});
    EXPECT_EQ(opened.items.at(1).as_int(), 0) << "the mode";
    serve(ENG_GET_FILE_ERROR, {protocol::string_item("gone away\r\n")});
    std::string shown = s.output_until_input();
    EXPECT_EQ(shown.rfind(host_text("gone away\rFILE I/O ERROR\r"), 0), 0u) << shown;
    s.end();
}

// The profiler's window reads the call tree node by node: a recursive
// function has a node per depth, each the child of the one above.
TEST(SessionTest, TheProfilersCallTree) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("⎕FX 'R←F N' 'R←1' '→(N≤1)/0' 'R←N×F N-1'");
    Message control = s.c.request(REQ_PROFILE_CONTROL, {protocol::int_item(1), protocol::int_item(-1)});
    EXPECT_EQ(control.items.at(0).as_int(), 0) << "started with the first clock there is";
    EXPECT_EQ(s.run("F 3"), "6\r      ");
    Message state = s.c.request(REQ_GET_PROFILE_STATE);
    ASSERT_EQ(state.items.size(), 7u);
    EXPECT_EQ(state.items.at(0).as_int(), 3) << "nodes";
    EXPECT_GT(state.items.at(5).as_int(), 10000) << "the date of the start: month, day, year";
    EXPECT_LT(state.items.at(6).as_int(), 24 * 3600 * 1000) << "its time of day";
    Message root = s.c.request(REQ_GET_PROFILE_ENTRY, {protocol::int_item(0)});
    EXPECT_EQ(root.items.at(0).as_int(), 0);
    EXPECT_EQ(root.items.at(1).as_int(), 3) << "lines";
    EXPECT_EQ(root.items.at(6).as_string(), host_text("F"));
    EXPECT_EQ(root.items.at(8).as_int64(), 1) << "called once at this depth";
    EXPECT_EQ(root.items.at(15).as_int(), -1) << "no parent";
    EXPECT_EQ(root.items.at(16).as_int(), 1) << "its child";
    EXPECT_EQ(root.items.size(), 20u + 3 * 7);
    EXPECT_EQ(root.items.at(20).as_int64(), 1) << "line 1 ran once";
    Message last = s.c.request(REQ_GET_PROFILE_ENTRY, {protocol::int_item(2)});
    EXPECT_EQ(last.items.at(15).as_int(), 1);
    EXPECT_EQ(last.items.at(16).as_int(), -1);
    // Every depth names the same function, by an identity that is not the
    // immediate-execution level's 0; the times with children leave out the
    // node's own time, and the innermost call called nothing.
    EXPECT_NE(root.items.at(4).as_int(), 0);
    EXPECT_EQ(last.items.at(4).as_int(), root.items.at(4).as_int());
    EXPECT_EQ(last.items.at(5).as_int(), root.items.at(5).as_int());
    EXPECT_EQ(last.items.at(10).as_int64(), 0) << "inclusive less self";
    EXPECT_EQ(last.items.at(11).as_int64(), 0);
    // The outermost call's time with children leaves out the own time of
    // the calls below it, which the viewer adds from every depth.
    Message middle = s.c.request(REQ_GET_PROFILE_ENTRY, {protocol::int_item(1)});
    int64_t inner_self = middle.items.at(9).as_int64() + last.items.at(9).as_int64();
    EXPECT_EQ(root.items.at(11).as_int64(), root.items.at(10).as_int64() - inner_self);
    EXPECT_EQ(s.c.request(REQ_GET_PROFILE_ENTRY, {protocol::int_item(3)}).items.at(0).as_int(), int(ERR_DOMAIN));
    EXPECT_EQ(s.c.request(REQ_PROFILE_CONTROL, {protocol::int_item(0), protocol::int_item(0)}).items.at(0).as_int(), 0);
    EXPECT_EQ(s.c.request(REQ_GET_PROFILE_STATE).items.at(0).as_int(), 0) << "stopping frees the tree";
}

// Packaging the workspace is asked for by the front end; without the
// installation's stub nothing is made and the answer says so.
TEST(SessionTest, PackagingWithoutTheStub) {
    char pattern[] = "/tmp/kova-nostub-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string kept = std::getenv("KOVA_PATH") ? std::getenv("KOVA_PATH") : "";
    ::setenv("KOVA_PATH", folder.c_str(), 1);
    Session s;
    if (kept.empty()) ::unsetenv("KOVA_PATH");
    else ::setenv("KOVA_PATH", kept.c_str(), 1);
    s.start();
    s.output_until_input();
    std::string target = folder + "/app";
    Message reply = s.c.request(REQ_PACKAGE_WORKSPACE, {protocol::string_item(target)});
    EXPECT_EQ(reply.items.at(0).as_int(), int(ERR_LOGICAL_UNIT_NOT_FOUND));
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    EXPECT_EQ(s.run("1"), "1\r      ") << "the session goes on";
    ::rmdir(folder.c_str());
}

}  // namespace


namespace {

// The characters of a character record (2021's message) as host text.
std::string record_text(const protocol::Item& item) {
    const protocol::Bytes& r = item.data;
    uint32_t rank = uint32_t(r.at(RECORD_RANK_FIELD) | r.at(RECORD_RANK_FIELD + 1) << 8) / 4;
    uint32_t length = rank == 0 ? 1 : load_le32(&r.at(RECORD_SHAPE));
    size_t data = RECORD_SHAPE + 4 * size_t(rank);
    return apl_to_host(&r.at(data), length);
}

}  // namespace

// An error that suspends a function is reported (2021) with the function,
// its line, kind 2 and the report, after the output before it; the report
// shows in the session only when the front end answers 0.  Errors of
// immediate execution, also in executed text while a function waits
// suspended, are not reported; text a function line executes is, as a stop
// in executed text (no function).
TEST(SessionTest, AnErrorThatSuspendsAFunctionIsReported) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("⎕FX 'F' '⎕←''before''' '1÷0'");
    s.run("⎕FX 'G' '⍎''1÷0'''");
    uint32_t entry = uint32_t(s.c.request(REQ_FIND_NAME, {protocol::string_item("F")}).items.at(0).as_int());
    const std::string report = host_text("DOMAIN ERROR\rF[2] 1÷0\r      ^\r");
    for (int32_t answer : {STOP_HALT, STOP_AT_BREAK}) {
        s.stop_answer = answer;
        s.stops.clear();
        std::string shown = s.run("F");
        ASSERT_EQ(s.stops.size(), 1u) << shown;
        const Message& m = s.stops[0].report;
        ASSERT_EQ(m.item_count, 5);
        EXPECT_EQ(m.items[0].kind, uint32_t(ITEM_OFFSET));
        EXPECT_EQ(uint32_t(m.items[0].as_int()), entry);
        EXPECT_EQ(m.items[1].as_int(), 2);
        EXPECT_EQ(m.items[2].as_int(), STOP_KIND_ERROR);
        EXPECT_EQ(record_text(m.items[3]), report);
        EXPECT_EQ(m.items[4].as_string(), apl_text("F")) << "the name in the APL code";
        EXPECT_EQ(s.stops[0].after, host_text("before\r").size()) << "the output before the stop comes first";
        EXPECT_EQ(shown, host_text("before\r") + (answer == STOP_HALT ? report : "") + "      ") << answer;
        EXPECT_EQ(s.run(")SI"), host_text("F[2] *\r      "));
        s.stops.clear();
        EXPECT_EQ(s.run("⍎'1÷0'"), host_text("⍎ DOMAIN ERROR\r      1÷0\r       ^\r      "));
        EXPECT_TRUE(s.stops.empty()) << "an error typed while F waits stops nothing";
        s.run(")SICL");
    }
    s.stop_answer = STOP_HALT;
    s.stops.clear();
    s.run("1÷0");
    EXPECT_TRUE(s.stops.empty()) << "immediate execution";
    s.run("G");
    ASSERT_EQ(s.stops.size(), 1u);
    const Message& executed = s.stops[0].report;
    EXPECT_EQ(executed.items[0].as_int(), 0) << "a stop in executed text";
    EXPECT_EQ(executed.items[1].as_int(), 1);
    EXPECT_EQ(executed.items[4].as_string(), "");
}

// A line's stop flag is reported as kind 0 without a message: the answer
// 0 stops and shows the place, 1 stops without it, 2 runs the line on.
TEST(SessionTest, AStopFlagIsReportedAndTheAnswerStopsOrRunsOn) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("⎕FX 'F' 'A←1' 'A←2' 'A←3'");
    s.run("2 ⎕STOP 'F'");
    struct Case {
        int32_t answer;
        const char* shown;
        const char* si;
    } cases[] = {{STOP_HALT, "F[2]\r      ", "F[2] *\r      "},
                 {STOP_AT_BREAK, "      ", "F[2] *\r      "},
                 {STOP_RUN_ON, "      ", "      "}};
    for (const Case& k : cases) {
        s.stop_answer = k.answer;
        s.stops.clear();
        EXPECT_EQ(s.run("A←0 ⋄ F"), host_text(k.shown)) << k.answer;
        ASSERT_EQ(s.stops.size(), 1u);
        const Message& m = s.stops[0].report;
        EXPECT_EQ(m.items[1].as_int(), 2);
        EXPECT_EQ(m.items[2].as_int(), STOP_KIND_BREAKPOINT);
        EXPECT_EQ(m.items[3].kind, uint32_t(ITEM_ABSENT));
        EXPECT_EQ(m.items[4].as_string(), apl_text("F")) << "the name in the APL code";
        EXPECT_EQ(s.run(")SI"), host_text(k.si)) << k.answer;
        EXPECT_EQ(s.run("A"), host_text(k.answer == STOP_RUN_ON ? "3\r      " : "1\r      ")) << k.answer;
        s.run(")SICL");
    }
}

// The step mode of the resuming line chooses the next stop: step over
// passes the lines of the functions called, step in stops in them, step
// out runs until the function has returned.  Each step is reported as kind
// 1 and taken silently (answer 1).
TEST(SessionTest, StepModesChooseTheNextStop) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("⎕FX 'H' 'A←0' 'F' 'A←9'");
    s.run("⎕FX 'F' 'B←1' 'G' 'B←2'");
    s.run("⎕FX 'G' 'C←1' 'C←2'");
    s.run("2 ⎕STOP 'F'");
    s.stop_answer = STOP_AT_BREAK;
    struct Case {
        int32_t mode;
        const char* name;
        int line;
    } cases[] = {{RESUME_STEP_OVER, "F", 3}, {RESUME_STEP_IN, "G", 1}, {RESUME_STEP_OUT, "H", 3}};
    for (const Case& k : cases) {
        s.stops.clear();
        s.run("H");
        ASSERT_EQ(s.stops.size(), 1u) << "the stop at F[2]";
        s.type("→2", 0, k.mode);
        EXPECT_EQ(s.output_until_input(), "      ") << k.mode;
        ASSERT_EQ(s.stops.size(), 2u) << k.mode;
        const Message& m = s.stops[1].report;
        EXPECT_EQ(m.items[4].as_string(), apl_text(k.name)) << k.mode;
        EXPECT_EQ(m.items[1].as_int(), k.line) << k.mode;
        EXPECT_EQ(m.items[2].as_int(), STOP_KIND_STEPPED) << k.mode;
        s.run(")SICL");
    }
    s.stops.clear();
    s.run("H");
    s.type("→2", 0, RESUME_RUN);
    EXPECT_EQ(s.output_until_input(), "      ");
    EXPECT_EQ(s.stops.size(), 1u) << "no step without a step mode";
    EXPECT_EQ(s.run("A"), "9\r      ");
}

namespace {

// A record of rank 0 or 1 with 4-byte data words, as the front end writes
// its own.
protocol::Bytes word_record(uint8_t type, std::initializer_list<uint32_t> shape, std::initializer_list<uint32_t> words) {
    protocol::Bytes r(RECORD_HEADER_BYTES + 4 * (shape.size() + words.size()), 0);
    store_le32(r.data() + RECORD_TOTAL, uint32_t(r.size()));
    r[RECORD_TYPE] = type;
    store_le16(r.data() + RECORD_RANK_FIELD, uint16_t(4 * shape.size()));
    uint8_t* p = r.data() + RECORD_SHAPE;
    for (uint32_t w : shape) store_le32(p, w), p += 4;
    for (uint32_t w : words) store_le32(p, w), p += 4;
    return r;
}

}  // namespace

// The array editor hands a whole value back (1068): the name takes it as an
// assignment would, and only a variable or a new name takes one.
TEST(SessionTest, SetValueAssignsARecord) {
    Session s;
    s.start();
    s.output_until_input();
    s.run("M←2 2⍴'ab' 1.5 (2 2⍴⍳4) 7 ⋄ ⎕FX 'R←F' 'R←1'");
    Message m = s.c.request(REQ_GET_VALUE_BY_NAME, {protocol::string_item("M")});
    ASSERT_EQ(m.items.at(1).kind, uint32_t(ITEM_ARRAY));
    auto set = [&](const char* name, const protocol::Bytes& record) {
        return s.c.request(REQ_SET_VALUE, {protocol::string_item(name), protocol::array_item(record)}).items.at(0).as_int();
    };
    EXPECT_EQ(set("Q", m.items[1].data), 0);
    EXPECT_EQ(s.run("Q≡M"), "1\r      ");
    EXPECT_EQ(set("M", word_record(RECORD_INT, {3}, {4, 5, 6})), 0) << "a variable is replaced";
    EXPECT_EQ(s.run("M"), "4 5 6\r      ");
    // Bits past the last Boolean carry nothing, whatever the sender left.
    EXPECT_EQ(set("B", word_record(RECORD_BOOL, {3}, {0xFFFFFFFF})), 0);
    EXPECT_EQ(s.run("B≡1 1 1"), "1\r      ");
    struct Refusal {
        const char* name;
        protocol::Bytes record;
        int code;
    } refusals[] = {
        {"F", word_record(RECORD_INT, {}, {1}), ERR_DOMAIN},
        {"2X", word_record(RECORD_INT, {}, {1}), ERR_DOMAIN},
        {"⎕IO", word_record(RECORD_INT, {}, {0}), ERR_DOMAIN},
        {"R", word_record(RECORD_REF, {}, {1}), ERR_DOMAIN},
        {"R", word_record(99, {}, {1}), ERR_NONCE},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(set(r.name, r.record), r.code) << r.name;
    EXPECT_EQ(s.run("⎕NC 'R'"), "0\r      ") << "a refused value names nothing";
    EXPECT_EQ(s.run("F"), "1\r      ");
}

// The array editor hands a member's value back (1069): a class's own field,
// declared when it is new; a field of an instance named through the
// variable that holds it or by its object number; a class-wide field set
// through an instance is the class's.  Refusals are coded as for a
// variable, with VALUE ERROR for what is missing.
TEST(SessionTest, SetMemberValueAssignsFieldsOfClassesAndInstances) {
    Session s;
    s.start();
    s.output_until_input();
    for (const char* line : {"∇Point {", "x←1", "{Count←0}", "Fixed←←7", "∇R←Area", "R←x", "∇", "}",
                             "P←⎕NEW 'Point'", "Q←⎕NEW 'Point'"})
        s.run(line);
    Message info = s.c.request(REQ_GET_DEFINITION_INFO, {protocol::string_item("P.x"), protocol::int_item(0)});
    const int p = info.items.at(6).as_int();
    ASSERT_GT(p, 0);
    auto set = [&](const char* name, int object, const protocol::Bytes& record) {
        return s.c
            .request(REQ_SET_MEMBER_VALUE,
                     {protocol::string_item(name), protocol::array_item(record), protocol::int_item(object)})
            .items.at(0)
            .as_int();
    };
    const protocol::Bytes nine = word_record(RECORD_INT, {}, {9});
    struct Assignment {
        const char* name;
        int object;
        protocol::Bytes record;
        const char* line;
        const char* shown;
    } assignments[] = {
        {"Point.x", 0, word_record(RECORD_INT, {2}, {5, 6}), "Q.x", "5 6"},
        {"P.x", 0, nine, "P.x", "9"},
        {"x", p, word_record(RECORD_INT, {}, {11}), "P.x", "11"},
        {"Point.x", p, word_record(RECORD_INT, {}, {12}), "P.x", "12"},
        {"P.Count", 0, word_record(RECORD_INT, {}, {3}), "Q.Count", "3"},
        {"Point.y", 0, word_record(RECORD_INT, {}, {4}), "Q.y", "4"},
    };
    for (const Assignment& a : assignments) {
        EXPECT_EQ(set(a.name, a.object, a.record), 0) << a.name;
        EXPECT_EQ(s.run(a.line), std::string(a.shown) + "\r      ") << a.name;
    }
    EXPECT_EQ(s.run("Q.x"), "5 6\r      ") << "an instance's own value leaves the class's";
    struct Refusal {
        const char* name;
        int object;
        protocol::Bytes record;
        int code;
    } refusals[] = {
        {"Point.Area", 0, nine, ERR_DOMAIN}, {"P.Area", 0, nine, ERR_DOMAIN},
        {"P.Fixed", 0, nine, ERR_DOMAIN},    {"x", 0, nine, ERR_DOMAIN},
        {"Point.1x", 0, nine, ERR_DOMAIN},   {"P.x", 0, word_record(RECORD_REF, {}, {1}), ERR_DOMAIN},
        {"P.x", 0, word_record(99, {}, {1}), ERR_NONCE}, {"P.nothing", 0, nine, ERR_VALUE},
        {"Nowhere.x", 0, nine, ERR_VALUE},   {"x", 999, nine, ERR_VALUE},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(set(r.name, r.object, r.record), r.code) << r.name;
    EXPECT_EQ(s.run("P.x Q.Fixed"), "12 7\r      ");
    // Not while a definition is open.
    s.run("∇G");
    EXPECT_EQ(set("P.x", 0, nine), ERR_DEFN);
    s.run("∇");
    EXPECT_EQ(s.run("P.x"), "12\r      ");
}
