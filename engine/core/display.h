// Display of values: how an unassigned value appears in the session.
//
// Simple arrays are printed element by element straight through print_char,
// with column widths worked out per column of a matrix; number text is made
// one number at a time in the workspace text buffer.  Nested and mixed
// arrays are first laid out as a picture in the free workspace above the heap
// top (nothing is allocated) and the picture is then printed.
//
// Picture records, written upward from `capture_pointer`:
// - item picture: a 32-byte header shaped like the block and array header of
//   a character matrix (the rank, numeric and numeric-scalar bytes stand in
//   the block header's kind, reserved bytes), then rows × width characters;
// - nested picture: a block header (kind 0) with a copy of the nested
//   array's header (type 15, rank, shape), one u64 per item giving the
//   offset of the item's picture from the record start, then the item
//   pictures.  Nested items are turned into item pictures as soon as they
//   are laid out, so a nested picture's items are always item pictures.
// Both kinds keep their size, a multiple of 8, where a block keeps its size.
//
// Invariants:
// - Pictures are rectangular: every line of an item picture has `width`
//   characters, blank separator lines included.
// - Laying out nests at most `depth_budget` levels (100 from display_value);
//   deeper values fail with SYSTEM LIMIT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/workspace.h"

// Item picture header (offsets from the record start).
inline constexpr uint64_t PICTURE_ITEM_RANK = 0;        // u16
inline constexpr uint64_t PICTURE_NUMERIC = 2;          // u8: 1 unless a character item
inline constexpr uint64_t PICTURE_NUMERIC_SCALAR = 3;   // u8: 1 for a simple numeric scalar
inline constexpr uint64_t PICTURE_SIZE = 4;             // u64: record bytes
inline constexpr uint64_t PICTURE_ROWS = 16;            // u64
inline constexpr uint64_t PICTURE_WIDTH = 24;           // u64
inline constexpr uint64_t PICTURE_HEADER_BYTES = 32;
// Room a cell of a simple numeric array can take in a picture or a
// capture: its text never outgrows the text buffer, and one blank at most
// goes before it.
inline constexpr uint64_t NUMBER_CELL_BYTES = 2 * sizeof(Workspace::name_buffer);

// Nesting levels a display may lay out.
inline constexpr int16_t DISPLAY_DEPTH_BUDGET = 100;

// Bits of `aux_flags` set by the format primitive.
inline constexpr uint8_t AUX_CONTROL_AS_BLANKS = 1u << 2;  // control characters display as blanks
inline constexpr uint8_t AUX_COMPACT_GAPS = 1u << 3;       // narrow gaps in nested pictures

// ⎕CS bit: one column width (and one float layout) for a whole matrix.
inline constexpr unsigned CS_UNIFORM_COLUMNS = 1u << 2;

// Output captured into the free workspace at `at`: picture mode, a first
// line at column 0, quotes written once.  The session's column and line
// count are kept for `end_display_capture`.
struct DisplayCapture {
    uint16_t column;
    uint32_t lines;
    uint8_t double_quotes;
};
DisplayCapture begin_display_capture(uint64_t at, Workspace* ws);
// Ends the capture (`capture_pointer` is past the captured characters);
// returns the lines captured.
uint32_t end_display_capture(const DisplayCapture& saved, Workspace* ws);

// Prints the array block `value` and ends the line (unless OF_NO_WRAP or
// the keep-line-open bit of output_flags_2 is set).  May compact the heap.
void display_value(uint64_t value, Workspace* ws);

// Prints a simple array without ending its line: 0, or 4 for an empty
// array of rank 2 or more (nothing printed).  NONCE ERROR for a type that
// has no display.
int display_array(uint64_t value, Workspace* ws);

// Lays the array out as a picture at `capture_pointer`, which ends past it;
// returns the record's offset.  The caller sets picture mode and the depth
// budget first.
uint64_t format_nested_display(uint64_t value, Workspace* ws);
// More than laying out the picture of the nested array `value` at the heap
// top and printing its text into a capture past it can take there: each
// item's text within bounds of its width and height (its cells side by
// side, its lines with the blank ones between planes, its items' bounds
// added with the gaps between them), the records of its levels, and the
// margins.  Beyond any workspace when an item's text has no such bound
// (references, wide elements) or the nesting is deeper than a display goes.
uint64_t nested_picture_room(uint64_t value, Workspace* ws);

// Prints a picture record: a nested picture row by row, an item picture as
// its rows (each after a blank when its numeric byte is set).
void display_simple_array(uint64_t picture, Workspace* ws);

// Decimal text of n (¯ for a negative number) at `buffer` with a blank after
// it that is not counted; returns the count.  `buffer` needs room for 21.
size_t format_integer_text(int64_t n, uint8_t* buffer);
// The same into the emptied text buffer.
void format_integer_to_buffer(int64_t n, Workspace* ws);

// Digits of n plus one for a sign.
unsigned integer_digit_count(int64_t n);

// The character as displayed: a blank for the control codes while
// AUX_CONTROL_AS_BLANKS is set.
uint8_t display_char(uint8_t c, Workspace* ws);

// Makes, as a new operand-stack item, the 3-row character matrix of a report
// text (the character array whose block offset is held at `text_slot`): the
// text split at carriage returns, the rows padded with blanks to the longest
// line; one line gives a blank row, the line and a blank row; two lines a
// blank row and the two lines; from four lines on only the first three are
// kept.  Returns the new block.
uint64_t text_to_char_matrix(uint64_t text_slot, Workspace* ws);
