// The workspace operations of a task.
#include "engine/server/task_local.h"

#include <string_view>

#include "common/char_tables.h"
#include "engine/core/task_area.h"
#include "engine/sysfns/sysvars.h"
#include "engine/workspace/clear_workspace.h"

namespace {

constexpr uint64_t KILOBYTE = 1024;
// Requested sizes are taken up to here, far beyond any memory, so that
// the tries that follow cannot overflow.
constexpr double LARGEST_REQUEST = 4611686018427387904.0;  // 2^62
constexpr std::u16string_view WORKSPACE_EXTENSION = u".aws";
// A name keeps its extension unless it has at least this many characters.
constexpr size_t SHORTEST_NAME_WITH_EXTENSION = 6;

uint64_t requested_bytes(double bytes) {
    if (!(bytes > 0)) return 0;
    return bytes >= LARGEST_REQUEST ? uint64_t(LARGEST_REQUEST) : uint64_t(bytes);
}

bool is_folder_separator(uint8_t code) {
    uint16_t c = apl_to_unicode(code);
    return c == u'/' || c == u'\\' || c == u':';
}

bool ends_in_workspace_extension(const uint8_t* name, size_t length) {
    if (length < SHORTEST_NAME_WITH_EXTENSION) return false;
    const uint8_t* tail = name + length - WORKSPACE_EXTENSION.size();
    for (size_t i = 0; i < WORKSPACE_EXTENSION.size(); ++i) {
        uint16_t c = apl_to_unicode(tail[i]);
        if (c >= u'A' && c <= u'Z') c = uint16_t(c - u'A' + u'a');
        if (c != WORKSPACE_EXTENSION[i]) return false;
    }
    return true;
}

}  // namespace

WorkspaceMemory obtain_workspace_memory(uint64_t size, uint64_t smallest, WorkspaceAllocator allocate) {
    while (size >= smallest) {
        if (Workspace* memory = allocate(size + WORKSPACE_SLACK)) return {memory, size};
        size = size * 3 / 4 / KILOBYTE * KILOBYTE;
    }
    return {};
}

APLTaskLocal::APLTaskLocal() { kind = TASK_KIND_LOCAL; }

APLTaskLocal::~APLTaskLocal() {
    free_workspace_image(owned_memory());
    ws = nullptr;
    workspace_memory = nullptr;
}

void APLTaskLocal::set_ws_size(double bytes) {
    if (owned_memory()) return;
    WorkspaceMemory got = obtain_workspace_memory(requested_bytes(bytes), SMALLEST_WS_SIZE, allocate_workspace_image);
    if (!got.memory) return;
    workspace_memory = got.memory;
    workspace_size = got.size + WORKSPACE_SLACK;
}

int64_t APLTaskLocal::allocate_workspace(int64_t bytes) {
    uint64_t size = bytes > 0 ? uint64_t(bytes) / KILOBYTE * KILOBYTE : 0;
    Workspace* old = owned_memory();
    bool session_running = ws != nullptr;
    TaskArea kept{};
    if (old) kept = task_area(old);
    free_workspace_image(old);
    ws = nullptr;
    workspace_memory = nullptr;
    workspace_size = 0;

    WorkspaceMemory got = obtain_workspace_memory(size, SMALLEST_REALLOCATION, allocate_workspace_image);
    if (!got.memory) {
        report_out_of_memory(WORKSPACE_MEMORY);
        end_session(END_STATUS_NO_MEMORY);
    }
    if (old) {
        TaskArea& area = task_area(got.memory);
        kept.memory_end = area.memory_end;
        kept.workspace_size = area.workspace_size;
        area = kept;
    }
    workspace_memory = got.memory;
    if (session_running) ws = got.memory;
    workspace_size = got.size + WORKSPACE_SLACK;
    return int64_t(got.size);
}

double APLTaskLocal::get_ws_size() { return double(workspace_size) - double(WORKSPACE_SLACK); }

std::string APLTaskLocal::get_workspace_name() {
    if (!ws) return {};
    const uint8_t* id = ws_ptr(ws, FULL_ID_POS);
    const uint8_t* text = id + 1;
    size_t length = id[0];
    size_t start = length;
    while (start > 0 && !is_folder_separator(text[start - 1])) --start;
    text += start;
    length -= start;
    if (ends_in_workspace_extension(text, length)) length -= WORKSPACE_EXTENSION.size();
    return apl_to_utf8(text, length);
}

int APLTaskLocal::get_state() { return ws ? int16_t(ws->state_flags) : 0; }

int APLTaskLocal::get_print_width() { return print_width; }

void APLTaskLocal::set_print_width(int width) {
    if (width < MIN_PRINT_WIDTH || width > MAX_PRINT_WIDTH) return;
    print_width = width;
    if (ws) sysvar_entry(ws, SYSVAR_PW).value = uint64_t(width);
}

void APLTaskLocal::set_step_mode(int mode) { step_word = uint32_t(mode); }

int APLTaskLocal::get_max_path() { return MAX_PATH_LENGTH; }

void init_task_workspace(APLTaskLocal& task) {
    Workspace* memory = task.workspace_memory;
    TaskArea& area = task_area(memory);
    TaskArea fresh{};
    fresh.memory_end = area.memory_end;
    fresh.workspace_size = area.workspace_size;
    fresh.extension_tag = EXTENSION_WORKSPACE;
    area = fresh;
    task.ws = memory;
    run_session();
}
