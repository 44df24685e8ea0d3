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

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/runtime/workspace.h"

// Why an image is refused, or null when it is sound.
using ImageFault = const char*;

// The check a save writes after the image: a mark, the CRC-32C of every
// byte before it and the count of those bytes.  A file that ends in
// anything else is an image without a check (written before there was
// one), which loads as it always did.
struct ImageCheck {
    uint32_t mark;
    uint32_t crc;
    uint64_t length;
};
static_assert(sizeof(ImageCheck) == 16);
inline constexpr uint32_t IMAGE_CHECK_MARK = 0x4B435243;  // "CRCK" read as bytes

// The check of a file computed while the file is read, piece by piece as
// each arrives and is still in the processor's cache, rather than in a
// pass of its own over the whole image afterwards: the CRC-32C of the
// file's first `covered` bytes, of the bytes a check at its end covers.
struct ImageCheckSoFar {
    uint64_t covered = 0;
    uint32_t crc = 0;
};
// Continues the check of a file of `file_length` bytes at `file` over the
// bytes read so far, its first `filled`.
void continue_image_check(ImageCheckSoFar& so_far, const uint8_t* file, uint64_t file_length, uint64_t filled);

// The check of a file while it is read, either on the reader's thread as
// each piece arrives or, for a file of at least CHECK_BEHIND_BYTES when
// the process may run on more than one processor, on a helper thread that
// follows the read a piece behind while the reader reads the next.  The
// helper starts at the first piece reported, so a read that reports none
// (the front end's file, a packaged image) starts no thread, and a read
// that reports pieces does nothing else between them.  The record's end
// (end_image_check, or its destruction on any other road) waits for the
// helper, so the bytes are never freed under it.
inline constexpr uint64_t CHECK_BEHIND_BYTES = uint64_t(32) << 20;
struct ImageCheckRun {
    ImageCheckRun(const uint8_t* file, uint64_t file_length) : file(file), file_length(file_length) {}
    ImageCheckRun(const ImageCheckRun&) = delete;
    ImageCheckRun& operator=(const ImageCheckRun&) = delete;
    ~ImageCheckRun();

    const uint8_t* file;
    uint64_t file_length;
    // The reader's check, or the helper's once it has ended.
    ImageCheckSoFar so_far;
    // Shared with the helper under `lock`: how much of the file the read
    // has filled, and whether it has ended.
    std::mutex lock;
    std::condition_variable arrived;
    uint64_t filled = 0;
    bool ended = false;
    std::thread helper;
};
// The read has filled the first `filled` bytes of the file.
void advance_image_check(ImageCheckRun& run, uint64_t filled);
// The read has ended: the check of the bytes reported so far.
ImageCheckSoFar end_image_check(ImageCheckRun& run);
// Takes the check off a file of `length` bytes at `file`, continuing
// `so_far` over the bytes it has not covered: `length` becomes the
// image's; a fault when the bytes do not match their check.
ImageFault take_image_check(const uint8_t* file, uint64_t& length, ImageCheckSoFar so_far = {});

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

// Checks the active workspace as the loader will check its image, so that
// a save never writes a file its own loader refuses.  Reads only.
ImageFault check_workspace_before_save(Workspace* ws);

// Checks an array block of `size` bytes at `blk` (read from outside, such
// as a component file): its header, shape and data lie inside the block,
// and the items of a nested array are arrays further on in the same block.
ImageFault check_array_block(Workspace* ws, uint64_t blk, uint64_t size);
