// The system-name table: the 173 names that begin with ⎕ and are not stored
// system variables, in their fixed order, and the flag byte of each.
//
// Invariants:
// - A name's index in the table (0 to 172) is recorded in its symbol entry
//   (the value word holds 4 × index) and saved with the workspace, so the
//   order never changes.
// - Each entry is 12 bytes of APL characters: ⎕ (76), then the letters
//   (capitals 97-122, small letters 225-250, digits 48-57), zero-filled.
//   ⎕a, ⎕b, ⎕i and ⎕y are held with small letters.
#pragma once

#include <cstdint>

#include "common/apl_chars.h"

inline constexpr unsigned SYSTEM_NAME_COUNT = 173;
inline constexpr unsigned SYSTEM_NAME_BYTES = 12;
// ⎕REF: written directly after a member's name it asks an outside object
// for the member's result as an object reference.
inline constexpr unsigned SYSTEM_NAME_REF = 158;

extern const uint8_t (&SYSTEM_NAME_TABLE)[SYSTEM_NAME_COUNT][SYSTEM_NAME_BYTES];

// Bits of a name's flag byte.
enum SystemFunctionFlag : uint8_t {
    SYSFN_FUNCTION = 1u << 0,       // takes arguments; clear: a niladic system value
    SYSFN_RIGHT_NESTED = 1u << 1,   // the right argument may be nested or mixed
    SYSFN_LEFT_NESTED = 1u << 2,    // the left argument may be nested or mixed
    SYSFN_RIGHT_REFS = 1u << 3,     // the right argument may hold object references
    SYSFN_LEFT_REFS = 1u << 4,      // the left argument may hold object references
};

// The flag byte of each system name, by index.
extern const uint8_t (&system_function_flags)[SYSTEM_NAME_COUNT];

// Index of the entry whose 12 bytes equal `name`; failing that, of the
// first whose letters equal the name's with bit 7 cleared; or −1.
int find_system_name(const uint8_t* name);
