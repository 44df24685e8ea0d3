// The object system functions: ⎕NEW with the constructor call, ⎕NULL,
// ⎕THIS, ⎕CLASSNAME, ⎕OID, ⎕CLASSES and ⎕INSTANCES; and the display of
// object references.  This unit also registers the object model's routines
// with the interpreter core.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/workspace.h"

enum ObjectFunctionCode : uint16_t {
    CODE_QUAD_NEW_MONADIC = 3442,
    CODE_QUAD_THIS = 3445,
    CODE_QUAD_NULL = 3456,
    CODE_QUAD_OID = 3458,
    CODE_QUAD_INSTANCES_MONADIC = 3461,
    CODE_QUAD_INSTANCES_DYADIC = 3465,
    CODE_QUAD_CLASSES = 3468,
    CODE_QUAD_CLASSNAME = 3469,
};

int quad_new_monadic(Workspace* ws);
int quad_this(Workspace* ws);
int quad_null(Workspace* ws);
int quad_oid(Workspace* ws);
int quad_classes(Workspace* ws);
int quad_classname(Workspace* ws);
int quad_instances_monadic(Workspace* ws);
int quad_instances_dyadic(Workspace* ws);

// The display form of object n: [Name] for an instance, {Name} for a
// class, [NULL OBJECT] for 0 (APL characters).
void object_display_text(uint64_t n, std::vector<uint8_t>& out, Workspace* ws);
