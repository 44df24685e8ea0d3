// ⎕SS: searches a character vector for strings or regular expressions and
// returns positions, matched substrings or the text with replacements.
//
//   ⎕SS text search [replacement]        mode 0, options 4
//   mode ⎕SS text search [replacement]   options 0
//   (mode options) ⎕SS ...
//
// Mode 0 is a plain search, 1 gives regular-expression matches as rows of
// start and length, 2 their substrings; the options are the bits of
// string_search.h and regex.h.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_SS_MONADIC = 3393;
inline constexpr uint16_t CODE_QUAD_SS_DYADIC = 3448;

int quad_ss_monadic(Workspace* ws);
int quad_ss_dyadic(Workspace* ws);
