// Members: the names of class code, the dot (obj.member read, assigned and
// called), and the call of a method.
//
// A method runs from a copy of its definition put in its name's symbol for
// the call: the name's own meaning waits in the pending-method fields until
// the call's frame takes it into a localisation record, which gives it back
// at the return.  The call runs with the object as the current object.
//
// A member function or operator left on the operand stack by the dot
// carries its object's number in the item's value word above the symbol
// token (bits 16-63), with the item's member mark; a defined operator's
// derived function keeps that word and mark for its call.
//
// Before the dot may stand any array of references: a scalar names one
// object; any other array names each of its objects, and the member gives
// one result per object in the array's shape (see object_member_step and
// call_member_over_objects).
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

bool member_token_class(uint16_t token, int8_t& item_class, Workspace* ws);
bool member_call_class(uint16_t object, uint16_t token, int8_t& read_as, Workspace* ws);
uint64_t member_value_slot(uint16_t token, Workspace* ws);
void take_member_value(Workspace* ws);
void assign_member(uint16_t token, uint64_t value_item, Workspace* ws);
void reserve_member_assignment(uint16_t token, unsigned fields, uint64_t value_item, Workspace* ws);
void give_block_to_member(uint16_t token, uint64_t value_item, Workspace* ws);
void prepare_method_call(uint64_t member, Workspace* ws);
void running_method_fixed(uint64_t rel, Workspace* ws);
// Whether the running level runs, under the name at `rel`, the method that
// class `class_record` defines.
bool level_runs_method_of(uint64_t rel, uint64_t class_record, Workspace* ws);
// The method of the running level's class that the ∇ editor opens for the
// name at `rel` (see ObjectRoutines::member_to_edit), and the name opened
// on a copy of it and closed again into its class.
uint64_t member_to_edit(uint64_t rel, Workspace* ws);
void open_member_in_name(uint64_t rel, Workspace* ws);
void take_edited_member(uint64_t rel, Workspace* ws);
int object_member_step(Workspace* ws);
// Whether `token` names a member of the current object or of an object
// mixed into it.
bool is_current_member(uint16_t token, Workspace* ws);
// The call of a method of an outside object mixed into the current object,
// named without its object (see ObjectRoutines::outside_method_call).
bool outside_method_call(uint64_t function, uint64_t argument, Workspace* ws);

// A method selected over several objects (an array of references other
// than a scalar) met its arguments: `valence` 0 for a niladic method (the
// dot's own step runs it), 1 the derived item on top of its argument, 2 the
// left argument on top of it; the method is called on each object with its
// item of the arguments (or their one item), and the results are gathered
// in the objects' shape.  Returns the next state.
int call_member_over_objects(unsigned valence, Workspace* ws);
// A call of the member loop came back (continuation kind CK_MEMBER_LOOP).
int resume_member_loop(Workspace* ws);

// Frees the block an operand-stack item owns; the item then owns nothing.
void free_owned(uint64_t item, Workspace* ws);

// The newest temporary takes the place of the items from `first` to
// `last` it was made from (their values freed); the executor reduces next.
int result_over_items(uint64_t first, uint64_t last, Workspace* ws);
// A member assignment done: the object item freed, the assigned value (at
// `value_item`) left on top as the statement's unshown value, the tokens
// read up to `reached`; the executor reduces next.
int assigned_over_member(uint64_t object_item, uint64_t value_item, uint32_t reached, Workspace* ws);

// The method `token` of the class chain of `record`: its entry, or 0.
uint64_t find_method(uint16_t token, uint64_t record, Workspace* ws);
