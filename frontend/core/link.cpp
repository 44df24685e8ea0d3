// The front end's end of a task's message link: connecting to an engine,
// building and sending messages, receiving and checking them, the reply
// operations of the dispatcher, and attention.
#include "frontend/core/link.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "common/log_on.h"
#include "platform/config_store.h"
#include "platform/logon_secret.h"
#include "platform/socket_owner.h"

namespace kovawin {

namespace {

bool in_range(uint16_t code, uint16_t first, uint16_t last) { return code >= first && code <= last; }

// A header alone: word size, level and code of this side.
void begin_header(uint8_t* header, uint16_t code) { begin_message_header(header, code, FRONT_END_WORD_SIZE); }

}  // namespace

EngineLink::EngineLink() : default_send_(MESSAGE_BUFFER_BYTES) {
    send_ = default_send_.data();
    send_capacity_ = MESSAGE_BUFFER_BYTES;
}

EngineLink::~EngineLink() {
    if (socket_ > 0) {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
    }
    socket_ = -1;
}

void EngineLink::Close() {
    std::lock_guard guard(send_mutex_);
    if (socket_ <= 0) return;
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    socket_ = -1;
}

void EngineLink::Fail() { throw LinkFailure(*this); }

void EngineLink::TakeDefaultReceiveBuffer() {
    if (default_receive_.empty()) default_receive_.resize(MESSAGE_BUFFER_BYTES);
    large_receive_ = {};
    receive_ = default_receive_.data();
    receive_capacity_ = MESSAGE_BUFFER_BYTES;
}

void EngineLink::TakeDefaultSendBuffer() {
    large_send_.reset();
    send_ = default_send_.data();
    send_capacity_ = MESSAGE_BUFFER_BYTES;
}

void EngineLink::SleepBeforeRetry(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Resolves the host afresh for every attempt's new socket: a socket whose
// connect failed cannot be used again.
void EngineLink::ConnectEngine(const char* host, int port) {
    if (default_receive_.empty()) TakeDefaultReceiveBuffer();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(host, service.c_str(), &hints, &found) != 0 || !found) Fail();
    sockaddr_storage address{};
    socklen_t address_length = found->ai_addrlen;
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);

    for (int attempt = 1;; ++attempt) {
        connect_attempts_ = attempt;
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) Fail();
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), address_length) == 0) {
            // Requests are small and each waits for its reply: send at once.
            int on = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            socket_ = s;
            break;
        }
        ::close(s);
        if (attempt == CONNECT_ATTEMPTS) Fail();
        retry_wait_(CONNECT_RETRY_MS);
    }

    // The greeting's value (the number of live tasks) is not used.
    WaitReadable(GREETING_WAIT_MS);
    char greeting[LOG_ON_GREETING_LENGTH];
    ssize_t got;
    do got = ::recv(socket_, greeting, sizeof greeting, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0) Fail();
    LogOn();
}

// With the user's log-on secret the engine proves first that it holds it
// too, and only then does the front end prove it: whatever answers on the
// port learns nothing of the secret, and one that cannot prove it is a
// link failure.  Without a secret there is nothing to prove: "LOG".
void EngineLink::LogOn() {
    std::lock_guard guard(send_mutex_);
    std::string secret;
    if (read_logon_secret(prefs_path(LOGON_SECRET_FILE), secret) != SecretStatus::Ready) {
        SendAll(reinterpret_cast<const uint8_t*>(LOG_ON_ANSWER), LOG_ON_ANSWER_LENGTH);
        return;
    }
    std::string challenge = make_logon_challenge();
    if (challenge.empty()) Fail();
    std::string answer = LOG_ON_WITH_SECRET + challenge;
    SendAll(reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    std::string reply(LOG_ON_PROOF_LENGTH + LOG_ON_CHALLENGE_LENGTH, '\0');
    for (size_t at = 0; at < reply.size();) {
        WaitReadable(GREETING_WAIT_MS);
        ssize_t n = ::recv(socket_, reply.data() + at, reply.size() - at, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail();
        at += size_t(n);
    }
    std::string_view proof = std::string_view(reply).substr(0, LOG_ON_PROOF_LENGTH);
    std::string_view engine_challenge = std::string_view(reply).substr(LOG_ON_PROOF_LENGTH);
    if (!is_logon_challenge(engine_challenge) ||
        !same_logon_secret(proof, listener_logon_proof(secret, challenge, engine_challenge))) {
        // An engine that cannot prove the secret is left at once.
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        socket_ = -1;
        Fail();
    }
    std::string own_proof = client_logon_proof(secret, engine_challenge, challenge);
    SendAll(reinterpret_cast<const uint8_t*>(own_proof.data()), own_proof.size());
}

bool EngineLink::PeerIsOwnUser() const {
    if (socket_ <= 0) return false;
    std::optional<uid_t> owner = local_peer_owner(socket_);
    return owner && *owner == ::geteuid();
}

void EngineLink::BindInProcess(ExecuteEntry execute, AttentionEntry attention, uint32_t task_handle) {
    execute_ = execute;
    attention_ = attention;
    task_handle_ = task_handle;
    socket_ = 0;
}

void EngineLink::WaitReadable(int timeout_ms) {
    pollfd p{socket_, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    if (r <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) Fail();
}

void EngineLink::SendAll(const uint8_t* bytes, uint64_t length) {
    while (length > 0) {
        ssize_t sent = ::send(socket_, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) Fail();
        bytes += sent;
        length -= uint64_t(sent);
    }
}

// The socket blocks: a read waits for its bytes without a poll before it,
// which would cost every message of a long output a second system call.
void EngineLink::ReadAll(uint8_t* into, uint64_t length) {
    while (length > 0) {
        ssize_t got = ::recv(socket_, into, length, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) Fail();
        into += got;
        length -= uint64_t(got);
    }
}

void EngineLink::SizeSendBuffer(uint32_t size) {
    if (size > send_capacity_) {
        try {
            // Every byte sent is written first: a large buffer is not zeroed.
            large_send_ = std::make_unique_for_overwrite<uint8_t[]>(size);
            send_ = large_send_.get();
            send_capacity_ = size;
        } catch (const std::bad_alloc&) {
            TakeDefaultSendBuffer();
        }
    } else if (size <= MESSAGE_BUFFER_BYTES && send_ != default_send_.data()) {
        TakeDefaultSendBuffer();
    }
}

void EngineLink::BeginRequest(uint16_t code, uint32_t size) {
    lock_.acquire();
    std::lock_guard guard(send_mutex_);
    SizeSendBuffer(size);
    begin_header(send_, code);
}

void EngineLink::PutItem(uint32_t kind, const void* value) {
    if (!value) {
        if (!append_item(send_, send_capacity_, ITEM_ABSENT, 1, nullptr, 0)) Fail();
        return;
    }
    uint64_t bytes;
    switch (kind) {
        case ITEM_INT32:
        case ITEM_OFFSET: bytes = 4; break;
        case ITEM_FLOAT64:
        case ITEM_INT64: bytes = 8; break;
        case ITEM_STRING: bytes = std::strlen(static_cast<const char*>(value)) + 1; break;
        case ITEM_ARRAY: bytes = load_le32(static_cast<const uint8_t*>(value) + RECORD_TOTAL); break;
        default: Fail();
    }
    if (!append_item(send_, send_capacity_, kind, 1, value, bytes)) Fail();
}

void EngineLink::PutBytes(const void* data, uint32_t n) {
    bool fits = data ? append_item(send_, send_capacity_, ITEM_BYTES, n, data, n)
                     : append_item(send_, send_capacity_, ITEM_ABSENT, n, nullptr, 0);
    if (!fits) Fail();
}

void EngineLink::SendMessage() {
    std::lock_guard guard(send_mutex_);
    SendAll(send_, message_total(send_));
}

// Bare attention headers ahead of the message are skipped; their attention
// is carried onto the message delivered.
void EngineLink::ReceiveMessage() {
    if (default_receive_.empty() || receive_ != default_receive_.data()) TakeDefaultReceiveBuffer();
    bool attention = false;
    MessageHeader header;
    do {
        ReadAll(receive_, MESSAGE_HEADER_BYTES);
        if (receive_[HEADER_BYTE_ORDER] != 0) swap_header_byte_order(receive_);
        header = read_message_header(receive_);
        if (header.flags & FLAG_ATTENTION) attention = true;
    } while (header.code == REQ_ATTENTION);

    uint64_t total = MESSAGE_HEADER_BYTES + uint64_t(header.body_length);
    if (total > MESSAGE_SIZE_LIMIT) Fail();
    if (total > receive_capacity_) {
        try {
            large_receive_.resize(total);
        } catch (const std::bad_alloc&) {
            Fail();
        }
        std::memcpy(large_receive_.data(), receive_, MESSAGE_HEADER_BYTES);
        receive_ = large_receive_.data();
        receive_capacity_ = uint32_t(total);
    }
    ReadAll(receive_ + MESSAGE_HEADER_BYTES, total - MESSAGE_HEADER_BYTES);
    if (attention) receive_[HEADER_FLAGS] |= FLAG_ATTENTION;
    NotePeer(receive_);
    if (check_message_items(receive_, total)) Fail();
}

void EngineLink::Transact() {
    if (IsInProcess()) {
        uint8_t* reply = execute_(task_handle_, send_);
        if (!reply || check_message_items(reply, message_total(reply))) Fail();
        receive_ = reply;
        return;
    }
    SendMessage();
    ReceiveMessage();
}

void EngineLink::Unlock() { lock_.release(); }

LinkRequest::LinkRequest(EngineLink& link, uint16_t code, bool when_supported, uint32_t size)
    : link_(link), failures_(std::uncaught_exceptions()), begun_(!when_supported || link.PeerSupports(code)) {
    if (begun_) link.BeginRequest(code, size);
}

LinkRequest::~LinkRequest() {
    if (!begun_) return;
    if (std::uncaught_exceptions() > failures_) link_.Close();
    link_.Unlock();
}

bool EngineLink::ReplyRefused() const { return RefusalCode() != 0; }

uint32_t EngineLink::RefusalCode() const {
    MessageHeader header = read_message_header(receive_);
    return header.code == REPLY_VALUE ? header.value : 0;
}

MessageItem EngineLink::Item(unsigned n, uint32_t kind, uint32_t other_kind) {
    if (n >= read_message_header(receive_).item_count) Fail();
    MessageItem item = message_item(receive_, n);
    if (item.kind != kind && item.kind != other_kind) Fail();
    return item;
}

int32_t EngineLink::GetInt(unsigned n) { return int32_t(load_le32(Item(n, ITEM_INT32, ITEM_OFFSET).data)); }

uint32_t EngineLink::GetHandle(unsigned n) { return load_le32(Item(n, ITEM_INT32, ITEM_OFFSET).data); }

int64_t EngineLink::GetInt64(unsigned n) { return int64_t(load_le64(Item(n, ITEM_INT64, ITEM_INT64).data)); }

double EngineLink::GetFloat(unsigned n) {
    uint64_t bits = load_le64(Item(n, ITEM_FLOAT64, ITEM_FLOAT64).data);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const char* EngineLink::GetString(unsigned n) {
    MessageItem item = Item(n, ITEM_STRING, ITEM_ABSENT);
    return item.kind == ITEM_ABSENT ? nullptr : reinterpret_cast<const char*>(item.data);
}

const uint8_t* EngineLink::GetBytes(unsigned n, uint32_t& length) {
    MessageItem item = Item(n, ITEM_BYTES, ITEM_ABSENT);
    length = item.kind == ITEM_ABSENT ? 0 : item.count;
    return item.kind == ITEM_ABSENT ? nullptr : item.data;
}

uint8_t* EngineLink::GetArray(unsigned n) {
    MessageItem item = Item(n, ITEM_ARRAY, ITEM_ABSENT);
    return item.kind == ITEM_ABSENT ? nullptr : item.data;
}

uint8_t* EngineLink::LockAndReceive() {
    lock_.acquire();
    reply_holds_lock_ = true;
    if (!IsInProcess()) ReceiveMessage();
    return receive_;
}

void EngineLink::TakeInProcessMessage(uint8_t* message) {
    if (check_message_items(message, message_total(message))) Fail();
    receive_ = message;
    NotePeer(message);
}

// The level and capabilities of the peer, from its last message.
void EngineLink::NotePeer(const uint8_t* message) {
    MessageHeader header = read_message_header(message);
    peer_level_ = header.level;
    peer_capabilities_ = header.capabilities;
}

void EngineLink::BeginReply(uint32_t size) {
    std::lock_guard guard(send_mutex_);
    SizeSendBuffer(size);
    begin_header(send_, REPLY_DONE);
    reply_open_ = true;
}

// The n items ahead of the reserved one are taken to be 24 bytes each, as
// the handler appends them afterwards.
uint8_t* EngineLink::ReserveItem(unsigned n, uint32_t& room) {
    uint64_t at = MESSAGE_HEADER_BYTES + uint64_t(MIN_ITEM_BYTES) * n;
    if (at + MIN_ITEM_BYTES > send_capacity_) Fail();
    uint8_t* item = send_ + at;
    std::memset(item, 0, MIN_ITEM_BYTES);
    store_le32(item + ITEM_KIND_POS, ITEM_ABSENT);
    store_le32(item + ITEM_SIZE_POS, MIN_ITEM_BYTES);
    store_le32(item + ITEM_COUNT_POS, 1);
    room = uint32_t(send_capacity_ - at - MIN_ITEM_BYTES);
    return item + ITEM_HEADER_BYTES;
}

void EngineLink::CommitInPlace(uint32_t kind, uint32_t count, uint64_t data_bytes) {
    if (!commit_item(send_, send_capacity_, kind, count, data_bytes)) Fail();
}

void EngineLink::CommitItem(uint32_t kind) {
    uint8_t* data = next_item_data(send_);
    uint64_t room = next_item_room(send_, send_capacity_);
    uint64_t bytes;
    if (kind == ITEM_STRING) {
        const void* end = std::memchr(data, 0, room);
        if (!end) Fail();
        bytes = uint64_t(static_cast<const uint8_t*>(end) - data) + 1;
    } else if (kind == ITEM_ARRAY) {
        if (room < RECORD_HEADER_BYTES) Fail();
        bytes = load_le32(data + RECORD_TOTAL);
    } else {
        Fail();
    }
    CommitInPlace(kind, 1, bytes);
}

void EngineLink::CommitBytes(uint32_t n) { CommitInPlace(ITEM_BYTES, n, n); }

void EngineLink::SendReply() {
    std::lock_guard guard(send_mutex_);
    if (!IsInProcess()) SendAll(send_, message_total(send_));
    reply_open_ = false;
}

void EngineLink::SendValueReply(uint32_t value) {
    {
        std::lock_guard guard(send_mutex_);
        store_le16(send_ + HEADER_CODE, REPLY_VALUE);
        store_le32(send_ + HEADER_VALUE, value);
    }
    SendReply();
}

// The reply is left as it was sent: in-process the library reads it after
// the callback returns.  That no reply is being built is kept in a flag.
void EngineLink::EndReply() {
    {
        std::lock_guard guard(send_mutex_);
        reply_open_ = false;
    }
    // An engine request brought in-process by the library's call did not
    // take the lock, so its reply has none to give back.
    if (reply_holds_lock_) {
        reply_holds_lock_ = false;
        lock_.release();
    }
}

bool EngineLink::PeerSupports(uint16_t code) const {
    uint32_t level = peer_level_ < PROTOCOL_LEVEL ? peer_level_ : PROTOCOL_LEVEL;
    if (in_range(code, REQ_FIRST, REQ_PACKAGE_WORKSPACE) || in_range(code, ENG_SESSION_ENDED, ENG_NFILE_LOCK))
        return true;
    if (in_range(code, REQ_FIX_DEFINITION, REQ_ARRAY_TEXT_FORM)) return level >= 1;
    if (in_range(code, ENG_NFILE_LOCK + 1, ENG_NFILE_LOCK + 2)) return level >= 2;
    if (in_range(code, REQ_GET_WS_SETTINGS, REQ_LAST) || in_range(code, ENG_SHOW_PROFILER, ENG_SAVE_PROFILE))
        return level >= 3;
    return false;
}

// A reply being built carries the attention in its header; otherwise a bare
// attention header goes out at once (or the library's flag is set).  The
// bare header is built apart from the send buffer, which another thread may
// be filling.
void EngineLink::SendAttention() {
    std::lock_guard guard(send_mutex_);
    if (reply_open_) {
        send_[HEADER_FLAGS] |= FLAG_ATTENTION;
        return;
    }
    if (IsInProcess()) {
        attention_(task_handle_);
        return;
    }
    if (socket_ < 0) return;
    uint8_t header[MESSAGE_HEADER_BYTES];
    begin_header(header, REQ_ATTENTION);
    header[HEADER_FLAGS] = FLAG_ATTENTION;
    try {
        SendAll(header, MESSAGE_HEADER_BYTES);
    } catch (const LinkFailure&) {
        // The worker finds the failure on its next read.
    }
}

}  // namespace kovawin
