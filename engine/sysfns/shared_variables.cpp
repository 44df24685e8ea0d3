// ⎕SVQ, ⎕SVR, monadic ⎕SVO and ⎕SVC.
#include "engine/sysfns/shared_variables.h"

#include <cstring>
#include <vector>

#include "engine/core/arrays.h"
#include "engine/core/errors.h"
#include "engine/core/executor.h"
#include "engine/core/heap.h"
#include "engine/core/symbols.h"
#include "engine/core/tokeniser.h"
#include "engine/primitives/element_cursor.h"
#include "engine/sysfns/argument_routines.h"

namespace {

constexpr uint8_t NC_SHARED_VARIABLE = 7;
// The top bit of name_class is not part of the class and is masked off before the comparison.
constexpr uint8_t CLASS_MASK = 0x7F;
// The processor that makes offers, and the first of the processors that
// share with full coupling besides it.
constexpr int64_t OFFERING_PROCESSOR = 3;
constexpr int64_t FIRST_EXTERNAL_PROCESSOR = 100;
constexpr unsigned ACCESS_BITS = 4;

// Processor 3 and those from 100 up share with full coupling, which gives degree 2; a partner with
// another number, such as 50, gives degree 1.
bool fully_coupled(int64_t p) { return p == OFFERING_PROCESSOR || p >= FIRST_EXTERNAL_PROCESSOR; }

// The partner of a shared variable, or −1 for a name that is not shared.
int64_t partner_of(const std::vector<uint8_t>& name, Workspace* ws) {
    // The scan moves a cursor of its own over the name, and the name itself is left unchanged.
    CommandCursor t{name.data(), name.size()};
    uint64_t slot = 0;
    unsigned length = 0;
    if (scan_name(t, slot, length, ws) != SCAN_NAME_FOUND) return -1;
    const SymbolEntry& e = symbol_at(ws, slot);
    // The value position is tested before the block is read: a symbol of the shared class with no
    // value block has no partner to report.
    if ((e.name_class & CLASS_MASK) != NC_SHARED_VARIABLE || e.value == 0) return -1;
    // The number is read as unsigned and widened to 64 bits, so no stored partner can be mistaken
    // for the −1 that means not shared.
    uint32_t p;
    std::memcpy(&p, ws_ptr(ws, e.value + BLOCK_DATA), 4);
    return p;
}

// The names, and whether a single name was given as a vector.
struct NameList {
    std::vector<std::vector<uint8_t>> names;
    // Set for one name given with rank below 2; a one-row matrix is not single. The result then
    // loses the axis that counts the names.
    bool single = false;
};

NameList names_argument(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    NameList l;
    // An empty argument that is not character, such as an empty numeric vector, stands for no
    // names and skips the name parsing; rank is the only thing checked.
    if (array_element_count(ws, b) == 0 && array_type(ws, b) != TYPE_CHAR) {
        if (array_rank(ws, b) > 2) rank_error(ws);
        return l;
    }
    l.names = name_list_argument(ws);
    l.single = array_rank(ws, b) < 2 && l.names.size() == 1;
    return l;
}

void push_counts(const std::vector<int64_t>& v, bool single, Workspace* ws) {
    // single is set only when there is exactly one name, so v[0] exists.
    if (single) push_integer_scalar(v[0], ws);
    else push_integer_vector(v.data(), v.size(), ws);
}

void push_access_bits(const NameList& l, Workspace* ws) {
    uint64_t n = l.names.size() * ACCESS_BITS;
    std::vector<bool> bits;
    for (const auto& name : l.names) {
        int64_t p = partner_of(name, ws);
        // The four bits of a name are all equal: 1 1 1 1 for a fully coupled partner, else 0 0 0
        // 0.
        for (unsigned k = 0; k < ACCESS_BITS; ++k) bits.push_back(p >= 0 && fully_coupled(p));
    }
    // Three names give a 3 by 4 matrix of 12 bits, a single name a vector of 4.
    uint8_t* data = l.single ? push_new_array(TYPE_BOOL, n, {ACCESS_BITS}, ws)
                             : push_new_array(TYPE_BOOL, n, {l.names.size(), ACCESS_BITS}, ws);
    // Clearing the whole data area also settles the unused bits after the last element.
    std::memset(data, 0, data_bytes_for(TYPE_BOOL, n));
    for (uint64_t i = 0; i < n; ++i) set_bool_element(reinterpret_cast<uint64_t*>(data), i, bits[i]);
}

}  // namespace

int quad_svo_monadic(Workspace* ws) {
    NameList l = names_argument(ws);
    std::vector<int64_t> degrees;
    for (const auto& name : l.names) {
        int64_t p = partner_of(name, ws);
        // Degree 0 means not shared, 1 shared, and 2 shared with full coupling.
        degrees.push_back(p < 0 ? 0 : fully_coupled(p) ? 2 : 1);
    }
    push_counts(degrees, l.single, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svr(Workspace* ws) {
    // The names are still read, so a malformed argument raises its error although the answers are
    // all 0. The result is a vector even for a single name.
    NameList l = names_argument(ws);
    // No name is ever shared here, so there is nothing to retract.
    std::vector<int64_t> degrees(l.names.size(), 0);
    push_integer_vector(degrees.data(), degrees.size(), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svc_monadic(Workspace* ws) {
    push_access_bits(names_argument(ws), ws);
    return STATE_FUNCTION_RESULT;
}

// The left argument is checked but not stored, so the result is the same access bits that the
// monadic form gives.
int quad_svc_dyadic(Workspace* ws) {
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    uint8_t type = array_type(ws, a);
    if (type == TYPE_CHAR || type == TYPE_NESTED) domain_error(ws);
    unsigned rank = array_rank(ws, a);
    if (rank > 2) rank_error(ws);
    uint64_t n = array_element_count(ws, a);
    // The last axis must hold the four bits of a name. A scalar counts as one column and so ends
    // in LENGTH ERROR.
    uint64_t columns = rank == 0 ? 1 : array_shape(ws, a)[rank - 1];
    if (columns != ACCESS_BITS) length_error(ws);
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = cursor_next_integer(LEFT_CURSOR_POS, ws);
        if (v != 0 && v != 1) domain_error(ws);
    }
    cursor_rewind(LEFT_CURSOR_POS, ws);
    NameList l = names_argument(ws);
    uint64_t rows = n / ACCESS_BITS;
    // One row of bits serves any number of names; a matrix with more rows needs one for each name,
    // so a 2 by 4 matrix goes with exactly two names.
    if (rank == 2 && rows != 1 && rows != l.names.size()) length_error(ws);
    push_access_bits(l, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_svq(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    uint8_t type = array_type(ws, b);
    if (type == TYPE_CHAR || type == TYPE_NESTED) domain_error(ws);
    unsigned rank = array_rank(ws, b);
    uint64_t n = array_element_count(ws, b);
    // The empty vector asks which processors have offers. It has to be handled before the length
    // test below, which would refuse it.
    if (rank == 1 && n == 0) {
        int64_t offering = OFFERING_PROCESSOR;
        push_integer_vector(&offering, 1, ws);
        return STATE_FUNCTION_RESULT;
    }
    if (rank == 1 && n != 1) length_error(ws);
    if (rank > 1) rank_error(ws);
    if (cursor_next_integer(RIGHT_CURSOR_POS, ws) < 1) domain_error(ws);
    // A valid processor number gets a matrix of no rows and no columns, meaning no offers.
    push_character_matrix(0, 0, nullptr, ws);
    return STATE_FUNCTION_RESULT;
}
