// The peer socket's user from /proc/net/tcp and /proc/net/tcp6.
#include "platform/socket_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr const char* IPV4_TABLE = "/proc/net/tcp";
constexpr const char* IPV6_TABLE = "/proc/net/tcp6";
// Columns of a row: "sl local remote st tx:rx tr:when retrnsmt uid timeout inode ...".
constexpr size_t LOCAL_COLUMN = 1;
constexpr size_t REMOTE_COLUMN = 2;
constexpr size_t STATE_COLUMN = 3;
constexpr size_t UID_COLUMN = 7;
constexpr size_t INODE_COLUMN = 9;
constexpr std::string_view TIME_WAIT_STATE = "06";
constexpr std::string_view NO_INODE = "0";
// The first 12 bytes of an IPv4 address mapped into IPv6.
constexpr uint8_t MAPPED_PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// Four address bytes as the table writes them: the 32-bit word they make
// in this machine's order, in hexadecimal.
std::string word_text(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    char text[9];
    std::snprintf(text, sizeof text, "%08X", word);
    return text;
}

std::string port_text(uint16_t network_port) {
    char text[6];
    std::snprintf(text, sizeof text, ":%04X", unsigned(ntohs(network_port)));
    return text;
}

// An address as the IPv4 table writes it ("" when it is not IPv4 or
// mapped IPv4) and as the IPv6 table writes it.
struct AddressTexts {
    std::string ipv4;
    std::string ipv6;
};

AddressTexts address_texts(const sockaddr_storage& address) {
    AddressTexts texts;
    uint8_t bytes[16];
    uint16_t port = 0;
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        std::memcpy(bytes, MAPPED_PREFIX, sizeof MAPPED_PREFIX);
        std::memcpy(bytes + 12, &a.sin_addr, 4);
        port = a.sin_port;
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(bytes, &a.sin6_addr, 16);
        port = a.sin6_port;
    } else {
        return texts;
    }
    if (std::memcmp(bytes, MAPPED_PREFIX, sizeof MAPPED_PREFIX) == 0) texts.ipv4 = word_text(bytes + 12) + port_text(port);
    for (int i = 0; i < 4; ++i) texts.ipv6 += word_text(bytes + 4 * i);
    texts.ipv6 += port_text(port);
    return texts;
}

std::string read_table(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string_view> columns_of(std::string_view line) {
    std::vector<std::string_view> columns;
    size_t at = 0;
    while (at < line.size()) {
        size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        columns.push_back(line.substr(start, end - start));
        at = end;
    }
    return columns;
}

}  // namespace

std::optional<uid_t> socket_owner_in_table(std::string_view table, std::string_view local, std::string_view remote) {
    if (local.empty() || remote.empty()) return std::nullopt;
    while (!table.empty()) {
        size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        std::vector<std::string_view> c = columns_of(line);
        if (c.size() <= INODE_COLUMN || c[LOCAL_COLUMN] != local || c[REMOTE_COLUMN] != remote) continue;
        if (c[STATE_COLUMN] == TIME_WAIT_STATE || c[INODE_COLUMN] == NO_INODE) continue;
        std::string uid(c[UID_COLUMN]);
        char* stop = nullptr;
        unsigned long value = std::strtoul(uid.c_str(), &stop, 10);
        if (stop == uid.c_str() || *stop != 0) continue;
        return uid_t(value);
    }
    return std::nullopt;
}

std::optional<uid_t> local_peer_owner(int connected_socket) {
    sockaddr_storage own{}, peer{};
    socklen_t own_length = sizeof own, peer_length = sizeof peer;
    if (::getsockname(connected_socket, reinterpret_cast<sockaddr*>(&own), &own_length) != 0 ||
        ::getpeername(connected_socket, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0)
        return std::nullopt;
    AddressTexts own_texts = address_texts(own);
    AddressTexts peer_texts = address_texts(peer);
    // The peer's socket lies in the table of its own family, and an IPv4
    // peer may be an IPv6 socket speaking through a mapped address.
    if (!peer_texts.ipv4.empty() && !own_texts.ipv4.empty())
        if (auto owner = socket_owner_in_table(read_table(IPV4_TABLE), peer_texts.ipv4, own_texts.ipv4)) return owner;
    return socket_owner_in_table(read_table(IPV6_TABLE), peer_texts.ipv6, own_texts.ipv6);
}
