// The link's transport over a stream socket, and its messages.
#include "engine/server/link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/runtime/errors.h"
#include "common/array_record.h"

namespace {

constexpr const char* NO_BUFFER = "Cannot allocate a message buffer";
constexpr const char* PEER_CLOSED = "The front end closed the connection";
constexpr const char* RECEIVE_FAILED = "Cannot receive from the front end: ";
constexpr const char* SEND_FAILED = "Cannot send to the front end: ";
constexpr const char* POLL_FAILED = "Cannot poll the front end: ";
constexpr const char* ATTENTION_WITH_BODY = "Malformed message: an attention with a body";
constexpr const char* MESSAGE_TOO_LARGE = "Malformed message: larger than any message may be";
constexpr const char* NOT_AN_ATTENTION = "A message other than an attention arrived while the engine was busy";
constexpr const char* NO_MESSAGE = "An item was read before any message arrived";
constexpr const char* ITEM_MISSING = "A message lacks an item its code requires";
constexpr const char* ITEM_WRONG_KIND = "An item is not of the kind its code requires";
constexpr const char* ITEM_DOES_NOT_FIT = "An item does not fit in the send buffer";
constexpr const char* ITEM_KIND_UNKNOWN = "An item of unknown kind was put";
constexpr const char* NO_REPLY = "The front end returned no reply";
constexpr const char* ARRAY_NOT_WRITTEN = "An array could not be put into a message, code ";

constexpr uint32_t ABSENT_COUNT = 1;
constexpr uint32_t SINGLE = 1;

// The nothrow form gives null instead of throwing when memory is short, so each caller tests the
// result and picks its own answer: the constructor and the receive side fail the link, while
// size_send_buffer falls back to the default buffer. The bytes are not initialised.
std::unique_ptr<uint8_t[]> new_buffer(uint64_t bytes) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]); }

}  // namespace

// An empty REPLY_DONE header is written at once, so the send buffer holds a well-formed message
// even before the first begin_message.
FrontEndLink::FrontEndLink() {
    default_send_ = new_buffer(MESSAGE_BUFFER_BYTES);
    if (!default_send_) fail(NO_BUFFER);
    send_buffer = default_send_.get();
    send_capacity = MESSAGE_BUFFER_BYTES;
    begin_message_header(send_buffer, REPLY_DONE, ENGINE_WORD_SIZE);
}

FrontEndLink::~FrontEndLink() {
    // The link owns its socket and closes it here. Zero counts as no socket, which is what
    // bind_callback sets, so a link in callback mode closes nothing.
    if (socket > 0) {
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    }
    socket = -1;
}

// This leaves by throwing, and callers rely on that: checks such as those in item() go straight on
// to use the pointer or index they have just tested.
void FrontEndLink::fail(std::string reason) { throw LinkFailure{this, std::move(reason)}; }

// While serving_request is set, a bad item raises ERR_NONCE as an error of that one request;
// otherwise it fails the whole link. Both ways throw, so the getters need no return after it.
void FrontEndLink::item_fault(const char* reason) {
    if (serving_request) throw RequestError{ERR_NONCE};
    fail(reason);
}

// Makes room for a message of `size` bytes. The buffer may be replaced and its contents are not
// carried over, so this must come before any item is put. A size between the default and the
// present capacity keeps the large buffer; a size within the default gives it back, so
// begin_reply(0) after a large reply frees that memory.
void FrontEndLink::size_send_buffer(uint32_t size) {
    if (size > send_capacity) {
        large_send_.reset();
        send_buffer = default_send_.get();
        send_capacity = MESSAGE_BUFFER_BYTES;
        // When the larger buffer cannot be had, the default one set just above stays in use and
        // nothing is reported here. A message that outgrows it is stopped later, by the put that
        // finds no room.
        if (auto larger = new_buffer(size)) {
            large_send_ = std::move(larger);
            send_buffer = large_send_.get();
            send_capacity = size;
        }
    } else if (size <= MESSAGE_BUFFER_BYTES && large_send_) {
        large_send_.reset();
        send_buffer = default_send_.get();
        send_capacity = MESSAGE_BUFFER_BYTES;
    }
}

void FrontEndLink::begin_message(uint16_t code, uint32_t size) {
    size_send_buffer(size);
    begin_message_header(send_buffer, code, ENGINE_WORD_SIZE);
}

void FrontEndLink::begin_reply(uint32_t size) { begin_message(REPLY_DONE, size); }

// Appends one item to the message begun in the send buffer. A null value becomes an absent item
// whatever the kind, since it is tested before the kind is looked at. `value` must point to data
// of the given kind: four or eight bytes for the numbers, a zero-terminated text, or an array
// block.
void FrontEndLink::put_item(uint32_t kind, const void* value) {
    bool done = false;
    if (!value) {
        done = commit_item(send_buffer, send_capacity, ITEM_ABSENT, ABSENT_COUNT, 0);
    } else {
        switch (kind) {
        case ITEM_INT32:
        case ITEM_OFFSET: {
            // The word is copied out because `value` need not be aligned, and then stored low byte
            // first, so the message has the same bytes on a host of either byte order.
            uint32_t word;
            std::memcpy(&word, value, sizeof word);
            uint8_t data[sizeof word];
            store_le32(data, word);
            done = append_item(send_buffer, send_capacity, kind, SINGLE, data, sizeof data);
            break;
        }
        case ITEM_FLOAT64:
        case ITEM_INT64: {
            uint64_t word;
            std::memcpy(&word, value, sizeof word);
            uint8_t data[sizeof word];
            store_le64(data, word);
            done = append_item(send_buffer, send_capacity, kind, SINGLE, data, sizeof data);
            break;
        }
        case ITEM_STRING: {
            const char* text = static_cast<const char*>(value);
            done = append_item(send_buffer, send_capacity, kind, SINGLE, text, std::strlen(text) + 1);
            break;
        }
        case ITEM_ARRAY: {
            // The block is only read: the record goes into the send buffer.
            uint8_t* block = const_cast<uint8_t*>(static_cast<const uint8_t*>(value));
            // The record is built where the next item's data will lie, which saves a second copy.
            // It becomes part of the message only when commit_item is called, with the length the
            // record itself states; a failed conversion throws before that.
            uint8_t* record = next_item_data(send_buffer);
            if (int rc = array_to_record(block, record, next_item_room(send_buffer, send_capacity)))
                fail(ARRAY_NOT_WRITTEN + std::to_string(rc));
            done = commit_item(send_buffer, send_capacity, kind, SINGLE, load_le32(record + RECORD_TOTAL));
            break;
        }
        default:
            fail(ITEM_KIND_UNKNOWN);
        }
    }
    if (!done) fail(ITEM_DOES_NOT_FIT);
}

// For an array already in record form. The record's own total field gives the number of bytes
// copied, so it must be right and that many bytes must be readable.
void FrontEndLink::put_record(const uint8_t* record) {
    uint32_t length = load_le32(record + RECORD_TOTAL);
    if (!append_item(send_buffer, send_capacity, ITEM_ARRAY, SINGLE, record, length)) fail(ITEM_DOES_NOT_FIT);
}

// With null data the item is absent but still carries `length` as its count, so the receiver can
// learn the size even though no bytes follow.
void FrontEndLink::put_bytes(const void* data, uint32_t length) {
    bool done = data ? append_item(send_buffer, send_capacity, ITEM_BYTES, length, data, length)
                     : commit_item(send_buffer, send_capacity, ITEM_ABSENT, length, 0);
    if (!done) fail(ITEM_DOES_NOT_FIT);
}

void FrontEndLink::write_all(const uint8_t* from, uint64_t bytes) {
    while (bytes > 0) {
        // A send may take only part of the bytes: if 10 of 25 go, the next turn offers the
        // remaining 15. MSG_NOSIGNAL turns a write to a closed peer into an error return; without
        // it SIGPIPE would by default end the process.
        ssize_t n = ::send(socket, from, bytes, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(SEND_FAILED + std::string(std::strerror(errno)));
        }
        from += n;
        bytes -= uint64_t(n);
    }
}

// Loops until the full count has come, since a stream delivers in pieces of any size. A count of
// zero returns without calling recv, so a message with no body is not mistaken for a closed
// connection, which recv also reports as 0.
void FrontEndLink::read_exactly(uint8_t* into, uint64_t bytes) {
    while (bytes > 0) {
        ssize_t n = ::recv(socket, into, bytes, 0);
        if (n == 0) fail(PEER_CLOSED);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(RECEIVE_FAILED + std::string(std::strerror(errno)));
        }
        into += n;
        bytes -= uint64_t(n);
    }
}

uint64_t FrontEndLink::send_message() {
    uint64_t total = message_total(send_buffer);
    write_all(send_buffer, total);
    return total;
}

// Sends the message in the send buffer and returns with the front end's answer as the current
// received message, ready for the item getters. Items of the message received before must not be
// used after this.
void FrontEndLink::send_and_wait() {
    if (in_callback_mode()) {
        uint8_t* reply = callback(callback_context, send_buffer);
        if (!reply) fail(NO_REPLY);
        take_message(reply);
        return;
    }
    send_message();
    receive_message();
}

// In callback mode nothing is sent: the reply stays in the send buffer, and serve_session_request
// returns that pointer to the caller.
void FrontEndLink::send_reply() {
    if (!in_callback_mode()) send_message();
}

void FrontEndLink::bind_callback(LinkCallback entry, void* context) {
    socket = 0;
    callback = entry;
    callback_context = context;
}

// Makes a message handed over by function call the current one, without copying it; the memory
// stays the front end's and must last while items are read. The check comes first, so a malformed
// message leaves the previous one in place.
void FrontEndLink::take_message(uint8_t* message) {
    if (const char* fault = check_message_items(message, message_total(message))) fail(fault);
    serving_request = false;
    receive_buffer = message;
    receive_capacity = uint32_t(message_total(message));
    peer_level = message[HEADER_LEVEL];
}

// The status travels in the header's value field, not in an item. The header is written over
// whatever message was being built in the send buffer.
void FrontEndLink::send_error_reply(uint32_t status) {
    MessageHeader h;
    h.code = REPLY_VALUE;
    h.word_size = ENGINE_WORD_SIZE;
    h.level = PROTOCOL_LEVEL;
    h.capabilities = LINK_CAPABILITIES;
    h.value = status;
    write_message_header(send_buffer, h);
    send_reply();
}

// The header is brought to the order read_message_header expects before any field, above all the
// body length, is used.
void FrontEndLink::read_header(uint8_t* into) {
    read_exactly(into, MESSAGE_HEADER_BYTES);
    if (into[HEADER_BYTE_ORDER] != 0) swap_header_byte_order(into);
}

// Reads the next message that is not a bare attention and makes it current. The buffers are
// reused, so pointers into the previous message end here. serving_request is cleared, so item
// faults fail the link until it is set again.
void FrontEndLink::receive_message() {
    if (!default_receive_) {
        default_receive_ = new_buffer(MESSAGE_BUFFER_BYTES);
        if (!default_receive_) fail(NO_BUFFER);
    }
    serving_request = false;
    large_receive_.reset();
    receive_buffer = default_receive_.get();
    receive_capacity = MESSAGE_BUFFER_BYTES;

    // Attentions that come ahead of a message are skipped; their bit goes
    // with the message.
    bool attention = false;
    MessageHeader h;
    for (;;) {
        read_header(receive_buffer);
        h = read_message_header(receive_buffer);
        if (h.flags & FLAG_ATTENTION) attention = true;
        if (h.code != REQ_ATTENTION) break;
        if (h.body_length != 0) fail(ATTENTION_WITH_BODY);
    }
    // The sum is made in 64 bits: a body length near the 32-bit maximum would otherwise wrap to a
    // small total and pass the limit below.
    uint64_t total = MESSAGE_HEADER_BYTES + uint64_t(h.body_length);
    if (total > MESSAGE_SIZE_LIMIT) fail(MESSAGE_TOO_LARGE);
    if (total > receive_capacity) {
        large_receive_ = new_buffer(total);
        if (!large_receive_) fail(NO_BUFFER);
        // The header has already been taken off the socket, so it is copied across to stand in
        // front of the body in the larger buffer.
        std::memcpy(large_receive_.get(), receive_buffer, MESSAGE_HEADER_BYTES);
        receive_buffer = large_receive_.get();
        receive_capacity = uint32_t(total);
    }
    read_exactly(receive_buffer + MESSAGE_HEADER_BYTES, h.body_length);
    // Each header read overwrites the one before, so the bit was kept aside; it is put into the
    // final header, where reply_attention_set looks for it.
    if (attention) receive_buffer[HEADER_FLAGS] |= FLAG_ATTENTION;
    peer_level = receive_buffer[HEADER_LEVEL];
    if (const char* fault = check_message_items(receive_buffer, total)) fail(fault);
}

uint8_t* FrontEndLink::next_message() {
    if (!in_callback_mode()) receive_message();
    return receive_buffer;
}

// Items are numbered from 0. The result points into the receive buffer and holds only until the
// next message. Having no message at all fails the link even while a request is served.
MessageItem FrontEndLink::item(unsigned n) {
    if (!receive_buffer) fail(NO_MESSAGE);
    if (n >= read_message_header(receive_buffer).item_count) item_fault(ITEM_MISSING);
    return message_item(receive_buffer, n);
}

unsigned FrontEndLink::item_count() {
    if (!receive_buffer) fail(NO_MESSAGE);
    return read_message_header(receive_buffer).item_count;
}

// An absent item counts as the wrong kind here, unlike in get_string_item and get_record_item,
// which answer null for it.
int32_t FrontEndLink::get_int_item(unsigned n) {
    MessageItem it = item(n);
    if (it.kind != ITEM_INT32 && it.kind != ITEM_OFFSET) item_fault(ITEM_WRONG_KIND);
    return int32_t(load_le32(it.data));
}

double FrontEndLink::get_float_item() {
    MessageItem it = item(0);
    if (it.kind != ITEM_FLOAT64) item_fault(ITEM_WRONG_KIND);
    return std::bit_cast<double>(load_le64(it.data));
}

const char* FrontEndLink::get_string_item(unsigned n) {
    MessageItem it = item(n);
    if (it.kind == ITEM_ABSENT) return nullptr;
    if (it.kind != ITEM_STRING) item_fault(ITEM_WRONG_KIND);
    return reinterpret_cast<const char*>(it.data);
}

uint8_t* FrontEndLink::get_record_item() {
    MessageItem it = item(1);
    if (it.kind == ITEM_ABSENT) return nullptr;
    if (it.kind != ITEM_ARRAY) item_fault(ITEM_WRONG_KIND);
    return it.data;
}

// An absent array is an ordinary outcome, answered as ERR_VALUE; an item of another kind throws.
// Otherwise the conversion's own code is returned, with the item's size and `room` passed as its
// bounds.
int FrontEndLink::record_item_to_array(uint8_t* destination, uint64_t room) {
    MessageItem it = item(1);
    if (it.kind == ITEM_ABSENT) return ERR_VALUE;
    if (it.kind != ITEM_ARRAY) item_fault(ITEM_WRONG_KIND);
    return record_to_array(it.data, it.data_bytes, destination, room);
}

bool FrontEndLink::reply_attention_set() const {
    return receive_buffer && (receive_buffer[HEADER_FLAGS] & FLAG_ATTENTION);
}

// The attention header is read aside, so that the message being served
// stays whole.  Only a bare attention may come while the engine is busy: a
// message with a body would be cut in two.
bool FrontEndLink::link_poll_attention() {
    // The exchange reads and clears the flag in one step, so an attention set from another thread
    // is reported once, and several set between two polls count as one.
    if (in_callback_mode()) return attention_flag.exchange(false);
    pollfd readable{socket, POLLIN, 0};
    // The zero timeout keeps the poll from waiting. A closed connection also makes the socket
    // readable, and then read_header fails the link. A poll cut short by a signal answers no
    // attention; one that is waiting is found at the next poll.
    int ready = ::poll(&readable, 1, 0);
    if (ready == 0) return false;
    if (ready < 0) {
        if (errno == EINTR) return false;
        fail(POLL_FAILED + std::string(std::strerror(errno)));
    }
    uint8_t header[MESSAGE_HEADER_BYTES];
    read_header(header);
    MessageHeader h = read_message_header(header);
    if (h.code != REQ_ATTENTION || h.body_length != 0) fail(NOT_AN_ATTENTION);
    return true;
}
