// The object table: the heap block that numbers the workspace's objects
// (classes and instances), and the pre-pass that the heap compactor runs
// before every compaction to give an empty table back and to shrink a table
// whose free entries have piled up.
//
// The table's layout is the core's (core/object_records.h).
//
// Invariants:
// - An object's block holds its own index at offset 24; the entry of that
//   index holds the block's offset.
// - Renumbering moves objects only downward, into the free indices below
//   the live count, and rewrites every stored object index before the
//   compaction proper starts, so no index outlives the pre-pass stale.
// - While the pre-pass renumbers, the old entry of a moved object holds its
//   new index with bit 63 set (the forwarding mark); no entry carries the
//   mark once the pre-pass returns.
#pragma once

#include <cstdint>

#include "engine/core/object_records.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/workspace.h"

inline constexpr uint64_t OBJECT_TABLE_INITIAL_CAPACITY = 100;
// Free entries kept above the live ones when the table shrinks.
inline constexpr uint64_t OBJECT_TABLE_SPARE = 100;
// Free entries above the live count below which the pre-pass does nothing.
inline constexpr uint64_t OBJECT_TABLE_SHRINK_MARGIN = 200;

// The two further object indices an object block holds: an instance's
// class and its next mixed-in object; a class's parent class.
inline constexpr uint64_t OBJECT_CLASS_INDEX = OR_CLASS;
inline constexpr uint64_t OBJECT_LINK_INDEX = OR_LINK;

// Makes the table (capacity 100, no object) when the workspace has none.
void create_object_table(Workspace* ws);

// The compaction pre-pass: frees a table without objects, and shrinks one
// with at least 200 free entries above its live count, renumbering the
// objects first when they are spread 100 or more entries beyond it.
void shrink_object_table(Workspace* ws);

// Replace forwarded indices: in an array of type 14, and recursively in
// the type-14 and type-15 items of a nested array; in a derived-function
// record's embedded operands.
void renumber_array_references(uint64_t table, uint64_t array, Workspace* ws);
void renumber_record_references(uint64_t table, uint64_t record, Workspace* ws);
