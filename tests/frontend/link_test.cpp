// The front end's link against a scripted peer on loopback: connecting and
// its retries, the greeting, exchanges, item sizes and kinds, large
// messages, attention (bare and on a reply), the peer's level and a
// big-endian peer.  The peer's side is written with the protocol test
// client's own encoder, so the bytes on the wire are checked, not the codec
// against itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "common/message_format.h"
#include "frontend/core/link.h"
#include "platform/logon_secret.h"
#include "protocol_client.h"
#include "scripted_peer.h"

namespace {

using kovawin::EngineLink;
using protocol::Bytes;
using testing_peer::ScriptedPeer;

// A port where nothing listens: bound but not listening, so no one else
// takes it while the test runs.
class DeafPort {
public:
    // The address leaves the port at 0, so the system picks a free one, and getsockname reads back
    // which. Without a listen call, a connection to it is refused.
    DeafPort() {
        s_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(s_, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    // Closing gives the port up, so the object must outlive every attempt to connect to it.
    ~DeafPort() { ::close(s_); }
    uint16_t port = 0;

private:
    int s_ = -1;
};

// True only for a LinkFailure that names this very link. It is false when f returns normally or
// the failure belongs to another link; an exception of another type passes through and fails the
// test.
template <typename F>
bool fails_the_link(EngineLink& link, F&& f) {
    try {
        f();
    } catch (const kovawin::LinkFailure& failed) {
        return failed.link == &link;
    }
    return false;
}

// Items lie end to end and each size covers the whole item, so adding the sizes of the first n
// leads to item n. Nothing checks the count: the message must hold more than n items.
uint32_t item_size(const uint8_t* message, unsigned n) {
    const uint8_t* item = message + MESSAGE_HEADER_BYTES;
    for (unsigned i = 0; i < n; ++i) item += load_le32(item + ITEM_SIZE_POS);
    return load_le32(item + ITEM_SIZE_POS);
}

// The waits between attempts, recorded in place of sleeping them.
std::vector<int> retry_waits;
void record_retry_wait(int milliseconds) { retry_waits.push_back(milliseconds); }

TEST(FrontEndLinkTest, ConnectingWhereNothingListensGivesUpAfterTwelveAttempts) {
    DeafPort deaf;
    EngineLink link;
    // The vector is global and would otherwise still hold the waits of an earlier run.
    retry_waits.clear();
    link.SetRetryWait(record_retry_wait);
    EXPECT_TRUE(fails_the_link(link, [&] { link.ConnectEngine("127.0.0.1", deaf.port); }));
    EXPECT_EQ(EngineLink::CONNECT_ATTEMPTS, 12);
    EXPECT_EQ(link.ConnectAttempts(), 12);
    // Twelve attempts have eleven gaps, so nothing is waited after the last one. The recorder
    // returns at once, which spares the test eleven real seconds.
    EXPECT_EQ(retry_waits, std::vector<int>(11, 1000)) << "eleven waits of a second between the attempts";
}

TEST(FrontEndLinkTest, AnUnknownHostIsALinkFailure) {
    EngineLink link;
    // The .invalid domain is reserved and never resolves, so the failure comes from the name and
    // not from the port.
    EXPECT_TRUE(fails_the_link(link, [&] { link.ConnectEngine("no-such-host.invalid", 1134); }));
}

// One connection greeted as a listener greets it, then `script` played on
// it while the link connects; whether the link connected.  Everything the
// peer received from the link, to its end, is left in `received`.
template <typename Script>
bool connect_to_peer(EngineLink& link, Script script, std::string& received) {
    ScriptedPeer peer;
    // ConnectEngine waits for the greeting and the peer's answers, which this thread plays, so it
    // has to run on a thread of its own. A LinkFailure is turned into false there, so get() below
    // gives a plain answer.
    auto connecting = std::async(std::launch::async, [&] {
        try {
            link.ConnectEngine("127.0.0.1", peer.port);
            return true;
        } catch (const kovawin::LinkFailure&) {
            return false;
        }
    });
    int s = peer.accept_raw();
    EXPECT_EQ(::send(s, "     1", 6, MSG_NOSIGNAL), 6);
    script(s);
    // The script may return as soon as it has sent its last bytes; get() waits until the link has
    // judged them.
    bool connected = connecting.get();
    if (connected) {
        // Both ends of the connection belong to this process, hence to the same user.
        EXPECT_TRUE(link.PeerIsOwnUser());
    }
    // Must come before the loop that drains the socket: recv returns 0 only when the link's end is
    // closed, and with a link still up the loop would wait forever.
    link.Close();
    char buffer[256];
    ssize_t n;
    while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) received.append(buffer, size_t(n));
    ::close(s);
    return connected;
}

std::string read_exactly(int s, size_t n) {
    std::string text(n, '\0');
    // MSG_WAITALL blocks until n bytes are there, the stream ends or an error occurs. A short read
    // leaves a shorter string and an error an empty one, so the caller sees a mismatch in its
    // comparison.
    ssize_t got = ::recv(s, text.data(), n, MSG_WAITALL);
    text.resize(size_t(std::max<ssize_t>(got, 0)));
    return text;
}

// With a log-on secret that only the user may read, the link answers the
// greeting with "KEY" and a fresh challenge and never sends the secret.  A
// peer that cannot prove the secret (it closes, or answers a wrong proof)
// fails the link before the front end proves anything; one that proves it
// gets the front end's proof and the link is up.  A file that others may
// read is no secret: the link answers "LOG".
TEST(FrontEndLinkTest, TheEngineProvesTheLogOnSecretBeforeTheFrontEndDoes) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/kova_link_secret_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    std::string folder = name;
    ::setenv("KOVA_PREFSPATH", folder.c_str(), 1);
    std::string secret(64, 'c');
    std::string path = folder + "/logon_secret";
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before its mode is set and a link reads it. The newline is not part of the secret:
    // the proofs below are computed from the 64 characters alone.
    std::ofstream(path) << secret << "\n";
    ::chmod(path.c_str(), 0600);

    std::string challenge, received;
    auto take_challenge = [&](int s) {
        // 67 is the three letters of "KEY" and a challenge of 64 characters. Exactly that much is
        // taken, so whatever the link sends later ends up in after.
        received = read_exactly(s, 67);
        EXPECT_EQ(received.substr(0, 3), "KEY");
        challenge = received.substr(3);
        EXPECT_TRUE(is_logon_challenge(challenge));
    };
    const struct {
        const char* what;
        // A function and not a ready string, because some answers need the challenge that
        // take_challenge stores only once the link has connected.
        std::function<std::string(void)> answer;  // what the fake engine sends; empty: it closes
    } fakes[] = {
        {"closes", [] { return std::string(); }},
        {"guesses", [] { return std::string(64, '0') + make_logon_challenge(); }},
        {"proves for another secret",
         [&] {
             // An answer is the engine's proof followed by a challenge of its own. This one has
             // the right form and covers the right two challenges; only the secret behind it
             // differs.
             std::string mine = make_logon_challenge();
             return listener_logon_proof(std::string(64, 'd'), challenge, mine) + mine;
         }},
        {"reflects the front end's challenge", [&] { return challenge + make_logon_challenge(); }},
    };
    std::string last_challenge;
    for (const auto& fake : fakes) {
        SCOPED_TRACE(fake.what);
        EngineLink link;
        std::string after;
        bool connected = connect_to_peer(
            link,
            [&](int s) {
                take_challenge(s);
                std::string answer = fake.answer();
                // Only the sending side is shut: the link sees the end of the stream, while this
                // side can still receive, so a proof sent in spite of it would show up in after.
                if (answer.empty()) ::shutdown(s, SHUT_WR);
                else ::send(s, answer.data(), answer.size(), MSG_NOSIGNAL);
            },
            after);
        EXPECT_FALSE(connected);
        EXPECT_EQ(after, "") << "the front end proved nothing";
        EXPECT_EQ(received.find(secret), std::string::npos);
        // The first round compares with an empty string; from the second on, the challenge of the
        // previous connection is the one that must not come back.
        EXPECT_NE(challenge, last_challenge) << "every challenge is fresh";
        last_challenge = challenge;
    }

    EngineLink link;
    std::string after;
    EXPECT_TRUE(connect_to_peer(
        link,
        [&](int s) {
            take_challenge(s);
            std::string mine = make_logon_challenge();
            std::string answer = listener_logon_proof(secret, challenge, mine) + mine;
            ::send(s, answer.data(), answer.size(), MSG_NOSIGNAL);
            // Each side's proof names the other side's challenge first: the listener's takes
            // challenge and then mine, this one mine and then challenge. With the order swapped,
            // the proofs would not match.
            EXPECT_EQ(read_exactly(s, 64), client_logon_proof(secret, mine, challenge));
        },
        after));
    EXPECT_EQ(after, "");

    ::chmod(path.c_str(), 0640);
    // Mode 0640 adds only reading by the group, and that is already enough for the file not to
    // count.
    EngineLink plain;
    EXPECT_TRUE(connect_to_peer(plain, [&](int s) { EXPECT_EQ(read_exactly(s, 3), "LOG"); }, after));
    ::unsetenv("KOVA_PREFSPATH");
    // The variable was unset first because the environment belongs to the whole process, and later
    // tests must not look in a folder that is gone.
    std::filesystem::remove_all(folder);
}

TEST(FrontEndLinkTest, ARequestAndItsReply) {
    ScriptedPeer peer;
    EngineLink link;
    auto c = peer.accept(link);
    EXPECT_EQ(link.ConnectAttempts(), 1);

    int32_t n = 7;
    double d = 2.5;
    int64_t big = int64_t(1) << 40;
    link.BeginRequest(REQ_COUNT_NAMES);
    link.PutItem(ITEM_INT32, &n);
    link.PutItem(ITEM_FLOAT64, &d);
    link.PutItem(ITEM_INT64, &big);
    link.PutItem(ITEM_STRING, "abc");
    // A null string still takes its place, as an item of kind ITEM_ABSENT, so the request has five
    // items and the positions of the others do not shift.
    link.PutItem(ITEM_STRING, nullptr);
    // Transact returns only when the reply is in, and this thread is the one that sends it, so the
    // call runs on another thread. get() must come before any item is read.
    auto exchange = std::async(std::launch::async, [&] { link.Transact(); });
    protocol::Message request = c->receive();
    EXPECT_EQ(request.code, REQ_COUNT_NAMES);
    EXPECT_EQ(request.word_size, FRONT_END_WORD_SIZE);
    EXPECT_EQ(request.level, PROTOCOL_LEVEL);
    EXPECT_EQ(request.byte_order, 0);
    ASSERT_EQ(request.items.size(), 5u);
    EXPECT_EQ(request.items[0].as_int(), 7);
    EXPECT_EQ(request.items[1].as_float(), 2.5);
    EXPECT_EQ(request.items[2].as_int64(), big);
    EXPECT_EQ(request.items[3].as_string(), "abc");
    EXPECT_EQ(request.items[4].kind, ITEM_ABSENT);

    c->send(REPLY_DONE, {protocol::int_item(42), protocol::absent_item(), protocol::string_item("xyz"),
                         protocol::bytes_item({1, 2, 3})});
    exchange.get();
    EXPECT_EQ(link.GetInt(0), 42);
    EXPECT_EQ(link.GetString(1), nullptr);
    EXPECT_STREQ(link.GetString(2), "xyz");
    uint32_t length = 0;
    const uint8_t* bytes = link.GetBytes(3, length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(link.PeerLevel(), PROTOCOL_LEVEL);
    EXPECT_TRUE(fails_the_link(link, [&] { link.GetInt(1); })) << "an absent item is no int";
    EXPECT_TRUE(fails_the_link(link, [&] { link.GetInt(4); })) << "there is no item 4";
    EXPECT_TRUE(fails_the_link(link, [&] { link.GetString(0); })) << "an int is no string";
    // Ends what BeginRequest started. The reply's items, and the pointers GetString and GetBytes
    // gave out, are used only before this point.
    link.Unlock();
}

TEST(FrontEndLinkTest, StringItemsGrowByEightBytes) {
    EngineLink link;
    struct Case {
        // An item is 16 bytes ahead of the text plus the text with its NUL, rounded up to a
        // multiple of 8. Seven characters need 8 bytes, so 16 + 8 = 24; eight need 9, rounded to
        // 16, so 32; sixteen need 17, rounded to 24, so 40.
        const char* text;
        uint32_t size;
    } cases[] = {{"1234567", 24}, {"12345678", 32}, {"1234567890123456", 40}, {"", 24}};
    link.BeginRequest(REQ_NOP);
    for (const Case& c : cases) link.PutItem(ITEM_STRING, c.text);
    // The sizes are read from the message under construction, so the link needs no peer.
    for (unsigned i = 0; i < std::size(cases); ++i) EXPECT_EQ(item_size(link.SendBuffer(), i), cases[i].size) << i;
    EXPECT_TRUE(fails_the_link(link, [&] { link.PutItem(ITEM_BYTES, "x"); })) << "kind 5 goes through PutBytes";
}

TEST(FrontEndLinkTest, ALargeMessageHasABufferOfItsOwnForOneMessage) {
    ScriptedPeer peer;
    EngineLink link;
    auto c = peer.accept(link);
    // 5 << 20 is 5,242,880 bytes, filled with one value so that the last byte can show that the
    // whole block arrived.
    Bytes block(5 << 20, 0x5A);
    link.BeginRequest(REQ_NOP);
    auto exchange = std::async(std::launch::async, [&] { link.Transact(); });
    c->receive();
    c->send(REPLY_DONE, {protocol::bytes_item(block)});
    exchange.get();
    // Kept for its address alone, to compare with the buffer of the next message; the memory must
    // not be read through it after that message.
    uint8_t* large = link.ReceiveBuffer();
    uint32_t length = 0;
    const uint8_t* bytes = link.GetBytes(0, length);
    EXPECT_EQ(length, block.size());
    EXPECT_EQ(bytes[length - 1], 0x5A);
    link.Unlock();

    link.BeginRequest(REQ_NOP);
    exchange = std::async(std::launch::async, [&] { link.Transact(); });
    c->receive();
    c->send(REPLY_DONE, {});
    exchange.get();
    EXPECT_NE(link.ReceiveBuffer(), large) << "the default buffer is taken back";
    link.Unlock();

    // The sending side keeps the same rule: a size given to BeginRequest holds for that request,
    // and the next one without a size is back at MESSAGE_BUFFER_BYTES. Neither is sent; Unlock
    // just gives the request up.
    uint32_t size = MESSAGE_BUFFER_BYTES * 2;
    link.BeginRequest(REQ_NOP, size);
    EXPECT_EQ(link.SendCapacity(), size);
    link.Unlock();
    link.BeginRequest(REQ_NOP);
    EXPECT_EQ(link.SendCapacity(), MESSAGE_BUFFER_BYTES);
    link.Unlock();
}

// A failure inside a request's scope closes the link and releases its
// lock: the next request fails at once instead of waiting for the lock.
TEST(FrontEndLinkTest, AFailedRequestClosesTheLinkAndReleasesItsLock) {
    ScriptedPeer peer;
    EngineLink link;
    auto c = peer.accept(link);
    // Drops the peer's end before any request, so the first exchange already meets a closed
    // connection.
    c.reset();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_TRUE(fails_the_link(link, [&] {
            // Made inside the lambda, so the exception destroys it on the way out, before
            // fails_the_link catches. The second round depends on that: it takes the same lock
            // again.
            kovawin::LinkRequest request(link, REQ_NOP);
            link.Transact();
        })) << attempt;
    }
}

TEST(FrontEndLinkTest, BareAttentionsAheadOfAReplyAreCarriedOntoIt) {
    ScriptedPeer peer;
    EngineLink link;
    auto c = peer.accept(link);
    link.BeginRequest(REQ_NOP);
    auto exchange = std::async(std::launch::async, [&] { link.Transact(); });
    c->receive();
    c->send_bytes(protocol::attention_header(0));
    c->send_bytes(protocol::attention_header(1));
    c->send_bytes(protocol::attention_header(0));
    c->send(REPLY_DONE, {protocol::int_item(1)});
    exchange.get();
    // Three headers came in ahead of the reply, yet the buffer holds the reply itself: Transact
    // reads past them and leaves their mark as a flag in its header.
    EXPECT_EQ(read_message_header(link.ReceiveBuffer()).code, REPLY_DONE);
    EXPECT_EQ(link.ReceiveBuffer()[HEADER_FLAGS] & FLAG_ATTENTION, FLAG_ATTENTION);
    EXPECT_EQ(link.GetInt(0), 1);
    link.Unlock();
}

TEST(FrontEndLinkTest, AttentionRidesOnAReplyBeingBuiltOtherwiseGoesBare) {
    ScriptedPeer peer;
    EngineLink link;
    auto c = peer.accept(link);

    // No reply is being built at this point, so the attention leaves at once as a message with no
    // body.
    link.SendAttention();
    protocol::Message bare = c->receive();
    EXPECT_EQ(bare.code, REQ_ATTENTION);
    EXPECT_EQ(bare.body_length, 0u);
    EXPECT_EQ(bare.flags & FLAG_ATTENTION, FLAG_ATTENTION);

    c->send(ENG_READY_FOR_INPUT, {});
    uint8_t* request = link.LockAndReceive();
    EXPECT_EQ(read_message_header(request).code, ENG_READY_FOR_INPUT);
    link.BeginReply();
    int32_t width = 80;
    link.PutItem(ITEM_INT32, &width);
    // Called between BeginReply and SendReply, so it only marks the reply. That the next message
    // the peer receives is REPLY_DONE shows that no bare one went out ahead of it.
    link.SendAttention();
    link.SendReply();
    link.EndReply();
    protocol::Message reply = c->receive();
    EXPECT_EQ(reply.code, REPLY_DONE);
    EXPECT_EQ(reply.flags & FLAG_ATTENTION, FLAG_ATTENTION);
    EXPECT_EQ(reply.items.at(0).as_int(), 80);

    link.SendAttention();
    EXPECT_EQ(c->receive().code, REQ_ATTENTION) << "after the reply went, attention goes bare again";
}

TEST(FrontEndLinkTest, RepliesBuiltInPlace) {
    ScriptedPeer peer;
    EngineLink link;
    auto c = peer.accept(link);
    c->send(ENG_READ_TEXT, {});
    link.LockAndReceive();
    link.BeginReply();
    uint32_t room = 0;
    // Item 1 is reserved while item 0 does not exist yet. The room offered is therefore the buffer
    // less the message header and two smallest items, one of them for the item still to come.
    auto* text = reinterpret_cast<char*>(link.ReserveItem(1, room));
    EXPECT_EQ(room, MESSAGE_BUFFER_BYTES - MESSAGE_HEADER_BYTES - 2 * MIN_ITEM_BYTES);
    std::strcpy(text, "written in place");
    int32_t code = 5;
    link.PutItem(ITEM_INT32, &code);
    // Comes after item 0 has been put, and the text arrives as item 1. No length is passed, so the
    // NUL that strcpy wrote has to mark the end of the text.
    link.CommitItem(ITEM_STRING);
    link.SendValueReply(9);
    link.EndReply();
    protocol::Message reply = c->receive();
    EXPECT_EQ(reply.code, REPLY_VALUE);
    EXPECT_EQ(reply.value, 9u);
    ASSERT_EQ(reply.items.size(), 2u);
    EXPECT_EQ(reply.items[0].as_int(), 5);
    EXPECT_EQ(reply.items[1].as_string(), "written in place");
}

TEST(FrontEndLinkTest, PeerSupportsFollowsTheLevel) {
    // The rows sit on both sides of each step. Code 1039 needs level 1 and 1056 level 3; 2052
    // needs level 2, and 2054 is still refused there. At level 3 the last codes known are 1070 and
    // 2055, so 1071 and 2056 are refused, as are 999 and 3000 outside both ranges. A peer of level
    // 7 is treated as knowing at least what level 3 does.
    struct Case {
        uint8_t level;
        uint16_t code;
        bool supported;
    } cases[] = {
        {0, 1000, true},  {0, 1038, true},  {0, 2051, true},  {0, 1039, false}, {1, 1039, true},
        {1, 1055, true},  {2, 1056, false}, {3, 1056, true},  {1, 2052, false}, {2, 2052, true},
        {2, 2053, true},  {2, 2054, false}, {3, 2055, true},  {7, 1066, true},  {2, 1066, false},
        {3, 1068, true},  {3, 1069, true},  {3, 1070, true},  {3, 1071, false}, {3, 2056, false},
        {3, 999, false},  {3, 3000, false},
    };
    for (const Case& k : cases) {
        ScriptedPeer peer;
        EngineLink link;
        auto c = peer.accept(link);
        Bytes message = protocol::encode_message(REPLY_DONE, {});
        // The level is written into the encoded header by hand. The link learns it from a received
        // message, so PeerSupports is asked only after the exchange, and each case gets a new
        // link.
        message[HEADER_LEVEL] = k.level;
        link.BeginRequest(REQ_NOP);
        auto exchange = std::async(std::launch::async, [&] { link.Transact(); });
        c->receive();
        c->send_bytes(message);
        exchange.get();
        link.Unlock();
        EXPECT_EQ(link.PeerSupports(k.code), k.supported) << "level " << int(k.level) << " code " << k.code;
    }
}

// A nested vector of two float vectors, as a big-endian sender writes it:
// every word of the record (the type word too) in its byte order.
Bytes big_endian_nested_floats() {
    auto be32 = [](Bytes& b, uint32_t v) {
        // The highest byte goes first: shifts of 24, 16, 8 and 0.
        for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto be_double = [](Bytes& b, double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 7; i >= 0; --i) b.push_back(uint8_t(bits >> (8 * i)));
    };
    auto float_vector = [&](double x, double y) {
        Bytes v;
        be32(v, 0);
        // The record's length in bytes: four words make 16, and two doubles another 16.
        be32(v, 32);
        be32(v, (4u << 16) | RECORD_FLOAT);
        be32(v, 2);
        be_double(v, x);
        be_double(v, y);
        return v;
    };
    Bytes a = float_vector(1.5, -2.25), b = float_vector(1e10, 0.125);
    Bytes nested;
    be32(nested, 0);
    // Six words make 24 bytes, and the two vectors add 32 each, so the length is 88.
    be32(nested, uint32_t(24 + a.size() + b.size()));
    be32(nested, (4u << 16) | RECORD_NESTED);
    be32(nested, 2);
    // Where the two vectors start, counted from the start of this record: 24, just past its six
    // words, and 24 + 32 = 56. They have to be appended in this order for the offsets to hold.
    be32(nested, 24);
    be32(nested, uint32_t(24 + a.size()));
    nested.insert(nested.end(), a.begin(), a.end());
    nested.insert(nested.end(), b.begin(), b.end());
    return nested;
}

double float_at(const uint8_t* p) {
    // Reads the converted, little-endian form. Copying the bits with memcpy puts no demand on the
    // alignment of p and breaks no aliasing rule.
    uint64_t bits = load_le64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

TEST(FrontEndLinkTest, ABigEndianPeerIsReadAfterConversion) {
    ScriptedPeer peer;
    EngineLink link;
    auto c = peer.accept(link);
    link.BeginRequest(REQ_GET_VALUE_PLAIN);
    auto exchange = std::async(std::launch::async, [&] { link.Transact(); });
    c->receive();
    // The array record is already in big-endian order when it goes into the message, having been
    // written that way above.
    Bytes message = protocol::to_big_endian(protocol::encode_message(
        REPLY_DONE, {protocol::int_item(-3), protocol::float_item(0.5), protocol::array_item(big_endian_nested_floats()),
                     protocol::string_item("plain")}));
    c->send_bytes(message);
    exchange.get();
    EXPECT_EQ(link.GetInt(0), -3);
    EXPECT_EQ(link.GetFloat(1), 0.5);
    EXPECT_STREQ(link.GetString(3), "plain") << "characters are untouched";
    const uint8_t* r = link.GetArray(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(load_le32(r + RECORD_TYPE), (4u << 16) | RECORD_NESTED);
    EXPECT_EQ(load_le32(r + RECORD_SHAPE), 2u);
    // The offsets are themselves words of the record, so they are usable only if the conversion
    // reached them: 24 and 56 here. Each vector's numbers then begin 16 bytes in, after its four
    // words.
    const uint8_t* first = r + load_le32(r + RECORD_SHAPE + 4);
    const uint8_t* second = r + load_le32(r + RECORD_SHAPE + 8);
    EXPECT_EQ(float_at(first + 16), 1.5);
    EXPECT_EQ(float_at(first + 24), -2.25);
    EXPECT_EQ(float_at(second + 16), 1e10);
    EXPECT_EQ(float_at(second + 24), 0.125);
    link.Unlock();
}

TEST(FrontEndLinkTest, AClosedConnectionOrAMalformedMessageIsALinkFailure) {
    {
        ScriptedPeer peer;
        EngineLink link;
        auto c = peer.accept(link);
        // Closed before the link waits, so the receive meets the end of the stream instead of
        // blocking.
        c->close();
        EXPECT_TRUE(fails_the_link(link, [&] { link.LockAndReceive(); }));
    }
    {
        ScriptedPeer peer;
        EngineLink link;
        auto c = peer.accept(link);
        Bytes message = protocol::encode_message(ENG_READ_KEY, {protocol::string_item("abcdefgh")});
        // The text starts 16 bytes into the item. Eight characters and a NUL take 16 bytes there,
        // so this line replaces the "h", the next the NUL, and the fill the whole second half with
        // the padding. The item's size stays valid but no NUL is left inside it.
        message[MESSAGE_HEADER_BYTES + 16 + 7] = 'x';
        message[MESSAGE_HEADER_BYTES + 16 + 8] = 'x';
        std::fill(message.end() - 8, message.end(), 'x');
        c->send_bytes(message);
        // The failure comes from the receive itself, before anyone asks for the string.
        EXPECT_TRUE(fails_the_link(link, [&] { link.LockAndReceive(); })) << "a string without its NUL";
    }
}

}  // namespace
