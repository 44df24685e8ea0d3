// How the statements of one line stand among its control structures: which
// structures open and close within the line, which clauses belong to
// structures of other lines, and the slot each statement's structure uses.
// Function definition numbers the lines' slots from it; the control steps
// find the records and clauses of a running function line with it.
//
// A structure whose opening and closing words are statements of the same
// line runs within that line, wherever among its statements it stands and
// however it nests; an opening word left unclosed at the line's end begins
// a structure whose clauses are later lines, and a clause or closing word
// with no opening word before it on the line belongs to such a structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

struct LineStructures {
    std::vector<uint64_t> statements;  // each statement's offset in the line
    std::vector<uint8_t> words;        // the control word it begins with, 0 for none
    std::vector<bool> paired;          // an opening or closing word paired within the line
    bool has_outer_clause = false;     // holds a clause of a structure begun on an earlier line
    bool has_word = false;
    bool has_pair = false;
};

LineStructures line_structures(uint64_t line, Workspace* ws);

// Where a statement stands: the slot of the structure its control word
// belongs to (for any other statement, the slot a structure beginning there
// would take), and the lowest slot of the structures that run within the
// line around it; a record at a slot from `floor` up belongs to such a
// structure.
struct StatementPlace {
    int slot;
    int floor;
    bool outer_clause;  // a clause or closing word of an earlier line's structure
};

// The places of all statements of a line entered at multi-line depth
// `entry`.
std::vector<StatementPlace> statement_places(const LineStructures& ls, int entry);

// The depth of multi-line structures at the start of a line whose stored
// slot is `level`: a line that holds a clause of an earlier line's structure
// stands at that structure's slot, one below its own start.
inline int line_entry_depth(const LineStructures& ls, int level) { return level + (ls.has_outer_clause ? 1 : 0); }

// A line entered at depth `entry`: its stored slot, the depth after it and
// the deepest slot its statements use.
struct LineDepth {
    int level;
    int after;
    int deepest;
};
LineDepth line_depth(const LineStructures& ls, int entry);
