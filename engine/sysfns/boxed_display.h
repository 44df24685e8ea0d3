// The boxed structure display: an array drawn with its structure visible,
// every non-scalar array in a box of line-drawing characters whose edges
// mark its axes and element type, nested arrays as boxes within boxes.
// Serves ⎕DISPLAY and the DISPLAY command.
//
// Pictures are built in host memory; the workspace is only read, apart
// from the free space above the heap top where the session display's
// characters are captured while an array's contents are formatted.
//
// Invariants:
// - A picture is rectangular: `rows` lines of `width` characters.
// - Nothing is allocated in the workspace while a picture is built, so the
//   array's block and its items stay where they are.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/command_call.h"
#include "engine/runtime/workspace.h"

// A character matrix of APL codes, row after row, made outside the
// workspace.
struct CharPicture {
    uint64_t rows = 0;
    uint64_t width = 0;
    std::vector<uint8_t> chars;

    CharPicture() = default;
    // r rows of w `fill` characters, filled a block at a time with a poll
    // after each.  The display holds every picture it makes, so one that
    // could not fit the free workspace is WS FULL before it is made.
    CharPicture(uint64_t r, uint64_t w, uint8_t fill, Workspace* ws);
    uint8_t& at(uint64_t row, uint64_t column) { return chars[row * width + column]; }
    uint8_t at(uint64_t row, uint64_t column) const { return chars[row * width + column]; }
};

// The character matrix the session display shows for the array block: one
// line per row (planes of a higher-rank array separated by blank lines),
// control characters shown as blanks.  Mixed arrays (nested arrays of
// simple scalars) are laid out as the session lays them out.  WS FULL when
// the free workspace cannot hold the captured display.
CharPicture format_array_display(uint64_t array, Workspace* ws);
// More than format_array_display of the array block, or of any array
// inside it, takes above the heap top: a simple array's cells, or a nested
// array's picture and its text.  Beyond any workspace for an array whose
// text has no such bound.
uint64_t array_display_room(uint64_t array, Workspace* ws);

// The session's display of the array block for a window that shows it:
// at most `row_limit` rows of at most `column_limit` characters, the rest
// cut off.  0, or ERR_WS_FULL (and no picture) when formatting it might not
// fit the free workspace, ERR_DOMAIN for a value the display cannot show
// (nesting deeper than the session displays among them).  The block is
// owned by a slot (it may move).  It signals no error: it serves the front
// end while the task waits.
int display_rows_for_window(uint64_t array, uint64_t row_limit, uint64_t column_limit, CharPicture& rows,
                            Workspace* ws);

// What the bottom edge of a box says about its contents.
enum BoxContents : uint8_t { BOX_NUMERIC, BOX_CHARACTER, BOX_MIXED, BOX_NESTED };

// The box around a laid-out matrix drawn from an array of rank `rank` and
// shape `shape`; WS FULL when it could not fit the free workspace.
CharPicture display_frame(const CharPicture& inside, const uint64_t* shape, unsigned rank, BoxContents contents,
                          Workspace* ws);

// The boxed display of the array block.  DOMAIN ERROR for an empty nested
// array without a valid prototype item, SYSTEM LIMIT for nesting deeper
// than the display can follow, WS FULL when formatting does not fit or a
// picture could not fit the free workspace (the pictures are made outside
// it, and the display comes back into it).
CharPicture display_structure(uint64_t array, Workspace* ws);

// ⎕DISPLAY R: the boxed display of R as a character matrix.
inline constexpr uint16_t CODE_QUAD_DISPLAY = 3407;
int quad_display(Workspace* ws);

// DISPLAY v: prints the boxed display of the variable v, row by row.  The
// name must exist with a value ("VALUE ERROR") and be a variable ("DOMAIN
// ERROR"); 100 free bytes are needed ("WS FULL").
int cmd_display(const CommandCall& call, Workspace* ws);
