// The engine's end of a link, over a socket pair whose other end is the
// test client: items put and got, attentions, messages in pieces, large
// messages and their buffers.
#include "engine/server/link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "protocol_client.h"

namespace {

using protocol::Bytes;
using protocol::Message;
using protocol::ProtocolClient;

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        link.socket = pair[0];
        client = std::make_unique<ProtocolClient>(pair[1]);
        client->timeout_ms = 5000;
    }

    // Sends from another thread, so that a message larger than the socket's
    // buffer can be read while it is written.
    void send_in_background(Bytes bytes) {
        writer = std::thread([this, bytes = std::move(bytes)] { client->send_bytes(bytes); });
    }
    void TearDown() override {
        if (writer.joinable()) writer.join();
    }

    FrontEndLink link;
    std::unique_ptr<ProtocolClient> client;
    std::thread writer;
};

// An integer vector block as the interpreter lays it out.
Bytes int_vector_block(std::vector<int64_t> values) {
    Bytes b = {0, 0, 0, 0};
    uint64_t size = 24 + 8 * values.size();
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(size >> (8 * i)));
    b.insert(b.end(), {TYPE_INT, 0, 4, 0});
    uint64_t n = values.size();
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(n >> (8 * i)));
    for (int64_t v : values)
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    return b;
}

TEST_F(LinkTest, ItemsPutArriveAsTheFormatSays) {
    int32_t i = -3;
    double f = 0.25;
    int64_t l = int64_t(1) << 40;
    int32_t offset = 7112;
    Bytes block = int_vector_block({5, -6});
    link.begin_reply(0);
    link.put_item(ITEM_INT32, &i);
    link.put_item(ITEM_FLOAT64, &f);
    link.put_item(ITEM_STRING, "abcdefgh");
    link.put_item(ITEM_STRING, nullptr);
    link.put_item(ITEM_OFFSET, &offset);
    link.put_item(ITEM_INT64, &l);
    link.put_item(ITEM_ARRAY, block.data());
    link.put_bytes("xyz", 3);
    link.put_bytes(nullptr, 7);
    link.send_reply();

    Message m = client->receive();
    EXPECT_EQ(m.code, REPLY_DONE);
    EXPECT_EQ(m.byte_order, 0);
    EXPECT_EQ(m.word_size, 8);
    EXPECT_EQ(m.level, 3);
    EXPECT_EQ(m.flags, 0);
    ASSERT_EQ(m.items.size(), 9u);
    EXPECT_EQ(m.body_length, 24u * 7 + 32 + 40);
    struct Expected {
        uint32_t kind, count, size;
    };
    Expected expected[] = {{0, 1, 24}, {1, 1, 24}, {2, 1, 32}, {6, 1, 24}, {4, 1, 24},
                           {7, 1, 24}, {3, 1, 40}, {5, 3, 24}, {6, 7, 24}};
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(m.items[k].kind, expected[k].kind) << k;
        EXPECT_EQ(m.items[k].count, expected[k].count) << k;
        EXPECT_EQ(m.items[k].data.size() + 16, expected[k].size) << k;
    }
    EXPECT_EQ(m.items[0].as_int(), -3);
    EXPECT_EQ(m.items[1].as_float(), 0.25);
    EXPECT_EQ(m.items[2].as_string(), "abcdefgh");
    EXPECT_EQ(m.items[4].as_int(), 7112);
    EXPECT_EQ(m.items[5].as_int64(), int64_t(1) << 40);
    Bytes record(m.items[6].data.begin(), m.items[6].data.begin() + 24);
    EXPECT_EQ(record, (Bytes{0, 0, 0, 0, 24, 0, 0, 0, 7, 0, 4, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(m.items[7].data.begin(), m.items[7].data.begin() + 3), Bytes({'x', 'y', 'z'}));
}

TEST_F(LinkTest, ItemsGotByIndexAndKind) {
    Bytes record = {0, 0, 0, 0, 20, 0, 0, 0, 7, 0, 4, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    client->send(REQ_FIX_DEFINITION, {protocol::float_item(2.5), protocol::array_item(record), protocol::string_item("name"),
                                      protocol::absent_item(), protocol::offset_item(9000), protocol::int_item(-1)});
    link.next_message();
    EXPECT_EQ(read_message_header(link.receive_buffer).code, REQ_FIX_DEFINITION);
    EXPECT_EQ(link.get_float_item(), 2.5);
    EXPECT_STREQ(link.get_string_item(2), "name");
    EXPECT_EQ(link.get_string_item(3), nullptr);
    EXPECT_EQ(link.get_int_item(4), 9000);
    EXPECT_EQ(link.get_int_item(5), -1);
    ASSERT_NE(link.get_record_item(), nullptr);
    EXPECT_EQ(load_le32(link.get_record_item() + RECORD_TOTAL), 20u);
    uint8_t block[64];
    ASSERT_EQ(link.record_item_to_array(block, sizeof block), 0);
    int64_t element;
    std::memcpy(&element, block + 24, 8);
    EXPECT_EQ(element, -2);

    EXPECT_THROW(link.get_int_item(3), LinkFailure) << "an absent item is not an int";
    EXPECT_THROW(link.get_int_item(0), LinkFailure) << "a float is not an int";
    EXPECT_THROW(link.get_string_item(4), LinkFailure);
    EXPECT_THROW(link.get_int_item(6), LinkFailure) << "past the item count";

    client->send(REQ_FIX_DEFINITION, {protocol::int_item(1), protocol::absent_item()});
    link.next_message();
    EXPECT_EQ(link.get_record_item(), nullptr);
    EXPECT_EQ(link.record_item_to_array(block, sizeof block), ERR_VALUE);
    EXPECT_THROW(link.get_float_item(), LinkFailure);
}

// Any number of attentions before a message are skipped; the bit of any of
// them, or of the message itself, arrives with the message.
TEST_F(LinkTest, AttentionsAreSkippedAndTheirBitCarried) {
    struct Case {
        std::vector<uint8_t> attention_flags;
        uint8_t message_flags;
        bool carried;
    };
    for (Case c : {Case{{1}, 0, true}, {{0, 1, 0}, 0, true}, {{0, 0}, 0, false}, {{}, 1, true}, {{}, 0, false},
                   {{1, 1, 1, 1, 1, 1, 1, 1}, 0, true}}) {
        Bytes bytes;
        for (uint8_t f : c.attention_flags) {
            Bytes a = protocol::attention_header(f);
            bytes.insert(bytes.end(), a.begin(), a.end());
        }
        Bytes m = protocol::encode_message(REQ_NOP, {protocol::int_item(4)}, c.message_flags);
        bytes.insert(bytes.end(), m.begin(), m.end());
        client->send_bytes(bytes);
        link.next_message();
        EXPECT_EQ(read_message_header(link.receive_buffer).code, REQ_NOP);
        EXPECT_EQ(link.get_int_item(0), 4);
        EXPECT_EQ(link.reply_attention_set(), c.carried) << c.attention_flags.size();
    }
}

TEST_F(LinkTest, MessagesInPiecesAreAssembled) {
    Bytes m = protocol::encode_message(REQ_SET_WS_SIZE, {protocol::float_item(123456.0), protocol::string_item(std::string(300, 'q'))});
    std::vector<size_t> cuts = {5, 17, 32, 40, 41, 100, 200, 333};
    writer = std::thread([this, m, cuts] {
        size_t from = 0;
        for (size_t to : cuts) {
            client->send_bytes(Bytes(m.begin() + long(from), m.begin() + long(to)));
            from = to;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        client->send_bytes(Bytes(m.begin() + long(from), m.end()));
    });
    link.next_message();
    EXPECT_EQ(link.get_float_item(), 123456.0);
    EXPECT_EQ(std::string(link.get_string_item(1)), std::string(300, 'q'));
}

TEST_F(LinkTest, ALargeMessageHasABufferOfItsOwnForOneMessage) {
    Bytes big(2000000, 0x5A);
    Bytes m = protocol::encode_message(REQ_NOP, {protocol::bytes_item(big)});
    send_in_background(m);
    link.next_message();
    EXPECT_EQ(link.receive_capacity, m.size());
    EXPECT_EQ(0, std::memcmp(link.receive_buffer, m.data(), m.size()));
    writer.join();

    client->send(REQ_NOP, {});
    link.next_message();
    EXPECT_EQ(link.receive_capacity, MESSAGE_BUFFER_BYTES);

    // A message of exactly the default size needs nothing more.
    Bytes exact = protocol::encode_message(REQ_NOP, {protocol::bytes_item(Bytes(MESSAGE_BUFFER_BYTES - 32 - 16, 1))});
    ASSERT_EQ(exact.size(), MESSAGE_BUFFER_BYTES);
    send_in_background(exact);
    link.next_message();
    EXPECT_EQ(link.receive_capacity, MESSAGE_BUFFER_BYTES);
}

TEST_F(LinkTest, ALargeReplyHasASendBufferOfItsOwnForOneMessage) {
    Bytes big(1500000, 0x33);
    link.begin_reply(1600000);
    EXPECT_EQ(link.send_capacity, 1600000u);
    link.put_bytes(big.data(), uint32_t(big.size()));
    std::thread sender([this] { link.send_reply(); });
    Message m = client->receive();
    sender.join();
    ASSERT_EQ(m.items.size(), 1u);
    EXPECT_EQ(Bytes(m.items[0].data.begin(), m.items[0].data.begin() + long(big.size())), big);

    link.begin_reply(0);
    EXPECT_EQ(link.send_capacity, MESSAGE_BUFFER_BYTES);
    EXPECT_THROW(link.put_bytes(big.data(), uint32_t(big.size())), LinkFailure) << "does not fit the default buffer";
}

TEST_F(LinkTest, ErrorReplyHasNoItems) {
    int32_t v = 5;
    link.begin_reply(0);
    link.put_item(ITEM_INT32, &v);
    link.send_error_reply();
    Message m = client->receive();
    EXPECT_EQ(m.code, REPLY_VALUE);
    EXPECT_EQ(m.value, uint32_t(ERR_NONCE));
    EXPECT_EQ(m.item_count, 0);
    EXPECT_EQ(m.body_length, 0u);
}

TEST_F(LinkTest, PollingForAnAttention) {
    EXPECT_FALSE(link.link_poll_attention());
    client->send_attention();
    EXPECT_TRUE(link.link_poll_attention());
    EXPECT_FALSE(link.link_poll_attention());
    client->send(REQ_NOP, {});
    EXPECT_THROW(link.link_poll_attention(), LinkFailure) << "only an attention may come while the engine is busy";
}

TEST_F(LinkTest, BigEndianMessagesAreReadAfterConversion) {
    client->send_bytes(protocol::to_big_endian(protocol::encode_message(
        REQ_START_SESSION, {protocol::float_item(-7.5), protocol::int_item(-123456), protocol::string_item("ws"),
                            protocol::int64_item(-5), protocol::bytes_item({1, 2, 3})}, FLAG_ATTENTION)));
    link.next_message();
    MessageHeader h = read_message_header(link.receive_buffer);
    EXPECT_EQ(h.code, REQ_START_SESSION);
    EXPECT_EQ(h.item_count, 5);
    EXPECT_TRUE(link.reply_attention_set());
    EXPECT_EQ(link.get_float_item(), -7.5);
    EXPECT_EQ(link.get_int_item(1), -123456);
    EXPECT_STREQ(link.get_string_item(2), "ws");
    MessageItem l = message_item(link.receive_buffer, 3);
    EXPECT_EQ(int64_t(load_le64(l.data)), -5);
    MessageItem b = message_item(link.receive_buffer, 4);
    EXPECT_EQ(b.count, 3u);
    EXPECT_EQ(Bytes(b.data, b.data + 3), Bytes({1, 2, 3}));
    EXPECT_EQ(link.peer_level, 3u);
}

TEST_F(LinkTest, FaultsAreLinkFailures) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes past = protocol::encode_message(REQ_NOP, {protocol::int_item(1)});
    past[32 + 4] = 40;
    Bytes attention_with_body = protocol::encode_message(REQ_ATTENTION, {protocol::int_item(1)});
    Bytes huge = protocol::encode_message(REQ_NOP, {});
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    for (const Case& c : {Case{"item size past the body", past}, {"attention with a body", attention_with_body},
                          {"body longer than any message", huge}}) {
        FrontEndLink fresh;
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        fresh.socket = pair[0];
        ProtocolClient peer(pair[1]);
        peer.send_bytes(c.bytes);
        try {
            fresh.next_message();
            ADD_FAILURE() << c.what << " was taken";
        } catch (const LinkFailure& f) {
            EXPECT_EQ(f.link, &fresh);
            EXPECT_FALSE(f.reason.empty());
        }
    }
    client->close();
    EXPECT_THROW(link.next_message(), LinkFailure) << "a closed connection";
}

}  // namespace
