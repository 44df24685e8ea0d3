// The symbol table: 16 system-variable entries, then `symbol_count` user
// entries in 27 first-letter buckets.  Encoded lines name a symbol by its
// token, twice its index; 16 × token is the entry's position relative to
// the system-variable table.
//
// Names of up to 7 characters are packed into the entry's name word,
// reversed, with the length in the top byte; longer names live in a kind-0
// heap block owned by the name word.  Use counts decide when an entry is
// given back.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Name classes.  A defined function has class 0, 1 or 2 by its number of
// arguments v; an operator with one operand 10 + v (v = 1 or 2), with two
// operands 12 + v.
enum NameClass : uint8_t {
    NC_NILADIC_FUNCTION = 0,
    NC_MONADIC_FUNCTION = 1,
    NC_DYADIC_FUNCTION = 2,
    NC_VARIABLE = 3,
    NC_LABEL = 4,            // a label: its line number, held like a variable's value
    NC_PERMANENT = 5,        // never given back by use counting
    NC_SYSTEM_VARIABLE = 6,
    NC_SHARED_VARIABLE = 7,  // its value block links to the processor sharing it
    NC_GROUP = 8,
    NC_SYSTEM_FUNCTION = 9,
    NC_MONADIC_OPERATOR_BASE = 10,
    NC_DYADIC_OPERATOR_BASE = 12,
    NC_UNDEFINED = 15,
    NC_OBJECT_REFERENCE = 16,
};
inline constexpr uint8_t NC_SHADOWED = 0x80;

// Classes whose entry owns a value block that a name item reads.
inline constexpr bool class_has_value(uint8_t cls) {
    return cls == NC_VARIABLE || cls == NC_LABEL || cls == NC_OBJECT_REFERENCE;
}
inline constexpr unsigned MAX_NAME_LENGTH = 30;
inline constexpr unsigned SHORT_NAME_LIMIT = 7;

// Symbol token of the entry at position `rel_pos` (relative to 6600), and back.
inline uint16_t symbol_token(uint64_t rel_pos) { return uint16_t(rel_pos / 16); }
inline uint64_t token_position(uint16_t token) { return uint64_t(token) * 16; }

// Bucket (0-26) of a name that begins with APL character c.
unsigned symbol_bucket(uint8_t c);

// Packed word of a short name of n ≤ 7 characters.
uint64_t pack_short_name(const uint8_t* name, unsigned n);

// Free entries that only system names may take: a line that makes no name
// (a name query in a table that new names have filled) can still name the
// system functions it calls.  16, or an eighth of a small table.
inline constexpr uint64_t SYSTEM_NAME_RESERVE = 16;
inline constexpr uint64_t system_name_reserve(uint64_t symbol_count) {
    return symbol_count / 8 < SYSTEM_NAME_RESERVE ? symbol_count / 8 : SYSTEM_NAME_RESERVE;
}

struct SymbolLookup {
    bool absent;          // the name is not in the table
    uint64_t position;    // the entry's position relative to 6600 (when found)
    uint64_t first_free;  // when absent, the position a new entry takes (0: the table is full)
};

// Looks up the name of length n held in name_buffer (zero bytes after it).
// A new entry takes the first free entry from the start of the name's
// bucket, wrapping round.  The last few free entries are kept for system
// names (⎕NL, ⎕NC, …): for any other name the table is full while no more
// than those are left.
SymbolLookup lookup_symbol(unsigned n, Workspace* ws);

// The lookups go through an index of the names kept beside the workspace.
// Whatever rewrites the table wholesale, or lays out or gives up workspace
// memory, forgets it; the next lookup builds it again from the table.
void forget_symbol_index(const Workspace* ws);
// Notes that the entry at `position` was given back.
void note_symbol_entry_freed(uint64_t position, Workspace* ws);

// Makes a new entry at `position` for the name of length n in name_buffer.
// A long name's block is placed below `name_area_bottom`; WS FULL when it
// would not fit above the heap top.
uint64_t init_symbol_entry(uint64_t position, unsigned n, Workspace* ws);

// Finds the entry of `name` (APL characters), making it when absent;
// SYMBOL TABLE FULL when there is no room.  Long names' blocks are moved
// into the heap before it returns.  Returns the position relative to 6600.
uint64_t find_or_add_symbol(const uint8_t* name, unsigned n, Workspace* ws);

// Copies a name into name_buffer, zeroing its first 8 bytes first.
void put_name_in_buffer(const uint8_t* name, unsigned n, Workspace* ws);

// Copies the entry's name into `out` (at most `limit` characters); returns
// the name's length.
unsigned symbol_name(uint64_t rel_pos, uint8_t* out, unsigned limit, Workspace* ws);

// Most uses a symbol entry counts.
inline constexpr uint16_t USE_COUNT_LIMIT = 0xFFFF;

// Adds one use (SYSTEM LIMIT, event 1 13, past 65,535).
void add_symbol_use(uint64_t rel_pos, Workspace* ws);
// SYSTEM LIMIT (event 1 13) unless the entry can take `more` uses: for a
// step that adds them only after it has changed other things.
void check_symbol_uses(uint64_t rel_pos, unsigned more, Workspace* ws);

// The workspace integrity check: 0, or the number of the first failure
// (16: the index of the names disagrees with the table).
int check_symbol_table(Workspace* ws);
