// Overlays (⎕OV): functions, operators and variables packed into one value
// that looks to APL code like an empty integer vector, and defined again
// from it in this or another workspace.
//
// The overlay is one heap block: the header of an empty integer vector,
// then the overlay's own fields (pack time and date, a banner, the packing
// account, the object count) and the objects one after another.  A variable
// travels as its array record, a function or operator as the text of its
// lines, so that it is fixed again against the symbols of the workspace
// that unpacks it.
//
// Invariants:
// - The visible value of an overlay is an empty integer vector: shape,
//   comparison and display see nothing of the objects behind it, and the
//   block moves, saves and loads whole.
// - Unpacking never replaces a name of another kind: a group, label or
//   system name keeps its meaning, a variable is not replaced by a function
//   nor a function by a variable, and a function the fixing refuses (one
//   that is running) stays as it is.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_OV_DYADIC = 3430;

// Whether block b holds an overlay as the front end's views tell one: an
// empty integer vector whose block has room for more than its shape.
bool is_overlay_block(Workspace* ws, uint64_t b);

// 0 ⎕OV names packs, 1 or 2 ⎕OV overlay unpacks (the names defined as a
// matrix), 3 ⎕OV overlay lists the names packed.
int quad_ov_dyadic(Workspace* ws);
