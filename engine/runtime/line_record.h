// The encoded form of an APL line (`LineRecord`) and its tokens, shared by
// the tokeniser that writes it, the executor that runs it, the function
// editor that keeps it and the lister that turns it back into text.
//
// Layout of a LineRecord (a heap block; offsets from the block start, heap
// fields little-endian):
//    0 u8  block kind          1 u8  flags (BlockFlag, heap.h)
//    2 u16 control nesting     4 u64 block size
//   12 u64 next line's record 20 u32 line number / header words
//   24 u16 label token        26     first statement
// Each statement is a length, the statement marker (1) and its tokens in
// text order.  Short form: u16 L counting the whole statement (an empty one
// is 3).  Long form: u16 65535, then u32 L (an empty one is 7).  A line uses
// one form for all its statements; a u16 0 ends the line.  When the source
// text is kept, the end marker is followed by the byte 36, the text and a 0.
//
// Tokens are read backwards, so each is recognised by its last byte:
// - even: a two-byte name token, big-endian, twice the symbol index;
// - odd: a one-byte token 2c + 1 for a character c, or the type byte of a
//   constant, which is preceded by its count (u16 little-endian; when the
//   count is 65535 or more, a u32 followed by the two bytes 0xFF 0xFF) and,
//   before that, its payload.  Numeric payloads are big-endian 64-bit words.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "engine/runtime/workspace.h"

// The big-endian numeric payload word at `off` in a line, as a number.
inline uint64_t load_payload_word(Workspace* ws, uint64_t off) {
    uint64_t v = ws_load<uint64_t>(ws, off);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Record fields.
inline constexpr uint64_t LR_KIND = 0;
inline constexpr uint64_t LR_FLAGS = 1;
inline constexpr uint64_t LR_NESTING = 2;
inline constexpr uint64_t LR_SIZE = 4;
inline constexpr uint64_t LR_NEXT_LINE = 12;
inline constexpr uint64_t LR_LINE_WORD = 20;
inline constexpr uint64_t LR_LABEL = 24;
inline constexpr uint64_t LR_FIRST_STATEMENT = 26;

// Flags of a record just started: an encoded line whose control structures
// are complete within it.
inline constexpr uint8_t LR_FLAGS_STARTED = 0x42;

// Statement framing.
inline constexpr uint16_t STATEMENT_LONG_ESCAPE = 0xFFFF;
inline constexpr uint16_t SHORT_STATEMENT_EMPTY = 3;
inline constexpr uint32_t LONG_STATEMENT_EMPTY = 7;
inline constexpr uint32_t SHORT_STATEMENT_LIMIT = 65534;
inline constexpr uint8_t SOURCE_TEXT_MARK = 36;

// One-byte tokens.
inline constexpr uint8_t TOKEN_STATEMENT = 1;
inline constexpr uint8_t TOKEN_ZILDE = 21;
inline constexpr uint8_t TOKEN_OTHER_CHARACTER = 65;  // a character no statement accepts
inline constexpr uint8_t TOKEN_DOLLAR_AT_END = 253;

inline constexpr uint8_t one_byte_token(uint8_t c) { return uint8_t(2 * c + 1); }
// The glyphs of codes 167-175 (≡ ≢ ⍷ ⍸ ⌻ ⍂ ⍤ ⍥ ⌷) as tokens 207-223.
inline constexpr uint8_t high_glyph_token(uint8_t c) { return uint8_t(2 * (c - 64) + 1); }
// The character a one-byte token stands for (the inverse of the two above).
inline constexpr uint8_t token_character(uint8_t token) {
    return token >= 207 && token <= 223 ? uint8_t((token - 1) / 2 + 64) : uint8_t((token - 1) / 2);
}

inline constexpr uint8_t TOKEN_RIGHT_PAREN = 69;     // )
inline constexpr uint8_t TOKEN_RIGHT_BRACKET = 79;   // ]
inline constexpr uint8_t TOKEN_QUOTE_QUAD = 59;      // ⍞
inline constexpr uint8_t TOKEN_EACH = 67;            // ¨
inline constexpr uint8_t TOKEN_DOT = 93;             // .
inline constexpr uint8_t TOKEN_LEFT_PAREN = 117;     // (
inline constexpr uint8_t TOKEN_LEFT_BRACKET = 119;   // [
inline constexpr uint8_t TOKEN_SEMICOLON = 121;      // ;
inline constexpr uint8_t TOKEN_COLON = 125;          // :
inline constexpr uint8_t TOKEN_HIGH_MINUS = 129;     // ¯
inline constexpr uint8_t TOKEN_LEFT_BRACE = 145;     // {
inline constexpr uint8_t TOKEN_QUAD = 153;           // ⎕
inline constexpr uint8_t TOKEN_ASSIGN = 183;         // ←
inline constexpr uint8_t TOKEN_BRANCH = 187;         // →
inline constexpr uint8_t TOKEN_RIGHT_BRACE = 255;    // }

// Primitive tokens that the executor, the operators, selective assignment
// and the branch idioms look for.  The slash tokens: / and ⌿ reduce (or
// replicate with an array operand), the backslash and ⍀ scan (or expand).
inline constexpr uint8_t TOKEN_TRANSPOSE = 39;        // ⍉
inline constexpr uint8_t TOKEN_EXECUTE = 49;          // ⍎
inline constexpr uint8_t TOKEN_BACKSLASH_FIRST = 53;  // ⍀
inline constexpr uint8_t TOKEN_SLASH_FIRST = 55;      // ⌿
inline constexpr uint8_t TOKEN_DOMINO = 63;           // ⌹
inline constexpr uint8_t TOKEN_CATENATE = 89;         // ,
inline constexpr uint8_t TOKEN_SLASH = 95;            // /
inline constexpr uint8_t TOKEN_TIMES = 123;           // ×
inline constexpr uint8_t TOKEN_BACKSLASH = 127;
inline constexpr uint8_t TOKEN_ENLIST = 139;          // ∊
inline constexpr uint8_t TOKEN_IOTA = 147;            // ⍳
inline constexpr uint8_t TOKEN_JOT = 149;             // ∘
inline constexpr uint8_t TOKEN_RHO = 165;             // ⍴
inline constexpr uint8_t TOKEN_DROP = 171;            // ↓
inline constexpr uint8_t TOKEN_PICK = 177;            // ⊃
inline constexpr uint8_t TOKEN_FIRST = 179;           // ↑
inline constexpr uint8_t TOKEN_ENCLOSE = 181;         // ⊂
inline constexpr uint8_t TOKEN_CATENATE_FIRST = 251;  // ⍪

// Type bytes of constant tokens.
enum ConstantType : uint8_t {
    CONST_COMMENT = 3,        // 0, big-endian u16 blank count, the text after ⍝
    CONST_BOOLEAN = 5,        // ⌈count ÷ 64⌉ words, first element in bit 63
    CONST_INTEGER = 7,        // count 64-bit integers
    CONST_FLOAT = 9,          // count binary64 values
    CONST_QUOTED = 11,        // characters in single quotes
    CONST_DOUBLE_QUOTED = 17, // characters in double quotes
};
// Element type with 8-byte elements that item_data_start_backward accepts
// besides the numeric constants.
inline constexpr uint8_t CONST_NESTED_ITEM = 15;

inline constexpr bool is_constant_type(uint8_t b) {
    return b == CONST_COMMENT || b == CONST_BOOLEAN || b == CONST_INTEGER || b == CONST_FLOAT ||
           b == CONST_QUOTED || b == CONST_DOUBLE_QUOTED;
}

// Count fields of constants.
inline constexpr uint32_t SHORT_COUNT_LIMIT = 65535;  // counts from here on are long

// The 27 control words: token of word k is 2c + 1 with c = 48 + k for
// k 0-8, 97 + (k − 9) for k 9-14 and 106 + (k − 9) for k 15-26.
enum ControlToken : uint8_t {
    CW_IF = 97,
    CW_FOR = 99,
    CW_WHILE = 101,
    CW_REPEAT = 103,
    CW_SELECT = 105,
    CW_TRY = 107,
    CW_CATCHIF = 109,
    CW_CATCHALL = 111,
    CW_ENDTRY = 113,
    CW_ELSE = 195,
    CW_ELSEIF = 197,
    CW_ANDIF = 199,
    CW_ORIF = 201,
    CW_CASE = 203,
    CW_CASELIST = 205,
    CW_END = 225,
    CW_ENDIF = 227,
    CW_ENDFOR = 229,
    CW_ENDWHILE = 231,
    CW_ENDREPEAT = 233,
    CW_ENDSELECT = 235,
    CW_UNTIL = 237,
    CW_LEAVE = 239,
    CW_CONTINUE = 241,
    CW_GOTO = 243,
    CW_RETURN = 245,
    CW_IN = 247,
};
inline constexpr unsigned CONTROL_WORD_COUNT = 27;

// The control words' names as typed after the colon (ASCII spelling; the
// tokeniser compares them in APL characters, case-insensitively).
inline constexpr const char* CONTROL_WORD_NAMES[CONTROL_WORD_COUNT] = {
    "If",      "For",      "While",    "Repeat",    "Select",    "Try",   "CatchIf",
    "CatchAll", "EndTry",  "Else",     "ElseIf",    "AndIf",     "OrIf",  "Case",
    "CaseList", "End",     "EndIf",    "EndFor",    "EndWhile",  "EndRepeat",
    "EndSelect", "Until",  "Leave",    "Continue",  "GoTo",      "Return", "In",
};

inline constexpr uint8_t control_word_token(unsigned k) {
    unsigned c = k <= 8 ? 48 + k : k <= 14 ? 97 + (k - 9) : 106 + (k - 9);
    return uint8_t(2 * c + 1);
}
inline constexpr bool opens_control_structure(uint8_t t) { return t >= CW_IF && t <= CW_TRY; }
inline constexpr bool continues_control_structure(uint8_t t) {
    return t == CW_CATCHIF || t == CW_CATCHALL || (t >= CW_ELSE && t <= CW_CASELIST);
}
inline constexpr bool closes_control_structure(uint8_t t) {
    return t == CW_ENDTRY || (t >= CW_END && t <= CW_UNTIL);
}

inline constexpr bool is_control_token(uint8_t t) {
    return (t & 1) && ((t >= CW_IF && t <= CW_ENDTRY) || (t >= CW_ELSE && t <= CW_CASELIST) ||
                       (t >= CW_END && t <= CW_IN));
}

// is_control_token for every byte, for the test made at each statement.
inline constexpr std::array<bool, 256> CONTROL_TOKEN_BYTES = [] {
    std::array<bool, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = is_control_token(uint8_t(b));
    return t;
}();

// Name tokens.
inline constexpr bool is_name_token_end(uint8_t last_byte) { return (last_byte & 1) == 0; }
// The two bytes at `pos` as a big-endian token: one load where two bytes
// would be two.
inline uint16_t read_name_token(Workspace* ws, uint64_t pos) {
    uint16_t v = ws_load<uint16_t>(ws, pos);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap16(v);
    return v;
}
inline void write_name_token(Workspace* ws, uint64_t pos, uint16_t token) {
    ws_ref<uint8_t>(ws, pos) = uint8_t(token >> 8);
    ws_ref<uint8_t>(ws, pos + 1) = uint8_t(token);
}

// Reads the u16 that ends just before `pos`, moving `pos` to its start; a
// 65535 there is the marker of a u32 before it, which is read instead.
inline uint32_t read_u16_backward(Workspace* ws, uint64_t& pos) {
    pos -= 2;
    uint16_t v = ws_load<uint16_t>(ws, pos);
    if (v != STATEMENT_LONG_ESCAPE) return v;
    pos -= 4;
    return ws_load<uint32_t>(ws, pos);
}

// Start of a constant's payload, from its type byte at `type_pos`; for a byte
// that is no constant type the position itself (a one-byte token).
inline uint64_t skip_constant_backward(uint8_t type, uint64_t type_pos, Workspace* ws) {
    if (!is_constant_type(type)) return type_pos;
    uint64_t pos = type_pos;
    uint64_t count = read_u16_backward(ws, pos);
    switch (type) {
    case CONST_BOOLEAN: return pos - (count + 63) / 64 * 8;
    case CONST_INTEGER:
    case CONST_FLOAT: return pos - count * 8;
    default: return pos - count;
    }
}

// Start of the token that ends just before `end`.
inline uint64_t step_token_backward(uint64_t end, Workspace* ws) {
    uint8_t last = ws_ref<uint8_t>(ws, end - 1);
    if (is_name_token_end(last)) return end - 2;
    return skip_constant_backward(last, end - 1, ws);
}

// Payload start (offset in the record) of a short-form constant whose type
// byte is at `type_offset` in the record at `record`; types 5, 7, 9 and 15
// have 8-byte elements, any other type one byte per count.
inline uint64_t item_data_start_backward(uint8_t type, uint64_t type_offset, uint64_t record,
                                         Workspace* ws) {
    uint64_t count = ws_load<uint16_t>(ws, record + type_offset - 2);
    uint64_t count_start = type_offset - 2;
    switch (type) {
    case CONST_BOOLEAN: return count_start - (count + 63) / 64 * 8;
    case CONST_INTEGER:
    case CONST_FLOAT:
    case CONST_NESTED_ITEM: return count_start - count * 8;
    default: return count_start - count;
    }
}

// Length of the statement whose length field is at `pos` (0 at the end
// marker); `header` receives the bytes of the length field itself (2 or 6).
inline uint32_t read_statement_length(Workspace* ws, uint64_t pos, unsigned* header) {
    uint16_t v = ws_load<uint16_t>(ws, pos);
    if (v != STATEMENT_LONG_ESCAPE) {
        *header = 2;
        return v;
    }
    *header = 6;
    return ws_load<uint32_t>(ws, pos + 2);
}

// Offset of the end marker in the record at `record`: 26 plus the lengths
// of its statements.
inline uint64_t line_record_size(uint64_t record, Workspace* ws) {
    uint64_t off = LR_FIRST_STATEMENT;
    unsigned header;
    while (uint32_t len = read_statement_length(ws, record + off, &header)) off += len;
    return off;
}

// The control word a statement of more than one byte whose first byte is a
// control word's begins with, 0 when it begins with a constant or name: the
// first token is found by reading the statement backwards, as the executor
// does.  `length` and `header` are the statement's length and header bytes.
uint8_t statement_control_word_by_walk(uint64_t statement, uint32_t length, unsigned header, Workspace* ws);

// The control word the statement whose length field is at `statement`
// begins with, 0 when it begins with anything else.  Its first byte alone
// may be the payload of a constant or the high byte of a name.
[[gnu::always_inline]] inline uint8_t statement_control_word_at(uint64_t statement, Workspace* ws) {
    unsigned header;
    uint32_t length = read_statement_length(ws, statement, &header);
    uint64_t first = statement + header + 1;
    // A first byte that is no control word cannot begin one: the walk is
    // needed only to tell a keyword from a payload or name byte equal to it.
    if (length <= header + 1 || !CONTROL_TOKEN_BYTES[ws_ref<uint8_t>(ws, first)]) return 0;
    // A statement of one byte is that one-byte token.
    if (length == header + 2) return ws_ref<uint8_t>(ws, first);
    return statement_control_word_by_walk(statement, length, header, ws);
}
