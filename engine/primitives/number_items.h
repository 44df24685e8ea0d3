// Tolerant searches of nested arguments whose items are all short rows of
// numbers: every item of both arguments a simple numeric vector of one
// length from 1 to NUMBER_ITEMS_MOST, or every one a simple numeric scalar.
// The item tables (item_table.h) hand such a search over here once a float
// turns up among the items, or before they open a table when one turns up
// among the first few.
//
// Invariants:
// - Each item's numbers are read once into a flat array of doubles, its
//   row, with a mark for an item that is a float array.  Integers beyond
//   2^53, which doubles do not hold, other types, other shapes and ranks,
//   ⎕CT 0 and a ⎕CT of TOLERANT_SURE_CT_FROM or more decline the search,
//   before any answer, and the item tables serve it.  So do runs that
//   grow long, once the rows tried in them pass a bound that grows with
//   the items sought: the answers so far are dropped.
// - Items without floats match one another only when their numbers are
//   equal: the searched ones lie in a table by the values of their
//   numbers, the first position of each row alone.  Every searched item,
//   and apart those with floats, are ordered by the number at the keyed
//   place (the one whose values differ most among the first few searched
//   items), then by position, with a tree of least positions over each
//   order.  An item without floats is looked up in the table and among the
//   searched items with floats, one with floats among all of them: in the
//   run of those whose keyed number may equal its own within ⎕CT
//   (ordered_search.h), visited by least position first.  An item without
//   floats passes the run over when no searched item with floats has its
//   keyed number in a bucket, wider than the reach of ⎕CT (tolerant.h),
//   next to its own.
// - Two rows are compared in doubles where doubles decide surely
//   (tolerant_equal_sure), and by match itself otherwise, so every answer
//   is the one the straight search gives.
// - The rows, the table, the orders and the answers lie in a search room
//   (index_of.h), valid until the next allocation.
#pragma once

#include <cstdint>

#include "engine/primitives/index_of.h"
#include "engine/runtime/workspace.h"

// Numbers an item's row holds at most.
inline constexpr uint64_t NUMBER_ITEMS_MOST = 4;

// What each answer of a search is: the least position among the searched
// items that match the sought one, any position among them, or, when the
// search is of an argument in itself, a position before the sought item's
// own.
enum NumberItemsWant : uint8_t { NUMBER_ITEMS_LEAST, NUMBER_ITEMS_ANY, NUMBER_ITEMS_EARLIER };

// Items a search looks at first for a float array: among them one sends
// it here before any table of items is opened.
inline constexpr uint64_t NUMBER_ITEMS_PEEK = 256;

// An answer: no searched item matches.
inline constexpr uint64_t NUMBER_ITEMS_ABSENT = ~uint64_t(0);

struct NumberItemsSearch {
    const uint64_t* answers;  // per sought item
    SearchRoom room;
};

// Searches the items of the nested `sought` among those of the nested
// `searched` (the same operand when `want` is NUMBER_ITEMS_EARLIER),
// leaving an answer for each sought item in s.answers; false, before any
// answer, when the items are not rows of numbers of one shape, when ⎕CT is
// outside the search's range, when it finds no room or when its runs grow
// long.
bool number_items_search(const SearchOperand& searched, const SearchOperand& sought, NumberItemsWant want,
                         NumberItemsSearch& s, Workspace* ws);

// Whether a float array is among the first NUMBER_ITEMS_PEEK items of the
// nested `a`.
bool number_items_float_soon(const SearchOperand& a, Workspace* ws);
