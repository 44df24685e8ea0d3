// ⎕SVO, ⎕SVR, ⎕SVQ and ⎕SVC.
#include "engine/objects/shared_variables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/executor.h"
#include "engine/core/tokeniser.h"
#include "engine/objects/aux_processors.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"

namespace {

// The low seven bits of `name_class`, the part compared with the NC_ classes. When a class is
// rewritten, the NC_SHADOWED part of the old byte is carried over.
constexpr uint8_t CLASS_MASK = 0x7F;
// Each name answers with this many bits, all four equal: ones for a fully coupled name, zeros
// otherwise.
constexpr unsigned ACCESS_BITS = 4;

// The degree follows from the processor number alone, so −1 (not shared) must be sorted out by the
// caller first.
int64_t degree_of(int64_t p) { return shares_fully(p) ? FULLY_COUPLED : HALF_COUPLED; }

// The partner of a shared variable, or −1 for a name that is not shared.
int64_t partner_of(const std::vector<uint8_t>& name, Workspace* ws) {
    CommandCursor t{name.data(), name.size()};
    uint64_t slot = 0;
    unsigned length = 0;
    if (scan_name(t, slot, length, ws) != SCAN_NAME_FOUND) return -1;
    const SymbolEntry& e = symbol_at(ws, slot);
    // A zero value is ruled out as well as a wrong class, because `shared_link` reads the link out
    // of the value block.
    if ((e.name_class & CLASS_MASK) != NC_SHARED_VARIABLE || e.value == 0) return -1;
    return shared_link(e.value, ws).processor;
}

// The names, and whether a single name was given as a vector.
struct NameList {
    std::vector<std::vector<uint8_t>> names;
    bool single = false;
};

NameList names_argument(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    NameList l;
    // An empty argument that is not character stands for no names and gives an empty result. An
    // empty character argument still goes through `name_list_argument`.
    if (array_element_count(ws, b) == 0 && array_type(ws, b) != TYPE_CHAR) {
        if (array_rank(ws, b) > 2) rank_error(ws);
        return l;
    }
    l.names = name_list_argument(ws);
    // A one-row matrix also holds one name but is not `single`, so its answer is a one-element
    // vector and not a scalar.
    l.single = array_rank(ws, b) < 2 && l.names.size() == 1;
    return l;
}

// With `single` set, `v` must hold exactly one element; both readers of names set the flag only
// when they found one name.
void push_counts(const std::vector<int64_t>& v, bool single, Workspace* ws) {
    if (single) push_integer_scalar(v[0], ws);
    else push_integer_vector(v.data(), v.size(), ws);
}

// One name given as a vector yields a 4-element vector, anything else a matrix with a row per
// name: three names give 3 by 4, 12 bits, with name i at bits 4i to 4i+3.
void push_access_bits(const NameList& l, Workspace* ws) {
    uint64_t n = l.names.size() * ACCESS_BITS;
    std::vector<bool> bits;
    for (const auto& name : l.names) {
        int64_t p = partner_of(name, ws);
        // The test for p ≥ 0 keeps the −1 of an unshared name away from `shares_fully`.
        for (unsigned k = 0; k < ACCESS_BITS; ++k) bits.push_back(p >= 0 && shares_fully(p));
    }
    uint8_t* data = l.single ? push_new_array(TYPE_BOOL, n, {ACCESS_BITS}, ws)
                             : push_new_array(TYPE_BOOL, n, {l.names.size(), ACCESS_BITS}, ws);
    // The bits are set one at a time, so the area is cleared first; otherwise the rest of the last
    // byte used could hold old memory.
    std::memset(data, 0, data_bytes_for(TYPE_BOOL, n));
    for (uint64_t i = 0; i < n; ++i) set_bool_element(reinterpret_cast<uint64_t*>(data), i, bits[i]);
}

// The rows of the right argument of dyadic ⎕SVO and ⎕SVR: a character
// scalar or vector is one row, a matrix one per row; an empty numeric
// array none.
NameList name_rows(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = array_rank(ws, b);
    if (rank > 2) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    NameList l;
    if (array_type(ws, b) != TYPE_CHAR) {
        if (n != 0) domain_error(ws);
        return l;
    }
    // A 3 by 8 matrix gives three rows of width 8, row 2 being characters 16 to 23. A scalar has
    // no shape to read, hence its width of 1.
    uint64_t width = rank == 0 ? 1 : array_shape(ws, b)[rank - 1];
    uint64_t rows = rank == 2 ? array_shape(ws, b)[0] : 1;
    const uint8_t* data = array_data(ws, b);
    for (uint64_t r = 0; r < rows; ++r) l.names.emplace_back(data + r * width, data + (r + 1) * width);
    // Even an empty character vector counts as one row here; `parse_row` then refuses it and the
    // answer is the scalar 0.
    l.single = rank < 2;
    return l;
}

// A row: a name, and an optional surrogate name by which the processor
// knows the variable, separated by blanks.
struct SharedName {
    std::vector<uint8_t> name;
    std::vector<uint8_t> surrogate;
};

// Splits the row at runs of blanks: `CTL DATA` gives name CTL and surrogate DATA. No word at all,
// or more than two, is refused.
bool parse_row(const std::vector<uint8_t>& row, SharedName& out) {
    std::vector<std::vector<uint8_t>> words;
    for (size_t i = 0; i < row.size();) {
        if (row[i] == APL_BLANK) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < row.size() && row[j] != APL_BLANK) ++j;
        words.emplace_back(row.begin() + long(i), row.begin() + long(j));
        i = j;
    }
    if (words.empty() || words.size() > 2) return false;
    out.name = words[0];
    // With a single word the last is also the first, so the surrogate defaults to the name itself.
    out.surrogate = words.back();
    return true;
}

// The symbol of a name text: true with its position when the text is a
// name; `found` says whether the symbol exists.
bool scan_shared_name(const std::vector<uint8_t>& name, uint64_t& rel, bool& found, Workspace* ws) {
    // A valid name that has no symbol yet returns true with `found` false; `rel` is then not to be
    // used until the symbol has been added.
    CommandCursor t{name.data(), name.size()};
    unsigned length = 0;
    int scanned = scan_name(t, rel, length, ws);
    found = scanned == SCAN_NAME_FOUND;
    return scanned != SCAN_NAME_INVALID;
}

// Offers one row to processor p: the element of the result.
int64_t offer_row(int64_t p, const std::vector<uint8_t>& row, Workspace* ws) {
    SharedName n;
    if (!parse_row(row, n)) return NOT_COUPLED;
    uint64_t rel = 0;
    bool found = false;
    // The surrogate is scanned first only to see that it is a name. Both scans write `rel` and
    // `found`, so the name's own must come last, or the wrong symbol would be shared.
    if (!scan_shared_name(n.surrogate, rel, found, ws) || !scan_shared_name(n.name, rel, found, ws))
        return NOT_COUPLED;
    // The value's use of the entry passes to the shared variable.
    bool had_use = false;
    if (found) {
        SymbolEntry& e = symbol_at(ws, rel);
        uint8_t cls = e.name_class & CLASS_MASK;
        if (cls == NC_SHARED_VARIABLE) {
            // Offering an already shared name again to the same processor just repeats its degree,
            // without a new offer. Another processor gets 0 and the existing share stays.
            SharedLink link = shared_link(e.value, ws);
            return link.processor == p ? degree_of(p) : NOT_COUPLED;
        }
        if (cls == NC_VARIABLE) {
            uint64_t value = e.value;
            // An unshadowed variable's value already accounts for a use of the entry. Remembering
            // this keeps the use from being added twice on success, and has it released on
            // refusal.
            had_use = !(e.name_class & NC_SHADOWED);
            // The entry lets go of the value before the block is freed, so it does not point at a
            // freed block.
            e.value = 0;
            e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_UNDEFINED);
            free_block(value, ws);
        } else if (cls != NC_UNDEFINED) {
            // Functions and other classes of name are refused before anything about them has
            // changed.
            return NOT_COUPLED;
        }
    } else {
        rel = find_or_add_symbol(n.name.data(), unsigned(std::min<size_t>(n.name.size(), MAX_NAME_LENGTH)), ws);
    }
    // The link starts with tie 0 and is stored after the offer with whatever
    // `ap_offer_shared_variable` left in `tie`.
    SharedLink link{p, 0};
    int64_t degree = ap_offer_shared_variable(p, n.surrogate.data(), n.surrogate.size(), link.tie, ws);
    bool shadowed = symbol_at(ws, rel).name_class & NC_SHADOWED;
    if (degree == NOT_COUPLED) {
        // The name stays undefined; an entry made for it alone goes.
        if (had_use || (!shadowed && symbol_at(ws, rel).use_count == 0)) release_shared_value(rel, ws);
        return NOT_COUPLED;
    }
    uint64_t b = new_shared_value_block(link, ws);
    // The entry is looked up again by position, so no reference is held across the offer and the
    // allocation.
    SymbolEntry& e = symbol_at(ws, rel);
    block_kind(ws, b) = OWNER_SYMBOL;
    // Block and symbol point at each other: the block records the entry's workspace position
    // (table start plus `rel`), and the entry's value is the block. Both must change together.
    block_backref(ws, b) = SYSVAR_TABLE_POS + rel;
    e.value = b;
    e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_SHARED_VARIABLE);
    if (!had_use && !shadowed) add_symbol_use(rel, ws);
    return degree;
}

// Retracts one row: the previous degree of coupling, 0 for a name that is
// not shared.
int64_t retract_row(const std::vector<uint8_t>& row, Workspace* ws) {
    SharedName n;
    uint64_t rel = 0;
    bool found = false;
    // A surrogate in the row is accepted but not looked at; the name alone decides what is
    // retracted.
    if (!parse_row(row, n) || !scan_shared_name(n.name, rel, found, ws) || !found) return NOT_COUPLED;
    const SymbolEntry& e = symbol_at(ws, rel);
    if ((e.name_class & CLASS_MASK) != NC_SHARED_VARIABLE || e.value == 0) return NOT_COUPLED;
    // The processor is told while the entry still leads to the link; this cannot come after
    // `undefine_shared_variable`.
    int64_t degree = ap_retract_shared_variable(shared_link(e.value, ws), ws);
    undefine_shared_variable(rel, ws);
    return degree;
}

}  // namespace

int quad_svo_monadic(Workspace* ws) {
    NameList l = names_argument(ws);
    std::vector<int64_t> degrees;
    for (const auto& name : l.names) {
        int64_t p = partner_of(name, ws);
        // Only asks for the state: −1 becomes degree 0 here, before `degree_of` could see it.
        degrees.push_back(p < 0 ? NOT_COUPLED : degree_of(p));
    }
    push_counts(degrees, l.single, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svo_dyadic(Workspace* ws) {
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    uint8_t type = array_type(ws, a);
    if (array_rank(ws, a) > 1) rank_error(ws);
    uint64_t count = array_element_count(ws, a);
    // The type matters only when there are elements, so an empty left argument of any type gets as
    // far as the length checks.
    if (count != 0 && (type == TYPE_CHAR || type == TYPE_NESTED || type == TYPE_REF)) domain_error(ws);
    std::vector<int64_t> processors;
    for (uint64_t i = 0; i < count; ++i) {
        int64_t p = cursor_next_integer(LEFT_CURSOR_POS, ws);
        if (p < 0) domain_error(ws);
        processors.push_back(p);
    }
    NameList l = name_rows(ws);
    // One processor serves every row; otherwise the counts must agree. Processor counts 1 and 3
    // both fit three rows, 2 is a LENGTH ERROR. These checks precede the first offer, so their
    // errors leave no name changed.
    if (processors.size() > 1 && processors.size() != l.names.size()) length_error(ws);
    if (processors.empty() && !l.names.empty()) length_error(ws);
    std::vector<int64_t> degrees;
    for (size_t i = 0; i < l.names.size(); ++i)
        degrees.push_back(offer_row(processors[processors.size() == 1 ? 0 : i], l.names[i], ws));
    push_counts(degrees, l.single, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svr(Workspace* ws) {
    NameList l = name_rows(ws);
    std::vector<int64_t> degrees;
    // Rows are handled in order: a shared name listed twice gives its degree the first time and 0
    // the second.
    for (const auto& row : l.names) degrees.push_back(retract_row(row, ws));
    push_counts(degrees, l.single, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svc_monadic(Workspace* ws) {
    push_access_bits(names_argument(ws), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svc_dyadic(Workspace* ws) {
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    uint8_t type = array_type(ws, a);
    if (type == TYPE_CHAR || type == TYPE_NESTED) domain_error(ws);
    unsigned rank = array_rank(ws, a);
    if (rank > 2) rank_error(ws);
    uint64_t n = array_element_count(ws, a);
    // A scalar counts as one column and so fails the test for four.
    uint64_t columns = rank == 0 ? 1 : array_shape(ws, a)[rank - 1];
    if (columns != ACCESS_BITS) length_error(ws);
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = cursor_next_integer(LEFT_CURSOR_POS, ws);
        if (v != 0 && v != 1) domain_error(ws);
    }
    // The check above walked the left cursor to its end; this puts it back at the start.
    cursor_rewind(LEFT_CURSOR_POS, ws);
    NameList l = names_argument(ws);
    uint64_t rows = n / ACCESS_BITS;
    // A vector or a one-row matrix fits any number of names. Otherwise 12 elements make 3 rows,
    // which need 3 names.
    if (rank == 2 && rows != 1 && rows != l.names.size()) length_error(ws);
    // The left values have only been checked; the answer is the current state, as in the monadic
    // form.
    push_access_bits(l, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svq(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    uint8_t type = array_type(ws, b);
    if (type == TYPE_CHAR || type == TYPE_NESTED) domain_error(ws);
    unsigned rank = array_rank(ws, b);
    uint64_t n = array_element_count(ws, b);
    // An empty numeric vector asks who is offering, and the answer is a one-element vector.
    if (rank == 1 && n == 0) {
        int64_t offering = OFFERING_PROCESSOR;
        push_integer_vector(&offering, 1, ws);
        return STATE_FUNCTION_RESULT;
    }
    if (rank == 1 && n != 1) length_error(ws);
    if (rank > 1) rank_error(ws);
    if (cursor_next_integer(RIGHT_CURSOR_POS, ws) < 1) domain_error(ws);
    // A given processor number, which must be at least 1, is answered with an empty 0 by 0 matrix
    // of names.
    push_character_matrix(0, 0, nullptr, ws);
    return STATE_FUNCTION_RESULT;
}
