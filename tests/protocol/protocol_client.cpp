// The test client's encoding, decoding and socket.
#include "protocol_client.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace protocol {

namespace {

// Size of the fixed part of each message. encode_message pads the header to it, and decode_message
// and receive start reading items right after it.
constexpr size_t HEADER_BYTES = 32;
constexpr size_t GREETING_BYTES = 6;
constexpr char LOG_ON[] = "LOG";
constexpr uint16_t ATTENTION_CODE = 1036;
constexpr uint8_t FRONT_END_WORD_SIZE = 4;
constexpr uint8_t LEVEL = 3;

void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put64(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The casts to uint32_t come before the shifts because a byte promotes to int, and a top byte of
// 0x80 or more shifted by 24 would not fit in a signed int.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const uint8_t* p) { return get32(p) | uint64_t(get32(p + 4)) << 32; }

void reverse(uint8_t* p, size_t width) { std::reverse(p, p + width); }

Item make(uint32_t kind, uint32_t count, Bytes data) {
    Item it;
    it.kind = kind;
    it.count = count;
    it.data = std::move(data);
    return it;
}

}  // namespace

// Data too short for the value reads as 0 instead of throwing, so a caller that must tell a
// missing number from a real zero has to look at data.size().
int32_t Item::as_int() const { return data.size() >= 4 ? int32_t(get32(data.data())) : 0; }
int64_t Item::as_int64() const { return data.size() >= 8 ? int64_t(get64(data.data())) : 0; }
double Item::as_float() const { return std::bit_cast<double>(uint64_t(as_int64())); }
// Stops at the first zero byte. A decoded item still carries its padding, so "AB" arrives as eight
// bytes and the text ends at the third. Without any zero, all the data is taken.
std::string Item::as_string() const {
    auto end = std::find(data.begin(), data.end(), 0);
    return std::string(data.begin(), end);
}

Item int_item(int32_t v) {
    Bytes b;
    put32(b, uint32_t(v));
    return make(0, 1, b);
}
Item offset_item(uint32_t v) {
    Bytes b;
    put32(b, v);
    return make(4, 1, b);
}
Item int64_item(int64_t v) {
    Bytes b;
    put64(b, uint64_t(v));
    return make(7, 1, b);
}
Item float_item(double v) {
    Bytes b;
    put64(b, std::bit_cast<uint64_t>(v));
    return make(1, 1, b);
}
// The terminating zero goes into the data but the count stays 1, because here the count is for the
// string and not for its characters.
Item string_item(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return make(2, 1, b);
}
// Unlike the string item, the count is the number of bytes. The receiver needs it to separate the
// data from the padding that encode_message adds.
Item bytes_item(const Bytes& bytes) { return make(5, uint32_t(bytes.size()), bytes); }
Item absent_item(uint32_t count) { return make(6, count, {}); }
Item array_item(const Bytes& record) { return make(3, 1, record); }

// Builds the items first, since the header has to state their total length. Each item is four
// 32-bit words (kind, size, count, zero) followed by its data, and all numbers go low byte first.
Bytes encode_message(uint16_t code, const std::vector<Item>& items, uint8_t flags) {
    Bytes body;
    for (const Item& it : items) {
        // The size covers the 16-byte item header, rounds up to a multiple of 8 and is at least
        // 24. Three data bytes give (16+3+7)/8*8 = 24, nine give 32, and an item without data is
        // raised from 16 to 24.
        uint32_t size = std::max<uint32_t>(24, uint32_t((16 + it.data.size() + 7) / 8 * 8));
        put32(body, it.kind);
        put32(body, size);
        put32(body, it.count);
        put32(body, 0);
        body.insert(body.end(), it.data.begin(), it.data.end());
        body.resize(body.size() + (size - 16 - it.data.size()), 0);
    }
    Bytes m;
    put32(m, 0);
    put32(m, uint32_t(body.size()));
    m.push_back(0);
    m.push_back(FRONT_END_WORD_SIZE);
    m.push_back(LEVEL);
    m.push_back(flags);
    put16(m, code);
    // The count field has 16 bits, so a message can describe at most 65535 items.
    put16(m, uint16_t(items.size()));
    put32(m, 0);
    m.resize(HEADER_BYTES, 0);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Turns a message from encode_message into its big-endian form by reversing each number in place.
// The input must be well formed and low byte first, because the item sizes steer the walk without
// bounds checks.
Bytes to_big_endian(const Bytes& message) {
    Bytes m = message;
    // Read before the header is reversed; afterwards get16 would return the count with its bytes
    // swapped, and one item would look like 256.
    uint16_t count = get16(m.data() + 14);
    m[8] = 1;
    reverse(m.data(), 4);
    reverse(m.data() + 4, 4);
    reverse(m.data() + 12, 2);
    reverse(m.data() + 14, 2);
    reverse(m.data() + 16, 4);
    size_t at = HEADER_BYTES;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t* it = m.data() + at;
        // These are taken before the loop below reverses them, since the size is still needed to
        // step to the next item and the count to walk the values.
        uint32_t kind = get32(it), size = get32(it + 4), n = get32(it + 8);
        for (int k = 0; k < 3; ++k) reverse(it + 4 * k, 4);
        // Kinds 0 and 4 hold 4-byte values, kinds 1 and 7 hold 8-byte ones. Width 0 marks the
        // other kinds, whose data is left as it is.
        size_t width = kind == 0 || kind == 4 ? 4 : kind == 1 || kind == 7 ? 8 : 0;
        for (uint32_t j = 0; width && j < n; ++j) reverse(it + 16 + j * width, width);
        at += size;
    }
    return m;
}

Bytes attention_header(uint8_t flags) { return encode_message(ATTENTION_CODE, {}, flags); }

// Splits a whole message into header fields and items, and throws ProtocolError unless the items
// fill the bytes exactly. The numbers are read low byte first; byte_order is only recorded.
Message decode_message(const Bytes& bytes) {
    if (bytes.size() < HEADER_BYTES) throw ProtocolError("message shorter than its header");
    const uint8_t* p = bytes.data();
    Message m;
    m.body_length = get32(p + 4);
    m.byte_order = p[8];
    m.word_size = p[9];
    m.level = p[10];
    m.flags = p[11];
    m.code = get16(p + 12);
    m.item_count = get16(p + 14);
    m.value = get32(p + 16);
    m.capabilities = get32(p + 20);
    size_t at = HEADER_BYTES;
    for (unsigned i = 0; i < m.item_count; ++i) {
        // The subtraction cannot wrap, because at never passes bytes.size(): it starts at the
        // checked header length and grows only by sizes checked below.
        if (bytes.size() - at < 24) throw ProtocolError("item past the message");
        uint32_t size = get32(p + at + 4);
        // The lower bound keeps the data range from running backwards and makes the loop advance;
        // the upper bound keeps it inside the buffer.
        if (size < 24 || size > bytes.size() - at) throw ProtocolError("item size past the message");
        // The data runs to the end of the item, padding included, so its length may exceed what
        // was encoded. Three bytes sent come back as eight.
        m.items.push_back(make(get32(p + at), get32(p + at + 8), Bytes(p + at + 16, p + at + size)));
        at += size;
    }
    if (at != bytes.size()) throw ProtocolError("bytes after the last item");
    return m;
}

// Both ends are closed on exec by default, so a started program inherits neither unless
// keep_in_child is called.
PortPipe::PortPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw ProtocolError("cannot make a pipe");
    read_end_ = ends[0];
    write_end_ = ends[1];
}

PortPipe::~PortPipe() {
    if (read_end_ >= 0) ::close(read_end_);
    if (write_end_ >= 0) ::close(write_end_);
}

// Names the write end by its descriptor number, so it must be asked for before port() closes that
// end and sets the number to -1.
std::string PortPipe::path() const { return "/dev/fd/" + std::to_string(write_end_); }

// Clears the close-on-exec flag, so the write end survives exec under the same number that path()
// gave out. Descriptor flags belong to the process: called after fork in the child, it leaves the
// parent's copy unchanged.
void PortPipe::keep_in_child() const { ::fcntl(write_end_, F_SETFD, 0); }

// Waits for a line with a decimal port number and returns 0 on a timeout, an early end of the
// pipe, or a number outside 1 to 65535.
uint16_t PortPipe::port(int wait_ms) {
    // While this process holds a write end, the pipe never reports its end. Closing it lets a
    // child that exits without writing show up as a zero-length read at once, not as a full
    // timeout.
    if (write_end_ >= 0) ::close(write_end_);
    write_end_ = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    std::string line;
    while (line.find('\n') == std::string::npos) {
        // Worked out again on each pass, so wait_ms bounds the whole wait even when the line
        // arrives in several pieces.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{read_end_, POLLIN, 0};
        char chunk[16];
        ssize_t n = 0;
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0 || (n = ::read(read_end_, chunk, sizeof chunk)) <= 0)
            return 0;
        line.append(chunk, size_t(n));
    }
    int port = std::atoi(line.c_str());
    return port > 0 && port <= 65535 ? uint16_t(port) : 0;
}

ProtocolClient::ProtocolClient(int socket) : socket_(socket) {}

ProtocolClient::~ProtocolClient() { close(); }

ProtocolClient::ProtocolClient(ProtocolClient&& other) noexcept
    : greeting(std::move(other.greeting)), timeout_ms(other.timeout_ms), socket_(other.socket_) {
    // Ownership of the socket moves; without this the destructor of the moved-from client would
    // close the descriptor the new one uses.
    other.socket_ = -1;
}

// Connects over loopback, reads the fixed-length greeting and only then sends the answer. An empty
// answer stands for the usual LOG_ON bytes, so a test can pass something else to try a different
// reply.
ProtocolClient ProtocolClient::log_on(uint16_t port, const std::string& answer) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw ProtocolError("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        throw ProtocolError("cannot connect: " + std::string(std::strerror(errno)));
    }
    // Small messages leave at once, as a front end's do.
    int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The client takes over the socket before any traffic, so an exception from the reads or the
    // send below still closes it.
    ProtocolClient client(s);
    char greeting[GREETING_BYTES];
    client.read_exactly(reinterpret_cast<uint8_t*>(greeting), GREETING_BYTES);
    client.greeting.assign(greeting, GREETING_BYTES);
    // The + 3 leaves out the terminating zero of the array.
    client.send_bytes(answer.empty() ? Bytes(LOG_ON, LOG_ON + 3) : Bytes(answer.begin(), answer.end()));
    return client;
}

void ProtocolClient::send_bytes(const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // A stream socket may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a
        // broken connection into an EPIPE error, where the default would be a SIGPIPE that can end
        // the test process.
        ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ProtocolError("cannot send: " + std::string(std::strerror(errno)));
        }
        sent += size_t(n);
    }
}

void ProtocolClient::send(uint16_t code, const std::vector<Item>& items, uint8_t flags) {
    send_bytes(encode_message(code, items, flags));
}

void ProtocolClient::send_attention() { send_bytes(attention_header()); }

// Collects exactly the requested bytes, however the stream splits them. The timeout applies to
// each wait, not to the total, so a peer that keeps sending slowly can hold this longer than
// timeout_ms.
void ProtocolClient::read_exactly(uint8_t* into, size_t bytes) {
    while (bytes > 0) {
        pollfd readable{socket_, POLLIN, 0};
        int ready = ::poll(&readable, 1, timeout_ms);
        if (ready == 0) throw ProtocolError("timed out waiting for the engine");
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw ProtocolError("cannot poll: " + std::string(std::strerror(errno)));
        }
        ssize_t n = ::recv(socket_, into, bytes, 0);
        if (n == 0) throw ProtocolError("the engine closed the connection");
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ProtocolError("cannot receive: " + std::string(std::strerror(errno)));
        }
        into += n;
        bytes -= size_t(n);
    }
}

// Takes exactly one message off the stream: the header first, then as many bytes as its length
// field at offset 4 states. A body of 24 makes 56 bytes in all, and the next message stays unread.
Message ProtocolClient::receive() {
    Bytes bytes(HEADER_BYTES);
    read_exactly(bytes.data(), HEADER_BYTES);
    uint32_t body = get32(bytes.data() + 4);
    bytes.resize(HEADER_BYTES + body);
    read_exactly(bytes.data() + HEADER_BYTES, body);
    return decode_message(bytes);
}

Message ProtocolClient::request(uint16_t code, const std::vector<Item>& items) {
    send(code, items);
    return receive();
}

// Returns false when nothing happens within the timeout. A data byte that arrives also gives false
// but is consumed, so receive() would then start one byte late.
bool ProtocolClient::closed_by_peer(int timeout) {
    pollfd readable{socket_, POLLIN, 0};
    if (::poll(&readable, 1, timeout) <= 0) return false;
    // A peer that closes with bytes still unread resets the connection.
    uint8_t byte;
    ssize_t n = ::recv(socket_, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

void ProtocolClient::close() {
    if (socket_ >= 0) ::close(socket_);
    // Makes a second call harmless, which matters because the destructor calls close() again after
    // an explicit one.
    socket_ = -1;
}

// Polls for the child's end every 10 ms and kills it once the deadline has passed. The result is
// the exit code, or -1 if the child was killed here or ended by a signal.
int wait_or_kill(pid_t pid, int wait_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    int raw = 0;
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Binds to port 0, for which the system picks an unused port, and reads the choice back with
// getsockname. The socket is closed before returning, so nothing reserves the port until the
// caller's program binds it.
uint16_t free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bool found = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                 ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0;
    if (s >= 0) ::close(s);
    if (!found) throw ProtocolError("cannot find a free port");
    return ntohs(a.sin_port);
}

}  // namespace protocol

namespace protocol {

namespace {

// Codes of the file requests and the answers the engine relies on.
constexpr uint16_t WSFILE_OPEN = 2025, WSFILE_CLOSE = 2029, FILE_ERROR_TEXT = 2038, LIST_FILES = 2039,
                   NFILE_CREATE = 2040, NFILE_OPEN = 2041, NFILE_CLOSE = 2042, NFILE_ERASE = 2043,
                   NFILE_SEEK = 2044, NFILE_READ = 2045, NFILE_WRITE = 2046, NFILE_RENAME = 2047,
                   NFILE_LOCK = 2051;
constexpr uint16_t DONE = 3000;
constexpr int32_t STATUS_OK = 0, STATUS_NO_FILE = 1, STATUS_FAILED = 3, FILE_IO = 68;
constexpr uint32_t CHARACTER_MATRIX = 0x8000b;
// Five 32-bit words come before the characters of the matrix record built for LIST_FILES.
constexpr size_t MATRIX_HEADER = 20;
constexpr const char* COMPONENT_SUFFIX = ".aqf";
constexpr const char* LOCKED_TEXT = "File segment locked by another user";

}  // namespace

FrontEndFiles::FrontEndFiles(std::string folder_name, std::function<std::string(const std::string&)> to_apl)
    : folder(std::move(folder_name)), to_apl_(std::move(to_apl)) {}

// Closes the streams left open by WSFILE_OPEN; descriptors handed out by the NFILE requests are
// not in this map.
FrontEndFiles::~FrontEndFiles() {
    for (auto& [stream, fd] : streams_) ::close(fd);
}

// Accepts a name that begins with folder and has no "/.." in it. A refusal is noted in strays and
// sets errno to EACCES, so callers can treat it just like a failed system call.
bool FrontEndFiles::inside(const std::string& name) {
    if (name.rfind(folder, 0) == 0 && name.find("/..") == std::string::npos) return true;
    strays.push_back(name);
    errno = EACCES;
    return false;
}

// Answers one file request with a single DONE message and returns true. An item missing from the
// request makes at() throw, in which case the code is not added to served.
bool FrontEndFiles::serve(ProtocolClient& c, const Message& m) {
    auto text = [&](size_t i) { return m.items.at(i).as_string(); };
    auto number = [&](size_t i) { return m.items.at(i).as_int(); };
    // A -1 keeps the error number for the text request.
    auto kept = [&](int32_t result) {
        if (result == -1) last_error_ = errno;
        return result;
    };
    switch (m.code) {
    case WSFILE_OPEN: {
        std::string name = text(0);
        int fd = inside(name) ? ::open(name.c_str(), text(1) == "rb" ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
        if (fd < 0) {
            int32_t status = errno == ENOENT ? STATUS_NO_FILE : STATUS_FAILED;
            last_error_ = errno;
            c.send(DONE, {int_item(status), int_item(0)});
            break;
        }
        // Streams get their own numbers, separate from descriptors, so WSFILE_CLOSE must look them
        // up here. The number is stored before the reply increments it.
        streams_[next_stream_] = fd;
        c.send(DONE, {int_item(STATUS_OK), int_item(next_stream_++)});
        break;
    }
    case WSFILE_CLOSE: {
        auto it = streams_.find(number(0));
        int32_t status = it == streams_.end() || ::close(it->second) != 0 ? STATUS_FAILED : STATUS_OK;
        // The entry goes even if close reported an error, so the destructor does not close the
        // same descriptor number a second time.
        if (it != streams_.end()) streams_.erase(it);
        c.send(DONE, {int_item(status)});
        break;
    }
    case FILE_ERROR_TEXT:
        c.send(DONE, {string_item(std::strerror(last_error_))});
        break;
    case LIST_FILES: {
        std::string name = text(0);
        bool component_files = number(1) != 0;
        // An empty name gets this far only if folder is empty too, and then means the current
        // directory.
        DIR* d = inside(name) ? ::opendir(name.empty() ? "." : name.c_str()) : nullptr;
        if (!d) {
            last_error_ = errno;
            c.send(DONE, {int_item(FILE_IO), absent_item()});
            break;
        }
        std::vector<std::string> names;
        size_t longest = 0;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            if (component_files) {
                size_t suffix = std::strlen(COMPONENT_SUFFIX);
                // A name that is nothing but the suffix is skipped as well, since removing it
                // would leave an empty name. "data.aqf" is listed as "data".
                if (n.size() <= suffix || n.compare(n.size() - suffix, suffix, COMPONENT_SUFFIX) != 0) continue;
                n.resize(n.size() - suffix);
            }
            names.push_back(to_apl_(n));
            longest = std::max(longest, names.back().size());
        }
        ::closedir(d);
        // readdir gives no fixed order. Sorting after to_apl_ means the order follows the
        // translated bytes.
        std::sort(names.begin(), names.end());
        Bytes record;
        size_t cells = names.size() * longest;
        put32(record, 0);
        // Total length rounded up to a multiple of 4. Two names with a longest of 5 give 10 cells,
        // so (20+10+3) & ~3 = 32, the same length the resize after the rows arrives at.
        put32(record, uint32_t((MATRIX_HEADER + cells + 3) & ~size_t(3)));
        put32(record, CHARACTER_MATRIX);
        put32(record, uint32_t(names.size()));
        put32(record, uint32_t(longest));
        // The padding blank is translated like the names, so short rows are filled with a
        // character from the same set. Rows follow one another, each as long as the longest name.
        std::string blank = to_apl_(" ");
        for (const std::string& n : names)
            for (size_t i = 0; i < longest; ++i) record.push_back(uint8_t(i < n.size() ? n[i] : blank[0]));
        record.resize((record.size() + 3) & ~size_t(3));
        c.send(DONE, {int_item(STATUS_OK), array_item(record)});
        break;
    }
    case NFILE_CREATE: {
        std::string name = text(0);
        // The second item supplies the permission bits, which the process umask still reduces. An
        // existing file is emptied.
        int fd = inside(name) ? ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, mode_t(number(1))) : -1;
        c.send(DONE, {int_item(kept(fd))});
        break;
    }
    case NFILE_OPEN: {
        std::string name = text(0);
        // Only the low two bits choose the access: 0 reads, 1 writes, 2 and 3 do both. The file
        // must already exist, as no create flag is given.
        int access = (number(1) & 3) == 0 ? O_RDONLY : (number(1) & 3) == 1 ? O_WRONLY : O_RDWR;
        int fd = inside(name) ? ::open(name.c_str(), access) : -1;
        c.send(DONE, {int_item(kept(fd))});
        break;
    }
    case NFILE_CLOSE:
        c.send(DONE, {int_item(kept(::close(number(0))))});
        break;
    case NFILE_ERASE: {
        std::string name = text(0);
        c.send(DONE, {int_item(kept(inside(name) ? ::unlink(name.c_str()) : -1))});
        break;
    }
    case NFILE_SEEK: {
        // Joins the high and low halves of a 64-bit distance. The low half passes through uint32_t
        // because a negative one would otherwise sign-extend over the high half; halves of -1 and
        // -1 give a distance of -1.
        off_t distance = off_t(uint64_t(uint32_t(number(1))) << 32 | uint32_t(number(2)));
        int whence = number(3) == 1 ? SEEK_CUR : number(3) == 2 ? SEEK_END : SEEK_SET;
        off_t at = ::lseek(number(0), distance, whence);
        if (at < 0) {
            last_error_ = errno;
            c.send(DONE, {int_item(-1), int_item(-1)});
        } else {
            // The position goes back as high half, then low half: 4294967301 becomes 1 and 5. A
            // valid position has no negative high half, so the pair -1, -1 is free to mean
            // failure.
            c.send(DONE, {int_item(int32_t(uint64_t(at) >> 32)), int_item(int32_t(uint32_t(at)))});
        }
        break;
    }
    case NFILE_READ: {
        // A negative length is treated as 0. The buffer is later cut to what was actually read, so
        // near the end of the file the reply is shorter than asked, and after an error it is
        // empty.
        Bytes data(size_t(std::max(number(1), 0)));
        ssize_t n = ::read(number(0), data.data(), data.size());
        if (n < 0) last_error_ = errno;
        data.resize(size_t(std::max<ssize_t>(n, 0)));
        c.send(DONE, {int_item(int32_t(n)), bytes_item(data)});
        break;
    }
    case NFILE_WRITE: {
        const Item& data = m.items.at(2);
        // The count limits the write to the real bytes, since the decoded data includes padding:
        // three bytes sent arrive as eight, and only three reach the file.
        ssize_t n = ::write(number(0), data.data.data(), std::min<size_t>(data.count, data.data.size()));
        c.send(DONE, {int_item(kept(int32_t(n)))});
        break;
    }
    case NFILE_RENAME: {
        std::string from = text(0), to = text(1);
        // The check stops at the first refused name, so if both lie outside only the old name is
        // added to strays.
        bool both = inside(from) && inside(to);
        c.send(DONE, {int_item(kept(both ? std::rename(from.c_str(), to.c_str()) : -1))});
        break;
    }
    case NFILE_LOCK: {
        // Zeroing matters beyond tidiness: F_OFD_SETLK requires l_pid to be 0. Such locks belong
        // to the open file description, so two separate opens conflict even within one process.
        struct flock region {};
        int type = number(1);
        region.l_type = short(type == 0 ? F_UNLCK : type == 1 ? F_RDLCK : F_WRLCK);
        region.l_whence = SEEK_SET;
        // A start of -1 means the current position, found by a seek that moves nothing. A length
        // of -1 becomes 0, which fcntl takes as everything up to the end of the file, however far
        // it grows.
        region.l_start = number(3) == -1 ? ::lseek(number(0), 0, SEEK_CUR) : off_t(number(3));
        region.l_len = number(2) == -1 ? 0 : off_t(number(2));
        // One try: the tests that hold a file hold it in this process.
        if (::fcntl(number(0), F_OFD_SETLK, &region) == 0) c.send(DONE, {int_item(0), absent_item()});
        else c.send(DONE, {int_item(FILE_IO), string_item(LOCKED_TEXT)});
        break;
    }
    // Not a file request: nothing is sent and nothing recorded, so the caller still has to deal
    // with the message.
    default:
        return false;
    }
    served.push_back(m.code);
    return true;
}

}  // namespace protocol
