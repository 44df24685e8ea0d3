// The engine's end of a task's link to its front end: a connected socket,
// a send and a receive buffer, and the messages built and read in them.
// In callback mode (socket 0, the interpreter running inside the front
// end's process) no socket is used: an engine request is handed to the
// front end's callback, which returns the reply, and a reply stays in the
// send buffer for the host to take.
//
// Invariants:
// - The link is used by the task process's main thread only.
// - A received message is read in place and stays valid until the next
//   message is received; it has passed check_message_items (so its items
//   lie inside it) before anyone reads it.
// - A buffer larger than MESSAGE_BUFFER_BYTES lives for one message only:
//   it is freed when the next message is begun (send) or received.
// - Every fault (a socket error, a closed connection, a malformed message,
//   an item that does not fit or is not of the kind asked for) is thrown as
//   a LinkFailure; the link is then unusable and the task process ends.
//   The one exception is a request of the front end that lacks an item its
//   code requires or has one of another kind: the message itself was read
//   whole, so the link is sound, and while serving_request is set such an
//   item is thrown as a RequestError (NONCE ERROR) that answers the request
//   and lets the session go on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/error_codes.h"
#include "common/message_format.h"

class FrontEndLink;

// The front end's entry for engine requests in callback mode: it takes the
// request in the send buffer and returns the reply.
using LinkCallback = uint8_t* (*)(void* context, uint8_t* message);

struct LinkFailure {
    FrontEndLink* link;
    std::string reason;
};

class FrontEndLink {
public:
    FrontEndLink();
    virtual ~FrontEndLink();
    FrontEndLink(const FrontEndLink&) = delete;
    FrontEndLink& operator=(const FrontEndLink&) = delete;

    // Building and sending.  `size` is the caller's estimate of the whole
    // message; 0 asks for the default buffer.
    void begin_message(uint16_t code, uint32_t size);
    void begin_reply(uint32_t size);
    void size_send_buffer(uint32_t size);
    // Appends one item of kind 0-4 or 7; `value` points to the int32,
    // double, NUL-terminated string, engine array block, offset or int64.
    // A null value appends an absent item.
    void put_item(uint32_t kind, const void* value);
    // Appends `length` bytes as a byte block; null data appends an absent
    // item whose count is the length.
    void put_bytes(const void* data, uint32_t length);
    // Appends an array record, already in its link form, as an array item.
    void put_record(const uint8_t* record);
    uint64_t send_message();
    void send_and_wait();
    void send_reply();
    // Sends the reply begun as 3001 with the value `status` (NONCE ERROR
    // unless given) and no items.
    void send_error_reply(uint32_t status = ERR_NONCE);

    // Receiving.
    void receive_message();
    uint8_t* next_message();
    int32_t get_int_item(unsigned n);
    // The number of items of the message received.
    unsigned item_count();
    double get_float_item();
    const char* get_string_item(unsigned n);
    uint8_t* get_record_item();
    // Converts the array record of item 1 into an engine block at
    // `destination`; ERR_VALUE when the item is absent.
    int record_item_to_array(uint8_t* destination, uint64_t room);
    bool reply_attention_set() const;
    // True when an attention has arrived, without waiting.
    bool link_poll_attention();

    // Callback mode: requests go to `callback`; `message` is taken as the
    // current received message, as if it had been read from a socket.
    void bind_callback(LinkCallback callback, void* context);
    bool in_callback_mode() const { return socket == 0; }
    void take_message(uint8_t* message);
    // Set by the host's thread; consumed by link_poll_attention.
    void set_attention_flag() { attention_flag.store(true); }

    uint8_t* receive_buffer = nullptr;
    uint8_t* send_buffer = nullptr;
    uint32_t receive_capacity = 0;
    uint32_t send_capacity = 0;
    int socket = -1;
    LinkCallback callback = nullptr;
    void* callback_context = nullptr;
    std::atomic<bool> attention_flag{false};
    uint32_t peer_level = 0;
    // Set while the message received is a request being served; receiving
    // any message (a reply to the engine's own request) clears it.
    bool serving_request = false;

private:
    // A missing item or one of the wrong kind: see serving_request.
    [[noreturn]] void item_fault(const char* reason);
    [[noreturn]] void fail(std::string reason);
    void read_exactly(uint8_t* into, uint64_t bytes);
    void write_all(const uint8_t* from, uint64_t bytes);
    // Reads a header into `into`, in this machine's order.
    void read_header(uint8_t* into);
    MessageItem item(unsigned n);

    std::unique_ptr<uint8_t[]> default_receive_;
    std::unique_ptr<uint8_t[]> default_send_;
    std::unique_ptr<uint8_t[]> large_receive_;
    std::unique_ptr<uint8_t[]> large_send_;
};
