// The executor state machine, its parse tables, the reading of tokens and
// the listing of the line being executed for the error report.
#include "engine/core/executor.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/branch.h"
#include "engine/core/calls.h"
#include "engine/core/continuations.h"
#include "engine/core/control.h"
#include "engine/core/derived.h"
#include "engine/core/display.h"
#include "engine/core/execute.h"
#include "engine/core/function_record.h"
#include "engine/core/interrupts.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/core/number_text.h"
#include "engine/core/object_hooks.h"
#include "engine/core/primitive_items.h"
#include "engine/core/session_output.h"
#include "engine/core/system_names.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr const char* UNIT = "aplssyn";
constexpr int LOC_BAD_STATE = 2388;

// Interrupt-poll interval of the element loops while a statement runs.
constexpr uint16_t STATEMENT_POLL_INTERVAL = 1024;

// Subtag bits of items the function-result state treats.
constexpr uint8_t SUBTAG_SELECTION_MARK = 1u << 1;
constexpr uint8_t SUBTAG_REFERENCES_COUNTED = 1u << 4;

// The class and subtag of an assigned name on the stack, the item's first
// two bytes.
constexpr uint16_t ASSIGNED_NAME_HEAD = CLASS_ARRAY | SUBTAG_ASSIGNED << 8;

// ------------------------------------------------------------ parse tables

// Item classes index tables of 32 columns; classes from 24 on (and the
// non-class tags 32 and 37, folded onto 31) bind to nothing.
constexpr unsigned PARSE_COLUMNS = 32;
constexpr unsigned GRAMMAR_CLASSES = 24;
// The class of a token no statement accepts: a column no item's tag
// folds onto, so that the decision after the token is read, rather than
// a test in every read, finds it.
constexpr uint8_t INVALID_CLASS = 30;
static_assert(INVALID_CLASS >= GRAMMAR_CLASSES && INVALID_CLASS < PARSE_COLUMNS - 1);

constexpr std::array<uint8_t, 256> make_parse_class_table() {
    std::array<uint8_t, 256> t{};
    for (unsigned tag = 0; tag < 256; ++tag) {
        unsigned c = tag & TAG_CLASS_MASK;
        t[tag] = uint8_t(c < PARSE_COLUMNS ? c : PARSE_COLUMNS - 1);
    }
    return t;
}
constexpr std::array<uint8_t, 256> parse_class_table = make_parse_class_table();

unsigned parse_class(uint8_t tag) { return parse_class_table[tag]; }

using BindingTable = std::array<std::array<int8_t, PARSE_COLUMNS>, PARSE_COLUMNS>;
struct Binding {
    uint8_t column;
    int8_t strength;
};

// binding_table[a][b]: how strongly an item of class a binds to an item of
// class b on its right.
constexpr BindingTable make_binding_table() {
    BindingTable t{};
    auto rows = [&t](std::initializer_list<uint8_t> which, std::initializer_list<Binding> entries) {
        for (uint8_t r : which)
            for (Binding e : entries) t[r][e.column] = e.strength;
    };
    rows({0, 3, 8, 21}, {{1, 2}, {7, 6}, {9, 9}, {10, 6}, {12, 2}, {13, 2}, {14, 2}, {18, 6}, {19, 6}});
    rows({1}, {{0, 4}, {1, 6}, {3, 1}, {7, 6}, {8, 4}, {9, 9}, {10, 7}, {12, 6}, {13, 6}, {14, 6}, {18, 6},
               {19, 6}, {21, 4}});
    rows({2}, {{1, 2}});
    rows({4}, {{0, 5}, {1, 5}, {2, 5}, {7, 8}, {8, 9}, {9, 9}, {10, 9}, {12, 9}, {13, 9}, {14, 9}, {18, 9},
               {19, 9}, {21, 5}});
    rows({5}, {{0, 9}, {1, 9}, {3, 9}, {7, 9}, {8, 9}, {9, 9}, {10, 9}, {12, 9}, {13, 9}, {14, 9}, {18, 9},
               {19, 9}, {21, 9}});
    rows({7, 18, 19}, {{9, 9}});
    rows({11}, {{0, 8}, {1, 8}, {8, 8}, {9, 9}, {13, 8}, {19, 8}, {20, 8}, {21, 8}, {23, 8}});
    rows({12, 13, 14}, {{0, 4}, {1, 6}, {3, 4}, {7, 6}, {8, 4}, {9, 9}, {10, 6}, {12, 6}, {13, 6}, {14, 6},
                        {18, 6}, {19, 6}, {21, 4}});
    rows({17}, {{4, 9}});
    rows({20}, {{0, 8}, {1, 8}, {8, 8}, {9, 9}, {21, 8}});
    rows({22}, {{0, 8}, {8, 8}, {9, 9}, {21, 8}});
    return t;
}
constexpr BindingTable binding_table = make_binding_table();

// The steps a pair of items may select, numbered densely so that the
// switch taking them is one indexed jump.
enum ActionCode : uint8_t {
    ACT_SHIFT,
    ACT_LEFT_ARGUMENT,
    ACT_STRAND,
    ACT_ASSIGNMENT,
    ACT_MONADIC_PRIMITIVE,
    ACT_DYADIC_PRIMITIVE,
    ACT_NAMED_MONADIC,
    ACT_NAMED_DYADIC,
    ACT_DERIVED_MONADIC,
    ACT_DERIVED_DYADIC,
    ACT_PRODUCT,
    ACT_EACH,
    ACT_LEFT_OPERAND,
    ACT_RIGHT_OPERAND,
    ACT_SLASH,
    ACT_DOT_READY,
    ACT_MEMBER_SELECTION,
    ACT_AXIS,
    ACT_BRACKET_INDEX,
    ACT_EMPTY_BRACKETS,
    ACT_CONTROL,
    ACT_NONCE,
    ACT_SYNTAX_WRONG_KIND,
    ACT_SYNTAX_MISPLACED,
    ACT_SYNTAX_MISSING_ARGUMENT,
    ACT_SYNTAX_INVALID_ITEM,
    // Only in the decision table: the left argument of a primitive that
    // is then applied, for a lookahead that lets it be.
    ACT_PRIMITIVE_LEFT_ARGUMENT,
    // Only in the decision table: the parenthesis below the top item
    // closed by the left parenthesis read.
    ACT_CLOSE_PARENTHESIS,
    ACTION_COUNT,
};

using ActionTable = std::array<std::array<uint8_t, PARSE_COLUMNS>, PARSE_COLUMNS>;

// action_table[top][second]: the step a pair of items selects.
constexpr ActionTable make_action_table() {
    ActionTable t{};
    for (auto& row : t) row.fill(ACT_NONCE);
    auto set = [&t](uint8_t row, std::initializer_list<uint8_t> columns, uint8_t code) {
        for (uint8_t c : columns) t[row][c] = code;
    };
    auto fill = [&t](uint8_t row, uint8_t code) {
        for (unsigned c = 0; c < GRAMMAR_CLASSES; ++c) t[row][c] = code;
    };
    const std::initializer_list<uint8_t> misplaced = {2, 3, 4, 5, 6, 7, 9, 10, 11, 18};
    for (uint8_t f : {uint8_t(CLASS_PRIMITIVE), uint8_t(CLASS_DERIVED)}) {
        set(f, {2, 5, 6}, ACT_SYNTAX_MISSING_ARGUMENT);
        set(f, {3, 4}, ACT_SYNTAX_MISPLACED);
        set(f, {7}, ACT_SLASH);
        set(f, {9}, ACT_AXIS);
        set(f, {10}, ACT_PRODUCT);
        set(f, {18}, ACT_EACH);
        set(f, {19}, ACT_LEFT_OPERAND);
    }
    set(CLASS_PRIMITIVE, {1}, ACT_MONADIC_PRIMITIVE);
    set(CLASS_DERIVED, {1}, ACT_DERIVED_MONADIC);

    set(CLASS_ARRAY, {0, 8, 21}, ACT_LEFT_ARGUMENT);
    set(CLASS_ARRAY, {1}, ACT_STRAND);
    set(CLASS_ARRAY, {3, 11, 18}, ACT_SYNTAX_MISPLACED);
    set(CLASS_ARRAY, {6}, ACT_SHIFT);
    set(CLASS_ARRAY, {7}, ACT_SLASH);
    set(CLASS_ARRAY, {9}, ACT_BRACKET_INDEX);
    set(CLASS_ARRAY, {10}, ACT_MEMBER_SELECTION);
    set(CLASS_ARRAY, {19}, ACT_LEFT_OPERAND);

    fill(CLASS_ASSIGN, ACT_SYNTAX_MISPLACED);
    set(CLASS_ASSIGN, {1}, ACT_ASSIGNMENT);
    set(CLASS_ASSIGN, {21}, ACT_NONCE);

    set(CLASS_CONTROL, misplaced, ACT_SYNTAX_MISPLACED);
    set(CLASS_CONTROL, {1}, ACT_CONTROL);

    fill(CLASS_RIGHT_BRACKET, ACT_SHIFT);
    set(CLASS_RIGHT_BRACKET, {9}, ACT_SYNTAX_MISPLACED);
    set(CLASS_RIGHT_BRACKET, {12, 13, 14, 15, 16, 17, 23}, ACT_NONCE);

    fill(CLASS_RIGHT_PAREN, ACT_SHIFT);
    set(CLASS_RIGHT_PAREN, {12, 13, 14, 15, 16, 17, 23}, ACT_NONCE);

    set(CLASS_SEMICOLON, {1, 4, 5, 6}, ACT_SHIFT);
    set(CLASS_SEMICOLON, {2, 3, 7, 9, 10, 11, 18}, ACT_SYNTAX_MISPLACED);

    set(CLASS_SLASH, {2, 3, 4, 5, 6, 7, 11}, ACT_SYNTAX_MISPLACED);
    set(CLASS_SLASH, {1}, ACT_SHIFT);
    set(CLASS_SLASH, {9}, ACT_AXIS);
    set(CLASS_SLASH, {10}, ACT_PRODUCT);
    set(CLASS_SLASH, {18}, ACT_EACH);
    set(CLASS_SLASH, {19}, ACT_LEFT_OPERAND);

    set(CLASS_NAMED_FUNCTION, {1}, ACT_NAMED_MONADIC);
    set(CLASS_NAMED_FUNCTION, {2}, ACT_SYNTAX_INVALID_ITEM);
    set(CLASS_NAMED_FUNCTION, {3}, ACT_SYNTAX_MISPLACED);
    set(CLASS_NAMED_FUNCTION, {4, 5, 6}, ACT_SYNTAX_WRONG_KIND);
    set(CLASS_NAMED_FUNCTION, {7}, ACT_SLASH);
    set(CLASS_NAMED_FUNCTION, {9}, ACT_AXIS);
    set(CLASS_NAMED_FUNCTION, {10}, ACT_PRODUCT);
    set(CLASS_NAMED_FUNCTION, {18}, ACT_EACH);
    set(CLASS_NAMED_FUNCTION, {19}, ACT_LEFT_OPERAND);

    set(CLASS_DOT, misplaced, ACT_SYNTAX_MISPLACED);
    set(CLASS_DOT, {0, 1, 8, 13, 19, 20, 21, 23}, ACT_DOT_READY);

    set(CLASS_SYSTEM_VARIABLE, {9}, ACT_BRACKET_INDEX);
    set(CLASS_LEFT_BRACKET, {4}, ACT_EMPTY_BRACKETS);
    set(CLASS_EACH, misplaced, ACT_SYNTAX_MISPLACED);
    set(CLASS_MONADIC_OPERATOR, misplaced, ACT_SYNTAX_MISPLACED);

    set(CLASS_DYADIC_OPERATOR, misplaced, ACT_SYNTAX_MISPLACED);
    set(CLASS_DYADIC_OPERATOR, {0, 1, 8, 21}, ACT_RIGHT_OPERAND);

    set(CLASS_LEFT_ARGUMENT, {0, 7}, ACT_DYADIC_PRIMITIVE);
    set(CLASS_LEFT_ARGUMENT, {2, 5, 6}, ACT_SYNTAX_MISSING_ARGUMENT);
    set(CLASS_LEFT_ARGUMENT, {3, 4}, ACT_SYNTAX_MISPLACED);
    set(CLASS_LEFT_ARGUMENT, {8}, ACT_NAMED_DYADIC);
    set(CLASS_LEFT_ARGUMENT, {10}, ACT_SYNTAX_INVALID_ITEM);
    set(CLASS_LEFT_ARGUMENT, {18}, ACT_SYNTAX_WRONG_KIND);
    set(CLASS_LEFT_ARGUMENT, {21}, ACT_DERIVED_DYADIC);

    set(CLASS_MEMBER_NAME, {10}, ACT_MEMBER_SELECTION);
    return t;
}
constexpr ActionTable action_table = make_action_table();

// Item class of each one-byte token, indexed by the token shifted right by
// one: the primitives (0) unless listed.
using TokenClassTable = std::array<uint8_t, 128>;
constexpr TokenClassTable make_token_class_table() {
    TokenClassTable t{};
    auto set = [&t](std::initializer_list<uint8_t> tokens, uint8_t cls) {
        for (uint8_t k : tokens) t[k >> 1] = cls;
    };
    set({TOKEN_STATEMENT}, CLASS_STATEMENT_START);
    set({CONST_COMMENT, CONST_BOOLEAN, CONST_INTEGER, CONST_FLOAT, CONST_QUOTED, CONST_DOUBLE_QUOTED, TOKEN_ZILDE},
        CLASS_CONSTANT);
    set({TOKEN_ASSIGN}, CLASS_ASSIGN);
    set({TOKEN_BRANCH}, CLASS_CONTROL);
    for (unsigned k = 0; k < CONTROL_WORD_COUNT; ++k) t[control_word_token(k) >> 1] = CLASS_CONTROL;
    set({TOKEN_RIGHT_BRACKET}, CLASS_RIGHT_BRACKET);
    set({TOKEN_RIGHT_PAREN}, CLASS_RIGHT_PAREN);
    set({TOKEN_SEMICOLON}, CLASS_SEMICOLON);
    set({53, 55, 95, 127}, CLASS_SLASH);  // ⍀ ⌿ / \ .
    set({TOKEN_DOT}, CLASS_DOT);
    set({TOKEN_QUOTE_QUAD, TOKEN_QUAD}, CLASS_SYSTEM_VARIABLE);
    set({TOKEN_LEFT_PAREN}, CLASS_LEFT_PAREN);
    set({TOKEN_LEFT_BRACKET}, CLASS_LEFT_BRACKET);
    set({TOKEN_EACH}, CLASS_EACH);
    // Characters no statement accepts (⍝ ∇ ⋄ the quote, blanks ...).
    set({13, 27, 57, 65, 115, 143, 145, 151, 193, 213, 215, 217, 219, 221, 255}, INVALID_CLASS);
    return t;
}
constexpr TokenClassTable token_class_table = make_token_class_table();

// Item class of a name token, by the symbol's name class; the classes from
// 32 up to the seven bits' end bind to nothing.  Indexed by the whole byte,
// the shadow bit included, so that the read masks nothing.
constexpr unsigned NAME_CLASSES = 32;
constexpr uint8_t item_class_by_name_class[NAME_CLASSES] = {
    CLASS_NILADIC,         CLASS_NAMED_FUNCTION,  CLASS_NAMED_FUNCTION,   CLASS_ARRAY,
    CLASS_ARRAY,           CLASS_SYSTEM_VARIABLE, CLASS_NILADIC,          CLASS_SYSTEM_VARIABLE,
    INVALID_CLASS,         CLASS_NAMED_FUNCTION,  CLASS_DERIVED,          CLASS_MONADIC_OPERATOR,
    CLASS_MONADIC_OPERATOR, CLASS_DYADIC_OPERATOR, CLASS_DYADIC_OPERATOR, CLASS_ARRAY,
    CLASS_ARRAY,           CLASS_PRIMITIVE,       CLASS_PRIMITIVE,        CLASS_PRIMITIVE,
    CLASS_PRIMITIVE,       CLASS_PRIMITIVE,       CLASS_PRIMITIVE,        CLASS_PRIMITIVE,
    CLASS_PRIMITIVE,       CLASS_PRIMITIVE,       CLASS_PRIMITIVE,        CLASS_PRIMITIVE,
    CLASS_PRIMITIVE,       CLASS_PRIMITIVE,       CLASS_PRIMITIVE,        CLASS_PRIMITIVE,
};
constexpr std::array<uint8_t, 256> make_symbol_class_table() {
    std::array<uint8_t, 256> t{};
    for (unsigned b = 0; b < t.size(); ++b) {
        unsigned c = b & 0x7F;
        t[b] = c < NAME_CLASSES ? item_class_by_name_class[c] : INVALID_CLASS;
    }
    return t;
}
constexpr std::array<uint8_t, 256> symbol_class_table = make_symbol_class_table();

uint8_t name_token_class(uint16_t token, Workspace* ws) {
    return symbol_class_table[symbol_at(ws, token_position(token)).name_class];
}

// ------------------------------------------------------------ reading tokens

// The register's words for a name token read in class code, where the
// name may be a member of the current object: kept out of line so that
// the common read writes a register with no subtag.
[[gnu::noinline]] uint8_t read_name_in_class(uint16_t token, uint8_t cls, uint32_t read, Workspace* ws) {
    StackItem& r = ws->result_register;
    r = StackItem{};
    r.value = token;
    int8_t member_class = int8_t(cls);
    if (object_routines.member_token_class && !token_left_is_dot(ws) &&
        object_routines.member_token_class(token, member_class, ws)) {
        r.subtag = SUBTAG_CLASS_MEMBER;
        cls = uint8_t(member_class);
    }
    r.tag = cls;
    set_item_token_count(r, read);
    return cls;
}

// A name read right after a dot, the name of an object before it: read as
// a function when it names one of that object's methods, so that the
// method takes the whole expression to its right as its argument.
[[gnu::noinline]] unsigned member_name_class(uint16_t token, unsigned cls, uint32_t end, Workspace* ws) {
    uint64_t dot = ws->current_line + end - 3;
    if (!object_routines.member_call_class || !is_name_token_end(ws_ref<uint8_t>(ws, dot - 1))) return cls;
    int8_t member_class = int8_t(cls);
    return object_routines.member_call_class(read_name_token(ws, dot - 2), token, member_class, ws)
               ? unsigned(uint8_t(member_class))
               : cls;
}

// A token of the invalid class was read into the register: the error is
// raised with the register cleared, at the token.
[[noreturn]] void invalid_token_read(Workspace* ws) {
    ws->result_register = StackItem{};
    syntax_error_invalid_item(ws);
}

// The token before `token_position` into the result register, which owns
// no block: the step every token takes, inlined into the states that read
// one.  Returns the token's item class, INVALID_CLASS for a token no
// statement accepts, which the caller raises.  The register is written
// whole: `head`, its first word, holds its class, its subtag and the count
// of tokens read; `token`, its second, the token.
// read_token_at takes the line, `token_position` and the count of tokens
// read with this one where its caller has them at hand.
[[gnu::always_inline]] inline unsigned read_token_at(uint64_t line, uint32_t end, uint32_t read, uint64_t& head,
                                                     uint64_t& token, Workspace* ws) {
    ws->tokens_read = read;
    token = read_name_token(ws, line + end - 2);
    uint8_t low = uint8_t(token);
    unsigned cls;
    if (is_name_token_end(low)) {
        ws->token_position = end - 2;
        cls = name_token_class(uint16_t(token), ws);
        if (ws_ref<uint8_t>(ws, line + end - 3) == TOKEN_DOT) cls = member_name_class(uint16_t(token), cls, end, ws);
        if (ws->current_class != 0) {
            cls = read_name_in_class(uint16_t(token), cls, read, ws);
            head = ws_load<uint64_t>(ws, RESULT_REGISTER_POS);
            return cls;
        }
    } else {
        ws->token_position = end - 1;
        cls = token_class_table[low >> 1];
    }
    head = uint64_t(cls) | uint64_t(read) << 32;
    ws_store<uint64_t>(ws, RESULT_REGISTER_POS, head);
    ws_store<uint64_t>(ws, RESULT_VALUE_POS, token);
    return cls;
}
[[gnu::always_inline]] inline unsigned read_token_into_free_register(uint64_t& head, uint64_t& token, Workspace* ws) {
    return read_token_at(ws->current_line, ws->token_position, ws->tokens_read + 1, head, token, ws);
}

// Whether read_token_at reads the token before `end` without calling out:
// no name in class code, none after a dot.
[[gnu::always_inline]] inline bool token_read_is_plain(uint64_t line, uint32_t end, Workspace* ws) {
    return !is_name_token_end(ws_ref<uint8_t>(ws, line + end - 1)) ||
           (ws->current_class == 0 && ws_ref<uint8_t>(ws, line + end - 3) != TOKEN_DOT);
}

// read_token_at where token_read_is_plain, so that a step that reads so
// keeps no frame.
[[gnu::always_inline]] inline unsigned read_plain_token_at(uint64_t line, uint32_t end, uint32_t read, Workspace* ws) {
    ws->tokens_read = read;
    uint64_t token = read_name_token(ws, line + end - 2);
    uint8_t low = uint8_t(token);
    unsigned cls;
    if (is_name_token_end(low)) {
        ws->token_position = end - 2;
        cls = name_token_class(uint16_t(token), ws);
    } else {
        ws->token_position = end - 1;
        cls = token_class_table[low >> 1];
    }
    ws_store<uint64_t>(ws, RESULT_REGISTER_POS, uint64_t(cls) | uint64_t(read) << 32);
    ws_store<uint64_t>(ws, RESULT_VALUE_POS, token);
    return cls;
}

// A refusal called from a step that returns a state, in tail position: kept
// opaque where the compiler allows, which would otherwise find that it never
// returns and call it rather than jump to it, so that the step kept a frame.
#if __has_cpp_attribute(gnu::noipa)
#define REFUSAL [[gnu::noinline, gnu::noipa]]
#else
#define REFUSAL [[gnu::noinline]]
#endif

// invalid_token_read as such a refusal.
REFUSAL int refuse_invalid_token(Workspace* ws) { invalid_token_read(ws); }

// The same for syntax_error_misplaced.
REFUSAL int refuse_misplaced(Workspace* ws) { syntax_error_misplaced(ws); }

// The same for the register found owning a block as the token numbered
// `read` is about to be read into it, an error of the machine.
REFUSAL int refuse_owning_register(uint32_t read, Workspace* ws) {
    ws->tokens_read = read;
    nonce_error(ws);
}

// The same for a register that may still own a block, which is an error
// of the machine; read_next_token_at where the caller has the line, the
// position and the count of tokens read before this one at hand.
[[gnu::always_inline]] inline uint8_t read_next_token_at(uint64_t line, uint32_t end, uint32_t tokens, Workspace* ws) {
    if (item_owns(ws->result_register)) {
        ws->tokens_read = tokens + 1;
        nonce_error(ws);
    }
    uint64_t head;
    uint64_t token;
    unsigned cls = read_token_at(line, end, tokens + 1, head, token, ws);
    if (cls == INVALID_CLASS) invalid_token_read(ws);
    return uint8_t(cls);
}
[[gnu::always_inline]] inline uint8_t read_next_token(Workspace* ws) {
    return read_next_token_at(ws->current_line, ws->token_position, ws->tokens_read, ws);
}

// ------------------------------------------------------------ statements

uint8_t tag_at(uint64_t item, Workspace* ws) { return ws_ref<uint8_t>(ws, item); }
uint64_t second_item(Workspace* ws) { return ws->stack_top + 16; }

// Bytes of a statement's length field: a line uses the long form for all
// its statements or for none, and its first statement shows which.
unsigned statement_header_bytes(uint64_t line, Workspace* ws) {
    return ws_load<uint16_t>(ws, line + LR_FIRST_STATEMENT) == STATEMENT_LONG_ESCAPE ? 6 : 2;
}

// Offset in the line of the current statement's record.
uint64_t current_record(Workspace* ws) {
    return ws->token_position - statement_header_bytes(ws->current_line, ws);
}

// ------------------------------------------------------------ applying functions

using PrimitiveDispatch = int (*)(uint32_t, uint64_t, Workspace*);

// Applies the primitive whose item is at `function`.  The dispatcher takes
// one from `tokens_read` so that an error is reported at the function's
// token; the count is first set to where that token was read, because a
// left argument has been read since, and restored when it returns.
int apply_primitive(uint64_t function, PrimitiveDispatch dispatch, Workspace* ws) {
    uint32_t reached = ws->tokens_read;
    uint32_t read_at = item_token_count(ws_item(ws, function));
    uint32_t at_function = read_at != 0 ? read_at + 1 : reached;
    ws->tokens_read = at_function;
    int next = dispatch(0, function, ws);
    ws->tokens_read += reached - at_function;
    return next;
}

int apply_monadic_primitive(Workspace* ws) { return apply_primitive(ws->stack_top, primitive_routines.monadic_dispatch, ws); }

int apply_dyadic_primitive_on_stack(Workspace* ws) {
    return apply_primitive(second_item(ws), primitive_routines.dyadic_dispatch, ws);
}

// State 1: the function on top of the stack applied to the item below.
int apply_monadic_function(Workspace* ws) {
    check_interrupt(ws);
    uint8_t tag = top_item(ws).tag;
    if (tag == CLASS_PRIMITIVE) return apply_monadic_primitive(ws);
    if (tag == CLASS_NAMED_FUNCTION) {
        // A method runs in the class context; a plain function does not.
        ws->member_object = (top_item(ws).subtag & SUBTAG_CLASS_MEMBER) ? ws->current_class : 0;
        return named_monadic_call(ws);
    }
    return derived_monadic(ws);
}

// State 0: the function second on the stack applied to the items around it.
int apply_dyadic_function(Workspace* ws) {
    check_interrupt(ws);
    uint8_t tag = tag_at(second_item(ws), ws);
    if (tag == CLASS_PRIMITIVE) return apply_dyadic_primitive_on_stack(ws);
    if (tag == CLASS_NAMED_FUNCTION) {
        ws->member_object = (ws_item(ws, second_item(ws)).subtag & SUBTAG_CLASS_MEMBER) ? ws->current_class : 0;
        return named_dyadic_call(ws);
    }
    return derived_dyadic(ws);
}

// State 2: the result on top replaces the call's items; the slot below them
// (a monadic call's argument, a dyadic call's right argument) receives it.
int function_result(Workspace* ws) {
    if (ws->aux_flags & AUX_LINE_WAITING) {
        ws->aux_flags &= uint8_t(~AUX_LINE_WAITING);
        return STATE_START_LINE;
    }
    uint64_t result_item = ws->stack_top;
    StackItem result = ws_item(ws, result_item);
    uint64_t slot = result_item + 48;
    ws->stack_top = slot;
    // The three items under the result (the call's arguments and function)
    // are given up; each is tested before any call, as many own nothing.
    const StackItem& upper = ws_item(ws, result_item + 16);
    if (item_owns(upper)) free_block(upper.value, ws);
    const StackItem& middle = ws_item(ws, result_item + 32);
    if (item_owns(middle)) free_block(middle.value, ws);
    const StackItem& lowest = ws_item(ws, slot);
    if (item_owns(lowest)) free_block(lowest.value, ws);
    StackItem& receiver = ws_item(ws, slot);
    receiver.tag = result.tag;
    receiver.value = result.value;
    receiver.subtag = uint8_t((result.subtag & ~(SUBTAG_BUILDING | SUBTAG_REFERENCES_COUNTED)) |
                              (receiver.subtag & SUBTAG_SELECTION_MARK));
    if (item_owns(receiver) && receiver.value != 0) {
        adopt_block(slot, receiver.value, ws);
        block_kind(ws, receiver.value) &= uint8_t(~KIND_CONSTANT);
    }
    ++ws->tokens_read;
    if (tag_at(slot + 16, ws) == TAG_CONTINUATION) return resume_continuation(ws);
    return STATE_REDUCE;
}

// ------------------------------------------------------------ actions

// Action 3858: a slash-family token below the top item is a function
// between two arrays, or an operator taking the top item as its operand.
int slash_step(Workspace* ws) {
    StackItem& slash = ws_item(ws, second_item(ws));
    if ((slash.value >> 24) & 0xFF) axis_error(ws);
    uint8_t top = top_item(ws).tag;
    if ((top == CLASS_ARRAY || top == (TAG_OWNS | CLASS_ARRAY)) &&
        (tag_at(second_item(ws) + 16, ws) & TAG_CLASS_MASK) == CLASS_ARRAY) {
        slash.tag = CLASS_PRIMITIVE;
        return STATE_DYADIC_PRIMITIVE;
    }
    return bind_slash_operand(ws);
}

// Action 3585: [] — one elided position.
int empty_brackets(Workspace* ws) {
    ws->stack_top += 16;
    gather_bracket_list(CLASS_RIGHT_BRACKET, ws);
    top_item(ws).tag = TAG_OWNS | CLASS_BRACKET_LIST;
    uint8_t lookahead = ws->result_register.tag;
    if (lookahead == CLASS_PRIMITIVE || lookahead == CLASS_SLASH || lookahead == CLASS_DERIVED) axis_error(ws);
    return STATE_REDUCE;
}

int retag_top(uint8_t cls, Workspace* ws) {
    StackItem& top = top_item(ws);
    top.tag = uint8_t((top.tag & TAG_OWNS) | cls);
    return STATE_REDUCE;
}

[[noreturn]] int wrong_kind_step(Workspace* ws) { syntax_error_wrong_kind(ws); }
[[noreturn]] int misplaced_step(Workspace* ws) { syntax_error_misplaced(ws); }
[[noreturn]] int missing_argument_step(Workspace* ws) { syntax_error_missing_argument(ws); }
[[noreturn]] int invalid_item_step(Workspace* ws) { syntax_error_invalid_item(ws); }
[[noreturn]] int nonce_step(Workspace* ws) { nonce_error(ws); }
int shift_step(Workspace*) { return STATE_SHIFT; }
int left_argument_step(Workspace* ws);
int primitive_left_argument_step(Workspace* ws);
int dot_ready_step(Workspace* ws) { return retag_top(CLASS_DOT_ITEM, ws); }
// The dyadic step that is no scalar pair, kept out of line so that the
// step every pair takes is a call and a tail call.
[[gnu::noinline]] int dyadic_primitive_in_general(Workspace* ws) {
    int appended = append_assignment(ws);
    return appended != NOT_IN_PLACE ? appended : apply_dyadic_primitive_on_stack(ws);
}
int dyadic_primitive_step(Workspace* ws) {
    if (int next = primitive_routines.dyadic_scalar_pair_step(ws)) return next;
    return dyadic_primitive_in_general(ws);
}
int axis_step(Workspace* ws) { return primitive_routines.bind_function_axis(ws); }
int bracket_index_step(Workspace* ws) {
    ws->alloc_flags &= 0x7F;
    return primitive_routines.prim_bracket_index(ws);
}

int close_parenthesis_step(Workspace* ws);
int close_parenthesis(uint8_t second_class, Workspace* ws);

// The step of each action code; a decision jumps to its routine directly.
using ActionStep = int (*)(Workspace*);
constexpr ActionStep action_steps[ACTION_COUNT] = {
    shift_step,                 // ACT_SHIFT
    left_argument_step,         // ACT_LEFT_ARGUMENT
    strand,                     // ACT_STRAND
    assignment,                 // ACT_ASSIGNMENT
    apply_monadic_primitive,    // ACT_MONADIC_PRIMITIVE
    dyadic_primitive_step,      // ACT_DYADIC_PRIMITIVE
    named_monadic_call,         // ACT_NAMED_MONADIC
    named_dyadic_call,          // ACT_NAMED_DYADIC
    derived_monadic,            // ACT_DERIVED_MONADIC
    derived_dyadic,             // ACT_DERIVED_DYADIC
    dot_operator,               // ACT_PRODUCT
    make_item_value_reference,  // ACT_EACH
    bind_left_operand,          // ACT_LEFT_OPERAND
    bind_operator_operand,      // ACT_RIGHT_OPERAND
    slash_step,                 // ACT_SLASH
    dot_ready_step,             // ACT_DOT_READY
    member_step,                // ACT_MEMBER_SELECTION
    axis_step,                  // ACT_AXIS
    bracket_index_step,         // ACT_BRACKET_INDEX
    empty_brackets,             // ACT_EMPTY_BRACKETS
    control_keyword,            // ACT_CONTROL
    nonce_step,                 // ACT_NONCE
    wrong_kind_step,            // ACT_SYNTAX_WRONG_KIND
    misplaced_step,             // ACT_SYNTAX_MISPLACED
    missing_argument_step,      // ACT_SYNTAX_MISSING_ARGUMENT
    invalid_item_step,          // ACT_SYNTAX_INVALID_ITEM
    primitive_left_argument_step,  // ACT_PRIMITIVE_LEFT_ARGUMENT
    close_parenthesis_step,        // ACT_CLOSE_PARENTHESIS
};

[[gnu::always_inline]] inline int take_action(uint8_t code, Workspace* ws) { return action_steps[code](ws); }

// ------------------------------------------------------------ states


// Class of the token that ends just before `end` in the current line.
[[gnu::always_inline]] inline uint8_t class_of_token_before(uint64_t end, Workspace* ws) {
    uint8_t last = ws_ref<uint8_t>(ws, end - 1);
    if (is_name_token_end(last)) return name_token_class(read_name_token(ws, end - 2), ws);
    return token_class_table[last >> 1];
}

// True when the right bracket in the register closes a bracket written
// after a function (an axis): reading leftwards to its matching left
// bracket, the token before that is a function or an operator.  What is on
// top of the stack must then bind before the bracket is shifted: an array
// becomes the left argument of the function below it, a function is applied
// to the array below it (`⌽[1]⍳3`); a bracket after an array keeps binding
// to the array on its right.
bool bracket_closes_function_axis(Workspace* ws) {
    uint64_t p = ws->current_line + ws->token_position;
    unsigned depth = 1;
    for (;;) {
        uint64_t start = step_token_backward(p, ws);
        if (p - start == 1) {
            uint8_t t = ws_ref<uint8_t>(ws, start);
            if (t == TOKEN_STATEMENT) return false;
            if (t == TOKEN_RIGHT_BRACKET) ++depth;
            if (t == TOKEN_LEFT_BRACKET && --depth == 0) {
                switch (class_of_token_before(start, ws)) {
                    case CLASS_PRIMITIVE: case CLASS_SLASH: case CLASS_NAMED_FUNCTION:
                    case CLASS_DERIVED: case CLASS_EACH:
                        return true;
                    default:
                        return false;
                }
            }
        }
        p = start;
    }
}

// Top classes that complete their binding before an axis to their left.
bool binds_before_function_axis(uint8_t top_class) {
    return top_class == CLASS_ARRAY || top_class == CLASS_PRIMITIVE || top_class == CLASS_NAMED_FUNCTION ||
           top_class == CLASS_DERIVED;
}

// State 9 in full, for the register classes and pairs that need more than
// the two binding strengths; kept out of line so that the common decision
// in reduce_or_shift is a leaf or a jump.
[[gnu::noinline]] int reduce_in_full(uint8_t t, uint8_t s, uint8_t r, Workspace* ws) {
    if (r == INVALID_CLASS) invalid_token_read(ws);
    // A left parenthesis decided here, no strand, binds to nothing on
    // either side: the parenthesis closes, as the steps below would find.
    if (r == CLASS_LEFT_PAREN && !(s == t && t == CLASS_ARRAY)) return close_parenthesis(s, ws);
    if (r == CLASS_DOT && t != CLASS_PRIMITIVE && t != CLASS_DERIVED) return STATE_SHIFT;
    if (s == t) {
        if (r == CLASS_DYADIC_OPERATOR) return split_strand_head(ws);
        if (t == CLASS_ARRAY) return strand(ws);
    }
    int b1 = binding_table[t][s];
    int b2 = binding_table[r][t];
    if (r == CLASS_RIGHT_BRACKET && b1 != 0 && b1 <= b2 && binds_before_function_axis(t) &&
        bracket_closes_function_axis(ws))
        b2 = 0;
    if (b1 > b2) return take_action(action_table[t][s], ws);
    if (b1 < b2 || b1 != 0) return STATE_SHIFT;
    if (r == CLASS_LEFT_BRACKET) {
        gather_bracket_list(CLASS_RIGHT_BRACKET, ws);
        top_item(ws).tag = TAG_OWNS | CLASS_BRACKET_LIST;
        set_item_token_count(top_item(ws), ws->tokens_read);
        exec_next_token(ws);
        return STATE_REDUCE;
    }
    if (t == CLASS_ASSIGN) return take_action(action_table[t][s], ws);
    if (r == CLASS_STATEMENT_START) return STATE_END_STATEMENT;
    if (t == CLASS_STATEMENT_START) syntax_error_misplaced(ws);
    return STATE_SHIFT;
}

// What state 9 decides for a top class, a second class and a lookahead
// class, wherever the classes alone decide it.  DECIDE_ACTION stands for
// the pair's action; in the decision table it is followed by the action's
// code, so that one load gives the step.
enum Decision : uint8_t {
    DECIDE_SHIFT,
    DECIDE_END_STATEMENT,  // a value alone in its statement, which starts next
    DECIDE_IN_FULL,        // reduce_in_full: a strand, a bracket or parenthesis, an error
    DECIDE_ACTION,         // the pair's action, DECIDE_ACTION + its code
};
static_assert(unsigned(DECIDE_ACTION) + unsigned(ACTION_COUNT) <= 256);

constexpr Decision decide(uint8_t t, uint8_t s, uint8_t r) {
    if (r == INVALID_CLASS) return DECIDE_IN_FULL;  // raised there
    if (r == CLASS_RIGHT_BRACKET) return DECIDE_IN_FULL;  // may hang on the brackets' place
    if (r == CLASS_DOT && t != CLASS_PRIMITIVE && t != CLASS_DERIVED) return DECIDE_SHIFT;
    if (s == t && (r == CLASS_DYADIC_OPERATOR || t == CLASS_ARRAY)) return DECIDE_IN_FULL;
    int b1 = binding_table[t][s];
    int b2 = binding_table[r][t];
    if (b1 > b2) return DECIDE_ACTION;
    if (b1 < b2 || b1 != 0) return DECIDE_SHIFT;
    if (r == CLASS_LEFT_BRACKET || r == CLASS_LEFT_PAREN) return DECIDE_IN_FULL;
    if (t == CLASS_ASSIGN) return DECIDE_ACTION;
    if (r == CLASS_STATEMENT_START) return DECIDE_END_STATEMENT;
    if (t == CLASS_STATEMENT_START) return DECIDE_IN_FULL;
    return DECIDE_SHIFT;
}

// decision_table[decision_key(t, s, r)]: decide() for every triple of
// classes, an action by its code and the shift action as a shift, so that
// the step every token takes is one load.  The lookahead's class is the
// key's top field and the second item's its lowest: after a shift the key
// of the next decision is the last key shifted down by one field with the
// class read next on top.
constexpr unsigned DECISION_FIELD_BITS = 5;
static_assert(PARSE_COLUMNS == 1u << DECISION_FIELD_BITS);

[[gnu::always_inline]] inline unsigned decision_key(unsigned t, unsigned s, unsigned r) {
    return r << 2 * DECISION_FIELD_BITS | t << DECISION_FIELD_BITS | s;
}

// One entry of the decision table, which the short roads also ask at
// compile time for classes they know.
constexpr uint8_t decision_entry(unsigned t, unsigned s, unsigned r) {
    Decision decision = decide(uint8_t(t), uint8_t(s), uint8_t(r));
    uint8_t code = action_table[t][s];
    if (decision == DECIDE_ACTION && code == ACT_LEFT_ARGUMENT &&
        decide(CLASS_LEFT_ARGUMENT, uint8_t(s), uint8_t(r)) == DECIDE_ACTION &&
        action_table[CLASS_LEFT_ARGUMENT][s] == ACT_DYADIC_PRIMITIVE)
        code = ACT_PRIMITIVE_LEFT_ARGUMENT;
    // What reduce_in_full finds first for a right parenthesis below the top
    // item and a left one read: it closes.
    if (decision == DECIDE_IN_FULL && s == CLASS_RIGHT_PAREN && r == CLASS_LEFT_PAREN) {
        decision = DECIDE_ACTION;
        code = ACT_CLOSE_PARENTHESIS;
    }
    if (decision != DECIDE_ACTION) return decision;
    return code == ACT_SHIFT ? uint8_t(DECIDE_SHIFT) : uint8_t(DECIDE_ACTION + code);
}

using DecisionTable = std::array<uint8_t, PARSE_COLUMNS * PARSE_COLUMNS * PARSE_COLUMNS>;
DecisionTable make_decision_table() {
    DecisionTable d{};
    for (unsigned t = 0; t < PARSE_COLUMNS; ++t)
        for (unsigned s = 0; s < PARSE_COLUMNS; ++s)
            for (unsigned r = 0; r < PARSE_COLUMNS; ++r) d[decision_key(t, s, r)] = decision_entry(t, s, r);
    return d;
}
const DecisionTable decision_table = make_decision_table();

[[gnu::always_inline]] inline uint8_t decision_for(unsigned t, unsigned s, unsigned r) {
    return decision_table[decision_key(t, s, r)];
}

int end_statement(Workspace* ws);

// The step a decision other than a shift takes, for top class t, second
// class s and lookahead class r.  A statement's end is taken at once
// rather than through the machine's loop.
[[gnu::always_inline]] inline int take_decided_step(uint8_t t, uint8_t s, uint8_t r, uint8_t decision,
                                                    Workspace* ws) {
    if (decision >= DECIDE_ACTION) return take_action(uint8_t(decision - DECIDE_ACTION), ws);
    if (decision == DECIDE_END_STATEMENT) return end_statement(ws);
    return reduce_in_full(t, s, r, ws);
}


// An array on top becomes the left argument of the function below it.
// The step that follows is decided here, as the machine's loop would
// decide it, without the trip through the loop: in most cases the
// function is then applied at once.
int left_argument_step(Workspace* ws) {
    StackItem& top = top_item(ws);
    top.tag = uint8_t((top.tag & TAG_OWNS) | CLASS_LEFT_ARGUMENT);
    uint8_t s = parse_class(tag_at(second_item(ws), ws));
    uint8_t r = parse_class(ws->result_register.tag);
    uint8_t decision = decision_for(CLASS_LEFT_ARGUMENT, s, r);
    if (decision == unsigned(DECIDE_ACTION) + ACT_DYADIC_PRIMITIVE) return dyadic_primitive_step(ws);
    if (decision == DECIDE_SHIFT) return STATE_SHIFT;
    return take_decided_step(CLASS_LEFT_ARGUMENT, s, r, decision, ws);
}

// The same where the classes alone say that the primitive below is
// applied next; apart, so that a step that ends with it keeps no frame.
[[gnu::noinline]] int primitive_left_argument_step(Workspace* ws) {
    StackItem& top = top_item(ws);
    top.tag = uint8_t((top.tag & TAG_OWNS) | CLASS_LEFT_ARGUMENT);
    return dyadic_primitive_step(ws);
}

// A stored system variable indexed on the left of an arrow: only ⎕FC (given
// its default text when it has none) and a set ⎕LX can be.
void check_indexed_system_variable(Workspace* ws) {
    const StackItem& r = ws->result_register;
    unsigned slot = unsigned(uint16_t(r.value) / 2);
    if (r.value & 1) index_error(ws);
    if (slot == SYSVAR_LX && sysvar_entry(ws, SYSVAR_LX).value != 0) return;
    if (slot != SYSVAR_FC) index_error(ws);
    if (sysvar_entry(ws, SYSVAR_FC).value != 0) return;
    StackItem target = r;
    read_system_variable(SYSVAR_FC, ws);
    push_item(RESULT_REGISTER_POS, ws);
    ws->result_register.tag &= uint8_t(~TAG_OWNS);
    assign_system_variable(SYSVAR_FC, ws->stack_top + 8, ws);
    drop_items(1, ws);
    ws->result_register = target;
}

// What every token's shift starts from: the element loops' poll count at
// its interval and no scratch allocation.  The shift sets them as it starts
// and again after any step but its own push and read, which leave them.
[[gnu::always_inline]] inline void reset_token_state(Workspace* ws) {
    ws->poll_countdown = ws->poll_interval;
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
}

// The first word of the register, or of an item moved, as an item pushed
// from it holds it: its class and subtag, and the count of tokens read when
// its token was (the count now where the word leaves it 0, as a step that
// wrote the register does).
[[gnu::always_inline]] inline uint64_t pushed_head(uint64_t head, Workspace* ws) {
    uint64_t count = head >> 32;
    if (count == 0) count = ws->tokens_read;
    return (head & 0xFFFF) | count << 32;
}

// The commonest close of a parenthesis, a value the item owns between the
// two parentheses where the items below the right one make the machine
// shift it next: the value moves into the right parenthesis's slot and the
// token before the left one is read, the stack, the register and the token
// poll left as the register's trip would leave them (the value taken into
// the register, shifted back and the token read), and `decision` the one
// the machine's loop takes next.  False, with nothing done, where that
// trip may do more: poll, compact, look up a member.
[[gnu::always_inline]] inline bool shift_closed_value(uint8_t& decision, Workspace* ws) {
    uint64_t top = ws->stack_top;
    uint64_t slot = top + 16;
    const StackItem& value = ws_item(ws, top);
    uint64_t line = ws->current_line;
    uint32_t end = ws->token_position;
    if (value.tag != (TAG_OWNS | CLASS_ARRAY) || value.value == 0 || ws->current_class != 0 ||
        !token_read_is_plain(line, end, ws) ||
        item_owns(ws->result_register) || task_area(ws).token_poll_countdown <= 1 || !push_room_certain(slot, ws))
        return false;
    uint8_t below = parse_class(tag_at(slot + 16, ws));
    if (decision_for(below, parse_class(tag_at(slot + 32, ws)), CLASS_ARRAY) != DECIDE_SHIFT) return false;
    --task_area(ws).token_poll_countdown;
    reset_token_state(ws);
    // The closing ends a strand in progress; the slot owns the block.  The
    // value's words are read where they are written, so that few registers
    // hold them across the tests.
    uint64_t head = pushed_head(ws_load<uint64_t>(ws, top), ws);
    uint64_t b = ws_load<uint64_t>(ws, top + 8);
    ws->stack_top = slot;
    ws_store<uint64_t>(ws, slot, head);
    ws_store<uint64_t>(ws, slot + 8, b);
    block_kind(ws, b) = uint8_t((block_kind(ws, b) & ~(KIND_CONSTANT | KIND_OWNER_MASK)) | OWNER_ITEM);
    block_backref(ws, b) = slot;
    decision = decision_for(CLASS_ARRAY, below, read_plain_token_at(line, end, ws->tokens_read + 1, ws));
    return true;
}

// The close of a right parenthesis whose value is not shifted: the value
// moves to the register.
[[gnu::noinline]] int close_parenthesis_into_register(Workspace* ws) {
    uint32_t count = item_token_count(top_item(ws));
    pop_into_result(ws);
    StackItem& r = ws->result_register;
    set_item_token_count(r, count);
    if (item_owns(r) && r.value != 0) block_kind(ws, r.value) &= uint8_t(~KIND_CONSTANT);
    ws->stack_top += 16;
    return STATE_REDUCE;
}

// A right parenthesis, the second item, closes: the usual close, of an
// array, shifts it, reads the token on its left and decides in line; the
// close into the register is apart.
[[gnu::always_inline]] inline int close_right_parenthesis(Workspace* ws) {
    uint64_t second = ws->stack_top + 16;
    if (is_statement_marker(ws_item(ws, second))) return refuse_misplaced(ws);
    if (ws_ref<uint8_t>(ws, second + 16) == TAG_CONTINUATION)
        return primitive_routines.complete_selective_assignment(ws);
    uint8_t decision;
    if (!shift_closed_value(decision, ws)) return close_parenthesis_into_register(ws);
    // The decision the machine's loop would take next: a shift, or the
    // value made a primitive's left argument and the primitive applied,
    // is taken here.
    if (decision == DECIDE_SHIFT) return STATE_SHIFT;
    if (decision == unsigned(DECIDE_ACTION) + ACT_PRIMITIVE_LEFT_ARGUMENT) return primitive_left_argument_step(ws);
    return STATE_REDUCE;
}

// R = 16 with nothing decided by binding: a parenthesis closes.
int close_parenthesis(uint8_t second_class, Workspace* ws) {
    if (second_class != CLASS_RIGHT_PAREN) return parenthesised_list_step(ws);
    return close_right_parenthesis(ws);
}

[[gnu::hot]] int close_parenthesis_step(Workspace* ws) { return close_right_parenthesis(ws); }

// The lookahead, whose words are `head` (as pushed_head gives it) and
// `token`, moves onto the stack and the next token is read into the
// register and those words; returns the class of the token read.  `pair`
// holds the lookahead's class above the top item's, as the decision key
// takes them: a field replaced by its value changes the class pushed.
[[gnu::always_inline]] inline unsigned push_lookahead(uint64_t& head, uint64_t& token, unsigned& pair,
                                                      Workspace* ws) {
    uint8_t tag = uint8_t(head);
    uint8_t subtag = uint8_t(head >> 8);
    if ((tag == CLASS_ARRAY || tag == CLASS_LEFT_ARGUMENT) &&
        (symbol_at(ws, token_position(uint16_t(token))).name_class & 0x7F) == NC_UNDEFINED &&
        !(subtag & SUBTAG_CLASS_MEMBER) && !token_left_is_dot(ws))
        raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    // A field of the current object goes on the stack as its value.
    if (tag == CLASS_ARRAY && (subtag & SUBTAG_CLASS_MEMBER) && ws->current_class != 0 &&
        object_routines.take_member_value) {
        object_routines.take_member_value(ws);
        reset_token_state(ws);
        head = pushed_head(ws_load<uint64_t>(ws, RESULT_REGISTER_POS), ws);
        token = ws_load<uint64_t>(ws, RESULT_VALUE_POS);
        tag = uint8_t(head);
        pair = parse_class(tag) << DECISION_FIELD_BITS | (pair & (PARSE_COLUMNS - 1));
    }
    uint64_t top = ws->stack_top - 16;
    ws->stack_top = top;
    ws_store<uint64_t>(ws, top, head);
    ws_store<uint64_t>(ws, top + 8, token);
    if (!push_room_certain(top, ws)) {
        check_push_room_at(top, ws);
        reset_token_state(ws);
    }
    // A compaction that made room may have moved the block: the register,
    // its owner until now, holds where it is.
    if (tag & TAG_OWNS) adopt_block(top, ws->result_register.value, ws);
    return read_token_into_free_register(head, token, ws);
}

// A single Boolean or integer constant of type `type`, whose token is in
// the register, read with a primitive on top of the stack: where the
// token before it makes it that primitive's left argument at once and the
// pair is one scalar_pair_with_left_constant takes, the pair is applied
// without the constant's value being pushed, the token before it read,
// and the step's state returned, as the general evaluation leaves them;
// 0, with nothing done, otherwise.
[[gnu::noinline]] int constant_left_argument(uint8_t type, Workspace* ws) {
    // The constant's type byte, its count and its one element stand left
    // of the token position.
    uint64_t at = ws->current_line + ws->token_position;
    if ((type != CONST_INTEGER && type != CONST_BOOLEAN) || ws_load<uint16_t>(ws, at - 2) != 1 ||
        ws->current_class != 0 || !token_polls_idle(1, ws))
        return 0;
    constexpr unsigned CONSTANT_BYTES = ONE_ELEMENT_CONSTANT_BYTES - 1;
    uint8_t before = class_of_token_before(at - CONSTANT_BYTES, ws);
    if (decision_for(CLASS_ARRAY, CLASS_PRIMITIVE, before) != unsigned(DECIDE_ACTION) + ACT_PRIMITIVE_LEFT_ARGUMENT)
        return 0;
    uint64_t value = load_payload_word(ws, at - CONSTANT_BYTES);
    if (!primitive_routines.scalar_pair_with_left_constant(type, value, ws)) return 0;
    // The general evaluation polls once as it takes the constant's value,
    // which the test above found would not act, then reads the token.
    ws->token_position -= CONSTANT_BYTES;
    count_polled_tokens(1, ws);
    uint64_t head;
    uint64_t token;
    read_token_into_free_register(head, token, ws);
    if (ws->result_register.tag == CLASS_CONTROL)
        if (int branched = branch_to_value(ws)) return branched;
    return STATE_REDUCE;
}

// Token polls the general evaluation of a name, a primitive and a
// constant makes between taking the constant's value and applying the
// primitive.
constexpr uint16_t NAME_PAIR_POLLS = 3;

// Token polls it makes between applying a pair and reading the name an
// arrow left of the pair assigns it to.
constexpr uint16_t ASSIGNED_PAIR_POLLS = 1;

// A statement `V←` and a pair alone: the pair's value over the statement's
// marker shifts the arrow, and the arrow over the value assigns it to V.
static_assert(decide(CLASS_ARRAY, CLASS_RIGHT_PAREN, CLASS_ASSIGN) == DECIDE_SHIFT &&
              decide(CLASS_ASSIGN, CLASS_ARRAY, CLASS_ARRAY) == DECIDE_ACTION &&
              action_table[CLASS_ASSIGN][CLASS_ARRAY] == ACT_ASSIGNMENT);

// Before the pair of such a statement is applied, its classes decide as
// the pair roads require of them: the right argument pushed on the marker
// shifts the primitive, the primitive over it shifts the left argument,
// and the left argument over the primitive, with the arrow read, becomes
// the primitive's left argument.  The assigned roads need not ask.  The
// primitive over an array shifts an array in any statement, and the pairs
// take no name but a variable's or a label's, both arrays: no road asks
// that, nor the left name's class.
static_assert(decision_entry(CLASS_ARRAY, CLASS_RIGHT_PAREN, CLASS_PRIMITIVE) == DECIDE_SHIFT &&
              decision_entry(CLASS_PRIMITIVE, CLASS_ARRAY, CLASS_ARRAY) == DECIDE_SHIFT &&
              decision_entry(CLASS_ARRAY, CLASS_PRIMITIVE, CLASS_ASSIGN) ==
                  unsigned(DECIDE_ACTION) + ACT_PRIMITIVE_LEFT_ARGUMENT);

// How the token polls stand for a pair road that takes the place of
// `polls` polls, or of ASSIGNED_PAIR_POLLS more where the pair is assigned
// at once: `assigned_idle` where the polls of the assigned road would
// have nothing to act on, `idle` where those of the pair alone would not.
// The countdown is read once for both.
struct PairPolls {
    bool idle;
    bool assigned_idle;
};
[[gnu::always_inline]] inline PairPolls pair_polls(uint16_t polls, Workspace* ws) {
    // token_polls_idle for the two counts: the larger count's test, and
    // the countdown that the smaller count's passes beside it, which is
    // only one more.
    static_assert(ASSIGNED_PAIR_POLLS == 1);
    uint16_t assigned = polls + ASSIGNED_PAIR_POLLS;
    uint16_t countdown = task_area(ws).token_poll_countdown;
    bool assigned_idle = countdown > assigned || (countdown != 0 && !interrupt_may_wait());
    return {assigned_idle || countdown == assigned, assigned_idle};
}

// Whether the pair whose left argument's token starts at `left_start`,
// whose short road's polls are idle as the statement assigns it at once
// (`assigned_idle`, from pair_polls), makes a statement `V←` and the pair,
// with the statement's marker on top, and V is a variable whose value
// block is a simple scalar's that V alone owns; that block, which may take
// the pair's scalar result where it stands, since the assignment would
// free it for a block of its size, is then in `target`.
[[gnu::always_inline]] inline bool pair_assigned_in_place(uint64_t left_start, bool assigned_idle, uint64_t& target,
                                                          Workspace* ws) {
    // The arrow's one byte, which the caller has found, and the name's two
    // end where the left argument starts; the statement's start stands
    // before them.
    if (!assigned_idle || !is_name_token_end(ws_ref<uint8_t>(ws, left_start - 2)) ||
        ws_ref<uint8_t>(ws, left_start - 4) != TOKEN_STATEMENT || !is_statement_marker(top_item(ws)) ||
        (ws->state_flags & SF_EXECUTING_TEXT))
        return false;
    uint64_t rel = token_position(read_name_token(ws, left_start - 3));
    const SymbolEntry& e = symbol_at(ws, rel);
    if ((e.name_class & 0x7F) != NC_VARIABLE) return false;
    // The kind byte is the owner's kind alone and the flags byte is 0.
    static_assert(BLOCK_FLAGS == BLOCK_KIND + 1);
    uint64_t b = e.value;
    if (block_size(ws, b) != SCALAR_BLOCK_BYTES || ws_load<uint16_t>(ws, b + BLOCK_KIND) != OWNER_SYMBOL ||
        block_backref(ws, b) != SYSVAR_TABLE_POS + rel)
        return false;
    // A simple scalar holds no other block.
    uint32_t value_head = array_header_word(ws, b);
    target = b;
    return value_head == TYPE_BOOL || value_head == TYPE_INT || value_head == TYPE_FLOAT || value_head == TYPE_CHAR;
}

// The statement's value after an assignment made in place: the target's
// name, whose token starts `target_at` bytes into the line with the statement's start
// right before it, on top and marked as assigned, as the assignment step
// leaves it, `tokens` tokens read up to that name; then the statement's
// start read into the register as read_token_at reads it.  The statement's
// end, which the classes of the two items and the register decide after
// the assignment step, is the state returned, which the shift takes: the
// state the end returns (a function's return, a continuation resumed) goes
// back to the machine rather than on with the shift, and may be 0, which
// the roads that call this one return for nothing done.
[[gnu::always_inline]] inline int push_assigned_name(uint32_t target_at, uint32_t tokens, Workspace* ws) {
    static_assert(token_class_table[TOKEN_STATEMENT >> 1] == CLASS_STATEMENT_START);
    static_assert(parse_class_table[CLASS_ARRAY] == CLASS_ARRAY &&
                  parse_class_table[CLASS_RIGHT_PAREN] == CLASS_RIGHT_PAREN &&
                  decision_entry(CLASS_ARRAY, CLASS_RIGHT_PAREN, CLASS_STATEMENT_START) == DECIDE_END_STATEMENT);
    uint64_t target_start = ws->current_line + target_at;
    uint64_t item = ws->stack_top - 16;
    ws->stack_top = item;
    ws_store<uint64_t>(ws, item, uint64_t(ASSIGNED_NAME_HEAD) | uint64_t(tokens) << 32);
    ws_store<uint64_t>(ws, item + 8, read_name_token(ws, target_start));
    uint32_t read = tokens + 1;
    ws->tokens_read = read;
    ws->token_position = target_at - 1;
    ws_store<uint64_t>(ws, RESULT_REGISTER_POS, uint64_t(CLASS_STATEMENT_START) | uint64_t(read) << 32);
    ws_store<uint64_t>(ws, RESULT_VALUE_POS, read_name_token(ws, target_start - 2));
    return STATE_END_STATEMENT;
}

// The statement `V←` and a pair whose left argument's token starts
// `left_at` bytes into the line, once the pair's result is in V's block:
// the primitive, the left argument, the arrow and V read, the token polls
// counted, and the statement left as push_assigned_name leaves it.
[[gnu::always_inline]] inline int finish_pair_assigned_in_place(uint32_t left_at, uint16_t polls, Workspace* ws) {
    count_polled_tokens(polls + ASSIGNED_PAIR_POLLS, ws);
    reset_token_state(ws);
    return push_assigned_name(left_at - 3, ws->tokens_read + 4, ws);
}

// Whether the classes keep the name whose two bytes end before `name_end`,
// with a primitive right of it and an item of class `top_class` on top of
// the stack, from being the primitive's left argument once the two are
// pushed.
[[gnu::always_inline]] inline bool name_is_no_left_argument(uint64_t name_end, unsigned top_class, Workspace* ws) {
    return decision_for(CLASS_ARRAY, top_class, CLASS_PRIMITIVE) != DECIDE_SHIFT ||
           decision_for(CLASS_ARRAY, CLASS_PRIMITIVE, class_of_token_before(name_end - 2, ws)) !=
               unsigned(DECIDE_ACTION) + ACT_PRIMITIVE_LEFT_ARGUMENT;
}

// A value just pushed with a control token read into the register: the
// branch it may take at once, or the step's state.
[[gnu::noinline]] int branch_to_value_or_reduce(Workspace* ws) {
    if (int branched = branch_to_value(ws)) return branched;
    return STATE_REDUCE;
}

// The token before the line's place read into the free register after a
// value was pushed, and the step's state.  read_on_after_pushed_pair reads
// a plain token in line; the rest come here.
[[gnu::noinline]] int read_after_pushed_value(Workspace* ws) {
    uint64_t head;
    uint64_t token;
    if (read_token_into_free_register(head, token, ws) == CLASS_CONTROL) return branch_to_value_or_reduce(ws);
    return STATE_REDUCE;
}

// After a pair whose result is pushed, which leaves the line's place as it
// was: the pair's `bytes` and its two tokens read, `polls` token polls
// counted, the token before it read into the register, and the step's
// state.  Its calls are in tail position, so that the pair's road keeps
// nothing across its kernel but the workspace.
[[gnu::always_inline]] inline int read_on_after_pushed_pair(uint32_t bytes, uint16_t polls, Workspace* ws) {
    uint32_t end = ws->token_position - bytes;
    uint32_t read = ws->tokens_read + 2;
    count_polled_tokens(polls, ws);
    uint64_t line = ws->current_line;
    if (!token_read_is_plain(line, end, ws)) {
        ws->token_position = end;
        ws->tokens_read = read;
        return read_after_pushed_value(ws);
    }
    if (read_plain_token_at(line, end, read + 1, ws) == CLASS_CONTROL) return branch_to_value_or_reduce(ws);
    return STATE_REDUCE;
}

// A constant of type `type`, which the caller has found Boolean or
// integer, whose token is in the register and whose register word is
// `head`, read with an item of
// class `top_class` on top of the stack, where a variable's name and a
// primitive stand left of it: where the classes make the name the
// primitive's left argument once the three are pushed and the pair is one
// scalar_pair_of_name_and_constant takes, the pair is applied without the
// three being pushed, the token before the name read, and the step's state
// returned, as the general evaluation leaves them (the assignment too, where
// pair_assigned_in_place finds the pair assigned at once); 0, with nothing
// done, otherwise (a constant of more than one number among them).
[[gnu::hot, gnu::noinline]] int name_pair_with_constant(uint8_t type, uint64_t head, unsigned top_class,
                                                        Workspace* ws) {
    uint64_t at = ws->current_line + ws->token_position;
    if (ws_load<uint16_t>(ws, at - 2) != 1 || ws->current_class != 0) return 0;
    PairPolls polls = pair_polls(NAME_PAIR_POLLS, ws);
    if (!polls.idle) return 0;
    constexpr unsigned CONSTANT_BYTES = ONE_ELEMENT_CONSTANT_BYTES - 1;
    // The primitive's one byte and the name's two end where the constant
    // starts; a statement's start stands before them all.
    uint64_t function_end = at - CONSTANT_BYTES;
    uint8_t function = ws_ref<uint8_t>(ws, function_end - 1);
    uint64_t name_end = function_end - 1;
    if (is_name_token_end(function) || token_class_table[function >> 1] != CLASS_PRIMITIVE ||
        !is_name_token_end(ws_ref<uint8_t>(ws, name_end - 1)))
        return 0;
    uint16_t name = read_name_token(ws, name_end - 2);
    uint64_t value = load_payload_word(ws, function_end);
    // Assigned at once, the statement's marker is on top and the classes
    // decide as the road requires (above).  The kernel goes on to
    // finish_name_pair_assigned.
    uint64_t target;
    if (ws_ref<uint8_t>(ws, name_end - 3) == TOKEN_ASSIGN &&
        pair_assigned_in_place(name_end - 2, polls.assigned_idle, target, ws))
        return primitive_routines.scalar_pair_of_name_and_constant_assigned(function, name, type, value, target, ws);
    if (name_is_no_left_argument(name_end, top_class, ws)) return 0;
    // The kernel goes on to read_on_after_name_pair: a call in tail
    // position, so that this road keeps no registers.
    return primitive_routines.scalar_pair_of_name_and_constant(function, name, type, value, head, ws);
}

// Token polls the general evaluation of two names and the primitive
// between them makes between pushing the right name and applying the
// primitive.
constexpr uint16_t NAMES_PAIR_POLLS = 2;

// name_pair_with_name's road where the pair's result is pushed, the polls
// found idle: the primitive's byte at `name_end`, the left name's two
// bytes before it.  Apart, so that the assigned road keeps few registers.
[[gnu::noinline]] int names_pair_pushed(uint64_t name_end, uint16_t right, uint64_t head, unsigned top_class,
                                        Workspace* ws) {
    if (name_is_no_left_argument(name_end, top_class, ws)) return 0;
    uint8_t function = ws_ref<uint8_t>(ws, name_end);
    if (!primitive_routines.scalar_pair_of_names(function, read_name_token(ws, name_end - 2), right, head, ws))
        return 0;
    // The primitive and the left name read, as the polls that the test
    // above found would not act.
    return read_on_after_pushed_pair(3, NAMES_PAIR_POLLS, ws);
}

// A variable's name, whose token `right` is in the register and whose
// register word is `head`, read with an item of class `top_class` on top of
// the stack, where the scalar primitive of token byte `function` and
// another name stand left of it: where the classes make the left name the
// primitive's left argument once the three are pushed and the pair is one
// scalar_pair_of_names takes, the pair is applied without the three being
// pushed, the token before the left name read, and the step's state
// returned, as the general evaluation leaves them (the assignment too, as
// above); 0, with nothing done, otherwise.
[[gnu::hot, gnu::noinline]] int name_pair_with_name(uint8_t function, uint16_t right, uint64_t head, unsigned top_class,
                                                    Workspace* ws) {
    uint64_t at = ws->current_line + ws->token_position;
    if (!is_name_token_end(uint8_t(right)) || ws->current_class != 0 || read_name_token(ws, at) != right) return 0;
    PairPolls polls = pair_polls(NAMES_PAIR_POLLS, ws);
    if (!polls.idle) return 0;
    // The primitive's one byte and the left name's two end where the right
    // name starts; a statement's start stands before them all.
    uint64_t name_end = at - 1;
    // Assigned at once, as above.
    uint64_t target;
    if (ws_ref<uint8_t>(ws, name_end - 3) == TOKEN_ASSIGN &&
        pair_assigned_in_place(name_end - 2, polls.assigned_idle, target, ws)) {
        if (!primitive_routines.scalar_pair_of_names_assigned(function, read_name_token(ws, name_end - 2), right,
                                                              target, ws))
            return 0;
        // The pair leaves the line's place as it was: the left name is
        // found again from it, so that only the workspace is kept across
        // the call.
        return finish_pair_assigned_in_place(ws->token_position - 3, NAMES_PAIR_POLLS, ws);
    }
    return names_pair_pushed(name_end, right, head, top_class, ws);
}

// Token polls the general evaluation of `V←V,C` makes between taking the
// constant C's value and appending it to V's; of `V←V,W`, between pushing
// the name W and appending W's value.
constexpr uint16_t APPEND_CONSTANT_POLLS = 3;
constexpr uint16_t APPEND_NAME_POLLS = 2;

// The items that evaluation has pushed above the statement's marker when it
// appends: C's value or W, the catenation and V.
constexpr uint64_t APPEND_ITEM_BYTES = 3 * 16;

// The statement `V←V,` or `V←V⍪` before the right argument's token, which
// starts at `function_end`, read with the statement's marker on top of the
// stack, V a variable whose value is simple: true, with V's name token in
// `target` and the catenation's byte in `function`.
[[gnu::always_inline]] inline bool starts_append_statement(uint64_t function_end, uint16_t& target, uint8_t& function, Workspace* ws) {
    if (ws->current_class != 0 || (ws->state_flags & SF_EXECUTING_TEXT) || !is_statement_marker(top_item(ws)))
        return false;
    // The catenation's one byte, V's two bytes, the arrow's one and V's two
    // again, and the statement's start.
    function = ws_ref<uint8_t>(ws, function_end - 1);
    uint64_t left_start = function_end - 3;
    if ((function != TOKEN_CATENATE && function != TOKEN_CATENATE_FIRST) ||
        !is_name_token_end(ws_ref<uint8_t>(ws, function_end - 2)) ||
        ws_ref<uint8_t>(ws, left_start - 1) != TOKEN_ASSIGN ||
        !is_name_token_end(ws_ref<uint8_t>(ws, left_start - 2)) ||
        ws_ref<uint8_t>(ws, left_start - 4) != TOKEN_STATEMENT)
        return false;
    target = read_name_token(ws, left_start - 3);
    const SymbolEntry& e = symbol_at(ws, token_position(target));
    return read_name_token(ws, left_start) == target && (e.name_class & 0x7F) == NC_VARIABLE &&
           array_type(ws, e.value) != TYPE_NESTED;
}

// The value in `right_slot` appended to V's where it stands, as the
// catenation's in-place road appends it, with the items that road has
// pushed standing empty below the marker, so that the append sees the room
// it would see.  False, with nothing changed, where it cannot be.
[[gnu::always_inline]] inline bool append_below_marker(uint16_t target, uint64_t right_slot, uint8_t function, Workspace* ws) {
    uint64_t marker = ws->stack_top;
    uint64_t below = marker - APPEND_ITEM_BYTES;
    if (!push_room_certain(below, ws)) return false;
    std::memset(ws_ptr(ws, below), 0, APPEND_ITEM_BYTES);
    ws->stack_top = below;
    bool appended = primitive_routines.append_to_named_array(token_position(target), right_slot,
                                                             function == TOKEN_CATENATE_FIRST, ws);
    ws->stack_top = marker;
    return appended;
}

// After the append: the catenation, V, the arrow and the target read, the
// `polls` token polls counted, V's name on top as the statement's value and
// the statement's start read, as the in-place road and the assignment
// leave them.  V's name starts `target_at` bytes into the line.
[[gnu::always_inline]] inline int finish_append_statement(uint32_t target_at, uint16_t polls, Workspace* ws) {
    count_polled_tokens(polls, ws);
    return push_assigned_name(target_at, ws->tokens_read + 4, ws);
}

// A constant of type `type`, whose token is in the register, that ends the
// statement `V←V,C` or `V←V⍪C` (see starts_append_statement): C's value is
// appended to V's where it stands without C, the catenation and V being
// pushed, and the statement left as the in-place road and the assignment
// leave it; the heap sees the same work at the same stack depth.  Where
// V's block grows where it stands, C's block is made and given up around
// the growth by append_constant_in_place, as the heap would see it kept;
// otherwise C's value is made as ever.  STATE_SHIFT, with C's value in the
// register, where the append cannot be made in place (the general
// evaluation goes on from C's value); 0, with nothing done, where the
// statement is no such append.
[[gnu::hot, gnu::noinline]] int append_constant_to_name(uint8_t type, Workspace* ws) {
    if ((type != CONST_QUOTED && type != CONST_DOUBLE_QUOTED && type != CONST_INTEGER && type != CONST_FLOAT &&
         type != CONST_BOOLEAN) ||
        !token_polls_idle(APPEND_CONSTANT_POLLS, ws))
        return 0;
    uint64_t function_end = skip_constant_backward(type, ws->current_line + ws->token_position, ws);
    uint16_t target;
    uint8_t function;
    if (!starts_append_statement(function_end, target, function, ws)) return 0;
    // Making C's value may move the line.
    uint32_t target_at = uint32_t(function_end - 6 - ws->current_line);
    // Where C's block would be made and given up with V grown where it
    // stands in between, the block is passed and V grown with the stack as
    // deep as there; the room of the pushes is certain whether the block
    // stands at the heap top or not.
    uint64_t marker = ws->stack_top;
    if (push_room_certain(marker - APPEND_ITEM_BYTES - (LARGEST_LISTED_BLOCK + 8), ws)) {
        ws->stack_top = marker - APPEND_ITEM_BYTES;
        bool appended = primitive_routines.append_constant_in_place(token_position(target),
                                                                    ws->current_line + ws->token_position, ws);
        ws->stack_top = marker;
        if (appended) {
            reset_token_state(ws);
            return finish_append_statement(target_at, APPEND_CONSTANT_POLLS, ws);
        }
    }
    constant_value(ws);
    reset_token_state(ws);
    if (!append_below_marker(target, RESULT_VALUE_POS, function, ws)) return STATE_SHIFT;
    free_value_block(ws->result_register.value, ws);
    return finish_append_statement(target_at, APPEND_CONSTANT_POLLS, ws);
}

// A variable's name W, whose token `right` is in the register, that ends
// the statement `V←V,W` or `V←V⍪W` with W another name than V: W's value
// appended to V's as above, without W being pushed; 0, with nothing done,
// where the statement is no such append or the append cannot be made in
// place.
[[gnu::noinline]] int append_name_to_name(uint16_t right, Workspace* ws) {
    if (!token_polls_idle(APPEND_NAME_POLLS, ws)) return 0;
    uint64_t function_end = ws->current_line + ws->token_position;
    uint16_t target;
    uint8_t function;
    if (!starts_append_statement(function_end, target, function, ws) || right == target) return 0;
    uint64_t source = token_position(right);
    if ((symbol_at(ws, source).name_class & 0x7F) != NC_VARIABLE) return 0;
    uint32_t target_at = uint32_t(function_end - 6 - ws->current_line);
    if (!append_below_marker(target, SYSVAR_TABLE_POS + source + offsetof(SymbolEntry, value), function, ws)) return 0;
    return finish_append_statement(target_at, APPEND_NAME_POLLS, ws);
}

// The register holds ⎕REF (in any case) written directly after a name that
// follows a dot.
bool is_reference_suffix(Workspace* ws) {
    const SymbolEntry& s = symbol_at(ws, token_position(uint16_t(ws->result_register.value)));
    if ((s.name_class & 0x7F) != NC_SYSTEM_VARIABLE || s.value != 4 * SYSTEM_NAME_REF) return false;
    uint64_t left = ws->current_line + ws->token_position;
    return is_name_token_end(ws_ref<uint8_t>(ws, left - 1)) &&
           ws_ref<uint8_t>(ws, left - 3) == TOKEN_DOT;
}

int first_token_read(Workspace* ws);
int end_assigned_statement(Workspace* ws);

// State 9, taken in line by the machine's loop.
[[gnu::always_inline]] inline int decide_step(Workspace* ws) {
    uint8_t t = parse_class(top_item(ws).tag);
    uint8_t s = parse_class(tag_at(second_item(ws), ws));
    uint8_t r = parse_class(ws->result_register.tag);
    uint8_t decision = decision_for(t, s, r);
    if (decision == DECIDE_SHIFT) return STATE_SHIFT;
    return take_decided_step(t, s, r, decision, ws);
}

// State 10, taken in line by the machine's loop: the lookahead goes onto
// the stack, or the step its class calls for is taken; shifts again while
// the decision after each is to shift.
// The classes of the two items on top and of the lookahead after a push
// are known without reading them back: the pushed item is on top, the old
// top below it, and the register holds the class just read.
[[gnu::always_inline]] inline int shift(Workspace* ws) {
    // `pair` is the lookahead's class above the top item's, as the key of
    // the decision after the lookahead is pushed takes them; `next` is the
    // lookahead's class alone.
    unsigned pair;
    unsigned next;
    uint64_t head;
    uint64_t token;
    // The items as they stand, after a step that may have changed them,
    // the classes of the top item and of the register given.
    auto take_items = [&](unsigned top, unsigned lookahead) __attribute__((always_inline)) {
        head = pushed_head(ws_load<uint64_t>(ws, RESULT_REGISTER_POS), ws);
        token = ws_load<uint64_t>(ws, RESULT_VALUE_POS);
        next = lookahead;
        pair = next << DECISION_FIELD_BITS | top;
        reset_token_state(ws);
    };
    auto read_items = [&]() __attribute__((always_inline)) {
        take_items(parse_class(top_item(ws).tag), parse_class(ws->result_register.tag));
    };
    // After a step that answered a reduction: decide_step, whose classes of
    // the top item and the register are those the shift goes on from.  True,
    // the items taken, where the decision is to shift; otherwise the step
    // decided is taken and its state left in `state`.
    auto shift_or_take_step = [&](int& state) __attribute__((always_inline)) {
        uint8_t t = parse_class(top_item(ws).tag);
        uint8_t s = parse_class(tag_at(second_item(ws), ws));
        uint8_t lookahead = parse_class(ws->result_register.tag);
        uint8_t decision = decision_for(t, s, lookahead);
        if (decision != DECIDE_SHIFT) {
            state = take_decided_step(t, s, lookahead, decision, ws);
            return false;
        }
        take_items(t, lookahead);
        return true;
    };
    // After a pair applied as a constant was read, which answered `state`:
    // true where the shift goes on, as after the step a push takes below;
    // otherwise `state` is what the shift returns.  A statement's end is
    // that of an assigned name (push_assigned_name), taken here.
    auto go_on_after_pair = [&](int& state) __attribute__((always_inline)) {
        if (state == STATE_END_STATEMENT) {
            state = end_assigned_statement(ws);
            return false;
        }
        if (state != STATE_REDUCE) return false;
        if (shift_or_take_step(state)) return true;
        // The next statement's first token, read where the statement ended,
        // is shifted here as the machine's loop would shift it.
        if (state != STATE_SHIFT) return false;
        read_items();
        return true;
    };
    // After a step taken from a decision, which answered `state`: true
    // where a shift, or a reduction whose decision is to shift, leaves the
    // shift to go on here, as the machine's loop would go on; otherwise
    // `state` is what the shift returns.  A line's end (a call whose first
    // line branched) is taken here as the loop would take it.
    auto go_on_after_step = [&](int& state) __attribute__((always_inline)) {
        if (state == STATE_END_LINE) state = end_line(ws);
        if (state == STATE_SHIFT) {
            read_items();
            return true;
        }
        if (state != STATE_REDUCE) return false;
        return shift_or_take_step(state);
    };
    read_items();
    for (;;) {
        // A poll may have run anything.
        if (check_interrupt_by_token_count(ws)) read_items();
        // The top item's class, asked for by the few classes below.
        auto top = [&] { return pair & (PARSE_COLUMNS - 1); };
        switch (next) {
            case CLASS_CONSTANT:
                // The top classes that ask for more than the constant's
                // value, told from the rest by one test.
                if ((1u << top()) & (1u << CLASS_ASSIGN | 1u << CLASS_BRACKET_LIST | 1u << CLASS_PRIMITIVE)) {
                    if (top() == CLASS_ASSIGN) syntax_error_misplaced(ws);
                    if (top() == CLASS_BRACKET_LIST && !(compatibility_setting(ws) & 1)) {
                        uint8_t type = uint8_t(token);
                        if (type != CONST_QUOTED && type != CONST_DOUBLE_QUOTED) {
                            --ws->tokens_read;
                            rank_error(ws);
                        }
                    }
                    if (top() == CLASS_PRIMITIVE) {
                        if (int state = constant_left_argument(uint8_t(token), ws)) {
                            if (go_on_after_pair(state)) continue;
                            return state;
                        }
                    }
                } else {
                    // A single number may be a pair's right argument; any
                    // constant may end an append.
                    uint8_t type = uint8_t(token);
                    int state = type == CONST_INTEGER || type == CONST_BOOLEAN
                                    ? name_pair_with_constant(type, head, top(), ws)
                                    : 0;
                    if (state == 0) state = append_constant_to_name(type, ws);
                    if (state != 0) {
                        if (go_on_after_pair(state)) continue;
                        return state;
                    }
                    // A number after a compression, alone on the statement's
                    // marker, may end a branch that is taken whole: then the
                    // line ends at once.
                    if (top() == CLASS_RIGHT_PAREN) {
                        uint8_t left =
                            ws_ref<uint8_t>(ws, ws->current_line + ws->token_position - ONE_ELEMENT_CONSTANT_BYTES);
                        if (left == TOKEN_SLASH || left == TOKEN_SLASH_FIRST)
                            if (int branched = branch_on_compared_to_constant(ws))
                                return branched == STATE_END_LINE ? end_line(ws) : branched;
                    }
                }
                constant_value(ws);
                // The constant, now a value, is shifted in turn; a comment
                // gave way to the token before it, which may start the
                // statement.
                if (item_class(ws->result_register) == CLASS_STATEMENT_START) return first_token_read(ws);
                // The stack is as it was: the top item's class is in hand.
                take_items(top(), parse_class(ws->result_register.tag));
                continue;
            case CLASS_ARRAY:
                // A variable's name just read (a register word with no
                // block and no subtag) with a scalar primitive and a name
                // left of it may be the right argument of a pair of names.
                if (uint16_t(head) == CLASS_ARRAY) {
                    uint64_t at = ws->current_line + ws->token_position;
                    uint8_t function = ws_ref<uint8_t>(ws, at - 1);
                    if (!is_name_token_end(function) && token_class_table[function >> 1] == CLASS_PRIMITIVE &&
                        (primitive_routines.flags[function >> 1] & EF_DYADIC_SCALAR) &&
                        is_name_token_end(ws_ref<uint8_t>(ws, at - 2)))
                        if (int state = name_pair_with_name(function, uint16_t(token), head, top(), ws)) {
                            if (go_on_after_pair(state)) continue;
                            return state;
                        }
                    if (function == TOKEN_CATENATE || function == TOKEN_CATENATE_FIRST)
                        if (int state = append_name_to_name(uint16_t(token), ws)) {
                            if (go_on_after_pair(state)) continue;
                            return state;
                        }
                    // A name after a compression, alone on the statement's
                    // marker, may end a branch that is taken whole.
                    // A branch taken there ends the line at once.
                    if ((function == TOKEN_SLASH || function == TOKEN_SLASH_FIRST) && top() == CLASS_RIGHT_PAREN)
                        if (int state = branch_on_compared_names(ws))
                            return state == STATE_END_LINE ? end_line(ws) : state;
                }
                break;
            case CLASS_NILADIC:
                // ⎕REF right after a member's name is no call: it marks the name.
                if (is_reference_suffix(ws)) {
                    exec_next_token(ws);
                    ws->result_register.subtag |= SUBTAG_REFERENCE_SUFFIX;
                    return STATE_SHIFT;
                }
                // A name after a dot is a member's name, not called here.
                if (token_left_is_dot(ws)) break;
                if (top() == CLASS_ASSIGN) return assignment(ws);
                ws->member_object = (ws->result_register.subtag & SUBTAG_CLASS_MEMBER) ? ws->current_class : 0;
                return named_niladic_call(ws);
            case CLASS_SYSTEM_VARIABLE:
                if (top() == CLASS_ASSIGN) return token_left_is_dot(ws) ? member_step(ws) : assignment(ws);
                if (top() == CLASS_BRACKET_LIST && tag_at(second_item(ws), ws) == CLASS_ASSIGN) {
                    check_indexed_system_variable(ws);
                    read_items();
                    break;
                }
                return system_variable_value(ws);
            case CLASS_ASSIGN:
                // An array on top is assigned at once to the name left of
                // the arrow, which the decision after the push would take.
                static_assert(decision_entry(CLASS_ASSIGN, CLASS_ARRAY, CLASS_ARRAY) ==
                              unsigned(DECIDE_ACTION) + ACT_ASSIGNMENT);
                if (top() == CLASS_ARRAY)
                    if (int state = assign_arrow_to_name(head, token, ws); state != NOT_IN_PLACE) {
                        if (go_on_after_step(state)) continue;
                        return state;
                    }
                break;
            case CLASS_RIGHT_PAREN:
                if (top() == CLASS_BRACKET_LIST && tag_at(second_item(ws), ws) == CLASS_ASSIGN)
                    return primitive_routines.begin_indexed_selection(ws);
                break;
            case CLASS_DYADIC_OPERATOR: {
                // A name after a dot is a member's name, bound once the
                // member is found.
                if (token_left_is_dot(ws)) break;
                // An array above a function is the operator's right operand.
                uint8_t below = parse_class(tag_at(second_item(ws), ws));
                if (top() == CLASS_ARRAY &&
                    (below == CLASS_PRIMITIVE || below == CLASS_NAMED_FUNCTION || below == CLASS_DERIVED))
                    return shift_operator_over_operand(ws);
                break;
            }
            default: break;
        }
        unsigned r = push_lookahead(head, token, pair, ws);
        uint64_t key = uint64_t(r) << 2 * DECISION_FIELD_BITS | pair;
        uint8_t decision = decision_table[key];
        if (decision != DECIDE_SHIFT) {
            int state = take_decided_step(uint8_t(pair >> DECISION_FIELD_BITS), uint8_t(pair & (PARSE_COLUMNS - 1)),
                                          uint8_t(r), decision, ws);
            if (go_on_after_step(state)) continue;
            return state;
        }
        pair = unsigned(key >> DECISION_FIELD_BITS);
        next = r;
    }
}

int reduce_or_shift(Workspace* ws) { return decide_step(ws); }

// What every statement's start sets: no keyword, the statements' count,
// the poll's count and interval (side by side and set alike: one word).
[[gnu::always_inline]] inline void count_started_statement(TaskState& task, Workspace* ws) {
    statement_keyword(ws) = 0;
    ++task.statements_started;
    static_assert(POLL_INTERVAL_POS == POLL_COUNTDOWN_POS + 2);
    ws_store<uint32_t>(ws, POLL_COUNTDOWN_POS, uint32_t(STATEMENT_POLL_INTERVAL) * 0x10001);
}

// State 14 where the statement's keyword, already stored, is `keyword`, the
// line is `line`, `token_position`, already stored, is `end`, and `tokens`
// tokens of the line are read; taken in line where a line or a statement
// starts.
[[gnu::always_inline]] inline int start_statement_at(uint8_t keyword, uint64_t line, uint32_t end, uint32_t tokens,
                                                     Workspace* ws) {
    // The condition of :ElseIf and :OrIf is skipped once its :If has taken
    // a branch.
    if (keyword == CW_ELSEIF || keyword == CW_ORIF) {
        ws->tokens_read = tokens;
        if (condition_already_decided(ws)) return skip_decided_condition(ws);
    }
    // The statement start token counts as read; the token read stores the
    // count with its own.
    count_started_statement(task_state(), ws);
    // Every constant reads at least three bytes after the line's header, so
    // the byte where an arrow before it would stand lies in the line, and
    // the one where the arrow of a branch on two pairs would stand in the
    // line's block.
    uint8_t cls = read_next_token_at(line, end, tokens + 1, ws);
    if (cls == CLASS_CONSTANT) {
        uint64_t at = ws->current_line + ws->token_position;
        if (ws_ref<uint8_t>(ws, at - ONE_ELEMENT_CONSTANT_BYTES) == TOKEN_BRANCH) return branch_to_constant(ws);
        if (ws_ref<uint8_t>(ws, at - CONSTANT_PAIRS_ARROW_BYTES) == TOKEN_BRANCH) return branch_on_constant_pairs(ws);
    }
    // The class just read, which a branch that does not take the statement
    // leaves in the register, is the one first_token_read would read back.
    if (cls != CLASS_STATEMENT_START) return STATE_SHIFT;
    return first_token_read(ws);
}

int start_statement(Workspace* ws) {
    return start_statement_at(statement_keyword(ws), ws->current_line, ws->token_position, ws->tokens_read, ws);
}

// The statement marker written at `top`, the stack's new top.
[[gnu::always_inline]] inline void place_marker(uint64_t top, Workspace* ws) {
    ws->stack_top = top;
    StackItem& marker = ws_item(ws, top);
    marker.tag = CLASS_RIGHT_PAREN;
    marker.subtag = 0;
    marker.value = 0;
}

// Pushes the statement marker, in line where a line or a statement starts.
[[gnu::always_inline]] inline void push_marker_in_line(Workspace* ws) {
    uint64_t top = ws->stack_top - 16;
    place_marker(top, ws);
    // The usual room is told in line; the rest of the check is a call.
    if (!push_room_certain(top, ws)) check_push_room_at(top, ws);
}

// State 13: the LineRecord waiting in `line_under_construction` starts;
// the general start, which start_pending_line takes apart.
[[gnu::always_inline]] inline int start_pending_line_in_line(Workspace* ws) {
    if (auto hook = task_state().profile_hook) hook(PROFILE_LINE_START, ws);
    ws->state_flags |= SF_EXECUTING;
    // The marker goes first: a WS FULL on pushing it must find the line
    // still pending, not in hand above a marker that is not there.
    push_marker_in_line(ws);
    uint64_t line = ws->line_under_construction;
    ws->line_under_construction = 0;
    ws->current_line = line;
    // A pending line is already owned by a fixed slot: only the slot moves.
    block_backref(ws, line) = CURRENT_LINE_POS;
    unsigned header;
    uint32_t length = read_statement_length(ws, line + LR_FIRST_STATEMENT, &header);
    uint8_t keyword = statement_control_word_at(line + LR_FIRST_STATEMENT, ws);
    statement_keyword(ws) = keyword;
    ws->state_flags |= SF_FIRST_INTERRUPT;
    uint32_t end = uint32_t(LR_FIRST_STATEMENT + length);
    ws->token_position = end;
    return start_statement_at(keyword, line, end, 0, ws);
}

// The flags that tell a line typed at immediate level (at that level, not
// executed text nor evaluated input).
constexpr uint16_t TYPED_LINE_FLAGS = SF_IMMEDIATE | SF_EXECUTING_TEXT | SF_EVALUATED_INPUT;

// A first interrupt that the typed line was let finish is acted on before
// the line is given up, while it still executes: the next check after this
// one would be at the prompt, which abandons input without a report, and
// the user could not tell that work such as a delay or a display was cut
// short.  The report shows the line, as any error at its end would.
[[gnu::noinline]] void act_on_interrupt_at_line_end(Workspace* ws) { poll_for_interrupt(ws); }

// The end of a line that is no function line's copy: a typed or executed
// line, or none.
[[gnu::noinline]] int end_other_line(uint64_t line, Workspace* ws) {
    free_block(line, ws);
    if (!(ws->state_flags & SF_IMMEDIATE)) return next_function_line(ws);
    if (ws->state_flags & SF_EVALUATED_INPUT) return execute_done(ws);
    return STATE_DONE;
}

// State 15, taken in line where a statement ends.  The next function line's
// usual start starts the line itself: the steps are calls in tail position,
// which keep no registers.
[[gnu::always_inline]] inline int end_line_in_line(Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_FIRST_INTERRUPT);
    if (interrupt_may_wait() && (ws->state_flags & TYPED_LINE_FLAGS) == SF_IMMEDIATE) act_on_interrupt_at_line_end(ws);
    uint64_t line = ws->current_line;
    ws->current_line = 0;
    // A function line's copy may take the next line of its function.
    if (!(ws->state_flags & SF_IMMEDIATE) && line != 0 && !(block_flags(ws, line) & BF_ENCODED_LINE))
        return next_function_line_after(line, ws);
    return end_other_line(line, ws);
}

// The statement record that follows the one whose start token is at
// `token_position`: false at the end of the line; otherwise its offset in
// the line and its length.
[[gnu::always_inline]] inline bool next_statement_record(uint64_t* record, uint32_t* length, Workspace* ws) {
    uint64_t line = ws->current_line;
    uint64_t next;
    uint32_t next_length;
    // A line holds its statements in one form, its first statement's; no
    // length of the short form is the long form's escape.
    if (ws_load<uint16_t>(ws, line + LR_FIRST_STATEMENT) != STATEMENT_LONG_ESCAPE) {
        uint64_t current = ws->token_position - 2;
        next = current + ws_load<uint16_t>(ws, line + current);
        next_length = ws_load<uint16_t>(ws, line + next);
    } else {
        unsigned header;
        uint64_t current = current_record(ws);
        next = current + read_statement_length(ws, line + current, &header);
        next_length = read_statement_length(ws, line + next, &header);
    }
    if (next_length == 0) return false;
    *record = next;
    *length = next_length;
    return true;
}

// Whether the statement record of `length` bytes at `record` in `line`
// starts otherwise than the usual way, in the short form, with no keyword,
// its first token read without calling out.
[[gnu::always_inline]] inline bool unusual_statement_record(uint64_t line, uint64_t record, uint32_t length,
                                                            Workspace* ws) {
    return ws_load<uint16_t>(ws, line + LR_FIRST_STATEMENT) == STATEMENT_LONG_ESCAPE ||
           (length > SHORT_STATEMENT_EMPTY && CONTROL_TOKEN_BYTES[ws_ref<uint8_t>(ws, line + record + 3)]) ||
           !token_read_is_plain(line, uint32_t(record + length), ws);
}

// start_statement_at for a usual statement record (unusual_statement_record)
// whose marker is pushed, `read` tokens of the line read with its first;
// `check_register` where the register may own a block: calls in tail
// position alone, so that the start keeps no frame.
[[gnu::always_inline]] inline int start_usual_statement(uint64_t line, uint32_t end, uint32_t read,
                                                        bool check_register, TaskState& task, Workspace* ws) {
    count_started_statement(task, ws);
    if (check_register && item_owns(ws->result_register)) return refuse_owning_register(read, ws);
    unsigned cls = read_plain_token_at(line, end, read, ws);
    // The classes below a constant's, the usual first tokens, are shifted.
    static_assert(unsigned(CLASS_CONSTANT) < unsigned(CLASS_STATEMENT_START) && CLASS_CONSTANT < INVALID_CLASS);
    if (cls < CLASS_CONSTANT) return STATE_SHIFT;
    if (cls == CLASS_CONSTANT) {
        uint64_t at = line + ws->token_position;
        if (ws_ref<uint8_t>(ws, at - ONE_ELEMENT_CONSTANT_BYTES) == TOKEN_BRANCH)
            return branch_to_constant(ws);
        if (ws_ref<uint8_t>(ws, at - CONSTANT_PAIRS_ARROW_BYTES) == TOKEN_BRANCH)
            return branch_on_constant_pairs(ws);
        return STATE_SHIFT;
    }
    if (cls == INVALID_CLASS) return refuse_invalid_token(ws);
    if (cls != CLASS_STATEMENT_START) return STATE_SHIFT;
    return first_token_read(ws);
}

// The statement record at `record`, of `length` bytes, starts, its keyword
// stored as `statement_keyword`: apart, so that the end of a line's last
// statement keeps no registers.
[[gnu::noinline]] int start_record_in_full(uint64_t record, uint32_t length, Workspace* ws) {
    uint64_t line = ws->current_line;
    uint8_t keyword = statement_control_word_at(line + record, ws);
    statement_keyword(ws) = keyword;
    push_marker_in_line(ws);
    uint32_t end = uint32_t(record + length);
    ws->token_position = end;
    return start_statement_at(keyword, line, end, ws->tokens_read, ws);
}

// The same where the record is the usual one and its marker has room for
// certain, with calls in tail position alone; otherwise in full.
[[gnu::hot, gnu::noinline]] int start_next_record(uint64_t record, uint32_t length, Workspace* ws) {
    uint64_t line = ws->current_line;
    uint64_t top = ws->stack_top - 16;
    if (unusual_statement_record(line, record, length, ws) || !push_room_certain(top, ws))
        return start_record_in_full(record, length, ws);
    place_marker(top, ws);
    uint32_t end = uint32_t(record + length);
    ws->token_position = end;
    // The statement start token counts as read with the first.
    return start_usual_statement(line, end, ws->tokens_read + 2, true, task_state(), ws);
}

int next_statement(Workspace* ws);

// A statement that freed an array naming objects has ended: the objects
// that lost their last reference go before the next statement starts.
[[gnu::noinline]] int release_dropped_and_go_on(Workspace* ws) {
    if (object_routines.release_dropped_objects) object_routines.release_dropped_objects(ws);
    task_area(ws).dropped_object_count = 0;
    return next_statement(ws);
}

// State 16 (and the end of an empty statement): the next record starts, or
// the line ends; taken in line where a statement ends.
[[gnu::always_inline]] inline int next_statement_in_line(Workspace* ws) {
    if (task_area(ws).dropped_object_count != 0) [[unlikely]]
        return release_dropped_and_go_on(ws);
    uint64_t record;
    uint32_t length;
    if (!next_statement_record(&record, &length, ws)) return end_line_in_line(ws);
    return start_next_record(record, length, ws);
}

int next_statement(Workspace* ws) { return next_statement_in_line(ws); }

// State 19.  The states that always follow one another call each other
// rather than return to the machine, up to the first token's shift, which
// the machine's loop takes; an empty statement returns too, so that a line
// of many empty statements never nests calls.
int first_token_read(Workspace* ws) {
    if (item_class(ws->result_register) != CLASS_STATEMENT_START) return STATE_SHIFT;
    if (!is_statement_marker(top_item(ws))) syntax_error_misplaced(ws);
    discard_to_marker(ws);
    return STATE_NEXT_STATEMENT;
}


bool is_last_statement(Workspace* ws) {
    uint64_t line = ws->current_line;
    unsigned header;
    uint64_t record = current_record(ws);
    uint64_t next = record + read_statement_length(ws, line + record, &header);
    return read_statement_length(ws, line + next, &header) == 0;
}

// Shows the value of the item at `item`; a result that was never set shows
// nothing.
void display_item(uint64_t item, Workspace* ws) {
    const StackItem& it = ws_item(ws, item);
    if (item_owns(it) && it.value == 0) return;
    display_value(item_value_block(item, ws), ws);
}

// The register gives up the block it still owns, and the next statement
// starts.
[[gnu::noinline]] int free_register_and_go_on(Workspace* ws) {
    StackItem& r = ws->result_register;
    free_block(r.value, ws);
    r.tag = 0;
    r.subtag = 0;
    return next_statement_in_line(ws);
}

// The statement's value and marker gone, the register gives up the block
// it still owns and the next statement starts.
[[gnu::always_inline]] inline int leave_statement_ended(Workspace* ws) {
    if (item_owns(ws->result_register)) return free_register_and_go_on(ws);
    return next_statement_in_line(ws);
}

// end_statement for every statement but the usual one.
[[gnu::noinline]] int end_statement_otherwise(Workspace* ws) {
    if (top_item(ws).tag == CLASS_CONTROL) return control_keyword(ws);
    if ((ws->state_flags & SF_EVALUATED_INPUT) && is_last_statement(ws)) return end_of_executed_text(ws);
    // A traced line shows each statement's value, assigned or not, after
    // the function's name and line number.
    bool traced = line_is_traced(ws);
    if (traced) trace_line_end(ws);
    const StackItem& top = top_item(ws);
    if (!traced && item_class(top) == CLASS_ARRAY && is_statement_marker(ws_item(ws, second_item(ws)))) {
        if (!(top.subtag & SUBTAG_ASSIGNED)) display_item(ws->stack_top, ws);
        // The value and the marker under it go as discard_to_marker would
        // take them, without its walk.
        StackItem value = top_item(ws);
        ws->stack_top += 32;
        if (item_owns(value)) free_value_block(value.value, ws);
        return leave_statement_ended(ws);
    }
    // Values separated by semicolons are shown on one line.
    uint64_t end = ws->stack_top;
    for (;; end += 16) {
        uint8_t cls = item_class(ws_item(ws, end));
        if (cls != CLASS_ARRAY && cls != CLASS_SEMICOLON) break;
    }
    if (!is_statement_marker(ws_item(ws, end))) syntax_error_misplaced(ws);
    ws->output_flags_2 |= OF2_KEEP_LINE_OPEN;
    for (uint64_t item = ws->stack_top; item != end; item += 16)
        if (item_class(ws_item(ws, item)) != CLASS_SEMICOLON) display_item(item, ws);
    ws->output_flags_2 &= uint8_t(~OF2_KEEP_LINE_OPEN);
    print_newline(ws);
    discard_to_marker(ws);
    return next_statement(ws);
}

// State 17.  The usual statement leaves on its marker an assigned value that
// owns no block, a variable's value assigned in place, in a line neither
// traced nor executed text's: the value and the marker go, with nothing to
// show or free but the register's block.  (Were there no line, the flag
// read would be the workspace header's byte: the general end decides then.)
int end_statement(Workspace* ws) {
    uint64_t top = ws->stack_top;
    const StackItem& value = ws_item(ws, top);
    if (value.tag != CLASS_ARRAY || !(value.subtag & SUBTAG_ASSIGNED) || !is_statement_marker(ws_item(ws, top + 16)) ||
        (ws->state_flags & SF_EVALUATED_INPUT) || (block_flags(ws, ws->current_line) & LINE_TRACE))
        return end_statement_otherwise(ws);
    ws->stack_top = top + 32;
    return leave_statement_ended(ws);
}

// The same where the caller has found the value a name assigned (as
// finish_name_assignment leaves it) on the marker, and the register
// owning nothing.
[[gnu::hot]] int end_assigned_statement(Workspace* ws) {
    if ((ws->state_flags & SF_EVALUATED_INPUT) || (block_flags(ws, ws->current_line) & LINE_TRACE))
        return end_statement_otherwise(ws);
    ws->stack_top += 32;
    return next_statement_in_line(ws);
}

// A state number the machine does not have.
[[noreturn]] int bad_state(Workspace* ws) { system_error_at(UNIT, LOC_BAD_STATE, ws); }

using StateStep = int (*)(Workspace*);
constexpr int STATE_COUNT = 20;
constexpr StateStep state_steps[STATE_COUNT] = {
    apply_dyadic_function,            // 0
    apply_monadic_function,           // 1
    function_result,                  // 2
    apply_dyadic_primitive_on_stack,  // 3
    bad_state, bad_state, bad_state, bad_state, bad_state,
    reduce_or_shift,                  // 9
    bad_state,                        // 10 is taken by the machine's loop
    bad_state,
    next_function_line,               // 12
    start_pending_line,               // 13
    start_statement,                  // 14
    end_line,                         // 15
    next_statement,                   // 16
    end_statement,                    // 17
    bad_state,                        // 18 leaves the machine before
    first_token_read,                 // 19
};

// start_pending_line where something on the way may call out.
[[gnu::noinline]] int start_pending_line_apart(Workspace* ws) { return start_pending_line_in_line(ws); }

// The same for the copy `copy`, not yet held.
[[gnu::noinline]] int start_line_copy_apart(uint64_t copy, Workspace* ws) {
    hold_line_copy(copy, ws);
    return start_pending_line_in_line(ws);
}

// The usual line start calls nothing but in tail position, so that it keeps
// no registers: the line's first statement, in the short form, starts with
// no keyword; the marker has room for certain; no profiler listens; the
// first token is no name in class code nor a name after a dot.  Any other
// start is start_pending_line_in_line's, apart.  Where `PASSED` the caller
// knows the room and the profiler.  `line` is held where `HELD`; otherwise
// it is a copy not yet held, whose register the token read writes whole.
template <bool PASSED, bool HELD>
[[gnu::always_inline]] inline int start_usual_line(uint64_t line, Workspace* ws) {
    uint64_t top = ws->stack_top - 16;
    uint64_t first = line + LR_FIRST_STATEMENT;
    uint16_t length = ws_load<uint16_t>(ws, first);
    TaskState& task = task_state();
    if ((!PASSED && (task.profile_hook || !push_room_certain(top, ws))) || length == STATEMENT_LONG_ESCAPE ||
        (length > SHORT_STATEMENT_EMPTY && CONTROL_TOKEN_BYTES[ws_ref<uint8_t>(ws, first + 3)]))
        return HELD ? start_pending_line_apart(ws) : start_line_copy_apart(line, ws);
    uint32_t end = uint32_t(LR_FIRST_STATEMENT + length);
    if (!token_read_is_plain(line, end, ws))
        return HELD ? start_pending_line_apart(ws) : start_line_copy_apart(line, ws);
    ws->state_flags |= SF_EXECUTING | SF_FIRST_INTERRUPT;
    place_marker(top, ws);
    if constexpr (HELD) ws->line_under_construction = 0;
    ws->current_line = line;
    block_backref(ws, line) = CURRENT_LINE_POS;
    // The statement start token counts as read with the first.
    return start_usual_statement(line, end, 2, HELD, task, ws);
}

}  // namespace

int finish_name_pair_assigned(Workspace* ws) {
    // As in name_pair_with_name.
    return finish_pair_assigned_in_place(ws->token_position - (ONE_ELEMENT_CONSTANT_BYTES - 1) - 3, NAME_PAIR_POLLS,
                                         ws);
}

int read_on_after_name_pair(Workspace* ws) {
    // The primitive and the name read, as the polls that the pair's road
    // found would not act.
    return read_on_after_pushed_pair(ONE_ELEMENT_CONSTANT_BYTES - 1 + 3, NAME_PAIR_POLLS, ws);
}

[[gnu::hot]] int end_line(Workspace* ws) { return end_line_in_line(ws); }

int start_pending_line(Workspace* ws) { return start_usual_line<false, true>(ws->line_under_construction, ws); }

[[gnu::hot]] int start_line_copy(uint64_t copy, Workspace* ws) { return start_usual_line<false, false>(copy, ws); }

int start_line_copy_after_pass(uint64_t copy, Workspace* ws) { return start_usual_line<true, false>(copy, ws); }

[[gnu::hot]] int execute(int state, Workspace* ws) {
    // The two states every token passes through are taken in line; the
    // shift's loop is the machine's own, so that a step it takes returns
    // here without leaving a frame of its own.  The shift, the state a
    // line's start leaves, is asked for first.
    for (;;) {
        if (state != STATE_SHIFT) {
            if (state == STATE_REDUCE) {
                state = decide_step(ws);
                if (state != STATE_SHIFT) continue;
            } else if (state == STATE_DONE) {
                break;
            } else {
                if (unsigned(state) >= unsigned(STATE_COUNT)) bad_state(ws);
                state = state_steps[state](ws);
                continue;
            }
        }
        state = shift(ws);
    }
    ws->state_flags &= uint16_t(~SF_EXECUTING);
    end_line_if_started(ws);
    return STATE_DONE;
}

void exec_next_token(Workspace* ws) { read_next_token(ws); }

namespace {

// What reduce_after_assignment takes after the token read, of class `r`.
[[gnu::always_inline]] inline int reduce_after_token_read(unsigned r, Workspace* ws) {
    // A name assigned alone in its statement, the commonest, ends it.
    uint64_t top = ws->stack_top;
    if (r == CLASS_STATEMENT_START && ws_load<uint16_t>(ws, top) == ASSIGNED_NAME_HEAD &&
        is_statement_marker(ws_item(ws, top + 16)))
        return end_assigned_statement(ws);
    if (r == INVALID_CLASS) return refuse_invalid_token(ws);
    uint8_t t = parse_class(top_item(ws).tag);
    uint8_t s = parse_class(tag_at(second_item(ws), ws));
    if (decision_for(t, s, r) == DECIDE_END_STATEMENT) return end_statement(ws);
    return STATE_REDUCE;
}

// reduce_after_assignment where the token read may call out, with the
// register emptied first.
[[gnu::noinline]] int reduce_after_assignment_in_full(Workspace* ws) {
    ws->result_register = StackItem{};
    uint64_t head;
    uint64_t token;
    return reduce_after_token_read(read_token_into_free_register(head, token, ws), ws);
}

}  // namespace

[[gnu::hot]] int reduce_after_assignment(Workspace* ws) {
    uint64_t line = ws->current_line;
    uint32_t end = ws->token_position;
    if (!token_read_is_plain(line, end, ws)) return reduce_after_assignment_in_full(ws);
    return reduce_after_token_read(read_plain_token_at(line, end, ws->tokens_read + 1, ws), ws);
}

bool token_left_is_dot(Workspace* ws) {
    return ws_ref<uint8_t>(ws, ws->current_line + ws->token_position - 1) == TOKEN_DOT;
}

// The steps of the features still to come.
int parenthesised_list_step(Workspace* ws) { nonce_error(ws); }
int member_step(Workspace* ws) {
    if (!object_routines.member_step) nonce_error(ws);
    return object_routines.member_step(ws);
}

// The routines through which the runtime layer reaches this layer and those
// beside it: the error unwinder's, and the compactor's pre-pass.  They are
// installed when the program starts.
namespace {

bool running_function_locked(Workspace* ws) { return function_is_locked(ws, running_function_header(ws)); }
void close_stream(Workspace* ws) { workspace_routines.close_open_stream(ws); }
void write_dump(Workspace* ws) { workspace_routines.write_workspace_dump(ws); }
void clear_active_workspace(Workspace* ws) { workspace_routines.clear_workspace(ws); }
bool debugger_took_error(Workspace* ws) {
    return error_suspends_function(ws) && report_stop_to_debugger(STOP_KIND_ERROR, ws->error_info, ws) != STOP_HALT;
}

constexpr ErrorRoutines ERROR_ROUTINES{
    print_chars,
    print_utf8,
    print_newline,
    end_line_if_started,
    list_line_for_report,
    execute_trap,
    leave_executed_text_level,
    unwind_executed_text,
    find_try_handler,
    return_from_function,
    running_function_locked,
    state_indicator_empty,
    [](Workspace* w) { check_interrupt(w); },
    debugger_took_error,
    at_first_statement,
    evaluated_input_loop,
    close_stream,
    write_dump,
    clear_active_workspace,
};

// Before every compaction: the objects nothing refers to are collected,
// then the object table is shrunk.
void compaction_prepass(Workspace* ws) {
    // A program built without the objects layer has no object table.
    if (object_routines.collect_unreachable_objects) object_routines.collect_unreachable_objects(ws);
    if (external_routines.shrink_object_table) external_routines.shrink_object_table(ws);
}

[[maybe_unused]] const bool runtime_routines_installed =
    (install_error_routines(ERROR_ROUTINES), set_compaction_prepass(compaction_prepass), true);

}  // namespace
