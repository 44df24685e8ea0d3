// The editor command: EDIT asks the front end to open its editor on a name
// (with the argument form the command parser leaves in the workspace) and
// reports a refusal in the session.
//
// Invariants:
// - The front end gets the name as host text, at most 99 characters of it,
//   NUL-terminated in the task's editor-request buffer.
// - An interrupted editor request is no failure: it reports nothing.
// - A handler's result stays within the command parser's own codes (0, or
//   12 after a refusal or a malformed command), whatever the front end
//   answered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/workspace.h"

struct CommandCall;

// Characters of a name that the editor request carries.
inline constexpr size_t EDIT_NAME_LIMIT = 99;

// EDIT without argument: the editor on no name, form 0.
int cmd_edit_plain(const CommandCall& call, Workspace* ws);
// EDIT [form] name: the form must be 0, 1 or 2 ("INCORRECT COMMAND"
// otherwise).
int cmd_edit(const CommandCall& call, Workspace* ws);

// Asks the front end to edit the `length` APL characters at `name` in the
// given form; the front end's error code, 0 for success.  The request says
// whether it comes from immediate execution.
int edit_name_request(const uint8_t* name, size_t length, uint16_t form, Workspace* ws);
