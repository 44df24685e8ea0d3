// The member table of a class or object and the lists built from it: one
// row per member with its name, defining class, kind, access, read-only
// state and header line (⎕MEMBERS, and the front end's class browser);
// the names of the public members by kind (obj.⎕NL, obj.⎕DESC); and the
// fields of an instance with their values (⎕STATE, ⎕DS).
//
// Invariants:
// - A class lists its own members and then its ancestors', nearest first;
//   a member already listed hides a farther one of the same name.  An
//   instance lists its class's; with the mixins, the classes of the objects
//   mixed into it follow, and an outside or system object mixed in gives
//   the names kept for it (external_objects.h) under its display text.
// - Nothing here changes the workspace but the result it pushes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

// Kinds of the table's third column.
inline constexpr int64_t MEMBER_ROW_FIELD = 2;
inline constexpr int64_t MEMBER_ROW_METHOD = 3;
inline constexpr int64_t MEMBER_ROW_OPERATOR = 4;
inline constexpr int64_t MEMBER_ROW_CONSTRUCTOR = 10;
// The read-only column of a field without value.
inline constexpr int64_t MEMBER_ROW_NO_VALUE = 2;

struct MemberRow {
    uint16_t token;
    uint64_t level;                // 1 the object's class, 2 its parent, …
    std::vector<uint8_t> name;
    std::vector<uint8_t> class_name;
    int64_t kind;
    int64_t access;                // bit 0 private, bit 1 class-wide
    int64_t read_only;
    std::vector<uint8_t> header;   // a method's or operator's header line
};

// The rows of object n (a class or an APL instance; none for anything
// else), sorted by level, then by name without regard to case.  A header
// line that does not fit the free workspace is WS FULL, or with
// `short_of_space` given, sets it and leaves the line empty.
std::vector<MemberRow> object_member_rows(uint64_t n, bool with_mixins, Workspace* ws, bool* short_of_space = nullptr);
// The member table of the rows: an N-by-6 nested matrix, 0-by-6 for none.
std::vector<uint8_t> member_table_image(const std::vector<MemberRow>& rows);
// Pushes the member table of object n: an N-by-6 nested matrix, 0-by-6 for
// none.
void push_object_member_table(uint64_t n, bool with_mixins, Workspace* ws);

// The kinds named by a list of name classes 0 to 10 (the value of
// obj.⎕NL's argument) as bits; DOMAIN ERROR for anything else.
uint32_t name_class_bits(uint64_t b, Workspace* ws);
// Pushes a character matrix of the public members of object n and of the
// objects mixed into it whose kind has its bit in `mask`, one name a row,
// sorted.
void push_object_names_by_kind(uint32_t mask, uint64_t n, Workspace* ws);

// A field of an instance and its value block.
struct FieldValue {
    std::vector<uint8_t> name;
    uint64_t value;
};
// The fields with values of APL instance `record`: its own and, with
// `class_values`, those of its classes that it does not hide, in name
// order.  The value blocks are valid until the next allocation.
std::vector<FieldValue> instance_field_values(uint64_t record, bool class_values, Workspace* ws);
// The fields as a two-column nested matrix of names and values.
std::vector<uint8_t> field_list_image(const std::vector<FieldValue>& fields, Workspace* ws);
// ⎕STATE of object n (member context: the object before the dot) with the
// argument item at `argument`: pushes the fields as a two-column matrix.
void push_object_state(uint64_t n, bool member, uint64_t argument, Workspace* ws);
int quad_state_monadic(Workspace* ws);
