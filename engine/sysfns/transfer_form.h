// ⎕TF, the transfer form: a named object of the workspace as one character
// vector that describes it completely, and the recreation of the object
// from such a text.  Form 1 (fixed) is a type letter, the name, the shape
// and the raw data; form 2 (extended) is the assignment or ⎕FX expression
// that recreates the object.
//
// Invariants:
// - Arguments are checked first (type, rank, value); after that every
//   name that cannot be put into transfer form and every malformed or
//   failing text gives an empty character vector, never an error, except
//   SYSTEM LIMIT for a rank above 63 or nesting deeper than 100 levels and
//   the errors of a stored system variable's validator.
// - An object is recreated completely before it replaces the old object
//   of its name, so a failed recreation changes nothing.
// - Extended forms that this engine writes (the ⎕FX calls and value
//   assignments) are read back without executing them; ⎕TF runs any other
//   as execute-controlled text (core/execute.h), whose outcome becomes its
//   result: the value, the name for a text without one, an empty vector
//   for an error.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_TF = 3330;

// The transfer form of the object `name` (APL characters): empty when it
// has none.  `for_file` gives the transfer file's variant of form 2:
// simple variables in the fixed form, nested ones as "A" and the extended
// form, functions as "F", the name, a blank and the ⎕FX text.
std::vector<uint8_t> transfer_form_of(const std::vector<uint8_t>& name, int mode, bool for_file, Workspace* ws);

// Recreates an object from a fixed (mode 1) or extended (mode 2) transfer
// form as ⎕TF with that left argument reads it, for a system command that
// runs outside the executor's steps: an extended form that has to be
// executed runs in a nested run of the executor (execute_functions.h).
// True when ⎕TF's result would not be empty; an error in the text gives
// false, with the workspace as ⎕TF leaves it.
bool define_from_transfer_form(const std::vector<uint8_t>& text, int mode, Workspace* ws);

// The value expression of the extended form of the array at b, appended
// to `out`; false when the value has none (object references).
bool value_expression_text(uint64_t b, std::vector<uint8_t>& out, Workspace* ws);

// mode ⎕TF text.
int sysfn_tf(Workspace* ws);
