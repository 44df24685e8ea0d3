// Codes of the APL character set that the engine's own code looks for or
// writes (the full table of the set, with its Unicode code points, is in
// char_tables.cpp).
#pragma once

#include <cstdint>

// Number of codes in the set: tables indexed by a character have this many
// entries.
inline constexpr uint64_t APL_CHAR_CODES = 256;

// The small letters are the capitals' codes with this bit set.  The GUI
// system's member and event names travel with it cleared, which leaves
// each letter, of either case, as its lower-case ASCII byte.
inline constexpr uint8_t APL_SMALL_LETTER_BIT = 0x80;

inline constexpr uint8_t APL_BACKSPACE = 8;
inline constexpr uint8_t APL_LINE_FEED = 10;
inline constexpr uint8_t APL_CARRIAGE_RETURN = 13;
inline constexpr uint8_t APL_DEL_TILDE = 23;       // ⍫
inline constexpr uint8_t APL_LAMP = 28;            // ⍝
inline constexpr uint8_t APL_QUOTE_QUAD = 29;      // ⍞
inline constexpr uint8_t APL_BLANK = 32;
inline constexpr uint8_t APL_DIERESIS = 33;        // ¨
inline constexpr uint8_t APL_RIGHT_PAREN = 34;
inline constexpr uint8_t APL_LESS = 35;
inline constexpr uint8_t APL_GREATER = 38;
inline constexpr uint8_t APL_RIGHT_BRACKET = 39;
inline constexpr uint8_t APL_COMMA = 44;
inline constexpr uint8_t APL_POINT = 46;
inline constexpr uint8_t APL_SLASH = 47;
inline constexpr uint8_t APL_DIGIT_ZERO = 48;      // '0'; '1' to '9' follow
inline constexpr uint8_t APL_LEFT_PAREN = 58;
inline constexpr uint8_t APL_LEFT_BRACKET = 59;
inline constexpr uint8_t APL_SEMICOLON = 60;
inline constexpr uint8_t APL_COLON = 62;
inline constexpr uint8_t APL_BACKSLASH = 63;
inline constexpr uint8_t APL_HIGH_MINUS = 64;
inline constexpr uint8_t APL_FLOOR = 68;           // ⌊
inline constexpr uint8_t APL_UNDERSCORE = 70;
inline constexpr uint8_t APL_DEL = 71;             // ∇
inline constexpr uint8_t APL_QUOTE = 75;
inline constexpr uint8_t APL_QUAD = 76;
inline constexpr uint8_t APL_STILE = 77;           // |
inline constexpr uint8_t APL_STAR = 80;
inline constexpr uint8_t APL_TILDE = 84;
inline constexpr uint8_t APL_DOWN_ARROW = 85;
inline constexpr uint8_t APL_RIGHT_SHOE = 88;      // ⊃
inline constexpr uint8_t APL_UP_ARROW = 89;
inline constexpr uint8_t APL_LEFT_SHOE = 90;       // ⊂
inline constexpr uint8_t APL_MINUS = 95;
inline constexpr uint8_t APL_DIAMOND = 96;
inline constexpr uint8_t APL_LETTER_A = 97;        // A to Z are 97 to 122
inline constexpr uint8_t APL_EXPONENT_E = 101;
inline constexpr uint8_t APL_DELTA = 123;          // ∆
inline constexpr uint8_t APL_DOLLAR = 126;
inline constexpr uint8_t APL_TAB = 137;
inline constexpr uint8_t APL_DOUBLE_QUOTE = 160;
inline constexpr uint8_t APL_ZILDE = 215;
inline constexpr uint8_t APL_SMALL_A = 225;        // a to z are 225 to 250
inline constexpr uint8_t APL_DELTA_UNDERBAR = 251; // ⍙
