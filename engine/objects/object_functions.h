// The object system functions: ⎕NEW with the constructor call, ⎕NULL,
// ⎕THIS, ⎕CLASSNAME, ⎕OID, ⎕CLASSES and ⎕INSTANCES; and the display of
// object references.  This unit also registers the object model's routines
// with the interpreter core.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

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
// The instance that a class argument (the value of the item at `argument`:
// a class name, a class reference, or a nested vector whose first item is
// one of those) names, new and without members; its reference is pushed
// and its number returned.
uint64_t new_instance(uint64_t argument, Workspace* ws);
// Starts the constructor of instance n, which receives the items of a
// nested class argument after the first; the reference on top of the stack
// is the call's result when it returns.  Returns the executor's next state
// (the function result at once when the class has no constructor).
int run_constructor(uint64_t n, uint64_t argument, Workspace* ws);
int quad_this(Workspace* ws);
int quad_null(Workspace* ws);
int quad_classes(Workspace* ws);
int quad_instances_monadic(Workspace* ws);
int quad_instances_dyadic(Workspace* ws);

// The display form of object n: [Name] for an instance, {Name} for a
// class, [NULL OBJECT] for 0 (APL characters); an instance's display
// format unless `ignore_format`.
void object_display_text(uint64_t n, std::vector<uint8_t>& out, Workspace* ws, bool ignore_format = false);

enum ObjectQueryCode : uint16_t {
    CODE_QUAD_BASE = 3449,
    CODE_QUAD_HANDLE = 3457,
    CODE_QUAD_DS = 3459,
    CODE_QUAD_CLASS_MONADIC = 3460,
    CODE_QUAD_DF_MONADIC = 3462,
    CODE_QUAD_PARENT = 3466,
    CODE_QUAD_CHILDREN = 3467,
    CODE_QUAD_CLASSREF = 3470,
    CODE_QUAD_REPARENT_DYADIC = 3471,
    CODE_QUAD_RECLASS_DYADIC = 3472,
    CODE_QUAD_CLONE_MONADIC = 3474,
    CODE_QUAD_REF = 3478,
    CODE_QUAD_GETCLASS_MONADIC = 3484,
    CODE_QUAD_STATE_MONADIC = 3463,
    CODE_QUAD_DESC_MONADIC = 3464,
    CODE_QUAD_MEMBERS = 3473,
    CODE_QUAD_MIXIN_MONADIC = 3486,
    CODE_QUAD_MIXINS = 3492,
    CODE_QUAD_UNMIX_MONADIC = 3493,
    CODE_QUAD_VAL = 3479,
};

// Pushes the value of the niladic object system name `code` for object n
// (0: none), as the current object or, with `member`, as the object named
// before the dot; false when the name has no such value.
bool push_object_value(uint16_t code, uint64_t n, bool member, Workspace* ws);
// The niladic names for the current object.
int quad_object_value(Workspace* ws);
// ⎕DF for object n with the argument item at `argument`; pushes the old
// display format.
void set_display_format(uint64_t n, uint64_t argument, Workspace* ws);
int quad_df_monadic(Workspace* ws);
// ⎕CLONE of object n (0: the null object, in member context only) with the
// count in the argument item; pushes the vector of new references.
void clone_object(uint64_t n, bool member, uint64_t argument, Workspace* ws);
int quad_clone_monadic(Workspace* ws);
int quad_class_monadic(Workspace* ws);
int quad_getclass_monadic(Workspace* ws);
int quad_reparent_dyadic(Workspace* ws);
int quad_reclass_dyadic(Workspace* ws);
