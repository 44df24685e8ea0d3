// What the engine's handlers of the text forms and the string search share:
// a host array image taken into the workspace as the new result, and the
// status of a text-form routine raised as an interpreter error.
#pragma once

#include <cstdint>
#include <vector>

#include "common/textforms/array_image.h"
#include "common/textforms/form_status.h"
#include "engine/runtime/workspace.h"

// The array block at workspace offset `b` as an image (valid until the next
// allocation or compaction).
inline textforms::ArrayImage image_of_block(uint64_t b, Workspace* ws) { return textforms::ArrayImage(ws_ptr(ws, b)); }

// Pushes a copy of the image as a new temporary array: WS FULL when it does
// not fit.
void push_array_image(const std::vector<uint8_t>& image, Workspace* ws);
// The same for the image of `bytes` bytes at `image` (its block header's
// size word, for an image in the engine's layout).
void push_array_image(const uint8_t* image, uint64_t bytes, Workspace* ws);

// Raises the status's error: INTERRUPT acted on as the interpreter acts on
// an interrupt (a pending count included), a standard
// error without a message with its own event type, any other with its
// message (8-bit host text) printed before the error.
[[noreturn]] void raise_form_status(const textforms::FormStatus& status, Workspace* ws);

// Raises WS FULL when fewer than `bytes` are free between the heap top and
// the operand stack once the holes are closed; they are closed only when
// the room above the heap top as it stands is short of that.
void require_free_workspace(uint64_t bytes, Workspace* ws);

// The free workspace a compaction would leave, in bytes: the room above
// the heap top and the holes, which stay until the result's allocation
// needs their room.  Objects nothing refers to are collected first.
uint64_t free_workspace(Workspace* ws);
