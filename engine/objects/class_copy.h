// Classes copied from a saved workspace ()COPY, )PCOPY): a class taken out
// of the saved image as text and values (its name, its parent's name, and
// each member with its kind, attributes and value or function lines), and
// rebuilt in the active workspace.
//
// Invariants:
// - Object numbers name objects of the saved workspace only: a field whose
//   value refers to an object other than the null object travels without
//   its value.
// - A copied class keeps the object number, instances and parent of a
//   class of that name already there; its members are replaced.
// - Methods are fixed from their text while their name's own meaning waits
//   aside, so a copy never replaces a function or variable of that name.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"
#include "engine/workspace/class_routines.h"

// The class named by the symbol at `rel` of the saved image; false when the
// name holds no class or a method cannot be listed.
bool pack_class(uint64_t rel, Workspace* image, PackedClass& packed);
// Builds the class in the active workspace: false, with a message, when
// its parent class is missing or the name cannot take it (a class with
// another parent, or a function the state indicator is running); false
// too when a method's text does not fix.
bool copy_class_from_packed(const PackedClass& packed, Workspace* ws);
