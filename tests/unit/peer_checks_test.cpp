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
    for (const auto& c : not_found) EXPECT_EQ(socket_owner_in_table(TABLE, c.local, c.remote), std::nullopt) << c.local;
}

// A real loopback connection, over IPv4 and over IPv6 with an IPv4-mapped
// peer: the peer's socket is this process's user's, from either side.
TEST(SocketOwner, BothEndsOfALoopbackConnectionBelongToThisUser) {
    for (int family : {AF_INET, AF_INET6}) {
        int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listening, 1), 0);
        ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length), 0);
        int client = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0);
        if (family == AF_INET) {
            ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        } else {
            sockaddr_in6 mapped{};
            mapped.sin6_family = AF_INET6;
            mapped.sin6_port = a.sin_port;
            ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
            ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
        }
        int served = ::accept(listening, nullptr, nullptr);
        ASSERT_GE(served, 0);
        EXPECT_EQ(local_peer_owner(served), ::geteuid()) << family;
        EXPECT_EQ(local_peer_owner(client), ::geteuid()) << family;
        for (int fd : {served, client, listening}) ::close(fd);
    }
}

class LogonSecretTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kova_secret_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
        path = folder + "/prefs/logon_secret";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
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
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder + "/prefs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder made for it";
    EXPECT_EQ(make_logon_secret(path, again), SecretStatus::Ready);
    EXPECT_EQ(again, secret) << "an existing secret is kept";
    EXPECT_TRUE(same_logon_secret(again, secret));
    EXPECT_FALSE(same_logon_secret(std::string(LOGON_SECRET_LENGTH, '0'), secret));
    EXPECT_FALSE(same_logon_secret(secret.substr(1), secret));
}

TEST_F(LogonSecretTest, AFileOthersMayUseOrThatHoldsNoSecretIsRefused) {
    std::string secret;
    ASSERT_EQ(make_logon_secret(path, secret), SecretStatus::Ready);
    const std::string good = std::string(LOGON_SECRET_LENGTH, 'a') + "\n";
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
        EXPECT_EQ(make_logon_secret(path, secret), c.status) << "a refused file is not replaced";
    }
    EXPECT_NE(logon_secret_problem(SecretStatus::OpenToOthers, path).find(path), std::string::npos);
    std::filesystem::remove(path);
    std::ofstream(folder + "/elsewhere") << good;
    ::chmod((folder + "/elsewhere").c_str(), 0600);
    std::filesystem::create_symlink(folder + "/elsewhere", path);
    EXPECT_EQ(read_logon_secret(path, secret), SecretStatus::NotOwn) << "a link is not followed";
}

}  // namespace
