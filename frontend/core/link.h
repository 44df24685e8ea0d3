// The front end's end of a task's message link, `EngineLink`.
//
// Over TCP it owns a socket to an engine; in-process it holds the entry
// points of the interpreter library and passes the same buffers by call.
// Outgoing messages are built in place in the send buffer, incoming ones are
// read in place from the receive buffer; both buffers have the default size
// and a message larger than that gets an exactly sized buffer of its own,
// freed when the next message of the same direction begins.
//
// Invariants:
// - Every message the front end builds is little-endian, with word size 4
//   and protocol level 3.
// - A received message has passed `check_message_items` (and been converted
//   from a big-endian peer) before anything reads it; a message that fails
//   is a link failure.  Getters check the index and the item's kind.
// - The link lock admits one exchange at a time: a request from
//   BeginRequest to Unlock (a LinkRequest's scope), an engine request from
//   LockAndReceive to EndReply (an engine request that the in-process
//   library brings by call takes no lock, and its EndReply releases none).
//   A failure inside a LinkRequest closes the link before the lock goes,
//   so that every later exchange fails at once, as on a link the engine
//   closed, instead of waiting for a lock never released or reading a
//   stream left part-way through a message.
// - Attention is sent without the link lock, from any thread.  Socket sends
//   and the send buffer's header state are guarded by a mutex of their own,
//   so an attention never interleaves with a message on the stream and is
//   never lost on a reply that is being sent.
//
// A link failure is thrown as a LinkFailure naming the link.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <vector>

#include "common/message_format.h"

namespace kovawin {

// The in-process library's entry points: run a request (the reply comes
// back), and set the interpreter's attention flag.
using ExecuteEntry = uint8_t* (*)(uint32_t task_handle, uint8_t* message);
using AttentionEntry = void (*)(uint32_t task_handle);
// The front end's function through which the library brings an engine
// request (it returns the reply), and the library's entry that makes a task
// with it.
using EngineCallbackEntry = uint8_t* (*)(void* task, uint8_t* message);
using InitTaskEntry = uint32_t (*)(void* task, EngineCallbackEntry callback);

class EngineLink {
public:
    // Connection attempts before ConnectEngine gives up, and the wait
    // between two of them.
    static constexpr int CONNECT_ATTEMPTS = 12;
    static constexpr int CONNECT_RETRY_MS = 1000;
    // The longest wait for the listener's greeting, and for its proof of
    // the log-on secret.
    static constexpr int GREETING_WAIT_MS = 30000;
    static constexpr int LOCK_MAXIMUM = 99;

    EngineLink();
    virtual ~EngineLink();
    EngineLink(const EngineLink&) = delete;
    EngineLink& operator=(const EngineLink&) = delete;

    // Binding.  Connecting logs on (common/log_on.h): a link failure when
    // the engine does not prove the user's log-on secret.
    void ConnectEngine(const char* host, int port);
    void BindInProcess(ExecuteEntry execute, AttentionEntry attention, uint32_t task_handle);
    bool IsInProcess() const { return socket_ == 0; }
    // Whether the engine's end of the connection is a socket of this
    // program's user on this machine.
    bool PeerIsOwnUser() const;
    // Connection attempts made by the last ConnectEngine.
    int ConnectAttempts() const { return connect_attempts_; }
    // The routine that waits between two connection attempts, given the
    // wait in milliseconds (a sleep unless a test sets another).
    using RetryWait = void (*)(int milliseconds);
    void SetRetryWait(RetryWait wait) { retry_wait_ = wait; }
    // Closes the socket to the engine (nothing in-process); later sends and
    // reads fail as on a link the engine closed.
    void Close();
    // In-process: tells the library that the task's session is over.
    void EndInProcessSession() { execute_(task_handle_, nullptr); }

    // Requests.
    void BeginRequest(uint16_t code, uint32_t size = MESSAGE_BUFFER_BYTES);
    void SizeSendBuffer(uint32_t size);
    // Kinds 0 and 4 take an int32_t, 1 a double, 7 an int64_t, 2 a
    // NUL-terminated string, 3 an array record; null appends an absent item.
    void PutItem(uint32_t kind, const void* value);
    void PutBytes(const void* data, uint32_t n);
    void Transact();
    void Unlock();

    // Whether the reply received refused the request: code 3001 with an
    // error number as its value (a peer that does not serve the code).
    bool ReplyRefused() const;
    // The error number of a refused reply (an error the engine met while
    // serving the request comes so, with no items); 0 for any other reply.
    uint32_t RefusalCode() const;

    // Items of the received message, by index from 0.  Strings, byte blocks
    // and records point into the receive buffer until the next message.
    int32_t GetInt(unsigned n);
    uint32_t GetHandle(unsigned n);
    int64_t GetInt64(unsigned n);
    double GetFloat(unsigned n);
    const char* GetString(unsigned n);
    const uint8_t* GetBytes(unsigned n, uint32_t& length);
    uint8_t* GetArray(unsigned n);

    // Engine requests, for the dispatcher.
    uint8_t* LockAndReceive();
    void BeginReply(uint32_t size = MESSAGE_BUFFER_BYTES);
    uint8_t* ReserveItem(unsigned n, uint32_t& room);
    void CommitItem(uint32_t kind);
    void CommitBytes(uint32_t n);
    void SendReply();
    void SendValueReply(uint32_t value);
    void EndReply();
    // In-process: the library hands an engine request over by call.
    void TakeInProcessMessage(uint8_t* message);

    // Protocol level and attention.
    uint32_t PeerLevel() const { return peer_level_; }
    bool PeerSupports(uint16_t code) const;
    // Whether both ends have the capability (CAPABILITY_...): this one, and
    // the peer by its last message.
    bool PeerOffers(uint32_t capability) const {
        return (peer_capabilities_ & LINK_CAPABILITIES & capability) == capability;
    }
    // Sends an attention from any thread; on a link that has failed or been
    // closed it does nothing (an engine that is gone has nothing to stop).
    void SendAttention();

    uint8_t* ReceiveBuffer() { return receive_; }
    uint8_t* SendBuffer() { return send_; }
    uint32_t SendCapacity() const { return send_capacity_; }

private:
    static void SleepBeforeRetry(int milliseconds);
    [[noreturn]] void Fail();
    void SendMessage();
    void ReceiveMessage();
    void SendAll(const uint8_t* bytes, uint64_t length);
    void ReadAll(uint8_t* into, uint64_t length);
    void WaitReadable(int timeout_ms);
    void LogOn();
    void TakeDefaultSendBuffer();
    void TakeDefaultReceiveBuffer();
    MessageItem Item(unsigned n, uint32_t kind, uint32_t other_kind);
    void CommitInPlace(uint32_t kind, uint32_t count, uint64_t data_bytes);
    void NotePeer(const uint8_t* message);

    uint8_t* receive_ = nullptr;
    uint8_t* send_ = nullptr;
    uint32_t receive_capacity_ = 0;
    uint32_t send_capacity_ = 0;
    int socket_ = -1;
    ExecuteEntry execute_ = nullptr;
    AttentionEntry attention_ = nullptr;
    uint32_t task_handle_ = 0;
    uint32_t peer_level_ = 0;
    uint32_t peer_capabilities_ = 0;
    int connect_attempts_ = 0;
    RetryWait retry_wait_ = SleepBeforeRetry;
    std::vector<uint8_t> default_receive_;
    std::vector<uint8_t> default_send_;
    std::vector<uint8_t> large_receive_;
    std::unique_ptr<uint8_t[]> large_send_;
    std::counting_semaphore<LOCK_MAXIMUM> lock_{1};
    // Guards socket sends and `reply_open_`.
    std::mutex send_mutex_;
    bool reply_open_ = false;
    // The engine request being answered came through LockAndReceive.
    bool reply_holds_lock_ = false;
};

// One request's exchange: begins the request (taking the link's lock) and
// releases the lock when the scope ends, closing the link first when a
// failure unwinds through it.  `IfSupported` begins only a request the
// peer serves; test the object before using it.
class LinkRequest {
public:
    LinkRequest(EngineLink& link, uint16_t code, uint32_t size = MESSAGE_BUFFER_BYTES)
        : LinkRequest(link, code, false, size) {}
    static LinkRequest IfSupported(EngineLink& link, uint16_t code) {
        return LinkRequest(link, code, true, MESSAGE_BUFFER_BYTES);
    }
    ~LinkRequest();
    LinkRequest(const LinkRequest&) = delete;
    LinkRequest& operator=(const LinkRequest&) = delete;

    explicit operator bool() const { return begun_; }

private:
    LinkRequest(EngineLink& link, uint16_t code, bool when_supported, uint32_t size);
    EngineLink& link_;
    int failures_;
    bool begun_;
};

// Thrown by a link whose engine is gone, or whose message cannot be sent or
// read: the operation on the link stops there.
class LinkFailure : public std::runtime_error {
public:
    explicit LinkFailure(const EngineLink& failed) : std::runtime_error("the link to the engine failed"), link(&failed) {}
    const EngineLink* link;
};

}  // namespace kovawin
