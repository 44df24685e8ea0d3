// The string search behind ⎕SS: plain search (Boyer-Moore-Horspool for one
// string, a first-character table for several), regular-expression search
// through the wrapper of regex.h, and replacement by either.  Text, search
// strings and replacements are APL character codes; the results are host
// records that the caller turns into arrays.
//
// Invariants:
// - Positions are offsets into the text; the caller adds the index origin.
// - Every match is followed by a poll for the user's attention, and so is
//   every stretch of SEARCH_POLL_BYTES scanned without one, so a long
//   search stops with INTERRUPT.
// - The result's records never hold more than the request's `room` bytes
//   (a position or a number 8, a substring's span 16, a character of new
//   text 1): the search stops with WS FULL as soon as they would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/textforms/form_status.h"

namespace textforms {

// Option bits of ⎕SS (the regular-expression bits are those of regex.h).
enum SearchOption : unsigned {
    SEARCH_CASELESS = 1,
    SEARCH_FIRST_ONLY = 2,
    SEARCH_OVERLAPPING = 4,
    SEARCH_ALL_AT_POSITION = 8,
};

enum SearchMode : unsigned { SEARCH_PLAIN = 0, SEARCH_REGEX_POSITIONS = 1, SEARCH_REGEX_SUBSTRINGS = 2 };

inline constexpr uint64_t SEARCH_POLL_BYTES = uint64_t(1) << 24;
inline constexpr uint64_t SEARCH_MAX_TEXT = 2147483647;

struct SearchRequest {
    const uint8_t* text = nullptr;
    uint64_t length = 0;
    std::vector<std::string> patterns;
    bool several = false;  // the search strings were given as a nested vector
    bool replace = false;
    std::vector<std::string> replacements;  // one for all, or one per pattern
    unsigned mode = SEARCH_PLAIN;
    unsigned options = 0;
    // True when the user has asked to stop.
    std::function<bool()> attention;
    // The bytes the result's records may take: the room the caller has for
    // the result it makes of them.
    uint64_t room = UINT64_MAX;
};

struct SearchResult {
    // Positions (one string), or rows of `columns` numbers.
    unsigned columns = 1;
    std::vector<int64_t> numbers;
    // Mode 2: per match, (start, end) of the whole match and each group;
    // a group that took no part has start = end = 0 and `taken` false.
    struct Span {
        uint64_t start;
        uint64_t end;
    };
    std::vector<std::vector<Span>> substrings;
    // Replacement: the new text.
    std::vector<uint8_t> text;
};

FormStatus string_search(const SearchRequest& request, SearchResult& result);

// One plain search string, ready to be found: Boyer-Moore-Horspool for a
// string of 3 or more characters in a text of 100 or more, otherwise a
// scan for its first character; case folded through the interpreter's case
// tables when `caseless`.
class PlainSearcher {
public:
    PlainSearcher(const std::string& pattern, bool caseless, uint64_t text_length);
    // The first match starting at or after `from` and before `stop` in the
    // `length` characters of `text`, or `length` when there is none.
    uint64_t find(const uint8_t* text, uint64_t length, uint64_t from, uint64_t stop) const;

private:
    std::string pattern_;
    bool caseless_;
    bool horspool_;
    uint64_t skip_[256];  // each character's shift, 0 for the last one
    uint64_t shift_ = 1;  // the last character's shift after a mismatch
};

}  // namespace textforms
