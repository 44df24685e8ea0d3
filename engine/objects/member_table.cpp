// Member tables, member names by kind and instance fields.
#include "engine/objects/member_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/char_tables.h"
#include "common/textforms/apl_case.h"
#include "common/textforms/array_image.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/objects/bridge_host.h"
#include "engine/objects/classes.h"
#include "engine/objects/external_objects.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/form_results.h"

namespace {

using textforms::ImageBuilder;

// The six columns are name, class name, kind, access, read-only state and header line, in the
// order member_table_image writes them at first + 0 to first + 5; a new column needs a new item
// there too.
constexpr unsigned MEMBER_TABLE_COLUMNS = 6;
constexpr unsigned STATE_COLUMNS = 2;
// Since name_class_bits refuses anything above this, its shifts stay well inside a 32-bit mask.
constexpr int64_t HIGHEST_NAME_CLASS = 10;
// Free bytes a member table needs besides itself.
constexpr uint64_t MEMBER_TABLE_SPARE = 2048;
// The items of a monadic system-function call: the placeholder on top, the
// function, the argument.
constexpr uint64_t CALL_ARGUMENT = 32;

// The header line of the function whose header record is `header`.
std::vector<uint8_t> header_line(uint64_t header, Workspace* ws, bool* short_of_space) {
    std::string text;
    if (!printed_text(ws, [&] { list_function_line(header, 0, false, ws); }, text)) {
        // A caller that passes no flag gets WS FULL here. That call must not return, because the
        // next line writes through the pointer.
        if (!short_of_space) ws_full_error(ws);
        *short_of_space = true;
        return {};
    }
    // The listing may end in carriage returns and blanks; they go, so that the row holds the bare
    // header.
    while (!text.empty() && (uint8_t(text.back()) == APL_CARRIAGE_RETURN || uint8_t(text.back()) == APL_BLANK))
        text.pop_back();
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Orders names without regard to case, a shorter name before a longer one that starts with it:
// "ab" comes before "ABC". "ab" and "AB" compare as equal, so the stable sort that uses this
// leaves them as they were found.
bool name_before(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = textforms::apl_lower(a[i]), y = textforms::apl_lower(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Appends a copy of the array block at b as the next item.
void append_block(ImageBuilder& image, uint64_t b, Workspace* ws) {
    std::vector<uint8_t>& bytes = image.bytes();
    size_t at = bytes.size();
    bytes.insert(bytes.end(), ws_ptr(ws, b), ws_ptr(ws, b) + block_size(ws, b));
    // Only the copy's kind and flags bytes are cleared; the block in the workspace is left as it
    // is. The copy is reached by index because the insert may have moved the vector's storage.
    bytes[at + BLOCK_KIND] = 0;
    bytes[at + BLOCK_FLAGS] = 0;
}

// The elements of an array of whole numbers; DOMAIN ERROR for anything
// else.
std::vector<int64_t> whole_numbers(uint64_t b, Workspace* ws) {
    // The type is tested inside the loop, element by element, so an empty array of whatever type
    // gives an empty result and no DOMAIN ERROR.
    uint8_t type = array_type(ws, b);
    uint64_t n = array_element_count(ws, b);
    std::vector<int64_t> out(n);
    const uint8_t* data = array_data(ws, b);
    for (uint64_t i = 0; i < n; ++i) {
        if (type == TYPE_BOOL) {
            out[i] = bool_element(reinterpret_cast<const unaligned_u64*>(data), i);
        } else if (type == TYPE_INT) {
            std::memcpy(&out[i], data + 8 * i, 8);
        } else if (type == TYPE_FLOAT) {
            double d;
            std::memcpy(&d, data + 8 * i, 8);
            // The comparison is exact, with no tolerance: 3.0 passes as 3, while 2.5 truncates to
            // 2, differs and is refused.
            if (!(d == double(int64_t(d)))) domain_error(ws);
            out[i] = int64_t(d);
        } else {
            domain_error(ws);
        }
    }
    return out;
}

}  // namespace

// Walks the object's class and its parents, then, if asked, does the same for each object mixed
// in. r is the record being read and m its object number. Levels rise along the walk: if B derives
// from A, B's members get level 1, A's get level 2 and the first mixed-in object starts at 3.
std::vector<MemberRow> object_member_rows(uint64_t n, bool with_mixins, Workspace* ws, bool* short_of_space) {
    std::vector<MemberRow> rows;
    std::vector<uint16_t> seen;
    uint64_t level = 1;
    for (uint64_t r = lookup_object(n, ws), m = n; r != 0;) {
        if (is_external_record(r, ws)) {
            // An outside object mixed in lists the names it was found to
            // have, under its display text; a name already listed hides it.
            if (const std::vector<KeptMemberName>* kept = kept_member_names(m, ws)) {
                std::vector<uint8_t> shown;
                external_display_text(m, shown, ws);
                size_t listed = rows.size();
                for (const KeptMemberName& name : *kept) {
                    // Kept names carry no token, so they are matched by their text, byte for byte.
                    // Rows just added are searched too, so a name that is both a property and an
                    // event appears once, with the kind that came first.
                    auto same = [&name](const MemberRow& row) { return row.name == name.text; };
                    if (std::any_of(rows.begin(), rows.end(), same)) continue;
                    rows.push_back({0, level, name.text, shown, name.kind, 0, 0, {}});
                }
                if (rows.size() != listed) ++level;
            }
        }
        for (uint64_t c = class_of_object(r, ws); c != 0; c = parent_class(c, ws), ++level) {
            uint32_t class_rel = ws_load<uint32_t>(ws, c + OR_NAME);
            std::vector<uint8_t> class_name = name_of_symbol(class_rel, ws);
            for (uint64_t i = 0, count = member_count(ws, c); i < count; ++i) {
                uint64_t e = member_entry(c, i);
                uint16_t token = ws_load<uint16_t>(ws, e + ME_SYMBOL);
                // The first class met on the walk wins, so a redefined member hides the inherited
                // one. Private members are noted as well and hide later ones in the same way.
                if (std::find(seen.begin(), seen.end(), token) != seen.end()) continue;
                seen.push_back(token);
                uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
                uint8_t attributes = ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES);
                uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
                MemberRow row{token, level, name_of_symbol(token_position(token), ws), class_name, MEMBER_ROW_FIELD,
                              attributes & (MEMBER_PRIVATE | MEMBER_SHARED), (attributes & MEMBER_READONLY) ? 1 : 0, {}};
                // A field without a value stays a field row, but this marker replaces the
                // read-only state, even for a field that has the read-only attribute.
                if (kind == MEMBER_FIELD_EMPTY) {
                    row.read_only = MEMBER_ROW_NO_VALUE;
                } else if (kind != MEMBER_FIELD) {
                    // Operators are tested first; a remaining function counts as a constructor
                    // when its symbol is the name of the class that holds it. A parent's
                    // constructor is therefore recognised by the parent's name.
                    row.kind = is_operator_class(kind) ? MEMBER_ROW_OPERATOR
                                  : token_position(token) == class_rel ? MEMBER_ROW_CONSTRUCTOR : MEMBER_ROW_METHOD;
                    if (value != 0) row.header = header_line(value, ws, short_of_space);
                }
                rows.push_back(std::move(row));
            }
        }
        if (!with_mixins) break;
        // The chain gives an object number, which has to be looked up again for its record; the
        // walk ends when either is 0.
        m = next_mixed_in_object(r, ws);
        r = m != 0 ? lookup_object(m, ws) : 0;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const MemberRow& a, const MemberRow& b) {
        if (a.level != b.level) return a.level < b.level;
        return name_before(a.name, b.name);
    });
    return rows;
}

std::vector<uint8_t> member_table_image(const std::vector<MemberRow>& rows) {
    ImageBuilder image;
    uint64_t count = rows.size() * MEMBER_TABLE_COLUMNS;
    uint64_t top = image.begin(textforms::IMAGE_NESTED, {rows.size(), MEMBER_TABLE_COLUMNS}, 8 * count);
    // An empty table is still written with one item, an empty character vector, as the 0 by 6
    // nested array's pattern.
    if (rows.empty()) image.character_vector(nullptr, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const MemberRow& row = rows[i];
        // Items are numbered row by row: row 2 starts at item 12, so its kind is item 14. Each
        // item_here must come just before the item it places.
        uint64_t first = i * MEMBER_TABLE_COLUMNS;
        image.item_here(top, first);
        image.character_vector(row.name.data(), row.name.size());
        image.item_here(top, first + 1);
        image.character_vector(row.class_name.data(), row.class_name.size());
        image.item_here(top, first + 2);
        image.integer_scalar(row.kind);
        image.item_here(top, first + 3);
        image.integer_scalar(row.access);
        image.item_here(top, first + 4);
        image.integer_scalar(row.read_only);
        image.item_here(top, first + 5);
        image.character_vector(row.header.data(), row.header.size());
    }
    image.end(top);
    return std::move(image.bytes());
}

void push_object_member_table(uint64_t n, bool with_mixins, Workspace* ws) {
    std::vector<uint8_t> image = member_table_image(object_member_rows(n, with_mixins, ws));
    require_free_workspace(image.size() + MEMBER_TABLE_SPARE, ws);
    push_array_image(image, ws);
}

// Turns name classes into a bit mask: 2 3 gives 4 + 8 = 12. Repeats change nothing, and an empty
// argument gives 0, which selects no names.
uint32_t name_class_bits(uint64_t b, Workspace* ws) {
    uint32_t mask = 0;
    for (int64_t k : whole_numbers(b, ws)) {
        if (k < 0 || k > HIGHEST_NAME_CLASS) domain_error(ws);
        mask |= 1u << k;
    }
    return mask;
}

void push_object_names_by_kind(uint32_t mask, uint64_t n, Workspace* ws) {
    std::vector<std::vector<uint8_t>> names;
    // The kind is checked against 32 before the shift, which would be undefined for larger values.
    for (const MemberRow& row : object_member_rows(n, true, ws))
        if (!(row.access & MEMBER_PRIVATE) && row.kind < 32 && (mask & (1u << row.kind))) names.push_back(row.name);
    // This sorts by raw bytes across all levels, unlike the member table, which goes by level and
    // ignores case.
    std::sort(names.begin(), names.end());
    push_name_rows(names, ws);
}

// The values returned are workspace offsets, not copies, so they must be used while those blocks
// are still in place.
std::vector<FieldValue> instance_field_values(uint64_t record, bool class_values, Workspace* ws) {
    std::vector<FieldValue> fields;
    std::vector<uint16_t> seen;
    auto take = [&](uint64_t r) {
        for (uint64_t i = 0, count = member_count(ws, r); i < count; ++i) {
            uint64_t e = member_entry(r, i);
            uint16_t token = ws_load<uint16_t>(ws, e + ME_SYMBOL);
            // This test comes before the name is noted, so a field left empty in the instance does
            // not hide a value its class holds.
            if (ws_ref<uint8_t>(ws, e + ME_KIND) != MEMBER_FIELD) continue;
            if (std::find(seen.begin(), seen.end(), token) != seen.end()) continue;
            seen.push_back(token);
            fields.push_back({name_of_symbol(token_position(token), ws), ws_load<uint64_t>(ws, e + ME_VALUE)});
        }
    };
    // The instance goes first so that its own values win over those of its classes.
    take(record);
    if (class_values)
        for (uint64_t c = class_of_object(record, ws); c != 0; c = parent_class(c, ws)) take(c);
    std::stable_sort(fields.begin(), fields.end(), [](const FieldValue& a, const FieldValue& b) { return a.name < b.name; });
    return fields;
}

void push_object_state(uint64_t n, bool member, uint64_t argument, Workspace* ws) {
    uint64_t b = item_value_block(argument, ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t count = array_element_count(ws, b);
    if (count < 1 || count > 2) length_error(ws);
    std::vector<int64_t> options = whole_numbers(b, ws);
    // The first element chooses whether class values are included; a second may be given but must
    // be 0. So 1 and 1 0 are accepted, and 0 1 is a DOMAIN ERROR.
    if ((options[0] != 0 && options[0] != 1) || (count == 2 && options[1] != 0)) domain_error(ws);
    if (n == 0 && !member) domain_error(ws);
    uint64_t r = lookup_object(n, ws);
    ImageBuilder image;
    // Asked as a member of something that has no record, the answer is an empty 0 by 2 list and
    // not an error.
    if (r == 0 && member) {
        uint64_t top = image.begin(textforms::IMAGE_NESTED, {0, STATE_COLUMNS}, 0);
        image.character_vector(nullptr, 0);
        image.end(top);
        push_array_image(image.bytes(), ws);
        return;
    }
    // The test for 0 must stay first, as the other two read the record.
    if (r == 0 || is_class_record(ws, r) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL)
        domain_error(ws);
    std::vector<uint8_t> list = field_list_image(instance_field_values(r, options[0] != 0, ws), ws);
    // The image already holds copies of the values, so the field offsets are no longer needed from
    // here on.
    require_free_workspace(list.size() + MEMBER_TABLE_SPARE, ws);
    push_array_image(list, ws);
}

std::vector<uint8_t> field_list_image(const std::vector<FieldValue>& fields, Workspace* ws) {
    ImageBuilder image;
    uint64_t top = image.begin(textforms::IMAGE_NESTED, {fields.size(), STATE_COLUMNS}, 8 * STATE_COLUMNS * fields.size());
    if (fields.empty()) image.character_vector(nullptr, 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Field i takes items 2i for its name and 2i + 1 for its value.
        image.item_here(top, STATE_COLUMNS * i);
        image.character_vector(fields[i].name.data(), fields[i].name.size());
        image.item_here(top, STATE_COLUMNS * i + 1);
        append_block(image, fields[i].value, ws);
    }
    image.end(top);
    return std::move(image.bytes());
}

int quad_state_monadic(Workspace* ws) {
    // The object is the current one; with member false, having none is a DOMAIN ERROR.
    push_object_state(ws->current_class, false, ws->stack_top + CALL_ARGUMENT, ws);
    return STATE_FUNCTION_RESULT;
}
