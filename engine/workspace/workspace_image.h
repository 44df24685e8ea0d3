// Checking and settling a 64-bit workspace image read from a file into
// memory of its own, before it may become the active workspace.
//
// Nothing in an image is trusted: every offset, size, chain and owner
// reference is checked against the image's bounds, blocks must chain
// exactly up to the heap top, every live block's owner must lie in the
// image and name the block, every chain of owners must end at the record,
// the symbol table or the operand stack (so a cycle is refused), and the
// state-indicator chain must run strictly upwards to the stack's end word.
// Fields that only make sense in the process that wrote the image
// (addresses, the session-output capture, scratch positions, the result
// register) are cleared, never followed.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Why an image is refused, or null when it is sound.
using ImageFault = const char*;

// The stack end the image needs in memory: the saved stack base when the
// operand stack holds more than its end word (it stays at its offsets),
// else 0 (it may go to the end of any memory).  Reads only the record,
// which must lie within `file_length`.
uint64_t image_stack_end_needed(const Workspace* image, uint64_t file_length);

// Settles an image of `file_length` bytes read at the base of `ws`, whose
// memory is `memory_size` bytes: checks the record, puts the operand-stack
// area (which follows the heap in the file) at its place, checks every
// structure and clears the writer's transient fields.  On a fault the
// memory holds garbage and must be thrown away.
ImageFault settle_workspace_image(Workspace* ws, uint64_t file_length, uint64_t memory_size);

// Checks an array block of `size` bytes at `blk` (read from outside, such
// as a component file): its header, shape and data lie inside the block,
// and the items of a nested array are arrays further on in the same block.
ImageFault check_array_block(Workspace* ws, uint64_t blk, uint64_t size);
