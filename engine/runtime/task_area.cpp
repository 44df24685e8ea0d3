// Allocation of workspace memory with its task area below the base.
#include "engine/runtime/task_area.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/runtime/symbols.h"

namespace {

// The task area occupies a whole number of 64-byte lines so that the
// workspace base keeps the page alignment of the allocation.
constexpr uint64_t HEADER_BYTES = (sizeof(TaskArea) + 63) / 64 * 64;

// Workspace memory farther than this from both ends may be backed by huge
// pages: a session whose heap and stack stay nearer the ends (every
// session of the usual sizes) never touches one, so that it starts and
// stays as small as before, while the tables of a large search miss the
// address-translation cache far less and fault in far fewer times.
constexpr uint64_t HUGE_PAGE_MARGIN = uint64_t(32) << 20;
constexpr uintptr_t HUGE_PAGE_BYTES = uintptr_t(2) << 20;

}  // namespace

void allow_huge_pages(const void* memory, uint64_t bytes) {
    uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(HUGE_PAGE_BYTES - 1);
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void allow_huge_pages_for_image(Workspace* ws, uint64_t bytes) {
    if (bytes > HUGE_PAGE_MARGIN) allow_huge_pages(ws, std::min(bytes, task_area(ws).workspace_size));
}

Workspace* allocate_workspace_image(uint64_t size) {
    size &= ~uint64_t(15);
    if (size < sizeof(Workspace) + 4096) return nullptr;
    // Anonymous pages arrive zeroed and are only touched when used, so a
    // large workspace costs nothing until the heap and stack reach into it.
    void* block = mmap(nullptr, HEADER_BYTES + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    auto* base = static_cast<uint8_t*>(block) + HEADER_BYTES;
    if (size > 2 * HUGE_PAGE_MARGIN) allow_huge_pages(base + HUGE_PAGE_MARGIN, size - 2 * HUGE_PAGE_MARGIN);
    auto* area = new (base - sizeof(TaskArea)) TaskArea{};
    area->memory_end = size;
    area->workspace_size = size;
    area->extension_tag = EXTENSION_WORKSPACE;
    return reinterpret_cast<Workspace*>(base);
}

void free_workspace_image(Workspace* ws) {
    if (!ws) return;
    // Memory taken later may lie at the same address.
    forget_symbol_index(ws);
    munmap(reinterpret_cast<uint8_t*>(ws) - HEADER_BYTES, HEADER_BYTES + task_area(ws).workspace_size);
}

void report_out_of_memory(const char* what) { std::fprintf(stderr, "KOVA Error: Out of memory: %s\r\n", what); }

void release_workspace_pages(Workspace* ws, uint64_t from, uint64_t to) {
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t start = (reinterpret_cast<uintptr_t>(ws) + from + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(ws) + to) & ~(page - 1);
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

