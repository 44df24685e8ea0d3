// Allocation of workspace memory with its task area below the base.
#include "engine/core/task_area.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The task area occupies a whole number of 64-byte lines so that the
// workspace base keeps the allocation's alignment.
constexpr uint64_t HEADER_BYTES = (sizeof(TaskArea) + 63) / 64 * 64;

}  // namespace

Workspace* allocate_workspace_image(uint64_t size) {
    size &= ~uint64_t(15);
    if (size < sizeof(Workspace) + 4096) return nullptr;
    void* block = std::aligned_alloc(64, HEADER_BYTES + size);
    if (!block) return nullptr;
    std::memset(block, 0, HEADER_BYTES + size);
    auto* base = static_cast<uint8_t*>(block) + HEADER_BYTES;
    auto* area = new (base - sizeof(TaskArea)) TaskArea{};
    area->memory_end = size;
    area->workspace_size = size;
    area->extension_tag = EXTENSION_WORKSPACE;
    return reinterpret_cast<Workspace*>(base);
}

void free_workspace_image(Workspace* ws) {
    if (!ws) return;
    std::free(reinterpret_cast<uint8_t*>(ws) - HEADER_BYTES);
}

TaskArea& task_area(Workspace* ws) {
    return *reinterpret_cast<TaskArea*>(reinterpret_cast<uint8_t*>(ws) - sizeof(TaskArea));
}
