// Library calls on the front end's machine.
#include "frontend/app/library_calls.h"

#include <mutex>
#include <set>
#include <vector>

#include "common/array_record.h"
#include "common/error_codes.h"
#include "common/message_format.h"
#include "common/native_marshal.h"
#include "platform/plugin_library.h"

namespace kovawin {

namespace {

// The engine's layout of an array takes at most this many times the bytes
// of its record (integers and shapes widen from 4 bytes to 8, and every
// record of a nested array gains at most 8 bytes of padding), beside a
// margin.
constexpr uint64_t BLOCK_GROWTH = 3;
constexpr uint64_t BLOCK_MARGIN = 64;

std::mutex held_lock;
std::set<void*> held_libraries;

uint32_t find_entry(const std::string& library, const std::string& function, void*& entry) {
    void* handle = load_library(library);
    if (!handle) handle = load_system_library(library);
    if (!handle) return ERR_LOGICAL_UNIT_NOT_FOUND;
    void* address = find_library_entry(handle, function.c_str());
    std::lock_guard guard(held_lock);
    // Each load took one more reference of the loader: a library held
    // already, or one without the entry, gives it back at once.
    if (!address || !held_libraries.insert(handle).second) free_library(handle);
    if (!address) return ERR_COMPONENT_NOT_IN_FILE;
    entry = address;
    return 0;
}

// The result record written at the start of the caller's area.
class FixedArea final : public NativeResultArea {
public:
    FixedArea(uint8_t* area, uint64_t room) : area_(area), room_(room) {}
    uint8_t* take(uint64_t length) override { return length <= room_ ? area_ : nullptr; }

private:
    uint8_t* area_;
    uint64_t room_;
};

}  // namespace

uint32_t CallExternalFunction(uint8_t* values, const std::string& declaration, uint8_t* area, uint64_t room) {
    // The marshaller reads and writes arrays in the engine's layout.
    std::vector<uint64_t> arguments;
    if (values) {
        uint64_t total = load_le32(values + RECORD_TOTAL);
        arguments.assign((BLOCK_GROWTH * total + BLOCK_MARGIN) / 8, 0);
        if (int failed = record_to_array(values, total, reinterpret_cast<uint8_t*>(arguments.data()),
                                         8 * arguments.size()))
            return uint32_t(failed);
    }
    // The result in the engine's layout is never smaller than its record.
    std::vector<uint64_t> made(room / 8 + 1, 0);
    NativeCallTable table;
    FixedArea result(reinterpret_cast<uint8_t*>(made.data()), room);
    const uint8_t* right = values ? reinterpret_cast<const uint8_t*>(arguments.data()) : nullptr;
    if (uint32_t failed = marshal_native_call(table, declaration, right, room, find_entry, result)) return failed;
    return uint32_t(array_to_record(reinterpret_cast<uint8_t*>(made.data()), area, room));
}

}  // namespace kovawin
