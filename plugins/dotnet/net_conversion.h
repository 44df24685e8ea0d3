// Values between interpreter arrays (64-bit wsobj records) and managed
// objects, and managed exceptions as message texts.
//
// Managed to array: null, DBNull, a NaN and every object without an array
// form become object-reference scalars (handle 0 for null and DBNull, a new
// strong handle otherwise); strings become character vectors; enumeration
// values, Booleans, characters and the numbers up to 32 bits become scalars
// of their kind (Int64, UInt64, Single, Double and Decimal become floats);
// arrays with zero lower bounds keep their rank, shape and row-major order,
// nested when their elements have no simple array form or a float is NaN.
//
// Array to managed: scalars become boxed Int32 (Int64 when the integer does
// not fit), Double, one-character strings or the handle's target; character
// vectors strings; other vectors arrays of ValueType (numbers) or Object
// (references, nested items); ranks 2 and 3 multi-dimensional arrays of
// boxed elements; anything else null.
#pragma once

#include <mono/metadata/object.h>

#include <cstdint>

#include "common/plugin_abi.h"

// Writes `value` as one record at `result_area` within `ws_free` less the
// 256 bytes every conversion keeps back; return_flags bit 0 asks for a
// reference whatever the value.  0, or 4 when it does not fit.  Throws
// ManagedFailure when a managed helper fails.
int net_to_apl_array(MonoObject* value, uint8_t* result_area, int64_t ws_free, const _ExportedProcs* procs,
                     int return_flags);

// The managed value of an argument record.
MonoObject* apl_array_to_net(const uint8_t* arg, const _ExportedProcs* procs);

// An object-reference scalar with this handle (0 for none).
void write_object_scalar(uint8_t* result_area, void* handle);

// Copies the exception's Message into `errmsg` (at most 255 UTF-16 units,
// line feeds left out, the others through `unicode_to_apl_char`) and makes
// the exception the bridge's last one.
void report_net_error(MonoObject* bridge, MonoObject* exception, const _ExportedProcs* procs, char* errmsg);

// The Message text as `report_net_error` copies it, without recording it.
void net_message_text(MonoObject* exception, const _ExportedProcs* procs, char* dest);
