// External-class bridges: the table of loaded bridges, the calls and the
// conversion of object references.
#include "engine/objects/bridge_host.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/objects/external_objects.h"
#include "engine/objects/object_model.h"
#include "engine/objects/plugin_records.h"
#include "engine/objects/system_objects.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/sysfns/form_results.h"
#include "platform/plugin_library.h"

namespace {

// Each address goes into entries[e] under the name at the same index, so this list must keep the
// order of the BridgeEntry enumerators. A name out of place would make a call go to another
// function with the wrong signature.
constexpr const char* ENTRY_NAMES[KOVA_BRIDGE_ENTRY_COUNT] = {KOVA_BRIDGE_ENTRY_NAMES};
constexpr const char* COULD_NOT_LOAD = "Could not load library for architecture '%s'";
constexpr const char* ONE_TASK_ONLY = "This interface cannot be used by more than one APL task at a time";
constexpr const char* INTERNAL_OBJECT = "Attempt to pass internal object to external interface";
constexpr const char* WRONG_ARCHITECTURE = "Attempt to pass object of wrong architecture to external interface";
constexpr unsigned ARCHITECTURE_NAME_LIMIT = 31;
constexpr int OPEN_REFUSED_BY_TASK = KOVA_ERR_FILE_LOCKED;
// The top bit of an item word in a nested record. It is cleared before the record goes to a
// bridge, which then gets the word without it.
constexpr uint64_t NESTED_MARK = uint64_t(1) << 63;

struct NamedArchitecture {
    const char* name;
    int number;
};
// The names compared, in order; the quad is compared separately.
constexpr NamedArchitecture NAMED_ARCHITECTURES[] = {
    {"apl", 0}, {".net", ARCHITECTURE_NET}, {"net", ARCHITECTURE_NET}, {"java", ARCHITECTURE_JAVA},
    {"ruby", 5}, {"r", 6}, {"python", 7},
};

// The task's loaded bridges.
using BridgeTable = std::array<std::unique_ptr<ArchitectureLibrary>, ARCHITECTURE_COUNT>;
// A null slot means that no bridge is open under that number. Slots 0 to 2 exist only so that an
// architecture number can serve as the index.
BridgeTable& bridges() { return task_part<BridgeTable>(PART_BRIDGES); }

void store_u64(uint8_t* at, uint64_t v) { std::memcpy(at, &v, 8); }
uint64_t load_u64(const uint8_t* at) {
    uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}

// Object numbers of a record (in process memory) made bridge handles, in
// place, items of a nested record included.
void numbers_to_handles(uint8_t* r, int arch, Workspace* ws) {
    uint8_t type = record_type(r);
    uint64_t n = record_count(r);
    uint8_t* data = const_cast<uint8_t*>(record_data(r));
    if (type == WSOBJ_NESTED) {
        // Every item is converted before any item word of this record is changed; the marks come
        // off in a second pass.
        for (uint64_t i = 0; i < n; ++i) numbers_to_handles(const_cast<uint8_t*>(record_item(r, i)), arch, ws);
        for (uint64_t i = 0; i < n; ++i) store_u64(data + 8 * i, load_u64(data + 8 * i) & ~NESTED_MARK);
        return;
    }
    if (type != WSOBJ_OBJECT) return;
    // A null reference stays 0, and a number whose object has been erased becomes handle 0. The
    // record is a copy in process memory, so an error raised halfway leaves the caller's array as
    // it was.
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t number = load_u64(data + 8 * i);
        if (number == 0) continue;
        uint64_t record = lookup_object(number, ws);
        uint64_t handle = 0;
        if (record != 0) {
            int a = ws_ref<uint8_t>(ws, record + OR_ARCHITECTURE);
            if (a == ARCHITECTURE_APL) raise_error_with_detail(ERR_DOMAIN, INTERNAL_OBJECT, ws);
            if (a != arch) raise_error_with_detail(ERR_DOMAIN, WRONG_ARCHITECTURE, ws);
            handle = ws_load<uint64_t>(ws, record + OR_EXTERNAL_HANDLE);
        }
        store_u64(data + 8 * i, handle);
    }
}

// The objects of `arch` that hold a handle, by handle.
using HandleObjects = std::map<uint64_t, uint64_t>;

// Objects whose handle is already 0 are left out, since they no longer stand for anything outside.
// System objects are external too, so the comparison with the architecture byte is what keeps
// other sides' equal handle values apart.
HandleObjects objects_by_handle(int arch, Workspace* ws) {
    HandleObjects found;
    for_each_object(ws, [&](uint64_t n) {
        uint64_t r = lookup_object(n, ws);
        if (is_external_record(r, ws) && ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) == arch)
            if (uint64_t h = ws_load<uint64_t>(ws, r + OR_EXTERNAL_HANDLE)) found[h] = n;
    });
    return found;
}

// Bridge handles of a checked result made objects of `arch`, in place: a
// handle that a live object already holds gives that object, so that no
// handle is ever held (and deleted) twice; any other a new object.
void handles_to_numbers(uint8_t* r, int arch, bool class_mark, HandleObjects& held, Workspace* ws) {
    uint8_t type = record_type(r);
    uint64_t n = record_count(r);
    if (type == WSOBJ_NESTED) {
        // The class mark is not handed down: only a reference in the outermost record can become
        // an outside class reference.
        for (uint64_t i = 0; i < n; ++i)
            handles_to_numbers(const_cast<uint8_t*>(record_item(r, i)), arch, false, held, ws);
        return;
    }
    if (type != WSOBJ_OBJECT) return;
    uint8_t* data = const_cast<uint8_t*>(record_data(r));
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t handle = load_u64(data + 8 * i);
        if (handle == 0) continue;
        auto it = held.find(handle);
        // The number is noted in `held` at once, so a handle that occurs twice in one result gives
        // one object. With an unknown handle 80 in elements 0 and 2, element 0 creates the object
        // and element 2 finds it. An object found this way keeps its flags, whatever class_mark
        // says.
        uint64_t number = it != held.end() ? it->second : new_external_object(arch, handle, class_mark, ws);
        held[handle] = number;
        store_u64(data + 8 * i, number);
    }
}

// Looks at record types only, so a reference array of nulls also answers true. It spares plain
// results the walk over all objects that objects_by_handle makes.
bool holds_handles(const uint8_t* r) {
    uint8_t type = record_type(r);
    if (type == WSOBJ_OBJECT) return true;
    if (type != WSOBJ_NESTED) return false;
    for (uint64_t i = 0, n = record_count(r); i < n; ++i)
        if (holds_handles(record_item(r, i))) return true;
    return false;
}

// Does nothing when the bridge is not loaded, so outside objects have to be released before their
// bridge is closed.
void delete_handle(int arch, uint64_t handle) {
    ArchitectureLibrary* lib = loaded_bridge(arch);
    if (lib && handle != 0)
        lib->entry<KOVAObj_Delete_fn>(BRIDGE_DELETE)(lib->state, reinterpret_cast<void*>(handle));
}

}  // namespace

int parse_architecture_name(std::string& name, Workspace* ws) {
    RecordBuffer left = copy_array_out(cursor_array(ws, LEFT_CURSOR_POS), ws);
    if (record_type(left.bytes()) != WSOBJ_CHAR) domain_error(ws);
    // One byte more than the limit, for the terminating zero that strlen relies on.
    char raw[ARCHITECTURE_NAME_LIMIT + 1];
    if (uint32_t e = get_raw_text(left.bytes(), raw, ARCHITECTURE_NAME_LIMIT)) raise_with_event(e, EVENT_RAISED_BY_CODE, ws);
    name = apl_to_host(reinterpret_cast<const uint8_t*>(raw), std::strlen(raw));
    // Only the letters A to Z are folded, so ".NET" becomes ".net" and gives 3. The folded text is
    // also what the caller receives, and under it bridges in slots 13 to 19 are found again.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    for (const NamedArchitecture& a : NAMED_ARCHITECTURES)
        if (name == a.name) return a.number;
    // The quad is an APL character, so it is put through the same conversion as the name before
    // the two are compared.
    uint8_t quad = APL_QUAD;
    if (name == apl_to_host(&quad, 1)) return ARCHITECTURE_SYSTEM;
    return ARCHITECTURE_UNNAMED;
}

ArchitectureLibrary* loaded_bridge(int number) {
    // The range is tested before the table is indexed, because -1 (any other name) turned into a
    // size_t would lie far outside it.
    return number > ARCHITECTURE_RESERVED && number < ARCHITECTURE_COUNT ? bridges()[size_t(number)].get() : nullptr;
}

bool poll_r_bridge_events() {
    ArchitectureLibrary* lib = loaded_bridge(ARCHITECTURE_R);
    // An entry that the library does not export is null, so it is tested before the call.
    auto next_event = lib ? lib->entry<KOVAObj_Event_fn>(BRIDGE_GET_NEXT_EVENT) : nullptr;
    if (!next_event) return false;
    char message[KOVA_MESSAGE_BYTES] = {};
    next_event(lib->state, nullptr, 0, &exported_procs, message);
    return true;
}

std::string architecture_name(int number) {
    ArchitectureLibrary* lib = loaded_bridge(number);
    return lib ? lib->name : std::string("?");
}

void could_not_load_bridge(const std::string& name, Workspace* ws) {
    char text[KOVA_MESSAGE_BYTES];
    std::snprintf(text, sizeof text, COULD_NOT_LOAD, name.c_str());
    raise_error_with_detail(ERR_LOGICAL_UNIT_NOT_FOUND, text, ws);
}

ArchitectureLibrary* load_architecture_library(int& number, const std::string& name, Workspace* ws) {
    // The scan takes the first slot that is empty or bears the name. With "foo" in 13 and 14
    // empty, "foo" gives 13 and "bar" gives 14. If all seven slots hold other names, the number
    // stays -1 and the answer is null. The number is written back before loading, so it can be set
    // although the load then fails.
    if (number == ARCHITECTURE_UNNAMED) {
        for (int slot = ARCHITECTURE_FIRST_OTHER; slot < ARCHITECTURE_COUNT; ++slot)
            if (!bridges()[size_t(slot)] || bridges()[size_t(slot)]->name == name) {
                number = slot;
                break;
            }
        if (number == ARCHITECTURE_UNNAMED) return nullptr;
    }
    if (number <= ARCHITECTURE_RESERVED || number >= ARCHITECTURE_COUNT) return nullptr;
    // A bridge already open is returned whatever name was used now: "net" after ".net" gives the
    // same slot 3, which keeps the name ".net".
    if (ArchitectureLibrary* lib = bridges()[size_t(number)].get()) return lib;
    auto lib = std::make_unique<ArchitectureLibrary>();
    lib->name = name;
    std::string file = name == ".net" ? std::string("net") : name;
    char library_name[KOVA_MESSAGE_BYTES];
    std::snprintf(library_name, sizeof library_name, KOVA_BRIDGE_LIBRARY_PATTERN, file.c_str());
    lib->library = load_library(library_name);
    if (!lib->library) return nullptr;
    for (unsigned e = 0; e < KOVA_BRIDGE_ENTRY_COUNT; ++e) lib->entries[e] = find_library_entry(lib->library, ENTRY_NAMES[e]);
    // The required entries are the first ones of the enumeration. Those after them may stay null,
    // and their callers have to test for that.
    for (unsigned e = 0; e < KOVA_BRIDGE_REQUIRED_ENTRIES; ++e)
        if (!lib->entries[e]) {
            free_library(lib->library);
            return nullptr;
        }
    int answer = lib->entry<KOVAObj_Open_fn>(BRIDGE_OPEN)(&lib->state, &lib->version);
    if (answer != 0) {
        // The library is freed before the raise, which does not come back here.
        free_library(lib->library);
        if (answer == OPEN_REFUSED_BY_TASK) raise_error_with_detail(ERR_FILE_LOCKED, ONE_TASK_ONLY, ws);
        return nullptr;
    }
    // The record enters the table only after Open has succeeded, so loaded_bridge does not return
    // a bridge that was never opened.
    bridges()[size_t(number)] = std::move(lib);
    return bridges()[size_t(number)].get();
}

BridgeCall::BridgeCall(uint64_t minimum, Workspace* ws) {
    uint64_t free = free_workspace(ws);
    // The test also keeps the subtraction below from wrapping. With the reserve of 256 bytes,
    // 10,000 free bytes give an area of 9,744.
    if (free < std::max<uint64_t>(minimum, KOVA_RESULT_AREA_RESERVE)) ws_full_error(ws);
    size_ = int64_t(free - KOVA_RESULT_AREA_RESERVE);
    area_ = RecordBuffer(uint64_t(size_));
}

void BridgeCall::prepare_object_arguments(uint64_t b, int arch, Workspace* ws) {
    uint64_t length = block_size(ws, b);
    // The reserve is asked for a second time, on top of the copy: an area of 9,744 bytes takes a
    // block of at most 9,488.
    if (length + KOVA_RESULT_AREA_RESERVE > uint64_t(size_)) ws_full_error(ws);
    std::memcpy(bytes(), ws_ptr(ws, b), length);
    bytes()[0] = bytes()[1] = bytes()[2] = bytes()[3] = 0;
    numbers_to_handles(bytes(), arch, ws);
}

void BridgeCall::raise_on_failure(uint32_t answer, Workspace* ws) {
    if (answer == 0) return;
    // The bridge filled this buffer, so its last byte is set to zero before the text is read as a
    // string.
    message[KOVA_MESSAGE_BYTES - 1] = 0;
    raise_plugin_error(answer, message, ws);
}

// The order matters. The record is checked before its counts and items are followed. Collection is
// held from the creation of the new objects until the result is adopted, because until then their
// numbers stand only in the process buffer.
void BridgeCall::finish(uint32_t answer, int arch, bool class_mark, bool references, Workspace* ws) {
    raise_on_failure(answer, ws);
    if (check_wsobj_record(bytes(), uint64_t(size_), references) != 0) domain_error(ws);
    CollectionHold hold(ws);
    if (holds_handles(bytes())) {
        HandleObjects held = objects_by_handle(arch, ws);
        handles_to_numbers(bytes(), arch, class_mark, held, ws);
    }
    adopt_wsobj_result(bytes(), ws);
}

uint64_t new_external_object(int arch, uint64_t handle, bool class_mark, Workspace* ws) {
    // The record ends where member entries would begin, so it has room for none.
    uint64_t n = new_object_record(OR_MEMBERS, ws);
    uint64_t r = lookup_object(n, ws);
    ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) = uint8_t(arch);
    ws_store<uint64_t>(ws, r + OR_EXTERNAL_HANDLE, handle);
    if (class_mark) ws_ref<uint8_t>(ws, r + OR_FLAGS) |= OBJECT_FLAG_OUTSIDE_CLASS;
    return n;
}

// System objects count as external here, although they have no bridge in the table. Class records
// do not, nor do records marked ARCHITECTURE_NEW.
bool is_external_record(uint64_t r, Workspace* ws) {
    if (r == 0) return false;
    uint8_t arch = ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE);
    return !is_class_record(ws, r) && arch != ARCHITECTURE_APL && arch != ARCHITECTURE_NEW;
}

namespace {

// Gives object n's handle back to its side; the record stays, with handle 0.
void release_handle(uint64_t n, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    if (r == 0 || !is_external_record(r, ws)) return;
    int arch = ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE);
    uint64_t handle = ws_load<uint64_t>(ws, r + OR_EXTERNAL_HANDLE);
    // The word is cleared before the delete is called, so a second release finds 0 and the handle
    // is not deleted twice.
    ws_store<uint64_t>(ws, r + OR_EXTERNAL_HANDLE, 0);
    if (handle == 0) return;
    if (arch == ARCHITECTURE_SYSTEM) delete_system_object(int64_t(handle), ws);
    else delete_handle(arch, handle);
}

}  // namespace

void release_external_object(uint64_t n, Workspace* ws) {
    forget_member_names(n);
    release_handle(n, ws);
}

void release_all_external_objects(int arch, Workspace* ws) {
    for_each_object(ws, [arch, ws](uint64_t n) {
        uint64_t r = lookup_object(n, ws);
        if (!is_external_record(r, ws)) return;
        // No bridge is called in this case; only the words are set to 0.
        if (arch == ARCHITECTURE_UNNAMED) ws_store<uint64_t>(ws, r + OR_EXTERNAL_HANDLE, 0);
        // A mixed-in object keeps its names, so that they answer "no
        // longer accessible" rather than not being found.
        else if (ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) == arch) release_handle(n, ws);
    });
}

// Objects of this architecture are not touched. One released after this point only loses its
// handle, because delete_handle no longer finds a bridge.
void close_bridge(int arch) {
    ArchitectureLibrary* lib = loaded_bridge(arch);
    if (!lib) return;
    lib->entry<KOVAObj_Close_fn>(BRIDGE_CLOSE)(&lib->state);
    bridges()[size_t(arch)].reset();
}

void close_all_bridges(Workspace* ws) {
    // The objects go first, while their bridges can still take the delete calls.
    for_each_object(ws, [ws](uint64_t n) { release_external_object(n, ws); });
    for (int arch = ARCHITECTURE_NET; arch < ARCHITECTURE_COUNT; ++arch) close_bridge(arch);
}
