// Defined-function calls, the line-by-line run of a function, its return,
// and the state indicator (the chain of frames that calls push).
#include "engine/core/calls.h"
#include "engine/core/continuations.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/control.h"
#include "engine/core/definition.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/interrupts.h"
#include "engine/core/listing.h"
#include "engine/core/object_hooks.h"
#include "engine/core/primitive_items.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_services.h"

namespace {

constexpr const char* UNIT = "aplssyn";
constexpr int LOC_INTEGRITY_FAILED = 2469;
constexpr int LOC_LINE_VANISHED = 2566;
constexpr const char* INTEGRITY_FAILED_MESSAGE = "WS INTEGRITY CHECK FAILED";

// Result, left argument, right argument, left operand, right operand.
constexpr unsigned HEADER_SLOTS = 5;

// The header slot of the right operand, which a call without one gives to
// a line copy kept for the next call made from its level (a control-kind
// record owning the block, 0 when none is kept): a call that returns leaves
// its last line's copy there, and the next call takes it for its first
// line, so that a call neither takes nor gives back a block for it.
constexpr unsigned SPARE_LINE_RECORD = 4;

constexpr uint8_t CLASS_LOCAL_UNDEFINED = NC_SHADOWED | NC_UNDEFINED;
constexpr uint8_t CLASS_LOCAL_VARIABLE = NC_SHADOWED | NC_VARIABLE;
constexpr uint8_t CLASS_LOCAL_LABEL = NC_SHADOWED | NC_LABEL;

constexpr uint64_t ENTRY_VALUE = offsetof(SymbolEntry, value);
constexpr uint64_t ENTRY_CLASS = offsetof(SymbolEntry, name_class);
static_assert(ENTRY_VALUE == LREC_VALUE && ENTRY_CLASS == LREC_CLASS,
              "a localisation record holds a meaning where a symbol entry does");

// Flag bits a running copy of a function line keeps.
constexpr uint8_t RUNNING_LINE_FLAGS = BF_CONTROL_COMPLETE | LINE_STOP | LINE_TRACE;

// state_flags bits a frame pop keeps from the level being left.
constexpr uint16_t FLAGS_KEPT_BY_POP = SF_INTERRUPTED | SF_DEFINING;



// Data bytes of a label's value, an integer scalar.
constexpr uint64_t LABEL_VALUE_DATA = ARRAY_SHAPE - BLOCK_DATA + 8;

uint64_t entry_pos(uint64_t rel) { return SYSVAR_TABLE_POS + rel; }

// An item that owns a value block, which check_item_value passes as it is.
inline bool item_holds_value(const StackItem& it) { return item_owns(it) && it.value != 0; }

// Whether a meaning of this class keeps a value block (owner kind 4) in its
// value word: every class but the undefined name and the system names.  A
// table, read at every localisation and restoration of a name.
constexpr std::array<bool, 128> CLASS_HOLDS_BLOCK = [] {
    std::array<bool, 128> t{};
    for (unsigned c = 0; c < 128; ++c)
        t[c] = c != NC_UNDEFINED && c != NC_SYSTEM_FUNCTION && c != NC_SYSTEM_VARIABLE && c != NC_PERMANENT;
    return t;
}();
inline bool class_holds_block(uint8_t cls) { return CLASS_HOLDS_BLOCK[cls & 0x7F]; }

// Frees the value block of a meaning: a function's or operator's whole
// chain of lines, or the one block of any other value (a shared variable
// is retracted first).
[[gnu::noinline]] void free_other_meaning_value(uint8_t cls, uint64_t value, Workspace* ws) {
    if (!class_holds_block(cls)) return;
    if ((cls & 0x7F) == NC_SHARED_VARIABLE) external_routines.retract_shared_variable(value, ws);
    if (is_defined_function_class(cls & 0x7F))
        free_function_definition(value, ws);
    else
        free_block(value, ws);
}
// A variable's value, the common case at every return, is one block, and
// so is a label's, an integer scalar.
inline void free_meaning_value(uint8_t cls, uint64_t value, Workspace* ws) {
    if (value == 0) return;
    if ((cls & 0x7F) == NC_VARIABLE || (cls & 0x7F) == NC_LABEL)
        free_value_block(value, ws);
    else
        free_other_meaning_value(cls, value, ws);
}

[[gnu::noinline]] void drop_last_symbol_use(uint64_t rel, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel);
    if (e.use_count <= 1 && (e.name_class & 0x7F) != NC_PERMANENT) {
        uint64_t value = e.value;
        e.value = 0;
        free_meaning_value(e.name_class, value, ws);
    }
    release_shared_value(rel, ws);
}
// Takes one use off the entry; the last use also frees its value.
inline void drop_symbol_use(uint64_t rel, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel);
    // A name that keeps other uses loses one and nothing else: the common
    // case at every return, answered without the general routine.
    if (e.use_count > 1 && (e.name_class & 0x7F) != NC_PERMANENT) {
        --e.use_count;
        return;
    }
    drop_last_symbol_use(rel, ws);
}
// drop_symbol_use for a name no system name can be: a name restored from
// its localisation record, or the function a frame ran.
inline void drop_name_use(uint64_t rel, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel);
    if (e.use_count > 1) {
        --e.use_count;
        return;
    }
    drop_last_symbol_use(rel, ws);
}

// A line copy owns nothing its flags speak of (no symbol uses, no next
// line): without them it is freed by free_block's short roads.
[[gnu::always_inline]] inline void free_line_copy_in_line(uint64_t copy, Workspace* ws) {
    // The flags are cleared by a store of the kind and flags bytes together,
    // which the free's read of both takes straight from the store: a store
    // of the flags byte alone would hold that read up until it is written.
    ws_store<uint16_t>(ws, copy + BLOCK_KIND, block_kind(ws, copy));
    free_value_block(copy, ws);
}
// free_line_copy_in_line out of line, where a copy is seldom freed; the
// return and the start of a longer line free one at every other call.
[[gnu::noinline]] void free_line_copy(uint64_t copy, Workspace* ws) { free_line_copy_in_line(copy, ws); }

// ------------------------------------------------------------ records

// Gives the name of the record (kind LREC_NAME) back its saved meaning,
// freeing the local one, and takes off the use the localisation added.
[[gnu::always_inline]] inline void restore_name(uint64_t record, Workspace* ws) {
    uint64_t rel = token_position(ws_load<uint16_t>(ws, record + LREC_TOKEN));
    SymbolEntry& e = symbol_at(ws, rel);
    free_meaning_value(e.name_class, e.value, ws);
    uint64_t value = ws_load<uint64_t>(ws, record + LREC_VALUE);
    uint8_t cls = ws_ref<uint8_t>(ws, record + LREC_CLASS);
    SymbolEntry& restored = symbol_at(ws, rel);
    restored.value = value;
    restored.name_class = cls;
    if (value != 0 && class_holds_block(cls)) block_backref(ws, value) = entry_pos(rel);
    drop_name_use(rel, ws);
}

// A record is three words: the kind and token, the value, the class; the
// bytes between the fields are zero.
static_assert(LREC_KIND == 0 && LREC_TOKEN == 2 && LREC_VALUE == 8 && LREC_CLASS == 16 && SI_RECORD_BYTES == 24);

[[gnu::always_inline]] inline void write_record(uint64_t record, uint8_t kind, uint16_t token, uint64_t value,
                                                uint8_t cls, Workspace* ws) {
    ws_store<uint64_t>(ws, record, uint64_t(kind) | uint64_t(token) << 16);
    ws_store<uint64_t>(ws, record + LREC_VALUE, value);
    ws_store<uint64_t>(ws, record + LREC_CLASS, cls);
}

// An empty record: kind 255, then all ones after the zero byte (the zero
// keeps a record that lies on top of the stack from reading as an item
// under construction).
[[gnu::always_inline]] inline void make_empty_record(uint64_t record, Workspace* ws) {
    ws_store<uint64_t>(ws, record, ~uint64_t(0xFF00));
    ws_store<uint64_t>(ws, record + 8, ~uint64_t(0));
    ws_store<uint64_t>(ws, record + 16, ~uint64_t(0));
}

void localise_system_variable(uint64_t record, uint16_t token, uint64_t frame, Workspace* ws) {
    uint64_t rel = token_position(token);
    unsigned slot = unsigned(rel / SYSVAR_ENTRY_BYTES);
    SymbolEntry& e = symbol_at(ws, rel);
    switch (slot) {
        case SYSVAR_RL:
            write_record(record, LREC_RANDOM_LINK, token, random_link(ws), e.name_class, ws);
            return;
        case SYSVAR_CT:
            write_record(record, LREC_TOLERANCE, token, 0, e.name_class, ws);
            ws_store<ExtendedValue>(ws, frame + SIF_COMPARISON_TOLERANCE, ext_ct(ws));
            return;
        case SYSVAR_HT:
            write_record(record, LREC_TAB_STOPS, token, 0, e.name_class, ws);
            ws_store<TabStops>(ws, frame + SIF_TAB_STOPS, tab_stops());
            return;
        default: break;
    }
    write_record(record, LREC_SYSTEM_VARIABLE, token, e.value, e.name_class, ws);
    // ⎕LX and ⎕FC start without a value; the others keep theirs.
    if ((slot == SYSVAR_LX || slot == SYSVAR_FC) && e.value != 0) {
        block_backref(ws, e.value) = record;
        e.value = 0;
    }
}

void restore_system_variable(uint64_t record, uint64_t frame, Workspace* ws) {
    uint64_t rel = token_position(ws_load<uint16_t>(ws, record + LREC_TOKEN));
    unsigned slot = unsigned(rel / SYSVAR_ENTRY_BYTES);
    uint64_t saved = ws_load<uint64_t>(ws, record + LREC_VALUE);
    switch (ws_ref<uint8_t>(ws, record + LREC_KIND)) {
        case LREC_RANDOM_LINK: random_link(ws) = uint32_t(saved); return;
        case LREC_TOLERANCE: ext_ct(ws) = ws_load<ExtendedValue>(ws, frame + SIF_COMPARISON_TOLERANCE); return;
        case LREC_TAB_STOPS: tab_stops() = ws_load<TabStops>(ws, frame + SIF_TAB_STOPS); return;
        default: break;
    }
    SymbolEntry& e = symbol_at(ws, rel);
    if (slot == SYSVAR_LX || slot == SYSVAR_FC) {
        if (e.value != 0) free_block(e.value, ws);
        if (saved != 0) block_backref(ws, saved) = entry_pos(rel);
    }
    symbol_at(ws, rel).value = saved;
    // The task's working copies follow the restored values.
    switch (slot) {
        case SYSVAR_PW:
            task_services().set_print_width(task_services().task, int(saved));
            break;
        case SYSVAR_PR: set_prompt_replacement(uint16_t(saved)); break;
        case SYSVAR_MC: set_missing_character(uint8_t(saved)); break;
        default: break;
    }
}

// The record (kind LREC_NAME) takes the meaning of the name of `token`,
// entry `e`, whose use the localisation has added; the entry keeps its
// meaning for the caller to replace.
[[gnu::always_inline]] inline void save_meaning_in_record(uint64_t record, uint16_t token, SymbolEntry& e,
                                                          Workspace* ws) {
    write_record(record, LREC_NAME, token, e.value, e.name_class, ws);
    if (e.value != 0 && class_holds_block(e.name_class)) block_backref(ws, e.value) = record;
    // A function that localises its own name still runs its definition,
    // which the record now holds.
    if (token == ws->current_function_token) {
        call_name(ws, CALL_FUNCTION) = NO_FUNCTION_TOKEN;
        ws->current_function = record;
    }
}

// Localises a name that is not a system name into the record (kind
// LREC_NAME): the record takes its meaning and the name is left undefined.
[[gnu::always_inline]] inline void localise_ordinary_name(uint64_t record, uint16_t token, Workspace* ws) {
    uint64_t rel = token_position(token);
    SymbolEntry& e = symbol_at(ws, rel);
    // The use of the localisation (SYSTEM LIMIT from add_symbol_use at the
    // limit).
    if (e.use_count == 0xFFFF)
        add_symbol_use(rel, ws);
    else
        ++e.use_count;
    save_meaning_in_record(record, token, e, ws);
    e.value = 0;
    e.name_class = CLASS_LOCAL_UNDEFINED;
}

// The body of localise_name, inlined where calls localise their header.
[[gnu::always_inline]] inline void localise_in_record(uint64_t record, uint16_t token, uint64_t frame, Workspace* ws) {
    if ((symbol_at(ws, token_position(token)).name_class & 0x7F) == NC_PERMANENT)
        localise_system_variable(record, token, frame, ws);
    else
        localise_ordinary_name(record, token, ws);
}

// Gives the block of the argument item at `item` to the localised name at
// `rel`: the name becomes a local variable, and the item owns nothing.
[[gnu::always_inline]] inline void give_argument_value(uint64_t rel, uint64_t item, Workspace* ws) {
    StackItem& it = ws_item(ws, item);
    uint64_t b = it.value;
    it.tag = 0;
    SymbolEntry& e = symbol_at(ws, rel);
    e.value = b;
    e.name_class = CLASS_LOCAL_VARIABLE;
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = entry_pos(rel);
}
// The same for the name of `token`.
void bind_argument(uint16_t token, uint64_t item, Workspace* ws) { give_argument_value(token_position(token), item, ws); }

// Gives the localised label of `token` its line number as an integer
// scalar, a new block at the heap top: taken in line where the room is
// there for certain, as the call reserved it.
[[gnu::always_inline]] inline void bind_label(uint16_t token, int64_t line, Workspace* ws) {
    constexpr uint64_t SIZE = block_size_for(LABEL_VALUE_DATA);
    uint64_t rel = token_position(token);
    uint64_t b = ws->heap_top;
    if (!heap_stress_takes_slow_road() && b + SIZE + HEAP_MARGIN < room_limit(ws)) {
        ws->heap_top = b + SIZE + 8;
        set_block_size(ws, b, SIZE);
        ws_store<uint32_t>(ws, b + BLOCK_KIND, OWNER_SYMBOL);
    } else {
        b = alloc_block(LABEL_VALUE_DATA, ws);
        block_kind(ws, b) = OWNER_SYMBOL;
    }
    array_type(ws, b) = TYPE_INT;
    ws_ref<uint8_t>(ws, b + ARRAY_TYPE + 1) = 0;
    array_rank_field(ws, b) = 0;
    ws_store<int64_t>(ws, b + ARRAY_SHAPE, line);
    SymbolEntry& e = symbol_at(ws, rel);
    e.value = b;
    e.name_class = CLASS_LOCAL_LABEL;
    block_backref(ws, b) = entry_pos(rel);
}

// Empties the header records from `slot` on, which a call has not written
// yet: a name at the use limit is about to raise SYSTEM LIMIT as it is
// localised, and the frame is then left through every record.
[[gnu::noinline]] void empty_header_records_from(uint64_t frame, unsigned slot, Workspace* ws) {
    for (unsigned i = slot; i < HEADER_SLOTS; ++i) make_empty_record(frame_record(frame, i), ws);
}

// Writes the record of one header slot, which the frame's push left
// unwritten: the slot's name localised, with the argument item at
// `argument` bound where `binds`, or an empty record for a slot without a
// name.  The right operand's slot without a name is left to the spare
// line's record.
[[gnu::always_inline]] inline void localise_header_slot(uint64_t frame, unsigned slot, CallName name, bool binds,
                                                        uint64_t argument, Workspace* ws) {
    uint64_t record = frame_record(frame, slot);
    uint16_t token = call_name(ws, name);
    if (token == 0) {
        if (slot != SPARE_LINE_RECORD) make_empty_record(record, ws);
        return;
    }
    uint64_t rel = token_position(token);
    SymbolEntry& e = symbol_at(ws, rel);
    // The usual name, no system name and below its use limit, takes its
    // local meaning at once: the argument's value, or none.
    if (e.use_count != 0xFFFF && (e.name_class & 0x7F) != NC_PERMANENT) {
        ++e.use_count;
        save_meaning_in_record(record, token, e, ws);
        if (binds) {
            give_argument_value(rel, argument, ws);
        } else {
            e.value = 0;
            e.name_class = CLASS_LOCAL_UNDEFINED;
        }
        return;
    }
    if (e.use_count == 0xFFFF) empty_header_records_from(frame, slot, ws);
    localise_in_record(record, token, frame, ws);
    if (binds) bind_argument(token, argument, ws);
}

// Localises the names the call descriptor gives for the header slots and
// binds the arguments of the call.  Record i keeps header slot i: result,
// left argument, right argument, left operand, right operand.  Whether the
// right operand's slot is left to the spare line's record.
[[gnu::always_inline]] inline bool fill_header_slots(uint64_t frame, unsigned valence, uint64_t left_item,
                                                     uint64_t right_item, Workspace* ws) {
    static_assert(SPARE_LINE_RECORD == HEADER_SLOTS - 1);
    // The common header, with neither a left argument nor operands, is told
    // in one test: its empty records are written straight.
    static_assert(CALL_RESULT == 0 && CALL_LEFT == 1 && CALL_LEFT_OPERAND == 4 && CALL_RIGHT_OPERAND == 5);
    uint64_t left_names = (ws_load<uint64_t>(ws, CALL_DESCRIPTOR_POS) & 0xFFFF0000) |
                          ws_load<uint32_t>(ws, CALL_DESCRIPTOR_POS + 2 * CALL_LEFT_OPERAND);
    if (valence <= 1 && left_names == 0) {
        localise_header_slot(frame, 0, CALL_RESULT, false, 0, ws);
        make_empty_record(frame_record(frame, 1), ws);
        localise_header_slot(frame, 2, CALL_RIGHT, valence == 1, right_item, ws);
        make_empty_record(frame_record(frame, 3), ws);
        return true;
    }
    localise_header_slot(frame, 0, CALL_RESULT, false, 0, ws);
    localise_header_slot(frame, 1, CALL_LEFT, valence == 2, left_item, ws);
    localise_header_slot(frame, 2, CALL_RIGHT, valence >= 1, right_item, ws);
    localise_header_slot(frame, 3, CALL_LEFT_OPERAND, false, 0, ws);
    localise_header_slot(frame, 4, CALL_RIGHT_OPERAND, false, 0, ws);
    return call_name(ws, CALL_RIGHT_OPERAND) == 0;
}

// Localises the header's local names (each stands as ; and the name's token).
void localise_locals(uint64_t frame, unsigned first_record, Workspace* ws) {
    const std::vector<uint16_t>& tokens = function_call_names(ws, running_function_header(ws)).local_tokens;
    for (size_t i = 0; i < tokens.size(); ++i)
        localise_name(frame_record(frame, first_record + unsigned(i)), tokens[i], frame, ws);
}

// Localises every label and gives it its line number.  The header is read
// again for each label: the label's value is a new block.
void localise_labels(uint64_t frame, unsigned first_record, unsigned labels, Workspace* ws) {
    for (unsigned i = 0; i < labels; ++i) {
        FunctionLabel label = function_label(ws, running_function_header(ws), i);
        localise_in_record(frame_record(frame, first_record + i), label.token, frame, ws);
        bind_label(label.token, int64_t(label.line), ws);
    }
}

// ------------------------------------------------------------ frames

// The frame keeps the running level's function, function token, state
// flags, line, result register, stack top, line number and tokens read in
// the order and at the distances the workspace record holds them, so that
// a push or a pop moves them as one piece of FRAME_STATE_BYTES bytes.
constexpr uint64_t FRAME_STATE_POS = CURRENT_FUNCTION_POS;
constexpr uint64_t FRAME_STATE_BYTES = SIF_ERROR_STATEMENT - SIF_CURRENT_FUNCTION;
constexpr bool mirrors_frame(uint64_t ws_pos, uint64_t frame_field) {
    return ws_pos - FRAME_STATE_POS == frame_field - SIF_CURRENT_FUNCTION;
}
static_assert(mirrors_frame(offsetof(Workspace, current_function_token), SIF_FUNCTION_TOKEN) &&
              mirrors_frame(offsetof(Workspace, state_flags), SIF_STATE_FLAGS) &&
              mirrors_frame(offsetof(Workspace, current_line), SIF_CURRENT_LINE) &&
              mirrors_frame(offsetof(Workspace, result_register), SIF_RESULT_REGISTER) &&
              mirrors_frame(offsetof(Workspace, stack_top), SIF_STACK_TOP) &&
              mirrors_frame(offsetof(Workspace, line_number), SIF_LINE_NUMBER) &&
              mirrors_frame(offsetof(Workspace, tokens_read), SIF_TOKENS_READ) &&
              offsetof(Workspace, tokens_read) + 4 == FRAME_STATE_POS + FRAME_STATE_BYTES);

// Moves the running level's error state into the frame at `f`, which is
// left without one.
[[gnu::noinline]] void move_error_state_into_frame(uint64_t f, Workspace* ws) {
    ws_u64(ws, f + SIF_ERROR_INFO) = ws->error_info;
    if (ws->error_info != 0) block_backref(ws, ws->error_info) = f + SIF_ERROR_INFO;
    ws_store<uint16_t>(ws, f + SIF_EVENT_CLASS, ws->event_class & 0x7FFF);
    ws_store<uint16_t>(ws, f + SIF_EVENT_SUBCLASS, ws->event_subclass & 0x7FFF);
    ws->error_info = 0;
    set_event(ws, EVENT_NONE);
}

// The bodies of push_si_frame and pop_si_frame, taken in line by the call
// and the return of a defined function.
// Records below `first_empty` are left for the caller to write; the rest
// start empty.
[[gnu::always_inline]] inline uint64_t push_frame(uint64_t room, unsigned records, unsigned first_empty,
                                                  Workspace* ws) {
    uint64_t bytes = SI_LINK_BYTES + SI_FRAME_BYTES + SI_RECORD_BYTES * uint64_t(records);
    // Where the heap is further below the stack than the session reserve,
    // there is room whatever the level: the usual case, known in one test.
    if (ws->heap_top + room + bytes + SESSION_RESERVE >= ws->stack_top) {
        while (room_limit(ws) <= ws->heap_top + room + bytes) {
            if (ws->freed_bytes == 0) ws_full_error(ws);
            compact_heap_now(ws);
        }
    }
    uint64_t link = ws->stack_top - SI_LINK_BYTES;
    ws_u64(ws, link) = ws->si_top;
    uint64_t f = link - SI_FRAME_BYTES;
    // What the stores below do not fill whole starts at zero: the first 56
    // bytes hold the record count, no error information, no event and zero
    // room for a saved ⎕HT and ⎕CT, written as words rather than cleared
    // and filled field by field.  The level's state is copied whole, the
    // unused bytes between its fields (zero in the workspace record) with
    // it.
    static_assert(SIF_RECORD_COUNT == 0 && SIF_ERROR_INFO == 8 && SIF_EVENT_CLASS == 16 && SIF_EVENT_SUBCLASS == 18 &&
                  SIF_TAB_STOPS == 20 && SIF_CURRENT_CLASS == 56);
    ws_store<uint64_t>(ws, f + SIF_RECORD_COUNT, uint16_t(records));
    ws_store<uint64_t>(ws, f + SIF_ERROR_INFO, 0);
    ws_store<uint64_t>(ws, f + SIF_EVENT_CLASS, uint64_t(SIF_NO_EVENT) | uint64_t(SIF_NO_EVENT) << 16);
    std::memset(ws_ptr(ws, f + 24), 0, SIF_CURRENT_CLASS - 24);
    std::memcpy(ws_ptr(ws, f + SIF_CURRENT_FUNCTION), ws_ptr(ws, FRAME_STATE_POS), FRAME_STATE_BYTES);

    uint32_t position = ws->token_position;
    if (ws->output_flags & OF_TRACE_PENDING) {
        ws->output_flags &= uint8_t(~OF_TRACE_PENDING);
        position |= SIF_TRACE_PENDING;
    }

    // The error state moves into the frame of a call from immediate
    // execution (or from execute-controlled text), so that the called
    // level starts without one and the caller's comes back at the return;
    // the frame of text starting to execute keeps none, and clears the
    // mark.  A call from a function's line, the usual one, tests the flags
    // once.
    uint8_t alloc_flags = ws->alloc_flags;
    if (alloc_flags & (AF_EXECUTE_CONTROLLED | AF_EXECUTE_STARTING)) {
        if (alloc_flags & AF_EXECUTE_CONTROLLED)
            move_error_state_into_frame(f, ws);
        else
            ws->alloc_flags = uint8_t(alloc_flags & ~AF_EXECUTE_STARTING);
    } else if (ws->state_flags & SF_IMMEDIATE) {
        move_error_state_into_frame(f, ws);
    }

    ws_store<uint64_t>(ws, f + SIF_CURRENT_CLASS, ws->current_class);
    if (ws->current_line != 0) block_backref(ws, ws->current_line) = f + SIF_CURRENT_LINE;
    if (item_owns(ws->result_register) && ws->result_register.value != 0)
        adopt_block(f + SIF_RESULT_REGISTER, ws->result_register.value, ws);
    ws_store<int32_t>(ws, f + SIF_ERROR_STATEMENT, int16_t(ws->error_statement));
    ws_store<uint32_t>(ws, f + SIF_TOKEN_POSITION, position);
    // The frame kind, the execution-of-text mode, two zero bytes and the
    // trap word, as one word.
    static_assert(SIF_TEXT_MODE == SIF_FRAME_KIND + 1 && SIF_TRAP_WORD == SIF_FRAME_KIND + 4 &&
                  TEXT_MODE_POS == FRAME_KIND_POS + 1);
    uint32_t trap = trap_word(ws);
    ws_store<uint64_t>(ws, f + SIF_FRAME_KIND, uint64_t(ws_load<uint16_t>(ws, FRAME_KIND_POS)) | uint64_t(trap) << 32);

    ws->current_class = ws->member_object;
    ws->member_object = 0;
    ws->current_line = 0;
    ws->result_register = StackItem{};
    ws->error_statement = 0;
    // A function called while a trap is in force runs without the trap and
    // without stops.
    if (trap != 0) {
        ws->state_flags |= SF_LOCKED;
        set_trap_word(ws, 0);
    }
    for (unsigned i = first_empty; i < records; ++i) make_empty_record(frame_record(f, i), ws);
    ws->si_top = link;
    ws->stack_top = f - SI_RECORD_BYTES * uint64_t(records);
    return f;
}

// `cleared` names further output flags the pop clears, with the trace flag
// it sets or clears in the same store.  `f` is the newest frame.
[[gnu::always_inline]] inline uint64_t pop_frame(uint64_t f, Workspace* ws, uint8_t cleared = 0) {
    uint64_t link = f + SI_FRAME_BYTES;
    if (int16_t(ws_load<uint16_t>(ws, f + SIF_EVENT_CLASS)) >= 0) {
        clear_error_info(ws);
        ws->error_info = ws_load<uint64_t>(ws, f + SIF_ERROR_INFO);
        if (ws->error_info != 0) block_backref(ws, ws->error_info) = ERROR_INFO_POS;
        ws->event_class = ws_load<uint16_t>(ws, f + SIF_EVENT_CLASS);
        ws->event_subclass = ws_load<uint16_t>(ws, f + SIF_EVENT_SUBCLASS);
    }
    uint16_t kept_flags = ws->state_flags & FLAGS_KEPT_BY_POP;
    std::memcpy(ws_ptr(ws, FRAME_STATE_POS), ws_ptr(ws, f + SIF_CURRENT_FUNCTION), FRAME_STATE_BYTES);
    ws->state_flags = uint16_t((ws->state_flags & ~FLAGS_KEPT_BY_POP) | kept_flags);
    if (ws->current_line != 0) [[likely]]
        block_backref(ws, ws->current_line) = offsetof(Workspace, current_line);
    if (item_owns(ws->result_register) && ws->result_register.value != 0)
        adopt_block(RESULT_REGISTER_POS, ws->result_register.value, ws);
    ws->error_statement = uint16_t(ws_load<int32_t>(ws, f + SIF_ERROR_STATEMENT));
    uint32_t position = ws_load<uint32_t>(ws, f + SIF_TOKEN_POSITION);
    if (position & SIF_TRACE_PENDING) {
        ws->output_flags = uint8_t((ws->output_flags & ~cleared) | OF_TRACE_PENDING);
        position &= ~SIF_TRACE_PENDING;
    } else {
        ws->output_flags &= uint8_t(~(OF_TRACE_PENDING | cleared));
    }
    ws->token_position = position;
    // The frame kind and the execution-of-text mode, as one piece.
    ws_store<uint16_t>(ws, FRAME_KIND_POS, ws_load<uint16_t>(ws, f + SIF_FRAME_KIND));
    set_trap_word(ws, ws_load<uint32_t>(ws, f + SIF_TRAP_WORD));
    ws->current_class = ws_load<uint64_t>(ws, f + SIF_CURRENT_CLASS);
    ws->si_top = ws_u64(ws, link);
    return ws->current_line;
}

// ------------------------------------------------------------ levels

// Drops the operand-stack items above `bottom`, freeing their blocks and
// giving back the symbol uses that localised-name references hold.
void drop_items_to(uint64_t bottom, Workspace* ws) {
    while (ws->stack_top < bottom) {
        StackItem it = top_item(ws);
        ws->stack_top += 16;
        if (it.tag == TAG_LOCALISED_NAME) {
            uint64_t rel = token_position(uint16_t(it.value));
            add_symbol_use(rel, ws);
            release_shared_value(rel, ws);
        } else if (item_owns(it)) {
            free_block(it.value, ws);
        }
    }
}

// The lowest stack position of the running level: the lowest record of the
// newest frame, or the stack's base when there is none.
uint64_t level_bottom(Workspace* ws) {
    uint64_t frame = newest_si_frame(ws);
    if (frame == 0) return ws->stack_base - 8;
    return frame - SI_RECORD_BYTES * frame_record_count(ws, frame);
}

// Gives up the statement the running level was executing: its line and
// every item it left on the stack.
void abandon_level_statement(Workspace* ws) {
    if (ws->current_line != 0) {
        free_block(ws->current_line, ws);
        ws->current_line = 0;
    }
    drop_items_to(level_bottom(ws), ws);
    StackItem& r = ws->result_register;
    if (item_owns(r) && r.value != 0) free_block(r.value, ws);
    r = StackItem{};
}

// Gives back the meanings the frame's `count` records keep, the last made
// first.
[[gnu::always_inline]] inline void restore_frame_records(uint64_t frame, unsigned count, Workspace* ws) {
    uint64_t spare_record = frame_record(frame, SPARE_LINE_RECORD);
#pragma GCC unroll 5
    for (unsigned i = count; i-- > 0;) {
        uint64_t record = frame_record(frame, i);
        uint8_t kind = ws_ref<uint8_t>(ws, record + LREC_KIND);
        if (kind == LREC_EMPTY) continue;
        if (kind == LREC_NAME) {
            restore_name(record, ws);
        } else if (kind == LREC_CONTROL) {
            uint64_t owned = ws_load<uint64_t>(ws, record + LREC_VALUE);
            if (owned != 0 && record == spare_record)
                free_line_copy_in_line(owned, ws);
            else if (owned != 0)
                free_block(owned, ws);
        } else {
            restore_localised_name(record, frame, ws);
        }
    }
}

// Header record `i` of the frame, a system name's, restored apart: the
// flat restore below then works out no record's place but for a name.
[[gnu::noinline]] void restore_header_record_apart(uint64_t frame, unsigned i, Workspace* ws) {
    restore_localised_name(frame_record(frame, i), frame, ws);
}

// Header record `i` of the frame, which holds a name, a system name or
// nothing, restored.
[[gnu::always_inline]] inline void restore_header_slot(uint64_t frame, unsigned i, Workspace* ws) {
    uint64_t record = frame_record(frame, i);
    uint8_t kind = ws_ref<uint8_t>(ws, record + LREC_KIND);
    if (kind == LREC_NAME)
        restore_name(record, ws);
    else if (kind != LREC_EMPTY)
        restore_header_record_apart(frame, i, ws);
}

// restore_frame_records for the first `count` header records.
[[gnu::always_inline]] inline void restore_header_slots(uint64_t frame, unsigned count, Workspace* ws) {
#pragma GCC unroll 5
    for (unsigned i = count; i-- > 0;) restore_header_slot(frame, i, ws);
}

// The header's records of a function's frame: the spare-line record, the
// last, is asked first whether it is one (an operator's right operand's
// name stands there instead).
[[gnu::always_inline]] inline void restore_header_records(uint64_t frame, Workspace* ws) {
    uint64_t spare_record = frame_record(frame, SPARE_LINE_RECORD);
    if (ws_ref<uint8_t>(ws, spare_record + LREC_KIND) == LREC_CONTROL) {
        if (uint64_t owned = ws_load<uint64_t>(ws, spare_record + LREC_VALUE)) free_line_copy_in_line(owned, ws);
        // The empty records of a header without a left argument or a left
        // operand, the usual one, are passed by one test.
        static_assert(SPARE_LINE_RECORD == 4 && LREC_EMPTY == 0xFF);
        if ((ws_ref<uint8_t>(ws, frame_record(frame, 3) + LREC_KIND) &
             ws_ref<uint8_t>(ws, frame_record(frame, 1) + LREC_KIND)) == LREC_EMPTY) {
            restore_header_slot(frame, 2, ws);
            restore_header_slot(frame, 0, ws);
            return;
        }
        restore_header_slots(frame, SPARE_LINE_RECORD, ws);
        return;
    }
    restore_header_slots(frame, HEADER_SLOTS, ws);
}

// Restores the newest frame's localised names (the last made first), takes
// the running function's use off its symbol (where `function_level`: the
// frame is no executed text's) and pops the frame, which clears the output
// flags `cleared` as well.
[[gnu::always_inline]] inline void leave_frame_of(uint64_t frame, bool function_level, Workspace* ws,
                                                 uint8_t cleared = 0) {
    unsigned count = frame_record_count(ws, frame);
    // The frame of the common call, the header's records alone, is restored
    // by the loop laid out flat for its known count.
    if (count == HEADER_SLOTS && function_level)
        restore_header_records(frame, ws);
    else
        restore_frame_records(frame, count, ws);
    if (function_level) drop_name_use(token_position(ws->current_function_token), ws);
    pop_frame(frame, ws, cleared);
}
[[gnu::always_inline]] inline void leave_frame(uint64_t frame, Workspace* ws) {
    leave_frame_of(frame, (frame_kind(ws) & FRAME_KIND_MASK) != FRAME_KIND_TEXT, ws);
}

// The state of the error of an empty state indicator.
void reset_error_state(Workspace* ws) {
    ws->state_flags &= uint16_t(~(SF_EXECUTING | SF_FIRST_INTERRUPT));
    clear_error_info(ws);
    set_event(ws, EVENT_NONE);
    ws->error_code = 0;
    ws->error_line = 0;
}

// The pending method's name keeps its own meaning in the frame's record.
void take_pending_method(uint64_t record, Workspace* ws) {
    uint16_t token = pending_method_token(ws);
    uint64_t value = ws_load<uint64_t>(ws, PENDING_METHOD_VALUE_POS);
    uint8_t cls = ws_ref<uint8_t>(ws, PENDING_METHOD_CLASS_POS);
    write_record(record, LREC_NAME, token, value, cls, ws);
    if (value != 0 && class_holds_block(cls)) block_backref(ws, value) = record;
    ws_store<uint64_t>(ws, PENDING_METHOD_VALUE_POS, 0);
    pending_method_token(ws) = 0;
}

// ------------------------------------------------------------ lines

// Whether the level whose frame is the one linked at `link` (a frame's
// link word; none at the stack's end word) and whose frame kind is `kind`
// has a spare-line record: executed text has none, nor a call whose
// right-operand slot holds a name, nor the base of the state indicator.
inline bool has_spare_line_record(uint64_t link, uint8_t kind, Workspace* ws) {
    return (kind & FRAME_KIND_MASK) != FRAME_KIND_TEXT && ws_u64(ws, link) != 0 &&
           ws_ref<uint8_t>(ws, frame_record(link - SI_FRAME_BYTES, SPARE_LINE_RECORD) + LREC_KIND) == LREC_CONTROL;
}
// The spare-line record of such a level; 0 where it has none.
inline uint64_t spare_line_record(uint64_t link, uint8_t kind, Workspace* ws) {
    return has_spare_line_record(link, kind, ws) ? frame_record(link - SI_FRAME_BYTES, SPARE_LINE_RECORD) : 0;
}

// Gives the new call's frame its spare-line record and takes the copy the
// caller's level kept, if any: handed over, owned by nothing, for the
// call's first line when `hand_over`, else kept in the record (0 is
// returned).  `caller_link` and `caller_kind` are the caller's frame link
// and kind, which the frame holds.
inline uint64_t take_caller_spare_line(uint64_t frame, uint64_t caller_link, uint8_t caller_kind, bool hand_over,
                                       Workspace* ws) {
    uint64_t line = 0;
    if (has_spare_line_record(caller_link, caller_kind, ws)) {
        uint64_t held = frame_record(caller_link - SI_FRAME_BYTES, SPARE_LINE_RECORD) + LREC_VALUE;
        line = ws_load<uint64_t>(ws, held);
        ws_store<uint64_t>(ws, held, 0);
    }
    uint64_t record = frame_record(frame, SPARE_LINE_RECORD);
    if (hand_over) {
        write_record(record, LREC_CONTROL, 0, 0, 0, ws);
        return line;
    }
    write_record(record, LREC_CONTROL, 0, line, 0, ws);
    if (line != 0) block_backref(ws, line) = record + LREC_VALUE;
    return 0;
}

// The copy the running level keeps for its first line, owned by nothing
// once taken; 0 when it keeps none.
inline uint64_t take_spare_line(Workspace* ws) {
    uint64_t record = spare_line_record(ws->si_top, frame_kind(ws), ws);
    if (record == 0) return 0;
    uint64_t line = ws_load<uint64_t>(ws, record + LREC_VALUE);
    ws_store<uint64_t>(ws, record + LREC_VALUE, 0);
    return line;
}

// The same for the frame of a function call just made, whose spare-line
// record take_caller_spare_line wrote.
inline uint64_t take_spare_line_of(uint64_t frame, Workspace* ws) {
    uint64_t record = frame_record(frame, SPARE_LINE_RECORD) + LREC_VALUE;
    uint64_t line = ws_load<uint64_t>(ws, record);
    ws_store<uint64_t>(ws, record, 0);
    return line;
}

// At the return of the newest level, whose frame is `frame`: its last
// line's copy is kept by the level it returns to when that level keeps
// none, else freed.
inline void keep_spare_line(uint64_t copy, uint64_t frame, Workspace* ws) {
    if (copy == 0) return;
    // The frame's link word holds its caller's link.
    uint64_t link = ws_u64(ws, frame + SI_FRAME_BYTES);
    uint8_t kind = ws_ref<uint8_t>(ws, frame + SIF_FRAME_KIND);
    if (has_spare_line_record(link, kind, ws)) {
        uint64_t value = frame_record(link - SI_FRAME_BYTES, SPARE_LINE_RECORD) + LREC_VALUE;
        if (ws_load<uint64_t>(ws, value) == 0) [[likely]] {
            ws_store<uint64_t>(ws, value, copy);
            block_backref(ws, copy) = value;
            return;
        }
    }
    free_line_copy(copy, ws);
}

[[noreturn]] void report_integrity_failure(Workspace* ws) {
    ws->state_flags |= SF_REPORTING;
    std::vector<uint8_t> text = utf8_to_apl(INTEGRITY_FAILED_MESSAGE);
    print_chars(text.data(), text.size(), ws);
    print_newline(ws);
    ws->state_flags &= uint16_t(~SF_REPORTING);
    system_error_at(UNIT, LOC_INTEGRITY_FAILED, ws);
}

// The line copy in hand starts; `flags` are its flags.
int start_copied_line(uint8_t flags, Workspace* ws) {
    if (flags & LINE_TRACE) ws->output_flags |= OF_TRACE_PENDING;
    return STATE_START_LINE;
}

// A stop or single step before the line in hand: the function is
// suspended before the line, whose prefix the session shows unless the
// front end's debugger took the stop.
int suspend_before_line(bool show_place, Workspace* ws) {
    free_block(ws->line_under_construction, ws);
    ws->line_under_construction = 0;
    if (show_place) {
        set_interrupt_enable(0, ws);
        print_si_line_prefix(ws);
        set_interrupt_enable(ws->interrupt_setting, ws);
    }
    ws->state_flags |= SF_IMMEDIATE;
    ws->step_mode = 0;
    return STATE_END_LINE;
}

// A level whose definition was replaced while it waited for a call to
// return leaves its pending statement and ends.
int leave_damaged_level(Workspace* ws) {
    discard_to_marker(ws);
    if (ws->current_line != 0) {
        free_block(ws->current_line, ws);
        ws->current_line = 0;
    }
    return STATE_END_LINE;
}

// Frees the block the item `it`, just popped, owns.
[[gnu::always_inline]] inline void free_call_item(StackItem it, Workspace* ws) {
    if (item_owns(it) && it.value != 0) free_block(it.value, ws);
}

// The body of return_from_function, taken in line where a function's
// lines are used up: the level left is the newest frame's, `frame`.  The
// frame's pop clears the output flags `cleared`.
[[gnu::always_inline]] inline void return_level(uint64_t frame, Workspace* ws, uint8_t cleared = 0) {
    uint64_t slot = ws_load<uint64_t>(ws, frame + SIF_STACK_TOP) + 32;
    StackItem& result = ws_item(ws, slot);
    if (item_owns(result) && result.value != 0) free_block(result.value, ws);
    // The slot is written once: the result name's value, or no value.
    bool has_value = false;
    uint64_t b = 0;
    uint64_t result_record = frame_record(frame, 0);
    bool function_level = (frame_kind(ws) & FRAME_KIND_MASK) != FRAME_KIND_TEXT;
    // A function's frame holds its header's records at least.
    if (function_level && ws_ref<uint8_t>(ws, result_record + LREC_KIND) == LREC_NAME) {
        SymbolEntry& e = symbol_at(ws, token_position(ws_load<uint16_t>(ws, result_record + LREC_TOKEN)));
        if (e.name_class == CLASS_LOCAL_VARIABLE) [[likely]] {
            has_value = true;
            b = e.value;
            e.value = 0;
            e.name_class = CLASS_LOCAL_UNDEFINED;
        }
    }
    // The item's tag word is written whole, its unused bytes zero.
    ws_store<uint64_t>(ws, slot, TAG_VALUE | uint64_t(has_value ? 0 : SUBTAG_NO_VALUE) << 8);
    adopt_block(slot, b, ws);
    leave_frame_of(frame, function_level, ws, cleared);
    // The item above the call's function item (the left argument's or an
    // empty one) and the function item are popped together, then freed in
    // that order.
    uint64_t top = ws->stack_top;
    ws->stack_top = top + 32;
    // Neither owns a block in the usual call: one test of their tags tells
    // it, and their values are read only where one does.
    if (!((ws_ref<uint8_t>(ws, top) | ws_ref<uint8_t>(ws, top + 16)) & TAG_OWNS)) return;
    StackItem left = ws_item(ws, top);
    StackItem function = ws_item(ws, top + 16);
    free_call_item(left, ws);
    free_call_item(function, ws);
}

// The caller goes on once the level returned from is left; `niladic`
// where that level was a niladic function's.
[[gnu::always_inline]] inline int resume_caller(bool niladic, Workspace* ws) {
    if (!(ws->state_flags & SF_IMMEDIATE) && ws->line_number < 0) return leave_damaged_level(ws);
    // A niladic call left nothing on the stack: its value is read like a
    // value token.
    if (niladic && ws_ref<uint8_t>(ws, ws->stack_top + 16) != TAG_CONTINUATION) {
        pop_into_result(ws);
        return STATE_SHIFT;
    }
    ++ws->tokens_read;
    if (ws_ref<uint8_t>(ws, ws->stack_top + 16) == TAG_CONTINUATION) return resume_continuation(ws);
    return STATE_REDUCE;
}

// function_return's rest for a niladic function.
[[gnu::noinline]] int niladic_function_return(Workspace* ws) {
    return_level(ws->si_top - SI_FRAME_BYTES, ws, OF_RESUMING);
    return resume_caller(true, ws);
}

// The function's lines are used up: the spare is kept or given back, and
// the function returns to its caller, which starts its next line with no
// resumption pending.  Out of line, so that the step from line to line
// keeps few registers; a niladic function's return is apart, so that the
// usual one keeps no register for it.
[[gnu::hot, gnu::noinline]] int function_return(uint64_t spare, Workspace* ws) {
    uint64_t frame = ws->si_top - SI_FRAME_BYTES;
    keep_spare_line(spare, frame, ws);
    if (frame_kind(ws) == NC_NILADIC_FUNCTION) return niladic_function_return(ws);
    return_level(frame, ws, OF_RESUMING);
    return resume_caller(false, ws);
}

}  // namespace

int report_stop_to_debugger(int kind, uint64_t message, Workspace* ws) {
    StopRequest stop;
    // Executed text names no function: its level keeps the function of the
    // line that executed it, which is no localisation record.
    bool in_text = (frame_kind(ws) & FRAME_KIND_MASK) == FRAME_KIND_TEXT;
    uint16_t token = in_text ? NO_FUNCTION_TOKEN : running_function_token(ws);
    if (token != NO_FUNCTION_TOKEN) {
        stop.entry = uint32_t(SYSVAR_TABLE_POS + token_position(token));
        uint8_t name[MAX_NAME_LENGTH];
        unsigned n = symbol_name(token_position(token), name, MAX_NAME_LENGTH, ws);
        stop.name.assign(reinterpret_cast<const char*>(name), std::min(n, MAX_NAME_LENGTH));
    }
    stop.line = ws->line_number;
    stop.kind = kind;
    stop.message = message != 0 ? ws_ptr(ws, message) : nullptr;
    return host_routines.report_stop(stop, ws->si_top);
}

bool error_suspends_function(Workspace* ws) {
    uint16_t flags = ws->state_flags;
    // A level of executed text keeps the state of the level that executed
    // it in its frame.
    for (uint64_t frame = newest_si_frame(ws); flags & SF_EXECUTING_TEXT; frame = older_si_frame(frame, ws)) {
        if (frame == 0) return false;
        flags = ws_load<uint16_t>(ws, frame + SIF_STATE_FLAGS);
    }
    return !(flags & SF_IMMEDIATE);
}

void restore_pending_method(Workspace* ws) {
    uint16_t token = pending_method_token(ws);
    if (token == 0) return;
    uint64_t rel = token_position(token);
    SymbolEntry& e = symbol_at(ws, rel);
    free_meaning_value(e.name_class, e.value, ws);
    uint64_t value = ws_load<uint64_t>(ws, PENDING_METHOD_VALUE_POS);
    uint8_t cls = ws_ref<uint8_t>(ws, PENDING_METHOD_CLASS_POS);
    SymbolEntry& restored = symbol_at(ws, rel);
    restored.value = value;
    restored.name_class = cls;
    if (value != 0 && class_holds_block(cls)) block_backref(ws, value) = entry_pos(rel);
    ws_store<uint64_t>(ws, PENDING_METHOD_VALUE_POS, 0);
    pending_method_token(ws) = 0;
    drop_symbol_use(rel, ws);
}

uint64_t running_method_record(uint64_t rel, Workspace* ws, bool outermost) {
    uint16_t token = symbol_token(rel);
    if (!(symbol_at(ws, rel).name_class & NC_SHADOWED)) return 0;
    // The function of a level that localised its own name is named through
    // the record that `current_function` then points at.
    auto function_token = [ws](uint16_t t, uint64_t f) {
        return t == NO_FUNCTION_TOKEN && f >= ws->stack_top ? ws_load<uint16_t>(ws, f + LREC_TOKEN) : t;
    };
    uint16_t level_token = function_token(ws->current_function_token, ws->current_function);
    uint64_t level_class = ws->current_class;
    uint64_t found = 0;
    for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws)) {
        uint64_t last_name = 0;
        bool localised = false;
        for (unsigned i = 0, count = frame_record_count(ws, frame); i < count; ++i) {
            uint64_t record = frame_record(frame, i);
            if (ws_ref<uint8_t>(ws, record + LREC_KIND) != LREC_NAME) continue;
            last_name = record;
            if (ws_load<uint16_t>(ws, record + LREC_TOKEN) == token) localised = true;
        }
        if (localised) {
            if (level_token != token || level_class == 0 || ws_load<uint16_t>(ws, last_name + LREC_TOKEN) != token)
                return found;
            found = last_name;
            if (!outermost) return found;
        }
        level_token = function_token(ws_load<uint16_t>(ws, frame + SIF_FUNCTION_TOKEN),
                                     ws_load<uint64_t>(ws, frame + SIF_CURRENT_FUNCTION));
        level_class = ws_load<uint64_t>(ws, frame + SIF_CURRENT_CLASS);
    }
    return found;
}

void unwind_newest_level(Workspace* ws) {
    abandon_level_statement(ws);
    leave_frame(newest_si_frame(ws), ws);
}

// ------------------------------------------------------------ frames

uint64_t push_si_frame(uint64_t room, unsigned records, Workspace* ws) { return push_frame(room, records, 0, ws); }

uint64_t pop_si_frame(Workspace* ws) { return pop_frame(ws->si_top - SI_FRAME_BYTES, ws); }

// ------------------------------------------------------------ calls

namespace {

// What fill_call_descriptor answers for a system function.
constexpr uint8_t SYSTEM_FUNCTION_CALL = 0xFF;

// The defined function or operator a call is made to: its name's token, its
// symbol class, its header record and what the call asks of its line index,
// passed on from where they were read rather than read again.
struct CalledFunction {
    uint16_t token;
    uint8_t cls;
    uint64_t header;
    FunctionCallLines lines;
};

// The body of prepare_function_call: the class of the defined function or
// operator named by the item at `item`, the descriptor filled, or
// SYSTEM_FUNCTION_CALL.  For a defined function or operator, `called` (when
// given) receives it, with what the call asks of the function's line index,
// which the header's names were just read from.
[[gnu::always_inline]] inline uint8_t fill_call_descriptor(uint64_t item, Workspace* ws,
                                                           CalledFunction* called = nullptr) {
    if ((ws_item(ws, item).subtag & SUBTAG_CLASS_MEMBER) && object_routines.prepare_method_call)
        object_routines.prepare_method_call(ws_item(ws, item).value, ws);
    argument_domain(ws) = EF_RIGHT_REFS | EF_LEFT_REFS;
    uint16_t token = uint16_t(ws_item(ws, item).value);
    uint64_t rel = token_position(token);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    if (!is_defined_function_class(cls)) {
        for (unsigned i = 0; i < CALL_NAME_COUNT; ++i) call_name(ws, CallName(i)) = 0;
        if (cls == NC_SYSTEM_VARIABLE || cls == NC_SYSTEM_FUNCTION) return SYSTEM_FUNCTION_CALL;
        syntax_error_wrong_kind(ws);
    }
    function_code(ws) = 0;
    uint64_t header = symbol_at(ws, rel).value;
    FunctionCallLines asked;
    const FunctionHeaderNames& names = function_call_names(ws, header, asked).header;
    // The header's names stand in the descriptor's order: one copy.
    static_assert(offsetof(FunctionHeaderNames, left) == 2 * CALL_LEFT &&
                  offsetof(FunctionHeaderNames, function) == 2 * CALL_FUNCTION &&
                  offsetof(FunctionHeaderNames, right) == 2 * CALL_RIGHT &&
                  offsetof(FunctionHeaderNames, left_operand) == 2 * CALL_LEFT_OPERAND &&
                  offsetof(FunctionHeaderNames, right_operand) == 2 * CALL_RIGHT_OPERAND);
    std::memcpy(ws_ptr(ws, CALL_DESCRIPTOR_POS), &names.result, CALL_NAME_COUNT * sizeof(uint16_t));
    if (called != nullptr) *called = {token, cls, header, asked};
    if (!function_has_result(ws, header)) call_name(ws, CALL_RESULT) = 0;
    return cls;
}

}  // namespace

bool prepare_function_call(uint64_t item, Workspace* ws) {
    return fill_call_descriptor(item, ws) != SYSTEM_FUNCTION_CALL;
}

// ------------------------------------------------------------ named calls

namespace {

bool is_argument_item(uint64_t item, Workspace* ws) {
    uint8_t cls = item_class(ws_item(ws, item));
    return cls == CLASS_ARRAY || cls == CLASS_LEFT_ARGUMENT;
}

// Sets `tokens_read` to the function item's token, so that an error raised
// by the call is reported there; returns the count to resume with.
uint32_t report_at_named_function(uint64_t function, Workspace* ws) {
    uint32_t reached = ws->tokens_read;
    uint32_t read_at = item_token_count(ws_item(ws, function));
    ws->tokens_read = read_at != 0 ? read_at : reached - 1;
    return reached;
}

template <bool STARTS>
int call_checked_function(uint32_t caller_tokens, const CalledFunction& called, unsigned valence, Workspace* ws);
template <bool STARTS>
[[gnu::always_inline]] inline int call_checked_function_in_line(uint32_t caller_tokens, const CalledFunction& called,
                                                                unsigned valence, Workspace* ws);

// Whether the function item at `function` is a method of an outside object,
// which the object routines have called (only a member item can be one).
inline bool is_outside_method_call(uint64_t function, uint64_t argument, Workspace* ws) {
    return (ws_item(ws, function).subtag & SUBTAG_CLASS_MEMBER) && object_routines.outside_method_call &&
           object_routines.outside_method_call(function, argument, ws);
}

// A line waiting in its copy when `state` says so (a named call's first
// line, the next line of a step that starts it) starts at once rather than
// from the machine's loop, which would take the same step next.
[[gnu::always_inline]] inline int start_called_line(int state, Workspace* ws) {
    return state == STATE_START_LINE ? start_pending_line(ws) : state;
}

// Calls the defined function `called`, which the call descriptor was
// filled for, with `valence` arguments: one carrying the native mark that
// ⎕NA gives it through the native call.  The function's first line starts
// here.  The monadic call, the commonest, takes the call's body in line.
template <unsigned VALENCE>
[[gnu::always_inline]] inline int call_named_function(const CalledFunction& called, uint32_t caller_tokens,
                                                      Workspace* ws) {
    if (called.header != 0 && (block_flags(ws, called.header) & BF_NATIVE_CALL))
        return start_called_line(object_routines.call_native_function(int(VALENCE), ws), ws);
    call_valence(ws) = uint16_t(VALENCE);
    if constexpr (VALENCE == 1)
        return call_checked_function_in_line<true>(caller_tokens, called, VALENCE, ws);
    else
        return call_checked_function<true>(caller_tokens, called, VALENCE, ws);
}

}  // namespace

int named_niladic_call(Workspace* ws) {
    // The call's three items: the slot that receives the value, the
    // function and an empty item.
    StackItem name = ws->result_register;
    ws->result_register = StackItem{};
    push_new_item(0, 0, 0, ws);
    push_new_item(name.tag, name.subtag, name.value, ws);
    push_new_item(0, 0, 0, ws);
    uint64_t function = ws->stack_top + 16;
    if (is_outside_method_call(function, 0, ws)) {
        pop_into_result(ws);
        drop_items(NILADIC_CALL_ITEMS, ws);
        return STATE_SHIFT;
    }
    CalledFunction called;
    if (fill_call_descriptor(function, ws, &called) != SYSTEM_FUNCTION_CALL)
        return call_named_function<0>(called, ws->tokens_read, ws);
    // The object named for a defined function's call is not this call's:
    // left set, it would be taken by the next call made without naming one.
    ws->member_object = 0;
    return system_function_routines.run_niladic(function, ws);
}

[[gnu::hot]] int named_monadic_call(Workspace* ws) {
    check_interrupt(ws);
    uint64_t function = ws->stack_top;
    uint64_t argument = function + 16;
    uint32_t reached = report_at_named_function(function, ws);
    if (!is_argument_item(argument, ws)) syntax_error_misplaced(ws);
    push_new_item(0, 0, 0, ws);
    function = ws->stack_top + 16;
    argument = ws->stack_top + 32;
    if (is_outside_method_call(function, argument, ws)) return STATE_FUNCTION_RESULT;
    CalledFunction called;
    if (fill_call_descriptor(function, ws, &called) != SYSTEM_FUNCTION_CALL)
        return call_named_function<1>(called, reached - 1, ws);
    ws->member_object = 0;
    return system_function_routines.run_monadic(function, argument, ws);
}

int named_dyadic_call(Workspace* ws) {
    check_interrupt(ws);
    uint64_t left = ws->stack_top;
    uint64_t function = left + 16;
    uint64_t right = left + 32;
    uint32_t reached = report_at_named_function(function, ws);
    if (!is_argument_item(left, ws) || !is_argument_item(right, ws)) syntax_error_misplaced(ws);
    CalledFunction called;
    if (fill_call_descriptor(function, ws, &called) != SYSTEM_FUNCTION_CALL)
        return call_named_function<2>(called, reached - 1, ws);
    ws->member_object = 0;
    return system_function_routines.run_dyadic(function, left, right, ws);
}

namespace {

// The bytes of a line record a copy takes as they stand: all after the
// link to the next line, which the copy does not own.
constexpr uint64_t LINE_COPY_FROM = LR_NEXT_LINE + 8;
static_assert(LR_NEXT_LINE == BLOCK_DATA && LINE_COPY_FROM <= LR_FIRST_STATEMENT);

// Moves 16 bytes at `at` from `from` to `to` as two 8-byte words: the line's
// start reads its fields and tokens back at once, and a narrower load can
// take its bytes from a word store still in flight, where from a 16-byte
// store at an odd place it waits for the store to reach the cache.  The
// empty asm keeps the compiler from joining the words into one 16-byte move.
[[gnu::always_inline]] inline void move_16(uint8_t* to, const uint8_t* from, uint64_t at) {
    uint64_t low;
    uint64_t high;
    std::memcpy(&low, from + at, 8);
    std::memcpy(&high, from + at + 8, 8);
    asm("" : "+r"(low), "+r"(high));
    std::memcpy(to + at, &low, 8);
    std::memcpy(to + at + 8, &high, 8);
}

// Copies the `n` bytes of a line from `from` to `to` (apart): a line of up
// to 128 bytes, as most are, by 16-byte pieces, the last of them ending at
// the line's end.  A general copy of a size not known here is a call, or a
// string move whose stores the line's start cannot read back at once.
[[gnu::always_inline]] inline bool copied_in_pieces(uint64_t n) { return n >= 16 && n <= 128; }
[[gnu::always_inline]] inline void copy_line_bytes(uint8_t* to, const uint8_t* from, uint64_t n) {
    if (!copied_in_pieces(n)) {
        std::memcpy(to, from, n);
        return;
    }
    // The last pieces are placed from the line's end, so that the copy
    // keeps two pointers for them rather than one for each piece.
    uint8_t* to_end = to + n;
    const uint8_t* from_end = from + n;
    asm("" : "+r"(to_end), "+r"(from_end));
    move_16(to, from, 0);
    if (n > 32) {
        move_16(to, from, 16);
        if (n > 64) {
            move_16(to, from, 32);
            move_16(to, from, 48);
            move_16(to_end - 64, from_end - 64, 0);
            move_16(to_end - 48, from_end - 48, 0);
        }
        move_16(to_end - 32, from_end - 32, 0);
    }
    move_16(to_end - 16, from_end - 16, 0);
}

// Makes `copy` (a block at least as large as the line record `line`, of
// `size` bytes) a copy of the line, not yet held; returns the copy's flags,
// which the start reads from here rather than from the byte just stored.
// The line's bytes are copied last, so that the usual step keeps nothing to
// do once the copy is made.
[[gnu::always_inline]] inline uint8_t make_line_copy(uint64_t copy, uint64_t line, uint64_t size, Workspace* ws) {
    // The kind (a fixed slot's, 0), the flags and the nesting stand side by
    // side: one word.
    static_assert(BLOCK_FLAGS == BLOCK_KIND + 1 && LR_NESTING == BLOCK_KIND + 2 && OWNER_FIXED == 0);
    uint32_t head = ws_load<uint32_t>(ws, line + BLOCK_KIND) & (0xFFFF0000 | uint32_t(RUNNING_LINE_FLAGS) << 8);
    ws_store<uint32_t>(ws, copy + BLOCK_KIND, head);
    ws_store<uint64_t>(ws, copy + LR_NEXT_LINE, 0);
    copy_line_bytes(ws_ptr(ws, copy + LINE_COPY_FROM), ws_ptr(ws, line + LINE_COPY_FROM), size - LINE_COPY_FROM);
    return uint8_t(head >> 8);
}

// The same where the copy becomes the running copy, waiting to start.
[[gnu::always_inline]] inline uint8_t place_line_copy(uint64_t copy, uint64_t line, uint64_t size, Workspace* ws) {
    hold_line_copy(copy, ws);
    return make_line_copy(copy, line, size, ws);
}

void give_back_spare_line(uint64_t spare, Workspace* ws) {
    if (spare != 0) free_line_copy(spare, ws);
}

// The rest of start_function_line for a line not taken the usual way.  The spare block is given back before
// anything that may raise an error, which would leave it owned by nothing: the poll gives it back only if it
// acts, so that after a tick alone the spare serves the line as it serves the usual step.
[[gnu::noinline]] int start_line_in_general(uint64_t spare, int32_t n, uint64_t line, Workspace* ws) {
    if (interrupt_may_wait()) poll_for_interrupt_holding(spare, give_back_spare_line, ws);
    uint64_t size = block_size(ws, line);
    uint64_t copy = spare;
    // A copy larger than its line keeps its size: the line's end marker,
    // not the block's end, ends it.
    if (copy == 0 || block_size(ws, copy) < size) {
        if (spare != 0) free_line_copy(spare, ws);
        // The allocator's short roads, which move nothing, serve a small
        // line as a rule: a short first line's copy is too small for the
        // next line.
        copy = size <= LARGEST_LISTED_BLOCK ? take_small_block(size - BLOCK_HEADER_BYTES, ws) : 0;
        if (copy == 0) {
            uint64_t generation = line_chain_generation();
            copy = alloc_reused_block(size - BLOCK_HEADER_BYTES, ws);
            // A compaction on the way moves the lines: the line is found again.
            if (line_chain_generation() != generation) {
                line = function_line_record(ws, running_function_header(ws), uint64_t(n));
                if (line == 0) system_error_at(UNIT, LOC_LINE_VANISHED, ws);
            }
        }
    }
    uint8_t flags = place_line_copy(copy, line, size, ws);

    if (ws->output_flags & OF_RESUMING) {
        ws->output_flags &= uint8_t(~OF_RESUMING);
        return start_copied_line(flags, ws);
    }
    bool stop = (flags & LINE_STOP) || (ws->step_mode & 1);
    // A line run under a trap in force (inside :Try, after ⎕ERX) takes no
    // stop, as a function called under a trap takes none: the session of
    // the stop would run its lines, and the text they execute, under the
    // function's trap.
    if (!stop || (ws->state_flags & SF_LOCKED) || trap_word(ws) != 0) return start_copied_line(flags, ws);
    // A line's stop wins over a step, which the step modes may pass by.
    int answer = report_stop_to_debugger((flags & LINE_STOP) ? STOP_KIND_BREAKPOINT : STOP_KIND_STEPPED, 0, ws);
    if (answer == STOP_RUN_ON) return start_copied_line(flags, ws);
    return suspend_before_line(answer == STOP_HALT, ws);
}

// The integrity check walks the heap, where the spare would stand unowned.
[[gnu::noinline]] void check_integrity_between_lines(uint64_t spare, Workspace* ws) {
    if (spare != 0) free_block(spare, ws);
    if (check_symbol_table(ws) != 0) report_integrity_failure(ws);
}

// Before a function line: the integrity check and the compaction, which
// give back the spare first; returns the spare still in hand (0 when it was
// given back).
[[gnu::always_inline]] inline uint64_t prepare_between_lines(uint64_t spare, Workspace* ws) {
    if (ws->integrity_check) {
        check_integrity_between_lines(spare, ws);
        spare = 0;
    }
    // The compaction moves every owned block: the spare, which nothing
    // owns, is given back first.
    if (holes_pass_threshold(ws)) {
        if (spare != 0) free_block(spare, ws);
        spare = 0;
        compact_heap_between_function_lines(ws);
    }
    return spare;
}

// Whether nothing waits before the function line `line` starts: no stop
// or step to take, no resumption, no poll.
[[gnu::always_inline]] inline bool line_starts_plainly(uint64_t line, Workspace* ws) {
    return !(block_flags(ws, line) & LINE_STOP) && !((ws->output_flags & OF_RESUMING) | (ws->step_mode & 1)) &&
           !interrupt_may_wait();
}

// Whether the function line `line` starts the usual way: it fits the
// spare, which is not 0 where `SPARE_KNOWN`, and nothing waits before it.
template <bool SPARE_KNOWN = false>
[[gnu::always_inline]] inline bool usual_line_start(uint64_t spare, uint64_t line, Workspace* ws) {
    return (SPARE_KNOWN || spare != 0) && block_size(ws, spare) >= block_size(ws, line) &&
           line_starts_plainly(line, ws);
}

// The start of `line`, of `size` bytes, in its copy made in `copy`.
[[gnu::always_inline]] inline int start_line_in_copy(uint64_t copy, uint64_t line, uint64_t size, Workspace* ws) {
    int state = start_copied_line(block_flags(ws, line), ws);
    place_line_copy(copy, line, size, ws);
    return state;
}

// start_line_in_spare for a line the general copy, a call, copies.
template <bool STARTS>
[[gnu::noinline]] int start_line_in_spare_apart(uint64_t spare, uint64_t line, Workspace* ws) {
    int state = start_line_in_copy(spare, line, block_size(ws, line), ws);
    if constexpr (STARTS) return start_called_line(state, ws);
    return state;
}

// The usual start of `line`, in its copy made in the spare; where
// `STARTS`, the copy starts running here.  A line that needs the general
// copy starts apart: the usual step then makes no call and keeps no
// registers across one.
template <bool STARTS = false>
[[gnu::always_inline]] inline int start_line_in_spare(uint64_t spare, uint64_t line, Workspace* ws) {
    uint64_t size = block_size(ws, line);
    if (!copied_in_pieces(size - LINE_COPY_FROM)) return start_line_in_spare_apart<STARTS>(spare, line, ws);
    if constexpr (STARTS) {
        // The copy's start always follows (state 13): the start holds the
        // copy only where it does not take it the usual way.
        start_copied_line(block_flags(ws, line), ws);
        make_line_copy(spare, line, size, ws);
        return start_line_copy(spare, ws);
    }
    return start_line_in_copy(spare, line, size, ws);
}

// Starts line `n`, `line`, before which nothing waits, where the spare
// (0 for none) is too small for it: in a new copy that the allocator's
// short roads take, the spare given back first as the general start gives
// it back; where the short roads have no block, the general start takes
// one.  As in every first call a recursive line makes (the caller kept no
// copy), or where a short line branches to a longer one.
// Where `STARTS`, the copy starts running here.
template <bool STARTS = false>
[[gnu::always_inline]] inline int start_line_in_new_copy(uint64_t spare, int32_t n, uint64_t line, Workspace* ws) {
    uint64_t size = block_size(ws, line);
    if (size <= LARGEST_LISTED_BLOCK) {
        if (spare != 0) free_line_copy_in_line(spare, ws);
        spare = 0;
        if (uint64_t copy = take_small_block(size - BLOCK_HEADER_BYTES, ws)) {
            int state = start_copied_line(block_flags(ws, line), ws);
            if constexpr (STARTS) {
                make_line_copy(copy, line, size, ws);
                return start_line_copy(copy, ws);
            }
            place_line_copy(copy, line, size, ws);
            return state;
        }
    }
    if constexpr (STARTS) return start_called_line(start_line_in_general(spare, n, line, ws), ws);
    return start_line_in_general(spare, n, line, ws);
}

// Starts line `n`, `line`, in a copy made in the spare when it fits; where
// `STARTS`, the copy starts running here.
template <bool STARTS = false>
[[gnu::always_inline]] inline int start_present_line(uint64_t spare, int32_t n, uint64_t line, Workspace* ws) {
    if (!line_starts_plainly(line, ws)) {
        if constexpr (STARTS) return start_called_line(start_line_in_general(spare, n, line, ws), ws);
        return start_line_in_general(spare, n, line, ws);
    }
    if (spare != 0 && block_size(ws, spare) >= block_size(ws, line))
        return start_line_in_spare<STARTS>(spare, line, ws);
    return start_line_in_new_copy<STARTS>(spare, n, line, ws);
}

// Starts line `n`, `line` (0 past the last line: the function returns),
// in a copy made in the spare when it fits; where `STARTS`, the copy starts
// running here.
template <bool STARTS = false>
[[gnu::always_inline]] inline int start_function_line(uint64_t spare, int32_t n, uint64_t line, Workspace* ws) {
    if (line == 0) {
        if constexpr (STARTS) return start_called_line(function_return(spare, ws), ws);
        return function_return(spare, ws);
    }
    return start_present_line<STARTS>(spare, n, line, ws);
}

// The running level leaves immediate execution for its function's lines.
inline void begin_function_lines(Workspace* ws) {
    ws->state_flags &= uint16_t(~(SF_IMMEDIATE | SF_EXECUTING_TEXT | SF_EVALUATED_INPUT));
    ws->line_number = 0;
}

// Pushes the frame of a call of the defined function or operator of
// `token` (symbol class `cls`) with `records`
// localisation records, makes it the running function, localises its
// header's names and binds the arguments.  The stack holds the left
// argument's item (or an empty one), the function's and the right
// argument's from the top.  With `first_copy`, the copy the caller kept is
// handed over there rather than kept in the frame: the call's first line
// takes it before anything can move the blocks.
[[gnu::always_inline]] inline uint64_t enter_call_frame(uint64_t room, unsigned records, uint32_t caller_tokens,
                                                        uint16_t token, uint8_t cls, unsigned valence,
                                                        uint64_t* first_copy, Workspace* ws) {
    uint64_t rel = token_position(token);
    uint64_t caller_link = ws->si_top;
    uint8_t caller_kind = frame_kind(ws);
    // The header records are written by fill_header_slots and
    // take_caller_spare_line before anything can raise an error.
    uint64_t frame = push_frame(room, records, HEADER_SLOTS, ws);
    // The call's items lie just above the frame's link: found from the
    // frame rather than kept across the push.
    uint64_t left_item = frame + SI_FRAME_BYTES + SI_LINK_BYTES;
    uint64_t right_item = left_item + 32;
    ws_store<uint32_t>(ws, frame + SIF_TOKENS_READ, caller_tokens);

    frame_kind(ws) = cls;
    // The frame is the function's level from here on: a SYSTEM LIMIT while
    // its names are localised suspends the function, not the caller's
    // executed text or evaluated input, whose state the frame now keeps.
    begin_function_lines(ws);
    // The running function's use; the limit was checked by the caller.
    ++symbol_at(ws, rel).use_count;
    ws->current_function_token = token;
    ws->current_function = entry_pos(rel);
    // Read after the push, whose compaction may move the header.
    if (function_is_locked(ws, symbol_at(ws, rel).value)) ws->state_flags |= SF_LOCKED;

    if (fill_header_slots(frame, valence, left_item, right_item, ws)) {
        uint64_t copy = take_caller_spare_line(frame, caller_link, caller_kind, first_copy != nullptr, ws);
        if (first_copy != nullptr) *first_copy = copy;
    }
    // The function's item, found again from the new frame's link (the
    // running level's) rather than kept across the localisation.
    StackItem& function = ws_item(ws, ws->si_top + SI_LINK_BYTES + 16);
    if (item_owns(function)) {
        if (function.value != 0) free_block(function.value, ws);
        function.tag = 0;
    }
    return frame;
}

// The running level, which enter_call_frame made the function's, starts
// its function's first line (an operator's caller binds its operands first).
[[gnu::always_inline]] inline int start_called_function(uint64_t frame, uint8_t cls, Workspace* ws) {
    if (is_operator_class(cls)) return STATE_NEXT_FUNCTION_LINE;
    // The first line takes the copy the caller kept.
    return next_function_line_reusing(take_spare_line_of(frame, ws), ws);
}

// A call whose frame holds more than its header's records: local names,
// labels, control-structure slots or a method's own meaning.
[[gnu::noinline]] int call_with_more_records(uint32_t caller_tokens, uint16_t token, uint8_t cls, unsigned valence,
                                             bool method, Workspace* ws) {
    uint64_t header = symbol_at(ws, token_position(token)).value;
    unsigned labels = function_label_count(ws, header);
    unsigned locals = function_local_count(ws, header);
    int deepest = function_deepest_slot(ws, header);
    unsigned control_slots = deepest >= 0 ? unsigned(deepest) + 1 : 0;
    unsigned records = HEADER_SLOTS + locals + labels + (method ? 1 : 0) + control_slots;
    // Room for the labels' values, so that making them compacts nothing.
    uint64_t room = labels * (block_size_for(LABEL_VALUE_DATA) + 8) + HEAP_MARGIN;
    uint64_t frame = enter_call_frame(room, records, caller_tokens, token, cls, valence, nullptr, ws);
    if (locals != 0) localise_locals(frame, HEADER_SLOTS, ws);
    localise_labels(frame, HEADER_SLOTS + locals, labels, ws);
    if (method) take_pending_method(frame_record(frame, HEADER_SLOTS + locals + labels), ws);
    for (unsigned s = 0; s < control_slots; ++s)
        write_record(control_slot_record(ws, frame, s), LREC_CONTROL, 0, 0, 0, ws);
    return start_called_function(frame, cls, ws);
}

// The start of line 1 of the running function, in a copy made in the spare,
// where the chains moved since line 1 was found: found again.  Apart, so
// that the usual call reads line 1 from one place only.
template <bool STARTS>
[[gnu::noinline]] int start_first_line_found_again(uint64_t spare, Workspace* ws) {
    return start_function_line<STARTS>(spare, 1, function_line_record(ws, running_function_header(ws), 1), ws);
}

// The body of call_defined_function for the function `called`, which its
// caller found to be a defined function or operator: the named calls, which
// found it and asked its line index as they filled the call descriptor,
// come here straight, and the function's first line starts here where
// `STARTS`.
template <bool STARTS>
[[gnu::always_inline]] inline int call_checked_function_in_line(uint32_t caller_tokens, const CalledFunction& called,
                                                                unsigned valence, Workspace* ws) {
    uint16_t token = called.token;
    uint8_t cls = called.cls;
    const FunctionCallLines& lines = called.lines;
    uint64_t header = called.header;
    uint64_t left_item = ws->stack_top;
    uint64_t right_item = ws->stack_top + 32;
    uint64_t rel = token_position(token);
    if (valence == 2 && function_argument_count(ws, header) < 2) valence_error(ws);
    // An argument that owns its value needs no check: the common case.  The
    // checks and the profile's hook may move the header.
    bool checked = false;
    if (valence >= 1 && !item_holds_value(ws_item(ws, right_item))) {
        check_item_value(right_item, ws);
        checked = true;
    }
    if (valence == 2 && !item_holds_value(ws_item(ws, left_item))) {
        check_item_value(left_item, ws);
        checked = true;
    }
    if (auto hook = task_state().profile_hook) {
        hook(PROFILE_CALL, ws);
        checked = true;
    }
    if (checked) header = symbol_at(ws, rel).value;
    if (symbol_at(ws, rel).use_count == 0xFFFF) system_limit_error_8(ws);

    // A method put in its name for this call: one more record keeps the
    // name's own meaning, given back at the return.
    bool method = pending_method_token(ws) == token;
    if (method || is_operator_class(cls) || function_local_count(ws, header) != 0 ||
        function_deepest_slot(ws, header) >= 0 || lines.label_count != 0) {
        int state = call_with_more_records(caller_tokens, token, cls, valence, method, ws);
        if constexpr (STARTS) return start_called_line(state, ws);
        return state;
    }
    // The common call: the frame holds the header's records alone, and the
    // first line takes the copy the caller kept.  Line 1, found with the
    // labels, is found again only when the chains have moved since.
    uint64_t first_copy = 0;
    enter_call_frame(HEAP_MARGIN, HEADER_SLOTS, caller_tokens, token, cls, valence, &first_copy, ws);
    first_copy = prepare_between_lines(first_copy, ws);
    ws->line_number = 1;
    if (line_chain_generation() != lines.generation) [[unlikely]]
        return start_first_line_found_again<STARTS>(first_copy, ws);
    return start_function_line<STARTS>(first_copy, 1, lines.first_line, ws);
}

template <bool STARTS>
[[gnu::noinline]] int call_checked_function(uint32_t caller_tokens, const CalledFunction& called, unsigned valence,
                                            Workspace* ws) {
    return call_checked_function_in_line<STARTS>(caller_tokens, called, valence, ws);
}

}  // namespace

int call_defined_function(uint32_t caller_tokens, Workspace* ws) {
    uint16_t token = uint16_t(ws_item(ws, ws->stack_top + 16).value);
    uint8_t cls = symbol_at(ws, token_position(token)).name_class & 0x7F;
    if (!is_defined_function_class(cls)) syntax_error_wrong_kind(ws);
    uint64_t header = symbol_at(ws, token_position(token)).value;
    CalledFunction called{token, cls, header, function_call_lines(ws, header)};
    return call_checked_function<false>(caller_tokens, called, call_valence(ws), ws);
}

void localise_name(uint64_t record, uint16_t token, uint64_t frame, Workspace* ws) {
    localise_in_record(record, token, frame, ws);
}

void restore_localised_name(uint64_t record, uint64_t frame, Workspace* ws) {
    uint8_t kind = ws_ref<uint8_t>(ws, record + LREC_KIND);
    if (kind == LREC_EMPTY) return;
    if (kind == LREC_NAME) {
        restore_name(record, ws);
        return;
    }
    if (kind == LREC_CONTROL) {
        uint64_t owned = ws_load<uint64_t>(ws, record + LREC_VALUE);
        if (owned != 0) free_block(owned, ws);
        return;
    }
    restore_system_variable(record, frame, ws);
}

uint64_t find_global_name_entry(uint64_t rel_pos, Workspace* ws) {
    uint64_t candidate = entry_pos(rel_pos);
    uint16_t token = symbol_token(rel_pos);
    for (uint64_t frame = newest_si_frame(ws); frame != 0 && (ws_ref<uint8_t>(ws, candidate + ENTRY_CLASS) & NC_SHADOWED);
         frame = older_si_frame(frame, ws)) {
        for (unsigned i = 0, n = frame_record_count(ws, frame); i < n; ++i) {
            uint64_t record = frame_record(frame, i);
            if (ws_ref<uint8_t>(ws, record + LREC_KIND) < 0x80 && ws_load<uint16_t>(ws, record + LREC_TOKEN) == token) {
                candidate = record;
                break;
            }
        }
    }
    return candidate;
}

int next_function_line(Workspace* ws) { return next_function_line_started(take_spare_line(ws), ws); }


namespace {

// start_present_line out of line.
[[gnu::noinline]] int start_present_line_apart(uint64_t spare, int32_t n, uint64_t line, Workspace* ws) {
    return start_present_line(spare, n, line, ws);
}

// The same where the line copied starts there too.
[[gnu::hot, gnu::noinline]] int start_present_line_started(uint64_t spare, int32_t n, uint64_t line, Workspace* ws) {
    return start_present_line<true>(spare, n, line, ws);
}

// The next line, `line`, number `n` (the line number already set), where
// it is not started the usual way: the end of the function, or a start
// that may stop, resume or poll, or that needs a larger copy; where
// `STARTS`, a line copied starts there too.  The end, taken at every
// return, keeps its few registers: the start is apart.
template <bool STARTS = false>
[[gnu::hot, gnu::noinline]] int start_next_line_otherwise(uint64_t spare, int32_t n, uint64_t line, Workspace* ws) {
    if (line == 0) return function_return(spare, ws);
    if constexpr (STARTS) return start_present_line_started(spare, n, line, ws);
    return start_present_line_apart(spare, n, line, ws);
}

// next_function_line_reusing where the next line must be found first:
// after the checks between lines, or where the index's last answer is not
// the running function's.
[[gnu::noinline]] int next_function_line_in_general(uint64_t spare, Workspace* ws) {
    spare = prepare_between_lines(spare, ws);
    int32_t n = ++ws->line_number;
    uint64_t line = n < 1 ? 0 : function_line_record(ws, running_function_header(ws), uint64_t(n));
    // End clauses alone on their lines may take their steps without running.
    if (line != 0 && holds_end_clause_alone(line, ws)) return pass_end_clause_lines(spare, line, ws);
    return start_function_line(spare, n, line, ws);
}

// next_function_line_reusing, and where `STARTS`, the start of the line its
// usual step copies (state 13) as well; an end clause's pass starts the
// line it copies in either case, so that it is a call in tail position.  The usual
// step is taken without a frame of its own: nothing to check or compact
// between the lines, the next line known from the index's last answer, and
// the line starting the usual way.  Where `SPARE_KNOWN` the spare is not 0.
template <bool STARTS, bool SPARE_KNOWN = false>
[[gnu::always_inline]] inline int next_function_line_step(uint64_t spare, Workspace* ws) {
    if (ws->integrity_check || holes_pass_threshold(ws)) return next_function_line_in_general(spare, ws);
    int32_t n = ws->line_number + 1;
    uint64_t line = 0;
    if (n >= 1 && !known_function_line_record(ws, running_function_header(ws), uint64_t(n), &line))
        return next_function_line_in_general(spare, ws);
    ws->line_number = n;
    if (line == 0) return function_return(spare, ws);
    if (holds_end_clause_alone(line, ws)) return pass_end_clause_lines(spare, line, ws);
    // A traced line, told with the stop by one test, starts apart.
    if (!usual_line_start<SPARE_KNOWN>(spare, line, ws) || (block_flags(ws, line) & LINE_TRACE))
        return start_next_line_otherwise<STARTS>(spare, n, line, ws);
    return start_line_in_spare<STARTS>(spare, line, ws);
}

}  // namespace

int next_function_line_reusing(uint64_t spare, Workspace* ws) { return next_function_line_step<false>(spare, ws); }

int next_function_line_started(uint64_t spare, Workspace* ws) { return next_function_line_step<true>(spare, ws); }

[[gnu::hot]] int next_function_line_after(uint64_t copy, Workspace* ws) {
    return next_function_line_step<true, true>(copy, ws);
}

int return_by_branch(Workspace* ws) {
    // A plain function line is run by no immediate execution: only an
    // encoded line's end is end_line's.
    uint64_t line = ws->current_line;
    if (block_flags(ws, line) & BF_ENCODED_LINE) {
        ws->line_number = -1;
        return end_line(ws);
    }
    // end_line and the next-line step as they take a line past the last.
    ws->state_flags &= uint16_t(~SF_FIRST_INTERRUPT);
    ws->current_line = 0;
    if (ws->integrity_check || holes_pass_threshold(ws)) {
        ws->line_number = -1;
        return next_function_line_in_general(line, ws);
    }
    ws->line_number = 0;
    return function_return(line, ws);
}

int start_line_after_passed_lines(uint64_t spare, uint64_t line, Workspace* ws) {
    if (line != 0 && usual_line_start(spare, line, ws)) return start_line_in_spare<true>(spare, line, ws);
    return start_called_line(start_next_line_otherwise(spare, ws->line_number, line, ws), ws);
}

[[gnu::hot]] int start_line_after_quiet_pass(uint64_t spare, uint64_t line, Workspace* ws) {
    // A traced line, and one the copy in pieces does not serve, starts
    // apart, so that the usual start tests its flags and size once.
    uint64_t size = block_size(ws, line);
    if (block_size(ws, spare) >= size && !(block_flags(ws, line) & (LINE_STOP | LINE_TRACE)) &&
        copied_in_pieces(size - LINE_COPY_FROM)) {
        make_line_copy(spare, line, size, ws);
        return start_line_copy_after_pass(spare, ws);
    }
    return start_present_line_started(spare, ws->line_number, line, ws);
}

void return_from_function(Workspace* ws) { return_level(ws->si_top - SI_FRAME_BYTES, ws); }


void end_controlled_interrupts_off(Workspace* ws) {
    if (!(ws->trap_flags & TRAP_INTERRUPTS_OFF)) return;
    ws->trap_flags &= uint8_t(~TRAP_INTERRUPTS_OFF);
    ws->interrupt_setting = 1;
    set_interrupt_enable(1, ws);
}

void clear_state_indicator(int64_t levels, Workspace* ws) {
    bool unwound = false;
    // Whether a level left had switched interrupts off for execute-controlled
    // text (the flag is in the trap word of the text and of its caller).
    bool interrupts_off = false;
    auto unwind_level = [&] {
        interrupts_off |= (ws->trap_flags & TRAP_INTERRUPTS_OFF) != 0;
        unwind_newest_level(ws);
        // Executed text belongs to the level of the function that runs it.
        while ((ws->state_flags & SF_EXECUTING_TEXT) && !state_indicator_empty(ws)) {
            interrupts_off |= (ws->trap_flags & TRAP_INTERRUPTS_OFF) != 0;
            unwind_newest_level(ws);
        }
        unwound = true;
    };
    // A definition open in the editor is finished before the levels go, as
    // an error finishes it at each level it unwinds: its flags and its name
    // may belong to a frame about to be popped.
    if (levels != 0 && !state_indicator_empty(ws) && (ws->state_flags & SF_DEFINING)) finish_function_definition(ws);
    while (levels != 0 && !state_indicator_empty(ws)) {
        // Levels count as the listing shows them, by their functions: text
        // executed at the newest level (the command itself run by ⍎, ⎕EA or
        // ⎕EC, or typed at evaluated input) is left without counting.
        bool counted = (frame_kind(ws) & FRAME_KIND_MASK) != FRAME_KIND_TEXT;
        unwind_level();
        if (counted && levels > 0) --levels;
    }
    // A level that can never be suspended, one run under a trap or locked
    // (reached when the command ran from executed text), goes as well, and
    // so does the evaluated input a cleared level was called from: the
    // input belongs to the level that read it, which gives up its statement.
    constexpr uint32_t TRAPS_IN_FORCE = ~(uint32_t(TRAP_INTERRUPTS_OFF) << 24);
    while (unwound && !state_indicator_empty(ws) &&
           ((ws->state_flags & SF_LOCKED) || (trap_word(ws) & TRAPS_IN_FORCE) != 0 ||
            (frame_kind(ws) & FRAME_KIND_MASK) == FRAME_KIND_TEXT))
        unwind_level();
    // The text that switched interrupts off has gone without making its
    // result, which would have switched them on again.
    if (interrupts_off) ws->trap_flags |= TRAP_INTERRUPTS_OFF;
    end_controlled_interrupts_off(ws);
    // The level uncovered gives up the statement that made the call.
    if (unwound) abandon_level_statement(ws);
    if (state_indicator_empty(ws)) {
        reset_error_state(ws);
        return;
    }
    // The newest level left is suspended where it stands.
    ws->state_flags &= uint16_t(~(SF_EXECUTING | SF_FIRST_INTERRUPT | TEXT_AND_INPUT_FLAGS));
    if (!(ws->state_flags & SF_IMMEDIATE)) {
        ws->state_flags |= SF_IMMEDIATE;
        clear_error_info(ws);
        set_event(ws, EVENT_INTERRUPT);
        ws->error_code = 0;
        ws->error_line = 0;
    }
}
