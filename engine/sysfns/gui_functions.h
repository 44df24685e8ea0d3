// The GUI system's functions: ⎕WI (get and set properties, make objects,
// call methods), ⎕WE (wait for and run events), ⎕EV (the event being
// handled) and ⎕WSELF (the object whose event is handled).  The objects
// live in the front end; every call goes there through the GUI routines
// that the server installs (core/upper_routines.h), and the front end's
// result codes are raised as errors (4 WS FULL, 12 DOMAIN, 16 RANK, 20
// LENGTH, any other as that error).  Without a front end (the terminal
// session) the functions give NONCE ERROR.
//
// Object names go to the front end in two parts, the first component of
// the dotted name and the rest, as the interpreter's character codes;
// member names with bit 7 of each character cleared, which folds both
// cases of the letters onto the lower-case names the front end knows.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_WI_MONADIC = 3404;
inline constexpr uint16_t CODE_QUAD_WI_DYADIC = 3431;
inline constexpr uint16_t CODE_QUAD_WE_MONADIC = 3405;
inline constexpr uint16_t CODE_QUAD_WE_DYADIC = 3427;
inline constexpr uint16_t CODE_QUAD_EV = 3366;
inline constexpr uint16_t CODE_QUAD_WSELF = 3367;
inline constexpr uint16_t CODE_QUAD_WARG = 3368;

// ⎕WI R: R a text names an object whose pending method result is read;
// R a nested vector is the object, then the request.  The request is a
// member alone (a get), a member and its value, 'set' and name/value
// pairs, or 'new' / 'create', the class and name/value pairs.
int quad_wi_monadic(Workspace* ws);
// L ⎕WI R: L names the object, R is the request (a text: a get).
int quad_wi_dyadic(Workspace* ws);

// ⎕WE R: R a number waits that many seconds (negative: without end) for
// events; R a text waits while the object it names is open.  An event
// whose handler is a text runs that text in the place of ⎕WE; an
// attention, the end of the time or the object's closing gives an empty
// integer vector.
int quad_we_monadic(Workspace* ws);
// L ⎕WE R: L not 0 first empties the event queue.
int quad_we_dyadic(Workspace* ws);

// ⎕EV: the event whose handler runs: object tie, event number, time,
// mouse y and x, the four arguments (0 999 0 0 0 0 0 0 0 when none).
int quad_ev(Workspace* ws);
// ⎕WSELF: inside an event handler run by ⎕WE, the dotted name of its
// object; otherwise an empty character vector.
int quad_wself(Workspace* ws);
// For ⎕EVN: inside an event handler run by ⎕WE, pushes the name of its
// event as its object knows it ("onClick"); false, with nothing pushed,
// outside one.
bool push_gui_event_name(Workspace* ws);
// ⎕WARG: the data that came with the event whose handler runs (an
// automation object's event arguments, say); an empty character vector
// when it has none.
int quad_warg(Workspace* ws);
