// The unit table and the operations of units 1, 6 and 19.
//
// Unit 19's sub-codes, read: 1 allocate a movable block of the first
// value's size (its handle, 0 when it cannot be had); 2 free a handle (1
// when that failed, else 0); 3 lock a handle (its address, 0 for an
// unknown handle); 4 unlock (0); 5 give a movable, unlocked handle the
// second value's size (the handle, 0 when it failed); 6 allocate a fixed
// block (its address); 7 free a fixed block by its address (0); 8 the
// memory the machine has free; 9 the second value's count of bytes at the
// first value's address; 10 the same from the start of a handle's block.
// Write: 9 the value's bytes at the first value's address; 10 into a
// handle's block at the offset given as the second value.
#include "engine/server/logical_units.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/objects/aux_processors.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/server/host_services.h"
#include "engine/workspace/file_ties.h"
#include "platform/host_system.h"

namespace {

// Unit 1.
constexpr int64_t STATUS_READ_CODE = 24;
constexpr int64_t CONTROL_WRITE_CODE = 23;
constexpr int64_t UNIT1_STATUS[] = {1000, 6000, 0, 6000};

// Unit 7.
constexpr int64_t ERROR_TEXT_READ_CODE = 25;

// Unit 6.
enum Unit6Translation : int64_t {
    TRANSLATE_TABLE_B = 0,
    TRANSLATE_TABLE_A = 1,
    TRANSLATE_HOST_TO_APL = 2,
    TRANSLATE_APL_TO_HOST = 3,
    TRANSLATE_TABLE_A_TOO = 4,
    TRANSLATE_TABLE_B_TOO = 5,
};
constexpr int64_t STORE_TEXT_CODE = 1;
constexpr size_t LEGACY_TABLE_SIZE = 128;
constexpr uint8_t HOST_MISSING_CHARACTER = '?';
constexpr uint32_t HOST_CHARACTER_LIMIT = 256;

// Unit 19.
enum GlobalRead : int64_t {
    GLOBAL_ALLOCATE = 1,
    GLOBAL_FREE_HANDLE = 2,
    GLOBAL_LOCK = 3,
    GLOBAL_UNLOCK = 4,
    GLOBAL_REALLOCATE = 5,
    GLOBAL_ALLOCATE_FIXED = 6,
    GLOBAL_FREE = 7,
    GLOBAL_AVAILABLE = 8,
    GLOBAL_READ_ADDRESS = 9,
    GLOBAL_READ_HANDLE = 10,
};
constexpr int64_t GLOBAL_WRITE_ADDRESS = 9;
constexpr int64_t GLOBAL_WRITE_HANDLE = 10;
constexpr int64_t FREE_FAILED = 1;
// Movable blocks are named by numbers from here on, far below any address
// a block can have, so that a handle is never taken for an address.
constexpr int64_t FIRST_HANDLE = 1;

// The legacy character tables A and B of unit 6, for codes 0-127; the
// codes above keep their value.
constexpr std::array<uint8_t, LEGACY_TABLE_SIZE> make_table_a() {
    std::array<uint8_t, LEGACY_TABLE_SIZE> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = uint8_t(i);
    for (size_t i = 0; i <= 7; ++i) t[i] = uint8_t(128 + i);
    t[9] = 137;
    t[11] = 139;
    t[12] = 140;
    for (size_t i = 14; i <= 31; ++i) t[i] = uint8_t(128 + i);
    t[72] = 123;
    t[123] = 72;
    t[125] = 127;
    t[127] = 255;
    return t;
}

constexpr std::array<uint8_t, LEGACY_TABLE_SIZE> make_table_b() {
    std::array<uint8_t, LEGACY_TABLE_SIZE> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = uint8_t(i);
    t[0] = 128;
    t[5] = 32;
    t[72] = 123;
    t[123] = 72;
    t[127] = 125;
    return t;
}

constexpr std::array<uint8_t, LEGACY_TABLE_SIZE> TABLE_A = make_table_a();
constexpr std::array<uint8_t, LEGACY_TABLE_SIZE> TABLE_B = make_table_b();

uint8_t through_table(const std::array<uint8_t, LEGACY_TABLE_SIZE>& table, uint8_t c) {
    return c < LEGACY_TABLE_SIZE ? table[c] : c;
}

// Host text here is one byte per character: the first 256 code points.
uint8_t apl_to_host(uint8_t c) {
    uint16_t code_point = apl_to_unicode(c);
    return code_point < HOST_CHARACTER_LIMIT ? uint8_t(code_point) : HOST_MISSING_CHARACTER;
}

uint8_t translate(int64_t sub_code, uint8_t c) {
    switch (sub_code) {
    case TRANSLATE_TABLE_A:
    case TRANSLATE_TABLE_A_TOO: return through_table(TABLE_A, c);
    case TRANSLATE_HOST_TO_APL: return unicode_to_apl(c);
    case TRANSLATE_APL_TO_HOST: return apl_to_host(c);
    default: return through_table(TABLE_B, c);
    }
}

// The units' own state, one set per task.
struct UnitState {
    uint8_t text[UNIT6_TEXT_LIMIT] = {};
    size_t text_length = 0;
    std::vector<uint8_t> table;   // the unit-1 table: 0s and 1s
};
UnitState& unit_state() { return task_part<UnitState>(PART_LOGICAL_UNITS); }

struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
};

struct GlobalBlock {
    std::unique_ptr<uint8_t, FreeBlock> memory;
    uint64_t size = 0;
    int64_t handle = 0;     // a movable block's number; 0 for a fixed block
    uint32_t locks = 0;
};
// The task's blocks of global memory, and the number of its next movable
// one.
struct GlobalMemory {
    std::vector<GlobalBlock> blocks;
    int64_t next_handle = FIRST_HANDLE;
};
GlobalMemory& global_memory() { return task_part<GlobalMemory>(PART_GLOBAL_MEMORY); }

int64_t address_of(const GlobalBlock& block) { return int64_t(reinterpret_cast<intptr_t>(block.memory.get())); }

// Zeroed memory; null when it cannot be had.  calloc leaves untouched pages
// to the system, so asking for much costs nothing until it is used.
uint8_t* zeroed_memory(uint64_t size) {
    return static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
}

GlobalBlock* movable_block(int64_t handle) {
    for (GlobalBlock& b : global_memory().blocks)
        if (b.handle != 0 && b.handle == handle) return &b;
    return nullptr;
}

GlobalBlock* fixed_block(int64_t address) {
    for (GlobalBlock& b : global_memory().blocks)
        if (b.handle == 0 && address_of(b) == address) return &b;
    return nullptr;
}

// A handle of either kind: a movable block's number or a fixed block's
// address.
GlobalBlock* any_block(int64_t handle) {
    GlobalBlock* b = movable_block(handle);
    return b ? b : fixed_block(handle);
}

// The memory of `count` bytes at `address`, when it lies inside one block
// whose address is valid: a fixed block, or a movable one while locked.
uint8_t* checked_range(int64_t address, int64_t count) {
    if (count < 0) return nullptr;
    auto n = uint64_t(count);
    for (GlobalBlock& b : global_memory().blocks) {
        if (b.handle != 0 && b.locks == 0) continue;
        auto start = uint64_t(address_of(b));
        auto at = uint64_t(address);
        if (at < start || n > b.size || at - start > b.size - n) continue;
        return b.memory.get() + (at - start);
    }
    return nullptr;
}

// `count` bytes from `offset` of a block, when they lie inside it.
uint8_t* block_range(GlobalBlock* b, int64_t offset, int64_t count) {
    if (!b || offset < 0 || count < 0) return nullptr;
    auto at = uint64_t(offset);
    auto n = uint64_t(count);
    if (n > b->size || at > b->size - n) return nullptr;
    return b->memory.get() + at;
}

int64_t allocate_global(int64_t size, bool movable) {
    if (size < 0) return 0;
    uint8_t* memory = zeroed_memory(uint64_t(size));
    if (!memory) return 0;
    GlobalBlock block;
    block.memory.reset(memory);
    block.size = uint64_t(size);
    GlobalMemory& global = global_memory();
    block.handle = movable ? global.next_handle++ : 0;
    global.blocks.push_back(std::move(block));
    return movable ? global.blocks.back().handle : address_of(global.blocks.back());
}

bool free_global(const GlobalBlock* block) {
    std::vector<GlobalBlock>& blocks = global_memory().blocks;
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (&*it == block) {
            blocks.erase(it);
            return true;
        }
    }
    return false;
}

int64_t reallocate_global(int64_t handle, int64_t size) {
    GlobalBlock* b = movable_block(handle);
    if (!b || b->locks != 0 || size < 0) return 0;
    uint8_t* memory = zeroed_memory(uint64_t(size));
    if (!memory) return 0;
    std::memcpy(memory, b->memory.get(), b->size < uint64_t(size) ? b->size : uint64_t(size));
    b->memory.reset(memory);
    b->size = uint64_t(size);
    return handle;
}

int64_t lock_global(int64_t handle) {
    GlobalBlock* b = any_block(handle);
    if (!b) return 0;
    if (b->handle != 0) ++b->locks;
    return address_of(*b);
}

void unlock_global(int64_t handle) {
    GlobalBlock* b = movable_block(handle);
    if (b && b->locks > 0) --b->locks;
}

int push_integer(int64_t value, Workspace* ws) {
    uint64_t* shape = alloc_array(1, 0, TYPE_INT, 0, ws);
    *reinterpret_cast<int64_t*>(shape) = value;
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    return UNIT_DONE;
}

// A character vector of `n` bytes from `source`, which lies outside the
// workspace (the allocation may move everything inside it).
int push_characters(const uint8_t* source, size_t n, Workspace* ws) {
    uint64_t* shape = alloc_array(int64_t(n), 4, TYPE_CHAR, 0, ws);
    shape[0] = n;
    if (n > 0) std::memcpy(shape + 1, source, n);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    return UNIT_DONE;
}

int leave_status(UnitCall& call, int64_t status) {
    call.code = status;
    return UNIT_STATUS;
}

int unit_not_served(UnitCall& call, Workspace*) { return leave_status(call, UNIT_NOT_SERVED); }

// Units that serve nothing, and units whose services come with layers the
// engine does not have yet: the GUI system's events (15) and the front
// end's objects (21).
[[noreturn]] int unit_nonce(UnitCall&, Workspace* ws) { nonce_error(ws); }

// Every axis but the last of the array has length 1.
bool is_one_row(uint64_t b, Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    for (unsigned i = 0; i + 1 < rank; ++i)
        if (shape[i] != 1) return false;
    return true;
}

bool is_character_vector(uint64_t b, Workspace* ws) {
    return array_type(ws, b) == TYPE_CHAR && array_rank(ws, b) == 1;
}

constexpr LogicalUnit NOT_SERVED = {unit_not_served, unit_not_served};
constexpr LogicalUnit NONCE = {unit_nonce, unit_nonce};

}  // namespace

const LogicalUnit LOGICAL_UNITS[LOGICAL_UNIT_COUNT + 1] = {
    NOT_SERVED,                                        // 0: no unit
    {lu_read_status, lu_write_control},                // 1
    NOT_SERVED, NOT_SERVED, NOT_SERVED, NOT_SERVED,    // 2-5
    {lu_read_workspace_value, lu_write_select_code},   // 6
    {lu_read_error_text, unit_nonce},                  // 7
    NOT_SERVED,                                        // 8
    NONCE, NONCE, NONCE, NONCE,                        // 9-12
    NOT_SERVED,                                        // 13
    NONCE,                                             // 14
    {unit_nonce, unit_not_served},                     // 15
    NOT_SERVED,                                        // 16
    NONCE,                                             // 17
    NOT_SERVED,                                        // 18
    {lu_read_global_block, lu_write_global_block},     // 19
    {lu_read_processor, lu_write_processor},           // 20
    NONCE,                                             // 21
};

int lu_read_status(UnitCall& call, Workspace* ws) {
    if (call.code != STATUS_READ_CODE) return leave_status(call, UNIT_NOT_SERVED);
    constexpr size_t n = std::size(UNIT1_STATUS);
    uint64_t* shape = alloc_array(n, 4, TYPE_INT, 0, ws);
    shape[0] = n;
    std::memcpy(shape + 1, UNIT1_STATUS, sizeof UNIT1_STATUS);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    return UNIT_DONE;
}

// Any value that is not an integer becomes the table first; the table is
// then read as the integer value would be, so that a table of one element
// also names a user number and a longer one is refused after it has been
// stored.  The task keeps the user number it was started with: a value
// that names another is refused, since APL code choosing its own user
// number would pass every access matrix.
int lu_write_control(UnitCall& call, Workspace* ws) {
    if (call.code != CONTROL_WRITE_CODE) return leave_status(call, UNIT_NOT_SERVED);
    uint64_t b = call.value;
    if (!is_one_row(b, ws)) domain_error(ws);
    uint64_t n = array_element_count(ws, b);
    uint8_t type = array_type(ws, b);
    int64_t account = 0;
    if (type == TYPE_INT || type == TYPE_IOTA) {
        if (n != 1) length_error(ws);
        std::memcpy(&account, array_data(ws, b), sizeof account);
    } else {
        if (n > UNIT1_TABLE_LIMIT || type != TYPE_BOOL) domain_error(ws);
        const auto* words = reinterpret_cast<const uint64_t*>(array_data(ws, b));
        unit_state().table.resize(n);
        for (uint64_t i = 0; i < n; ++i) unit_state().table[i] = bool_element(words, i);
        if (n != 1) length_error(ws);
        account = unit_state().table[0];
    }
    if (account != current_task_data().account_number) return leave_status(call, UNIT_REFUSED);
    return UNIT_DONE;
}

int lu_read_error_text(UnitCall& call, Workspace* ws) {
    if (call.code != ERROR_TEXT_READ_CODE) nonce_error(ws);
    ComponentTieTable* t = component_tie_table();
    std::string text = file_error_text_for_code(int32_t(call.values[0]), t ? t->message : nullptr);
    std::vector<uint8_t> apl = utf8_to_apl(text);
    return push_characters(apl.data(), apl.size(), ws);
}

int lu_read_workspace_value(UnitCall& call, Workspace* ws) {
    if (call.code < TRANSLATE_TABLE_B || call.code > TRANSLATE_TABLE_B_TOO) nonce_error(ws);
    uint8_t text[UNIT6_TEXT_LIMIT];
    size_t n = unit_state().text_length;
    for (size_t i = 0; i < n; ++i) text[i] = translate(call.code, unit_state().text[i]);
    return push_characters(text, n, ws);
}

int lu_write_select_code(UnitCall& call, Workspace* ws) {
    uint64_t b = call.value;
    if (call.code != STORE_TEXT_CODE || !is_character_vector(b, ws)) nonce_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n > UNIT6_TEXT_LIMIT) nonce_error(ws);
    std::memcpy(unit_state().text, array_data(ws, b), n);
    unit_state().text_length = n;
    return UNIT_DONE;
}

int lu_read_global_block(UnitCall& call, Workspace* ws) {
    int64_t first = call.values[0];
    int64_t second = call.values[1];
    switch (call.code) {
    case GLOBAL_ALLOCATE: return push_integer(allocate_global(first, true), ws);
    case GLOBAL_FREE_HANDLE: {
        GlobalBlock* b = any_block(first);
        return push_integer(b && free_global(b) ? 0 : FREE_FAILED, ws);
    }
    case GLOBAL_LOCK: return push_integer(lock_global(first), ws);
    case GLOBAL_UNLOCK: unlock_global(first); return push_integer(0, ws);
    case GLOBAL_REALLOCATE: return push_integer(reallocate_global(first, second), ws);
    case GLOBAL_ALLOCATE_FIXED: return push_integer(allocate_global(first, false), ws);
    case GLOBAL_FREE:
        if (GlobalBlock* b = fixed_block(first)) free_global(b);
        return push_integer(0, ws);
    case GLOBAL_AVAILABLE: return push_integer(int64_t(available_memory_bytes()), ws);
    case GLOBAL_READ_ADDRESS: {
        const uint8_t* from = checked_range(first, second);
        if (!from) return leave_status(call, UNIT_BAD_VALUE);
        return push_characters(from, size_t(second), ws);
    }
    case GLOBAL_READ_HANDLE: {
        const uint8_t* from = block_range(any_block(first), 0, second);
        if (!from) return leave_status(call, UNIT_BAD_VALUE);
        return push_characters(from, size_t(second), ws);
    }
    default: return leave_status(call, UNIT_NOT_SERVED);
    }
}

int lu_write_global_block(UnitCall& call, Workspace* ws) {
    if (call.code != GLOBAL_WRITE_ADDRESS && call.code != GLOBAL_WRITE_HANDLE)
        return leave_status(call, UNIT_NOT_SERVED);
    uint64_t b = call.value;
    if (!is_character_vector(b, ws)) return leave_status(call, UNIT_BAD_VALUE);
    auto n = int64_t(array_element_count(ws, b));
    uint8_t* to = call.code == GLOBAL_WRITE_ADDRESS ? checked_range(call.values[0], n)
                                                    : block_range(any_block(call.values[0]), call.values[1], n);
    if (!to) return leave_status(call, UNIT_BAD_VALUE);
    std::memcpy(to, array_data(ws, b), size_t(n));
    return UNIT_DONE;
}

int lu_read_processor(UnitCall& call, Workspace* ws) {
    if (uint32_t e = ap_tie_operation(call.code, call.values[0], call.values[1], ws))
        signal_file_error_with(e, processor_error_text, ws);
    return UNIT_DONE;
}

int lu_write_processor(UnitCall& call, Workspace* ws) {
    if (uint32_t e = ap_file_dispatch(call.code, call.values[0], call.value, ws))
        signal_file_error_with(e, processor_error_text, ws);
    return UNIT_DONE;
}

void transfer_logical_unit(bool write, const FileArgument& a, uint64_t value, Workspace* ws) {
    if (a.tie < 1 || a.tie > int64_t(LOGICAL_UNIT_COUNT)) nonce_error(ws);
    UnitCall call;
    call.code = a.component;
    call.values[0] = a.user;
    call.values[1] = a.pass;
    call.value = value;
    const LogicalUnit& unit = LOGICAL_UNITS[a.tie];
    if ((write ? unit.write : unit.read)(call, ws) == UNIT_STATUS) signal_file_error(uint32_t(call.code), ws);
}
