// The task data kept in the header area just below the workspace base, and
// the allocation of a task's workspace memory.
//
// The interpreter reads and writes the task data only through these fields.
// The workspace base is 64-byte aligned; the header area lies immediately
// below it, so the header of a workspace is found from the workspace alone.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// File-extension tags of the task (the default kind of workspace file).
inline constexpr uint32_t EXTENSION_WORKSPACE = 0x737761;  // "aws"
inline constexpr uint32_t EXTENSION_DUMP = 0x706d64;       // "dmp"

// Size classes of the heap's lists of freed blocks (see heap.h).
inline constexpr unsigned FREED_SIZE_CLASSES = 64;
// Sizes of large blocks asked for lately that the heap keeps (see heap.cpp).
inline constexpr unsigned HEAP_LARGE_REQUESTS_KEPT = 4;

inline constexpr unsigned DROPPED_OBJECTS_KEPT = 4;
inline constexpr uint8_t DROPPED_MANY = 0xFF;

struct TaskArea {
    uint32_t extension_tag;          // workspace or dump extension
    uint16_t pending_interrupts;     // interrupts counted, not yet acted on
    uint16_t interrupt_enable;       // the interrupt-enable word
    uint16_t newline_suppression;    // cleared when an interrupt is acted on
    uint16_t prompt_word;            // 0 none, 1 editor prompt, 2 session prompt showing
    uint16_t interpreter_state_word; // 2 while the loop prompts for a line
    uint16_t token_poll_countdown = 1;  // tokens read before the executor next polls
    // Non-zero: a function line fixed from text keeps its typed text after
    // its tokens, and the function is listed from that text (the front
    // end's retain-white-space setting).
    uint8_t keep_source_text;
    uint8_t editor_request[100];     // the editor request's buffer
    uint64_t memory_end;             // end of workspace memory, copied into stack_base
    uint64_t workspace_size;         // bytes of workspace memory from its base
    void* class_name_tree;           // root of the task's class-name tree
    // The newest of the object numbers the object model keeps in hand
    // across allocations (see ObjectNumberHold), each linking to the one
    // before; null when none is held.
    struct ObjectNumberHold* held_object_numbers;
    uint32_t dump_count;             // dumps written by system errors
    // The heap's lists of freed blocks waiting for reuse, one per block
    // size (0 heads an empty one); kept out of the image, since they
    // describe this session's holes only.
    uint64_t freed_lists[FREED_SIZE_CLASSES];
    // The list of freed large blocks, of any size (0 when empty).
    uint64_t large_freed_list;
    // How far the heap top came down the last time it did by a compaction
    // or by a large block freed at the top.
    uint64_t heap_last_drop;
    // The last sizes of large blocks asked for where their place does not
    // matter (0: none), the one to replace next, and the count of moments
    // between lines that the heap has seen: which large holes wait for
    // reuse.
    uint64_t heap_large_requests[HEAP_LARGE_REQUESTS_KEPT];
    uint64_t heap_next_large_request;
    uint64_t heap_lines_seen;
    // Bytes of the holes kept as growth room behind arrays (see heap.h),
    // counted in `freed_bytes` too; like the lists, meaningful only while
    // `freed_bytes` is not 0.
    uint64_t heap_room_bytes;
    // The objects named by the arrays freed since the last statement ended
    // (note_dropped_references), DROPPED_MANY when there were more than the
    // list holds: they may have lost their last reference, and are looked
    // at when the statement ends.
    uint64_t dropped_objects[DROPPED_OBJECTS_KEPT];
    uint8_t dropped_object_count;
};

// Allocates zeroed workspace memory of `size` bytes (rounded down to a
// multiple of 16) with its task area; returns the workspace base, or null
// when the memory cannot be had.  The record is not laid out here.
Workspace* allocate_workspace_image(uint64_t size);
void free_workspace_image(Workspace* ws);
// Prints "KOVA Error: Out of memory: " and `what` as a line on the console
// (standard error), outside the session.
void report_out_of_memory(const char* what);
inline constexpr const char* WORKSPACE_MEMORY = "Could not allocate memory for the workspace";
// Lets the whole huge pages within the `bytes` at `memory` be backed by
// huge pages; only a hint, where the system has none the pages stay small.
void allow_huge_pages(const void* memory, uint64_t bytes);

// Lets the first `bytes` of workspace memory about to be filled at once
// (an image read from a file) be backed by huge pages too, when they are
// more than the margin that keeps small sessions small: they are touched
// anyway, and a huge page is faulted in and given back at a fraction of
// the cost of its small pages.
void allow_huge_pages_for_image(Workspace* ws, uint64_t bytes);

// Gives the whole pages between the offsets `from` and `to` back to the
// system; they read as zeros when next touched.  For memory that holds
// nothing live (above the heap top).
void release_workspace_pages(Workspace* ws, uint64_t from, uint64_t to);

inline TaskArea& task_area(Workspace* ws) {
    return *reinterpret_cast<TaskArea*>(reinterpret_cast<uint8_t*>(ws) - sizeof(TaskArea));
}
inline const TaskArea& task_area(const Workspace* ws) {
    return *reinterpret_cast<const TaskArea*>(reinterpret_cast<const uint8_t*>(ws) - sizeof(TaskArea));
}
