// The task's request operations against a scripted engine: the items each
// puts in its request, how it reads the reply, and its answer when the
// peer's protocol level is below the code's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "common/message_format.h"
#include "frontend/core/task_remote.h"
#include "protocol_client.h"
#include "scripted_peer.h"

namespace {

using kovawin::APLTaskRemote;
using protocol::Item;
using protocol::Message;

// Drives an APLTaskRemote over a loopback connection whose other end is played by the test itself,
// message by message. SetUp connects the two; exchange then runs one operation on a second thread,
// takes its request on the test thread, sends the scripted items back and returns the request for
// checking. The level in a reply's header is what the task goes by in its next operation, so the
// tests choose between older and newer request codes by the level they answer with.
class RequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        task = std::make_unique<APLTaskRemote>("127.0.0.1", peer.port);
        engine = peer.accept_with([&] { task->Connect(); });
    }

    // Runs the operation while the scripted engine takes its request and
    // answers `reply` at protocol level `level`; the request as received.
    template <typename Op>
    Message exchange(Op op, const std::vector<Item>& reply, uint8_t level = PROTOCOL_LEVEL) {
        auto running = std::async(std::launch::async, op);
        Message request = engine->receive();
        protocol::Bytes message = protocol::encode_message(REPLY_DONE, reply);
        // The level byte is overwritten after encoding. It counts from the next operation on,
        // since this one's request is already out.
        message[HEADER_LEVEL] = level;
        engine->send_bytes(message);
        // get() waits for the operation to finish before its captured results are read, and
        // rethrows an exception it ended with.
        running.get();
        return request;
    }

    testing_peer::ScriptedPeer peer;
    std::unique_ptr<APLTaskRemote> task;
    std::unique_ptr<protocol::ProtocolClient> engine;
};

// At level 0 an entry is editable by its class and flags, asked for with
// the requests of that level.
TEST_F(RequestTest, IsEditableBelowLevelOneAsksTheClassAndFlags) {
    // Classes 2, 12 and 14 also need the flags, where 0x80 bars editing; 3, 4, 10 and 15 are
    // settled by the class alone. The 0x80 bit in the class makes no difference to 3 (0x83 is
    // editable) but turns 15 from editable to not editable (0x8F).
    struct Case {
        int32_t name_class;
        int32_t flags;  // -1: not asked
        bool editable;
    } cases[] = {
        {3, -1, true},   {0x83, -1, true},  {15, -1, true}, {0x8F, -1, false}, {2, 0, true},
        {2, 0x80, false}, {12, 0x01, true}, {14, 0x80, false}, {4, -1, false},   {10, -1, false},
    };
    for (const Case& c : cases) {
        bool editable = !c.editable;
        auto running = std::async(std::launch::async, [&] { editable = task->is_editable(40); });
        Message first = engine->receive();
        EXPECT_EQ(first.code, REQ_GET_ITEM_CLASS);
        EXPECT_EQ(first.items.at(0).kind, ITEM_OFFSET);
        protocol::Bytes reply = protocol::encode_message(REPLY_DONE, {protocol::int_item(c.name_class)});
        reply[HEADER_LEVEL] = 0;
        engine->send_bytes(reply);
        // With flags of -1 the class reply must be enough: a second request would find nobody to
        // answer it, and running.get() would wait.
        if (c.flags >= 0) {
            EXPECT_EQ(engine->receive().code, REQ_GET_ITEM_FLAGS);
            reply = protocol::encode_message(REPLY_DONE, {protocol::int_item(c.flags)});
            reply[HEADER_LEVEL] = 0;
            engine->send_bytes(reply);
        }
        running.get();
        EXPECT_EQ(editable, c.editable) << c.name_class << " " << c.flags;
    }
    EXPECT_FALSE(task->is_editable(0)) << "offset 0 without a request";
    bool editable = false;
    // This exchange is here to raise the peer's level to 1; is_editable then sends a single
    // request and takes the integer in its reply as the answer.
    exchange([&] { task->get_print_width(); }, {protocol::int_item(80)}, 1);
    Message request = exchange([&] { editable = task->is_editable(40); }, {protocol::int_item(1)});
    EXPECT_EQ(request.code, REQ_IS_EDITABLE) << "asked directly from level 1";
    EXPECT_TRUE(editable);
}

TEST_F(RequestTest, ItemsSentAndRead) {
    std::string time_format;
    // The value is 3 * 256 + 128 + 5 = 901: the high byte gives the 3, the bits below 0x80 the 5,
    // and the 0x80 bit the final 1.
    exchange([&] { time_format = task->get_time_format(); }, {protocol::int_item((3 << 8) | 0x80 | 5)});
    EXPECT_EQ(time_format, "351");

    int result = -1;
    DefineResult defined;
    Message define = exchange([&] { defined = task->define_from_text("R←F", 3, "F"); },
                              {protocol::int_item(112), protocol::int_item(2)});
    EXPECT_EQ(define.code, REQ_DEFINE_FROM_TEXT);
    EXPECT_EQ(define.items.at(1).as_int(), 3);
    EXPECT_EQ(define.items.at(2).as_string(), "F");
    EXPECT_EQ(defined.code, 112);
    EXPECT_EQ(defined.line, 2);

    // Sixteen bytes come before the text, so "abc" ends at 19 and one zero byte fills the record
    // up to the size of 20 stored at offset 4. The 3 at offset 12 is the length of the text.
    uint8_t record[20] = {};
    store_le32(record + 4, 20);
    store_le32(record + 8, 0x4000B);
    store_le32(record + 12, 3);
    std::memcpy(record + 16, "abc", 3);
    Message fix = exchange([&] { result = task->fix_definition("G", record, 1); }, {protocol::int_item(0)});
    EXPECT_EQ(fix.code, REQ_FIX_DEFINITION);
    EXPECT_EQ(fix.items.at(0).as_string(), "G");
    EXPECT_EQ(fix.items.at(1).kind, ITEM_ARRAY);
    EXPECT_EQ(fix.items.at(2).as_int(), 1);

    TaskResult<std::vector<int32_t>> lines;
    exchange([&] { lines = task->get_stop_lines("F", 10); }, {protocol::int_item(-1)});
    EXPECT_EQ(lines.code, 12);
    EXPECT_TRUE(lines.value.empty());
    exchange([&] { lines = task->get_stop_lines("F", 4); },
             {protocol::int_item(2), protocol::int_item(1), protocol::int_item(4)});
    EXPECT_EQ(lines.code, 20) << "a line not below the limit";

    TaskResult<std::string> info;
    exchange([&] { info = task->get_instance_info(7); },
             {protocol::int_item(5), protocol::string_item(std::string(150, 'i'))});
    EXPECT_EQ(info.code, 5);
    EXPECT_EQ(info.value.size(), 99u);

    ObjectSerial serial;
    exchange([&] { serial = task->get_object_serial(3); }, {protocol::int_item(11), protocol::int_item(12)});
    EXPECT_EQ(serial.high, 11);
    EXPECT_EQ(serial.low, 12);

    TaskResult<DefinitionInfo> answered;
    // The first integer is the code, the next seven run from name_class (2) to entry_flags (8),
    // and the 1 and 0 after them become editable and chartable. The absent last item must leave
    // value disengaged.
    Message asked = exchange([&] { answered = task->get_definition_info("C.M", false); },
                             {protocol::int_item(0), protocol::int_item(2), protocol::int_item(3), protocol::int_item(4),
                              protocol::int_item(5), protocol::int_item(6), protocol::int_item(7), protocol::int_item(8),
                              protocol::int_item(1), protocol::int_item(0), protocol::string_item("C.M"),
                              protocol::absent_item()});
    EXPECT_EQ(asked.items.at(1).as_int(), 0);
    ASSERT_EQ(answered.code, 0);
    const DefinitionInfo& definition = answered.value;
    EXPECT_EQ(definition.name_class, 2);
    EXPECT_EQ(definition.entry_flags, 8);
    EXPECT_TRUE(definition.editable);
    EXPECT_FALSE(definition.chartable);
    EXPECT_EQ(definition.qualified_name, "C.M");
    EXPECT_FALSE(definition.value.has_value());

    std::optional<ValueDescription> described;
    exchange([&] { described = task->describe_value("X", true); },
             {protocol::int_item(1), protocol::string_item("vector"), protocol::string_item("1 2"),
              protocol::string_item("2")});
    ASSERT_TRUE(described.has_value());
    EXPECT_EQ(described->kind, "vector");
    EXPECT_EQ(described->preview, "1 2");
    EXPECT_EQ(described->size, "2");

    ArrayText text;
    exchange([&] { text = task->array_text_form(record, 1); },
             {protocol::int_item(0), protocol::string_item(""), protocol::bytes_item({'a', ',', 'b'})});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(std::string(text.text.begin(), text.text.end()), "a,b");
}

TEST_F(RequestTest, ArrayTextFormRefusesWhileAContentsRequestHoldsTheEngine) {
    uint8_t record[16] = {};
    store_le32(record + 4, 16);
    store_le32(record + 8, 0x40007);
    // Nothing plays the engine here: the refusal with 84 has to come before a request is sent, or
    // the call would wait for a reply.
    task->serving_contents_request = true;
    EXPECT_EQ(task->array_text_form(record, 1).code, 84);
    task->serving_contents_request = false;
}

TEST_F(RequestTest, ALinkFailureLeavesTheOperation) {
    // With the peer's end closed the next request cannot complete. The exception carries the link
    // it came from, which lets a catcher tell whose connection failed.
    engine->close();
    bool failed = false;
    try {
        task->get_print_width();
    } catch (const kovawin::LinkFailure& failure) {
        failed = failure.link == &task->Link();
    }
    EXPECT_TRUE(failed);
}

}  // namespace
