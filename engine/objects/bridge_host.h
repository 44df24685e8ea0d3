// The engine's side of the external-class bridges: the architecture numbers,
// the task's table of loaded bridge libraries, the calls into a bridge with
// their argument and result areas, the conversion of object references
// between the workspace (object numbers) and a bridge (its handles), and the
// release of outside objects and bridges.
//
// Invariants:
// - A bridge never sees workspace memory: its argument and result area is a
//   process buffer as large as the free workspace less 256 bytes, and its
//   result is checked before any of it becomes a workspace array.
// - An external instance is an object record of instance type whose
//   architecture byte is the bridge's number and whose word at 88 holds the
//   bridge's handle (0 once the outside object is gone); it has no member
//   entries.  Each handle the engine receives is deleted through the bridge
//   exactly once: the handle word is cleared when it is.
// - A library stays loaded for the life of the process once a bridge record
//   was opened from it; the records themselves die with a clear, a load, a
//   ⎕SETUP reset or the end of the session.
#pragma once

#include <cstdint>
#include <string>

#include "common/plugin_abi.h"
#include "engine/objects/plugin_records.h"
#include "engine/runtime/workspace.h"

// Architecture numbers: 0 the workspace's own classes, 1 the front end's
// system objects, 2 reserved, 3 to 7 the named bridges, 13 to 19 bridges
// loaded under any other name.
inline constexpr int ARCHITECTURE_SYSTEM = 1;
inline constexpr int ARCHITECTURE_RESERVED = 2;
inline constexpr int ARCHITECTURE_NET = 3;
inline constexpr int ARCHITECTURE_JAVA = 4;
inline constexpr int ARCHITECTURE_R = 6;
inline constexpr int ARCHITECTURE_FIRST_OTHER = 13;
inline constexpr int ARCHITECTURE_COUNT = 20;
inline constexpr int ARCHITECTURE_UNNAMED = -1;

// Object-record words of an external instance.
inline constexpr uint64_t OR_EXTERNAL_HANDLE = 88;
inline constexpr uint8_t OBJECT_FLAG_OUTSIDE_CLASS = 1u << 0;

// The bridge entry points, in the order of their names.
enum BridgeEntry : unsigned {
    BRIDGE_OPEN, BRIDGE_CLOSE, BRIDGE_NEW, BRIDGE_DELETE, BRIDGE_GET_PROPERTY, BRIDGE_SET_PROPERTY,
    BRIDGE_RUN_METHOD, BRIDGE_TO_STRING, BRIDGE_GET_CLASS_NAME, BRIDGE_QUAD_NL, BRIDGE_QUAD_DESC,
    BRIDGE_GET_NEXT_EVENT, BRIDGE_GET_EVENT_ARGS, BRIDGE_GET_EVENT_TARGET, BRIDGE_GET_EVENT_NAME, BRIDGE_EVAL,
    BRIDGE_SETUP, BRIDGE_CALL, BRIDGE_CLONE, BRIDGE_UNBOX, BRIDGE_CLASS_REF, BRIDGE_PARENT, BRIDGE_GET_CLASS,
    BRIDGE_MEMBERS, BRIDGE_LAST_EXCEPTION,
};

// One loaded bridge of the task.
struct ArchitectureLibrary {
    std::string name;  // the architecture name as given, lower case
    void* library = nullptr;
    void* state = nullptr;  // what Open wrote; passed first to every call
    int version = 0;
    void* entries[KOVA_BRIDGE_ENTRY_COUNT] = {};
    template <class F>
    F entry(BridgeEntry e) const {
        return reinterpret_cast<F>(entries[e]);
    }
};

// The architecture named by the running system function's left argument (a
// character scalar, vector or one-row matrix of at most 31 characters; its
// errors raised): 0 apl, 1 ⎕, 3 .net or net, 4 java, 5 ruby, 6 r, 7 python,
// -1 any other name.  `name` receives the text, lower case.
int parse_architecture_name(std::string& name, Workspace* ws);

// The bridge of architecture `number`, loaded and opened on first use; for
// -1 the slot among 13 to 19 that holds `name` or the first empty one, whose
// number is written back.  Null when the library is missing, lacks a
// required entry point, or refuses to open; an Open answering 84 raises
// FILE LOCKED with its message.
ArchitectureLibrary* load_architecture_library(int& number, const std::string& name, Workspace* ws);
// The bridge of a number when it is loaded, else null.
ArchitectureLibrary* loaded_bridge(int number);
// Lets the loaded R bridge serve its pending events (its GetNextEvent
// entry called once, with no result area); true when it did, false when no
// R bridge is loaded or it has no such entry.
bool poll_r_bridge_events();
// The name a loaded architecture was given ("?" when none).
std::string architecture_name(int number);
// "Could not load library for architecture '<name>'", LOGICAL UNIT NOT FOUND.
[[noreturn]] void could_not_load_bridge(const std::string& name, Workspace* ws);

// One call into a bridge: its argument and result area (the free workspace
// less 256 bytes, after a compaction that must leave `minimum` bytes, else
// WS FULL) and its message buffer.
class BridgeCall {
public:
    BridgeCall(uint64_t minimum, Workspace* ws);
    wsobj* area() { return area_.record(); }
    uint8_t* bytes() { return area_.bytes(); }
    int64_t size() const { return size_; }
    char message[KOVA_MESSAGE_BYTES] = {};

    // Copies the array at `b` into the area with its object numbers turned
    // into the handles of architecture `arch` (0 for an object erased);
    // DOMAIN ERROR for an APL object or an object of another architecture,
    // WS FULL when the copy and 256 bytes do not fit.
    void prepare_object_arguments(uint64_t b, int arch, Workspace* ws);
    // After the call: a nonzero answer is raised with the message; a zero
    // one has the record checked, its handles made objects of `arch` (with
    // `class_mark`, as outside class references) and adopted as the newest
    // temporary.  With `references` false a result holding handles is a
    // DOMAIN ERROR.
    void finish(uint32_t answer, int arch, bool class_mark, bool references, Workspace* ws);
    // A nonzero answer raised with the message.
    void raise_on_failure(uint32_t answer, Workspace* ws);

private:
    RecordBuffer area_;
    int64_t size_ = 0;
};

// A new external instance of `arch` holding `handle`; its number.
uint64_t new_external_object(int arch, uint64_t handle, bool class_mark, Workspace* ws);

// Whether record r (0: none) is an instance of another architecture than
// APL.
bool is_external_record(uint64_t r, Workspace* ws);

// Releases the outside object of object n (its bridge's Delete, or the
// front end's delete for a system object) and clears its handle; a number
// without a record is ignored.
void release_external_object(uint64_t n, Workspace* ws);
// Every external instance of `arch` released; with -1 every external
// instance only has its handle cleared (they belong to an earlier process).
void release_all_external_objects(int arch, Workspace* ws);
// Every external instance released, then every loaded bridge closed and
// its slot emptied.
void close_all_bridges(Workspace* ws);
// The bridge of `arch` closed and its slot emptied (its library stays).
void close_bridge(int arch);
