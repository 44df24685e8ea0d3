// Results and errors of the text-form and string-search handlers.
#include "engine/sysfns/form_results.h"

#include <cstring>

#include "common/char_tables.h"
#include "engine/core/interrupts.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_area.h"

void push_array_image(const std::vector<uint8_t>& image, Workspace* ws) {
    push_array_image(image.data(), image.size(), ws);
}

// The new block has its own header, so only the bytes after the header are copied. `bytes` must be
// at least BLOCK_HEADER_BYTES: the subtraction is unsigned and would wrap.
void push_array_image(const uint8_t* image, uint64_t bytes, Workspace* ws) {
    uint64_t slot = push_new_block_item(bytes - BLOCK_HEADER_BYTES, ws);
    uint64_t b = ws_u64(ws, slot);
    std::memcpy(ws_ptr(ws, b) + BLOCK_HEADER_BYTES, image + BLOCK_HEADER_BYTES, bytes - BLOCK_HEADER_BYTES);
    StackItem& it = top_item(ws);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    it.subtag = 0;
}

void raise_form_status(const textforms::FormStatus& status, Workspace* ws) {
    using namespace textforms;
    // Both fields are cleared before the raise because control does not come back from it.
    if (status.code == FORM_INTERRUPT) {
        TaskArea& area = task_area(ws);
        area.newline_suppression = 0;
        area.pending_interrupts = 0;
        raise_interrupt(ws);
    }
    if (status.message.empty()) {
        // The cases need no break, as each call leaves by raising its error.
        switch (status.code) {
            case FORM_WS_FULL: ws_full_error(ws);
            case FORM_DOMAIN: domain_error(ws);
            case FORM_RANK: rank_error(ws);
            case FORM_LENGTH: length_error(ws);
            case FORM_NONCE: nonce_error(ws);
            default: raise_with_event(status.code, EVENT_RAISED_BY_CODE, ws);
        }
    }
    // The conversion to APL characters is one for one, so `apl` has the message's length; only the
    // UTF-8 text may be longer.
    std::vector<uint8_t> apl(status.message.size());
    for (size_t i = 0; i < apl.size(); ++i) apl[i] = AnsiToApl(uint8_t(status.message[i]));
    raise_error_with_detail(status.code, apl_to_utf8(apl.data(), apl.size()).c_str(), ws);
}

void require_free_workspace(uint64_t bytes, Workspace* ws) {
    compact_heap_unless_room(bytes, ws);
    // The stack lies above the heap, so the room is the gap between their tops. With heap_top 1000
    // and `bytes` 500, a stack_top of 1500 passes and 1499 raises WS FULL.
    if (ws->stack_top < ws->heap_top + bytes) ws_full_error(ws);
}

uint64_t free_workspace(Workspace* ws) {
    compact_heap_unless_room(0, ws);
    // Holes count as free: heap_top 1000, freed_bytes 200 and stack_top 1500 give 1500 - 800 =
    // 700.
    uint64_t compacted_top = ws->heap_top - ws->freed_bytes;
    return ws->stack_top > compacted_top ? ws->stack_top - compacted_top : 0;
}
