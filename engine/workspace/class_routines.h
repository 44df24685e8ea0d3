// The workspace layer's calls into the classes of the objects layer above
// it: the commands that name classes and their members ()ERASE of
// Class.member, )REPARENT) and the copy of classes out of a saved workspace
// ()COPY, )PCOPY).  The objects layer installs the routines when the
// program starts (objects/object_functions.cpp); the layouts of the
// records they work on are the core's (core/object_records.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/runtime/workspace.h"

// A class taken out of a saved workspace as text and values, to be rebuilt
// in the active one (see objects/class_copy.h).
struct PackedMember {
    std::vector<uint8_t> name;
    uint8_t kind = 0;
    uint8_t attributes = 0;
    std::vector<uint8_t> value;                              // a field's whole heap block
    std::vector<std::optional<std::vector<uint8_t>>> lines;  // a method's lines, the header first
};

struct PackedClass {
    std::vector<uint8_t> name;
    std::vector<uint8_t> parent;  // empty for none
    std::vector<PackedMember> members;
};

struct ClassRoutines {
    // The class record named by a symbol of name class 16, or 0.
    uint64_t (*class_of_symbol)(uint64_t rel, Workspace* ws);
    // The entry of `token` among the record's own members, or 0.
    uint64_t (*own_member_entry)(uint64_t record, uint16_t token, Workspace* ws);
    // Removes member `token` of class n: 28 when the class has none.
    int (*erase_class_member)(uint64_t n, uint16_t token, Workspace* ws);
    // Gives the class the parent: false, changing nothing, when the parent
    // is the class or one of its descendants.
    bool (*set_class_parent)(uint64_t class_record, uint64_t parent_record, Workspace* ws);
    // The class named by the symbol at `rel` of the saved image, packed;
    // false when the name holds no class or a method cannot be listed.
    bool (*pack_class)(uint64_t rel, Workspace* image, PackedClass& packed);
    // Builds a packed class in the active workspace: false, with a
    // message, when it cannot be.
    bool (*copy_class_from_packed)(const PackedClass& packed, Workspace* ws);
};
extern ClassRoutines class_routines;
void install_class_routines(const ClassRoutines& routines);
