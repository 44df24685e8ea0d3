// ⎕MIXIN, ⎕UNMIX and the mixin chain.
#include "engine/objects/mixins.h"

#include "engine/core/executor.h"
#include "engine/core/names.h"
#include "engine/objects/bridge_host.h"
#include "engine/objects/external_objects.h"
#include "engine/objects/object_functions.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/sysfns/argument_routines.h"

namespace {

// The items of a monadic system-function call: the placeholder on top, the
// function, the argument.
constexpr uint64_t CALL_ARGUMENT = 32;

}  // namespace

// The gate that mix_in and unmix pass before they change anything, so a refused owner leaves the
// chain as it was.
uint64_t chain_owner(uint64_t n, bool member, Workspace* ws) {
    if (n == 0 && !member) domain_error(ws);
    uint64_t r = lookup_object(n, ws);
    if (r == 0) nonce_error(ws);
    if (is_class_record(ws, r)) domain_error(ws);
    return r;
}

void link_mixin(uint64_t n, uint64_t m, Workspace* ws) {
    top_item(ws).subtag |= SUBTAG_ASSIGNED;
    if (is_external_record(lookup_object(m, ws), ws)) {
        // An outside object whose names cannot be had is given back.
        try {
            keep_member_names(m, ws);
        } catch (...) {
            // The release comes before the link is written, so an object without member names does
            // not enter the chain.
            release_external_object(m, ws);
            throw;
        }
    }
    uint64_t last = lookup_object(n, ws);
    // Walks to the tail, keeping the record of the last object seen. With n followed by 7 and 9,
    // `last` ends on the record of 9, whose link word then takes m. A number without a record
    // stops the walk with an error before anything is stored.
    for (uint64_t next; (next = next_mixed_in_object(last, ws)) != 0;) {
        last = lookup_object(next, ws);
        if (last == 0) nonce_error(ws);
    }
    ws_store<uint64_t>(ws, last + OR_LINK, m);
}

std::vector<uint64_t> mixed_in_objects(uint64_t n, Workspace* ws) {
    std::vector<uint64_t> chain;
    // A number whose record is missing still goes into the list, but ends the walk, as its link
    // cannot be read.
    for (uint64_t r = lookup_object(n, ws), next; r != 0 && (next = next_mixed_in_object(r, ws)) != 0;) {
        chain.push_back(next);
        r = lookup_object(next, ws);
    }
    return chain;
}

int mix_in(uint64_t n, bool member, uint64_t argument, uint32_t resume, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    chain_owner(n, member, ws);
    // The class argument is checked in here, so a bad one raises before the token count is
    // replaced. The link is made before the constructor runs, so the constructor's code already
    // finds m in the chain.
    uint64_t m = new_instance(argument, ws);
    link_mixin(n, m, ws);
    if (resume != 0) ws->tokens_read = resume;
    return run_constructor(m, argument, ws);
}

void unmix(uint64_t n, bool member, uint64_t argument, Workspace* ws) {
    chain_owner(n, member, ws);
    uint64_t b = item_value_block(argument, ws);
    if (array_type(ws, b) != TYPE_REF) domain_error(ws);
    uint64_t count = array_element_count(ws, b);
    std::vector<uint64_t> wanted(count);
    for (uint64_t i = 0; i < count; ++i) wanted[i] = ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
    std::vector<bool> unlinked(count, false);
    // Each wanted number gets its own walk from n. For a chain n, 7, 9 and the argument 9 0 9, the
    // first 9 is unlinked, the null is skipped and the second 9 is no longer found: the result is
    // 1 0 0.
    for (uint64_t i = 0; i < count; ++i) {
        if (wanted[i] == 0) continue;
        uint64_t before = lookup_object(n, ws);
        for (uint64_t next; (next = next_mixed_in_object(before, ws)) != 0;) {
            uint64_t r = lookup_object(next, ws);
            if (r == 0) break;
            if (next != wanted[i]) {
                before = r;
                continue;
            }
            // The chain closes over the object, which leaves it alone.
            ws_store<uint64_t>(ws, before + OR_LINK, ws_load<uint64_t>(ws, r + OR_LINK));
            // Cleared after the link was handed to the object before; otherwise the detached
            // object would still lead into the rest of the chain.
            ws_store<uint64_t>(ws, r + OR_LINK, 0);
            unlinked[i] = true;
        }
    }
    auto* data = reinterpret_cast<unaligned_u64*>(push_new_array(TYPE_BOOL, count, {count}, ws));
    for (uint64_t i = 0; i < count; ++i) set_bool_element(data, i, unlinked[i]);
}

int quad_mixin_monadic(Workspace* ws) { return mix_in(ws->current_class, false, ws->stack_top + CALL_ARGUMENT, 0, ws); }

int quad_unmix_monadic(Workspace* ws) {
    unmix(ws->current_class, false, ws->stack_top + CALL_ARGUMENT, ws);
    return STATE_FUNCTION_RESULT;
}
