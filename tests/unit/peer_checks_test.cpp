// The platform's peer checks: the owner of a connection's other end found
// in the kernel's socket table, and the log-on secret file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/keyed_hash.h"
#include "platform/logon_secret.h"
#include "platform/socket_owner.h"

namespace {

// Rows as /proc/net/tcp writes them: a listener, a socket of user 1001
// whose peer is 127.0.0.1:1134, the same addresses in TIME_WAIT (uid 0,
// no inode) and closed by its process (inode 0).
constexpr const char* TABLE =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:046E 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1111 1 0 100 0 0 10 0\n"
    "   1: 0100007F:9C40 0100007F:046E 01 00000000:00000000 00:00000000 00000000  1001        0 2222 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:9C41 0100007F:046E 06 00000000:00000000 03:00000F9F 00000000     0        0 0 3\n"
    "   3: 0100007F:9C42 0100007F:046E 04 00000000:00000000 00:00000000 00000000  1002        0 0 1 0 20 4 30 10 -1\n";

TEST(SocketOwner, TheLiveRowOfBothAddressesGivesItsUser) {
    EXPECT_EQ(socket_owner_in_table(TABLE, "0100007F:9C40", "0100007F:046E"), uid_t(1001));
    const struct {
        const char* local;
        const char* remote;
    } not_found[] = {
        {"0100007F:9C40", "0100007F:046F"},   // another peer
        {"0100007F:046E", "0100007F:9C40"},   // the addresses the other way round
        {"0100007F:9C41", "0100007F:046E"},   // in TIME_WAIT: the kernel no longer knows its user
        {"0100007F:9C42", "0100007F:046E"},   // closed by its process
        {"", ""},
    };
    // The TIME_WAIT row shows uid 0, so taking its user at face value would name root as the
    // owner; the answer must be no value instead.
    for (const auto& c : not_found) EXPECT_EQ(socket_owner_in_table(TABLE, c.local, c.remote), std::nullopt) << c.local;
}

// A real loopback connection, over IPv4 and over IPv6 with an IPv4-mapped
// peer: the peer's socket is this process's user's, from either side.
TEST(SocketOwner, BothEndsOfALoopbackConnectionBelongToThisUser) {
    // The listener is IPv4 in both rounds and only the client's family changes, so the second
    // round pairs an IPv6 socket with an IPv4 one.
    for (int family : {AF_INET, AF_INET6}) {
        int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listening, 1), 0);
        // The port in the address was zero, so bind picked a free one; getsockname writes it back
        // into the same struct, which both forms of connect then use.
        ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length), 0);
        int client = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0);
        if (family == AF_INET) {
            ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        } else {
            // The client's row is then in the kernel's IPv6 table in mapped form, while the
            // accepted socket's row is in the IPv4 table, so the lookup has to match across the
            // two.
            sockaddr_in6 mapped{};
            mapped.sin6_family = AF_INET6;
            mapped.sin6_port = a.sin_port;
            ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
            ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
        }
        // The kernel completes the connection from the listen backlog, so connect returns before
        // accept is called and one thread can play both sides.
        int served = ::accept(listening, nullptr, nullptr);
        ASSERT_GE(served, 0);
        // Asking with the accepted socket looks for the client's row, and asking with the client
        // looks for the accepted socket's row; both belong to the effective user of this process.
        EXPECT_EQ(local_peer_owner(served), ::geteuid()) << family;
        EXPECT_EQ(local_peer_owner(client), ::geteuid()) << family;
        for (int fd : {served, client, listening}) ::close(fd);
    }
}

// The secret's path lies in a subfolder that does not exist at the start, so making the secret
// must make the folder too.
class LogonSecretTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kova_secret_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
        path = folder + "/prefs/logon_secret";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The old file is removed first because a case may have left it with mode 0400, which an
    // ordinary user cannot open for writing. The mode is set after the text is written, and by
    // chmod, so the umask has no say in it.
    void write(const std::string& text, mode_t mode) {
        std::filesystem::remove(path);
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
    }
    std::string folder, path;
};

TEST_F(LogonSecretTest, MadeOnceForTheUserAloneAndReadBack) {
    std::string secret, again;
    EXPECT_EQ(read_logon_secret(path, secret), SecretStatus::Missing);
    ASSERT_EQ(make_logon_secret(path, secret), SecretStatus::Ready);
    EXPECT_EQ(secret.size(), LOGON_SECRET_LENGTH);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder + "/prefs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder made for it";
    // The second call finds the file of the first and must give back its text; a newly made secret
    // would differ from the first.
    EXPECT_EQ(make_logon_secret(path, again), SecretStatus::Ready);
    EXPECT_EQ(again, secret) << "an existing secret is kept";
    EXPECT_TRUE(same_logon_secret(again, secret));
    EXPECT_FALSE(same_logon_secret(std::string(LOGON_SECRET_LENGTH, '0'), secret));
    // A text one character short is refused even though all its characters occur in the secret in
    // the same order.
    EXPECT_FALSE(same_logon_secret(secret.substr(1), secret));
}

TEST_F(LogonSecretTest, AFileOthersMayUseOrThatHoldsNoSecretIsRefused) {
    std::string secret;
    // This call makes the prefs folder, which write needs but does not create.
    ASSERT_EQ(make_logon_secret(path, secret), SecretStatus::Ready);
    // The line end after the secret is accepted, so the text may be one character longer than the
    // secret.
    const std::string good = std::string(LOGON_SECRET_LENGTH, 'a') + "\n";
    // A read-only file passes, but one bit for group or others is enough for a refusal: 0644 lets
    // others read, 0620 lets the group write and 0601 gives others only execute. The damaged texts
    // are one character short, made of a letter that is no hex digit, or empty.
    const struct {
        std::string text;
        mode_t mode;
        SecretStatus status;
    } cases[] = {
        {good, 0600, SecretStatus::Ready},
        {good, 0400, SecretStatus::Ready},
        {good, 0644, SecretStatus::OpenToOthers},
        {good, 0620, SecretStatus::OpenToOthers},
        {good, 0601, SecretStatus::OpenToOthers},
        {std::string(LOGON_SECRET_LENGTH - 1, 'a'), 0600, SecretStatus::Damaged},
        {std::string(LOGON_SECRET_LENGTH, 'g'), 0600, SecretStatus::Damaged},
        {"", 0600, SecretStatus::Damaged},
    };
    for (const auto& c : cases) {
        write(c.text, c.mode);
        EXPECT_EQ(read_logon_secret(path, secret), c.status) << c.text << " " << std::oct << c.mode;
        // Making a secret over a refused file gives the same status as reading it; Ready here
        // would mean that the file had been replaced.
        EXPECT_EQ(make_logon_secret(path, secret), c.status) << "a refused file is not replaced";
    }
    EXPECT_NE(logon_secret_problem(SecretStatus::OpenToOthers, path).find(path), std::string::npos);
    std::filesystem::remove(path);
    std::ofstream(folder + "/elsewhere") << good;
    ::chmod((folder + "/elsewhere").c_str(), 0600);
    // The link leads to a file with good text and mode 0600, so only the link itself can cause the
    // refusal.
    std::filesystem::create_symlink(folder + "/elsewhere", path);
    EXPECT_EQ(read_logon_secret(path, secret), SecretStatus::NotOwn) << "a link is not followed";
}

// The hash against the standard's examples and lengths around the block
// boundaries (one, two and three blocks of padding); the keyed hash against
// the RFC 4231 cases (a short key, a text key, a key longer than a block)
// and a key of exactly one block.
TEST(KeyedHashTest, StandardValues) {
    // Padding adds at least nine bytes, a marker and an eight-byte length, to blocks of 64. So 55
    // bytes fill one block exactly, 56 need a second, 119 fill two exactly and 128 need a third.
    const struct {
        std::string data;
        const char* digest;
    } hashes[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(128, 'a'), "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
    };
    for (const auto& h : hashes) EXPECT_EQ(hex_of(sha256(h.data)), h.digest) << h.data.size();
    // The keys of 64 and 131 bytes lie on the two sides of a rule: a key up to one block is used
    // as it is, a longer one is hashed first.
    const struct {
        std::string key, data;
        const char* digest;
    } keyed[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(64, 'k'), "x", "f91c4c403625fb06910ef93999265bbd2d62baeaec6ff36455498cc124fe3e66"},
    };
    for (const auto& k : keyed) EXPECT_EQ(hex_of(hmac_sha256(k.key, k.data)), k.digest) << k.data;
}

// Challenges are fresh and of the secret's form; each side's proof depends
// on the secret and both challenges, and neither stands for the other's.
TEST(KeyedHashTest, LogOnProofs) {
    std::string a = make_logon_challenge(), b = make_logon_challenge();
    EXPECT_TRUE(is_logon_challenge(a));
    EXPECT_NE(a, b);
    EXPECT_FALSE(is_logon_challenge(a.substr(1)));
    std::string secret(LOGON_SECRET_LENGTH, 'c'), other(LOGON_SECRET_LENGTH, 'd');
    // The same inputs must give the same proof, since the other side can check it only by
    // computing it again; a changed secret or swapped challenges must change it.
    std::string proof = listener_logon_proof(secret, a, b);
    EXPECT_EQ(proof.size(), LOGON_SECRET_LENGTH);
    EXPECT_EQ(proof, listener_logon_proof(secret, a, b));
    EXPECT_NE(proof, listener_logon_proof(other, a, b));
    EXPECT_NE(proof, listener_logon_proof(secret, b, a));
    EXPECT_NE(proof, client_logon_proof(secret, a, b)) << "a listener's proof is no client's";
    EXPECT_EQ(proof.find(secret), std::string::npos);
}

}  // namespace
