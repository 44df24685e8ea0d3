// What the object model does with instances of other architectures: ⎕NEW
// with an architecture name, members read, assigned and called through the
// bridge or the front end, their display forms and object system names,
// and the system functions that address an architecture directly (⎕LE,
// ⎕CALL, ⎕EVAL, ⎕SETUP, dyadic ⎕GETCLASS) with the external events (⎕EVT,
// ⎕EVN, ⎕EVA).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/workspace.h"

enum ExternalFunctionCode : uint16_t {
    CODE_QUAD_NEW_DYADIC = 3443,
    CODE_QUAD_SETUP_DYADIC = 3476,
    CODE_QUAD_EVAL_MONADIC = 3494,
    CODE_QUAD_EVAL_DYADIC = 3475,
    CODE_QUAD_CALL_DYADIC = 3477,
    CODE_QUAD_GETCLASS_DYADIC = 3480,
    CODE_QUAD_EVA = 3481,
    CODE_QUAD_EVN = 3482,
    CODE_QUAD_EVT = 3483,
    CODE_QUAD_LE_MONADIC = 3488,
    CODE_QUAD_LE_DYADIC = 3489,
    CODE_QUAD_MIXIN_DYADIC = 3487,
};

int quad_new_dyadic(Workspace* ws);
// The architecture of the outside class reference that a ⎕NEW class
// argument (the array at b) names, or 0.
int outside_class_architecture(uint64_t b, Workspace* ws);
// ⎕NEW of an instance of bridge `arch` (loaded under `name`) with the
// right argument: its reference pushed, its number returned.
uint64_t new_bridge_instance(int arch, const std::string& name, Workspace* ws);
// ⎕MIXIN with an architecture name on the left: an outside or system
// object made and mixed into the current object.
int quad_mixin_dyadic(Workspace* ws);
int quad_setup_dyadic(Workspace* ws);
int quad_eval_dyadic(Workspace* ws);
int quad_call_dyadic(Workspace* ws);
int quad_getclass_dyadic(Workspace* ws);
int quad_le_monadic(Workspace* ws);
int quad_le_dyadic(Workspace* ws);
int quad_evt(Workspace* ws);
int quad_evn(Workspace* ws);
int quad_eva(Workspace* ws);

// Asks the loaded bridges in turn for their next event (the event wait
// calls it until it answers non-zero): the first that has one becomes the
// event architecture whose target, name and arguments ⎕EVT, ⎕EVN and ⎕EVA
// give; 0, or 28 when no bridge has an event.
uint32_t poll_external_events();

// The dot on an external instance n (the object item on top of the stack,
// the dot and the member item below it): the member read, assigned, or
// called with the array below the member; `reference`: the member's name
// was written with the suffix ⎕REF.
int external_member_step(uint64_t n, uint16_t token, bool reference, uint32_t reached, Workspace* ws);

// The display form of external instance n (APL characters).
void external_display_text(uint64_t n, std::vector<uint8_t>& out, Workspace* ws);

// obj.⎕NL, obj.⎕DESC, obj.⎕CLONE and obj.⎕EVAL with the argument item at
// `argument` for external instance n, the value pushed; false for the
// other names.
bool push_external_call(uint16_t code, uint64_t n, uint64_t argument, Workspace* ws);

// ⎕CLASS of external instance n: its class and the classes above it, as
// outside class references.
void push_external_class_chain(uint64_t n, Workspace* ws);

// Pushes the value of a niladic object system name (⎕DS, ⎕CLASSNAME, ⎕VAL,
// ⎕CLASSREF, ⎕PARENT, ⎕BASE) of external instance n; false for the names it does not serve.
bool push_external_value(uint16_t code, uint64_t n, Workspace* ws);

// The names of the properties, methods and events of external or system
// instance n (one that is mixed in), fetched once and kept so that member
// lookup along a mixin chain can tell which object answers without asking
// the outside side; forgotten when the object is released.  Each name is
// kept with the name class its list answers: 2 a property, 3 a method, 8
// an event.
inline constexpr uint8_t KEPT_PROPERTY = 2;
inline constexpr uint8_t KEPT_METHOD = 3;
inline constexpr uint8_t KEPT_EVENT = 8;
struct KeptMemberName {
    uint8_t kind;
    std::vector<uint8_t> text;
};
void keep_member_names(uint64_t n, Workspace* ws);
// The names kept for n, in the order of their lists; null when none are.
const std::vector<KeptMemberName>* kept_member_names(uint64_t n, Workspace* ws);
// The kind of member `token` among the names kept for n; 0 when it is not
// one of them.
uint8_t kept_member_kind(uint64_t n, uint16_t token, Workspace* ws);
void forget_member_names(uint64_t n);

// Member `token` of external or system instance n named without its object
// (in the code of an instance that n is mixed into): its value, or with an
// argument item the result of calling it, pushed; or the value of the item
// at `value_item` assigned to it.
void push_outside_member(uint64_t n, uint16_t token, uint64_t argument_item, Workspace* ws);
void assign_outside_member(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws);
