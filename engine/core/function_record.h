// The stored form of a defined function or operator: a chain of LineRecords
// (format in line_record.h), the header record first, reached from the
// function symbol's value word, then one record per body line in line
// order, each linked from the record before it.
//
// Invariants:
// - The header record has flag bit 2 (BF_HEADER_RECORD) set and is owned by
//   the function's symbol (owner kind 4); every body line is owned through
//   the 64-bit link at byte 12 of the record before it (owner kind 8, its
//   back-reference the previous record's offset); the last link is 0.
// - The header's first statement holds the header tokens as typed: result
//   name and ←, argument and function names, an operator's parentheses, and
//   each local name as the token ; followed by the name token.
// - A body line's 16-bit field at byte 2 is its control-structure slot: the
//   nesting level at which it stands (clauses of a structure share their
//   opening line's slot).  The header's field at byte 2 is the deepest slot
//   in use, so slots 0 .. deepest exist in a call's frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/workspace.h"

// Header record fields.
inline constexpr uint64_t FH_DEEPEST_SLOT = LR_NESTING;     // i16: deepest control slot (−1: none)
inline constexpr uint64_t FH_FIRST_LINE = LR_NEXT_LINE;     // u64: the first body line, 0 for none
inline constexpr uint64_t FH_HEADER_WORD = LR_LINE_WORD;    // u16: argument names, bit 15 result
inline constexpr uint64_t FH_LOCAL_COUNT = LR_LINE_WORD + 2;  // u16: local names

// Header word bits.
inline constexpr uint16_t HEADER_RESULT_BIT = 0x8000;
inline constexpr uint16_t HEADER_ARGUMENT_MASK = 0x0003;

// Header flag bits besides BF_HEADER_RECORD and BF_LOCKED_HEADER (heap.h):
// a function declared for the native-call interface (a header never keeps
// source text, so the bit is free there).
inline constexpr uint8_t BF_NATIVE_CALL = 1u << 5;

// Body line fields and flag bits.
inline constexpr uint64_t FL_SLOT = LR_NESTING;         // i16: control-structure slot
inline constexpr uint64_t FL_NUMBER = LR_LINE_WORD;     // u32: packed line number while edited
inline constexpr uint8_t LINE_STOP = 1u << 3;
inline constexpr uint8_t LINE_TRACE = 1u << 4;

inline constexpr bool is_defined_function_class(uint8_t cls) {
    return cls <= NC_DYADIC_FUNCTION || (cls >= NC_MONADIC_OPERATOR_BASE + 1 && cls <= NC_DYADIC_OPERATOR_BASE + 2);
}
inline constexpr bool is_operator_class(uint8_t cls) {
    return cls >= NC_MONADIC_OPERATOR_BASE + 1 && cls <= NC_DYADIC_OPERATOR_BASE + 2;
}

// Header accessors (h: the header record's offset).
inline uint16_t function_header_word(Workspace* ws, uint64_t h) { return ws_load<uint16_t>(ws, h + FH_HEADER_WORD); }
inline unsigned function_argument_count(Workspace* ws, uint64_t h) {
    return function_header_word(ws, h) & HEADER_ARGUMENT_MASK;
}
inline bool function_has_result(Workspace* ws, uint64_t h) {
    return function_header_word(ws, h) & HEADER_RESULT_BIT;
}
inline uint16_t function_local_count(Workspace* ws, uint64_t h) { return ws_load<uint16_t>(ws, h + FH_LOCAL_COUNT); }
inline int16_t function_deepest_slot(Workspace* ws, uint64_t h) { return ws_load<int16_t>(ws, h + FH_DEEPEST_SLOT); }
inline bool function_is_locked(Workspace* ws, uint64_t h) { return block_flags(ws, h) & BF_LOCKED_HEADER; }
inline bool is_header_record(Workspace* ws, uint64_t r) { return block_flags(ws, r) & BF_HEADER_RECORD; }

// The record after `r` in its function (the first body line after the
// header), 0 at the end.
inline uint64_t next_line_record(Workspace* ws, uint64_t r) { return ws_load<uint64_t>(ws, r + LR_NEXT_LINE); }

// Links `next` after the record `r` of a function's chain (for the header,
// makes it the first body line).
void set_next_line_record(Workspace* ws, uint64_t r, uint64_t next);

// Line n of the function (n links from the header; line 0 is the header),
// 0 when the chain ends first.  Read from an index of the chain kept for
// the functions last asked about, rebuilt when the chains may have changed.
uint64_t function_line_record_from_index(Workspace* ws, uint64_t h, uint64_t n);

struct FunctionCallNames;

namespace line_index_detail {
// The index asked about last, with what it holds: a plain record, so that
// the common repeated question is answered in line without reaching the
// indexes.  Both are the task's.  Every answer updates it, and an index is only rebuilt as an
// answer, so the index it points at holds what it says.
struct LastAnswer {
    const Workspace* ws;
    uint64_t header;
    uint64_t generation;
    const uint64_t* records;  // records[n]: line n, the header first
    uint64_t count;
    uint64_t label_count;  // labelled lines
    uint64_t first_line;   // line 1, 0 for none: what a call starts
    void* index;
    // The names a call localises, once the index has read them (null
    // before), and the header whose names they are (all ones before), so
    // that one comparison tells both.
    const FunctionCallNames* names;
    uint64_t names_header;
};
inline LastAnswer& last_answer() { return task_part<LastAnswer>(PART_LAST_LINE_ANSWER); }
}  // namespace line_index_detail

// function_line_record where the last answer still holds, which reads no
// index and calls nothing: false, `line` untouched, where only the index
// can say.
[[gnu::always_inline]] inline bool known_function_line_record(Workspace* ws, uint64_t h, uint64_t n, uint64_t* line) {
    // Before the first answer there is none to read.
    const void* part = task_state().parts[PART_LAST_LINE_ANSWER].part;
    if (part == nullptr) return false;
    const auto& last_answer = *static_cast<const line_index_detail::LastAnswer*>(part);
    if (!(last_answer.ws == ws && last_answer.header == h && last_answer.generation == line_chain_generation()))
        return false;
    *line = n < last_answer.count ? last_answer.records[n] : 0;
    return true;
}

inline uint64_t function_line_record(Workspace* ws, uint64_t h, uint64_t n) {
    uint64_t line;
    if (known_function_line_record(ws, h, n, &line)) return line;
    return function_line_record_from_index(ws, h, n);
}

// Line n of the function of the last answer, where the caller knows that
// answer still holds: the index was asked of the function, and nothing has
// asked it of another or changed the line chains since.
inline uint64_t line_of_last_answer(uint64_t n) {
    // An answer was given: its part is made.
    const auto& last_answer =
        *static_cast<const line_index_detail::LastAnswer*>(task_state().parts[PART_LAST_LINE_ANSWER].part);
    return n < last_answer.count ? last_answer.records[n] : 0;
}

// What a call asks of the index about the function whose header is `h`,
// in one question: its labelled lines and line 1 (0 when it has none).
// Line 1 holds while line_chain_generation() stays at `generation`.
struct FunctionCallLines {
    uint64_t label_count;
    uint64_t first_line;
    uint64_t generation;
};
// The same read from an answer about the function; last_call_lines reads
// the last answer, which a question about the function just answered
// (function_call_names, with nothing asked since).
inline FunctionCallLines call_lines_of(const line_index_detail::LastAnswer& last_answer) {
    return {last_answer.label_count, last_answer.first_line, last_answer.generation};
}
inline FunctionCallLines last_call_lines() { return call_lines_of(line_index_detail::last_answer()); }
inline FunctionCallLines function_call_lines(Workspace* ws, uint64_t h) {
    const line_index_detail::LastAnswer& last_answer = line_index_detail::last_answer();
    if (h == 0) return {0, 0, line_chain_generation()};
    // An answer from the index makes it the last answer.
    if (!(last_answer.ws == ws && last_answer.header == h && last_answer.generation == line_chain_generation()))
        function_line_record_from_index(ws, h, 0);
    return last_call_lines();
}

// A labelled line of a function: its number and the label's name token.
struct FunctionLabel {
    uint32_t line;
    uint16_t token;
};
// The number of labelled lines of the function whose header is `h`, and
// the i-th of them in line order, read from the same index.
unsigned function_label_count_from_index(Workspace* ws, uint64_t h);
inline unsigned function_label_count(Workspace* ws, uint64_t h) {
    const line_index_detail::LastAnswer& last_answer = line_index_detail::last_answer();
    if (last_answer.ws == ws && last_answer.header == h && last_answer.generation == line_chain_generation())
        return unsigned(last_answer.label_count);
    return function_label_count_from_index(ws, h);
}
FunctionLabel function_label(Workspace* ws, uint64_t h, unsigned i);
inline uint64_t function_line_count(Workspace* ws, uint64_t h) {
    uint64_t n = 0;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) ++n;
    return n;
}

inline int16_t line_slot(Workspace* ws, uint64_t line) { return ws_load<int16_t>(ws, line + FL_SLOT); }
inline uint16_t line_label_token(Workspace* ws, uint64_t line) { return ws_load<uint16_t>(ws, line + LR_LABEL); }

// Position of the fix time (two u32: milliseconds of the day, packed date):
// after the header's end marker, on a 4-byte boundary.
inline uint64_t fix_time_position(Workspace* ws, uint64_t h) {
    return h + ((line_record_size(h, ws) + 2 + 3) & ~uint64_t(3));
}

// The fix time of the function whose header is `h`: false when the header
// holds none.
inline bool function_fix_time(Workspace* ws, uint64_t h, uint32_t& time, uint32_t& date) {
    uint64_t at = fix_time_position(ws, h);
    if (at + 2 * sizeof(uint32_t) > h + block_size(ws, h)) return false;
    time = ws_load<uint32_t>(ws, at);
    date = ws_load<uint32_t>(ws, at + sizeof(uint32_t));
    return true;
}

// The names of a header, as symbol tokens (0 when absent), in the order of
// a call descriptor; `first_local` is the position of the first local
// name's ; token (locals follow as ; name groups), 0 when there are none.
struct FunctionHeaderNames {
    uint16_t result;
    uint16_t left;
    uint16_t function;
    uint16_t right;
    uint16_t left_operand;
    uint16_t right_operand;
    uint16_t local_count;
    uint64_t first_local;
};

// Reads the names of the header record at `h` (defined with the function
// editor, which checked the header's form when it stored it).
FunctionHeaderNames read_function_header_names(uint64_t h, Workspace* ws);

// The names of a header as a call localises them: the header's names (the
// result's whether or not the header word marks a result; `first_local`
// left 0) and the local names' tokens in header order.  Read from the line
// index, once per definition; the reference holds until the next question
// to the line indexes.
struct FunctionCallNames {
    FunctionHeaderNames header;
    std::vector<uint16_t> local_tokens;
};
const FunctionCallNames& function_call_names_from_index(Workspace* ws, uint64_t h);
// Whether the last answer holds the names of the function whose header is
// `h`.
inline bool answer_holds_names(const line_index_detail::LastAnswer& last_answer, Workspace* ws, uint64_t h) {
    return last_answer.names_header == h && last_answer.ws == ws && last_answer.generation == line_chain_generation();
}
inline const FunctionCallNames& function_call_names(Workspace* ws, uint64_t h) {
    const line_index_detail::LastAnswer& last_answer = line_index_detail::last_answer();
    if (answer_holds_names(last_answer, ws, h)) return *last_answer.names;
    return function_call_names_from_index(ws, h);
}
// function_call_names with what a call asks of the index (last_call_lines),
// both read from the one answer: where it holds already, the answer is
// found once for both.
inline const FunctionCallNames& function_call_names(Workspace* ws, uint64_t h, FunctionCallLines& lines) {
    const line_index_detail::LastAnswer& last_answer = line_index_detail::last_answer();
    if (answer_holds_names(last_answer, ws, h)) {
        lines = call_lines_of(last_answer);
        return *last_answer.names;
    }
    const FunctionCallNames& names = function_call_names_from_index(ws, h);
    lines = last_call_lines();
    return names;
}

// Frees a whole definition: the header at `h` and every line after it.
void free_function_definition(uint64_t h, Workspace* ws);
