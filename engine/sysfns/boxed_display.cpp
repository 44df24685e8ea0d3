// The boxed structure display and ⎕DISPLAY.
//
// An array's contents are formatted by the session display, captured in
// the free workspace and copied out into a host picture; boxes, markers
// and the layout of nested items are drawn on host pictures.
#include "engine/sysfns/boxed_display.h"

#include <algorithm>
#include <cstring>

#include "common/apl_chars.h"
#include "engine/core/display.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/session_output.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/sysfn_results.h"

namespace {

// The characters of the boxes.
constexpr uint8_t BOX_TOP_LEFT = 144;      // ┌
constexpr uint8_t BOX_TOP_RIGHT = 145;     // ┐
constexpr uint8_t BOX_BOTTOM_LEFT = 146;   // └
constexpr uint8_t BOX_BOTTOM_RIGHT = 147;  // ┘
constexpr uint8_t BOX_HORIZONTAL = 148;    // ─
constexpr uint8_t BOX_VERTICAL = 149;      // │
constexpr uint8_t MARK_AXIS = 93;          // →: the last axis is not empty
constexpr uint8_t MARK_EMPTY_AXIS = 20;    // ⊖: the last axis is empty
constexpr uint8_t MARK_LEADING_AXIS = APL_DOWN_ARROW;  // ↓: a leading axis that is not empty
constexpr uint8_t MARK_EMPTY_LEADING_AXIS = 18;        // ⌽: a leading axis that is empty
constexpr uint8_t MARK_NUMERIC = APL_TILDE;            // ~
constexpr uint8_t MARK_MIXED = 45;                     // +
constexpr uint8_t MARK_NESTED = 69;                    // ∊
constexpr uint8_t MARK_CHARACTER_SCALAR = 95;          // - under a character scalar

// ⎕DISPLAY needs this much free workspace before it starts.
constexpr uint64_t DISPLAY_MINIMUM_FREE = 100;
// A result that does not fit is a WS FULL of this event type.
// The rank field of a matrix, and the operand-stack item of a new result.
constexpr uint64_t MATRIX_RANK_FIELD = 8;
constexpr uint64_t RESULT_ITEM_BYTES = 16;

bool is_numeric(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

bool is_simple_scalar(Workspace* ws, uint64_t b) {
    return array_rank(ws, b) == 0 && array_type(ws, b) != TYPE_NESTED;
}

// Control characters show as blanks, so that a carriage return in the data
// cannot break a captured line; a capture that runs out of room stops
// quietly, to be reported as the display's own WS FULL; the flags of
// picture building are cleared however formatting ends.
struct FormattingFlags {
    Workspace* ws;
    uint8_t aux;
    uint16_t tolerated;
    explicit FormattingFlags(Workspace* w)
        : ws(w), aux(w->aux_flags), tolerated(uint16_t(w->state_flags & SF_OVERFLOW_TOLERATED)) {
        ws->aux_flags |= AUX_CONTROL_AS_BLANKS;
        ws->state_flags |= SF_OVERFLOW_TOLERATED;
    }
    ~FormattingFlags() {
        ws->aux_flags = aux;
        ws->alloc_flags &= uint8_t(~AF_SCRATCH);
        ws->state_flags = uint16_t((ws->state_flags & ~SF_OVERFLOW_TOLERATED) | tolerated);
    }
    FormattingFlags(const FormattingFlags&) = delete;
    FormattingFlags& operator=(const FormattingFlags&) = delete;
};

// The display does not fit the workspace: WS FULL of the display's event
// type.
[[noreturn]] void display_too_large(Workspace* ws) {
    raise_with_event(ERR_WS_FULL, EVENT_RAISED_BY_CODE, ws);
}

// A picture of `rows` rows of `width` characters, or pictures holding that
// many characters together, are made outside the workspace only when they
// could come back into its free room: the display holds every one of them.
void require_picture_room(uint64_t rows, uint64_t width, Workspace* ws) {
    if (!outside_work_fits(room_for(rows, width), ws)) display_too_large(ws);
}

// Ends a capture, reporting one that ran out of room.
uint32_t finish_capture(const DisplayCapture& saved, Workspace* ws) {
    bool overflowed = ws->state_flags & SF_CAPTURE_OVERFLOWED;
    uint32_t lines = end_display_capture(saved, ws);
    if (!overflowed) return lines;
    ws->state_flags &= uint16_t(~SF_CAPTURE_OVERFLOWED);
    ws->output_flags &= uint8_t(~OF_BUFFER_OVERFLOWED);
    display_too_large(ws);
}

// Blank lines after row `row` of the rows of an array of rank 3 or more:
// one for each leading axis whose sub-array ends there.
unsigned plane_breaks_after(const uint64_t* shape, unsigned rank, uint64_t row) {
    unsigned lines = 0;
    uint64_t span = 1;
    for (unsigned axis = rank - 2; axis >= 1; --axis) {
        span *= shape[axis];
        if (span == 0 || (row + 1) % span != 0) break;
        ++lines;
    }
    return lines;
}

// Rows of `lines` (each `width` wide), with blank lines between the planes
// of an array of that shape.
CharPicture with_plane_breaks(const uint8_t* lines, uint64_t count, uint64_t width, const uint64_t* shape,
                              unsigned rank, Workspace* ws) {
    WorkPoll poll(ws);
    uint64_t rows = count;
    if (rank >= 3)
        for (uint64_t r = 0; r + 1 < count; ++r) {
            rows += plane_breaks_after(shape, rank, r);
            poll.count(1);
        }
    CharPicture p(rows, width, APL_BLANK, ws);
    uint64_t at = 0;
    for (uint64_t r = 0; r < count; ++r) {
        if (width != 0) std::memcpy(&p.at(at, 0), lines + r * width, width);
        at += 1 + (rank >= 3 && r + 1 < count ? plane_breaks_after(shape, rank, r) : 0);
        poll.count(width + 1);
    }
    return p;
}

// The contents of an empty simple array: its prototype with every empty
// axis taken as length 1, as the session would show it (zeros for numbers,
// blanks for characters).
CharPicture empty_prototype_display(Workspace* ws, uint64_t b) {
    unsigned rank = array_rank(ws, b);
    std::vector<uint64_t> shape(array_shape(ws, b), array_shape(ws, b) + rank);
    for (uint64_t& length : shape) length = std::max<uint64_t>(length, 1);
    uint64_t columns = shape[rank - 1];
    uint64_t rows = 1;
    for (unsigned axis = 0; axis + 1 < rank; ++axis) rows *= shape[axis];
    bool numeric = array_type(ws, b) != TYPE_CHAR;
    uint64_t width = numeric ? 2 * columns - 1 : columns;
    // The box drawn around these lines (the rows, their left edge of up to
    // rank − 1 columns, the right edge, top and bottom) must fit as well.
    require_picture_room(rows + 2, width + std::max(rank, 2u), ws);
    CharPicture lines(rows, width, APL_BLANK, ws);
    WorkPoll poll(ws);
    if (numeric)
        for (uint64_t r = 0; r < rows; ++r) {
            for (uint64_t j = 0; j < columns; ++j) lines.at(r, 2 * j) = APL_DIGIT_ZERO;
            poll.count(columns);
        }
    return with_plane_breaks(lines.chars.data(), rows, width, shape.data(), rank, ws);
}

BoxContents simple_contents(Workspace* ws, uint64_t b) {
    uint8_t type = array_type(ws, b);
    if (type == TYPE_CHAR) return BOX_CHARACTER;
    if (type != TYPE_NESTED) return BOX_NUMERIC;
    bool characters = false, numbers = false;
    uint64_t n = array_element_count(ws, b);
    for (uint64_t i = 0; i < n; ++i) {
        if (array_type(ws, nested_item(ws, b, i)) == TYPE_CHAR) characters = true;
        else numbers = true;
    }
    if (characters && numbers) return BOX_MIXED;
    return characters ? BOX_CHARACTER : BOX_NUMERIC;
}

// A scalar: its text between a blank row above and a row below that is
// blank, or holds "-" under a character; `margins` adds a blank column on
// each side.
CharPicture scalar_display(uint64_t b, bool margins, Workspace* ws) {
    CharPicture text = format_array_display(b, ws);
    uint64_t side = margins ? 1 : 0;
    CharPicture p(3, text.width + 2 * side, APL_BLANK, ws);
    for (uint64_t c = 0; c < text.width; ++c) p.at(1, side + c) = text.at(0, c);
    if (array_type(ws, b) == TYPE_CHAR)
        for (uint64_t c = 0; c < text.width; ++c) p.at(2, side + c) = MARK_CHARACTER_SCALAR;
    return p;
}

// Places the pictures of the items of an array of that shape in a grid:
// one blank before every column and after the last, columns as wide as
// their widest item, rows as high as their highest, blank lines between
// the planes of a higher rank.  Numeric scalars stand at the right of their
// column, everything else at the left.  `item_at(i)` and `right_aligned(i)`
// say item i of the `count` items.
template <class Item, class RightAligned>
CharPicture lay_out_items(uint64_t count, Item item_at, RightAligned right_aligned, const uint64_t* shape,
                          unsigned rank, Workspace* ws) {
    WorkPoll poll(ws);
    uint64_t columns = rank == 0 ? 1 : shape[rank - 1];
    uint64_t rows = count / columns;
    // Each row and column of the layout takes at least a character of the
    // display, and its place and size two words here.
    require_picture_room(rows + columns, 4 * sizeof(uint64_t), ws);
    std::vector<uint64_t> width(columns, 0), height(rows, 0), left(columns, 0), top(rows, 0);
    for (uint64_t i = 0; i < count; ++i) {
        const CharPicture& item = item_at(i);
        width[i % columns] = std::max(width[i % columns], item.width);
        height[i / columns] = std::max(height[i / columns], item.rows);
        poll.count(1);
    }
    uint64_t total_width = 1;
    for (uint64_t j = 0; j < columns; ++j) {
        left[j] = total_width;
        total_width += width[j] + 1;
    }
    uint64_t total_height = 0;
    for (uint64_t r = 0; r < rows; ++r) {
        top[r] = total_height;
        total_height += height[r];
        if (rank >= 3 && r + 1 < rows) total_height += plane_breaks_after(shape, rank, r);
        poll.count(1);
    }
    CharPicture p(total_height, total_width, APL_BLANK, ws);
    for (uint64_t i = 0; i < count; ++i) {
        const CharPicture& item = item_at(i);
        uint64_t j = i % columns;
        uint64_t x = left[j] + (right_aligned(i) ? width[j] - item.width : 0);
        uint64_t y = top[i / columns];
        for (uint64_t r = 0; r < item.rows; ++r)
            if (item.width != 0) std::memcpy(&p.at(y + r, x), &item.chars[r * item.width], item.width);
        poll.count(item.rows * item.width + 1);
    }
    return p;
}

CharPicture structure(uint64_t b, Workspace* ws);

// An item of a nested array: a simple scalar without side margins, anything
// else boxed.
CharPicture item_display(uint64_t item, Workspace* ws) {
    if (is_simple_scalar(ws, item)) return scalar_display(item, false, ws);
    return structure(item, ws);
}

bool needs_nested_case(Workspace* ws, uint64_t b) {
    if (array_type(ws, b) != TYPE_NESTED) return false;
    uint64_t n = array_element_count(ws, b);
    if (n == 0) return true;
    for (uint64_t i = 0; i < n; ++i)
        if (!is_simple_scalar(ws, nested_item(ws, b, i))) return true;
    return false;
}

// The prototype item of an empty nested array, which must lie inside its
// block and have a valid rank.
uint64_t checked_prototype(Workspace* ws, uint64_t b) {
    uint64_t item = stored_prototype(ws, b);
    if (item == 0 || array_rank_field(ws, item) % 4 != 0 || array_rank(ws, item) > MAX_RANK) domain_error(ws);
    uint64_t end = b + block_size(ws, b);
    if (item + ARRAY_SHAPE + 8 * uint64_t(array_rank(ws, item)) > end) domain_error(ws);
    return item;
}

CharPicture nested_display(uint64_t b, Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    std::vector<uint64_t> shape(array_shape(ws, b), array_shape(ws, b) + rank);
    uint64_t n = array_element_count(ws, b);
    std::vector<uint64_t> grid = shape;
    CharPicture inside;
    if (n == 0) {
        // The prototype's picture in every cell of the shape, each empty
        // axis taken as length 1.
        uint64_t prototype = checked_prototype(ws, b);
        CharPicture shown = item_display(prototype, ws);
        bool right = is_simple_scalar(ws, prototype) && is_numeric(array_type(ws, prototype));
        for (uint64_t& length : grid) length = std::max<uint64_t>(length, 1);
        uint64_t cells = 1;
        for (uint64_t length : grid) cells = room_for(cells, length);
        require_picture_room(cells, shown.rows * shown.width + 1, ws);
        inside = lay_out_items(
            cells, [&](uint64_t) -> const CharPicture& { return shown; }, [&](uint64_t) { return right; },
            grid.data(), rank, ws);
    } else {
        // The items' pictures are held together, each no smaller than its
        // part of the display: its characters and the gap after it.
        std::vector<CharPicture> items;
        std::vector<bool> right_aligned;
        WorkPoll poll(ws);
        uint64_t held = 0;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t item = nested_item(ws, b, i);
            items.push_back(item_display(item, ws));
            right_aligned.push_back(is_simple_scalar(ws, item) && is_numeric(array_type(ws, item)));
            uint64_t characters = items.back().rows * items.back().width;
            held += sizeof(CharPicture) + characters + 1;
            require_picture_room(held, 1, ws);
            poll.count(characters + 1);
        }
        inside = lay_out_items(
            n, [&](uint64_t i) -> const CharPicture& { return items[i]; },
            [&](uint64_t i) { return bool(right_aligned[i]); }, grid.data(), rank, ws);
    }
    return display_frame(inside, shape.data(), rank, BOX_NESTED, ws);
}

CharPicture structure(uint64_t b, Workspace* ws) {
    enter_nesting_level(ws);
    CharPicture p;
    unsigned rank = array_rank(ws, b);
    if (needs_nested_case(ws, b)) {
        p = nested_display(b, ws);
    } else if (rank == 0) {
        p = scalar_display(b, true, ws);
    } else if (array_element_count(ws, b) == 0) {
        p = display_frame(empty_prototype_display(ws, b), array_shape(ws, b), rank, simple_contents(ws, b), ws);
    } else {
        CharPicture inside = format_array_display(b, ws);
        p = display_frame(inside, array_shape(ws, b), rank, simple_contents(ws, b), ws);
    }
    leave_nesting_level(ws);
    return p;
}

// The captured characters of a display at `data`: `lines` rows.
// The capture lies above the heap top, where nothing may be written until
// it is copied: the copy is made without a poll.
CharPicture captured(uint64_t data, uint64_t chars, uint32_t lines, Workspace* ws) {
    CharPicture p;
    p.rows = chars == 0 ? 1 : lines;
    p.width = lines == 0 ? 0 : chars / lines;
    require_picture_room(p.rows, p.width, ws);
    if (chars != 0) p.chars.assign(ws_ptr(ws, data), ws_ptr(ws, data) + lines * p.width);
    return p;
}

}  // namespace

CharPicture::CharPicture(uint64_t r, uint64_t w, uint8_t fill, Workspace* ws) : rows(r), width(w) {
    require_picture_room(r, w, ws);
    uint64_t size = r * w;
    chars.reserve(size);
    WorkPoll poll(ws);
    while (chars.size() < size) {
        uint64_t block = std::min(size - chars.size(), WORK_POLL_BLOCK);
        chars.insert(chars.end(), block, fill);
        poll.count(block);
    }
}

uint64_t array_display_room(uint64_t array, Workspace* ws) {
    uint8_t type = array_type(ws, array);
    if (type == TYPE_NESTED) return nested_picture_room(array, ws);
    if (type != TYPE_BOOL && type != TYPE_INT && type != TYPE_FLOAT && type != TYPE_CHAR)
        return ROOM_BEYOND_ANY_WORKSPACE;
    return room_for(array_element_count(ws, array), NUMBER_CELL_BYTES) + CAPTURE_MARGIN;
}

CharPicture format_array_display(uint64_t array, Workspace* ws) {
    FormattingFlags flags(ws);
    if (array_type(ws, array) != TYPE_NESTED) {
        uint64_t data = ws->heap_top;
        DisplayCapture saved = begin_display_capture(data, ws);
        display_array(array, ws);
        uint64_t chars = ws->capture_pointer - data;
        uint32_t lines = finish_capture(saved, ws);
        CharPicture rows = captured(data, chars, lines, ws);
        unsigned rank = array_rank(ws, array);
        if (rank < 3) return rows;
        return with_plane_breaks(rows.chars.data(), rows.rows, rows.width, array_shape(ws, array), rank, ws);
    }
    // A mixed array: laid out as a nested picture in the scratch area, then
    // printed into the capture just past it.  The picture's gap after its
    // last column is not part of the contents.
    int16_t budget = ws->depth_budget;
    DisplayCapture saved = begin_display_capture(ws->heap_top, ws);
    ws->alloc_flags |= AF_SCRATCH;
    uint64_t picture = format_nested_display(array, ws);
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    uint64_t data = ws->capture_pointer;
    ws->output_line_count = 1;
    ws->column = 0;
    display_simple_array(picture, ws);
    uint64_t chars = ws->capture_pointer - data;
    uint32_t lines = finish_capture(saved, ws);
    ws->depth_budget = budget;
    CharPicture p = captured(data, chars, lines, ws);
    bool trailing_blank = p.width != 0;
    for (uint64_t r = 0; r < p.rows && trailing_blank; ++r) trailing_blank = p.at(r, p.width - 1) == APL_BLANK;
    if (!trailing_blank) return p;
    CharPicture trimmed(p.rows, p.width - 1, APL_BLANK, ws);
    for (uint64_t r = 0; r < p.rows; ++r)
        if (trimmed.width != 0) std::memcpy(&trimmed.at(r, 0), &p.at(r, 0), trimmed.width);
    return trimmed;
}

int display_rows_for_window(uint64_t array, uint64_t row_limit, uint64_t column_limit, CharPicture& rows,
                            Workspace* ws) {
    uint64_t room = array_display_room(array, ws);
    if (room >= ROOM_BEYOND_ANY_WORKSPACE) return ERR_DOMAIN;
    // The captures and the pictures made from them are both counted
    // against the free workspace.  Compacting may move the array's block:
    // it is found again through the slot that owns it.
    uint64_t needed = 2 * room + DISPLAY_MINIMUM_FREE;
    uint64_t slot = owning_slot(array, ws, HEAP_OWN_LOCATION);
    compact_heap_unless_room(needed, ws);
    array = ws_u64(ws, slot);
    if (ws->stack_top - ws->heap_top < needed) return ERR_WS_FULL;
    // A nested array is laid out to the session's depth, whatever budget
    // the last primitive left: an exhausted one would signal SYSTEM LIMIT
    // in the middle of the reply.
    int16_t budget = ws->depth_budget;
    ws->depth_budget = DISPLAY_DEPTH_BUDGET;
    CharPicture whole = format_array_display(array, ws);
    ws->depth_budget = budget;
    rows.rows = std::min(whole.rows, row_limit);
    rows.width = std::min(whole.width, column_limit);
    if (rows.rows == whole.rows && rows.width == whole.width) {
        rows.chars = std::move(whole.chars);
        return 0;
    }
    rows.chars.resize(rows.rows * rows.width);
    for (uint64_t r = 0; r < rows.rows && rows.width != 0; ++r)
        std::memcpy(&rows.at(r, 0), &whole.at(r, 0), rows.width);
    return 0;
}

CharPicture display_frame(const CharPicture& inside, const uint64_t* shape, unsigned rank, BoxContents contents,
                          Workspace* ws) {
    // An empty inside still gets a box around one blank position.
    uint64_t rows = std::max<uint64_t>(inside.rows, 1);
    uint64_t columns = std::max<uint64_t>(inside.width, 1);
    uint64_t lead = rank <= 2 ? 1 : rank - 1;
    WorkPoll poll(ws);
    CharPicture p(rows + 2, columns + lead + 1, BOX_HORIZONTAL, ws);
    uint64_t bottom = rows + 1;
    uint64_t right = lead + columns;
    for (uint64_t c = 0; c < lead; ++c) {
        p.at(0, c) = BOX_TOP_LEFT;
        p.at(bottom, c) = BOX_BOTTOM_LEFT;
    }
    p.at(0, right) = BOX_TOP_RIGHT;
    p.at(bottom, right) = BOX_BOTTOM_RIGHT;
    if (rank != 0) p.at(0, lead) = shape[rank - 1] == 0 ? MARK_EMPTY_AXIS : MARK_AXIS;
    static constexpr uint8_t BOTTOM_MARKS[] = {MARK_NUMERIC, BOX_HORIZONTAL, MARK_MIXED, MARK_NESTED};
    p.at(bottom, lead) = BOTTOM_MARKS[contents];
    for (uint64_t r = 0; r < rows; ++r) {
        for (uint64_t c = 0; c < lead; ++c) p.at(r + 1, c) = BOX_VERTICAL;
        for (uint64_t c = 0; c < columns; ++c)
            p.at(r + 1, lead + c) = r < inside.rows && c < inside.width ? inside.at(r, c) : APL_BLANK;
        p.at(r + 1, right) = BOX_VERTICAL;
        poll.count(columns + lead + 1);
    }
    if (rank >= 2)
        for (unsigned axis = 0; axis + 1 < rank; ++axis)
            p.at(1, axis) = shape[axis] == 0 ? MARK_EMPTY_LEADING_AXIS : MARK_LEADING_AXIS;
    return p;
}

CharPicture display_structure(uint64_t array, Workspace* ws) {
    int16_t budget = ws->depth_budget;
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    CharPicture p = structure(array, ws);
    ws->depth_budget = budget;
    return p;
}

// More than any one capture of the display of `b` takes above the heap
// top: a simple array's cells, or the picture of a nested array of simple
// scalars, whichever of its sub-arrays is formatted takes most.  Beyond any
// workspace where the display would stop with an error of its own (nesting
// too deep, a prototype out of its block) or has no such bound.
uint64_t display_capture_room(uint64_t b, int16_t depth, Workspace* ws) {
    if (!needs_nested_case(ws, b)) return array_display_room(b, ws);
    if (depth == 0) return ROOM_BEYOND_ANY_WORKSPACE;
    uint64_t n = array_element_count(ws, b);
    if (n == 0) {
        uint64_t item = stored_prototype(ws, b);
        if (item == 0 || array_rank_field(ws, item) % 4 != 0 || array_rank(ws, item) > MAX_RANK ||
            item + ARRAY_SHAPE + 8 * uint64_t(array_rank(ws, item)) > b + block_size(ws, b))
            return ROOM_BEYOND_ANY_WORKSPACE;
        return display_capture_room(item, int16_t(depth - 1), ws);
    }
    uint64_t most = 0;
    for (uint64_t i = 0; i < n && most < ROOM_BEYOND_ANY_WORKSPACE; ++i)
        most = std::max(most, display_capture_room(nested_item(ws, b, i), int16_t(depth - 1), ws));
    return most;
}

// Whether the display of `array` may start: the heap is compacted first
// unless the room above its top holds every capture the display makes.
bool room_to_display(uint64_t array, Workspace* ws) {
    compact_heap_unless_room(display_capture_room(array, NESTING_DEPTH_BUDGET, ws), ws);
    return ws->stack_top - ws->heap_top >= DISPLAY_MINIMUM_FREE;
}

int quad_display(Workspace* ws) {
    if (!room_to_display(cursor_array(ws, RIGHT_CURSOR_POS), ws)) ws_full_error(ws);
    CharPicture p = display_structure(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    uint64_t bytes = p.rows * p.width;
    uint64_t block = block_size_for(bytes + 2 * MATRIX_RANK_FIELD + 4);
    // The picture is the host's: the holes left above are closed now when
    // the result needs their room.
    auto short_of_room = [&] { return ws->heap_top + block + HEAP_MARGIN + RESULT_ITEM_BYTES >= ws->stack_top; };
    if (short_of_room() && ws->freed_bytes != 0) compact_heap_now(ws);
    if (short_of_room()) display_too_large(ws);
    uint8_t* data = new_result_array(TYPE_CHAR, {p.rows, p.width}, ws);
    WorkPoll poll(ws);
    for (uint64_t at = 0; at < bytes; at += WORK_POLL_BLOCK) {
        uint64_t block = std::min(bytes - at, WORK_POLL_BLOCK);
        std::memcpy(data + at, p.chars.data() + at, block);
        poll.count(block);
    }
    return STATE_FUNCTION_RESULT;
}

int cmd_display(const CommandCall& call, Workspace* ws) {
    SymbolLookup found = lookup_symbol(unsigned(call.number), ws);
    uint8_t cls = found.absent ? uint8_t(NC_UNDEFINED) : uint8_t(symbol_at(ws, found.position).name_class & 0x7F);
    bool has_value = !found.absent && symbol_at(ws, found.position).value != 0;
    const char* message = nullptr;
    if (cls == NC_UNDEFINED || (cls == NC_VARIABLE && !has_value)) message = error_message(ERR_VALUE);
    else if (cls != NC_VARIABLE) message = error_message(ERR_DOMAIN);
    else if (!room_to_display(symbol_at(ws, found.position).value, ws)) message = error_message(ERR_WS_FULL);
    if (message) {
        print_message_line(message, ws);
        return COMMAND_DONE;
    }
    CharPicture p = display_structure(symbol_at(ws, found.position).value, ws);
    end_line_if_started(ws);
    for (uint64_t r = 0; r < p.rows; ++r) {
        print_chars(&p.chars[r * p.width], p.width, ws);
        print_newline(ws);
    }
    return COMMAND_DONE;
}
