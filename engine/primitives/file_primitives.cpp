// The file primitives ⍈ ⍇ ⍐ ⍗: their argument checks, and the library
// container operation or logical unit each form reaches.
#include "engine/primitives/file_primitives.h"

#include <cmath>
#include <iterator>

#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/match_find_iota.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/stack.h"

namespace {

// Modes of ⍐: 0, 1 or 2.
constexpr uint64_t LAST_MODE = 2;
// Single left numbers of ⍇: those below the count that name a query (1, 2,
// 3, 5, 6, 7); 0 and 4 name none.
constexpr bool SELECTOR_NAMES_QUERY[] = {false, true, true, true, false, true, true, true};
// Taken from the table itself, so an entry added to the table widens the range that dyadic ⍇
// accepts.
constexpr uint64_t SELECTOR_COUNT = std::size(SELECTOR_NAMES_QUERY);
// Second left numbers of ⍇ with several left numbers: the two operations
// on a pair of files.
constexpr int64_t PAIR_OPERATION = 0;
// Either operation number arrives as the left argument's component number: a left argument of 5 64
// gives tie 5 and operation 64.
constexpr int64_t PAIR_OPERATION_64 = 64;
// A component number with a fraction must leave room for its insertion
// point as a negative integer.
constexpr double COMPONENT_LIMIT = 9223372036854775808.0;
// The hold inquiries that several left numbers of ⍐ ask for first.
constexpr int64_t HOLD_INQUIRY_FILE = 6;
constexpr int64_t HOLD_INQUIRY_COMPONENT = 7;

// Null until installed. The handlers call through these pointers directly, so both installations
// must come before the first file primitive runs.
FileContainerRoutines containers{};
LogicalUnitTransfer logical_unit_transfer = nullptr;

// The empty integer vector, complete when pushed.
void push_empty_vector(Workspace* ws) {
    // The 4 makes this a vector, and the one shape word written is its length, 0.
    alloc_array(0, 4, TYPE_INT, 0, ws)[0] = 0;
    // The building mark comes off only after the shape word is stored, so the item is never marked
    // complete with its length unset.
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// The component number: a whole number, or for a number c with a fraction
// the insertion point −(⌊c⌋)−1.
int64_t read_component_number(uint64_t cursor, Workspace* ws) {
    cursor_next_extended(cursor, ws);
    const ExtendedValue& v = cursor_value(ws, cursor);
    // A negative zero passes and is read as component 0.
    if (extended_is_negative(v) && !extended_is_zero(v)) domain_error(ws);
    int64_t whole = 0;
    if (extended_to_integer(v, whole)) return whole;
    double c = extended_to_double(v, ws);
    // Tested on the double, since rounding may carry a value just under the limit up to 2^63,
    // which the cast below could not hold. The negated form refuses a NaN too.
    if (!(c < COMPONENT_LIMIT)) domain_error(ws);
    // 2.5 gives −3 and 0.5 gives −1. The extra −1 keeps every insertion point negative, so it
    // can't be confused with whole component 0.
    return -int64_t(std::floor(c)) - 1;
}

// Shared by both arguments. A negative tie or component makes the result false instead of raising
// an error, because some forms give such numbers a meaning; each caller decides whether to refuse
// them.
bool parse_file_argument(uint64_t cursor, FileArgument& out, uint64_t unit, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    if (array_type(ws, b) == TYPE_NESTED) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n == 0 || n > FILE_ARGUMENT_LIMIT) length_error(ws);
    out = FileArgument{};
    // Each read advances the cursor, so the four numbers must be taken in this order.
    out.tie = cursor_next_integer(cursor, ws);
    if (n > 1) out.component = read_component_number(cursor, ws);
    if (n > 2) out.user = cursor_next_integer(cursor, ws);
    if (n > 3) out.pass = cursor_next_integer(cursor, ws);
    if (out.user == 0 && unit != LOGICAL_UNIT_SELECTOR) out.user = host_routines.account_number();
    return out.tie >= 0 && out.component >= 0;
}

// Counts the elements of the whole array, not those the cursor has left, so it still holds after
// the argument has been parsed.
uint64_t argument_count(uint64_t cursor, Workspace* ws) { return array_element_count(ws, cursor_array(ws, cursor)); }

}  // namespace

// Copies the whole table, so the caller's structure need not outlive the call.
void install_file_container_routines(const FileContainerRoutines& routines) { containers = routines; }

void install_logical_unit_transfer(LogicalUnitTransfer transfer) { logical_unit_transfer = transfer; }

uint64_t file_primitive_axis(uint32_t flags, uint64_t descriptor, Workspace* ws) {
    uint64_t list = descriptor_axis_list(flags, ws);
    if (list == 0) return ws_load<uint16_t>(ws, descriptor + DESCRIPTOR_AXIS);
    if (ws_u64(ws, list) != 1) domain_error(ws);
    uint64_t stored = ws_u64(ws, list + 8);
    // Undoes the index origin in the stored number: under origin 0 a written 1000 is stored as
    // 1001, and it must come back as 1000 to match the logical units' selector.
    return index_origin(ws) == 0 ? stored - 1 : stored;
}

bool parse_file_right_argument(FileArgument& out, uint64_t unit, Workspace* ws) {
    return parse_file_argument(RIGHT_CURSOR_POS, out, unit, ws);
}

bool parse_file_left_argument(FileArgument& out, uint64_t unit, Workspace* ws) {
    return parse_file_argument(LEFT_CURSOR_POS, out, unit, ws);
}

void prim_quad_up_arrow_dyadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t unit = file_primitive_axis(flags, descriptor, ws);
    FileArgument right;
    FileArgument left;
    if (!parse_file_right_argument(right, unit, ws) || right.tie == 0) domain_error(ws);
    // The result can be ignored: the mode check below refuses a negative tie or component.
    parse_file_left_argument(left, unit, ws);
    // One left number is the mode; several are the mode and a 0, and ask
    // for the hold information as it stands before the operation.
    bool several = argument_count(LEFT_CURSOR_POS, ws) != 1;
    // As unsigned, a negative mode becomes a huge number, so one comparison refuses both ends of
    // the range.
    if (uint64_t(left.tie) > LAST_MODE || (several && left.component != 0)) domain_error(ws);
    if (unit == LOGICAL_UNIT_SELECTOR) nonce_error(ws);
    int64_t inquiry = !several ? 0 : right.component == 0 ? HOLD_INQUIRY_FILE : HOLD_INQUIRY_COMPONENT;
    bool done = containers.hold(unit, right, left.tie, inquiry, ws);
    // With several left numbers the hold information already pushed is the result, and `done` is
    // dropped; pushing it as well would leave two results.
    if (!several) push_boolean_scalar(done, ws);
}

void prim_quad_left_arrow_dyadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t unit = file_primitive_axis(flags, descriptor, ws);
    FileArgument right;
    FileArgument left;
    if (!parse_file_right_argument(right, unit, ws)) domain_error(ws);
    if (!parse_file_left_argument(left, unit, ws)) domain_error(ws);
    if (argument_count(LEFT_CURSOR_POS, ws) == 1) {
        // The left tie is known to be non-negative here, so the cast keeps its value.
        uint64_t selector = uint64_t(left.tie);
        if (selector >= SELECTOR_COUNT || !SELECTOR_NAMES_QUERY[selector]) nonce_error(ws);
        if (unit == LOGICAL_UNIT_SELECTOR) nonce_error(ws);
        containers.inquiry(unit, int64_t(selector), right, ws);
        return;
    }
    // From here on this is the pair form: both files must be described by equally many numbers, so
    // a pass number can't be given for one alone.
    if (argument_count(LEFT_CURSOR_POS, ws) != argument_count(RIGHT_CURSOR_POS, ws)) length_error(ws);
    // A right tie of 0 is let through; only the left one must be positive.
    if (left.tie == 0 || right.component != 0) domain_error(ws);
    if (left.component != PAIR_OPERATION && left.component != PAIR_OPERATION_64) domain_error(ws);
    if (unit == LOGICAL_UNIT_SELECTOR) nonce_error(ws);
    push_boolean_scalar(containers.renumber(unit, left, right, ws), ws);
}

void prim_file_write(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t unit = file_primitive_axis(flags, descriptor, ws);
    FileArgument right;
    // The result is ignored because negative numbers choose a form here: a negative tie stores an
    // access matrix, a negative component is an insertion point.
    parse_file_right_argument(right, unit, ws);
    uint64_t value = cursor_array(ws, LEFT_CURSOR_POS);
    if (unit == LOGICAL_UNIT_SELECTOR) {
        // The component is an operation code for a logical unit, so one with a fraction has no
        // meaning.
        if (right.component < 0) domain_error(ws);
        logical_unit_transfer(true, right, value, ws);
    } else if (right.tie < 0) {
        if (right.component != 0) domain_error(ws);
        containers.store_matrix(unit, right, ws);
    } else {
        // The component may be negative here: 2.5 reaches the container as −3, an insertion after
        // component 2.
        if (right.tie == 0 || array_type(ws, value) == TYPE_REF) domain_error(ws);
        containers.write(unit, right, value, ws);
    }
    // Reached by all three branches once their operation has succeeded, since a failure is raised
    // before this point.
    push_empty_vector(ws);
}

void prim_file_read(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t unit = file_primitive_axis(flags, descriptor, ws);
    FileArgument right;
    parse_file_right_argument(right, unit, ws);
    // An insertion point names no existing component to read, so it is refused for every unit.
    if (right.component < 0) domain_error(ws);
    if (unit == LOGICAL_UNIT_SELECTOR) {
        logical_unit_transfer(false, right, 0, ws);
    } else if (right.tie == 0) {
        domain_error(ws);
    } else if (right.tie < 0) {
        if (right.component != 0) domain_error(ws);
        containers.read_matrix(unit, right, ws);
    } else {
        // Nothing is pushed here, as the called routine pushes the value read.
        containers.read(unit, right, ws);
    }
}

void prim_quad_up_arrow_monadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t unit = file_primitive_axis(flags, descriptor, ws);
    FileArgument right;
    // Unlike ⍗, this form accepts a tie of 0.
    if (!parse_file_right_argument(right, unit, ws)) domain_error(ws);
    if (unit == LOGICAL_UNIT_SELECTOR) nonce_error(ws);
    containers.size_limit(unit, right, ws);
}

void prim_quad_down_arrow_monadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t unit = file_primitive_axis(flags, descriptor, ws);
    FileArgument right;
    if (!parse_file_right_argument(right, unit, ws) || right.tie == 0) domain_error(ws);
    // Comes after the argument check, so a bad argument on unit 1000 gives DOMAIN ERROR, not NONCE
    // ERROR.
    if (unit == LOGICAL_UNIT_SELECTOR) nonce_error(ws);
    push_boolean_scalar(containers.remove(unit, right, ws), ws);
}

void prim_quad_down_arrow_dyadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t unit = file_primitive_axis(flags, descriptor, ws);
    FileArgument right;
    FileArgument left;
    // The right argument names a whole file, so a component number is refused; the left one may
    // carry a component or a tie of 0.
    if (!parse_file_right_argument(right, unit, ws) || right.tie == 0 || right.component != 0) domain_error(ws);
    if (!parse_file_left_argument(left, unit, ws)) domain_error(ws);
    if (unit == LOGICAL_UNIT_SELECTOR) nonce_error(ws);
    push_boolean_scalar(containers.erase(unit, left, right, ws), ws);
}
