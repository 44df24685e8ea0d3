// The records of classes and objects as the workspace holds them: the
// object record and its member entries, and the object table that numbers
// the records.  A saved workspace is an image of workspace memory, so these
// layouts are part of the workspace file format: the image check of a
// loaded workspace, the copy of classes out of a saved one and the object
// model itself all read them from here.
//
// Object record (a heap block; offsets from the block start):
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
// Object table (a heap block; owner kind 0, back-reference the workspace's
// `object_table` field):
//    12 u8  type 4            13 u8  flags (bit 0: objects may form cycles)
//    16 u64 capacity           24 u64 live objects plus one (entry 0 unused)
//    32 u64 lowest free index  40-71  reserved
//    72 u64 × capacity: entry i, the block offset of object i, 0 when free
//
// The heap (runtime/heap.h) reads the fields it frees and moves by their
// own names; the static_asserts below keep the two in step.
#pragma once

#include <cstdint>

#include "engine/runtime/heap.h"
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

static_assert(OR_NUMBER == OBJECT_INDEX && OR_DISPLAY_FORMAT == OBJECT_EXTRA_BLOCK &&
              OR_MEMBER_COUNT == OBJECT_MEMBER_COUNT && OR_ARCHITECTURE == OBJECT_NO_MEMBERS);
static_assert(OR_MEMBERS + ME_VALUE == OBJECT_MEMBER_VALUES && MEMBER_ENTRY_BYTES == 16);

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

inline constexpr uint64_t OBJECT_TABLE_CAPACITY = 16;
inline constexpr uint64_t OBJECT_TABLE_LIVE = 24;
inline constexpr uint64_t OBJECT_TABLE_FIRST_FREE = 32;

// Entry i of the table at `table`.
inline uint64_t object_table_entry_pos(uint64_t table, uint64_t i) { return table + OBJECT_TABLE_ENTRIES + 8 * i; }
