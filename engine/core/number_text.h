// Number text: the one digit generator through which every number that the
// interpreter shows as APL text is written (session display, ⍕, ⎕FMT,
// function listings, the transfer form), and the workspace text buffer it
// writes into.
//
// Invariants:
// - Text is written in APL character codes: digits 48-57, the point 46, the
//   high minus 64 for a negative number, the exponent letter E 101.
// - A number is shown with p significant digits, rounded: digits past the
//   p-th that make more than one half of a unit in the p-th place round up;
//   exactly one half or less is dropped.  Without the exponent-form request,
//   trailing zeros of a fraction are never written and the point never ends
//   a number.
// - The digits are those of the exact value of the double, so the text does
//   not depend on any intermediate rounding.
// - Infinities and NaNs are shown as the largest finite double of their
//   sign; both zeros are shown as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/apl_chars.h"
#include "engine/runtime/workspace.h"

// How a number is written.
enum NumberForm : uint8_t {
    NUMBER_FORM_CHOOSE = 0,    // whole numbers in full, else fixed or exponent form as the value needs
    NUMBER_FORM_EXPONENT = 1,  // always exponent form, all p digits written
};

// Most significant digits a number is ever shown with (and the ⎕PP ceiling).
inline constexpr int MAX_PRINT_PRECISION = 15;

// Most significant digits any double needs to read back as itself.
inline constexpr int ROUND_TRIP_PRECISION = 17;

// Room that format_double and format_integer may write into.
inline constexpr size_t NUMBER_TEXT_MAX = 32;

// Writes x with `precision` significant digits (1 to 15) at `out`, which has
// room for NUMBER_TEXT_MAX characters; returns the number of characters.
// When `exponent` is given it receives the decimal exponent written in
// exponent form, or 0 when the fixed form (or a whole number, or 0) was
// written.
//
// Form chosen (NUMBER_FORM_CHOOSE): a value that counts as a non-zero whole
// number below 2^53 in magnitude is written whole whatever the precision
// (1E15 as 1000000000000000); otherwise, with the value 0.d1d2…dp × 10^q
// after rounding, exponent form when q < −3 or q > p, else fixed form.
size_t format_double(double x, int precision, NumberForm form, uint8_t* out, int* exponent = nullptr);

// Writes x at `out` (room for NUMBER_TEXT_MAX) with the fewest significant
// digits, at most ROUND_TRIP_PRECISION, that read back as exactly x, in the
// form format_double chooses; returns the number of characters.  Both
// zeros are written 0, infinities and NaNs as the largest finite double of
// their sign.  The transfer form writes its numbers so.
size_t format_double_round_trip(double x, uint8_t* out);

// The p significant digits (1 to 15) of a finite, non-zero x after the
// rounding above, as digit values 0-9 at `digits`, and their position q:
// |x| = 0.d1d2…dp × 10^q.
void significant_digits(double x, int precision, uint8_t* digits, int& position);

// Writes the decimal digits of v at `out` (room for NUMBER_TEXT_MAX),
// preceded by the high minus when v is negative; returns the count.
size_t format_integer(int64_t v, uint8_t* out);

// The text buffer: the workspace's name buffer holds a u16 character count
// at its start and the characters from its fifth byte.  Each conversion
// empties it first and leaves one blank after the counted characters.
inline uint16_t& text_buffer_length(Workspace* ws) { return ws_ref<uint16_t>(ws, TEXT_BUFFER_LENGTH_POS); }
inline uint8_t* text_buffer_chars(Workspace* ws) { return ws_ptr(ws, TEXT_BUFFER_CHARS_POS); }

// Significant digits of displayed numbers: ⎕PP, or 15 while the state flags'
// transient bit asks for full precision (listings, the transfer form, some
// ⎕FMT conversions and the array text forms set it).
int display_precision(Workspace* ws);

// Writes x into the text buffer with display_precision digits; returns the
// decimal exponent when exponent form was written, else 0.
int double_to_text(double x, NumberForm form, Workspace* ws);

// Writes v into the text buffer and copies its characters to workspace
// position `destination`; returns the position after them.
uint64_t append_formatted_number(int64_t v, uint64_t destination, Workspace* ws);
