// Mixins: ⎕MIXIN makes an instance and attaches it at the end of another
// instance's mixin chain, whose objects' members then answer for that
// instance (member lookup in members.cpp); ⎕UNMIX detaches objects from
// the chain and ⎕MIXINS lists them.
//
// Invariants:
// - The chain runs through the link word of each instance record: the
//   instance, then each mixed-in object in the order it was added.  A mixin
//   is always a new object, appended at the end, so a chain cannot close on
//   itself.
// - The chain keeps its objects alive (the collector follows the links).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

// The record of object n whose chain is to change (the current object, or
// with `member` the object before the dot): none in niladic context is a
// DOMAIN ERROR, a missing object NONCE ERROR, a class DOMAIN ERROR.
uint64_t chain_owner(uint64_t n, bool member, Workspace* ws);
// Links the new object m, whose reference is on top of the stack (made
// shy), at the end of n's mixin chain.  An outside or system object first
// has its member names fetched and kept; when that fails it is released
// and the error raised.
void link_mixin(uint64_t n, uint64_t m, Workspace* ws);
// The objects mixed into instance n, in order.
std::vector<uint64_t> mixed_in_objects(uint64_t n, Workspace* ws);
// ⎕MIXIN for object n (the current object, or with `member` the object
// before the dot) with the class argument at `argument`: pushes a shy
// reference to the new object, which then runs its constructor.  Returns
// the executor's next state.  A `resume` count other than 0 replaces the
// token count once the arguments have been checked.
int mix_in(uint64_t n, bool member, uint64_t argument, uint32_t resume, Workspace* ws);
// ⎕UNMIX for object n with the references at `argument`: pushes a Boolean
// vector, 1 for each reference that was unlinked from the chain.
void unmix(uint64_t n, bool member, uint64_t argument, Workspace* ws);
int quad_mixin_monadic(Workspace* ws);
int quad_unmix_monadic(Workspace* ws);
