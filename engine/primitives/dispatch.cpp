// Primitive dispatch: the three tables that describe each primitive token,
// the two dispatchers with their checks in fixed order, the scalar paths,
// and the table of handlers by code.
//
// Invariants:
// - A dispatcher leaves the execution flags word (`argument_domain`) and the
//   function code in the workspace for the handler, the argument loaders
//   and the restart in float, and keeps no state of its own between calls.
// - A handler pushes exactly one result item; with the monadic placeholder
//   that makes four items for the function-result state in both valences.
// - Every code of the two code tables other than the markers (no structural
//   code, no operation, the ':' and '¯' tokens) has an entry in the handler
//   table; the compiler checks it.
#include "engine/primitives/dispatch.h"
#include "engine/primitives/reduce_scan.h"
#include "engine/primitives/selective_assignment.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "engine/core/branch.h"
#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/names.h"
#include "engine/core/upper_routines.h"
#include "engine/primitives/deal.h"
#include "engine/primitives/decode_encode.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/file_primitives.h"
#include "engine/primitives/fill.h"
#include "engine/primitives/format_dyadic.h"
#include "engine/primitives/format_monadic.h"
#include "engine/primitives/grade.h"
#include "engine/primitives/index_of.h"
#include "engine/primitives/indexing.h"
#include "engine/primitives/match_find_iota.h"
#include "engine/primitives/matrix_divide.h"
#include "engine/primitives/products.h"
#include "engine/primitives/replicate_expand.h"
#include "engine/primitives/rotate_transpose.h"
#include "engine/primitives/scalar.h"
#include "engine/primitives/scalar_axis_nested.h"
#include "engine/primitives/scalar_monadic.h"
#include "engine/primitives/set_functions.h"
#include "engine/primitives/shape.h"
#include "engine/primitives/take_drop.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr uint32_t flag_bits(std::initializer_list<int> bits) {
    uint32_t word = 0;
    for (int b : bits) word |= uint32_t(1) << b;
    return word;
}

// The ':' and '¯' tokens (character codes 62 and 64).
constexpr int COLON_INDEX = 62;
constexpr int HIGH_MINUS_INDEX = 64;

// A code for a use that the flags refuse, or that the scalar path serves.
constexpr int32_t NONE = CODE_NO_STRUCTURAL;

struct PrimitiveRow {
    int index;
    uint32_t flags;
    int32_t monadic;
    int32_t dyadic;
};

// The primitives, by token index (the glyph's character code; ≡ ≢ ⍷ ⌷ are
// 64 below theirs).
constexpr PrimitiveRow PRIMITIVES[] = {
    {7, flag_bits({5, 6, 8, 9}), 2843, 2846},                          // ⍐
    {9, flag_bits({5, 6, 8, 9}), 2844, 2847},                          // ⍗
    {11, flag_bits({5, 6, 8, 9}), 2842, 2845},                         // ⍇
    {12, flag_bits({6, 21}), NONE, 2816},                              // ⍈
    {14, flag_bits({0, 1, 2, 6, 8, 9, 16, 19}), NONE, NONE},           // ⍱
    {15, flag_bits({0, 1, 2, 6, 8, 9, 16, 19}), NONE, NONE},           // ⍲
    {16, flag_bits({3, 5, 6}), CODE_GRADE_DOWN, 4878},                 // ⍒
    {17, flag_bits({3, 5, 6}), CODE_GRADE_UP, 4879},                   // ⍋
    {18, flag_bits({5, 6, 9, 19, 20}), 3859, 4876},                    // ⌽
    {19, flag_bits({5, 6, 9, 19, 20}), 4871, 4877},                    // ⍉
    {20, flag_bits({5, 6, 9, 15, 19, 20}), 3859, 4876},                // ⊖
    {21, flag_bits({0, 4, 5, 6, 8, 9, 16}), NONE, NONE},               // ⍟
    {22, flag_bits({3, 5, 6, 8, 9}), CODE_NO_OPERATION, CODE_NO_OPERATION},  // ⌶
    {24, flag_bits({5}), 4113, NONE},                                  // ⍎
    {25, flag_bits({5, 6, 20}), 3076, 3077},                           // ⍕
    {26, flag_bits({6, 9, 15, 19, 20}), NONE, 4101},                   // ⍀
    {27, flag_bits({6, 9, 15, 19, 20}), NONE, 4100},                   // ⌿
    {30, flag_bits({0, 3, 5, 6, 8, 9, 16}), NONE, NONE},               // !
    {31, flag_bits({4, 5, 6, 8, 9}), 2561, 2562},                      // ⌹
    {32, flag_bits({0, 3, 5, 6, 7, 16}), NONE, NONE},                  // the zero function
    {35, flag_bits({0, 2, 6, 8, 9, 16, 19}), NONE, NONE},              // <
    {36, flag_bits({0, 2, 6, 8, 9, 16, 19}), NONE, NONE},              // ≤
    {37, flag_bits({0, 2, 6, 16, 17, 19, 20, 21}), NONE, NONE},        // =
    {38, flag_bits({0, 2, 6, 8, 9, 16, 19}), NONE, NONE},              // >
    {40, flag_bits({0, 1, 2, 6, 8, 9, 13, 16, 19}), NONE, NONE},       // ∨
    {41, flag_bits({0, 1, 2, 6, 8, 9, 13, 16, 19}), NONE, NONE},       // ^
    {42, flag_bits({0, 2, 6, 16, 17, 19, 20, 21}), NONE, NONE},        // ≠
    {43, flag_bits({0, 4, 5, 6, 8, 9, 16}), NONE, NONE},               // ÷
    {44, flag_bits({5, 6, 19, 20, 21}), 4119, 4124},                   // ,
    {45, flag_bits({0, 3, 5, 6, 8, 9, 13, 16}), NONE, NONE},           // +
    {47, flag_bits({6, 9, 19, 20}), NONE, 4100},                       // /
    {61, flag_bits({0, 3, 5, 6, 7, 8, 9, 13, 16}), NONE, NONE},        // ×
    {63, flag_bits({6, 9, 19, 20}), NONE, 4101},                       // \ (backslash)
    {65, flag_bits({6}), NONE, 3073},                                  // ⍺
    {66, flag_bits({3, 6, 8, 9}), NONE, 3840},                         // ⊥
    {67, flag_bits({6, 19, 20, 21}), NONE, 4133},                      // ∩
    {68, flag_bits({0, 3, 5, 6, 7, 8, 9, 13, 16}), NONE, NONE},        // ⌊
    {69, flag_bits({2, 5, 6, 19, 20, 21}), 4114, 4126},                // ∊
    {73, flag_bits({3, 5, 6, 19, 20, 21}), 4117, 4122},                // ⍳
    {77, flag_bits({0, 3, 5, 6, 8, 9, 16}), NONE, NONE},               // |
    {78, flag_bits({3, 6, 8, 9}), NONE, 3841},                         // ⊤
    {79, flag_bits({0, 4, 5, 6, 8, 9, 16}), NONE, NONE},               // ○
    {80, flag_bits({0, 3, 5, 6, 8, 9, 16}), NONE, NONE},               // *
    {81, flag_bits({0, 3, 5, 6, 7, 8, 9}), NONE, 4125},                // ?
    {82, flag_bits({5, 6, 9, 19, 20}), 4118, CODE_RESHAPE},            // ⍴
    {83, flag_bits({0, 3, 5, 6, 7, 8, 9, 13, 16}), NONE, NONE},        // ⌈
    {84, flag_bits({0, 1, 2, 5, 6, 19, 20, 21}), NONE, 4115},          // ~
    {85, flag_bits({6, 9, 19, 20}), NONE, 4864},                       // ↓
    {86, flag_bits({5, 6, 19, 20, 21}), 4131, 4132},                   // ∪
    {88, flag_bits({5, 6, 9, 19, 20}), 4869, 4874},                    // ⊃
    {89, flag_bits({5, 6, 9, 19, 20}), 4870, 4875},                    // ↑
    {90, flag_bits({5, 6, 7, 9, 19, 20}), 4120, 4127},                 // ⊂
    {92, flag_bits({5, 6, 19, 20, 21}), 4137, 4135},                   // ⊢
    {94, flag_bits({0, 2, 6, 8, 9, 16, 19}), NONE, NONE},              // ≥
    {95, flag_bits({0, 3, 5, 6, 8, 9, 16}), NONE, NONE},               // -
    {103, flag_bits({5, 6, 7, 20, 21}), 4121, 4128},                   // ≡
    {104, flag_bits({6, 7, 20, 21}), NONE, 4136},                      // ≢
    {105, flag_bits({2, 6, 7, 19, 20, 21}), NONE, 4129},               // ⍷
    {111, flag_bits({6, 19, 20}), NONE, 3588},                         // ⌷
    {124, flag_bits({5, 6, 19, 20, 21}), 4138, 4134},                  // ⊣
    {125, flag_bits({5, 6, 15, 19, 20, 21}), 4119, 4124},              // ⍪
};

template <class T, class F>
constexpr std::array<T, PRIMITIVE_COUNT> build_table(T fill, F field) {
    std::array<T, PRIMITIVE_COUNT> table{};
    table.fill(fill);
    for (const PrimitiveRow& row : PRIMITIVES) table[std::size_t(row.index)] = field(row);
    return table;
}

template <class F>
constexpr std::array<int32_t, PRIMITIVE_COUNT> build_code_table(F field) {
    std::array<int32_t, PRIMITIVE_COUNT> table = build_table<int32_t>(NONE, field);
    table[COLON_INDEX] = CODE_COLON_HIGH_MINUS;
    table[HIGH_MINUS_INDEX] = CODE_COLON_HIGH_MINUS;
    return table;
}

// The handlers by code, in ascending order of code.  The forms the
// interpreter does not have yet stand on `prim_not_built`; each such entry
// names the handler that will take its place.
struct HandlerEntry {
    int32_t code;
    PrimitiveHandler handler;
};

constexpr HandlerEntry HANDLERS[] = {
    {2561, prim_matrix_inverse},
    {2562, prim_matrix_divide},
    {2816, prim_file_write},
    {2842, prim_file_read},
    {2843, prim_quad_up_arrow_monadic},
    {2844, prim_quad_down_arrow_monadic},
    {2845, prim_quad_left_arrow_dyadic},
    {2846, prim_quad_up_arrow_dyadic},
    {2847, prim_quad_down_arrow_dyadic},
    {3073, prim_format_dyadic_alt},
    {3076, prim_format_monadic},
    {3077, prim_format_dyadic},
    {3588, prim_squad},
    {3840, prim_decode},
    {3841, prim_encode},
    {3859, prim_reverse},
    {4100, prim_replicate},
    {4101, prim_expand},
    {4113, prim_execute},
    {4114, prim_enlist},
    {4115, prim_without},
    {4117, prim_iota},
    {4118, prim_shape},
    {4119, prim_ravel_table},
    {4120, prim_enclose},
    {4121, prim_depth},
    {4122, prim_index_of},
    {CODE_RESHAPE, prim_reshape},
    {4124, prim_catenate},
    {4125, prim_deal},
    {4126, prim_member},
    {4127, prim_partition},
    {4128, prim_match},
    {4129, prim_find},
    {4131, prim_unique},
    {4132, prim_union},
    {4133, prim_intersection},
    {4134, prim_left_dyadic},
    {4135, prim_right_dyadic},
    {4136, prim_not_match},
    {4137, prim_right_monadic},
    {4138, prim_left_monadic},
    {4864, prim_drop},
    {4869, prim_disclose},
    {4870, prim_first},
    {4871, prim_transpose_monadic},
    {CODE_GRADE_UP, prim_grade},
    {CODE_GRADE_DOWN, prim_grade},
    {4874, prim_pick},
    {4875, prim_take},
    {4876, prim_rotate},
    {4877, prim_transpose_dyadic},
    {4878, prim_grade_down_collate},
    {4879, prim_grade_up_collate},
};

constexpr const HandlerEntry* find_handler(int32_t code) {
    const HandlerEntry* end = std::end(HANDLERS);
    const HandlerEntry* at =
        std::lower_bound(std::begin(HANDLERS), end, code, [](const HandlerEntry& e, int32_t c) { return e.code < c; });
    return at != end && at->code == code ? at : nullptr;
}

constexpr bool names_a_handler(int32_t code) {
    return code != CODE_NO_STRUCTURAL && code != CODE_NO_OPERATION && code != CODE_COLON_HIGH_MINUS;
}

constexpr bool handler_table_is_complete() {
    for (std::size_t i = 1; i < std::size(HANDLERS); ++i)
        if (HANDLERS[i - 1].code >= HANDLERS[i].code) return false;
    for (const PrimitiveRow& row : PRIMITIVES) {
        if (names_a_handler(row.monadic) && !find_handler(row.monadic)) return false;
        if (names_a_handler(row.dyadic) && !find_handler(row.dyadic)) return false;
        // A valid use that is not scalar must name a handler (or ⌶'s no operation).
        if ((row.flags & EF_MONADIC) && !(row.flags & EF_MONADIC_SCALAR) && row.monadic == CODE_NO_STRUCTURAL)
            return false;
        if ((row.flags & EF_DYADIC) && !(row.flags & EF_DYADIC_SCALAR) && row.dyadic == CODE_NO_STRUCTURAL)
            return false;
    }
    return true;
}
static_assert(handler_table_is_complete());


// Nesting levels allowed to the recursive walks of one application.
constexpr int16_t NESTING_DEPTH_BUDGET = 100;

// The workspace word that holds the block of an argument item: the item's
// own value word, or the value word of the name it stands for.  VALUE ERROR
// for an item without a value.
uint64_t argument_value_slot(uint64_t item, Workspace* ws) {
    item_value_block(item, ws);
    const StackItem& it = ws_item(ws, item);
    if (item_owns(it)) return item + 8;
    return SYSVAR_TABLE_POS + token_position(uint16_t(it.value)) + offsetof(SymbolEntry, value);
}

void load_argument(uint32_t mask, uint64_t cursor, uint64_t item, Workspace* ws) {
    cursor_init(mask, cursor, argument_value_slot(item, ws), ws);
}

// Looks the token up, refuses a non-primitive (SYNTAX ERROR) and stores the
// execution flags word and the function code.
uint32_t begin_application(uint32_t caller_flags, uint64_t descriptor, Workspace* ws) {
    --ws->tokens_read;
    unsigned index = descriptor_index(ws, descriptor);
    uint32_t flags = primitive_flags_table[index];
    if (flags == 0) syntax_error_invalid_item(ws);
    flags |= caller_flags;
    argument_domain(ws) = flags;
    function_code(ws) = 4 * index;
    return flags;
}

// While a selective assignment evaluates its target, each application
// forgets a previous pick, and only primitives that may select from the
// target may take the marked value.
void check_selective_target(uint32_t flags, Workspace* ws) {
    if (!(assign_flags(ws) & ASSIGN_TARGET_SELECTING)) return;
    assign_flags(ws) &= uint8_t(~ASSIGN_SELECTED_BY_PICK);
    if (!(flags & EF_SELECTABLE)) reject_marked_argument(ws);
}

int call_handler(int32_t code, uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags,
                 Workspace* ws) {
    primitive_handler(code)(left, right, descriptor, flags, ws);
    return STATE_FUNCTION_RESULT;
}

// Bytes of a monadic scalar function's nested result, with items begun
// again in float, for each byte of its argument: a Boolean element becomes
// 16 bytes at most, twice over.
constexpr uint64_t NESTED_SCALAR_RESULT_PER_BYTE = 256;

// A nested argument: the function pervades into its items.  The result and
// every item it gets are laid down in one run from the heap top (scratch
// mode, starting right behind the result's block), and become one heap
// block when the heap top moves past them.  The holes in the heap are
// closed past the threshold only when that run may not fit above the heap
// top as it stands.
int monadic_scalar_path_nested(uint32_t flags, Workspace* ws) {
    uint64_t argument = block_size(ws, cursor_array(ws, RIGHT_CURSOR_POS));
    compact_heap_when_short(room_for(argument, NESTED_SCALAR_RESULT_PER_BYTE) + 2 * HEAP_MARGIN + PUSH_MARGIN, ws);
    alloc_result_like(RIGHT_CURSOR_POS, flags, ws);
    ws->alloc_flags |= AF_SCRATCH;
    ws->scratch_next = ws->heap_top - 8;
    ws->scratch_limit = ws->stack_top;
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    monadic_scalar_nested(flags, ws);
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    ws->heap_top = ws->scratch_next + 8;
    return STATE_FUNCTION_RESULT;
}

int monadic_scalar_path(uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) return monadic_scalar_path_nested(flags, ws);
    if (monadic_scalar_single(flags, array_rank(ws, cursor_array(ws, RIGHT_CURSOR_POS)), ws))
        return STATE_FUNCTION_RESULT;
    for (;;) {
        alloc_result_like(RIGHT_CURSOR_POS, flags, ws);
        if (monadic_scalar_apply(ws) == 0) return STATE_FUNCTION_RESULT;
        flags = restart_in_float(ws);
    }
}

// The rank by which a cursor conforms: an element entered as a single
// value counts as a scalar.
unsigned conforming_rank(uint64_t cursor, Workspace* ws) {
    if (cursor_at(ws, cursor).flags & CF_ENTERED) return 0;
    return array_rank(ws, cursor_array(ws, cursor));
}

}  // namespace

uint64_t shape_donor(Workspace* ws) {
    bool left_single = cursor_at(ws, LEFT_CURSOR_POS).flags & CF_SINGLE;
    bool right_single = cursor_at(ws, RIGHT_CURSOR_POS).flags & CF_SINGLE;
    unsigned left_rank = conforming_rank(LEFT_CURSOR_POS, ws);
    unsigned right_rank = conforming_rank(RIGHT_CURSOR_POS, ws);
    if (!left_single && !right_single) {
        if (left_rank != right_rank) rank_error(ws);
        const uint64_t* left_shape = array_shape(ws, cursor_array(ws, LEFT_CURSOR_POS));
        const uint64_t* right_shape = array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS));
        if (!std::equal(left_shape, left_shape + left_rank, right_shape)) length_error(ws);
        return RIGHT_CURSOR_POS;
    }
    if (!right_single) return RIGHT_CURSOR_POS;
    if (!left_single) return LEFT_CURSOR_POS;
    if (left_rank != right_rank) return left_rank > right_rank ? LEFT_CURSOR_POS : RIGHT_CURSOR_POS;
    bool left_entered = cursor_at(ws, LEFT_CURSOR_POS).flags & CF_ENTERED;
    bool right_entered = cursor_at(ws, RIGHT_CURSOR_POS).flags & CF_ENTERED;
    return left_entered && !right_entered ? RIGHT_CURSOR_POS : LEFT_CURSOR_POS;
}

namespace {

int dyadic_scalar_path(uint64_t descriptor, uint32_t flags, Workspace* ws) {
    // A scalar function given an axis, or applied to a nested argument,
    // pervades along the axis or into the items.
    if (descriptor_axis_list(flags, ws) || descriptor_axis(ws, descriptor) ||
        descriptor_fraction(ws, descriptor))
        return scalar_apply_with_axis(descriptor, flags, ws);
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED || cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED)
        return scalar_apply_nested_arguments(flags, ws);
    uint64_t donor = shape_donor(ws);
    if (scalar_dyadic_single(flags, array_rank(ws, cursor_array(ws, donor)), ws)) return STATE_FUNCTION_RESULT;
    for (;;) {
        alloc_result_like(donor, flags, ws);
        if (scalar_dyadic_driver(ws) == 0) return STATE_FUNCTION_RESULT;
        flags = restart_in_float(ws);
    }
}

// Compress, reshape, take or drop applied by the executor to two plain
// values, as the branch idiom (branch.h) takes it; 0 for any other
// application.
[[gnu::noinline]] int selection_branch(uint8_t token, uint32_t flags, uint64_t descriptor, Workspace* ws) {
    if (descriptor != ws->stack_top + 16 || !plain_descriptor(flags, descriptor, ws)) return 0;
    uint64_t left = plain_argument_block(ws->stack_top, ws);
    uint64_t right = left ? plain_argument_block(ws->stack_top + 32, ws) : 0;
    return right != 0 ? branch_on_selection(token == TOKEN_DROP ? 0 : 1, left, right, ws) : 0;
}

// The dyadic application after its first checks, but for two plain
// scalars.
[[gnu::noinline]] int dyadic_application(uint32_t flags, uint64_t descriptor, Workspace* ws) {
    uint64_t left_item = ws->stack_top;
    uint64_t right_item = ws->stack_top + 32;
    uint8_t modifiers = descriptor_modifiers(ws, descriptor) & MODIFIER_MASK;
    // Numbers of one element each that are not both plain scalars: the
    // right value is looked for only after the left one passed, as the
    // array road checks a character left argument first.
    if ((flags & EF_DYADIC_SCALAR) && plain_descriptor(flags, descriptor, ws)) {
        uint64_t left = ws_u64(ws, argument_value_slot(left_item, ws));
        if (is_single_number(left, ws)) {
            uint64_t right = ws_u64(ws, argument_value_slot(right_item, ws));
            if (int next = dyadic_single_direct(flags, left, right, spare_argument(left_item, ws),
                                                spare_argument(right_item, ws), ws))
                return next;
        }
    }
    load_argument(CHAR_MASK_LEFT, LEFT_CURSOR_POS, left_item, ws);
    load_argument(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, right_item, ws);

    // Outer product and n-wise reduction: the operators.
    if (modifiers & MOD_OUTER_PRODUCT) return scalar_outer_product(descriptor, ws);
    if (modifiers & MOD_REDUCE_SCAN) prim_not_built(0, 0, descriptor, flags, ws);
    if (flags & EF_DYADIC_SCALAR) return dyadic_scalar_path(descriptor, flags, ws);
    // Each of a function that is not scalar: the operator loop.
    if (modifiers & MOD_EACH) prim_not_built(0, 0, descriptor, flags, ws);

    int32_t code = dyadic_primitive_codes[descriptor_index(ws, descriptor)];
    if (code == CODE_NO_OPERATION) nonce_error(ws);
    return call_handler(code, ws_u64(ws, argument_value_slot(left_item, ws)),
                        ws_u64(ws, argument_value_slot(right_item, ws)), descriptor, flags, ws);
}

}  // namespace

const std::array<uint32_t, PRIMITIVE_COUNT> primitive_flags_table =
    build_table<uint32_t>(0, [](const PrimitiveRow& row) { return row.flags; });
const std::array<int32_t, PRIMITIVE_COUNT> monadic_primitive_codes =
    build_code_table([](const PrimitiveRow& row) { return row.monadic; });
const std::array<int32_t, PRIMITIVE_COUNT> dyadic_primitive_codes =
    build_code_table([](const PrimitiveRow& row) { return row.dyadic; });

PrimitiveHandler primitive_handler(int32_t code) {
    const HandlerEntry* entry = find_handler(code);
    return entry ? entry->handler : nullptr;
}

void prim_not_built(uint64_t, uint64_t, uint64_t, uint32_t, Workspace* ws) { nonce_error(ws); }

void reject_marked_argument(Workspace* ws) {
    if (ws_item(ws, ws->stack_top + 32).subtag & ARGUMENT_MARKED_TARGET) domain_error(ws);
}

uint8_t numeric_result_type(Workspace* ws) {
    uint32_t flags = argument_domain(ws);
    if (flags & EF_FLOAT_RESULT) return TYPE_FLOAT;
    if (flags & EF_BOOL_RESULT) return TYPE_BOOL;
    return (cursor_type(ws, LEFT_CURSOR_POS) | cursor_type(ws, RIGHT_CURSOR_POS)) < 8 ? TYPE_INT : TYPE_FLOAT;
}

int prim_monadic_dispatch(uint32_t caller_flags, uint64_t descriptor, Workspace* ws) {
    uint32_t flags = begin_application(caller_flags, descriptor, ws);
    clear_left_cursor(ws);
    uint64_t right_item = ws->stack_top + 16;
    uint8_t modifiers = descriptor_modifiers(ws, descriptor) & MODIFIER_MASK;
    // A number of one element: no cursor (loading it could raise no error,
    // so the result slot and the target check may come first).  A case no
    // kernel has goes on along the array road.
    bool started = false;
    if ((flags & EF_MONADIC_SCALAR) && (flags & EF_MONADIC) && modifiers == 0 &&
        !descriptor_axis(ws, descriptor) && !descriptor_fraction(ws, descriptor) &&
        !descriptor_axis_list(flags, ws)) {
        uint64_t argument = plain_argument_block(right_item, ws);
        if (argument == 0) argument = ws_u64(ws, argument_value_slot(right_item, ws));
        if (is_single_number(argument, ws)) {
            push_new_item(0, 0, 0, ws);
            check_selective_target(flags, ws);
            started = true;
            // The push may have compacted the heap.
            argument = plain_argument_block(right_item, ws);
            if (argument == 0) argument = ws_u64(ws, argument_value_slot(right_item, ws));
            if (int next = monadic_single_direct(flags, argument, spare_argument(right_item, ws), ws)) return next;
        }
    }
    // ⍳ of a count of one element: no cursor either.
    if (!started && modifiers == 0 && monadic_primitive_codes[descriptor_index(ws, descriptor)] == CODE_INDEX_GENERATOR &&
        !descriptor_axis(ws, descriptor) && !descriptor_fraction(ws, descriptor) &&
        !descriptor_axis_list(flags, ws)) {
        int64_t n;
        if (single_index_count(ws_u64(ws, argument_value_slot(right_item, ws)), n, ws)) {
            // →L×⍳C: the branch taken at once.
            if (n <= 1 && caller_flags == 0 && descriptor == ws->stack_top)
                if (int next = branch_on_index_count(n, ws)) return next;
            push_new_item(0, 0, 0, ws);
            check_selective_target(flags, ws);
            push_index_vector(n, spare_argument(right_item, ws), ws);
            return STATE_FUNCTION_RESULT;
        }
    }
    load_argument(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, right_item, ws);
    if (!started) {
        push_new_item(0, 0, 0, ws);
        check_selective_target(flags, ws);
    }

    if (modifiers & MOD_OUTER_PRODUCT) valence_error(ws);
    if (!(modifiers & MOD_REDUCE_SCAN)) {
        if (!(flags & EF_MONADIC)) valence_error(ws);
        if (flags & EF_MONADIC_SCALAR) return monadic_scalar_path(descriptor, flags, ws);
    }
    // Each and reduction or scan: the operators.
    if (modifiers) prim_not_built(0, 0, descriptor, flags, ws);

    int32_t code = monadic_primitive_codes[descriptor_index(ws, descriptor)];
    // Monadic ⌶ names no operation; refusing it keeps to the rule that every
    // application leaves one result.
    if (code == CODE_NO_OPERATION) nonce_error(ws);
    if (code == CODE_GRADE_UP || code == CODE_GRADE_DOWN) {
        grade_direction(ws) = code == CODE_GRADE_DOWN;
        grade_collating(ws) = 0;
    }
    return call_handler(code, 0, ws_u64(ws, argument_value_slot(right_item, ws)), descriptor, flags, ws);
}

int prim_dyadic_dispatch(uint32_t caller_flags, uint64_t descriptor, Workspace* ws) {
    uint32_t flags = begin_application(caller_flags, descriptor, ws);
    check_selective_target(flags, ws);
    ws->alloc_flags &= uint8_t(~AF_NO_FAST_PATH);
    if (!(flags & EF_DYADIC)) valence_error(ws);
    // Two scalars of plain items (owned arrays or variables), read without
    // the checks of the full road: no cursors.  Finding the values changes
    // nothing, so any other case starts over on the array road.  The
    // result may be written over an argument's block, which the result
    // step would free, unless it is a selective assignment's marked target.
    if ((flags & EF_DYADIC_SCALAR) && plain_descriptor(flags, descriptor, ws)) {
        uint64_t left_item = ws->stack_top;
        uint64_t right_item = left_item + 32;
        uint64_t left = plain_argument_block(left_item, ws);
        uint64_t right = left ? plain_argument_block(right_item, ws) : 0;
        if (right != 0) return dyadic_scalar_pair(flags, descriptor, left, right, ws);
    }
    // →(C)/L, →C⍴L, →C↑L and →C↓L: the branch taken at once.
    uint8_t token = ws_ref<uint8_t>(ws, descriptor + DESCRIPTOR_TOKEN);
    if ((token == TOKEN_SLASH || token == TOKEN_SLASH_FIRST || token == TOKEN_RHO || token == TOKEN_FIRST ||
         token == TOKEN_DROP) &&
        caller_flags == 0)
        if (int next = selection_branch(token, flags, descriptor, ws)) return next;
    return dyadic_application(flags, descriptor, ws);
}

int dyadic_after_pair(uint32_t flags, uint64_t descriptor, uint64_t left, uint64_t right, Workspace* ws) {
    uint64_t left_item = ws->stack_top;
    uint64_t right_item = left_item + 32;
    if (int next = dyadic_single_direct(flags, left, right, spare_argument(left_item, ws),
                                        spare_argument(right_item, ws), ws))
        return next;
    return dyadic_application(flags, descriptor, ws);
}

[[maybe_unused]] const bool primitive_routines_installed =
    (install_primitive_routines(PrimitiveRoutines{
         .flags = primitive_flags_table.data(),
         .monadic_dispatch = prim_monadic_dispatch,
         .dyadic_dispatch = prim_dyadic_dispatch,
         .make_fill_element = make_fill_element,
         .make_fill_scalar = make_fill_scalar,
         .inner_product = inner_product,
         .scalar_outer_product = scalar_outer_product,
         .resume_inner_product = resume_inner_product,
         .apply_reduce_scan = apply_reduce_scan,
         .apply_nwise_reduce = apply_nwise_reduce,
         .arrays_match = arrays_match,
         .append_to_named_array = append_to_named_array,
         .append_constant_in_place = append_constant_in_place,
         .begin_selective_assignment = begin_selective_assignment,
         .begin_indexed_selection = begin_indexed_selection,
         .complete_selective_assignment = complete_selective_assignment,
         .prim_bracket_index = prim_bracket_index,
         .bind_function_axis = bind_function_axis,
         .dyadic_scalar_pair_step = dyadic_scalar_pair_step,
         .scalar_pair_with_left_constant = scalar_pair_with_left_constant,
         .scalar_pair_of_name_and_constant = scalar_pair_of_name_and_constant,
         .scalar_pair_of_names = scalar_pair_of_names,
         .scalar_pair_of_name_and_constant_assigned = scalar_pair_of_name_and_constant_assigned,
         .scalar_pair_of_names_assigned = scalar_pair_of_names_assigned,
         .scalar_pair_of_names_element = scalar_pair_of_names_element,
         .scalar_pair_of_name_and_constant_element = scalar_pair_of_name_and_constant_element,
         .scalar_pairs_of_constants_and_name = scalar_pairs_of_constants_and_name,
     }),
     true);
