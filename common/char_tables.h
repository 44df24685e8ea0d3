// The APL character code and its conversions to and from Unicode and to and
// from host text.
//
// All text inside the system is one byte per character in the APL character
// code.  This unit owns the table that gives each code its Unicode code point,
// the reverse look-up, the UTF-8 forms of APL text, and the three pairs of
// tables between the APL code and host text (the single-byte code of the APL
// screen fonts, called ANSI), of which the preference `charset` selects one.
//
// Invariants:
// - `AplToUnicodeTable` is constant; an entry of 0 means the code has no
//   character of its own and is shown as a blank.
// - A code point that has no APL character converts to the current missing
//   character (⎕MC), never to an arbitrary code.
// - Where several codes share a code point, the code point converts back to
//   the lowest of them.
// - The selected ANSI pair is chosen (and at most once patched) at start-up,
//   before a second thread exists; afterwards it is only read.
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

// The APL character of a code point (its own or a look-alike's) into
// `code`; false when it has none.
bool unicode_apl_code(uint32_t code_point, uint8_t& code);

// The first character of a UTF-8 line that has no APL character: its code
// point, UTF8_MALFORMED for a malformed sequence; false when every
// character has one.  A typed line holding such a character is refused
// whole, since any stand-in would be read as some other character.
bool first_character_without_apl(std::string_view text, uint32_t& code_point);

// The message that refuses such a line, naming the character.
std::string unrepresentable_line_message(uint32_t code_point);

// The character that stands for code points without an APL character; set
// from ⎕MC whenever that variable changes or a workspace is loaded.
void set_missing_character(uint8_t code);
uint8_t missing_character();

// Appends the UTF-8 form of one code point of the basic plane.
void append_utf8(std::string& out, uint16_t code_point);

// A code point no character can have; stands for a malformed sequence.
constexpr uint32_t UTF8_MALFORMED = 0xFFFFFFFF;

// Decodes the character at `pos`, advancing `pos` past it.  A malformed
// sequence gives UTF8_MALFORMED and is consumed only up to the first byte
// that breaks it, so that byte is read afresh as the start of what follows.
uint32_t decode_utf8(std::string_view text, size_t& pos);

// APL text as UTF-8.
std::string apl_to_utf8(const uint8_t* text, size_t length);

// UTF-8 text as APL characters, one per character of the text.  Characters
// beyond U+FFFF and each malformed byte sequence give the missing character.
std::vector<uint8_t> utf8_to_apl(std::string_view text);

// The three pairs of host-text tables, selected by the first letter of the
// preference `charset`: "w" (or an empty `charset`), "m", "a" or "l".
enum class CharacterSet : uint8_t { W, M, L };

// The set a `charset` preference names; false for an unknown first letter.
bool character_set_from_name(std::string_view charset, CharacterSet& out);

// Makes a pair the one in force (set w until this is called).
void select_character_set(CharacterSet set);

// The selected pair: host code of each APL code, and APL code of each host
// code.  The pairs are not exact inverses: codes without a character go to a
// blank or 0.
extern const uint8_t* AplToAnsiTable;
extern const uint8_t* AnsiToAplTable;

// The pair of the Windows set (w), whatever pair is selected: the fixed
// tables handed to plug-ins.
const uint8_t* windows_apl_to_ansi_table();
const uint8_t* windows_ansi_to_apl_table();

inline uint8_t AplToAnsi(uint8_t code) { return AplToAnsiTable[code]; }
inline uint8_t AnsiToApl(uint8_t code) { return AnsiToAplTable[code]; }

// The APL code of a character taken from a control that showed APL text in
// the APL font: the font byte behind a code point seen through
// Windows-1252 goes through AnsiToApl; any other code point through
// unicode_to_apl.
uint8_t AnsiUnicodeToApl(uint16_t code_point);

// Moves the symbols that a Unicode APL font shows at other positions, in the
// selected pair.  Run once at start-up, when the text font is a Unicode
// font (the front end), or when the front end's platform is "WINDOWS" (the
// engine).
void ApplyUnicodeFontPatch();

// APL text as host text through the selected pair, and back.  Host text is
// what crosses the link as text: session output, names and texts of
// requests.
std::string apl_to_host(const uint8_t* text, size_t length);
std::vector<uint8_t> host_to_apl(std::string_view text);
