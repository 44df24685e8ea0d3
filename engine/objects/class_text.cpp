// Class definition text.
#include "engine/objects/class_text.h"

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/function_record.h"
#include "engine/objects/classes.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/function_text.h"
#include "engine/sysfns/transfer_form.h"

namespace {

using Text = std::vector<uint8_t>;

// Turns a class record into the rows of its definition, in the order header, fields with a value,
// fields without one, methods, closing brace. One function makes several passes over the same
// member table, picking members by attribute or kind, so within each group the rows follow the
// table's order. Values and method bodies come from the transfer-form and function-listing
// routines.
constexpr uint8_t LEFT_BRACE = token_character(TOKEN_LEFT_BRACE);
constexpr uint8_t RIGHT_BRACE = token_character(TOKEN_RIGHT_BRACE);
constexpr uint8_t ASSIGN = token_character(TOKEN_ASSIGN);

void append(Text& out, const Text& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

// Rows are appended to what the caller passes, and nothing is appended when the name is no class.
bool class_text_rows(const Text& name, std::vector<Text>& rows, Workspace* ws) {
    uint64_t c = find_class_by_name(name.data(), unsigned(name.size()), ws);
    if (c == 0) return false;
    uint64_t count = member_count(ws, c);
    auto member_name = [&](uint64_t i) { return name_of_symbol(token_position(ws_load<uint16_t>(ws, member_entry(c, i) + ME_SYMBOL)), ws); };
    auto kind_of = [&](uint64_t i) { return ws_ref<uint8_t>(ws, member_entry(c, i) + ME_KIND); };
    auto attributes_of = [&](uint64_t i) { return ws_ref<uint8_t>(ws, member_entry(c, i) + ME_ATTRIBUTES); };

    Text header = name_of_symbol(ws_load<uint32_t>(ws, c + OR_NAME), ws);
    if (uint64_t p = parent_class(c, ws)) {
        append(header, utf8_to_apl(" : "));
        append(header, name_of_symbol(ws_load<uint32_t>(ws, p + OR_NAME), ws));
    }
    // Only the first private name has a blank after its semicolon: class Account with parent Base
    // and private A and B gives "Account : Base; A;B {".
    bool first_private = true;
    for (uint64_t i = 0; i < count; ++i) {
        if (!(attributes_of(i) & MEMBER_PRIVATE)) continue;
        header.push_back(APL_SEMICOLON);
        if (first_private) header.push_back(APL_BLANK);
        first_private = false;
        append(header, member_name(i));
    }
    header.push_back(APL_BLANK);
    header.push_back(LEFT_BRACE);
    rows.push_back(header);

    // Each group that has at least one row is followed by an empty row, which parts it from the
    // next.
    for (uint8_t group : {MEMBER_FIELD, MEMBER_FIELD_EMPTY}) {
        bool any = false;
        for (uint64_t i = 0; i < count; ++i) {
            if (kind_of(i) != group) continue;
            bool shared = attributes_of(i) & MEMBER_SHARED;
            Text row;
            if (shared) row.push_back(LEFT_BRACE);
            append(row, member_name(i));
            uint64_t value = ws_load<uint64_t>(ws, member_entry(c, i) + ME_VALUE);
            Text expression;
            // A value that has no expression text leaves the row as the bare name, like a field
            // declared without value. A shared, read-only Rate of 5 becomes {Rate←←5}.
            if (group == MEMBER_FIELD && value != 0 && value_expression_text(value, expression, ws)) {
                row.push_back(ASSIGN);
                if (attributes_of(i) & MEMBER_READONLY) row.push_back(ASSIGN);
                append(row, expression);
            }
            if (shared) row.push_back(RIGHT_BRACE);
            rows.push_back(row);
            any = true;
        }
        if (any) rows.emplace_back();
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t kind = kind_of(i);
        uint64_t value = ws_load<uint64_t>(ws, member_entry(c, i) + ME_VALUE);
        // An entry without a value has no lines to list.
        if (is_field_kind(kind) || value == 0) continue;
        std::vector<Text> lines = function_lines(value, ws);
        for (size_t k = 0; k < lines.size(); ++k) {
            // The opening ∇ goes onto the function's own header line; the closing one gets a row
            // to itself.
            if (k == 0) lines[k].insert(lines[k].begin(), APL_DEL);
            rows.push_back(lines[k]);
        }
        rows.push_back(Text{APL_DEL});
    }
    // Without methods the last row is the blank one after the fields, which must not stand before
    // the brace. The header row is there by now, so back() has a row to read.
    if (rows.back().empty()) rows.pop_back();
    rows.push_back(Text{RIGHT_BRACE});
    return true;
}
