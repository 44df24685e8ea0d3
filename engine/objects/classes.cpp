// Class records, fields, methods and the class-definition mode.
#include "engine/objects/classes.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/definition.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/core/object_hooks.h"
#include "engine/core/tokeniser.h"
#include "engine/objects/member_table.h"
#include "engine/objects/members.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/function_text.h"
#include "engine/workspace/commands.h"

namespace {


// Keeps APL classes as object records holding a table of member entries, and runs the mode in
// which a class is typed in line by line. A header line opens the mode and stores its own text;
// field lines are rewritten as assignments that run in the class's context; finished functions are
// moved from their names into the member table; the closing brace applies the private names and
// ends the mode. A single set-aside record keeps the outside meaning of a method's name while that
// method is being defined. Object numbers are stable while record positions are not, so the code
// looks records and entries up again after steps that may move blocks.
constexpr uint8_t CHAR_LEFT_BRACE = token_character(TOKEN_LEFT_BRACE);
constexpr uint8_t CHAR_RIGHT_BRACE = token_character(TOKEN_RIGHT_BRACE);
constexpr uint8_t CHAR_ASSIGN = token_character(TOKEN_ASSIGN);

// Bits of the object model's flag byte: a field line of a class definition
// runs; the line made its field; the field takes the line's value; a field
// without value is being declared.
constexpr uint8_t OBJECT_FLAG_FIELD_LINE = 1u << 0;
// Tells class_field_line_failed to erase the entry again, as it did not exist before the line.
constexpr uint8_t OBJECT_FLAG_FIELD_NEW = 1u << 1;
// Set only around the store itself, so that a failure is reported as one of storing and not of the
// expression.
constexpr uint8_t OBJECT_FLAG_FIELD_STORE = 1u << 2;
constexpr uint8_t OBJECT_FLAG_FIELD_DECLARE = 1u << 3;
// The whole group is cleared together when a field line ends, whether it succeeded or failed.
constexpr uint8_t OBJECT_FLAGS_FIELD =
    OBJECT_FLAG_FIELD_LINE | OBJECT_FLAG_FIELD_NEW | OBJECT_FLAG_FIELD_STORE | OBJECT_FLAG_FIELD_DECLARE;
constexpr const char* FIELD_NO_VALUE = "Class defn error: Expression did not yield valid result";
constexpr const char* FIELD_NOT_STORED = "Class defn error: Error assigning data to property";
constexpr const char* FIELD_NOT_DECLARED = "Class defn error: Error setting uninitialised property";
// The result of a refused class-definition line.
constexpr int CLASS_LINE_REFUSED = 12;
// Longest "Not found in class:" line.
constexpr size_t NOT_FOUND_LINE_LIMIT = 472;

uint8_t& object_flags(Workspace* ws) { return ws_ref<uint8_t>(ws, OBJECT_FLAGS_POS); }
uint16_t& defined_class_token(Workspace* ws) { return ws_ref<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS); }

bool is_name_start(uint8_t c) { return is_name_letter(c); }
bool is_name_char(uint8_t c) {
    return is_name_letter(c) || is_digit_char(c) || c == APL_HIGH_MINUS || c == APL_UNDERSCORE;
}

// A cursor over a line's text.
struct TextScan {
    const uint8_t* text;
    uint64_t at;
    uint64_t end;
    void blanks() {
        while (at < end && is_blank_char(text[at])) ++at;
    }
    bool done() {
        blanks();
        return at >= end;
    }
    // Gives 0 at the end of the range, so callers can compare with a character without testing the
    // bounds first.
    uint8_t peek() { return at < end ? text[at] : 0; }
    // A name (a ⎕ name reads as one too, starting with ⎕); empty when none.
    std::vector<uint8_t> name() {
        blanks();
        std::vector<uint8_t> out;
        uint64_t start = at;
        if (at < end && text[at] == APL_QUAD) ++at;
        if (at < end && is_name_start(text[at])) {
            while (at < end && is_name_char(text[at])) ++at;
        } else {
            // A ⎕ with no letter after it is no name: the cursor goes back to where it was, so the
            // caller sees the ⎕ still unread.
            at = start;
            return out;
        }
        out.assign(text + start, text + at);
        return out;
    }
};

bool is_system_name(const std::vector<uint8_t>& n) { return !n.empty() && n[0] == APL_QUAD; }

void class_message(const char* text, Workspace* ws) { print_message_text(text, ws); }

int refuse_line(const char* message, Workspace* ws) {
    class_message(message, ws);
    return CLASS_LINE_REFUSED;
}

// Adds the name to the symbol table when it is not there yet, so it is used only where a name is
// really being defined.
uint64_t symbol_of(const std::vector<uint8_t>& name, Workspace* ws) {
    return find_or_add_symbol(name.data(), unsigned(name.size()), ws);
}

uint64_t class_number(uint64_t record, Workspace* ws) { return ws_load<uint64_t>(ws, record + OR_NUMBER); }

}  // namespace

// The null reference pushed here is the block that name_class_record later fills in and gives to
// the symbol, so the two calls need this push before them. Until then no name refers to the new
// record, and the collection hold covers that time.
uint64_t make_class(uint64_t rel, uint64_t parent, Workspace* ws) {
    CollectionHold hold(ws);
    push_object_reference(0, ws);
    uint64_t n = new_class_record(parent, rel, ws);
    name_class_record(n, rel, ws);
    return n;
}

// A function or operator is a definition that has its own freeing routine; a field's value is a
// single block. The kind must therefore be the one the value was stored under, not the one about
// to replace it.
void free_member_value(uint8_t kind, uint64_t value, Workspace* ws) {
    if (value == 0) return;
    if (is_defined_function_class(kind))
        free_function_definition(value, ws);
    else
        free_block(value, ws);
}

namespace {

// Whether class n is object m's class (m itself for a class) or one of its
// ancestors; class n itself is not looked up.
bool class_chain_holds(uint64_t m, uint64_t n, Workspace* ws) {
    // An instance starts the walk at its class, a class at itself. With D derived from C, an
    // instance of D gives true for both C and D.
    uint64_t r = lookup_object(m, ws);
    if (r == 0 || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return false;
    uint64_t c = is_class_record(ws, r) ? m : ws_load<uint64_t>(ws, r + OR_CLASS);
    // The number of steps is bounded by the capacity of the object table, so the walk ends even if
    // the links should form a ring.
    uint64_t steps = ws_load<uint64_t>(ws, ws->object_table + OBJECT_TABLE_CAPACITY);
    while (c != 0 && c != n && steps-- != 0) {
        uint64_t k = lookup_object(c, ws);
        c = k != 0 ? ws_load<uint64_t>(ws, k + OR_LINK) : 0;
    }
    return c != 0 && c == n;
}

}  // namespace

// A level counts only when its object finds the method in class n itself. If a derived class has
// its own method of that name, levels running on its instances have the derived class as owner and
// are left alone. The old entry must still be in the table when this is called, as the search goes
// through it.
void damage_levels_of_method(uint64_t n, uint16_t token, Workspace* ws) {
    report_method_si_damage(
        token,
        [&](uint64_t object) {
            uint64_t owner = 0;
            uint64_t r = lookup_object(object, ws);
            if (r != 0) find_class_member(token, class_of_object(r, ws), owner, ws);
            return owner != 0 && class_number(owner, ws) == n;
        },
        true, ws);
}

// A removed member leaves its room at the end of the record, which the
// next ones take before the record grows.
uint64_t reserve_member_entries(uint64_t n, uint64_t more, Workspace* ws) {
    // Returns the record's position after any growth; a position the caller held before may be out
    // of date. With room for the entries already there, nothing grows.
    uint64_t r = lookup_object(n, ws);
    uint64_t end = member_entry(r, member_count(ws, r) + more);
    uint64_t limit = r + block_size(ws, r);
    return end > limit ? grow_object_record(n, end - limit, ws) : r;
}

// Adds an entry for `token` at the end of object n's member table; returns
// it.  One use of the symbol is counted.
uint64_t add_member_entry(uint64_t n, uint16_t token, uint8_t kind, Workspace* ws) {
    // Does not look for an existing entry of the same name: callers do that first with
    // own_member_entry, which keeps each name single in a table.
    uint64_t r = reserve_member_entries(n, 1, ws);
    uint64_t count = member_count(ws, r);
    uint64_t e = member_entry(r, count);
    // The room may hold old bytes, so the entry starts as all zeros: no value and no attributes.
    std::memset(ws_ptr(ws, e), 0, MEMBER_ENTRY_BYTES);
    ws_store<uint16_t>(ws, e + ME_SYMBOL, token);
    ws_ref<uint8_t>(ws, e + ME_KIND) = kind;
    ws_store<uint64_t>(ws, r + OR_MEMBER_COUNT, count + 1);
    add_symbol_use(token_position(token), ws);
    return e;
}

// Does not free a value already in the entry: callers read the old one first and free it
// themselves.
void attach_value(uint64_t entry, uint64_t value, Workspace* ws) {
    ws_store<uint64_t>(ws, entry + ME_VALUE, value);
    if (value == 0) return;
    block_kind(ws, value) = OWNER_FIXED;
    // The back reference is the position of the slot inside this entry, so it has to be set again
    // when the entry moves, as remove_member_entry does.
    block_backref(ws, value) = entry + ME_VALUE;
}

// Searches this one record and not its ancestors. The result is a position, good only until the
// record moves or its table changes.
uint64_t own_member_entry(uint64_t record, uint16_t token, Workspace* ws) {
    for (uint64_t i = 0, count = member_count(ws, record); i < count; ++i)
        if (ws_load<uint16_t>(ws, member_entry(record, i) + ME_SYMBOL) == token) return member_entry(record, i);
    return 0;
}

// Returns the object number, not the position. The record carries its name's symbol from here on,
// but the symbol refers to the class only after name_class_record.
uint64_t new_class_record(uint64_t parent, uint64_t rel, Workspace* ws) {
    uint64_t n = new_object_record(OR_MEMBERS, ws);
    uint64_t r = lookup_object(n, ws);
    block_kind(ws, r) = OWNER_CLASS;
    ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) = ARCHITECTURE_APL;
    ws_ref<uint8_t>(ws, r + OR_TYPE) = OBJECT_TYPE_CLASS;
    ws_store<uint64_t>(ws, r + OR_LINK, parent);
    ws_store<uint32_t>(ws, r + OR_NAME, uint32_t(rel));
    stamp_class_change(r, ws);
    return n;
}

void name_class_record(uint64_t n, uint64_t rel, Workspace* ws) {
    // The top stack item must be the reference pushed before the record was made.
    uint64_t b = top_item(ws).value;
    ws_store<uint64_t>(ws, b + ARRAY_SHAPE, n);
    // The item gives up its block before it is popped, since the symbol owns the block from here
    // on.
    top_item(ws).tag &= uint8_t(~TAG_OWNS);
    ws->stack_top += 16;
    give_block_to_symbol(b, rel, ws);
    SymbolEntry& e = symbol_at(ws, rel);
    // The shadowed bit belongs to the symbol's localisation and not to its meaning, so it survives
    // the change of class.
    e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_OBJECT_REFERENCE);
}

namespace {

// Gives the entry of `token` in object n a copy of the value of the item
// at `value_item`; its old value is freed.  An absent entry is added once
// the copy is made, in the room and with the symbol use the caller made
// sure of.
void store_field_value(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    // The block size includes the header, which is left out because alloc_block and the copy deal
    // in data bytes.
    uint64_t bytes = block_size(ws, item_value_block(value_item, ws)) - BLOCK_HEADER_BYTES;
    uint64_t copy = alloc_block(bytes, ws);
    // The source is read through the stack item again, as the allocation may have moved the block
    // it refers to.
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, item_value_block(value_item, ws) + BLOCK_DATA), bytes);
    block_kind(ws, copy) = OWNER_FIXED;
    // The entry is looked up only after the copy exists. If the allocation fails, the table and
    // the old value are still as they were.
    uint64_t e = own_member_entry(lookup_object(n, ws), token, ws);
    if (e == 0) e = add_member_entry(n, token, MEMBER_FIELD, ws);
    uint64_t old = ws_load<uint64_t>(ws, e + ME_VALUE);
    ws_ref<uint8_t>(ws, e + ME_KIND) = MEMBER_FIELD;
    attach_value(e, copy, ws);
    // The old value goes last, once the entry already refers to the new one.
    if (old != 0) free_block(old, ws);
}

// ------------------------------------------------------------ definition mode

constexpr uint64_t ASIDE_TOKEN = SET_ASIDE_RECORD_POS + 2;
// The record has room for one name: its token, its value and its name class. A token of 0 means
// nothing is set aside.
constexpr uint64_t ASIDE_VALUE = SET_ASIDE_RECORD_POS + 8;
constexpr uint64_t ASIDE_CLASS = SET_ASIDE_RECORD_POS + 16;

// Tells whether a name's value is a heap block whose back reference must follow it. For the
// classes excluded here the value must not be used as a block position.
bool meaning_holds_block(uint8_t cls) {
    cls &= 0x7F;
    return cls != NC_UNDEFINED && cls != NC_SYSTEM_FUNCTION && cls != NC_SYSTEM_VARIABLE && cls != NC_PERMANENT;
}

// Gives a name set aside its own meaning back.
void restore_name_set_aside(Workspace* ws) {
    uint16_t token = ws_load<uint16_t>(ws, ASIDE_TOKEN);
    if (token == 0) return;
    uint64_t rel = token_position(token);
    SymbolEntry& s = symbol_at(ws, rel);
    // A function still under the name at this point was not taken into a class, and it is freed
    // because the old meaning is about to overwrite it. A function that was taken must have left
    // the name before this call.
    if (is_defined_function_class(s.name_class & 0x7F) && s.value != 0) free_function_definition(s.value, ws);
    SymbolEntry& e = symbol_at(ws, rel);
    e.value = ws_load<uint64_t>(ws, ASIDE_VALUE);
    e.name_class = ws_ref<uint8_t>(ws, ASIDE_CLASS);
    // While aside, the block referred back to the set-aside record; now it refers to its symbol
    // again.
    if (meaning_holds_block(e.name_class) && e.value != 0) block_backref(ws, e.value) = SYSVAR_TABLE_POS + rel;
    // Clearing the record makes a second call harmless.
    std::memset(ws_ptr(ws, SET_ASIDE_RECORD_POS), 0, SET_ASIDE_RECORD_BYTES);
}

std::vector<uint8_t> header_text(Workspace* ws) {
    uint64_t b = ws_load<uint64_t>(ws, OPEN_CLASS_POS);
    // The block holds the length in its first 8 bytes and the header's characters after them.
    uint64_t length = ws_load<uint64_t>(ws, b + BLOCK_DATA);
    const uint8_t* text = ws_ptr(ws, b + BLOCK_DATA + 8);
    return std::vector<uint8_t>(text, text + length);
}

struct ClassHeader {
    std::vector<uint8_t> label;
    std::vector<std::vector<uint8_t>> names;
    bool closes = false;
};

// Reads a header "∇ [label:] names {" or "... {}"; false when the line is no
// class header.  `error` receives a refusal's message.
bool read_class_header(const uint8_t* text, uint64_t length, ClassHeader& h, const char*& error) {
    error = nullptr;
    TextScan t{text, 0, length};
    if (t.done() || t.peek() != APL_DEL) return false;
    uint64_t last = length;
    while (last > 0 && is_blank_char(text[last - 1])) --last;
    if (last == 0) return false;
    bool braces = text[last - 1] == CHAR_LEFT_BRACE ||
                  (text[last - 1] == CHAR_RIGHT_BRACE && last >= 2 && text[last - 2] == CHAR_LEFT_BRACE);
    if (!braces) return false;
    h.closes = text[last - 1] == CHAR_RIGHT_BRACE;
    // The names end before the brace or pair of braces. In "∇ A{}" last is 5 and the header closes
    // itself, so the end becomes 3, just after the A.
    t.end = last - (h.closes ? 2 : 1);
    ++t.at;
    std::vector<uint8_t> first = t.name();
    if (first.empty()) {
        error = "";
        return true;
    }
    t.blanks();
    // Only the first name can be a label; a colon further on reads as no name and makes the header
    // an error.
    if (t.peek() == APL_COLON) {
        ++t.at;
        h.label = first;
    } else {
        h.names.push_back(first);
    }
    while (!t.done()) {
        std::vector<uint8_t> n = t.name();
        if (n.empty()) {
            error = "";
            return true;
        }
        h.names.push_back(n);
    }
    if (h.label.empty() && h.names.empty()) error = "";
    for (const auto& n : h.names)
        if (is_system_name(n)) error = "System functions/variables not valid in class header";
    if (is_system_name(h.label)) error = "System functions/variables not valid in class header";
    return true;
}

// The class name, the parent name (empty for none) and the private names.
void header_parts(const ClassHeader& h, std::vector<uint8_t>& name, std::vector<uint8_t>& parent,
                  std::vector<std::vector<uint8_t>>& privates) {
    // A label makes the next name the parent: label A with names B C D is class A, parent B,
    // private C and D. Without a label, names A C give class A with no parent named and C private.
    // In that case there must be at least one name, which read_class_header checks.
    size_t next = 0;
    if (!h.label.empty()) {
        name = h.label;
        if (!h.names.empty()) parent = h.names[next++];
    } else {
        name = h.names[next++];
    }
    privates.assign(h.names.begin() + long(next), h.names.end());
}

void end_class_definition(Workspace* ws);

int begin_class_definition(const uint8_t* text, uint64_t length, const ClassHeader& h, Workspace* ws) {
    // Definitions do not nest, as there is one place for the open header and one for the class
    // token.
    if (class_being_defined(ws)) return refuse_line("Already in class definition mode", ws);
    std::vector<uint8_t> name, parent;
    std::vector<std::vector<uint8_t>> privates;
    header_parts(h, name, parent, privates);
    if (name.size() > MAX_NAME_LENGTH || parent.size() > MAX_NAME_LENGTH) syntax_error_invalid_item(ws);
    uint64_t parent_record = 0;
    if (!parent.empty()) {
        parent_record = find_class_by_name(parent.data(), unsigned(parent.size()), ws);
        if (parent_record == 0) return refuse_line("Parent class not valid", ws);
    }
    uint64_t rel = symbol_of(name, ws);
    uint64_t existing = class_of_symbol(rel, ws);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    if (existing != 0) {
        // Opening an existing class again adds to it. Its parent may be left out, but a parent
        // that is given must be the one it has.
        if (parent_record != 0 && ws_load<uint64_t>(ws, existing + OR_LINK) != class_number(parent_record, ws))
            return refuse_line("Class already inherits from a different parent class", ws);
    } else if (cls != NC_UNDEFINED) {
        return refuse_line("Name already in use", ws);
    } else {
        make_class(rel, parent_record != 0 ? class_number(parent_record, ws) : 0, ws);
    }
    // The header's text is kept for the end of the definition.
    uint64_t b = alloc_block(8 + length, ws);
    // The block belongs to a fixed position of the workspace, and its back reference names that
    // position.
    block_kind(ws, b) = OWNER_FIXED;
    block_backref(ws, b) = OPEN_CLASS_POS;
    ws_store<uint64_t>(ws, b + BLOCK_DATA, length);
    std::memcpy(ws_ptr(ws, b + BLOCK_DATA + 8), text, length);
    ws_store<uint64_t>(ws, OPEN_CLASS_POS, b);
    // From here defined_class finds the class through this token.
    defined_class_token(ws) = symbol_token(rel);
    // A header ending in {} opens and closes in one line, so the class is made or has its private
    // names set with no further lines.
    if (h.closes) end_class_definition(ws);
    return TOKENISE_NOTHING;
}

// The class being defined, also while its name is set aside for the
// definition of its constructor.
uint64_t defined_class(Workspace* ws) {
    // A constructor has the class's own name. While one is being defined that name is set aside,
    // so the class reference is read from the set-aside record instead of the symbol.
    if (ws_load<uint16_t>(ws, ASIDE_TOKEN) == defined_class_token(ws) &&
        (ws_ref<uint8_t>(ws, ASIDE_CLASS) & 0x7F) == NC_OBJECT_REFERENCE) {
        int64_t n = single_reference(ws_load<uint64_t>(ws, ASIDE_VALUE), false, ws);
        return n > 0 ? lookup_object(uint64_t(n), ws) : 0;
    }
    return class_of_symbol(token_position(defined_class_token(ws)), ws);
}

void end_class_definition(Workspace* ws) {
    // The stored header was accepted when the class was opened, so reading it again gives the same
    // parts.
    std::vector<uint8_t> text = header_text(ws);
    ClassHeader h;
    const char* error;
    read_class_header(text.data(), text.size(), h, error);
    std::vector<uint8_t> name, parent;
    std::vector<std::vector<uint8_t>> privates;
    header_parts(h, name, parent, privates);
    if (uint64_t r = defined_class(ws)) {
        // Private marks are first taken off all members, then set from the header. Opening a class
        // again with fewer private names therefore makes the others public.
        for (uint64_t i = 0, count = member_count(ws, r); i < count; ++i)
            ws_ref<uint8_t>(ws, member_entry(r, i) + ME_ATTRIBUTES) &= uint8_t(~MEMBER_PRIVATE);
        std::vector<uint8_t> missing = utf8_to_apl("Not found in class:");
        size_t base = missing.size();
        for (const auto& p : privates) {
            // The name is looked up without being added, so a private name that matches no member
            // leaves no new symbol behind.
            put_name_in_buffer(p.data(), unsigned(p.size()), ws);
            SymbolLookup found = lookup_symbol(unsigned(p.size()), ws);
            uint64_t e = found.absent ? 0 : own_member_entry(r, symbol_token(found.position), ws);
            if (e != 0) {
                ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES) |= MEMBER_PRIVATE;
            } else if (missing.size() < NOT_FOUND_LINE_LIMIT) {
                missing.push_back(APL_BLANK);
                missing.insert(missing.end(), p.begin(), p.end());
            }
        }
        // Nothing is printed unless a name was added after the heading.
        if (missing.size() > base) class_message(apl_to_utf8(missing.data(), missing.size()).c_str(), ws);
        stamp_class_change(r, ws);
    }
    restore_name_set_aside(ws);
    free_block(ws_load<uint64_t>(ws, OPEN_CLASS_POS), ws);
    ws_store<uint64_t>(ws, OPEN_CLASS_POS, 0);
    // A zero token ends the mode, so it is cleared last, after the steps that need the open header
    // and the name set aside.
    defined_class_token(ws) = 0;
}

// A field line: [{] name [← [←] expression] [}].
int class_field_line(const uint8_t* text, uint64_t length, int& result, Workspace* ws) {
    TextScan t{text, 0, length};
    t.blanks();
    uint64_t last = length;
    while (last > t.at && is_blank_char(text[last - 1])) --last;
    bool opens = t.peek() == CHAR_LEFT_BRACE;
    bool closes = last > t.at && text[last - 1] == CHAR_RIGHT_BRACE;
    // The braces mark the field as shared and must come as a pair around the whole line.
    if (opens != closes) return refuse_line("Class defn error: Mis-matched curly braces", ws);
    if (opens) {
        ++t.at;
        t.end = last - 1;
    } else {
        t.end = last;
    }
    std::vector<uint8_t> name = t.name();
    if (name.empty()) return refuse_line("Class defn error: Expecting property name", ws);
    if (is_system_name(name) || name.size() > MAX_NAME_LENGTH) return refuse_line("Class defn error: Invalid property name", ws);
    uint8_t attributes = opens ? MEMBER_SHARED : 0;
    uint64_t n = class_number(defined_class(ws), ws);
    uint16_t token = symbol_token(symbol_of(name, ws));
    if (t.done()) {
        // The flag is up only during this call, so that an error in it is reported as a failed
        // declaration.
        object_flags(ws) |= OBJECT_FLAG_FIELD_DECLARE;
        // With no value item a field already there keeps its value; a new one is added empty.
        set_class_field(n, token, 0, ws);
        object_flags(ws) &= uint8_t(~OBJECT_FLAG_FIELD_DECLARE);
    } else {
        if (t.peek() != CHAR_ASSIGN) return refuse_line("Class defn error: Expecting assignment arrow after property name", ws);
        ++t.at;
        // The second arrow must follow the first directly, with no blank between them.
        if (t.at < t.end && text[t.at] == CHAR_ASSIGN) {
            ++t.at;
            attributes |= MEMBER_READONLY;
        }
        uint64_t owner;
        uint64_t e = find_class_member(token, lookup_object(n, ws), owner, ws);
        // A field found in an ancestor does not count: the class gets an entry of its own, which
        // then hides the inherited one.
        bool made = e == 0 || owner != lookup_object(n, ws);
        // The empty entry is made before the line runs, so that the attributes set below have an
        // entry to go to. It is erased again if the line fails.
        if (made) set_class_field(n, token, 0, ws);
        // The line runs as name←expression in the class's context; its
        // assignment sets the class-wide value.
        std::vector<uint8_t> line(name);
        // For {Rate←←5} the line that runs is Rate←5: the braces and the second arrow live on only
        // as attributes.
        line.push_back(CHAR_ASSIGN);
        line.insert(line.end(), text + t.at, text + t.end);
        result = tokenise_line(line.data(), line.size(), ws);
        if (result == TOKENISE_READY) {
            object_flags(ws) |= uint8_t(OBJECT_FLAG_FIELD_LINE | (made ? OBJECT_FLAG_FIELD_NEW : 0));
            // Kept so that a failed line can erase the field it made.
            ws_store<uint16_t>(ws, FIELD_LINE_TOKEN_POS, token);
            // The line runs in the class's context at the session's
            // level, which may be a suspended method's: that level has
            // its object back when the line ends.
            ws_store<uint64_t>(ws, FIELD_LINE_OBJECT_POS, ws->current_class);
            ws->current_class = n;
        }
    }
    uint64_t r = lookup_object(n, ws);
    uint64_t e = own_member_entry(r, token, ws);
    uint8_t& a = ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES);
    // The attributes are replaced, not added to: defining {X←1} and later X←1 leaves X no longer
    // shared.
    a = uint8_t((a & ~MEMBER_ATTRIBUTE_BITS) | attributes);
    stamp_class_change(r, ws);
    return result;
}

}  // namespace

std::vector<uint8_t> name_of_symbol(uint64_t rel, Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH + 1];
    unsigned n = symbol_name(rel, name, MAX_NAME_LENGTH, ws);
    return std::vector<uint8_t>(name, name + n);
}

// Returns the position of the class record, or 0 when the name holds no reference, the null
// object, or an instance.
uint64_t class_of_symbol(uint64_t rel, Workspace* ws) {
    const SymbolEntry& e = symbol_at(ws, rel);
    if ((e.name_class & 0x7F) != NC_OBJECT_REFERENCE || e.value == 0) return 0;
    int64_t n = single_reference(e.value, false, ws);
    if (n <= 0) return 0;
    uint64_t r = lookup_object(uint64_t(n), ws);
    return r != 0 && is_class_record(ws, r) ? r : 0;
}

uint64_t find_class_by_name(const uint8_t* name, unsigned length, Workspace* ws) {
    if (length == 0 || length > MAX_NAME_LENGTH) return 0;
    put_name_in_buffer(name, length, ws);
    SymbolLookup found = lookup_symbol(length, ws);
    if (found.absent) return 0;
    // The usual case, where the name itself holds the class; the lookup above never adds a symbol.
    if (uint64_t r = class_of_symbol(found.position, ws)) return r;
    // In its running constructors a class's name holds the newest
    // constructor's copy; the class is the meaning the first of them keeps
    // aside.
    uint64_t kept = running_method_record(found.position, ws, true);
    if (kept == 0 || (ws_ref<uint8_t>(ws, kept + LREC_CLASS) & 0x7F) != NC_OBJECT_REFERENCE) return 0;
    uint64_t value = ws_load<uint64_t>(ws, kept + LREC_VALUE);
    int64_t n = value != 0 ? single_reference(value, false, ws) : 0;
    uint64_t r = n > 0 ? lookup_object(uint64_t(n), ws) : 0;
    return r != 0 && is_class_record(ws, r) ? r : 0;
}

// A class gives itself, an instance its class. The result is 0 for objects of another architecture
// and for a class that has no name.
uint64_t class_of_object(uint64_t record, Workspace* ws) {
    if (record == 0 || ws_ref<uint8_t>(ws, record + OR_ARCHITECTURE) != ARCHITECTURE_APL) return 0;
    if (is_class_record(ws, record)) return record;
    uint64_t c = lookup_object(ws_load<uint64_t>(ws, record + OR_CLASS), ws);
    return c != 0 && ws_load<uint32_t>(ws, c + OR_NAME) != 0 ? c : 0;
}

uint16_t class_name_token(uint64_t n, Workspace* ws) {
    uint64_t c = class_of_object(lookup_object(n, ws), ws);
    return c != 0 ? symbol_token(uint64_t(ws_load<uint32_t>(ws, c + OR_NAME))) : 0;
}

// Accepts a variable as well as an object reference, and returns the object's number where
// class_of_symbol returns a record's position.
uint64_t object_of_name(uint64_t rel, Workspace* ws) {
    const SymbolEntry& s = symbol_at(ws, rel);
    uint8_t cls = s.name_class & 0x7F;
    if ((cls != NC_OBJECT_REFERENCE && cls != NC_VARIABLE) || s.value == 0) return 0;
    int64_t n = single_reference(s.value, false, ws);
    return n > 0 ? uint64_t(n) : 0;
}

// Gives -1 when object n has no class, which differs from a class that lacks the member.
int member_name_class(uint64_t n, uint16_t token, Workspace* ws) {
    uint64_t c = class_of_object(lookup_object(n, ws), ws);
    if (c == 0) return -1;
    uint64_t owner;
    uint64_t e = find_class_member(token, c, owner, ws);
    if (e == 0) return MEMBER_NOT_FOUND;
    uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    if (is_field_kind(kind)) return MEMBER_ROW_FIELD;
    if (is_operator_class(kind)) return MEMBER_ROW_OPERATOR;
    // A constructor is a method named like the class that owns it, not like the object's class:
    // with B derived from A, a method A found through B is still a constructor.
    return token_position(token) == ws_load<uint32_t>(ws, owner + OR_NAME) ? MEMBER_ROW_CONSTRUCTOR : MEMBER_ROW_METHOD;
}

uint64_t member_function_header(uint64_t n, uint16_t token, Workspace* ws) {
    uint64_t c = class_of_object(lookup_object(n, ws), ws);
    if (c == 0) return 0;
    uint64_t owner;
    uint64_t e = find_class_member(token, c, owner, ws);
    // Methods inherited from an ancestor are found too; fields and unknown names give 0.
    return e != 0 && is_defined_function_class(ws_ref<uint8_t>(ws, e + ME_KIND)) ? ws_load<uint64_t>(ws, e + ME_VALUE)
                                                                                 : 0;
}

uint64_t parent_class(uint64_t class_record, Workspace* ws) {
    return lookup_object(ws_load<uint64_t>(ws, class_record + OR_LINK), ws);
}

bool set_class_parent(uint64_t class_record, uint64_t parent_record, Workspace* ws) {
    uint64_t n = ws_load<uint64_t>(ws, class_record + OR_NUMBER);
    // A class may not become its own ancestor.
    for (uint64_t p = parent_record; p != 0; p = parent_class(p, ws))
        if (ws_load<uint64_t>(ws, p + OR_NUMBER) == n) return false;
    ws_store<uint64_t>(ws, class_record + OR_LINK,
                       parent_record != 0 ? ws_load<uint64_t>(ws, parent_record + OR_NUMBER) : 0);
    if (parent_record != 0) stamp_class_change(class_record, ws);
    return true;
}

uint64_t find_class_member(uint16_t token, uint64_t class_record, uint64_t& owner, Workspace* ws) {
    // The nearest definition wins, so a derived class's member hides an ancestor's of the same
    // name. `owner` tells the caller which class supplied it, and is 0 when none did.
    for (uint64_t c = class_record; c != 0; c = parent_class(c, ws)) {
        if (uint64_t e = own_member_entry(c, token, ws)) {
            owner = c;
            return e;
        }
    }
    owner = 0;
    return 0;
}

uint64_t find_own_member(uint16_t token, uint64_t record, Workspace* ws) {
    // A class record gives 0 even when it has the member: this asks only for values an instance
    // holds itself.
    if (record == 0 || is_class_record(ws, record)) return 0;
    return own_member_entry(record, token, ws);
}

// Sets the class's own field, or with a zero value_item just declares it. Ancestors are not
// searched, so a field inherited so far gets an entry in class n.
void set_class_field(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    uint64_t e = own_member_entry(lookup_object(n, ws), token, ws);
    // A method of this name gives way to the field. Its definition is freed under its old kind
    // before the kind is changed.
    if (e != 0 && !is_field_kind(ws_ref<uint8_t>(ws, e + ME_KIND))) {
        free_member_value(ws_ref<uint8_t>(ws, e + ME_KIND), ws_load<uint64_t>(ws, e + ME_VALUE), ws);
        ws_store<uint64_t>(ws, e + ME_VALUE, 0);
        ws_ref<uint8_t>(ws, e + ME_KIND) = MEMBER_FIELD_EMPTY;
    }
    if (e == 0) add_member_entry(n, token, MEMBER_FIELD_EMPTY, ws);
    if (value_item != 0) store_field_value(n, token, value_item, ws);
    stamp_class_change(lookup_object(n, ws), ws);
}

// Makes the room ahead of the store, so that add_member_entry later finds it and need not grow the
// record. An entry already there needs no room.
void reserve_field_entry(uint64_t n, uint16_t token, bool class_wide, unsigned more, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    if (own_member_entry(lookup_object(n, ws), token, ws) != 0) return;
    if (!class_wide) check_symbol_uses(token_position(token), more, ws);
    reserve_member_entries(n, more, ws);
}

// Moves the stack item's block into the field without copying it, unlike store_field_value.
void give_block_to_field(uint64_t n, uint16_t token, bool class_wide, uint64_t value_item, Workspace* ws) {
    uint64_t e = own_member_entry(lookup_object(n, ws), token, ws);
    if (e != 0 && !is_field_kind(ws_ref<uint8_t>(ws, e + ME_KIND))) {
        free_member_value(ws_ref<uint8_t>(ws, e + ME_KIND), ws_load<uint64_t>(ws, e + ME_VALUE), ws);
        ws_store<uint64_t>(ws, e + ME_VALUE, 0);
    }
    if (e == 0) e = add_member_entry(n, token, MEMBER_FIELD, ws);
    StackItem& it = ws_item(ws, value_item);
    // The item no longer owns the block, so the entry becomes its one owner.
    it.tag &= uint8_t(~TAG_OWNS);
    uint64_t old = ws_load<uint64_t>(ws, e + ME_VALUE);
    ws_ref<uint8_t>(ws, e + ME_KIND) = MEMBER_FIELD;
    attach_value(e, it.value, ws);
    if (old != 0) free_block(old, ws);
    // Only a change to the class itself is stamped; an instance's own value leaves the class as it
    // was.
    if (class_wide) stamp_class_change(lookup_object(n, ws), ws);
}

void set_instance_field(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    // An instance's own entry hides its class's value, so it is added only
    // with the value copied: WS FULL leaves the member reading as before.
    if (own_member_entry(lookup_object(n, ws), token, ws) == 0) {
        // The check and the room come first because store_field_value counts on both when it adds
        // the entry.
        check_symbol_uses(token_position(token), 1, ws);
        reserve_member_entries(n, 1, ws);
    }
    store_field_value(n, token, value_item, ws);
}

// Works in three steps whose order matters: levels are damaged while the links still lead to this
// class, then the objects pointing at it are passed to its parent, and last its members are freed.
void unlink_deleted_class(uint64_t record, Workspace* ws) {
    uint64_t n = ws_load<uint64_t>(ws, record + OR_NUMBER);
    uint64_t parent = ws_load<uint64_t>(ws, record + OR_LINK);
    if (n != 0) {
        // The suspended levels of its methods are damaged, unreported: the
        // class goes while its block is freed, where nothing is printed.
        for (uint64_t i = 0, count = member_count(ws, record); i < count; ++i) {
            uint64_t e = member_entry(record, i);
            if (!is_defined_function_class(ws_ref<uint8_t>(ws, e + ME_KIND))) continue;
            report_method_si_damage(
                ws_load<uint16_t>(ws, e + ME_SYMBOL), [&](uint64_t object) { return class_chain_holds(object, n, ws); },
                false, ws);
        }
        // Without a parent the name becomes 0, as does the class number stored in the instances.
        uint32_t parent_name = parent != 0 && lookup_object(parent, ws) ? ws_load<uint32_t>(ws, lookup_object(parent, ws) + OR_NAME) : 0;
        for_each_object(ws, [&](uint64_t m) {
            uint64_t r = lookup_object(m, ws);
            if (ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return;
            if (is_class_record(ws, r)) {
                // Derived classes close the gap: if C stood between A and D, D now derives from A
                // directly.
                if (ws_load<uint64_t>(ws, r + OR_LINK) == n) ws_store<uint64_t>(ws, r + OR_LINK, parent);
            } else if (ws_load<uint64_t>(ws, r + OR_CLASS) == n) {
                // Instances of the deleted class become instances of its parent and take over the
                // parent's name as well.
                ws_store<uint64_t>(ws, r + OR_CLASS, parent);
                ws_store<uint32_t>(ws, r + OR_NAME, parent_name);
            }
        });
    }
    for (uint64_t i = 0, count = member_count(ws, record); i < count; ++i) {
        uint64_t e = member_entry(record, i);
        uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
        uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
        // The slot is emptied before the value is freed, so the entry never refers to a freed
        // block.
        ws_store<uint64_t>(ws, e + ME_VALUE, 0);
        if (kind != MEMBER_FIELD_EMPTY) free_member_value(kind, value, ws);
        // Gives back the symbol use that add_member_entry counted for this entry.
        release_shared_value(token_position(ws_load<uint16_t>(ws, e + ME_SYMBOL)), ws);
    }
}

// True means the line was dealt with here and `result` says how to go on; false leaves it to the
// ordinary handling of input.
bool class_definition_line(const uint8_t* text, uint64_t length, int& result, Workspace* ws) {
    result = TOKENISE_NOTHING;
    ClassHeader h;
    const char* error;
    if (read_class_header(text, length, h, error)) {
        if (error != nullptr) {
            if (*error) class_message(error, ws);
            syntax_error_invalid_item(ws);
        }
        result = begin_class_definition(text, length, h, ws);
        return true;
    }
    if (!class_being_defined(ws)) return false;
    // A method definition that was given up can leave a name set aside, so its meaning is put back
    // before the next line is read.
    restore_name_set_aside(ws);
    TextScan t{text, 0, length};
    if (t.done()) return false;
    uint8_t first = t.peek();
    // These lines keep their usual meaning inside a class: function definitions, system commands
    // and comments.
    if (first == APL_DEL || first == APL_DEL_TILDE || first == APL_RIGHT_PAREN || first == APL_LAMP) return false;
    if (first == CHAR_RIGHT_BRACE) {
        ++t.at;
        // A brace ends the class only when it stands alone. With more text after it the line goes
        // on to class_field_line, which refuses it.
        if (t.done()) {
            end_class_definition(ws);
            return true;
        }
    }
    // `result` is still TOKENISE_NOTHING here, which is what a field declared without value
    // returns.
    result = class_field_line(text, length, result, ws);
    return true;
}

void take_method_into_class(uint64_t rel, Workspace* ws) {
    uint64_t r = defined_class(ws);
    SymbolEntry& s = symbol_at(ws, rel);
    uint8_t kind = s.name_class & 0x7F;
    // With no class or no function to take, only the name's earlier meaning needs putting back.
    if (r == 0 || !is_defined_function_class(kind) || s.value == 0) {
        restore_name_set_aside(ws);
        return;
    }
    uint64_t n = class_number(r, ws);
    uint16_t token = symbol_token(rel);
    uint64_t e = own_member_entry(r, token, ws);
    if (e == 0) {
        e = add_member_entry(n, token, kind, ws);
    } else {
        uint8_t old_kind = ws_ref<uint8_t>(ws, e + ME_KIND);
        if (is_defined_function_class(old_kind)) {
            // Levels running the old method are damaged while its entry still leads to it. The
            // entry is then looked up again, as that step may move the record.
            damage_levels_of_method(n, token, ws);
            e = own_member_entry(lookup_object(n, ws), token, ws);
        }
        // Freed under the old kind, which may be a field's: a method may replace a field of the
        // same name. The entry keeps its attributes.
        free_member_value(old_kind, ws_load<uint64_t>(ws, e + ME_VALUE), ws);
    }
    // The function leaves its name, which becomes undefined; the entry
    // holds it.
    SymbolEntry& moved = symbol_at(ws, rel);
    uint64_t header = moved.value;
    // The name must be emptied before the restore below, which frees a function still found under
    // the name. Left there, the method just given to the class would be freed.
    moved.value = 0;
    moved.name_class = uint8_t((moved.name_class & NC_SHADOWED) | NC_UNDEFINED);
    ws_ref<uint8_t>(ws, e + ME_KIND) = kind;
    attach_value(e, header, ws);
    stamp_class_change(lookup_object(n, ws), ws);
    restore_name_set_aside(ws);
}

void set_name_aside(uint64_t rel, Workspace* ws) {
    // There is one record for names set aside, so a name already in it gets its meaning back
    // first.
    restore_name_set_aside(ws);
    SymbolEntry& s = symbol_at(ws, rel);
    ws_store<uint16_t>(ws, ASIDE_TOKEN, symbol_token(rel));
    ws_store<uint64_t>(ws, ASIDE_VALUE, s.value);
    ws_ref<uint8_t>(ws, ASIDE_CLASS) = s.name_class;
    // The block now refers back to the set-aside record, which holds it until the name is
    // restored.
    if (meaning_holds_block(s.name_class) && s.value != 0) block_backref(ws, s.value) = SET_ASIDE_RECORD_POS;
    s.value = 0;
    s.name_class = uint8_t((s.name_class & NC_SHADOWED) | NC_UNDEFINED);
}

namespace {

void set_meaning_aside(uint64_t rel, Workspace* ws) {
    // An undefined name has nothing to keep, and the record stays free.
    if ((symbol_at(ws, rel).name_class & 0x7F) != NC_UNDEFINED) set_name_aside(rel, ws);
}

// Called by the fix once its text is accepted, when the header names a
// function other than the one set aside: the definition the method
// replaces outside the class waits aside in its place instead of being
// freed, and the name set aside before has its meaning back.
void set_replaced_definition_aside(uint64_t position, Workspace* ws) {
    uint64_t replaced = fix_replaced_definition(ws);
    // Zero means the fix replaced nothing, and whatever is set aside stays there.
    if (replaced == 0) return;
    restore_name_set_aside(ws);
    ws_store<uint16_t>(ws, ASIDE_TOKEN, symbol_token(position));
    ws_store<uint64_t>(ws, ASIDE_VALUE, replaced);
    // The symbol may already describe the new function, so the replaced one's class is taken from
    // the fix; only the shadowed bit comes from the symbol.
    ws_ref<uint8_t>(ws, ASIDE_CLASS) =
        uint8_t((symbol_at(ws, position).name_class & NC_SHADOWED) | (fix_replaced_class(ws) & 0x7F));
    block_kind(ws, replaced) = uint8_t((block_kind(ws, replaced) & ~KIND_OWNER_MASK) | OWNER_SYMBOL);
    block_backref(ws, replaced) = SET_ASIDE_RECORD_POS;
    // Tells the fix that the old definition has a new holder and is no longer its to free.
    fix_replaced_definition(ws) = 0;
}

// The same, for a fix of the running level's method: its own name, which
// keeps its running copy, needs nothing set aside.
void set_other_definition_aside(uint64_t position, Workspace* ws) {
    if (symbol_token(position) != running_function_token(ws)) set_replaced_definition_aside(position, ws);
}

}  // namespace

bool class_definition_pending(Workspace* ws) {
    // A name can be set aside with no class open, as when fix_method_of_class runs outside
    // definition mode, so both are tested.
    return class_being_defined(ws) || ws_load<uint16_t>(ws, ASIDE_TOKEN) != 0;
}

// Borrows the state of definition mode for one method: the class token is set for the time of the
// fix, so that defined_class finds this class, and then put back. Returns 0 when the text does not
// fix. A negative name_rel means there is no known name to set aside beforehand.
uint64_t fix_method_of_class(uint64_t class_record, int64_t name_rel, const std::vector<FixLine>& lines,
                             uint64_t& failed_line, Workspace* ws) {
    uint64_t n = class_number(class_record, ws);
    ObjectNumberHold held(n, ws);
    // The method the running level runs is fixed as the ∇ editor fixes it
    // at that level: its class takes it, and the level goes on in a fresh
    // copy of it when the copy fits the level, else is damaged.  Its name
    // keeps the running copy for that.
    bool running = name_rel >= 0 && level_runs_method_of(uint64_t(name_rel), class_record, ws);
    if (name_rel >= 0 && !running) set_meaning_aside(uint64_t(name_rel), ws);
    // A definition may be open while this runs, so its token is kept and not simply cleared
    // afterwards.
    uint16_t kept = ws_load<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS);
    ws_store<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS, symbol_token(uint64_t(ws_load<uint32_t>(ws, class_record + OR_NAME))));
    uint64_t fixed = 0;
    try {
        fixed = fix_definition_from_lines(lines, failed_line, ws,
                                          running ? set_other_definition_aside : set_replaced_definition_aside);
    } catch (...) {
        // An error must leave neither the name without its meaning nor the wrong class marked as
        // being defined.
        restore_name_set_aside(ws);
        ws_store<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS, kept);
        throw;
    }
    // The running method's own definition went to its class as the fix
    // finished.
    if (fixed != 0 && !(running && fixed == uint64_t(name_rel)))
        take_method_into_class(fixed, ws);
    else restore_name_set_aside(ws);
    ws_store<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS, kept);
    return fixed;
}

bool class_field_line_running(Workspace* ws) { return object_flags(ws) & OBJECT_FLAG_FIELD_LINE; }

void store_class_field_of_line(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws) {
    // If the store raises an error the flag stays up, and class_field_line_failed reads it to
    // choose its message.
    object_flags(ws) |= OBJECT_FLAG_FIELD_STORE;
    set_class_field(n, token, value_item, ws);
    object_flags(ws) &= uint8_t(~OBJECT_FLAG_FIELD_STORE);
}

namespace {

// An error raised in a level that a field line began (a function it
// called, or text it executes, and whatever they called): unless a trap of
// one of those levels is in force, the levels are left, back to the field
// line's own.  False, leaving them, when a trap is in force or the line
// began none.
bool leave_levels_of_field_line(Workspace* ws) {
    // The interrupts-off bit in the top byte is no trap, so it is masked out before the words are
    // compared with zero.
    constexpr uint32_t TRAPS_IN_FORCE = ~(uint32_t(TRAP_INTERRUPTS_OFF) << 24);
    // Starts with the running level's traps; the walk adds those each newer level saved for its
    // caller. When the line calls F and F calls G, this takes in the traps of G and F, and stops
    // before the session's own.
    uint32_t traps = trap_word(ws) & TRAPS_IN_FORCE;
    uint64_t first = 0;
    for (uint64_t frame = newest_si_frame(ws); frame != 0; frame = older_si_frame(frame, ws)) {
        // The oldest level the line began is the one whose caller was the
        // line itself, running at the session's level.
        uint16_t caller = ws_load<uint16_t>(ws, frame + SIF_STATE_FLAGS);
        if ((caller & SF_IMMEDIATE) && !(caller & TEXT_AND_INPUT_FLAGS)) {
            first = frame;
            break;
        }
        traps |= ws_load<uint32_t>(ws, frame + SIF_TRAP_WORD) & TRAPS_IN_FORCE;
    }
    // The test comes before anything is unwound, so a refusal leaves every level in place.
    if (first == 0 || traps != 0) return false;
    while (newest_si_frame(ws) != first) unwind_newest_level(ws);
    // The oldest level the line began goes too, which makes the line's own level the running one.
    unwind_newest_level(ws);
    return true;
}

}  // namespace

void class_field_line_failed(Workspace* ws) {
    // A copy, because end_class_field_line clears the flags before the last test below needs them.
    uint8_t flags = object_flags(ws);
    // A declaration runs no line, so there are no levels to leave and no context to put back.
    if (flags & OBJECT_FLAG_FIELD_DECLARE) {
        object_flags(ws) &= uint8_t(~OBJECT_FLAG_FIELD_DECLARE);
        class_message(FIELD_NOT_DECLARED, ws);
        ws->state_flags |= SF_REPORTING;
        return;
    }
    // An error of the line's expression, or of a function or text it runs
    // that no trap takes, is the line's failure: the levels it began are
    // left, and the field it would have made is not made.
    if (!(flags & OBJECT_FLAG_FIELD_LINE)) return;
    // True when the error arose in the line itself and not in a function or executed text it
    // began.
    bool own_expression = (ws->state_flags & SF_IMMEDIATE) && !(ws->state_flags & TEXT_AND_INPUT_FLAGS);
    if (!own_expression && !leave_levels_of_field_line(ws)) return;
    class_message(flags & OBJECT_FLAG_FIELD_STORE ? FIELD_NOT_STORED : FIELD_NO_VALUE, ws);
    ws->state_flags |= SF_REPORTING;
    // Read before end_class_field_line, which puts the session's earlier object back in its place.
    uint64_t n = ws->current_class;
    end_class_field_line(ws);
    // A field that existed before the line stays.
    if (flags & OBJECT_FLAG_FIELD_NEW) erase_class_member(n, ws_load<uint16_t>(ws, FIELD_LINE_TOKEN_POS), ws);
}

void end_class_field_line(Workspace* ws) {
    // Does nothing when no field line runs, so it may be called at the end of other lines too.
    if (!(object_flags(ws) & OBJECT_FLAG_FIELD_LINE)) return;
    object_flags(ws) &= uint8_t(~OBJECT_FLAGS_FIELD);
    ws->current_class = ws_load<uint64_t>(ws, FIELD_LINE_OBJECT_POS);
    ws_store<uint64_t>(ws, FIELD_LINE_OBJECT_POS, 0);
}

// Makes `count` separate copies of one instance and writes their numbers into the array that the
// stack item already holds. Values are copied, not shared, so a change to one copy leaves the
// others alone.
void clone_instance(uint64_t source, uint64_t count, uint64_t result_item, Workspace* ws) {
    CollectionHold hold(ws);
    ObjectNumberHold held_source(source, ws);
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t size = block_size(ws, lookup_object(source, ws));
        // Asking for the size of the source's block gives the copy room for all the entries, so it
        // need not grow while they are filled in.
        uint64_t m = new_object_record(size, ws);
        ObjectNumberHold held_copy(m, ws);
        uint64_t from = lookup_object(source, ws);
        uint64_t to = lookup_object(m, ws);
        ws_ref<uint8_t>(ws, to + OR_ARCHITECTURE) = ARCHITECTURE_APL;
        ws_ref<uint8_t>(ws, to + OR_FLAGS) = ws_ref<uint8_t>(ws, from + OR_FLAGS);
        ws_store<uint64_t>(ws, to + OR_CLASS, ws_load<uint64_t>(ws, from + OR_CLASS));
        ws_store<uint32_t>(ws, to + OR_NAME, ws_load<uint32_t>(ws, from + OR_NAME));
        uint64_t members = member_count(ws, from);
        for (uint64_t i = 0; i < members; ++i) {
            uint64_t e = member_entry(from, i);
            uint64_t copy = 0;
            if (uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE)) {
                uint64_t bytes = block_size(ws, value) - BLOCK_HEADER_BYTES;
                copy = alloc_block(bytes, ws);
                // Every allocation may move the source, its entries and their values, so the value
                // is found again before it is copied.
                value = ws_load<uint64_t>(ws, member_entry(lookup_object(source, ws), i) + ME_VALUE);
                std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, value + BLOCK_DATA), bytes);
            }
            from = lookup_object(source, ws);
            to = lookup_object(m, ws);
            e = member_entry(from, i);
            uint64_t f = member_entry(to, i);
            std::memcpy(ws_ptr(ws, f), ws_ptr(ws, e), MEMBER_ENTRY_BYTES);
            // The bytes copied above still hold the position of the source's value; this replaces
            // it with the copy, or with 0 when there was none.
            attach_value(f, copy, ws);
            add_symbol_use(token_position(ws_load<uint16_t>(ws, f + ME_SYMBOL)), ws);
            // The count rises one entry at a time, so a failed allocation leaves a record that
            // counts only finished entries.
            ws_store<uint64_t>(ws, to + OR_MEMBER_COUNT, i + 1);
        }
        if (uint64_t format = ws_load<uint64_t>(ws, lookup_object(source, ws) + OR_DISPLAY_FORMAT)) {
            uint64_t bytes = block_size(ws, format) - BLOCK_HEADER_BYTES;
            uint64_t copy = alloc_block(bytes, ws);
            format = ws_load<uint64_t>(ws, lookup_object(source, ws) + OR_DISPLAY_FORMAT);
            std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, format + BLOCK_DATA), bytes);
            block_kind(ws, copy) = OWNER_FIXED;
            to = lookup_object(m, ws);
            ws_store<uint64_t>(ws, to + OR_DISPLAY_FORMAT, copy);
            // The copied format refers back to the slot in the new record, as a member's value
            // does to its entry.
            block_backref(ws, copy) = to + OR_DISPLAY_FORMAT;
        }
        uint64_t result = ws_item(ws, result_item).value;
        // A number takes 8 bytes: for three copies they go to offsets 0, 8 and 16 of the array's
        // data.
        ws_store<uint64_t>(ws, result + array_data_offset(ws, result) + 8 * k, m);
    }
}

// Checks the characters only; the longest length allowed is left to the callers.
bool is_valid_name_text(const uint8_t* text, uint64_t length) {
    if (length == 0) return false;
    for (uint64_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        // A $ takes the character after it, whatever that is: "A$B" is valid, while "A$" ends too
        // early and is not.
        if (c == APL_DOLLAR) {
            if (++i == length) return false;
            continue;
        }
        if (!(i == 0 ? is_name_start(c) : is_name_char(c))) return false;
    }
    return true;
}

namespace {

// Removes the entry of `token` from the record of object n, freeing its
// value and giving back its use of the symbol; false when there is none.
bool remove_member_entry(uint64_t n, uint16_t token, Workspace* ws) {
    uint64_t r = lookup_object(n, ws);
    uint64_t e = own_member_entry(r, token, ws);
    if (e == 0) return false;
    uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
    // The entry lets go of the value before it is freed, and is then found again in case the
    // record moved.
    ws_store<uint64_t>(ws, e + ME_VALUE, 0);
    if (kind != MEMBER_FIELD_EMPTY) free_member_value(kind, value, ws);
    r = lookup_object(n, ws);
    e = own_member_entry(r, token, ws);
    uint64_t count = member_count(ws, r);
    uint64_t last = member_entry(r, count - 1);
    // Later entries move down one place, which keeps their order. Removing b from a b c d gives a
    // b c, where c and d have moved and b's value is gone: the table reads a c d.
    for (uint64_t at = e; at < last; at += MEMBER_ENTRY_BYTES) {
        std::memcpy(ws_ptr(ws, at), ws_ptr(ws, at + MEMBER_ENTRY_BYTES), MEMBER_ENTRY_BYTES);
        // The value's back reference named the old slot and must follow the entry to its new one.
        if (uint64_t v = ws_load<uint64_t>(ws, at + ME_VALUE)) block_backref(ws, v) = at + ME_VALUE;
    }
    // The last place still holds a copy of the entry moved down from it, so it is cleared before
    // the count leaves it out.
    std::memset(ws_ptr(ws, last), 0, MEMBER_ENTRY_BYTES);
    ws_store<uint64_t>(ws, r + OR_MEMBER_COUNT, count - 1);
    release_shared_value(token_position(token), ws);
    return true;
}

bool defines_field(uint16_t token, uint64_t class_record, Workspace* ws) {
    uint64_t owner;
    // Ancestors are searched too, so an inherited field counts; a method that hides the field does
    // not.
    uint64_t e = find_class_member(token, class_record, owner, ws);
    return e != 0 && is_field_kind(ws_ref<uint8_t>(ws, e + ME_KIND));
}

}  // namespace

// Returns 0 when the member was removed and ERR_VALUE when class n has no entry of its own for it;
// an inherited member is not removed.
int erase_class_member(uint64_t n, uint16_t token, Workspace* ws) {
    uint64_t e = own_member_entry(lookup_object(n, ws), token, ws);
    if (e == 0) return ERR_VALUE;
    bool field = is_field_kind(ws_ref<uint8_t>(ws, e + ME_KIND));
    if (!field) damage_levels_of_method(n, token, ws);
    // An extra use keeps the symbol in the table until the end of this function, as removing
    // entries gives back the uses they held.
    add_symbol_use(token_position(token), ws);
    remove_member_entry(n, token, ws);
    stamp_class_change(lookup_object(n, ws), ws);
    // If an ancestor still defines the field, the instances still find it and keep their own
    // values.
    if (field && !defines_field(token, lookup_object(n, ws), ws)) {
        // Instances of the class, or of a class derived from it, that no
        // longer find the field lose their own values of it.
        for_each_object(ws, [&](uint64_t m) {
            uint64_t r = lookup_object(m, ws);
            if (is_class_record(ws, r) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return;
            uint64_t c = class_of_object(r, ws);
            bool derived = false;
            for (uint64_t k = c; k != 0 && !derived; k = parent_class(k, ws)) derived = class_number(k, ws) == n;
            // Tested against the instance's own class: a derived class that defines the field
            // itself lets its instances keep their values.
            if (derived && !defines_field(token, c, ws)) remove_member_entry(m, token, ws);
        });
    }
    // Gives back the extra use taken above.
    release_shared_value(token_position(token), ws);
    return 0;
}
