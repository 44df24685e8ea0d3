// Continuations and operand loops (see continuations.h): the record, the
// resume dispatch, each, the outer product, and reduce and scan run through
// the executor, the cells they push, the operand applied to the fill of an
// empty argument, and the gathering of the results into the operator's
// result.
#include "engine/core/continuations.h"
#include "engine/core/object_hooks.h"

#include <array>
#include <cstring>

#include "engine/core/derived.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/primitive_items.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"

namespace {

constexpr const char* UNIT = "aplssyn";
constexpr int LOC_UNKNOWN_KIND = 8555;

// The depth budget of the prototype of an empty loop's result.
constexpr int16_t PROTOTYPE_DEPTH = 100;

// What an empty loop applies in place of its operand: the zero function for
// a scalar primitive, ⍉ for ⌹.
constexpr uint8_t TOKEN_ZERO_FUNCTION = 2 * ZERO_FUNCTION_INDEX + 1;

constexpr uint8_t MODIFIER_BITS = MOD_REDUCE_SCAN | MOD_EACH | MOD_OUTER_PRODUCT;

uint64_t& field(uint64_t k, uint64_t f, Workspace* ws) { return continuation_field(ws, k, f); }

void push_word(uint64_t v, Workspace* ws) { push_new_item(TAG_CONTINUATION, 0, v, ws); }

// The fields of a saved cursor, deepest first (see continuations.h).
void push_saved_cursor(uint64_t cursor, Workspace* ws) {
    const ElementCursor c = cursor_at(ws, cursor);
    push_word(uint64_t(c.bits_left) | uint64_t(c.flags) << 16, ws);
    push_word(c.word, ws);
    push_word(c.stride, ws);
    push_word(c.start, ws);
    push_word(c.position, ws);
    push_word(c.slot, ws);
}

// ------------------------------------------------------------ cells

// Pushes a copy of the block at `offset` within the block held in `slot`
// as a new item of the tag and subtag given.
void push_block_copy(uint64_t slot, uint64_t offset, uint8_t tag, uint8_t subtag, Workspace* ws) {
    uint64_t bytes = block_size(ws, ws_u64(ws, slot) + offset) - BLOCK_HEADER_BYTES;
    uint64_t value_word = push_new_block_item(bytes, ws);
    uint64_t source = ws_u64(ws, slot) + offset;
    std::memcpy(ws_ptr(ws, ws_u64(ws, value_word) + BLOCK_DATA), ws_ptr(ws, source + BLOCK_DATA), bytes);
    StackItem& it = top_item(ws);
    it.tag = tag;
    it.subtag = subtag;
}

// Pushes a new scalar of `type` holding the element bytes given.
void push_scalar(uint8_t type, const uint8_t* element, unsigned size, Workspace* ws) {
    alloc_array(1, 0, type, 0, ws);
    std::memcpy(array_data(ws, new_array_block(ws)), element, size);
    top_item(ws).subtag = 0;
}

// Pushes element i of the loop's right or left argument (its only element
// when it is a single element extended to the other's shape).
void push_cell(uint64_t k, uint64_t cursor, uint64_t i, Workspace* ws) {
    push_array_element(field(k, cursor + SC_SLOT, ws), field(k, cursor + SC_STRIDE, ws) == 0 ? 0 : i, ws);
}

// An argument of an empty loop gives its fill when it is empty itself
// (the workspace cursors are still those the loop was started with).
bool argument_is_empty(uint64_t k, uint64_t cursor, Workspace* ws) {
    return array_element_count(ws, ws_u64(ws, field(k, cursor + SC_SLOT, ws))) == 0;
}

// Pushes the function that applies the loop's operand: the operand's own
// item when it is a plain primitive or named function, otherwise a private
// copy of the derived function's record without its operator bits.
void push_loop_function(uint64_t k, Workspace* ws) {
    uint64_t function = k + CR_CALL_FUNCTION;
    uint32_t count = item_token_count(ws_item(ws, function));
    uint64_t slot = derived_record_slot(function, ws);
    uint64_t record = ws_u64(ws, slot);
    uint8_t tag = ws_ref<uint8_t>(ws, record + DR_FIRST);
    bool plain = (tag == CLASS_PRIMITIVE || tag == CLASS_NAMED_FUNCTION) &&
                 ws_ref<uint8_t>(ws, record + DR_OPERATOR) == 0 &&
                 ws_load<uint64_t>(ws, record + DR_OPERATOR_TOKEN) == 0 &&
                 ws_load<uint64_t>(ws, record + DR_FUNCTION_AXIS) == 0;
    if (plain) {
        uint8_t subtag = ws_ref<uint8_t>(ws, record + DR_FIRST + SLOT_SUBTAG) & uint8_t(~MODIFIER_BITS);
        push_new_item(tag, subtag, ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE), ws);
    } else {
        push_block_copy(slot, 0, TAG_DERIVED, 0, ws);
    }
    set_item_token_count(top_item(ws), count);
}

// Pushes the operand that an empty loop applies to the fill: false when the
// operand is not applied (a named function or a defined operator's derived
// function, which would run for nothing), the fill then being the result.
bool push_fill_operand(uint64_t k, bool dyadic, Workspace* ws) {
    uint64_t function = k + CR_CALL_FUNCTION;
    uint32_t count = item_token_count(ws_item(ws, function));
    uint64_t slot = derived_record_slot(function, ws);
    uint64_t offset = 0;
    for (;;) {
        uint64_t record = ws_u64(ws, slot) + offset;
        if (ws_ref<uint8_t>(ws, record + DR_OPERATOR) == INNER_PRODUCT_MARK) domain_error(ws);
        if (ws_load<uint64_t>(ws, record + DR_OPERATOR_TOKEN) != 0) return false;
        uint8_t tag = ws_ref<uint8_t>(ws, record + DR_FIRST);
        uint8_t subtag = ws_ref<uint8_t>(ws, record + DR_FIRST + SLOT_SUBTAG);
        uint64_t value = ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE);
        if (tag == OPERAND_EMBEDDED) {
            if (array_type(ws, record + value) != TYPE_DERIVED) return false;
            if (subtag & MOD_REDUCE_SCAN) domain_error(ws);
            offset += value;
            if (subtag & (MOD_EACH | MOD_OUTER_PRODUCT)) {
                push_block_copy(slot, offset, TAG_DERIVED, subtag, ws);
                break;
            }
            continue;
        }
        if (tag != CLASS_PRIMITIVE) return false;
        if (ws_load<uint64_t>(ws, record + DR_FUNCTION_AXIS) != 0) {
            push_block_copy(slot, offset, TAG_DERIVED, 0, ws);
            break;
        }
        uint8_t token = uint8_t(value);
        uint32_t scalar = dyadic ? EF_DYADIC_SCALAR : EF_MONADIC_SCALAR;
        if (primitive_routines.flags[token >> 1] & scalar)
            token = TOKEN_ZERO_FUNCTION;
        else if (token == TOKEN_DOMINO)
            token = TOKEN_TRANSPOSE;
        push_new_item(CLASS_PRIMITIVE, 0, (value & ~uint64_t(0xFF)) | token, ws);
        break;
    }
    set_item_token_count(top_item(ws), count);
    return true;
}

// The cells of one application of the operand: the continuation pointer,
// the right cell, the function and, for a dyadic loop, the left cell.
int push_each_cell(uint64_t k, uint64_t i, bool dyadic, Workspace* ws) {
    push_scratch_item(k, ws);
    push_cell(k, CR_RIGHT_CURSOR, i, ws);
    push_loop_function(k, ws);
    if (!dyadic) return STATE_APPLY_MONADIC;
    push_cell(k, CR_LEFT_CURSOR, i, ws);
    return STATE_APPLY_DYADIC;
}

// Cell i of an outer product pairs left element i ÷ n with right element
// i mod n, n the right count.
int push_outer_cell(uint64_t k, uint64_t i, Workspace* ws) {
    uint64_t n = field(k, CR_EXTRA, ws);
    push_scratch_item(k, ws);
    push_cell(k, CR_RIGHT_CURSOR, i % n, ws);
    push_loop_function(k, ws);
    push_cell(k, CR_LEFT_CURSOR, i / n, ws);
    return STATE_APPLY_DYADIC;
}

// An empty loop: the operand applied once to the fills (or not at all), its
// result to be turned into the prototype of the empty result.
int push_empty_cells(uint64_t k, uint64_t empty_kind, bool dyadic, Workspace* ws) {
    field(k, CR_CONTINUATION_KIND, ws) = empty_kind;
    push_scratch_item(k, ws);
    if (argument_is_empty(k, CR_RIGHT_CURSOR, ws))
        primitive_routines.make_fill_element(RIGHT_CURSOR_POS, ws);
    else
        push_cell(k, CR_RIGHT_CURSOR, 0, ws);
    if (!push_fill_operand(k, dyadic, ws)) return resume_continuation(ws);
    if (!dyadic) return STATE_APPLY_MONADIC;
    if (argument_is_empty(k, CR_LEFT_CURSOR, ws))
        primitive_routines.make_fill_scalar(LEFT_CURSOR_POS, ws);
    else
        push_cell(k, CR_LEFT_CURSOR, 0, ws);
    return STATE_APPLY_DYADIC;
}

// ------------------------------------------------------------ results

// The shape of the loop's result: the shape of the array whose slot the
// record's extra word holds, or for an outer product the left shape
// followed by the right.
void append_shape(ResultShape& shape, uint64_t b, Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    for (unsigned i = 0; i < rank; ++i) shape.words[shape.rank++] = array_shape(ws, b)[i];
}

// Bits of the axis loops' form field; the axis is in the bits above them.
constexpr uint64_t FORM_WINDOWED = 1;
constexpr uint64_t FORM_REVERSED = 2;
constexpr uint64_t FORM_CUMULATIVE = 4;
constexpr unsigned FORM_AXIS_SHIFT = 8;

ResultShape loop_result_shape(uint64_t k, Workspace* ws) {
    ResultShape shape;
    uint64_t kind = field(k, CR_CONTINUATION_KIND, ws);
    if (kind == CK_OUTER_PRODUCT || kind == CK_OUTER_PRODUCT_EMPTY) {
        append_shape(shape, ws_u64(ws, field(k, CR_LEFT_CURSOR + SC_SLOT, ws)), ws);
        append_shape(shape, ws_u64(ws, field(k, CR_RIGHT_CURSOR + SC_SLOT, ws)), ws);
    } else if (kind == CK_REDUCE_WINDOWS) {
        // The argument's shape without the axis, or with its windows.
        append_shape(shape, ws_u64(ws, field(k, CR_RIGHT_CURSOR + SC_SLOT, ws)), ws);
        uint64_t form = field(k, CR_AXIS_FORM, ws);
        unsigned axis = unsigned(form >> FORM_AXIS_SHIFT);
        if (shape.rank == 0) return shape;
        if (form & FORM_WINDOWED) {
            shape.words[axis] = field(k, CR_AXIS_LENGTH, ws) - field(k, CR_WINDOW, ws) + 1;
        } else {
            for (unsigned i = axis; i + 1 < shape.rank; ++i) shape.words[i] = shape.words[i + 1];
            --shape.rank;
        }
    } else if (kind == CK_SCAN_CELLS) {
        append_shape(shape, ws_u64(ws, field(k, CR_RIGHT_CURSOR + SC_SLOT, ws)), ws);
    } else {
        append_shape(shape, ws_u64(ws, field(k, CR_EXTRA, ws)), ws);
    }
    return shape;
}

bool is_numeric(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// The type of an array that holds the result blocks as its items: simple
// when every one is a simple scalar of a common type (Boolean, integer and
// float widen to the widest; characters and references only among
// themselves), else nested.
uint8_t common_item_type(uint8_t common, uint64_t b, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    bool simple = array_rank(ws, b) == 0 && (is_numeric(type) || type == TYPE_CHAR || type == TYPE_REF);
    if (!simple || common == TYPE_NESTED) return TYPE_NESTED;
    if (common == 0) return type;
    if (is_numeric(common) && is_numeric(type)) return common > type ? common : type;
    return common == type ? type : uint8_t(TYPE_NESTED);
}

// Stores the simple scalar at block `item` as element j of the simple array
// whose data start at `data`, in the array's type.
void store_scalar_item(uint64_t data, uint64_t j, uint8_t type, uint64_t item, Workspace* ws) {
    uint8_t from = array_type(ws, item);
    uint64_t at = item + ARRAY_SHAPE;
    uint64_t word = ws_load<uint64_t>(ws, at);
    switch (type) {
        case TYPE_BOOL: set_bool_element(&ws_u64(ws, data), j, word >> 63); break;
        case TYPE_INT: ws_store<int64_t>(ws, data + 8 * j, from == TYPE_BOOL ? int64_t(word >> 63) : int64_t(word)); break;
        case TYPE_FLOAT: {
            double v = from == TYPE_FLOAT ? ws_load<double>(ws, at)
                       : from == TYPE_BOOL ? double(word >> 63) : double(int64_t(word));
            ws_store<double>(ws, data + 8 * j, v);
            break;
        }
        case TYPE_CHAR: ws_ref<uint8_t>(ws, data + j) = ws_ref<uint8_t>(ws, at); break;
        default: ws_store<uint64_t>(ws, data + 8 * j, word); break;
    }
}

// Copies the block `source` as a sub-block at `dest` inside a nested array.
void copy_sub_block(uint64_t source, uint64_t dest, Workspace* ws) {
    std::memmove(ws_ptr(ws, dest), ws_ptr(ws, source), block_size(ws, source));
    block_kind(ws, dest) = 0;
    block_flags(ws, dest) = 0;
}

// The result array on top of the stack replaces the record: it moves into
// the record's last item, which becomes the stack top.
int place_loop_result(uint64_t k, Workspace* ws) {
    uint64_t result = top_item(ws).value;
    uint64_t slot = k + CR_RESULT;
    StackItem& it = ws_item(ws, slot);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    it.subtag = 0;
    adopt_block(slot, result, ws);
    ws->stack_top = slot;
    return STATE_FUNCTION_RESULT;
}

uint64_t result_block(uint64_t k, uint64_t j, Workspace* ws) { return ws_item(ws, k - 16 * (j + 1)).value; }

// The count results above the record, the first nearest to it, gathered.
int finish_element_loop(uint64_t k, Workspace* ws) {
    gather_result_items(k - 16, field(k, CR_COUNT, ws), loop_result_shape(k, ws), ws);
    return place_loop_result(k, ws);
}

// An empty loop: the operand's result on the fills (or the fill itself)
// becomes the prototype of the empty result.
int finish_empty_loop(uint64_t k, Workspace* ws) {
    pop_item_over_next(ws);
    gather_result_items(k - 16, 0, loop_result_shape(k, ws), ws);
    return place_loop_result(k, ws);
}

// ------------------------------------------------------------ axis loops

// Whether the loop folds each window from its first element on.
bool folds_forwards(uint64_t k, Workspace* ws) {
    return field(k, CR_CONTINUATION_KIND, ws) == CK_REDUCE_WINDOWS && (field(k, CR_AXIS_FORM, ws) & FORM_REVERSED);
}

// Pushes the next application of an axis loop, whose value so far lies on
// top: the function and the next element along the axis, its left
// argument.
int push_fold_step(uint64_t k, Workspace* ws) {
    --field(k, CR_APPLICATIONS_LEFT, ws);
    uint64_t element = field(k, CR_NEXT_ELEMENT, ws);
    uint64_t stride = field(k, CR_AXIS_STRIDE, ws);
    field(k, CR_NEXT_ELEMENT, ws) = folds_forwards(k, ws) ? element + stride : element - stride;
    push_loop_function(k, ws);
    push_array_element(field(k, CR_RIGHT_CURSOR + SC_SLOT, ws), element, ws);
    return STATE_APPLY_DYADIC;
}

// The element result r starts from and the applications that fold the
// others of its elements into it.
struct FoldStart {
    uint64_t first;
    uint64_t applications;
};

FoldStart window_start(uint64_t k, uint64_t r, Workspace* ws) {
    uint64_t length = field(k, CR_AXIS_LENGTH, ws);
    uint64_t stride = field(k, CR_AXIS_STRIDE, ws);
    uint64_t window = field(k, CR_WINDOW, ws);
    uint64_t windows = field(k, CR_AXIS_FORM, ws) & FORM_WINDOWED ? length - window + 1 : 1;
    uint64_t inner = r % stride;
    uint64_t w = r / stride % windows;
    uint64_t outer = r / stride / windows;
    uint64_t first = (outer * length + w) * stride + inner;
    if (!folds_forwards(k, ws)) first += (window - 1) * stride;
    return {first, window - 1};
}

// A scan's result r reduces the elements up to it along the axis.
FoldStart cell_start(uint64_t k, uint64_t r, Workspace* ws) {
    return {r, r / field(k, CR_AXIS_STRIDE, ws) % field(k, CR_AXIS_LENGTH, ws)};
}

// Pushes a copy of result j, complete, as an argument of its own.
void push_result_copy(uint64_t k, uint64_t j, Workspace* ws) {
    uint64_t bytes = block_size(ws, result_block(k, j, ws)) - BLOCK_HEADER_BYTES;
    uint64_t value_word = push_new_block_item(bytes, ws);
    std::memcpy(ws_ptr(ws, ws_u64(ws, value_word) + BLOCK_DATA), ws_ptr(ws, result_block(k, j, ws) + BLOCK_DATA),
                bytes);
    StackItem& it = top_item(ws);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    it.subtag = 0;
}

// Result r of a cumulative scan past the first along its axis: the result
// before it, f element r.
int push_cumulative_step(uint64_t k, uint64_t r, Workspace* ws) {
    push_scratch_item(k, ws);
    push_array_element(field(k, CR_RIGHT_CURSOR + SC_SLOT, ws), r, ws);
    push_loop_function(k, ws);
    push_result_copy(k, r - field(k, CR_AXIS_STRIDE, ws), ws);
    field(k, CR_APPLICATIONS_LEFT, ws) = 0;
    return STATE_APPLY_DYADIC;
}

// Starts the results from the current position on, each with its first
// element over a new continuation pointer; a result that is that element
// alone is complete at once.
int next_fold(uint64_t k, Workspace* ws) {
    for (;;) {
        uint64_t r = field(k, CR_POSITION, ws);
        if (r == field(k, CR_COUNT, ws)) return finish_element_loop(k, ws);
        FoldStart start = field(k, CR_CONTINUATION_KIND, ws) == CK_SCAN_CELLS ? cell_start(k, r, ws)
                                                                             : window_start(k, r, ws);
        if (start.applications != 0 && (field(k, CR_AXIS_FORM, ws) & FORM_CUMULATIVE))
            return push_cumulative_step(k, r, ws);
        push_scratch_item(k, ws);
        push_array_element(field(k, CR_RIGHT_CURSOR + SC_SLOT, ws), start.first, ws);
        if (start.applications != 0) {
            uint64_t stride = field(k, CR_AXIS_STRIDE, ws);
            field(k, CR_APPLICATIONS_LEFT, ws) = start.applications;
            field(k, CR_NEXT_ELEMENT, ws) = folds_forwards(k, ws) ? start.first + stride : start.first - stride;
            return push_fold_step(k, ws);
        }
        pop_item_over_next(ws);
        ++field(k, CR_POSITION, ws);
    }
}

// An application of an axis loop came back: the next one, or its result is
// complete.
int next_fold_step(uint64_t k, Workspace* ws) {
    if (field(k, CR_APPLICATIONS_LEFT, ws) != 0) return push_fold_step(k, ws);
    pop_item_over_next(ws);
    ++field(k, CR_POSITION, ws);
    return next_fold(k, ws);
}

int start_axis_loop(uint64_t kind, uint64_t results, const AxisLoop& loop, Workspace* ws) {
    uint64_t k = save_executor_registers(kind, results, 0, ws);
    field(k, CR_AXIS_LENGTH, ws) = loop.length;
    field(k, CR_AXIS_STRIDE, ws) = loop.stride;
    field(k, CR_WINDOW, ws) = loop.window;
    field(k, CR_AXIS_FORM, ws) = (loop.windowed ? FORM_WINDOWED : 0) | (loop.reversed ? FORM_REVERSED : 0) |
                                 (loop.cumulative ? FORM_CUMULATIVE : 0) | uint64_t(loop.axis) << FORM_AXIS_SHIFT;
    return next_fold(k, ws);
}

// An operand result came back to an each or outer-product loop.
int next_cell(uint64_t k, Workspace* ws) {
    pop_item_over_next(ws);
    uint64_t done = ++field(k, CR_POSITION, ws);
    if (done == field(k, CR_COUNT, ws)) return finish_element_loop(k, ws);
    switch (field(k, CR_CONTINUATION_KIND, ws)) {
        case CK_EACH: return push_each_cell(k, done, false, ws);
        case CK_EACH_DYADIC: return push_each_cell(k, done, true, ws);
        default: return push_outer_cell(k, done, ws);
    }
}

}  // namespace

void push_array_element(uint64_t slot, uint64_t i, Workspace* ws) {
    uint64_t b = ws_u64(ws, slot);
    uint8_t type = array_type(ws, b);
    uint64_t data = b + array_data_offset(ws, b);
    if (type == TYPE_NESTED) {
        push_block_copy(slot, ws_load<uint64_t>(ws, data + 8 * i), TAG_OWNS | CLASS_ARRAY, 0, ws);
        return;
    }
    uint8_t element[16] = {};
    unsigned size = element_size_of_type(type);
    if (type == TYPE_BOOL) {
        uint64_t word = (ws_load<uint64_t>(ws, data + 8 * (i / 64)) << (i % 64)) & (uint64_t(1) << 63);
        std::memcpy(element, &word, 8);
    } else {
        std::memcpy(element, ws_ptr(ws, data + i * size), size);
    }
    push_scalar(type, element, size, ws);
}

void gather_result_items(uint64_t first, uint64_t n, const ResultShape& shape, Workspace* ws) {
    auto item_block = [&](uint64_t j) { return ws_item(ws, first - 16 * j).value; };
    if (n == 0) {
        ws->depth_budget = PROTOTYPE_DEPTH;
        make_prototype_in_place(item_block(0), ws);
    }
    uint8_t type = 0;
    uint64_t extra = 0;
    for (uint64_t j = 0; j < (n == 0 ? 1 : n); ++j) {
        uint64_t b = item_block(j);
        type = common_item_type(type, b, ws);
        extra += block_size(ws, b);
    }
    uint64_t* words = alloc_array(int64_t(n), 4 * shape.rank, type, type == TYPE_NESTED ? extra : 0, ws);
    std::memcpy(words, shape.words.data(), 8 * uint64_t(shape.rank));
    uint64_t result = new_array_block(ws);
    uint64_t data = result + ws->new_data_offset;
    uint64_t at = ws->new_extra_offset;
    if (n == 0 && type == TYPE_NESTED) copy_sub_block(item_block(0), result + at, ws);
    for (uint64_t j = 0; j < n; ++j) {
        uint64_t b = item_block(j);
        if (type == TYPE_NESTED) {
            ws_store<uint64_t>(ws, data + 8 * j, at);
            copy_sub_block(b, result + at, ws);
            at += block_size(ws, b);
        } else {
            store_scalar_item(data, j, type, b, ws);
        }
    }
    for (uint64_t j = 0; j < (n == 0 ? 1 : n); ++j) free_block(item_block(j), ws);
}

uint64_t save_executor_registers(uint64_t kind, uint64_t count, uint64_t extra, Workspace* ws) {
    push_word(extra, ws);
    push_word(extra, ws);
    push_saved_cursor(LEFT_CURSOR_POS, ws);
    push_saved_cursor(RIGHT_CURSOR_POS, ws);
    push_word(0, ws);
    push_word(count, ws);
    push_word(kind, ws);
    return ws->stack_top;
}

int resume_continuation(Workspace* ws) {
    // A loop's applications may run for as long as its line does (a scan
    // applies its operand to every prefix afresh): each one polls.
    check_interrupt_within_line(ws);
    uint64_t k = ws_item(ws, ws->stack_top + 16).value;
    switch (field(k, CR_CONTINUATION_KIND, ws)) {
        case CK_EACH:
        case CK_EACH_DYADIC:
        case CK_OUTER_PRODUCT: return next_cell(k, ws);
        case CK_REDUCE_WINDOWS:
        case CK_SCAN_CELLS: return next_fold_step(k, ws);
        case CK_INNER_ENCLOSE_RIGHT:
        case CK_INNER_ENCLOSE_LEFT:
        case CK_INNER_OUTER: return primitive_routines.resume_inner_product(k, ws);
        case CK_EACH_EMPTY:
        case CK_EACH_DYADIC_EMPTY:
        case CK_OUTER_PRODUCT_EMPTY: return finish_empty_loop(k, ws);
        case CK_MEMBER_LOOP:
        case CK_CONSTRUCTOR_END:
            if (object_routines.resume_object_continuation)
                return object_routines.resume_object_continuation(field(k, CR_CONTINUATION_KIND, ws), ws);
            system_error_at(UNIT, LOC_UNKNOWN_KIND, ws);
        default: system_error_at(UNIT, LOC_UNKNOWN_KIND, ws);
    }
}

int begin_element_loop(Workspace* ws) {
    const ElementCursor& right = cursor_at(ws, RIGHT_CURSOR_POS);
    uint64_t count = right.count;
    uint64_t k = save_executor_registers(CK_EACH, count, right.slot, ws);
    if (count == 0) return push_empty_cells(k, CK_EACH_EMPTY, false, ws);
    return push_each_cell(k, 0, false, ws);
}

uint64_t setup_argument_cursors(Workspace* ws) {
    const ElementCursor& left = cursor_at(ws, LEFT_CURSOR_POS);
    const ElementCursor& right = cursor_at(ws, RIGHT_CURSOR_POS);
    bool left_single = left.flags & CF_SINGLE;
    bool right_single = right.flags & CF_SINGLE;
    uint64_t lb = cursor_array(ws, LEFT_CURSOR_POS);
    uint64_t rb = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned left_rank = array_rank(ws, lb);
    unsigned right_rank = array_rank(ws, rb);
    if (!left_single && !right_single) {
        if (left_rank != right_rank) rank_error(ws);
        for (unsigned i = 0; i < left_rank; ++i)
            if (array_shape(ws, lb)[i] != array_shape(ws, rb)[i]) length_error(ws);
    }
    if (right_single && (!left_single || left_rank > right_rank)) return LEFT_CURSOR_POS;
    return RIGHT_CURSOR_POS;
}

int begin_operator_loop(Workspace* ws) {
    uint64_t donor = setup_argument_cursors(ws);
    const ElementCursor& c = cursor_at(ws, donor);
    uint64_t count = c.count;
    uint64_t k = save_executor_registers(CK_EACH_DYADIC, count, c.slot, ws);
    if (count == 0) return push_empty_cells(k, CK_EACH_DYADIC_EMPTY, true, ws);
    return push_each_cell(k, 0, true, ws);
}

int outer_product_loop_setup(Workspace* ws) {
    uint64_t lb = cursor_array(ws, LEFT_CURSOR_POS);
    uint64_t rb = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_rank(ws, lb) + array_rank(ws, rb) > MAX_RANK) system_limit_error_8(ws);
    uint64_t right_count = array_element_count(ws, rb);
    uint64_t count;
    if (__builtin_mul_overflow(array_element_count(ws, lb), right_count, &count)) ws_full_error(ws);
    uint64_t k = save_executor_registers(CK_OUTER_PRODUCT, count, right_count, ws);
    if (count == 0) return push_empty_cells(k, CK_OUTER_PRODUCT_EMPTY, true, ws);
    return push_outer_cell(k, 0, ws);
}

int start_reduce_loop(const AxisLoop& loop, Workspace* ws) {
    uint64_t count = cursor_at(ws, RIGHT_CURSOR_POS).count;
    uint64_t results = count / loop.length / loop.stride;
    if (loop.windowed) results *= loop.length - loop.window + 1;
    return start_axis_loop(CK_REDUCE_WINDOWS, results * loop.stride, loop, ws);
}

int start_scan_loop(const AxisLoop& loop, Workspace* ws) {
    return start_axis_loop(CK_SCAN_CELLS, cursor_at(ws, RIGHT_CURSOR_POS).count, loop, ws);
}

int reset_frame_with_empty_result(uint64_t p, Workspace* ws) {
    uint64_t results = ws_u64(ws, p + 24);
    for (uint64_t i = 1; i <= results; ++i) free_item_block(ws_item(ws, p - 16 * i), ws);
    ws->stack_top = p + 256;
    top_item(ws) = StackItem{TAG_VALUE, SUBTAG_NO_VALUE, {}, 0};
    return 2;
}
