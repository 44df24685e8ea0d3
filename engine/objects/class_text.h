// The text of a class definition, as ⎕CR gives it: a header row with the
// class name, its parent and its private members, a row per field (its
// value as the expression of the extended transfer form), a row per field
// declared without value, each method's text between ∇ rows, and a closing
// brace.  Braces mark class-wide fields, a doubled arrow read-only ones.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

// The rows of the class named `name` (APL characters); false when the name
// is no class.
bool class_text_rows(const std::vector<uint8_t>& name, std::vector<std::vector<uint8_t>>& rows, Workspace* ws);
