// A test client of the engine's message protocol: the front end's side of a
// task's link, over a connected stream socket.
//
// It encodes and decodes messages by itself, byte by byte, without the
// engine's codec, so that tests through it check the bytes on the wire
// rather than the codec against itself.  Every wait is bounded: a reply
// that does not come in time is an error, never a hang.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace protocol {

using Bytes = std::vector<uint8_t>;

struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One item: its kind, its count and its data as it stands in the message
// (padding included for received items).
struct Item {
    uint32_t kind = 0;
    uint32_t count = 1;
    Bytes data;

    int32_t as_int() const;
    int64_t as_int64() const;
    double as_float() const;
    std::string as_string() const;  // up to the NUL
};

Item int_item(int32_t v);
Item offset_item(uint32_t v);
Item int64_item(int64_t v);
Item float_item(double v);
Item string_item(const std::string& s);
Item bytes_item(const Bytes& bytes);
Item absent_item(uint32_t count = 1);
Item array_item(const Bytes& record);

struct Message {
    uint32_t body_length = 0;
    uint8_t byte_order = 0;
    uint8_t word_size = 0;
    uint8_t level = 0;
    uint8_t flags = 0;
    uint16_t code = 0;
    uint16_t item_count = 0;
    uint32_t value = 0;
    // The sender's capabilities (a word of the header's reserved bytes).
    uint32_t capabilities = 0;
    std::vector<Item> items;
};

// A little-endian message as the front end sends it: word size 4, level 3.
Bytes encode_message(uint16_t code, const std::vector<Item>& items, uint8_t flags = 0);
// The same message as a big-endian sender writes it: byte-order flag set,
// header fields, item headers and the data of kinds 0, 1, 4 and 7 reversed.
// Array records are left as they were built.
Bytes to_big_endian(const Bytes& message);
// A bare attention header (code 1036, attention bit set unless `flags` says
// otherwise).
Bytes attention_header(uint8_t flags = 1);

// Decodes a whole little-endian message.
Message decode_message(const Bytes& bytes);

// A loopback port that nothing listens on just now.
uint16_t free_port();

// The exit status of child process `pid` once it ends within `wait_ms`;
// otherwise it is killed and the answer is -1 (also for a signal).
int wait_or_kill(pid_t pid, int wait_ms);

// The pipe on which a listener started with "-portfile" and `path()`
// reports the port it listens on (it chooses one with "-port 0").  The
// child that runs the listener calls `keep_in_child` before its exec; the
// parent then reads the port.
class PortPipe {
public:
    PortPipe();
    ~PortPipe();
    PortPipe(const PortPipe&) = delete;
    PortPipe& operator=(const PortPipe&) = delete;

    std::string path() const;
    // Async-signal-safe: lets the write end pass the exec.
    void keep_in_child() const;
    // The port reported, once the listener listens; 0 when it reports none
    // within `wait_ms` (it failed, or ended).
    uint16_t port(int wait_ms);

private:
    int read_end_ = -1;
    int write_end_ = -1;
};

class ProtocolClient {
public:
    // Takes over a connected socket.
    explicit ProtocolClient(int socket);
    ~ProtocolClient();
    ProtocolClient(ProtocolClient&& other) noexcept;
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    // Connects to a listener on this machine, reads its six-character
    // greeting and answers "LOG", or `answer` when one is given.
    static ProtocolClient log_on(uint16_t port, const std::string& answer = "");

    void send_bytes(const Bytes& bytes);
    void send(uint16_t code, const std::vector<Item>& items, uint8_t flags = 0);
    void send_attention();
    // The next message: a reply or an engine request.
    Message receive();
    Message request(uint16_t code, const std::vector<Item>& items = {});
    // True when the peer closes (or resets) the connection within the
    // time, without sending anything more.
    bool closed_by_peer(int timeout_ms);
    void close();

    std::string greeting;
    int timeout_ms = 10000;

private:
    void read_exactly(uint8_t* into, size_t bytes);

    int socket_ = -1;
};

// The front end's file services for an engine whose front end is on
// another machine: the requests for files, streams and listings (2025,
// 2029, 2038, 2039, 2040-2047, 2051) served with real files, descriptors
// and open-file-description locks, every name lying in a folder of the
// test's own.
class FrontEndFiles {
public:
    // `to_apl` turns a listed name (host text) into the APL code a listing
    // carries.
    FrontEndFiles(std::string folder, std::function<std::string(const std::string&)> to_apl);
    ~FrontEndFiles();
    FrontEndFiles(const FrontEndFiles&) = delete;
    FrontEndFiles& operator=(const FrontEndFiles&) = delete;

    // Answers `m` when it is one of the file requests; false otherwise.
    bool serve(ProtocolClient& c, const Message& m);

    const std::string folder;
    // The codes served, in order.
    std::vector<uint16_t> served;
    // Names that lay outside the folder (never served).
    std::vector<std::string> strays;

private:
    bool inside(const std::string& name);
    std::function<std::string(const std::string&)> to_apl_;
    std::map<int32_t, int> streams_;
    int32_t next_stream_ = 1;
    int last_error_ = 0;
};

}  // namespace protocol
