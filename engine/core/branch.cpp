// The control-keyword dispatch, the branch arrow, restarting a line and the
// trace output of lines and branches (see branch.h).
#include "engine/core/branch.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <limits>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/control.h"
#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/interrupts.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/core/number_text.h"
#include "engine/core/passed_block.h"
#include "engine/core/primitive_items.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr const char* UNIT = "aplssyn";
constexpr int LOC_BAD_KEYWORD = 14535;

// The codes of the control-keyword table.
enum KeywordCode : uint16_t {
    KC_NONE = 0,
    KC_BRANCH = 768,
    KC_IF = 4616,
    KC_FOR = 4617,
    KC_IN = 4618,
    KC_WHILE = 4619,
    KC_SELECT = 4620,
    KC_CASE = 4621,
    KC_CASELIST = 4622,
    KC_ELSE = 4623,
    KC_END = 4624,
    KC_REPEAT = 4625,
    KC_ELSEIF = 4626,
    KC_ANDIF = 4627,
    KC_ORIF = 4628,
    KC_UNTIL = 4629,
    KC_LEAVE = 4630,
    KC_CONTINUE = 4631,
    KC_GOTO = 4632,
    KC_RETURN = 4633,
    KC_TRY = 4669,
    KC_CATCHIF = 4670,
    KC_CATCHALL = 4671,
};

struct KeywordEntry {
    uint8_t token;
    KeywordCode code;
};

constexpr KeywordEntry KEYWORDS[] = {
    {TOKEN_BRANCH, KC_BRANCH}, {CW_IF, KC_IF},           {CW_FOR, KC_FOR},
    {CW_WHILE, KC_WHILE},      {CW_REPEAT, KC_REPEAT},   {CW_SELECT, KC_SELECT},
    {CW_TRY, KC_TRY},          {CW_CATCHIF, KC_CATCHIF}, {CW_CATCHALL, KC_CATCHALL},
    {CW_ENDTRY, KC_END},       {CW_ELSE, KC_ELSE},       {CW_ELSEIF, KC_ELSEIF},
    {CW_ANDIF, KC_ANDIF},      {CW_ORIF, KC_ORIF},       {CW_CASE, KC_CASE},
    {CW_CASELIST, KC_CASELIST}, {CW_END, KC_END},        {CW_ENDIF, KC_END},
    {CW_ENDFOR, KC_END},       {CW_ENDWHILE, KC_END},    {CW_ENDREPEAT, KC_END},
    {CW_ENDSELECT, KC_END},    {CW_UNTIL, KC_UNTIL},     {CW_LEAVE, KC_LEAVE},
    {CW_CONTINUE, KC_CONTINUE}, {CW_GOTO, KC_GOTO},      {CW_RETURN, KC_RETURN},
    {CW_IN, KC_IN},
};

// The control-keyword table, indexed by the token shifted right by one.
constexpr std::array<KeywordCode, 128> make_keyword_table() {
    std::array<KeywordCode, 128> t{};
    for (KeywordEntry e : KEYWORDS) t[e.token >> 1] = e.code;
    return t;
}
constexpr std::array<KeywordCode, 128> keyword_table = make_keyword_table();

constexpr uint8_t APL_ARROW = TOKEN_BRANCH >> 1;
constexpr uint32_t DIAMOND = 0x22C4;
constexpr unsigned TRACE_STATEMENT_INDENT = 5;
constexpr const char* EMPTY_BRANCH_TRACE = "⍳0";

// Line flags that keep a branch to the running line from restarting it in
// place: it then runs through the next-line step, which stops and traces.
constexpr uint8_t LINE_RESTART_BLOCKERS = BF_CONTROL_COMPLETE | LINE_STOP | LINE_TRACE;

void print_text(const char* utf8, Workspace* ws) {
    std::vector<uint8_t> text = utf8_to_apl(utf8);
    print_chars(text.data(), text.size(), ws);
}

// → alone: the functions of the state indicator are left down to the last
// immediate level; with none, the error state and the immediate-level
// control record are cleared.  Execute-controlled text takes the escape
// from the functions it called as from its own statements: they are left
// down to its level, which ends with ⎕EC's result.
int naked_branch(Workspace* ws) {
    if (trace_branch(ws)) print_newline(ws);
    if (ws->trap_flags & TRAP_EXECUTE_CONTROLLED) return ec_result_escape(ws);
    discard_to_marker(ws);
    if (state_indicator_empty(ws)) {
        clear_error_info(ws);
        set_event(ws, EVENT_NONE);
        release_control_record(SPARE_CONTROL_RECORD_POS, ws);
        return STATE_END_LINE;
    }
    do {
        // A level of executed text or evaluated input is left whole, and
        // so is the statement that ran it (the items of the call of ⍎, ⎕EA,
        // ⎕EC or ⎕, which own their blocks); a function returns without a
        // result into its caller's statement, which is given up as well.
        if ((frame_kind(ws) & FRAME_KIND_MASK) == FRAME_KIND_TEXT) {
            unwind_newest_level(ws);
        } else {
            free_block(ws->current_line, ws);
            ws->current_line = 0;
            return_from_function(ws);
        }
        discard_to_marker(ws);
        if (ws->trap_flags & TRAP_EXECUTE_CONTROLLED) return ec_result_escape(ws);
    } while (!(ws->state_flags & SF_IMMEDIATE) || (ws->state_flags & SF_EVALUATED_INPUT));
    return STATE_END_LINE;
}

int branch_to_line(int64_t target, Workspace* ws);
[[gnu::always_inline]] inline int go_to_function_line(int64_t target, Workspace* ws);

// Whether the running line is a function's own line, run neither stopped
// nor traced, outside class code (where a name might be a member): a
// branch from it needs none of the checks of the state indicator's edges.
[[gnu::always_inline]] inline bool on_plain_function_line(Workspace* ws) {
    if (ws->state_flags & (SF_IMMEDIATE | SF_EVALUATED_INPUT)) return false;
    uint64_t line = ws->current_line;
    return line != 0 && ws->line_number >= 0 && ws->current_class == 0 && !state_indicator_empty(ws) &&
           !(block_flags(ws, line) & (LINE_STOP | LINE_TRACE));
}

// Gives up the block of the stack item at `item`, if it owns one.
void free_item_value(uint64_t item, Workspace* ws) {
    const StackItem& it = ws_item(ws, item);
    if (item_owns(it)) free_value_block(it.value, ws);
}

// The header word of an array (the type byte, a zero byte and the rank
// field) with the Boolean and integer types alike, for a scalar and for a
// vector.
constexpr uint32_t HEAD_TYPE_ALIKE = ~2u;
constexpr uint32_t WHOLE_SCALAR_HEAD = TYPE_BOOL;
constexpr uint32_t WHOLE_VECTOR_HEAD = TYPE_BOOL | 4u << HEADER_RANK_SHIFT;

// → with the value at `item` on a plain function line: a Boolean or
// integer scalar, or a nonempty vector of them whose first element is the
// target, is read without the general checks, which would find nothing to
// do there.  0, with nothing done, for any other value.
[[gnu::always_inline]] inline int plain_branch(uint64_t item, Workspace* ws) {
    if (item_class(ws_item(ws, item)) != CLASS_ARRAY || !is_statement_marker(ws_item(ws, item + 16)) ||
        !on_plain_function_line(ws))
        return 0;
    uint64_t b = plain_argument_block(item, ws);
    if (b == 0) return 0;
    uint32_t head = array_header_word(ws, b);
    uint64_t data = b + ARRAY_SHAPE;
    if ((head & HEAD_TYPE_ALIKE) == WHOLE_VECTOR_HEAD) {
        if (ws_load<uint64_t>(ws, data) == 0) return 0;
        data += 8;
    } else if ((head & HEAD_TYPE_ALIKE) != WHOLE_SCALAR_HEAD) {
        return 0;
    }
    int64_t target = ws_load<int64_t>(ws, data);
    if (header_type(head) == TYPE_BOOL) target = int64_t(uint64_t(target) >> 63);
    free_item_value(item, ws);
    ws->stack_top = item + 32;
    ws->result_register = StackItem{};
    return go_to_function_line(target, ws);
}

// → with a value, kept out of the keyword dispatch so that the other
// keywords do not save the registers its short road uses.
[[gnu::noinline]] int branch(Workspace* ws) {
    if (item_class(ws->result_register) != CLASS_STATEMENT_START) syntax_error_misplaced(ws);
    uint64_t item = ws->stack_top + 16;
    if (int next = plain_branch(item, ws)) return next;
    if (is_statement_marker(ws_item(ws, item))) return naked_branch(ws);
    if (!is_statement_marker(ws_item(ws, item + 16))) syntax_error_misplaced(ws);
    if (item_class(ws_item(ws, item)) != CLASS_ARRAY) syntax_error_wrong_kind(ws);
    uint64_t b = item_value_block(item, ws);

    unsigned rank = array_rank(ws, b);
    if (rank == 1 && array_shape(ws, b)[0] == 0) {
        if (trace_branch(ws)) {
            print_text(EMPTY_BRANCH_TRACE, ws);
            print_newline(ws);
        }
        discard_to_marker(ws);
        ws->result_register = StackItem{};
        return STATE_NEXT_STATEMENT;
    }
    if (rank > 1) rank_error(ws);
    int64_t target = first_item_as_integer(b, ws);
    discard_to_marker(ws);
    ws->result_register = StackItem{};
    return branch_to_line(target, ws);
}

// The branch to line `target` once its statement's items are discarded.
int branch_to_line(int64_t target, Workspace* ws) {
    if (state_indicator_empty(ws)) return STATE_END_LINE;
    int state;
    if (branch_out_of_executed_text(target, state, ws)) return state;
    if (ws->state_flags & SF_IMMEDIATE) {
        // A suspended function resumes; its next line runs without its
        // stop being taken again.
        ws->output_flags |= OF_RESUMING;
        ws->state_flags &= uint16_t(~SF_IMMEDIATE);
    } else if (trace_branch(ws)) {
        uint8_t digits[NUMBER_TEXT_MAX];
        print_chars(digits, format_integer(target, digits), ws);
        print_newline(ws);
    }
    if (ws->line_number < 0) return STATE_END_LINE;
    return go_to_function_line(target, ws);
}

// The running line starts again in place: out of line, so that the branch
// to another line keeps few registers.
[[gnu::noinline]] int restart_running_line(Workspace* ws) {
    restart_line(ws);
    check_interrupt_within_line(ws);
    return STATE_START_STATEMENT;
}

// go_to_function_line where `target` is known not to be the running
// line: the line ends, and the next is the target.
[[gnu::always_inline]] inline int go_to_other_line(int64_t target, Workspace* ws) {
    if (target < 0) target = 0;
    if (target > std::numeric_limits<int32_t>::max()) target = std::numeric_limits<int32_t>::max();
    ws->line_number = int32_t(target - 1);
    return STATE_END_LINE;
}

// The branch within the running function, at none of the state
// indicator's edges: to the running line it restarts the line in place
// where nothing is to be taken at its start; any other target is the next
// line, one outside the function's lines leaving it.
[[gnu::always_inline]] inline int go_to_function_line(int64_t target, Workspace* ws) {
    if (target == ws->line_number && !(ws->output_flags & OF_RESUMING) &&
        !(block_flags(ws, ws->current_line) & LINE_RESTART_BLOCKERS))
        return restart_running_line(ws);
    return go_to_other_line(target, ws);
}

int run_keyword(KeywordCode code, Workspace* ws) {
    switch (code) {
        case KC_IF: return cs_if(ws);
        case KC_FOR: {
            // :For reached with its :In below a value: the loop variable
            // was not a name.
            for (uint64_t item = ws->stack_top + 16; item <= ws->stack_top + 32; item += 16) {
                const StackItem& it = ws_item(ws, item);
                if (item_class(it) == CLASS_CONTROL && uint8_t(it.value) == CW_IN) syntax_error_invalid_item(ws);
            }
            structured_control_error(ws);
        }
        case KC_IN: return cs_for_in(ws);
        case KC_WHILE: return cs_while(ws);
        case KC_SELECT: return cs_select(ws);
        case KC_CASE: return cs_case(ws);
        case KC_CASELIST: return cs_caselist(ws);
        case KC_ELSE: return cs_else(ws);
        case KC_END: return end_of_block(ws);
        case KC_REPEAT: return cs_repeat(ws);
        case KC_ELSEIF: return cs_elseif(ws);
        case KC_ANDIF: return cs_andif(ws);
        case KC_ORIF: return cs_orif(ws);
        case KC_UNTIL: return until_step(ws);
        case KC_LEAVE: return cs_leave(ws);
        case KC_CONTINUE: return cs_continue(ws);
        case KC_GOTO: return cs_goto(ws);
        case KC_RETURN: return cs_return(ws);
        case KC_TRY: return cs_try(ws);
        case KC_CATCHIF: return cs_catchif(ws);
        case KC_CATCHALL: return cs_catchall(ws);
        case KC_NONE:
        case KC_BRANCH: break;
    }
    system_error_at(UNIT, LOC_BAD_KEYWORD, ws);
}

}  // namespace

int control_keyword(Workspace* ws) {
    uint8_t token = uint8_t(top_item(ws).value);
    if (token == TOKEN_BRANCH) return branch(ws);
    return run_keyword(keyword_table[token >> 1], ws);
}

namespace {

// Whether a branch idiom may be taken at once: on a plain function line
// with the arrow opening the statement at byte `at` - 1.
[[gnu::always_inline]] inline bool idiom_allowed(uint64_t at, Workspace* ws) {
    uint64_t line = ws->current_line;
    return on_plain_function_line(ws) && ws_ref<uint8_t>(ws, line + at - 1) == TOKEN_BRANCH &&
           ws_ref<uint8_t>(ws, line + at - 2) == TOKEN_STATEMENT;
}

// The value of an array of one Boolean or integer element of at most
// `max_rank` (0 or 1) axes; false for any other array.  Type and rank are
// read as the one header word.
[[gnu::always_inline]] inline bool one_whole_number(uint64_t b, unsigned max_rank, int64_t& value, Workspace* ws) {
    uint32_t head = array_header_word(ws, b);
    uint64_t data = b + ARRAY_SHAPE;
    if (max_rank != 0 && (head & HEAD_TYPE_ALIKE) == WHOLE_VECTOR_HEAD) {
        if (ws_load<uint64_t>(ws, data) != 1) return false;
        data += 8;
    } else if ((head & HEAD_TYPE_ALIKE) != WHOLE_SCALAR_HEAD) {
        return false;
    }
    int64_t v = ws_load<int64_t>(ws, data);
    value = header_type(head) == TYPE_BOOL ? int64_t(uint64_t(v) >> 63) : v;
    return true;
}

// An empty target: the statement's items given up (`items` of them with
// the marker), its start read as the general evaluation reads it, `tokens`
// tokens on from the lookahead, and `counted` added to the count of tokens
// read, so that once the application returns the count stands where that
// evaluation leaves it for the next statement's error reports.
int branch_nowhere(unsigned items, uint32_t tokens, uint32_t counted, Workspace* ws) {
    ws->stack_top += 16 * uint64_t(items);
    ws->result_register = StackItem{};
    ws->token_position -= tokens;
    ws->tokens_read += counted;
    return STATE_NEXT_STATEMENT;
}

}  // namespace

[[gnu::hot]] int branch_to_constant(Workspace* ws) {
    // The lookahead is the constant's type byte; its count, its one
    // element (big-endian) and then the arrow and the statement's start
    // stand left of it.  A name ends in an even byte and a constant in its
    // type byte, so those two bytes are the one-byte tokens they read as.
    uint64_t at = ws->current_line + ws->token_position;
    uint8_t type = ws_ref<uint8_t>(ws, at);
    if ((type != CONST_INTEGER && type != CONST_BOOLEAN) || ws_load<uint16_t>(ws, at - 2) != 1 ||
        ws_ref<uint8_t>(ws, at - ONE_ELEMENT_CONSTANT_BYTES) != TOKEN_BRANCH ||
        ws_ref<uint8_t>(ws, at - ONE_ELEMENT_CONSTANT_BYTES - 1) != TOKEN_STATEMENT ||
        !on_plain_function_line(ws) || !is_statement_marker(top_item(ws)))
        return STATE_SHIFT;
    // The general evaluation polls as it takes the constant and pushes it
    // and the arrow, and pushes two items once the constant's block is
    // made: where a poll or the push room might act, it goes that way.
    constexpr uint16_t POLLED_TOKENS = 3;
    constexpr uint64_t CONSTANT_BLOCK_BYTES = block_size_for(SCALAR_ITEM_BYTES - BLOCK_DATA) + 8;
    if (!token_polls_idle(POLLED_TOKENS, ws) ||
        !push_room_certain(ws->stack_top - 32 - CONSTANT_BLOCK_BYTES, ws))
        return STATE_SHIFT;
    // The general evaluation makes the constant's value block and gives it
    // up: the heap and the block's bytes are left as that pair leaves them.
    uint64_t b =
        pass_small_block_in_line(SCALAR_ITEM_BYTES - BLOCK_DATA, OWNER_ITEM | KIND_CONSTANT, ws->stack_top - 16, ws);
    if (b == 0) return STATE_SHIFT;
    count_polled_tokens(POLLED_TOKENS, ws);
    uint64_t element = load_payload_word(ws, at - 10);
    ws_store<uint32_t>(ws, b + ARRAY_TYPE, type);
    ws_store<uint64_t>(ws, b + ARRAY_SHAPE, element);
    int64_t target = type == CONST_BOOLEAN ? int64_t(element >> 63) : int64_t(element);
    // The arrow and the statement's start read, the marker given up.
    ws->tokens_read += 2;
    ws->token_position -= uint32_t(ONE_ELEMENT_CONSTANT_BYTES + 1);
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    ws->stack_top += 16;
    ws->result_register = StackItem{};
    // →0 leaves the function: the line ends here, and the function returns,
    // without the machine's step between.
    if (target <= 0 && ws->line_number > 0) return return_by_branch(ws);
    return go_to_function_line(target, ws);
}

// What the evaluation of a branch taken whole leaves besides its result:
// the `polled` token polls counted, the scalar function `function` recorded
// as the last application (as the dispatcher records it), the items above
// the statement's `marker` gone and the register empty.
namespace {
[[gnu::always_inline]] inline void leave_branch_taken_whole(uint8_t function, uint16_t polled, uint64_t marker, Workspace* ws) {
    count_polled_tokens(polled, ws);
    ws->poll_countdown = ws->poll_interval;
    ws->alloc_flags &= uint8_t(~(AF_SCRATCH | AF_NO_FAST_PATH));
    unsigned index = function >> 1;
    argument_domain(ws) = primitive_routines.flags[index];
    function_code(ws) = 4 * index;
    ws->stack_top = marker + 16;
    ws->result_register = StackItem{};
}

// The statement C1 f N g C2 read as whole words, each byte known by its
// place (the host keeps words lowest byte first): a token is known by its
// last byte, odd for a one-byte token or a constant's type byte and even
// for a name, and a constant of one element by its count of 1 before its
// type byte, Boolean or integer alike.
static_assert(std::endian::native == std::endian::little);
static_assert((CONST_BOOLEAN | 2) == CONST_INTEGER);
constexpr uint64_t byte_at(unsigned place, uint8_t value) { return uint64_t(value) << 8 * place; }
constexpr uint8_t CONSTANT_TYPE_ALIKE = uint8_t(~2u);
// C2's element's last byte, its count and its type byte.
constexpr uint32_t RIGHT_CONSTANT_MASK = uint32_t(byte_at(1, 0xFF) | byte_at(2, 0xFF) | byte_at(3, CONSTANT_TYPE_ALIKE));
constexpr uint32_t RIGHT_CONSTANT_WORD = uint32_t(byte_at(1, 1) | byte_at(3, CONST_BOOLEAN));
// C1's count and type byte, f, N's two bytes, g and C2's first byte.
constexpr uint64_t PAIRS_TOKENS_MASK = byte_at(0, 0xFF) | byte_at(1, 0xFF) | byte_at(2, CONSTANT_TYPE_ALIKE) |
                                       byte_at(3, 1) | byte_at(5, 1) | byte_at(6, 1);
constexpr uint64_t PAIRS_TOKENS_WORD = byte_at(0, 1) | byte_at(2, CONST_BOOLEAN) | byte_at(3, 1) | byte_at(6, 1);
// The statement's start and the arrow.
constexpr uint16_t STATEMENT_ARROW = uint16_t(byte_at(0, TOKEN_STATEMENT) | byte_at(1, TOKEN_BRANCH));

}  // namespace

// The general evaluation of C1 f N g C2 polls as it takes C2, three times
// for the pair N g C2, as it pushes f, as it takes C1, once for the pair
// and once as it pushes the arrow.  It makes the pair's result block with
// no item pushed, pushes f and passes C1's block with f pushed: those must
// find room as certainly as they would there.
constexpr uint16_t CONSTANT_PAIRS_POLLS = 8;

[[gnu::hot, gnu::noinline]] int branch_on_constant_pairs(Workspace* ws) {
    // The lookahead is C2's type byte, its count and its element
    // (big-endian) left of it; then g, N's two bytes, f, C1 and the arrow
    // with the statement's start.
    constexpr uint64_t CONSTANT_BYTES = ONE_ELEMENT_CONSTANT_BYTES;
    uint64_t line = ws->current_line;
    uint64_t at = line + ws->token_position;
    uint64_t right_function_at = at - CONSTANT_BYTES;
    uint64_t left_at = right_function_at - 4;
    uint32_t right_constant = ws_load<uint32_t>(ws, at - 3);
    uint64_t tokens_word = ws_load<uint64_t>(ws, left_at - 2);
    if ((right_constant & RIGHT_CONSTANT_MASK) != RIGHT_CONSTANT_WORD ||
        (tokens_word & PAIRS_TOKENS_MASK) != PAIRS_TOKENS_WORD ||
        ws_load<uint16_t>(ws, left_at - CONSTANT_BYTES - 1) != STATEMENT_ARROW || !on_plain_function_line(ws) ||
        !is_statement_marker(top_item(ws)) || (ws->aux_flags & AUX_LINE_WAITING))
        return STATE_SHIFT;
    if (!token_polls_idle(CONSTANT_PAIRS_POLLS, ws) ||
        ws->heap_top + 3 * SCALAR_BLOCK_BYTES + 16 + HEAP_MARGIN + 16 + SESSION_RESERVE >= ws->stack_top - 48)
        return STATE_SHIFT;
    // C1's count and type byte, f, N and g, then C2's type byte.
    static_assert(offsetof(ConstantsAndName, right_type) == 7);
    ConstantsAndName tokens =
        std::bit_cast<ConstantsAndName>((tokens_word & 0xFF'FFFF'FFFF'FFFF) | uint64_t(right_constant >> 24) << 56);
    // The kernel goes on to take_branch_on_constant_pairs with the value:
    // a call in tail position, so that this road keeps no registers.
    return primitive_routines.scalar_pairs_of_constants_and_name(
        tokens, load_payload_word(ws, left_at - CONSTANT_BYTES + 1), load_payload_word(ws, right_function_at + 1),
        ws);
}

namespace {

// take_branch_on_constant_pairs's end once both blocks are passed: the
// branch is taken.
[[gnu::always_inline]] inline int leave_branch_on_constant_pairs(uint64_t element, uint8_t type, uint8_t function,
                                                                 Workspace* ws) {
    leave_branch_taken_whole(function, CONSTANT_PAIRS_POLLS, ws->stack_top, ws);
    // g, N, f, C1, the arrow and the statement's start read: the line's
    // place stands where the road found it, on C2's type byte.
    ws->tokens_read += 6;
    ws->token_position -= uint32_t(CONSTANT_PAIRS_ARROW_BYTES + 1);
    int64_t target = type == TYPE_BOOL ? int64_t(element >> 63) : int64_t(element);
    return go_to_function_line(target, ws);
}

// The pair's result block and C1's, passed where the heap does not hold
// both as listed holes: apart, so that the usual road makes no calls.
[[gnu::noinline]] int take_branch_passing_apart(uint64_t element, uint8_t type, ConstantsAndName tokens,
                                                uint64_t left_value, Workspace* ws) {
    constexpr uint64_t VALUE_BYTES = SCALAR_ITEM_BYTES - BLOCK_DATA;
    uint64_t marker = ws->stack_top;
    uint64_t constant_block = block_passed_after_take(VALUE_BYTES, 32, ws);
    if (constant_block == 0) return STATE_SHIFT;
    uint64_t result = 0;
    if (!heap_stress_takes_slow_road() && task_area(ws).heap_room_bytes == 0)
        result = pass_small_block_in_line(VALUE_BYTES, OWNER_ITEM, marker - 16, ws);
    bool passed = result != 0;
    if (!passed) result = take_small_block_owned(VALUE_BYTES, OWNER_ITEM, marker - 16, ws);
    if (result == 0) return STATE_SHIFT;
    if (passed)
        pass_small_block_at(constant_block, VALUE_BYTES, OWNER_ITEM | KIND_CONSTANT, marker - 48, ws);
    else
        constant_block = pass_small_block(VALUE_BYTES, OWNER_ITEM | KIND_CONSTANT, marker - 48, ws);
    if (constant_block != 0) {
        ws_store<uint32_t>(ws, constant_block + ARRAY_TYPE, tokens.left_type);
        ws_store<uint64_t>(ws, constant_block + ARRAY_SHAPE, left_value);
    }
    ws_store<uint32_t>(ws, result + ARRAY_TYPE, type);
    ws_store<uint64_t>(ws, result + ARRAY_SHAPE, element);
    if (!passed) free_value_block(result, ws);
    return leave_branch_on_constant_pairs(element, type, tokens.left_function, ws);
}

}  // namespace

[[gnu::hot, gnu::noinline]] int take_branch_on_constant_pairs(uint64_t element, uint8_t type, ConstantsAndName tokens,
                                                              uint64_t left_value, Workspace* ws) {
    // The pair's result block, taken for the item above the marker; C1's
    // block made and given up with f pushed; the result written over the
    // pair's and given up by the branch.  Where the result's take and free
    // give the heap back as they found it, both blocks are passed: at once
    // where both are listed holes.
    constexpr uint64_t VALUE_BYTES = SCALAR_ITEM_BYTES - BLOCK_DATA;
    uint64_t result;
    uint64_t constant_block;
    if (!pass_list_head_and_next(VALUE_BYTES, OWNER_ITEM, OWNER_ITEM | KIND_CONSTANT, result, constant_block, ws))
        return take_branch_passing_apart(element, type, tokens, left_value, ws);
    ws_store<uint32_t>(ws, constant_block + ARRAY_TYPE, tokens.left_type);
    ws_store<uint64_t>(ws, constant_block + ARRAY_SHAPE, left_value);
    ws_store<uint32_t>(ws, result + ARRAY_TYPE, type);
    ws_store<uint64_t>(ws, result + ARRAY_SHAPE, element);
    return leave_branch_on_constant_pairs(element, type, tokens.left_function, ws);
}

int branch_to_value(Workspace* ws) {
    // The lookahead is a control token just read, the value on top of the
    // stack: the arrow must open the statement, the value stand alone on
    // its marker.
    uint64_t item = ws->stack_top;
    const StackItem& value = ws_item(ws, item);
    if (uint8_t(ws->result_register.value) != TOKEN_BRANCH ||
        ws_ref<uint8_t>(ws, ws->current_line + ws->token_position - 1) != TOKEN_STATEMENT ||
        value.tag != (TAG_OWNS | CLASS_ARRAY) || !is_statement_marker(ws_item(ws, item + 16)) ||
        !on_plain_function_line(ws))
        return 0;
    // The general evaluation polls as it pushes the arrow: where the poll
    // or the push room might act, it goes that way.
    if (!token_polls_idle(1, ws) || !push_room_certain(item - 16, ws)) return 0;
    uint64_t b = value.value;
    if (b == 0) return 0;
    uint32_t head = array_header_word(ws, b);
    if ((head & HEAD_TYPE_ALIKE) != WHOLE_SCALAR_HEAD) return 0;
    int64_t target = ws_load<int64_t>(ws, b + ARRAY_SHAPE);
    if (header_type(head) == TYPE_BOOL) target = int64_t(uint64_t(target) >> 63);
    // The statement's start read after the arrow, the shift's state as it
    // starts, then the value and the marker given up as the branch gives
    // them up.
    count_polled_tokens(1, ws);
    ++ws->tokens_read;
    --ws->token_position;
    ws->poll_countdown = ws->poll_interval;
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    free_value_block(b, ws);
    ws->stack_top = item + 32;
    ws->result_register = StackItem{};
    return go_to_function_line(target, ws);
}

int branch_on_index_count(int64_t n, Workspace* ws) {
    // The lookahead is the × just left of the ⍳, and left of it stand only a
    // name and the arrow that opens the statement; the stack holds the ⍳,
    // its argument and the statement's marker.
    uint64_t at = ws->current_line + ws->token_position;
    uint8_t name_low = ws_ref<uint8_t>(ws, at - 1);
    if (ws_ref<uint8_t>(ws, at) != TOKEN_TIMES || ws_ref<uint8_t>(ws, at + 1) != TOKEN_IOTA ||
        !is_name_token_end(name_low) || !idiom_allowed(ws->token_position - 2, ws) || item_owns(top_item(ws)) ||
        !is_statement_marker(ws_item(ws, ws->stack_top + 32)))
        return 0;
    // The name holds one Boolean or integer scalar, as a label does.
    uint16_t name = uint16_t(ws_ref<uint8_t>(ws, at - 2) << 8 | name_low);
    const SymbolEntry& e = symbol_at(ws, token_position(name));
    uint8_t cls = e.name_class & 0x7F;
    int64_t label;
    if ((cls != NC_VARIABLE && cls != NC_LABEL) || e.value == 0 || !one_whole_number(e.value, 0, label, ws))
        return 0;
    // The statement's items are given up: the count's block, if it has
    // one, then the ⍳, the count and the marker; the lookahead × owns none.
    free_item_value(ws->stack_top + 16, ws);
    // L×⍳0 is empty: the general evaluation reads the name, the arrow and
    // the statement start, and counts the results of ⍳ and ×.
    if (n == 0) return branch_nowhere(3, 4, 4, ws);
    ws->stack_top += 48;
    ws->result_register = StackItem{};
    // L×⍳1 is L×,⎕IO: the label itself, or 0 (leaving) in origin 0.
    return go_to_function_line(index_origin(ws) == 0 ? 0 : label, ws);
}

int branch_on_selection(int64_t taken_count, uint64_t left, uint64_t right, Workspace* ws) {
    // The lookahead is the arrow that opens the statement; the stack holds
    // C, the function, L and the statement's marker.
    int64_t count;
    int64_t label;
    if (!idiom_allowed(ws->token_position + 1, ws) || item_owns(ws_item(ws, ws->stack_top + 16)) ||
        !is_statement_marker(ws_item(ws, ws->stack_top + 48)) || !one_whole_number(left, 1, count, ws) ||
        (count != 0 && count != 1) || !one_whole_number(right, 0, label, ws))
        return 0;
    bool taken = count == taken_count;
    // A branch to the running line restarts it after the count of tokens
    // read is set back by the application's end: the general way.
    if (taken && label == ws->line_number) return 0;
    free_item_value(ws->stack_top, ws);
    free_item_value(ws->stack_top + 32, ws);
    // An empty selection (0/L, 0⍴L, 1↓L): the general evaluation reads the
    // statement start and counts the function's result.
    if (!taken) return branch_nowhere(4, 1, 2, ws);
    ws->stack_top += 64;
    ws->result_register = StackItem{};
    return go_to_other_line(label, ws);
}

namespace {

// The end of a branch →(A f B)/L taken whole once its blocks are passed:
// `left_start` where A's two bytes start, `slash` the compression,
// `polled` the polls the general evaluation makes past L's shift, `taken`
// whether the count is 1.  The count of tokens read stands after the arrow
// where the branch is taken, after the statement's start where it is not
// (the tokens are the slash, the parenthesis, B, f, A, the parenthesis, the
// arrow and the start).
[[gnu::always_inline]] inline int finish_compared_branch(uint64_t left_start, uint8_t slash, uint16_t polled,
                                                         bool taken, int64_t label, Workspace* ws) {
    leave_branch_taken_whole(slash, polled, ws->stack_top, ws);
    uint64_t line = ws->current_line;
    uint64_t arrow = left_start - 2;
    if (!taken) {
        ws->tokens_read += 8;
        ws->token_position = uint32_t(arrow - 1 - line);
        return STATE_NEXT_STATEMENT;
    }
    ws->tokens_read += 6;
    ws->token_position = uint32_t(arrow - line);
    // A branch to the running line went the general way.
    return go_to_other_line(label, ws);
}

// The count of the pair's element, in `count`: false where it is no
// Boolean or integer 0 or 1, which the general evaluation takes.
[[gnu::always_inline]] inline bool compared_count(PairElement pair, bool& taken) {
    int64_t count = pair.type == TYPE_BOOL ? int64_t(pair.element >> 63) : int64_t(pair.element);
    taken = count == 1;
    return (pair.type == TYPE_BOOL || pair.type == TYPE_INT) && (count == 0 || count == 1);
}

// The branch →(A f B)/L, L a name, once its statement's tokens are found
// and the pair's value known.  The pair's result block is made, closed
// into the parenthesis's slot and given up by the branch: the heap and its
// bytes are left as that leaves them.  0, with nothing done, where the
// value is no count of 0 or 1, or the branch is to the running line.
[[gnu::always_inline]] inline int take_compared_branch(uint64_t left_start, uint8_t slash, uint16_t polled,
                                                       int64_t label, PairElement pair, Workspace* ws) {
    bool taken;
    if (!compared_count(pair, taken) || (taken && label == ws->line_number)) return 0;
    uint64_t b = pass_small_block_in_line(SCALAR_ITEM_BYTES - BLOCK_DATA, OWNER_ITEM, ws->stack_top - 48, ws);
    if (b == 0) return 0;
    ws_store<uint32_t>(ws, b + ARRAY_TYPE, pair.type);
    ws_store<uint64_t>(ws, b + ARRAY_SHAPE, pair.element);
    return finish_compared_branch(left_start, slash, polled, taken, label, ws);
}

// Whether the statement's tokens left of B, whose first byte is at
// `right_start`, are f, A's two bytes, the left parenthesis, the arrow and
// the statement's start, on a plain function line with nothing waiting:
// A's two bytes then start at `left_start`.
[[gnu::always_inline]] inline bool compared_branch_opens(uint64_t right_start, uint64_t& left_start, Workspace* ws) {
    uint8_t function = ws_ref<uint8_t>(ws, right_start - 1);
    left_start = right_start - 3;
    return !is_name_token_end(function) && is_name_token_end(ws_ref<uint8_t>(ws, left_start + 1)) &&
           ws_ref<uint8_t>(ws, left_start - 1) == TOKEN_LEFT_PAREN &&
           idiom_allowed(left_start - 1 - ws->current_line, ws) && is_statement_marker(top_item(ws)) &&
           !(ws->aux_flags & AUX_LINE_WAITING);
}

// The label L, the lookahead: one Boolean or integer scalar held by a
// variable or a label, in `label`.
[[gnu::always_inline]] inline bool compared_branch_label(int64_t& label, Workspace* ws) {
    const SymbolEntry& e = symbol_at(ws, token_position(uint16_t(ws->result_register.value)));
    uint8_t cls = e.name_class & 0x7F;
    return (cls == NC_VARIABLE || cls == NC_LABEL) && e.value != 0 && one_whole_number(e.value, 0, label, ws);
}

// Whether a one-element Boolean or integer constant's type byte stands at
// `type_at`.
[[gnu::always_inline]] inline bool one_number_constant_at(uint64_t type_at, Workspace* ws) {
    uint8_t type = ws_ref<uint8_t>(ws, type_at);
    return (type == CONST_INTEGER || type == CONST_BOOLEAN) && ws_load<uint16_t>(ws, type_at - 2) == 1;
}

// Past the poll that L's shift has made, the general evaluation of
// →(A f B)/L polls as it pushes the slash, the parenthesis and B, twice
// more for the pair and once as the parenthesis closes.  With a constant C
// for B it polls once more: as it takes C and as it pushes C's value; and
// with a constant for L once more again, as it pushes L's value.
constexpr uint16_t COMPARED_NAMES_POLLS = 6;
constexpr uint16_t COMPARED_CONSTANT_POLLS = 7;
constexpr uint16_t CONSTANT_TARGET_POLLS = 1;

// The pair →(A f B) (where `NAMES`) or →(A f C), C a single Boolean or
// integer constant, that stands left of the slash at `slash_at`, whose
// right parenthesis the caller has found, on a plain function line
// with nothing waiting: its value in `pair` (a type of 0 where the pair
// steps do not take it), where A starts in `left_start` and the polls
// the general evaluation makes past the shift of the target in `polled`,
// `target_polls` of them for the target.  False, with nothing done, for
// any other statement, where a poll would act, or where the general
// evaluation, taking the target's blocks (`target_blocks`) and the pair's
// result with the target, the slash and the parenthesis pushed, might not
// find room as certainly as it would.
template <bool NAMES>
[[gnu::always_inline]] inline bool compared_pair(uint64_t slash_at, uint16_t target_polls, unsigned target_blocks,
                                                 PairElement& pair, uint64_t& left_start, uint16_t& polled,
                                                 Workspace* ws) {
    uint64_t right_end = slash_at - 2;
    if (!NAMES && !one_number_constant_at(right_end, ws)) return false;
    uint64_t right_start = NAMES ? right_end - 1 : right_end + 1 - ONE_ELEMENT_CONSTANT_BYTES;
    polled = uint16_t((NAMES ? COMPARED_NAMES_POLLS : COMPARED_CONSTANT_POLLS) + target_polls);
    uint64_t parenthesis_slot = ws->stack_top - 48;
    if (!compared_branch_opens(right_start, left_start, ws) || !token_polls_idle(polled, ws) ||
        ws->heap_top + (2 + target_blocks) * SCALAR_BLOCK_BYTES + 8 + HEAP_MARGIN + 16 + SESSION_RESERVE >=
            parenthesis_slot - 48)
        return false;
    uint8_t function = ws_ref<uint8_t>(ws, right_start - 1);
    uint16_t left = read_name_token(ws, left_start);
    pair = NAMES ? primitive_routines.scalar_pair_of_names_element(function, left, read_name_token(ws, right_start), ws)
                 : primitive_routines.scalar_pair_of_name_and_constant_element(
                       function, left, ws_ref<uint8_t>(ws, right_end), load_payload_word(ws, right_start), ws);
    return true;
}

// The branch →(A f B)/C with C a single Boolean or integer constant of
// type `target_type` and element `target` once its statement's tokens are
// found and the pair's value known, as take_compared_branch takes it.  The
// general evaluation takes C's block, then the pair's result while it
// holds C's, and gives up the result, then C's: the two blocks are passed
// as that leaves the heap and their bytes.
[[gnu::noinline]] int take_compared_branch_to_constant(uint64_t left_start, uint8_t slash, uint16_t polled,
                                                       uint8_t target_type, uint64_t target, PairElement pair,
                                                       Workspace* ws) {
    constexpr uint64_t VALUE_BYTES = SCALAR_ITEM_BYTES - BLOCK_DATA;
    constexpr uint8_t CONSTANT_KIND = OWNER_ITEM | KIND_CONSTANT;
    int64_t label = target_type == CONST_BOOLEAN ? int64_t(target >> 63) : int64_t(target);
    bool taken;
    if (!compared_count(pair, taken) || (taken && label == ws->line_number)) return 0;
    uint64_t marker = ws->stack_top;
    uint64_t constant_block;
    uint64_t result;
    if (!pass_list_head_and_next(VALUE_BYTES, CONSTANT_KIND, OWNER_ITEM, constant_block, result, ws)) {
        // Apart: the result's pass found on the heap C's take leaves, then
        // C's block passed, or taken and freed around the result's pass.
        result = block_passed_after_take(VALUE_BYTES, 48, ws);
        if (result == 0) return 0;
        constant_block = 0;
        if (!heap_stress_takes_slow_road() && task_area(ws).heap_room_bytes == 0)
            constant_block = pass_small_block_in_line(VALUE_BYTES, CONSTANT_KIND, marker - 16, ws);
        bool passed = constant_block != 0;
        if (!passed) constant_block = take_small_block_owned(VALUE_BYTES, CONSTANT_KIND, marker - 16, ws);
        if (constant_block == 0) return 0;
        if (passed)
            pass_small_block_at(result, VALUE_BYTES, OWNER_ITEM, marker - 48, ws);
        else
            result = pass_small_block(VALUE_BYTES, OWNER_ITEM, marker - 48, ws);
        if (result != 0) {
            ws_store<uint32_t>(ws, result + ARRAY_TYPE, pair.type);
            ws_store<uint64_t>(ws, result + ARRAY_SHAPE, pair.element);
        }
        ws_store<uint32_t>(ws, constant_block + ARRAY_TYPE, target_type);
        ws_store<uint64_t>(ws, constant_block + ARRAY_SHAPE, target);
        if (!passed) free_value_block(constant_block, ws);
        return finish_compared_branch(left_start, slash, polled, taken, label, ws);
    }
    ws_store<uint32_t>(ws, result + ARRAY_TYPE, pair.type);
    ws_store<uint64_t>(ws, result + ARRAY_SHAPE, pair.element);
    ws_store<uint32_t>(ws, constant_block + ARRAY_TYPE, target_type);
    ws_store<uint64_t>(ws, constant_block + ARRAY_SHAPE, target);
    return finish_compared_branch(left_start, slash, polled, taken, label, ws);
}

// →(A f C)/L with C a single Boolean or integer constant, the slash at
// `slash_at`: as branch_on_compared_names.
[[gnu::noinline]] int branch_on_compared_constant(uint64_t slash_at, uint8_t slash, Workspace* ws) {
    PairElement pair;
    uint64_t left_start;
    uint16_t polled;
    int64_t label;
    if (!compared_pair<false>(slash_at, 0, 1, pair, left_start, polled, ws) || !compared_branch_label(label, ws))
        return 0;
    return take_compared_branch(left_start, slash, polled, label, pair, ws);
}

}  // namespace

[[gnu::hot, gnu::noinline]] int branch_on_compared_names(Workspace* ws) {
    // Left of L stand the slash, the right parenthesis, B's two bytes (or
    // the constant's payload, count and type byte), the primitive's one,
    // A's two, the left parenthesis, the arrow and the statement's start:
    // tokens end in an even byte (a name) or in an odd one (a one-byte
    // token or a constant's type byte, which names no scalar pair and no
    // parenthesis).
    uint64_t at = ws->current_line + ws->token_position;
    uint8_t slash = ws_ref<uint8_t>(ws, at - 1);
    if ((slash != TOKEN_SLASH && slash != TOKEN_SLASH_FIRST) || ws_ref<uint8_t>(ws, at - 2) != TOKEN_RIGHT_PAREN)
        return 0;
    if (!is_name_token_end(ws_ref<uint8_t>(ws, at - 3))) return branch_on_compared_constant(at - 1, slash, ws);
    PairElement pair;
    uint64_t left_start;
    uint16_t polled;
    int64_t label;
    if (!compared_pair<true>(at - 1, 0, 1, pair, left_start, polled, ws) || !compared_branch_label(label, ws)) return 0;
    return take_compared_branch(left_start, slash, polled, label, pair, ws);
}

[[gnu::hot, gnu::noinline]] int branch_on_compared_to_constant(Workspace* ws) {
    // The lookahead is C's type byte, its count and its element
    // (big-endian) left of it, then the slash.
    uint64_t at = ws->current_line + ws->token_position;
    uint64_t slash_at = at - ONE_ELEMENT_CONSTANT_BYTES;
    uint8_t slash = ws_ref<uint8_t>(ws, slash_at);
    PairElement pair;
    uint64_t left_start;
    uint16_t polled;
    if ((slash != TOKEN_SLASH && slash != TOKEN_SLASH_FIRST) || !one_number_constant_at(at, ws) ||
        ws_ref<uint8_t>(ws, slash_at - 1) != TOKEN_RIGHT_PAREN)
        return 0;
    bool found = is_name_token_end(ws_ref<uint8_t>(ws, slash_at - 2))
                     ? compared_pair<true>(slash_at, CONSTANT_TARGET_POLLS, 2, pair, left_start, polled, ws)
                     : compared_pair<false>(slash_at, CONSTANT_TARGET_POLLS, 2, pair, left_start, polled, ws);
    if (!found) return 0;
    return take_compared_branch_to_constant(left_start, slash, polled, ws_ref<uint8_t>(ws, at),
                                            load_payload_word(ws, at - 10), pair, ws);
}

void restart_line(Workspace* ws) {
    uint64_t line = ws->current_line;
    unsigned header;
    uint32_t length = read_statement_length(ws, line + LR_FIRST_STATEMENT, &header);
    ws->tokens_read = 0;
    statement_keyword(ws) = statement_control_word_at(line + LR_FIRST_STATEMENT, ws);
    ws->state_flags |= SF_FIRST_INTERRUPT;
    ws->token_position = uint32_t(LR_FIRST_STATEMENT + length);
    push_statement_marker(ws);
}

void trace_line_end(Workspace* ws) {
    if (ws->output_flags & OF_TRACE_PENDING) {
        ws->output_flags &= uint8_t(~OF_TRACE_PENDING);
        print_si_line_prefix(ws);
        return;
    }
    if (ws->column != 0) return;
    print_char(unicode_to_apl(DIAMOND), ws);
    for (unsigned i = 0; i < TRACE_STATEMENT_INDENT; ++i) print_blank(ws);
}

bool trace_branch(Workspace* ws) {
    if (!line_is_traced(ws)) return false;
    trace_line_end(ws);
    print_char(APL_ARROW, ws);
    return true;
}
