// The task's entry points of native calls and the libraries that hold them.
#include "engine/objects/native_entries.h"

#include <algorithm>
#include <vector>

#include "engine/runtime/errors.h"
#include "platform/plugin_library.h"

namespace {

struct NativeEntry {
    std::string library;
    std::string function;
    void* handle;
    void* address;
};

// The task's entries found so far, and the libraries it opened for them.
std::vector<NativeEntry>& found_entries() { return task_part<std::vector<NativeEntry>>(PART_NATIVE_ENTRIES); }
std::vector<void*>& held_libraries() { return task_part<std::vector<void*>>(PART_NATIVE_LIBRARIES); }

bool is_held(void* handle) {
    const std::vector<void*>& held = held_libraries();
    return std::find(held.begin(), held.end(), handle) != held.end();
}

}  // namespace

uint32_t find_native_entry(const std::string& library, const std::string& function, void*& entry) {
    void* handle = nullptr;
    for (const NativeEntry& e : found_entries()) {
        if (e.library != library) continue;
        if (e.function == function) {
            entry = e.address;
            return 0;
        }
        handle = e.handle;
    }
    bool opened = false;
    if (!handle) {
        handle = load_library(library);
        // After the configured folders, a plain name is sought where the
        // system's loader seeks it, so that libc, libm and every installed
        // library can be called.
        if (!handle) handle = load_system_library(library);
        if (!handle) return ERR_LOGICAL_UNIT_NOT_FOUND;
        // The loader hands back the same handle for a library it has loaded
        // already, with one more reference, which the held one makes spare.
        if (is_held(handle)) free_library(handle);
        else opened = true;
    }
    void* address = find_library_entry(handle, function.c_str());
    if (!address) {
        if (opened) free_library(handle);
        return ERR_COMPONENT_NOT_IN_FILE;
    }
    if (opened) held_libraries().push_back(handle);
    found_entries().push_back(NativeEntry{library, function, handle, address});
    entry = address;
    return 0;
}

void forget_native_entries() { found_entries().clear(); }

void release_native_libraries() {
    found_entries().clear();
    for (void* handle : held_libraries()) free_library(handle);
    held_libraries().clear();
}

NativeEntryCounts native_entry_counts() { return NativeEntryCounts{found_entries().size(), held_libraries().size()}; }
