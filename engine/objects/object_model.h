// Object records: the classes and instances of the workspace, each a heap
// block numbered through the object table, and the collector that frees
// the objects nothing refers to any more.
//
// Record layout (offsets from the block start):
//     0 u8  block kind: 1 instance, 5 class
//     2 u8  architecture: 0 an APL object; 255 while a new one is set up
//    12 u8  type: 6 class, 8 instance     13 u8 flags (bit 2: collector mark)
//    16 u64 reference count (the references the last collection found)
//    24 u64 own object number
//    32 u64 instance: its class's number (0 once the class is gone)
//    40 u64 class: its parent's number; instance: the next mixed-in object
//    48 u32 class: its name's symbol position (0: deleted); instance: a copy
//    56 u32 class: change time (ms of the day)  60 u32 change date MMDDYY
//    64 u32,u32 serial, high and low word
//    72 u64 instance: its display-format block (owner kind 0), 0 for none
//    88 i64 number of member entries
//   112     member entries of 16 bytes: u16 name symbol token, u8 kind (the
//           name class: 0-2 and 11-14 functions, 3 a field with a value, 15
//           a field without), u8 attributes, u64 value block (owner kind 0,
//           back-reference the value word), u32 reserved
//
// Invariants:
// - Objects are freed only by the collector: an object is live while it is
//   reachable from a name, an operand-stack item, the running object, a
//   state-indicator frame or a member of a live object.  It runs at the end
//   of every line of the session, before the object system functions that
//   list objects, and at heap compaction when objects were made since its
//   last run.  A class stays
//   alive through its name; an instance's class is not followed.
// - A record's member values move with it (the heap compactor rewrites
//   their back-references).
#pragma once

#include <cstdint>
#include <vector>

#include "common/apl_task.h"
#include "engine/runtime/workspace.h"

inline constexpr uint64_t OR_ARCHITECTURE = 2;
inline constexpr uint64_t OR_TYPE = 12;
inline constexpr uint64_t OR_FLAGS = 13;
inline constexpr uint64_t OR_REFERENCES = 16;
inline constexpr uint64_t OR_NUMBER = 24;
inline constexpr uint64_t OR_CLASS = 32;
inline constexpr uint64_t OR_LINK = 40;
inline constexpr uint64_t OR_NAME = 48;
inline constexpr uint64_t OR_CHANGE_TIME = 56;
inline constexpr uint64_t OR_CHANGE_DATE = 60;
inline constexpr uint64_t OR_SERIAL_HIGH = 64;
inline constexpr uint64_t OR_SERIAL_LOW = 68;
inline constexpr uint64_t OR_DISPLAY_FORMAT = 72;
inline constexpr uint64_t OR_MEMBER_COUNT = 88;
inline constexpr uint64_t OR_MEMBERS = 112;
inline constexpr uint64_t MEMBER_ENTRY_BYTES = 16;
inline constexpr uint64_t ME_SYMBOL = 0;
inline constexpr uint64_t ME_KIND = 2;
inline constexpr uint64_t ME_ATTRIBUTES = 3;
inline constexpr uint64_t ME_VALUE = 4;

inline constexpr uint8_t OBJECT_TYPE_CLASS = 6;
inline constexpr uint8_t OBJECT_TYPE_INSTANCE = 8;
inline constexpr uint8_t ARCHITECTURE_APL = 0;
inline constexpr uint8_t ARCHITECTURE_NEW = 255;
inline constexpr uint8_t OBJECT_FLAG_MARK = 1u << 2;

// Member kinds besides the function name classes.
inline constexpr uint8_t MEMBER_FIELD = 3;
inline constexpr uint8_t MEMBER_FIELD_EMPTY = 15;
inline constexpr uint8_t MEMBER_NOT_FOUND = 255;

inline bool is_field_kind(uint8_t kind) { return kind == MEMBER_FIELD || kind == MEMBER_FIELD_EMPTY; }
inline uint64_t member_entry(uint64_t record, uint64_t i) { return record + OR_MEMBERS + MEMBER_ENTRY_BYTES * i; }
inline uint64_t member_count(Workspace* ws, uint64_t record) { return ws_load<uint64_t>(ws, record + OR_MEMBER_COUNT); }
inline uint8_t object_type(Workspace* ws, uint64_t record) { return ws_ref<uint8_t>(ws, record + OR_TYPE); }
inline bool is_class_record(Workspace* ws, uint64_t record) { return object_type(ws, record) == OBJECT_TYPE_CLASS; }

// The next object of an instance's mixin chain after the record: 0 at the
// end of the chain, and for a class, which has none.
inline uint64_t next_mixed_in_object(uint64_t record, Workspace* ws) {
    return is_class_record(ws, record) ? 0 : ws_load<uint64_t>(ws, record + OR_LINK);
}

// The record of object n, or 0 (for 0, a free number, no table).  A number
// at or above the table's capacity is an internal error.
uint64_t lookup_object(uint64_t n, Workspace* ws);
// A new record of `bytes` bytes (at least the 112 of the header) in the
// lowest free number: an instance in set-up (kind 1, type 8, architecture
// 255), zero from offset 12, its number and the next serial set.  Returns
// its number; the record is lookup_object of it.
uint64_t new_object_record(uint64_t bytes, Workspace* ws);
// Replaces the record of object n by a copy `extra` bytes longer (the
// member values follow it); returns the new record.
uint64_t grow_object_record(uint64_t n, uint64_t extra, Workspace* ws);
// Frees a record found unreachable or superseded, clearing its number.
void release_object_number(uint64_t n, Workspace* ws);
// The collector (see the invariants): runs when the table holds objects;
// unless forced, only when objects were made since the last run (the heap
// compactor's pre-pass).
void collect_objects(bool forced, Workspace* ws);

// A member function's item keeps its object's number above its symbol
// token in its value word.
inline constexpr unsigned MEMBER_OBJECT_SHIFT = 16;

// The positions of the operand-stack items, and of the result registers
// the state indicator's frames keep, that may be member functions waiting
// for their arguments: the items with the class-member subtag that own no
// block, whose value words hold their object's number.
std::vector<uint64_t> waiting_member_items(Workspace* ws);
void collect_unreachable_objects(Workspace* ws);
// Whether the array at b holds object references at any depth.
bool array_holds_object_references(uint64_t b, Workspace* ws);
// The object numbers in use, in number order.
template <class F>
void for_each_object(Workspace* ws, F f);

// The change time of a class is now.
void stamp_class_change(uint64_t record, Workspace* ws);

// A new scalar reference to object n, pushed as a temporary.
void push_object_reference(uint64_t n, Workspace* ws);
// The object number of a reference array that is a scalar or a vector of
// one element (with `any_length`, the first of any non-empty vector); −1
// when the array is not such a reference.
int64_t single_reference(uint64_t b, bool any_length, Workspace* ws);

// Collection is held off while the object model keeps object numbers in
// hand across an allocation.
struct CollectionHold {
    explicit CollectionHold(Workspace* ws);
    ~CollectionHold();
    CollectionHold(const CollectionHold&) = delete;
    CollectionHold& operator=(const CollectionHold&) = delete;
    Workspace* ws;
    bool held;
};

// An object number kept in a routine's own variable across allocations.
// Until the hold ends the object counts as referenced, so the collector
// keeps it, and a renumbering of the object table rewrites the variable as
// it rewrites the numbers stored in the workspace.
struct ObjectNumberHold {
    ObjectNumberHold(uint64_t& number, Workspace* ws);
    ~ObjectNumberHold();
    ObjectNumberHold(const ObjectNumberHold&) = delete;
    ObjectNumberHold& operator=(const ObjectNumberHold&) = delete;
    uint64_t& number;
    Workspace* ws;
    ObjectNumberHold* older;
};

// Whether a CollectionHold stands.
bool collection_held(Workspace* ws);

#include "engine/objects/object_table.h"

template <class F>
void for_each_object(Workspace* ws, F f) {
    uint64_t table = ws->object_table;
    if (table == 0) return;
    uint64_t capacity = ws_load<uint64_t>(ws, table + OBJECT_TABLE_CAPACITY);
    for (uint64_t i = 1; i < capacity; ++i) {
        table = ws->object_table;
        if (ws_load<uint64_t>(ws, object_table_entry_pos(table, i)) != 0) f(i);
    }
}
