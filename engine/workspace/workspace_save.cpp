// Saving the active workspace.
#include "engine/workspace/workspace_save.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "common/crc32c.h"
#include "engine/core/session_output.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/workspace_image.h"

namespace {

constexpr const char* NOT_SAVED_THIS_WS_IS = "NOT SAVED, THIS WS IS ";
constexpr const char* NOT_SAVED_WS_LOCKED = "NOT SAVED, WS LOCKED";
constexpr const char* NOT_WITH_OPEN_CLASS = "NOT WITH OPEN CLASS DEFINITION";
constexpr const char* NOT_SAVED_DAMAGED = "NOT SAVED, WS DAMAGED: ";
// The workspace CONTINUE saves, in library 0.
constexpr const char* CONTINUE_NAME = "CONTINUE";

void refuse_other_workspace(Workspace* ws) {
    end_line_if_started(ws);
    print_utf8(NOT_SAVED_THIS_WS_IS, ws);
    print_identification(ws);
    print_newline(ws);
}

// Stamps and writes the image and prints the confirmation.
int save_workspace_file(bool name_shown, uint16_t flags, const FilePlace& place, Workspace* ws) {
    if (ws_load<uint64_t>(ws, OPEN_CLASS_POS) != 0) {
        print_message_line(NOT_WITH_OPEN_CLASS, ws);
        return COMMAND_REJECTED;
    }
    stamp_workspace_image(ws);
    close_all_spare_item_room(ws);
    compact_heap_fully(ws);
    compact_heap_now(ws);
    // A workspace its own loader would refuse stays unsaved: the old file
    // is worth more than an image that cannot be loaded.
    if (ImageFault fault = check_workspace_before_save(ws)) {
        print_message_line((std::string(NOT_SAVED_DAMAGED) + fault).c_str(), ws);
        return COMMAND_REJECTED;
    }
    if (write_workspace_image(place, ws) != FILE_OK) {
        report_file_error(ws);
        return COMMAND_REJECTED;
    }
    if (!(flags & CMDF_SILENT)) {
        end_line_if_started(ws);
        print_time_stamp(ws);
        if (!name_shown) {
            print_blank(ws);
            print_identification(ws);
        }
        print_newline(ws);
    }
    return COMMAND_DONE;
}

// Probes the target with the lock marker protocol and saves unless another
// lock guards it.
int save_with_lock_check(bool name_shown, uint16_t flags, const uint8_t lock[8], Workspace* ws) {
    FilePlace place = command_file_place(ws);
    int probe = 0;
    if (!probe_with_marker(place, lock, probe, ws)) return COMMAND_REJECTED;
    if (probe == PROBE_LOCKED) {
        print_message_line(NOT_SAVED_WS_LOCKED, ws);
        return COMMAND_REJECTED;
    }
    return save_workspace_file(name_shown, flags, place, ws);
}

bool is_path_name(const uint8_t* name, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (name[i] == APL_COLON || name[i] == APL_SLASH || name[i] == APL_BACKSLASH) return true;
    return false;
}

}  // namespace

void stamp_workspace_image(Workspace* ws) {
    stamp_current_time(ws);
    ws_store<uint64_t>(ws, WORKSPACE_SIZE_POS, task_area(ws).memory_end);
    ws_store<uint16_t>(ws, IMAGE_VERSION_POS, IMAGE_VERSION);
    ws_store<uint16_t>(ws, IMAGE_MARK_POS, IMAGE_BYTE_ORDER_MARK);
    uint8_t letter = ws->object_table != 0 ? LETTERS_64_OBJECTS : LETTERS_64_PLAIN;
    ws_store<uint8_t>(ws, IMAGE_LETTERS_POS, letter);
    ws_store<uint8_t>(ws, IMAGE_LETTERS_POS + 1, letter);
}

int write_workspace_image(const FilePlace& place, Workspace* ws) {
    // The stack area follows the heap in the file, then the check of both;
    // each is written from its place, so the workspace is never touched by
    // the write.  The check is computed piece by piece just before each
    // piece is written, while the write finds it in the processor's cache,
    // and is complete when its own turn comes.
    const uint8_t* stack = ws_ptr(ws, ws->stack_top);
    uint64_t stack_bytes = ws->stack_base - ws->stack_top;
    ImageCheck check{IMAGE_CHECK_MARK, 0, ws->heap_top + stack_bytes};
    const auto* check_bytes = reinterpret_cast<const uint8_t*>(&check);
    return write_whole_file(place, {{ws_base(ws), ws->heap_top}, {stack, stack_bytes}, {check_bytes, sizeof check}},
                            [&](const uint8_t* data, uint64_t length) {
                                if (data != check_bytes) check.crc = crc32c(check.crc, data, length);
                            });
}

int cmd_save(const CommandCall& call, Workspace* ws) {
    const uint8_t* id = ws_ptr(ws, FULL_ID_POS);
    unsigned n = id[0];
    std::memcpy(command_name(ws), id + 1, n);
    command_name(ws)[n] = APL_BLANK;
    command_name_length(ws) = uint8_t(n);
    uint16_t flags = call.flags;
    if (is_path_name(id + 1, n)) flags |= CMDF_PATH;
    command_flags(ws) = flags;
    command_library(ws) = ws_load<int64_t>(ws, ID_LIBRARY_POS);
    if (is_clear_identification(ws)) {
        refuse_other_workspace(ws);
        return COMMAND_REJECTED;
    }
    uint8_t* lock = ws_ptr(ws, IMAGE_LOCK_POS);
    lock[7] |= LOCK_MARKER_BIT;
    std::memcpy(command_lock(ws), lock, COMMAND_LOCK_BYTES);
    return save_with_lock_check(false, flags, lock, ws);
}

int cmd_save_as(const CommandCall& call, Workspace* ws) {
    const uint8_t* id = ws_ptr(ws, FULL_ID_POS);
    unsigned n = command_name_length(ws);
    bool same = n == id[0] && std::memcmp(command_name(ws), id + 1, n) == 0 &&
                command_library(ws) == ws_load<int64_t>(ws, ID_LIBRARY_POS);
    if (same) {
        set_workspace_identification(call.flags, ws);
        return save_with_lock_check(true, call.flags, command_lock(ws), ws);
    }
    FilePlace place = command_file_place(ws);
    int probe = 0;
    if (!probe_with_marker(place, command_lock(ws), probe, ws)) return COMMAND_REJECTED;
    if (probe == PROBE_MATCHES) {
        refuse_other_workspace(ws);
        return COMMAND_REJECTED;
    }
    if (probe == PROBE_LOCKED) {
        print_message_line(NOT_SAVED_WS_LOCKED, ws);
        return COMMAND_REJECTED;
    }
    set_workspace_identification(call.flags, ws);
    return save_workspace_file(true, call.flags, place, ws);
}

int cmd_continue(const CommandCall& call, Workspace* ws) {
    std::vector<uint8_t> name = utf8_to_apl(CONTINUE_NAME);
    uint8_t n = uint8_t(name.size());
    int64_t old_library = ws_load<int64_t>(ws, ID_LIBRARY_POS);
    uint8_t* full = ws_ptr(ws, FULL_ID_POS);
    std::vector<uint8_t> old_full(full, full + 1 + full[0]);
    ws_store<int64_t>(ws, ID_LIBRARY_POS, 0);
    full[0] = n;
    std::memcpy(full + 1, name.data(), n);
    std::memcpy(command_name(ws), name.data(), n);
    command_name(ws)[n] = APL_BLANK;
    command_name_length(ws) = n;
    command_library(ws) = 0;
    command_flags(ws) = call.flags;
    // The task ends only when the workspace is safely saved; a save that
    // failed has said why, and the session goes on as it was.
    if (save_workspace_file(false, call.flags, command_file_place(ws), ws) != COMMAND_DONE) {
        ws_store<int64_t>(ws, ID_LIBRARY_POS, old_library);
        std::memcpy(ws_ptr(ws, FULL_ID_POS), old_full.data(), old_full.size());
        return COMMAND_REJECTED;
    }
    end_task_and_shut_down(call, ws);
}
