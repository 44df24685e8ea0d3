// ⎕VI and ⎕FI: numbers written as text, validated and converted.  The text
// is split into fields at blanks; a field is valid when the number scanner
// takes all of it as one number.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_VI = 3408;
inline constexpr uint16_t CODE_QUAD_FI = 3409;

// ⎕VI R: 1 for each valid field of R, 0 for each other.
int quad_vi(Workspace* ws);
// ⎕FI R: the number of each valid field of R, 0 for each other; floats
// when any valid field is a float, else integers.
int quad_fi(Workspace* ws);
