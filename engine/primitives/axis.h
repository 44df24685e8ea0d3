// The axis routines of the structural primitives: they turn the axis given
// to a function in brackets (the descriptor's axis byte and fraction flag,
// or the axis list of a function value block) into axis indices of the
// right argument, and give the cell size below an axis.
//
// Axis numbers in a descriptor are counted from 1 (the bracketed value less
// ⎕IO plus 1; 0 means no axis); the indices these routines return count
// from 0.  The right argument is the array of the right-argument cursor.
#pragma once

#include <cstdint>

#include "engine/runtime/arrays.h"
#include "engine/runtime/workspace.h"

// One whole axis (reverse, rotate, replicate, expand, partition): the one
// number of an axis list, else the axis byte (AXIS ERROR for a fraction),
// resolved by `resolve_axis`.
uint64_t get_axis_argument(uint64_t& extent, uint32_t flags, uint64_t descriptor, Workspace* ws);

// The axis index of `number` (counted from 1; 0 for the default axis: the
// first under execution flag 15, else the last) against the right
// argument's rank; `extent` receives the length along it.  A scalar gives
// index 0 and extent 1; AXIS ERROR for a number above the rank.
uint64_t resolve_axis(uint64_t number, Workspace* ws, uint64_t& extent);

// One axis with a fraction, or several (catenate, laminate, ravel, enclose,
// disclose, take, drop).  True when no axis is given.  Otherwise `count` is
// 1 with `axis` the index (−1 for a fractional axis whose integer part is
// below ⎕IO) and `fraction` 1 for a fractional axis, else 0; or, for an
// axis list of other than one number, `fraction` is −1 and `list` the
// list's count-word offset, for `parse_axis_list`.
bool get_axis_info(uint64_t& count, int32_t& fraction, int64_t& axis, uint64_t& list, uint32_t flags,
                   uint64_t descriptor, Workspace* ws);

// The axes as 0-based numbers written into `axes`: from an axis list (RANK
// ERROR for 64 or more; AXIS ERROR for a number outside 1..rank or one
// given twice), or from the axis byte (AXIS ERROR for a fraction or an axis
// beyond the rank).  `count` receives the number of axes (0 for none) and
// `first_axis` the first of them.  Nothing is written in the workspace, so
// that reading the axes never needs room in it.
void parse_axis_list(uint64_t& first_axis, unsigned rank_field, uint64_t& count, uint32_t flags,
                     uint64_t (&axes)[MAX_RANK], uint64_t descriptor, Workspace* ws);

// Elements in one cell below the axis `axis` of the array whose offset is
// in `slot`: the product of the lengths after it (1 for the last axis and
// for a scalar).
uint64_t axis_stride(uint64_t axis, uint64_t slot, Workspace* ws);
