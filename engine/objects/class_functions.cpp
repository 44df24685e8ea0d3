// ⎕MA, ⎕RC and ⎕IC.
#include "engine/objects/class_functions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/objects/classes.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/name_functions.h"

namespace {

constexpr unsigned ATTRIBUTE_COLUMNS = 3;
// A ⎕MA name of this many characters or more is refused.
constexpr size_t LONGEST_MEMBER_PATH = 255;

using Text = std::vector<uint8_t>;

Text trimmed(const Text& row) {
    auto first = std::find_if(row.begin(), row.end(), [](uint8_t c) { return c != APL_BLANK; });
    auto last = std::find(first, row.end(), uint8_t(APL_BLANK));
    return Text(first, last);
}

// The symbol of a name already in the table, or -1.
int64_t existing_symbol(const Text& name, Workspace* ws) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH) return -1;
    put_name_in_buffer(name.data(), unsigned(name.size()), ws);
    SymbolLookup found = lookup_symbol(unsigned(name.size()), ws);
    return found.absent ? -1 : int64_t(found.position);
}

// The member entry a "Class.Member" text names, or 0.
uint64_t member_path_entry(const Text& path, Workspace* ws) {
    auto dot = std::find(path.begin(), path.end(), uint8_t(APL_POINT));
    if (dot == path.end()) return 0;
    Text class_name(path.begin(), dot), member(dot + 1, path.end());
    uint64_t c = find_class_by_name(class_name.data(), unsigned(class_name.size()), ws);
    int64_t rel = existing_symbol(member, ws);
    if (c == 0 || rel < 0) return 0;
    return own_member_entry(c, symbol_token(uint64_t(rel)), ws);
}

// The names of the right argument, each up to its first blank.
std::vector<Text> member_paths(Workspace* ws) {
    std::vector<Text> paths;
    for (const Text& row : right_argument_names(ws)) {
        Text path = trimmed(row);
        if (path.size() > LONGEST_MEMBER_PATH) domain_error(ws);
        paths.push_back(path);
    }
    return paths;
}

// The class name at the start of a left argument: blanks skipped, up to a
// blank or colon, cut to 30 characters; `rest` receives what follows.
Text left_class_name(uint64_t b, Text& rest, Workspace* ws) {
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    const uint8_t* data = array_data(ws, b);
    Text text(data, data + array_element_count(ws, b));
    auto first = std::find_if(text.begin(), text.end(), [](uint8_t c) { return c != APL_BLANK; });
    auto end = std::find_if(first, text.end(), [](uint8_t c) { return c == APL_BLANK || c == APL_COLON; });
    Text name(first, end);
    if (name.empty()) length_error(ws);
    if (name.size() > MAX_NAME_LENGTH) name.resize(MAX_NAME_LENGTH);
    rest.assign(end, text.end());
    return name;
}

int ma_common(bool setting, Workspace* ws) {
    bool matrix = array_rank(ws, cursor_array(ws, RIGHT_CURSOR_POS)) == 2;
    std::vector<Text> paths = member_paths(ws);
    std::vector<uint64_t> entries;
    for (const Text& path : paths) {
        uint64_t e = member_path_entry(path, ws);
        if (e == 0) domain_error(ws);
        entries.push_back(e);
    }
    std::vector<uint8_t> old;
    for (uint64_t e : entries) old.push_back(ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES) & MEMBER_ATTRIBUTE_BITS);
    // The new attributes: per name, the bits given and their values.
    std::vector<uint8_t> given(entries.size(), 0), values(entries.size(), 0);
    if (setting) {
        uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
        uint8_t type = array_type(ws, left);
        unsigned rank = array_rank(ws, left);
        if (rank > 2) rank_error(ws);
        uint64_t count = array_element_count(ws, left);
        uint64_t columns = rank == 0 ? 1 : array_shape(ws, left)[rank - 1];
        if (rank == 1 && entries.size() != 1) length_error(ws);
        if (rank == 2 && array_shape(ws, left)[0] != entries.size()) length_error(ws);
        if (rank != 0 && (columns < 1 || columns > ATTRIBUTE_COLUMNS)) length_error(ws);
        if (type != TYPE_BOOL && type != TYPE_INT) domain_error(ws);
        std::vector<int64_t> bits(count);
        for (uint64_t i = 0; i < count; ++i) {
            bits[i] = cursor_next_integer(LEFT_CURSOR_POS, ws);
            if (bits[i] != 0 && bits[i] != 1) domain_error(ws);
        }
        for (size_t k = 0; k < entries.size(); ++k) {
            for (uint64_t j = 0; j < columns; ++j) {
                int64_t bit = rank == 0 ? bits[0] : bits[(rank == 2 ? k * columns : 0) + j];
                given[k] |= uint8_t(1u << j);
                if (bit) values[k] |= uint8_t(1u << j);
            }
        }
    }
    uint64_t n = old.size() * ATTRIBUTE_COLUMNS;
    auto* data = reinterpret_cast<unaligned_u64*>(matrix ? push_new_array(TYPE_BOOL, n, {old.size(), ATTRIBUTE_COLUMNS}, ws)
                                                         : push_new_array(TYPE_BOOL, ATTRIBUTE_COLUMNS, {ATTRIBUTE_COLUMNS}, ws));
    for (uint64_t i = 0; i < (matrix ? n : ATTRIBUTE_COLUMNS); ++i)
        set_bool_element(data, i, old[i / ATTRIBUTE_COLUMNS] & (1u << (i % ATTRIBUTE_COLUMNS)));
    for (size_t k = 0; k < paths.size(); ++k) {
        if (given[k] == 0) continue;
        // The entry is found again: the result's allocation may have moved it.
        uint64_t e = member_path_entry(paths[k], ws);
        uint8_t& a = ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES);
        a = uint8_t((a & ~given[k]) | values[k]);
        auto dot = std::find(paths[k].begin(), paths[k].end(), uint8_t(APL_POINT));
        stamp_class_change(find_class_by_name(paths[k].data(), unsigned(dot - paths[k].begin()), ws), ws);
    }
    return STATE_FUNCTION_RESULT;
}

// Whether the name at `rel` may move into a class: a function or operator
// not running, an undefined name, or a variable whose value holds no
// object reference; never a localised name.
bool movable_into_class(uint64_t rel, Workspace* ws) {
    const SymbolEntry& e = symbol_at(ws, rel);
    if (e.name_class & NC_SHADOWED) return false;
    uint8_t cls = e.name_class & 0x7F;
    if (is_defined_function_class(cls)) return !function_on_state_indicator(rel, ws);
    if (cls == NC_UNDEFINED) return true;
    return cls == NC_VARIABLE && e.value != 0 && !array_holds_object_references(e.value, ws);
}

}  // namespace

int quad_ma_monadic(Workspace* ws) { return ma_common(false, ws); }
int quad_ma_dyadic(Workspace* ws) { return ma_common(true, ws); }

int quad_rc_dyadic(Workspace* ws) {
    Text rest;
    Text name = left_class_name(cursor_array(ws, LEFT_CURSOR_POS), rest, ws);
    std::vector<Text> rows = right_argument_names(ws);
    if (!is_valid_name_text(name.data(), name.size())) domain_error(ws);
    uint64_t c = find_class_by_name(name.data(), unsigned(name.size()), ws);
    if (c == 0) domain_error(ws);
    uint64_t n = ws_load<uint64_t>(ws, c + OR_NUMBER);
    // Unreachable objects go first, as before every compaction; the holes
    // stay, as removing members only frees blocks and the class is held by
    // its number.
    compact_heap_unless_room(0, ws);
    std::vector<uint8_t> removed;
    for (const Text& row : rows) {
        int64_t rel = existing_symbol(trimmed(row), ws);
        removed.push_back(rel >= 0 && erase_class_member(n, symbol_token(uint64_t(rel)), ws) == 0);
    }
    auto* data = reinterpret_cast<unaligned_u64*>(push_new_array(TYPE_BOOL, removed.size(), {removed.size()}, ws));
    for (size_t i = 0; i < removed.size(); ++i) set_bool_element(data, i, removed[i]);
    return STATE_FUNCTION_RESULT;
}

int quad_ic_dyadic(Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, right) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, right) > 2) rank_error(ws);
    std::vector<Text> rows = right_argument_names(ws);
    // Unreachable objects go first, as before every compaction; the holes
    // stay, as nothing is held by position across an allocation.
    compact_heap_unless_room(0, ws);
    Text rest;
    Text name = left_class_name(cursor_array(ws, LEFT_CURSOR_POS), rest, ws);
    auto blank = [](uint8_t c) { return c == APL_BLANK; };
    uint64_t parent = 0;
    auto at = std::find_if_not(rest.begin(), rest.end(), blank);
    if (at != rest.end()) {
        if (*at != APL_COLON) domain_error(ws);
        auto first = std::find_if_not(at + 1, rest.end(), blank);
        auto end = std::find_if(first, rest.end(), blank);
        if (std::find_if_not(end, rest.end(), blank) != rest.end()) domain_error(ws);
        Text parent_name(first, std::min(end, first + MAX_NAME_LENGTH));
        uint64_t p = find_class_by_name(parent_name.data(), unsigned(parent_name.size()), ws);
        if (p == 0) domain_error(ws);
        parent = ws_load<uint64_t>(ws, p + OR_NUMBER);
    }
    if (!is_valid_name_text(name.data(), name.size())) domain_error(ws);
    uint64_t rel = find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    uint64_t existing = class_of_symbol(rel, ws);
    bool new_class = existing == 0;
    // Names made below may move the class record: it is held by its number.
    uint64_t n = new_class ? 0 : ws_load<uint64_t>(ws, existing + OR_NUMBER);
    ObjectNumberHold held_class(n, ws);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    bool listed = std::any_of(rows.begin(), rows.end(), [&](const Text& row) { return trimmed(row) == name; });
    if (!new_class) {
        if (parent != 0 && ws_load<uint64_t>(ws, existing + OR_LINK) != parent) domain_error(ws);
    } else if (cls <= NC_DYADIC_FUNCTION) {
        if (!listed) domain_error(ws);
    } else if (cls != NC_UNDEFINED) {
        domain_error(ws);
    }
    // The names taken, in list order.
    std::vector<uint64_t> taken;
    std::vector<uint8_t> flags;
    for (const Text& row : rows) {
        Text member = trimmed(row);
        bool take = false;
        if (!member.empty() && member.size() <= MAX_NAME_LENGTH && is_valid_name_text(member.data(), member.size())) {
            uint64_t m = find_or_add_symbol(member.data(), unsigned(member.size()), ws);
            take = std::find(taken.begin(), taken.end(), m) == taken.end() && movable_into_class(m, ws);
            if (take) taken.push_back(m);
        }
        flags.push_back(take);
    }
    // Everything that can fail comes before the first name moves: the uses
    // the move adds (one for each new member, one for a new class's name),
    // the result, the new class and the room for its new members.  A
    // failure part way would leave names moved into a class that, when new,
    // no name holds yet, and so lose their values.
    uint64_t added = 0;
    for (uint64_t m : taken) {
        if (!new_class && own_member_entry(lookup_object(n, ws), symbol_token(m), ws) != 0) continue;
        ++added;
        check_symbol_uses(m, new_class && m == rel ? 2 : 1, ws);
    }
    if (new_class && std::find(taken.begin(), taken.end(), rel) == taken.end()) check_symbol_uses(rel, 1, ws);
    auto* data = reinterpret_cast<unaligned_u64*>(push_new_array(TYPE_BOOL, flags.size(), {flags.size()}, ws));
    for (size_t i = 0; i < flags.size(); ++i) set_bool_element(data, i, flags[i]);
    CollectionHold hold(ws);
    if (new_class) {
        push_object_reference(0, ws);
        n = new_class_record(parent, rel, ws);
    }
    reserve_member_entries(n, added, ws);
    for (uint64_t m : taken) {
        uint16_t token = symbol_token(m);
        uint8_t symbol_class = symbol_at(ws, m).name_class & 0x7F;
        uint8_t kind = symbol_class == NC_VARIABLE ? MEMBER_FIELD
                       : symbol_class == NC_UNDEFINED ? MEMBER_FIELD_EMPTY : symbol_class;
        uint64_t e = own_member_entry(lookup_object(n, ws), token, ws);
        if (e != 0) {
            if (is_defined_function_class(ws_ref<uint8_t>(ws, e + ME_KIND))) {
                damage_levels_of_method(n, token, ws);
                e = own_member_entry(lookup_object(n, ws), token, ws);
            }
            uint64_t old = ws_load<uint64_t>(ws, e + ME_VALUE);
            ws_store<uint64_t>(ws, e + ME_VALUE, 0);
            if (ws_ref<uint8_t>(ws, e + ME_KIND) != MEMBER_FIELD_EMPTY)
                free_member_value(ws_ref<uint8_t>(ws, e + ME_KIND), old, ws);
            e = own_member_entry(lookup_object(n, ws), token, ws);
        } else {
            e = add_member_entry(n, token, kind, ws);
        }
        SymbolEntry& s = symbol_at(ws, m);
        ws_ref<uint8_t>(ws, e + ME_KIND) = kind;
        ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES) = 0;
        attach_value(e, kind == MEMBER_FIELD_EMPTY ? 0 : s.value, ws);
        s.value = 0;
        s.name_class = uint8_t((s.name_class & NC_SHADOWED) | NC_UNDEFINED);
        // A variable's value held a use of its name, which goes with the
        // value (the member entry holds a use of its own); a function's use
        // is its header's name token, which moves with the header.
        if (symbol_class == NC_VARIABLE) release_shared_value(m, ws);
    }
    if (new_class) name_class_record(n, rel, ws);
    stamp_class_change(lookup_object(n, ws), ws);
    return STATE_FUNCTION_RESULT;
}
