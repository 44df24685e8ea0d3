// Loading a saved workspace.
#include "engine/workspace/workspace_load.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/execute.h"
#include "engine/core/immediate.h"
#include "engine/core/interrupts.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_services.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/conversion.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/packaging.h"
#include "engine/workspace/workspace_files.h"
#include "engine/workspace/workspace_image.h"

namespace {

// Printed both when the file is longer than the task's memory and when memory for the image cannot
// be had.
constexpr const char* TOO_LARGE = "IO ERROR: WORKSPACE TOO LARGE";
constexpr const char* DAMAGED = "WS DAMAGED: ";
constexpr const char* SAVED_TEXT = "SAVED  ";
constexpr const char* LATENT_LINE = "⍎⎕LX";
// The start-up action of an image taken while a line ran (a command in
// executed text): the function that executed it resumes at its next line.
constexpr const char* RESUME_LINE = "→⎕CL+1";
constexpr const char* MC_NAME = "⎕MC";
constexpr uint64_t DEFAULT_MISSING = 81;

// The parse results of the command, carried from the old record to the
// loaded one.
struct CommandCopy {
    uint16_t flags;
    int64_t library;
    uint8_t lock[COMMAND_LOCK_BYTES];
    uint8_t name_length;
    // Has one byte more than the longest name, because both copies take name_length + 1 bytes.
    uint8_t name[COMMAND_NAME_LIMIT + 1];
};

// Has to run before replace_active, which frees the record these fields live in; put_command later
// writes them into the loaded one.
CommandCopy keep_command(Workspace* ws) {
    CommandCopy c{};
    c.flags = command_flags(ws);
    c.library = command_library(ws);
    std::memcpy(c.lock, command_lock(ws), COMMAND_LOCK_BYTES);
    c.name_length = command_name_length(ws);
    // The byte after the name goes along; cmd_save and cmd_continue put a blank there. The copy
    // relies on name_length being at most COMMAND_NAME_LIMIT.
    std::memcpy(c.name, command_name(ws), c.name_length + 1u);
    return c;
}

void put_command(const CommandCopy& c, Workspace* ws) {
    command_flags(ws) = c.flags;
    command_library(ws) = c.library;
    std::memcpy(command_lock(ws), c.lock, COMMAND_LOCK_BYTES);
    command_name_length(ws) = c.name_length;
    std::memcpy(command_name(ws), c.name, c.name_length + 1u);
}

// Memory for an image: the task's own size, or more when a saved operand
// stack needs its old offsets.
Workspace* fresh_memory(uint64_t size) { return allocate_workspace_image(size); }

// Moves an image to memory of `size` bytes (the file's bytes only).
Workspace* move_to_larger(Workspace* image, uint64_t length, uint64_t size) {
    Workspace* bigger = fresh_memory(size);
    // On failure the image is untouched and still the caller's to free; on success it is freed
    // here and only the returned pointer may be used.
    if (!bigger) return nullptr;
    std::memcpy(bigger, image, length);
    free_workspace_image(image);
    return bigger;
}

// The loaded workspace takes the old one's place as the task's memory.
Workspace* replace_active(Workspace* fresh, Workspace* old) {
    note_line_chains_changed();
    TaskArea& area = task_area(fresh);
    // The old task area is carried over as a whole except for two fields, memory_end and
    // workspace_size, which describe the block itself and so must stay those of the new one. The
    // copy is taken while the old workspace still exists.
    TaskArea kept = task_area(old);
    kept.memory_end = area.memory_end;
    kept.workspace_size = area.workspace_size;
    area = kept;
    // The lists of freed blocks name holes of the old heap; the new heap's
    // holes wait for the next compaction.
    forget_freed_block_lists(fresh);
    free_workspace_image(old);
    task_services().set_workspace(task_services().task, fresh);
    return fresh;
}

// An image taken while a line ran: the levels of executed text that ran
// the command are left, as an error leaves them, so that the function
// that executed the text is suspended at its line.
void resume_after_load(Workspace* ws) {
    // The unwinding comes first; the immediate flag set after it outlives adopt_task_settings,
    // which does not clear it.
    unwind_executed_text(ws);
    ws->state_flags |= SF_IMMEDIATE;
    ws->step_mode = 0;
}

// What the loading task sets in the loaded record.
void adopt_task_settings(const CommandCopy& command, Workspace* ws) {
    // The size stored in the image is that of the task that saved it, so it is overwritten with
    // the memory this task really has.
    ws_store<uint64_t>(ws, WORKSPACE_SIZE_POS, task_area(ws).memory_end);
    // The print width belongs to the loading task and replaces the saved one, while the prompt
    // replacement and the missing character go the other way, from the image to the session.
    sysvar_entry(ws, SYSVAR_PW).value = uint16_t(task_services().print_width(task_services().task));
    set_prompt_replacement(uint16_t(sysvar_entry(ws, SYSVAR_PR).value));
    SymbolEntry& mc = sysvar_entry(ws, SYSVAR_MC);
    // An image whose ⎕MC entry has no name gets one here, with the default value. The length
    // counts the converted APL codes, not the UTF-8 bytes of MC_NAME. An entry that has a name
    // keeps its saved value.
    if (mc.length == 0) {
        std::vector<uint8_t> name = utf8_to_apl(MC_NAME);
        mc.name = pack_short_name(name.data(), unsigned(name.size()));
        mc.length = uint8_t(name.size());
        mc.name_class = NC_PERMANENT;
        mc.value = DEFAULT_MISSING;
    }
    set_missing_character(uint8_t(mc.value));
    put_command(command, ws);
    // These flags describe execution in the saving session and must not survive the load.
    // SF_DEFINING is left alone because cmd_load tests it afterwards.
    ws->state_flags &= uint16_t(~(SF_EXECUTING | SF_REPORTING | SF_EXECUTING_TEXT | SF_INTERRUPTED));
    set_compaction_threshold(ws);
    ws->integrity_check = 0;
    task_area(ws).extension_tag = EXTENSION_WORKSPACE;
}

}  // namespace

// Each stage that fails frees the image, prints its message through the still active `ws` and
// returns null. The order matters: the bytes are verified first, then converted to the current
// format, then settled for the memory they occupy.
Workspace* read_workspace_image(const FilePlace& place, Workspace* ws) {
    uint64_t length = 0;
    if (workspace_size_of(place, length) != FILE_OK) {
        report_file_error(ws);
        return nullptr;
    }
    uint64_t memory = task_area(ws).memory_end;
    // A file of exactly the memory size still passes. With 64 MB of memory, an 80 MB file is
    // refused before anything is allocated.
    if (length > memory) {
        print_message_line(TOO_LARGE, ws);
        return nullptr;
    }
    Workspace* image = fresh_memory(memory);
    if (!image) {
        print_message_line(TOO_LARGE, ws);
        return nullptr;
    }
    allow_huge_pages_for_image(image, length);
    // The check advances over the bytes as the read reports them filled, instead of making a
    // second pass after it. It is ended before the read's result is examined, so no check is under
    // way when a failed read frees the image.
    ImageCheckRun check_run(ws_base(image), length);
    int read = read_workspace_start(place, ws_base(image), length,
                                    [&](uint64_t filled) { advance_image_check(check_run, filled); });
    ImageCheckSoFar check = end_image_check(check_run);
    if (read != FILE_OK) {
        free_workspace_image(image);
        if (read == FILE_SHORT) print_message_line("IO ERROR: the file ended early", ws);
        else report_file_error(ws);
        return nullptr;
    }

    if (ImageFault fault = take_image_check(ws_base(image), length, check)) {
        free_workspace_image(image);
        print_message_line((std::string(DAMAGED) + fault).c_str(), ws);
        return nullptr;
    }
    // There are three outcomes: refused prints the converter's message as it is, a message without
    // refusal is reported as damage, and neither means success. The length may have changed, so
    // the converted one is used from here on.
    ConversionResult converted = convert_workspace_format(image, length, memory);
    if (converted.refused) {
        free_workspace_image(image);
        print_message_line(converted.message, ws);
        return nullptr;
    }
    if (converted.message) {
        free_workspace_image(image);
        print_message_line((std::string(DAMAGED) + converted.message).c_str(), ws);
        return nullptr;
    }
    length = converted.length;
    if (!converted.laid_out) {
        // A saved operand stack may need to end beyond this task's memory. With 64 MB of memory
        // and a needed end of 80 MB, the image moves to an 80 MB block; a needed end of 64 MB or
        // less stays where it is.
        uint64_t needed = image_stack_end_needed(image, length);
        if (needed > memory) {
            Workspace* bigger = move_to_larger(image, length, needed);
            if (!bigger) {
                free_workspace_image(image);
                print_message_line(TOO_LARGE, ws);
                return nullptr;
            }
            image = bigger;
        }
        // The limit is read from the image's own task area, not from `memory`, since the move
        // above may have enlarged it.
        if (ImageFault fault = settle_workspace_image(image, length, task_area(image).memory_end)) {
            free_workspace_image(image);
            print_message_line((std::string(DAMAGED) + fault).c_str(), ws);
            return nullptr;
        }
    }

    return image;
}

int cmd_load(const CommandCall& call, Workspace* ws) {
    CommandCopy command = keep_command(ws);
    FilePlace place = command_file_place(ws);
    int probe = 0;
    if (!probe_with_marker(place, command_lock(ws), probe, ws)) return COMMAND_REJECTED;
    // Loading needs a file that exists and matches the lock; every answer other than missing is
    // reported as locked.
    if (probe != PROBE_MATCHES) {
        print_message_line(probe == PROBE_MISSING ? WS_NOT_FOUND_TEXT : WS_LOCKED_TEXT, ws);
        return COMMAND_REJECTED;
    }
    Workspace* image = read_workspace_image(place, ws);
    if (!image) return COMMAND_REJECTED;
    // The image is accepted, so from here there is no way back. Shared variables and bridges of
    // the old workspace are closed while its record still exists.
    external_routines.retract_all_shared_variables(ws);
    task_services().free_output_capture(task_services().task);
    external_routines.close_all_bridges(ws);
    external_routines.forget_native_entries();
    ws = replace_active(image, ws);
    // These two calls get the loaded workspace, so they deal with what the image brought along,
    // not with what the old one held.
    external_routines.release_all_external_objects(ws);
    external_routines.release_shared_variable_values(ws);
    // Read before adopt_task_settings, which clears this flag.
    bool line_in_progress = ws->state_flags & SF_EXECUTING_TEXT;
    if (line_in_progress) resume_after_load(ws);
    adopt_task_settings(command, ws);
    set_interrupt_enable(ws->interrupt_setting, ws);
    if (!(call.flags & CMDF_SILENT)) {
        end_line_if_started(ws);
        print_utf8(SAVED_TEXT, ws);
        print_time_stamp(ws);
        print_newline(ws);
    }
    set_workspace_identification(call.flags, ws);

    bool defining = ws->state_flags & SF_DEFINING;
    // The request to skip the latent expression is honoured only when the loaded interrupt setting
    // is nonzero; with a setting of 0 the expression is queued all the same.
    bool skip_latent = (call.flags & CMDF_NO_LATENT) && ws->interrupt_setting != 0;
    uint64_t latent = sysvar_entry(ws, SYSVAR_LX).value;
    // A value of 0 means there is no array, so it is tested before the elements are counted.
    bool latent_empty = latent == 0 || array_element_count(ws, latent) == 0;
    // At most one line is queued. Resuming the interrupted function takes precedence over the
    // latent expression, which is also left out while a definition is open.
    if (line_in_progress) {
        std::vector<uint8_t> line = utf8_to_apl(RESUME_LINE);
        queue_immediate_line(line.data(), line.size());
    } else if (!defining && !skip_latent && !latent_empty) {
        std::vector<uint8_t> line = utf8_to_apl(LATENT_LINE);
        queue_immediate_line(line.data(), line.size());
    }
    // The caller's workspace pointer was freed by replace_active, so control must not return to
    // code that would go on using it.
    throw WorkspaceReplaced{};
}
