// System objects through the task's GUI requests.
#include "engine/objects/system_objects.h"

#include <cstring>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/upper_routines.h"
#include "engine/objects/bridge_host.h"
#include "engine/objects/object_model.h"
#include "engine/objects/plugin_records.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"

namespace {

// Turns handles into the names by which the front end knows GUI objects, and sends it the requests
// to make, delete, read and set them. new_system_object counts up a handle of the task, has the
// front end make the object and only then builds the workspace object that holds the handle;
// gui_object_name goes the other way, from a workspace object through its stored handle to the
// name. The two request functions return an error number instead of raising, so the caller
// decides: creation raises it, deletion drops it.
constexpr const char* SYSTEM_OBJECT_PREFIX = "sysobj_";
constexpr const char* SYSTEM_CLASS_NAME = "system";
// The name an object the front end does not have goes by.
constexpr const char* GONE_OBJECT_NAME = "???";
constexpr const char* MEMBER_NEW = "new";
constexpr const char* MEMBER_DELETE = "delete";
constexpr uint64_t QUERY_AREA_MINIMUM = 256;
constexpr uint64_t DELETE_AREA_BYTES = 1024;
constexpr unsigned CLASS_TEXT_LIMIT = 1023;

// The handle of the last system object made by this task.
int64_t& last_system_handle() { return task_part<int64_t>(PART_SYSTEM_OBJECTS); }

// An empty integer vector, for a request that carries no value.
RecordBuffer empty_value() {
    RecordBuffer b(WSOBJ_HEADER_BYTES + 8);
    write_record_header(b.bytes(), WSOBJ_INTEGER, {0}, 0);
    return b;
}

}  // namespace

std::string system_object_name(int64_t handle) {
    if (handle == SYSTEM_OBJECT_HANDLE) return std::string(1, char(APL_QUAD));
    return SYSTEM_OBJECT_PREFIX + std::to_string(handle);
}

std::string gui_object_name(uint64_t n, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    // The record's kind is tested first, so the architecture field is read only from an external
    // record.
    if (!is_external_record(r, ws) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_SYSTEM)
        return GONE_OBJECT_NAME;
    uint64_t handle = ws_load<uint64_t>(ws, r + OR_EXTERNAL_HANDLE);
    return handle == 0 ? GONE_OBJECT_NAME : system_object_name(int64_t(handle));
}

uint32_t query_front_end_object(const std::string& member, const std::string& object, const std::string& argument,
                                uint8_t* area, uint64_t size) {
    if (size < QUERY_AREA_MINIMUM) return KOVA_ERR_WS_FULL;
    write_record_header(area, WSOBJ_INTEGER, {0, 0}, 0);
    FrontEndTools* task = host_routines.front_end();
    if (!task) return KOVA_ERR_UNIT_NOT_FOUND;
    // The front end takes the object's first name, the rest of its path and
    // the member, as ⎕WI sends them.
    return uint32_t(task->gui_get_property({object, argument, member, area, size}));
}

uint32_t gui_set_property_request(const std::string& member, const std::string& object, const std::string& text,
                                  const uint8_t* value) {
    FrontEndTools* task = host_routines.front_end();
    if (!task) return KOVA_ERR_UNIT_NOT_FOUND;
    RecordBuffer empty = empty_value();
    // A request without a value still passes an array block, the empty integer vector, which stays
    // alive in this frame until the call returns.
    return uint32_t(task->gui_set_property({object, text, member, value ? value : empty.bytes()}));
}

void delete_system_object(int64_t handle, Workspace*) {
    // Handle -1 is the front end's own System object and 0 marks one that is gone, so neither is
    // sent for deletion.
    if (handle < 1) return;
    RecordBuffer area(DELETE_AREA_BYTES);
    query_front_end_object(MEMBER_DELETE, system_object_name(handle), "", area.bytes(), area.size());
}

void new_system_object(Workspace* ws) {
    RecordBuffer right = copy_array_out(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    char raw[CLASS_TEXT_LIMIT + 1];
    if (uint32_t e = get_raw_text(right.bytes(), raw, CLASS_TEXT_LIMIT)) raise_with_event(e, EVENT_RAISED_BY_CODE, ws);
    std::string text = apl_to_host(reinterpret_cast<const uint8_t*>(raw), std::strlen(raw));
    std::string lower = text;
    // Only the comparison ignores case, so "System" and "SYSTEM" both match; the request below
    // sends the class text as the caller wrote it.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    int64_t handle = SYSTEM_OBJECT_HANDLE;
    if (lower != SYSTEM_CLASS_NAME) {
        // The counter moves before the request and is not set back on failure, so a refused name
        // is not tried again: if sysobj_3 is refused, the next attempt is sysobj_4.
        handle = ++last_system_handle();
        uint32_t answer = gui_set_property_request(MEMBER_NEW, system_object_name(handle), "", right.bytes());
        if (answer != 0) raise_with_event(answer, EVENT_RAISED_BY_CODE, ws);
    }
    CollectionHold hold(ws);
    push_object_reference(new_external_object(ARCHITECTURE_SYSTEM, uint64_t(handle), false, ws), ws);
}
