// A stand-in for the in-process interpreter library, for the front end's
// tests of the in-process binding: a session that writes "hi", asks for
// input once and ends, bringing each engine request through the front
// end's callback; attention calls are counted.
#include <cstdint>
#include <cstring>

namespace {

using Callback = uint8_t* (*)(void* task, uint8_t* message);

void* front_end_task = nullptr;
Callback engine_callback = nullptr;
uint8_t message[256];
uint8_t reply[64];

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t code_of(const uint8_t* m) { return uint16_t(m[12] | m[13] << 8); }

// A header of the engine (word size 8, level 3) with `items` items.
uint8_t* begin(uint8_t* m, uint16_t code, uint32_t body, uint16_t items) {
    std::memset(m, 0, 32);
    put32(m + 4, body);
    m[9] = 8;
    m[10] = 3;
    m[12] = uint8_t(code);
    m[13] = uint8_t(code >> 8);
    m[14] = uint8_t(items);
    return m;
}

uint8_t* bare(uint16_t code) { return begin(message, code, 0, 0); }

// 2005 {"hi", 0}.
uint8_t* output() {
    begin(message, 2005, 48, 2);
    uint8_t* item = message + 32;
    std::memset(item, 0, 48);
    put32(item, 2);
    put32(item + 4, 24);
    put32(item + 8, 1);
    std::memcpy(item + 16, "hi", 3);
    put32(item + 24, 0);
    put32(item + 28, 24);
    put32(item + 32, 1);
    return message;
}

}  // namespace

extern "C" {

int fake_session_ended = 0;
int fake_attentions = 0;
uint16_t fake_first_reply_code = 0;

uint32_t DLLInitTask(void* task, Callback callback) {
    front_end_task = task;
    engine_callback = callback;
    return 7;
}

uint8_t* DLLExecuteCommand(uint32_t, uint8_t* request) {
    if (!request) {
        fake_session_ended = 1;
        return nullptr;
    }
    if (code_of(request) == 1002) {
        fake_first_reply_code = code_of(engine_callback(front_end_task, output()));
        engine_callback(front_end_task, bare(2004));
        engine_callback(front_end_task, bare(2000));
    }
    return begin(reply, 3000, 0, 0);
}

void DLLSetAttentionFlag(uint32_t) { ++fake_attentions; }

}  // extern "C"
