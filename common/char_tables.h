// The APL character code and its conversions to and from Unicode.
//
// All text inside the system is one byte per character in the APL character
// code.  This unit owns the table that gives each code its Unicode code point,
// the reverse look-up, and the UTF-8 forms of APL text.
//
// Invariants:
// - `AplToUnicodeTable` is constant; an entry of 0 means the code has no
//   character of its own and is shown as a blank.
// - A code point that has no APL character converts to the current missing
//   character (⎕MC), never to an arbitrary code.
// - Where several codes share a code point, the code point converts back to
//   the lowest of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Unicode code point of every APL character code (0 = none).
extern const uint16_t AplToUnicodeTable[256];

// The missing character at start, before any workspace sets ⎕MC: the question
// mark.
constexpr uint8_t DEFAULT_MISSING_CHARACTER = 81;

// Code point of an APL character; codes without a character give a blank.
uint16_t apl_to_unicode(uint8_t code);

// APL character of a code point.  Takes the full code-point range so that a
// character beyond the 16-bit range is never mistaken for a truncated one;
// those, like every code point without an APL character, give the missing
// character.  Safe to call from any thread.
uint8_t unicode_to_apl(uint32_t code_point);

// The character that stands for code points without an APL character; set
// from ⎕MC whenever that variable changes or a workspace is loaded.
void set_missing_character(uint8_t code);
uint8_t missing_character();

// APL text as UTF-8.
std::string apl_to_utf8(const uint8_t* text, size_t length);

// UTF-8 text as APL characters, one per character of the text.  Characters
// beyond U+FFFF and each malformed byte sequence give the missing character.
std::vector<uint8_t> utf8_to_apl(std::string_view text);
