// The name commands.
#include "engine/workspace/name_commands.h"

#include <algorithm>
#include <cstring>

#include "engine/core/definition.h"
#include "engine/core/function_record.h"
#include "engine/core/names.h"
#include "engine/core/object_records.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/core/tokeniser.h"
#include "engine/primitives/name_list.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/name_functions.h"
#include "engine/workspace/class_routines.h"
#include "engine/workspace/overlays.h"
#include "engine/workspace/workspace_files.h"

namespace {

// Carries out the commands that list, group, erase and reparent the names of the workspace's
// symbol table. A listing walks the user entries, filters them by kind and range, sorts them and
// prints them in columns. A group is stored as one character vector of blank-separated names, so
// the splitter that reads command lines also reads a group back. Erasing resolves each word before
// it removes any object, because removing one name can take others with it. Symbols are passed
// around as table positions (`rel`), and their entries are looked up where needed.
constexpr const char* NOT_ERASED_TEXT = "NOT ERASED: ";
constexpr const char* NOT_GROUPED_TEXT = "NOT GROUPED, NAME IN USE";

// Keeps the low seven bits of a name class, so that the class tests below can ignore a mark held
// in the top bit.
constexpr uint8_t CLASS_BITS = 0x7F;
constexpr unsigned NAME_COLUMN = 8;

// Listing kinds, the digit NMS shows after each name; ANY_KIND lists all.
enum ListingKind : int {
    ANY_KIND = -1,
    NO_KIND = 0,
    KIND_VARIABLES = 2,
    KIND_FUNCTIONS = 3,
    KIND_OPERATORS = 4,
    KIND_GROUPS = 5,
    KIND_CLASSES = 9,
};

// Takes the class unmasked: the shadow test comes first, so a shadowed name falls into no listing.
// The function test is a range test and relies on the numeric order of the NC_ classes.
int listing_kind_of_class(uint8_t cls) {
    if (cls & NC_SHADOWED) return NO_KIND;
    if (cls <= NC_DYADIC_FUNCTION) return KIND_FUNCTIONS;
    if (cls == NC_VARIABLE || cls == NC_SHARED_VARIABLE) return KIND_VARIABLES;
    if (is_operator_class(cls)) return KIND_OPERATORS;
    if (cls == NC_GROUP) return KIND_GROUPS;
    if (cls == NC_OBJECT_REFERENCE) return KIND_CLASSES;
    return NO_KIND;
}

// Masks its own copy, so callers may pass the raw class. Unlike the listing test above, it accepts
// shadowed names, which lets the erase command reach them.
bool class_holds_object(uint8_t cls) {
    cls &= CLASS_BITS;
    return is_defined_function_class(cls) || cls == NC_VARIABLE || cls == NC_SHARED_VARIABLE || cls == NC_GROUP ||
           cls == NC_OBJECT_REFERENCE;
}

// Positions are relative to the start of the system variable table, so the user entries begin at a
// fixed distance from it; k = 0 is the first user entry.
uint64_t user_entry(uint64_t k) { return USER_SYMBOL_POS - SYSVAR_TABLE_POS + sizeof(SymbolEntry) * k; }

// The buffer starts at the greatest name length and is then cut to the length that symbol_name
// returns.
NameText name_of_entry(uint64_t rel, Workspace* ws) {
    NameText name(MAX_NAME_LENGTH);
    name.resize(symbol_name(rel, name.data(), MAX_NAME_LENGTH, ws));
    return name;
}

// The first and last names of a listing: a name is listed when it is not
// below the first (compared blank-padded) and does not pass the last over
// the last's length, so names that begin with the last are listed.
struct ListingRange {
    NameText first;
    NameText last;
};

// Compares the first `length` positions only, taking a blank for each position past the end of a
// name. The caller's choice of length decides the meaning: over 2 positions AB equals ABC, over 3
// it does not.
int compare_padded(const NameText& a, const NameText& b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t x = i < a.size() ? a[i] : APL_BLANK;
        uint8_t y = i < b.size() ? b[i] : APL_BLANK;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The lower test runs over the longer of the two names, the upper one over the length of `last`.
// With `last` = C, the name CAT is compared as C with C and is listed, while D is not. An empty
// `last` sets no upper end.
bool in_range(const NameText& name, const ListingRange& range) {
    if (compare_padded(name, range.first, std::max(name.size(), range.first.size())) < 0) return false;
    return range.last.empty() || compare_padded(name, range.last, range.last.size()) <= 0;
}

// Prints names in columns of 8: each name starts at the next multiple of 8
// after the one before it, or on a new line when it would pass ⎕PW.
class ColumnPrinter {
public:
    // Ending a partly written line first makes column_ = 0 true of the real output position.
    explicit ColumnPrinter(Workspace* ws) : ws_(ws), width_(unsigned(print_width(ws))) { end_line_if_started(ws); }
    void print(const NameText& text) {
        if (column_ > 0) {
            // The division rounds down before 1 is added, so there is at least one blank between
            // names: from column 5 the target is 8, and from column 8 it is 16, not 8.
            unsigned target = (column_ / NAME_COLUMN + 1) * NAME_COLUMN;
            // A name that ends exactly at the width still fits. The test is made only when the
            // line already holds a name, so a name wider than the line is printed from column 0
            // instead of causing another new line.
            if (target + text.size() > width_) {
                print_newline(ws_);
                column_ = 0;
            } else {
                for (; column_ < target; ++column_) print_blank(ws_);
            }
        }
        print_chars(text.data(), text.size(), ws_);
        column_ += unsigned(text.size());
    }
    // Nothing is printed for an empty listing, since column_ is then still 0.
    void finish() {
        if (column_ > 0) print_newline(ws_);
    }

private:
    Workspace* ws_;
    unsigned width_;
    // Characters written on the current line, padding included; 0 means the next name starts the
    // line.
    unsigned column_ = 0;
};

int list_names_of_kind(int kind, const ListingRange& range, Workspace* ws) {
    std::vector<NameText> names;
    for (uint64_t k = 0; k < ws->symbol_count; ++k) {
        uint64_t rel = user_entry(k);
        const SymbolEntry& e = symbol_at(ws, rel);
        // An entry of length 0 has no name to list.
        if (e.length == 0) continue;
        int entry_kind = listing_kind_of_class(e.name_class);
        if (entry_kind == NO_KIND || (kind != ANY_KIND && entry_kind != kind)) continue;
        NameText name = name_of_entry(rel, ws);
        if (name.empty() || name[0] == APL_QUAD || !in_range(name, range)) continue;
        // The kind is added after the range test, so it cannot affect which names are chosen. A
        // function FOO is shown as FOO.3.
        if (kind == ANY_KIND) {
            name.push_back(APL_POINT);
            name.push_back(uint8_t(APL_DIGIT_ZERO + entry_kind));
        }
        names.push_back(std::move(name));
    }
    // Orders by byte values, and for ANY_KIND the added point and digit take part in the
    // comparison.
    std::sort(names.begin(), names.end());
    ColumnPrinter printer(ws);
    for (const NameText& name : names) printer.print(name);
    printer.finish();
    return COMMAND_DONE;
}

// Needs one or two words in call.rest: the first is the lower end of the range, the second, when
// given, the upper end. More than two reject the command before anything is listed.
int list_from(int kind, const CommandCall& call, Workspace* ws) {
    std::vector<ListItem> items = command_list_items(call.rest);
    if (items.size() > 2) {
        cmd_incorrect_command(ws);
        return COMMAND_REJECTED;
    }
    ListingRange range;
    range.first = items[0].word;
    if (items.size() == 2) range.last = items[1].word;
    return list_names_of_kind(kind, range, ws);
}

}  // namespace

// An empty list prints nothing, not even the label, so callers need not test for it.
void report_names(const char* label, const std::vector<NameText>& names, Workspace* ws) {
    if (names.empty()) return;
    end_line_if_started(ws);
    print_utf8(label, ws);
    for (const NameText& name : names) {
        print_chars(name.data(), name.size(), ws);
        print_blank(ws);
    }
    print_newline(ws);
}

// Leaves the name in the table as undefined and keeps its shadow mark. The value word is saved and
// cleared before the block is freed, so the entry does not point at a freed block. A shared value
// is released only for a name that is not shadowed.
void drop_value(uint64_t rel, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel);
    uint64_t value = e.value;
    bool shadowed = e.name_class & NC_SHADOWED;
    e.value = 0;
    e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_UNDEFINED);
    if (value != 0) free_block(value, ws);
    if (!shadowed) release_shared_value(rel, ws);
}

bool symbol_has_value(Workspace* ws, uint64_t rel) {
    const SymbolEntry& e = symbol_at(ws, rel);
    uint8_t cls = e.name_class & CLASS_BITS;
    // These two classes answer true without their value word being looked at.
    if (cls == NC_UNDEFINED || cls == NC_OBJECT_REFERENCE) return true;
    if (cls != NC_VARIABLE && !is_defined_function_class(cls)) return false;
    // A value word past the heap names no block.
    if (e.value == 0 || e.value >= ws->heap_top) return false;
    // Reached only after the range test, because both checks read the block. An overlay does not
    // count as a variable's value, nor does a function block whose header is locked.
    return cls == NC_VARIABLE ? !is_overlay_block(ws, e.value) : !(block_flags(ws, e.value) & BF_LOCKED_HEADER);
}

namespace {

bool is_open_definition(uint64_t rel, Workspace* ws) {
    return (ws->state_flags & SF_DEFINING) && definition_function(ws) == rel;
}

// Erases the object of one entry (a group's members first); false when it
// stays because a level of the state indicator runs it without being
// suspended.  A suspended function goes, its levels marked as damaged
// (`damaged` set); one open in the line editor has its definition
// cancelled.
bool erase_entry(uint64_t rel, bool& damaged, Workspace* ws) {
    uint8_t cls = symbol_at(ws, rel).name_class & CLASS_BITS;
    if (is_defined_function_class(cls)) {
        // Tested before any change, so a refusal leaves the open definition and the state
        // indicator as they were.
        if (function_pendent_on_si(rel, ws)) return false;
        if (is_open_definition(rel, ws)) cancel_open_definition(ws);
        // The levels are marked while the function still exists. `damaged` is only ever added to,
        // so one flag serves for all names of a command.
        if (!(symbol_at(ws, rel).name_class & NC_SHADOWED) && function_on_state_indicator(rel, ws))
            damaged |= mark_si_damage(symbol_token(rel), ws);
        return expunge_name_in_use(rel, ws);
    }
    if (cls == NC_GROUP) {
        // The member names are copied out of the group's block first, so erasing members cannot
        // disturb the loop; the group's own value goes last.
        for (const NameText& member : group_members(symbol_at(ws, rel).value, ws)) {
            uint64_t m;
            if (!find_symbol(member, m, ws) || m == rel) continue;
            uint8_t mc = symbol_at(ws, m).name_class & CLASS_BITS;
            // A group within a group is left alone, so groups that name each other cannot recurse.
            // The result is not used: a member that stays does not keep the group from going.
            if (mc != NC_GROUP && class_holds_object(mc)) erase_entry(m, damaged, ws);
        }
        drop_value(rel, ws);
        return true;
    }
    return expunge_name(rel, ws);
}

// The class record a word names (a symbol of name class 16), or 0.
uint64_t class_named_by(const NameText& word, Workspace* ws) {
    uint64_t rel;
    if (!find_symbol(word, rel, ws) || (symbol_at(ws, rel).name_class & CLASS_BITS) != NC_OBJECT_REFERENCE) return 0;
    return class_routines.class_of_symbol(rel, ws);
}

// A word Class.member that names a member of a class's own: the class's
// number and the member's symbol token.
struct ClassMember {
    uint64_t number = 0;
    uint16_t token = 0;
};

// Splits at the first point: the part before it must name a class, and all that follows it is the
// member's name. `found` is meaningful only when the result is true, since it is filled before the
// last test.
bool class_member_named_by(const NameText& word, ClassMember& found, Workspace* ws) {
    auto dot = std::find(word.begin(), word.end(), APL_POINT);
    if (dot == word.end()) return false;
    uint64_t c = class_named_by(NameText(word.begin(), dot), ws);
    uint64_t rel;
    if (c == 0 || !find_symbol(NameText(dot + 1, word.end()), rel, ws)) return false;
    found.number = ws_load<uint64_t>(ws, c + OR_NUMBER);
    found.token = symbol_token(rel);
    return class_routines.own_member_entry(c, found.token, ws) != 0;
}

// Needs a character array, one byte per element. The text is a copy, so later changes to the heap
// do not affect it.
NameText text_of_array(uint64_t b, Workspace* ws) {
    const uint8_t* data = array_data(ws, b);
    return NameText(data, data + array_element_count(ws, b));
}

// Without a blank the whole width is taken; a row that starts with a blank gives an empty name.
NameText before_first_blank(const uint8_t* row, uint64_t width) {
    const uint8_t* end = std::find(row, row + width, APL_BLANK);
    return NameText(row, end);
}

}  // namespace

// Splits at blanks and notes which words stood in parentheses: FOO (BAR) gives FOO plain and BAR
// parenthesised. The cursor is passed by value, so the caller's own does not move.
std::vector<ListItem> command_list_items(CommandCursor c) {
    std::vector<ListItem> items;
    while (!skip_blanks(c)) {
        ListItem item;
        if (*c.text == APL_LEFT_PAREN) {
            item.parenthesised = true;
            ++c.text;
            --c.left;
            skip_blanks(c);
            while (c.left > 0 && !is_blank_char(*c.text) && *c.text != APL_RIGHT_PAREN) {
                item.word.push_back(*c.text++);
                --c.left;
            }
            skip_blanks(c);
            // At the end of the text there is nothing to step over, so (BAR without its closing
            // parenthesis is taken like (BAR).
            if (c.left > 0) {
                ++c.text;
                --c.left;
            }
        } else {
            // Only a blank ends a plain word, so A(B) stays one word.
            while (c.left > 0 && !is_blank_char(*c.text)) {
                item.word.push_back(*c.text++);
                --c.left;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool find_symbol(const NameText& name, uint64_t& rel, Workspace* ws) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH) return false;
    CommandCursor t{name.data(), name.size()};
    unsigned length = 0;
    // The scan must use up the whole word; a name followed by other characters is not a match.
    return scan_name(t, rel, length, ws) == SCAN_NAME_FOUND && length == name.size();
}

// Returns 0 or an error number. `names` is cleared only once the checks have passed, so after an
// error it still holds what the caller put there. A shared variable is refused with a value error.
uint32_t names_held_by(const NameText& variable, std::vector<NameText>& names, Workspace* ws) {
    uint64_t rel;
    if (!find_symbol(variable, rel, ws)) return ERR_VALUE;
    const SymbolEntry& e = symbol_at(ws, rel);
    if ((e.name_class & CLASS_BITS) != NC_VARIABLE || e.value == 0) return ERR_VALUE;
    uint64_t b = e.value;
    if (array_type(ws, b) != TYPE_CHAR) return ERR_DOMAIN;
    unsigned rank = array_rank(ws, b);
    if (rank > 2) return ERR_RANK;
    const uint8_t* data = array_data(ws, b);
    names.clear();
    // A scalar or vector holds a single name: AB CD gives AB alone.
    if (rank < 2) {
        names.push_back(before_first_blank(data, array_element_count(ws, b)));
        return 0;
    }
    uint64_t rows = array_shape(ws, b)[0];
    uint64_t width = array_shape(ws, b)[1];
    // Rows lie one after another, so with a width of 4 row 1 starts at byte 4. A blank row gives
    // an empty name, which the erase command rejects.
    for (uint64_t i = 0; i < rows; ++i) names.push_back(before_first_blank(data + i * width, width));
    return 0;
}

// Reads back the text that cmd_group stores, in the stored order. A value of 0 or of another type
// gives no members.
std::vector<NameText> group_members(uint64_t value, Workspace* ws) {
    std::vector<NameText> members;
    if (value == 0 || array_type(ws, value) != TYPE_CHAR) return members;
    NameText text = text_of_array(value, ws);
    CommandCursor c{text.data(), text.size()};
    for (ListItem& item : command_list_items(c)) members.push_back(std::move(item.word));
    return members;
}

int cmd_fns(const CommandCall&, Workspace* ws) { return list_names_of_kind(KIND_FUNCTIONS, {}, ws); }
int cmd_vars(const CommandCall&, Workspace* ws) { return list_names_of_kind(KIND_VARIABLES, {}, ws); }
int cmd_ops(const CommandCall&, Workspace* ws) { return list_names_of_kind(KIND_OPERATORS, {}, ws); }
int cmd_grps(const CommandCall&, Workspace* ws) { return list_names_of_kind(KIND_GROUPS, {}, ws); }
int cmd_classes(const CommandCall&, Workspace* ws) { return list_names_of_kind(KIND_CLASSES, {}, ws); }
int cmd_nms(const CommandCall&, Workspace* ws) { return list_names_of_kind(ANY_KIND, {}, ws); }
int cmd_fns_from(const CommandCall& call, Workspace* ws) { return list_from(KIND_FUNCTIONS, call, ws); }
int cmd_vars_from(const CommandCall& call, Workspace* ws) { return list_from(KIND_VARIABLES, call, ws); }
int cmd_ops_from(const CommandCall& call, Workspace* ws) { return list_from(KIND_OPERATORS, call, ws); }
int cmd_grps_from(const CommandCall& call, Workspace* ws) { return list_from(KIND_GROUPS, call, ws); }
int cmd_classes_from(const CommandCall& call, Workspace* ws) { return list_from(KIND_CLASSES, call, ws); }
int cmd_nms_from(const CommandCall& call, Workspace* ws) { return list_from(ANY_KIND, call, ws); }

int cmd_group(const CommandCall& call, Workspace* ws) {
    std::vector<ListItem> items = command_list_items(call.rest);
    const NameText& group = items[0].word;
    uint64_t rel;
    if (find_symbol(group, rel, ws)) {
        // Only a group or a name without a value may become a group (a
        // label or a system name keeps its value).
        uint8_t cls = symbol_at(ws, rel).name_class & CLASS_BITS;
        if (cls != NC_GROUP && cls != NC_UNDEFINED) {
            print_message_line(NOT_GROUPED_TEXT, ws);
            return COMMAND_DONE;
        }
    }
    NameText text;
    std::vector<NameText> seen;
    for (size_t i = 1; i < items.size(); ++i) {
        // A repeated member is kept once, at its first place. The members A B A are stored as the
        // four characters A, blank, B, blank.
        if (std::find(seen.begin(), seen.end(), items[i].word) != seen.end()) continue;
        seen.push_back(items[i].word);
        text.insert(text.end(), items[i].word.begin(), items[i].word.end());
        text.push_back(APL_BLANK);
    }
    rel = find_or_add_symbol(group.data(), unsigned(group.size()), ws);
    if (text.empty()) {
        // A group given no members is dissolved: its value is dropped, while the objects it named
        // stay.
        if ((symbol_at(ws, rel).name_class & CLASS_BITS) == NC_GROUP) drop_value(rel, ws);
        return COMMAND_DONE;
    }
    // The size passed leaves out the part of the block before BLOCK_DATA; the 8 bytes hold the
    // single length. The new block is allocated and filled before the old group's value is
    // touched.
    uint64_t b = alloc_block(ARRAY_SHAPE + 8 + text.size() - BLOCK_DATA, ws);
    array_type(ws, b) = TYPE_CHAR;
    array_rank_field(ws, b) = 4;
    array_shape(ws, b)[0] = text.size();
    std::memcpy(array_data(ws, b), text.data(), text.size());
    SymbolEntry& e = symbol_at(ws, rel);
    // An old group's value is given back as a variable's would be.
    if ((e.name_class & CLASS_BITS) == NC_GROUP) e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_VARIABLE);
    give_block_to_symbol(b, rel, ws);
    SymbolEntry& g = symbol_at(ws, rel);
    // The group class is set after the block has been handed over, because until then the entry is
    // treated as a variable. The shadow mark is kept.
    g.name_class = uint8_t((g.name_class & NC_SHADOWED) | NC_GROUP);
    return COMMAND_DONE;
}

// The name comes from the command word buffer, call.number characters long, not from call.rest. A
// name that is not a group prints nothing and is no error.
int cmd_grp(const CommandCall& call, Workspace* ws) {
    NameText name(command_word(ws), command_word(ws) + call.number);
    uint64_t rel;
    if (!find_symbol(name, rel, ws) || (symbol_at(ws, rel).name_class & CLASS_BITS) != NC_GROUP) return COMMAND_DONE;
    std::vector<NameText> members = group_members(symbol_at(ws, rel).value, ws);
    // Only first letters are compared; the stable sort keeps members with the same first letter in
    // their stored order.
    std::stable_sort(members.begin(), members.end(), [](const NameText& a, const NameText& b) {
        return letter_index(a[0]) < letter_index(b[0]);
    });
    ColumnPrinter printer(ws);
    for (const NameText& member : members) printer.print(member);
    printer.finish();
    return COMMAND_DONE;
}

int cmd_erase(const CommandCall& call, Workspace* ws) {
    std::vector<NameText> words;
    for (ListItem& item : command_list_items(call.rest)) {
        if (!item.parenthesised) {
            words.push_back(std::move(item.word));
            continue;
        }
        std::vector<NameText> held;
        // Any error here rejects the whole command, and nothing has been erased yet.
        if (uint32_t error = names_held_by(item.word, held, ws)) {
            print_error_message(error, ws);
            return COMMAND_REJECTED;
        }
        words.insert(words.end(), held.begin(), held.end());
    }
    if (std::any_of(words.begin(), words.end(), [](const NameText& w) { return w.empty(); })) {
        cmd_incorrect_command(ws);
        return COMMAND_REJECTED;
    }
    std::vector<NameText> missing;
    std::vector<uint64_t> found;
    std::vector<ClassMember> members;
    for (const NameText& word : words) {
        uint64_t rel;
        ClassMember member;
        // The whole word is tried as a symbol first, and only then as Class.member. A symbol that
        // holds no object counts as missing unless it names a class member.
        if (find_symbol(word, rel, ws) && class_holds_object(symbol_at(ws, rel).name_class))
            found.push_back(rel);
        else if (class_member_named_by(word, member, ws))
            members.push_back(member);
        else
            missing.push_back(word);
    }
    // Missing names are reported but do not stop the others from being erased.
    report_names(NOT_FOUND_TEXT, missing, ws);
    // A member named twice is gone the second time.
    for (const ClassMember& m : members) class_routines.erase_class_member(m.number, m.token, ws);
    std::vector<NameText> kept;
    bool damaged = false;
    for (uint64_t rel : found) {
        if (!class_holds_object(symbol_at(ws, rel).name_class)) continue;  // a group's member, erased already
        // The name is copied before the erase, so that it can be reported if the object stays.
        NameText name = name_of_entry(rel, ws);
        if (!erase_entry(rel, damaged, ws)) kept.push_back(std::move(name));
    }
    report_names(NOT_ERASED_TEXT, kept, ws);
    // Printed once, after all names are done, however many functions caused it.
    if (damaged) print_si_damage(ws);
    return COMMAND_DONE;
}

int cmd_reparent(const CommandCall& call, Workspace* ws) {
    std::vector<ListItem> items = command_list_items(call.rest);
    // Exactly two plain words are needed. Each 0 carries through to p, so a wrong count,
    // parentheses or a word that names no class all end in the same rejection, and items[1] is
    // read only when there are two items.
    uint64_t c = items.size() == 2 && !items[0].parenthesised ? class_named_by(items[0].word, ws) : 0;
    uint64_t p = c != 0 && !items[1].parenthesised ? class_named_by(items[1].word, ws) : 0;
    if (p == 0 || !class_routines.set_class_parent(c, p, ws)) {
        cmd_incorrect_command(ws);
        return COMMAND_REJECTED;
    }
    return COMMAND_DONE;
}
