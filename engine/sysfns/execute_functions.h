// The execute-alternate and execute-controlled system functions (⎕EA,
// ⎕EC): handlers of the named-function dispatch that run a text through
// execution of text (core/execute.h) and return the executor's next state.
//
// Both push the result slot above the call's three items (left argument or
// placeholder, function, right argument), as execution of text expects; the
// text then runs from the function-result state.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

// Codes of the two functions in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_EA_DYADIC = 4111;
inline constexpr uint16_t CODE_QUAD_EC_MONADIC = 4112;

// L ⎕EA R: runs the text R; when it fails, runs the text L instead.  The
// result is the value of whichever text completed.
int quad_ea_dyadic(Workspace* ws);

// ⎕EC R: runs the text R under control and gives the three-item result
// (return code, event type, value or report).  DOMAIN ERROR when R is not
// character.
int quad_ec_monadic(Workspace* ws);

// ⎕TF's run of an extended form it cannot read itself: the call's right
// argument runs as execute-controlled text, and its outcome becomes ⎕TF's
// result (core/execute.h).  Returns the executor's next state.
int run_text_for_transfer_form(Workspace* ws);

// The same run from a system command, outside the executor's steps: the
// text (APL characters) runs as ⎕TF runs it, in a nested run of the
// executor that returns here when the text has ended.  True when ⎕TF's
// result is not empty (the object was defined).  The caller's lookahead,
// token counts and executing state are kept.  A text that abandons the
// line (a command in it cleared the state indicator) abandons the
// caller's line too: the jump goes on to the outer restart point.
// At most NESTED_TRANSFER_RUN_LIMIT such runs nest, one in the text of
// another (false, nothing run, past it).
inline constexpr unsigned NESTED_TRANSFER_RUN_LIMIT = 16;
bool run_transfer_form_text_nested(const std::vector<uint8_t>& text, Workspace* ws);
