// Object records: the classes and instances of the workspace, each a heap
// block numbered through the object table, and the collector that frees
// the objects nothing refers to any more.
//
// The record layouts are the core's (core/object_records.h): they are part
// of the workspace file format.
//
// Invariants:
// - Objects are freed only by the collector: an object is live while it is
//   reachable from a name, an operand-stack item, the running object, a
//   state-indicator frame or a member of a live object.  An object goes as
//   soon as the statement that dropped its last reference ends: freeing an
//   array that names objects notes them in the task area
//   (`dropped_objects`), and the executor then collects before the next
//   statement starts when the release of one could be seen (an outside
//   object, or an instance that refers to objects); cycles go the same
//   way.  It also runs at the end of every line of the session (where a
//   hold stood, or only plain instances were dropped, they go there),
//   before the object system functions that list objects, and at heap
//   compaction when objects were made since its last run.  A class stays
//   alive through its name; an instance's class is not followed.
// - A record's member values move with it (the heap compactor rewrites
//   their back-references).
#pragma once

#include <cstdint>
#include <vector>

#include "common/apl_task.h"
#include "engine/core/object_records.h"
#include "engine/runtime/workspace.h"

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
