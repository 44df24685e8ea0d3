// The control structures of one line (see line_structures.h), and the walk
// that finds the control word a statement begins with.
#include "engine/core/line_structures.h"

#include <algorithm>

#include "engine/runtime/line_record.h"

// Works out how the statements of an encoded line nest. The walk finds a statement's control word,
// line_structures pairs such words with a stack, statement_places replays them from the entry
// depth to assign slots, and line_depth reduces those places to figures for the whole line.
uint8_t statement_control_word_by_walk(uint64_t statement, uint32_t length, unsigned header, Workspace* ws) {
    uint64_t first = statement + header + 1;
    uint64_t end = first;
    uint64_t p = statement + length;
    while (p > first) {
        end = p;
        p = step_token_backward(p, ws);
    }
    // Stepping runs from the end, so `end` is now where the first token stops. A statement without
    // tokens leaves it equal to `first` and gives 0.
    if (p != first || end - first != 1) return 0;
    uint8_t t = ws_ref<uint8_t>(ws, first);
    return is_control_token(t) ? t : 0;
}

LineStructures line_structures(uint64_t line, Workspace* ws) {
    LineStructures ls;
    std::vector<size_t> open;
    unsigned header;
    for (uint64_t s = LR_FIRST_STATEMENT; uint32_t length = read_statement_length(ws, line + s, &header); s += length) {
        uint8_t word = statement_control_word_at(line + s, ws);
        size_t i = ls.statements.size();
        ls.statements.push_back(s);
        ls.words.push_back(word);
        ls.paired.push_back(false);
        ls.has_word |= word != 0;
        if (opens_control_structure(word)) {
            open.push_back(i);
        } else if (closes_control_structure(word) && !open.empty()) {
            // The closer takes the innermost opener, so an unpaired opener never stands inside a
            // paired structure.
            ls.paired[open.back()] = true;
            ls.paired[i] = true;
            ls.has_pair = true;
            open.pop_back();
        } else if ((closes_control_structure(word) || continues_control_structure(word)) && open.empty()) {
            ls.has_outer_clause = true;
        }
    }
    return ls;
}

std::vector<StatementPlace> statement_places(const LineStructures& ls, int entry) {
    std::vector<StatementPlace> places;
    places.reserve(ls.words.size());
    int base = entry;
    int open = 0;       // structures opened on the line and not yet closed
    int unclosed = 0;   // those of them whose clauses are later lines
    for (size_t i = 0; i < ls.words.size(); ++i) {
        uint8_t word = ls.words[i];
        StatementPlace p{base + open, 0, false};
        if (opens_control_structure(word)) {
            ++open;
            if (!ls.paired[i]) ++unclosed;
        } else if (closes_control_structure(word)) {
            if (open > 0) {
                --open;
                p.slot = base + open;
            } else {
                // Each such closer ends one more enclosing structure: at entry 2, two in a row
                // take slots 1 and 0.
                p.slot = --base;
                p.outer_clause = true;
            }
        } else if (continues_control_structure(word)) {
            p.slot = base + open - 1;
            p.outer_clause = open == 0;
        }
        // Unclosed openers hold the slots below paired ones. At entry 1, an unclosed opener and
        // then a paired one take slots 1 and 2, both with floor 2.
        p.floor = p.outer_clause ? p.slot + 1 : base + unclosed;
        places.push_back(p);
    }
    return places;
}

LineDepth line_depth(const LineStructures& ls, int entry) {
    LineDepth d{entry, entry, entry};
    int change = 0;
    bool first_outer = true;
    std::vector<StatementPlace> places = statement_places(ls, entry);
    for (size_t i = 0; i < places.size(); ++i) {
        d.deepest = std::max(d.deepest, places[i].slot);
        uint8_t word = ls.words[i];
        if (opens_control_structure(word) && !ls.paired[i]) ++change;
        if (!places[i].outer_clause) continue;
        // No outer closer has lowered the base yet, so this is entry - 1, which line_entry_depth
        // reverses.
        if (first_outer) d.level = places[i].slot;
        first_outer = false;
        if (closes_control_structure(word)) --change;
    }
    d.after = entry + change;
    // An unclosed opener at entry 1 uses slot 1 but leaves depth 2.
    d.deepest = std::max(d.deepest, d.after);
    return d;
}
