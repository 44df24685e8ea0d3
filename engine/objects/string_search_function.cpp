// ⎕SS: argument checks, the search in host memory, and the result.
#include "engine/objects/string_search_function.h"

#include "common/textforms/string_search.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/form_results.h"

namespace {

using textforms::ArrayImage;
using textforms::ImageBuilder;

constexpr uint64_t SS_MINIMUM_FREE = 1000;
constexpr unsigned MONADIC_OPTIONS = textforms::SEARCH_OVERLAPPING;


// A search string or replacement: a character scalar or vector, or an
// empty vector of any type.
std::string string_of(const ArrayImage& a, Workspace* ws) {
    if (a.rank() > 1) rank_error(ws);
    if (a.count() == 0) return std::string();
    if (!a.is_char()) domain_error(ws);
    return a.text();
}

// One string, or a nested vector of strings.
std::vector<std::string> strings_of(const ArrayImage& a, bool& several, Workspace* ws) {
    std::vector<std::string> out;
    several = a.is_nested() && a.count() != 0;
    if (!several) {
        out.push_back(string_of(a, ws));
        return out;
    }
    if (a.rank() > 1) rank_error(ws);
    for (uint64_t i = 0; i < a.count(); ++i) out.push_back(string_of(a.item(i), ws));
    return out;
}

// The mode-2 result: per match a nested vector of its substrings, or an
// empty nested vector whose prototype is an empty character vector.
std::vector<uint8_t> substring_image(const textforms::SearchResult& r, const uint8_t* text) {
    ImageBuilder b;
    uint64_t n = r.substrings.size();
    uint64_t top = b.begin(textforms::IMAGE_NESTED, {n}, 8 * n);
    if (n == 0) b.character_vector(nullptr, 0);
    for (uint64_t i = 0; i < n; ++i) {
        b.item_here(top, i);
        const auto& spans = r.substrings[i];
        uint64_t match = b.begin(textforms::IMAGE_NESTED, {spans.size()}, 8 * spans.size());
        for (uint64_t g = 0; g < spans.size(); ++g) {
            b.item_here(match, g);
            b.character_vector(text + spans[g].start, spans[g].end - spans[g].start);
        }
        b.end(match);
    }
    b.end(top);
    return std::move(b.bytes());
}

int quad_ss_common(unsigned mode, unsigned options, Workspace* ws) {
    require_free_workspace(SS_MINIMUM_FREE, ws);
    ArrayImage right = image_of_block(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    if (!right.is_nested()) domain_error(ws);
    if (right.rank() != 1) rank_error(ws);
    if (right.count() != 2 && right.count() != 3) length_error(ws);
    ArrayImage text = right.item(0);
    if (text.rank() > 2 || (text.rank() == 2 && text.shape(0) != 1)) rank_error(ws);
    if (!text.is_char() && text.count() != 0) domain_error(ws);
    textforms::SearchRequest request;
    request.text = text.data();
    request.length = text.is_char() ? text.count() : 0;
    request.patterns = strings_of(right.item(1), request.several, ws);
    if (right.count() == 3) {
        bool several_replacements;
        request.replace = true;
        request.replacements = strings_of(right.item(2), several_replacements, ws);
    }
    request.mode = mode;
    request.options = options;
    // An attention taken by an earlier poll and counted as pending stops the
    // search as well.
    request.attention = [ws] { return interrupt_pending() != 0 || task_area(ws).pending_interrupts != 0; };
    // The result comes back into the workspace: the search's records may
    // take no more than its free room.
    request.room = workspace_free_room(ws);
    textforms::SearchResult result;
    textforms::FormStatus status = textforms::string_search(request, result);
    if (!status.ok()) raise_form_status(status, ws);
    if (request.replace) {
        push_character_vector(result.text.data(), result.text.size(), ws);
    } else if (mode == textforms::SEARCH_REGEX_SUBSTRINGS) {
        // The text is read again: the search allocated nothing, so it has
        // not moved.
        push_array_image(substring_image(result, request.text), ws);
    } else {
        int64_t origin = index_origin(ws);
        unsigned columns = result.columns;
        for (size_t i = 0; i < result.numbers.size(); ++i)
            if (mode == textforms::SEARCH_PLAIN || i % columns != 1) result.numbers[i] += origin;
        if (columns == 1)
            push_integer_vector(result.numbers.data(), result.numbers.size(), ws);
        else
            push_integer_matrix(result.numbers.size() / columns, columns, result.numbers.data(), ws);
    }
    return STATE_FUNCTION_RESULT;
}

}  // namespace

int quad_ss_monadic(Workspace* ws) { return quad_ss_common(textforms::SEARCH_PLAIN, MONADIC_OPTIONS, ws); }

int quad_ss_dyadic(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, left) == TYPE_CHAR) domain_error(ws);
    uint64_t n = array_element_count(ws, left);
    if (n == 2 && array_rank(ws, left) != 1) rank_error(ws);
    if (n != 1 && n != 2) length_error(ws);
    int64_t mode = cursor_next_integer(LEFT_CURSOR_POS, ws);
    int64_t options = n == 2 ? cursor_next_integer(LEFT_CURSOR_POS, ws) : 0;
    if (mode < 0 || mode > 2 || options < 0) domain_error(ws);
    return quad_ss_common(unsigned(mode), unsigned(options), ws);
}
