// The error functions through which APL code signals its own errors (⎕ES,
// ⎕ERS), sets its error branch (⎕ERX) and reads the last error (⎕EM, ⎕ERM,
// ⎕ET, ⎕LER), and the fixed table that pairs event types with error
// numbers.  ⎕EA and ⎕EC are execute_functions.h's.
//
// Invariants:
// - Every argument is checked before anything is recorded, so a rejected
//   call leaves the error fields as they were.
// - An error signalled for APL code from a defined function's line is
//   reported in that function's caller (the function is left first),
//   unless a :Try of the function takes it.
// - The error fields keep the last error until the next one, a clear by
//   ⎕ES 0 0 or ⎕ERS 0, or a workspace clear.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Codes of the handlers in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_LER = 3355;
inline constexpr uint16_t CODE_QUAD_ERM = 3361;
inline constexpr uint16_t CODE_QUAD_ET = 3362;
inline constexpr uint16_t CODE_QUAD_EM = 3364;
inline constexpr uint16_t CODE_QUAD_ERX = 3396;
inline constexpr uint16_t CODE_QUAD_ERS_MONADIC = 4635;
inline constexpr uint16_t CODE_QUAD_ERS_DYADIC = 4636;
inline constexpr uint16_t CODE_QUAD_ES_MONADIC = 4637;
inline constexpr uint16_t CODE_QUAD_ES_DYADIC = 4638;

// The ErrorCode of an error number: ERR_NO_STANDARD_MESSAGE for 0 or less,
// ERR_UNKNOWN for a number no error has.
uint32_t error_code_of_number(int32_t error_number);

// The event type of an error number (the first entry of the event table
// after the empty one that holds it), or false.
bool event_type_of_number(int32_t error_number, uint16_t& event_class, uint16_t& event_subclass);

// Raises error `error_number` on behalf of APL code, with `message`
// (`message_length` APL characters) in place of the standard message when
// it is not null.  The event type must be set.
[[noreturn]] void signal_user_error(int32_t error_number, uint32_t message_length, const uint8_t* message,
                                    Workspace* ws);

// ⎕ES R, L ⎕ES R, ⎕ERS R, L ⎕ERS R.
int quad_es_monadic(Workspace* ws);
int quad_es_dyadic(Workspace* ws);
int quad_ers_monadic(Workspace* ws);
int quad_ers_dyadic(Workspace* ws);
// ⎕ERX R: sets the error-branch line of the running function; the previous
// one is the result.
int quad_erx(Workspace* ws);
// Niladic readers: the report as a matrix (⎕EM) or a vector (⎕ERM), the
// event type (⎕ET), the error number and line (⎕LER).
int quad_em(Workspace* ws);
int quad_erm(Workspace* ws);
int quad_et(Workspace* ws);
int quad_ler(Workspace* ws);
