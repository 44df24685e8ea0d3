// Packing classes out of a saved workspace and rebuilding them.
#include "engine/objects/class_copy.h"

#include <cstring>
#include <string>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/object_hooks.h"
#include "engine/objects/classes.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/function_text.h"
#include "engine/sysfns/name_functions.h"

namespace {

using Text = std::vector<uint8_t>;

// Whether every object reference in the array at b is the null object.
bool only_null_references(uint64_t b, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    // Arrays of other types hold no references, so they pass.
    if (type != TYPE_REF && type != TYPE_NESTED) return true;
    uint64_t data = b + array_data_offset(ws, b);
    for (uint64_t i = 0, n = array_element_count(ws, b); i < n; ++i) {
        uint64_t word = ws_load<uint64_t>(ws, data + 8 * i);
        // In a reference array a nonzero word is an object. In a nested array it is the item's
        // offset from b, which is followed, and 0 means there is no item to look at. A nested
        // array whose only item is a reference array of zeros therefore passes.
        if (type == TYPE_REF ? word != 0 : word != 0 && !only_null_references(b + word, ws)) return false;
    }
    return true;
}

std::vector<std::optional<Text>> function_text_lines(uint64_t header, Workspace* ws, bool& listed) {
    std::string text;
    std::vector<std::optional<Text>> lines;
    listed = listed_function_text(header, ws, text);
    size_t start = 0;
    // Splits at carriage returns. A return at the end adds no empty line, but two in a row do give
    // one: "A", return, return, "B" makes three lines. When the function could not be listed, no
    // line is added.
    while (listed && start < text.size()) {
        size_t end = text.find(char(APL_CARRIAGE_RETURN), start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(Text(text.begin() + ptrdiff_t(start), text.begin() + ptrdiff_t(end)));
        start = end + 1;
    }
    return lines;
}

void copy_message(const std::string& text, Workspace* ws) { print_message_text(text.c_str(), ws); }

std::string host_name(const Text& name) { return apl_to_utf8(name.data(), name.size()); }

// Empties class n: its members' values and their uses of their names go.
void empty_class(uint64_t n, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    // Goes from the last member to the first, so that the count can be lowered to i after each one
    // and the entries below i remain valid. With three members it runs 2, 1, 0.
    for (uint64_t i = member_count(ws, r); i-- > 0;) {
        r = lookup_object(n, ws);
        uint64_t e = member_entry(r, i);
        uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
        uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
        uint16_t token = ws_load<uint16_t>(ws, e + ME_SYMBOL);
        if (is_defined_function_class(kind)) {
            damage_levels_of_method(n, token, ws);
            e = member_entry(lookup_object(n, ws), i);
        }
        // The entry is wiped and the count lowered before the value is freed, so the record does
        // not point at a freed block.
        std::memset(ws_ptr(ws, e), 0, MEMBER_ENTRY_BYTES);
        ws_store<uint64_t>(ws, r + OR_MEMBER_COUNT, i);
        if (kind != MEMBER_FIELD_EMPTY) free_member_value(kind, value, ws);
        release_shared_value(token_position(token), ws);
    }
}

// Fixes a method of class n from its lines while the name's own meaning
// waits aside; false when the text does not fix.
bool copy_method(uint64_t n, const PackedMember& m, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    uint64_t rel = find_or_add_symbol(m.name.data(), unsigned(m.name.size()), ws);
    uint16_t& defined = ws_ref<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS);
    // The word naming the class being defined is set only while the text is fixed. Its old content
    // is put back before either return, so a method that fails to fix does not leave it changed.
    uint16_t kept = defined;
    defined = symbol_token(uint64_t(ws_load<uint32_t>(ws, lookup_object(n, ws) + OR_NAME)));
    if ((symbol_at(ws, rel).name_class & 0x7F) != NC_UNDEFINED) set_name_aside(rel, ws);
    uint64_t failed = 0;
    uint64_t fixed = fix_definition_from_lines(m.lines, failed, ws);
    // A text that did not fix leaves the name undefined: its meaning comes back.
    take_method_into_class(rel, ws);
    defined = kept;
    if (fixed == 0) return false;
    // The packed attributes replace those that fixing the text gave the entry. A missing entry
    // counts as failure, even though the text was fixed.
    uint64_t e = own_member_entry(lookup_object(n, ws), symbol_token(rel), ws);
    if (e != 0) ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES) = m.attributes;
    return e != 0;
}

void copy_field(uint64_t n, const PackedMember& m, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    uint16_t token = symbol_token(find_or_add_symbol(m.name.data(), unsigned(m.name.size()), ws));
    add_member_entry(n, token, MEMBER_FIELD_EMPTY, ws);
    uint64_t value = 0;
    if (!m.value.empty()) {
        // The packed bytes are a whole block with its header, while alloc_block takes the size
        // without it.
        value = alloc_block(m.value.size() - BLOCK_HEADER_BYTES, ws);
        // The size that the allocator gave is read before the copy and written back after it, so
        // the block keeps its own size and not the one from the image. The flags of the saved
        // block are dropped as well.
        uint64_t kept = block_size(ws, value);
        std::memcpy(ws_ptr(ws, value + BLOCK_DATA), m.value.data() + BLOCK_DATA, m.value.size() - BLOCK_DATA);
        block_flags(ws, value) = 0;
        set_block_size(ws, value, kept);
    }
    // The entry is looked up only now, since allocating the value may have moved the record.
    uint64_t e = own_member_entry(lookup_object(n, ws), token, ws);
    // The kind follows from the value. A field packed without one, because it held references,
    // arrives as an empty field.
    ws_ref<uint8_t>(ws, e + ME_KIND) = value != 0 ? MEMBER_FIELD : MEMBER_FIELD_EMPTY;
    ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES) = m.attributes;
    attach_value(e, value, ws);
}

}  // namespace

bool pack_class(uint64_t rel, Workspace* image, PackedClass& packed) {
    // `rel` and the positions derived from it belong to the image, not to the active workspace, so
    // names are packed as text and values as bytes.
    uint64_t c = class_of_symbol(rel, image);
    if (c == 0) return false;
    packed.name = name_of_symbol(rel, image);
    if (uint64_t p = parent_class(c, image)) packed.parent = name_of_symbol(ws_load<uint32_t>(image, p + OR_NAME), image);
    for (uint64_t i = 0, count = member_count(image, c); i < count; ++i) {
        uint64_t e = member_entry(c, i);
        PackedMember m;
        m.name = name_of_symbol(token_position(ws_load<uint16_t>(image, e + ME_SYMBOL)), image);
        m.kind = ws_ref<uint8_t>(image, e + ME_KIND);
        m.attributes = ws_ref<uint8_t>(image, e + ME_ATTRIBUTES) & MEMBER_ATTRIBUTE_BITS;
        uint64_t value = ws_load<uint64_t>(image, e + ME_VALUE);
        if (m.kind == MEMBER_FIELD) {
            // Object numbers mean nothing outside the image, so a value with a reference other
            // than null is left out. The field itself is still packed.
            if (value != 0 && only_null_references(value, image))
                m.value.assign(ws_ptr(image, value), ws_ptr(image, value) + block_size(image, value));
        } else if (m.kind != MEMBER_FIELD_EMPTY) {
            bool listed = false;
            m.lines = function_text_lines(value, image, listed);
            // One method that cannot be listed gives up the whole class. `packed` is then partly
            // filled and must not be used.
            if (!listed || m.lines.empty()) return false;
        }
        packed.members.push_back(std::move(m));
    }
    return true;
}

bool copy_class_from_packed(const PackedClass& packed, Workspace* ws) {
    uint64_t parent = 0;
    if (!packed.parent.empty()) {
        // The parent is looked for in the active workspace, so a parent has to be copied before
        // its subclasses.
        uint64_t p = find_class_by_name(packed.parent.data(), unsigned(packed.parent.size()), ws);
        if (p == 0) {
            copy_message("Class " + host_name(packed.name) + " not copied, missing parent class " + host_name(packed.parent), ws);
            return false;
        }
        // The parent is kept by number and not by position, because its record may move while
        // names are added.
        parent = ws_load<uint64_t>(ws, p + OR_NUMBER);
    }
    uint64_t rel = find_or_add_symbol(packed.name.data(), unsigned(packed.name.size()), ws);
    uint64_t existing = class_of_symbol(rel, ws);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    // An existing class is reused only if its parent is the same; with another parent the copy is
    // refused. A name with any other meaning has to be expunged first, and the copy is refused if
    // that fails. An undefined name passes.
    bool refused = existing != 0 ? ws_load<uint64_t>(ws, existing + OR_LINK) != parent
                                 : cls != NC_UNDEFINED && !expunge_name(rel, ws);
    if (refused) {
        copy_message("Error creating class " + host_name(packed.name), ws);
        return false;
    }
    // Erasing the name's old meaning may have given its entry back.
    rel = find_or_add_symbol(packed.name.data(), unsigned(packed.name.size()), ws);
    CollectionHold hold(ws);
    uint64_t n = 0;
    ObjectNumberHold held_class(n, ws);
    if (existing != 0) {
        // Reusing the number lets references to the class already in the workspace go on naming
        // it, now with the copied members.
        n = ws_load<uint64_t>(ws, existing + OR_NUMBER);
        empty_class(n, ws);
    } else {
        push_object_reference(0, ws);
        n = new_class_record(parent, rel, ws);
        name_class_record(n, rel, ws);
    }
    bool whole = true;
    for (const PackedMember& m : packed.members) {
        if (is_field_kind(m.kind)) copy_field(n, m, ws);
        else whole = copy_method(n, m, ws) && whole;
    }
    // Stamped after the last member is in place, through a fresh lookup, because adding members
    // may have moved the record.
    stamp_class_change(lookup_object(n, ws), ws);
    return whole;
}
