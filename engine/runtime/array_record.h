// The conversions between an engine array block and its array record, the
// self-contained form in which arrays cross the link and are stored in
// component files and overlays.
//
// Both conversions work on bytes wherever they lie (a workspace block, a
// message buffer, a copy) and report by result code only; they never raise
// an interpreter error.  On failure the destination may be partly written.
//
// Invariants:
// - Nothing is written past `room` bytes of the destination.
// - A record is converted only after check_array_record has passed it, so
//   a damaged or hostile record can only give ERR_DATA_DAMAGED.
#pragma once

#include <cstdint>

// Writes the record of the array block at `block` into `room` bytes at
// `destination` (null: over the block itself, which then lies in `room`
// bytes).  0; ERR_WS_FULL when it does not fit; ERR_NONCE for an element
// type records do not carry; ERR_SYSTEM_LIMIT for a shape, element count or
// total over 2,147,483,647 or a nesting too deep; ERR_DATA_DAMAGED for a
// block whose elements do not lie inside it.
int array_to_record(uint8_t* block, uint8_t* destination, uint64_t room);

// Writes the array block of the record at `record`, which lies within
// `record_bytes`, into `room` bytes at `destination` (null: over the record
// itself, which then lies in `room` bytes).  The block's size word is that
// of a block inside a nested array: the bytes from its start to the end of
// its data or last element.  0; ERR_WS_FULL when it does not fit; ERR_NONCE
// for an element type the engine does not take from records;
// ERR_DATA_DAMAGED for a record that does not hold together.
int record_to_array(uint8_t* record, uint64_t record_bytes, uint8_t* destination, uint64_t room);
