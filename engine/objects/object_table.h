// The object table: the heap block that numbers the workspace's objects
// (classes and instances), and the pre-pass that the heap compactor runs
// before every compaction to give an empty table back and to shrink a table
// whose free entries have piled up.
//
// Table layout (offsets from the block start; owner kind 0, back-reference
// the workspace's `object_table` field):
//    12 u8  type 4            13 u8  flags (bit 0: objects may form cycles)
//    16 u64 capacity           24 u64 live objects plus one (entry 0 unused)
//    32 u64 lowest free index  40-71  reserved
//    72 u64 × capacity: entry i, the block offset of object i, 0 when free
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

#include "engine/runtime/heap.h"
#include "engine/runtime/workspace.h"

inline constexpr uint64_t OBJECT_TABLE_CAPACITY = 16;
inline constexpr uint64_t OBJECT_TABLE_LIVE = 24;
inline constexpr uint64_t OBJECT_TABLE_FIRST_FREE = 32;

inline constexpr uint64_t OBJECT_TABLE_INITIAL_CAPACITY = 100;
// Free entries kept above the live ones when the table shrinks.
inline constexpr uint64_t OBJECT_TABLE_SPARE = 100;
// Free entries above the live count below which the pre-pass does nothing.
inline constexpr uint64_t OBJECT_TABLE_SHRINK_MARGIN = 200;

// The two further object indices an object block holds: an instance's
// class and its next mixed-in object; a class's parent class.
inline constexpr uint64_t OBJECT_CLASS_INDEX = 32;
inline constexpr uint64_t OBJECT_LINK_INDEX = 40;

// Entry i of the table at `table`.
inline uint64_t object_table_entry_pos(uint64_t table, uint64_t i) { return table + OBJECT_TABLE_ENTRIES + 8 * i; }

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
