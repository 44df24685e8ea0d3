// Plain and regular-expression string search and replacement.
#include "common/textforms/string_search.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/textforms/apl_case.h"
#include "common/textforms/regex.h"

namespace textforms {

namespace {

// Finds patterns in a text and records positions, substring spans or a copy of the text with
// replacements. string_search checks the replacement count and picks the plain or the
// regular-expression path. One plain pattern goes through PlainSearcher, several are tried at each
// position, and the regular-expression path keeps one pending match per pattern and repeatedly
// takes the earliest. Both paths compare the size of the result with the caller's room and ask for
// an interruption as they run. When replacing, text is copied up to each match, so matches must be
// reported from left to right without overlap.
constexpr uint64_t HORSPOOL_MIN_PATTERN = 3;
constexpr uint64_t HORSPOOL_MIN_TEXT = 100;
// Marks the absence of a pattern index, both in the first-character table and when picking a
// winner.
constexpr uint64_t NONE = ~uint64_t(0);

FormStatus interrupted() { return FormStatus::fail(FORM_INTERRUPT); }
FormStatus out_of_room() { return FormStatus::fail(FORM_WS_FULL); }

// The bytes of the records that a result of `numbers` numbers, `spans`
// substring spans and `characters` characters of new text takes.
constexpr uint64_t NUMBER_BYTES = 8;
constexpr uint64_t SPAN_BYTES = 16;
// Two numbers, one span and five characters take 16 + 16 + 5 = 37 bytes.
uint64_t record_bytes(uint64_t numbers, uint64_t spans, uint64_t characters) {
    return NUMBER_BYTES * numbers + SPAN_BYTES * spans + characters;
}

// A request without a callback can't be interrupted.
bool attention(const SearchRequest& r) { return r.attention && r.attention(); }

template <bool Fold>
inline uint8_t key(uint8_t c, const uint8_t* lower) {
    if constexpr (Fold) return lower[c];
    else return c;
}

// Horspool's search: `skip` gives each character's shift, 0 for the
// string's last character, so the inner loop only shifts; `shift` is the
// last character's own shift after a failed comparison.
template <bool Fold>
uint64_t horspool(const uint8_t* t, uint64_t n, uint64_t from, uint64_t stop, const std::string& s,
                  const uint64_t* skip, uint64_t shift) {
    const uint8_t* lower = apl_case_tables().lower;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    uint64_t m = s.size();
    // Also keeps n - m below from wrapping.
    if (n < m) return n;
    // The stop limits where a match may start, not where it ends. With n 200, m 5 and stop 100 the
    // last start is min(195, 99) = 99, and that match may read up to 103.
    uint64_t last_start = std::min(n - m, stop == 0 ? 0 : stop - 1);
    uint64_t pos = from;
    while (pos <= last_start) {
        uint64_t k;
        // Looks only at the text under the pattern's last character; a shift of 0 means that this
        // character agrees.
        while ((k = skip[key<Fold>(t[pos + m - 1], lower)]) != 0) {
            pos += k;
            // Must be tested before the next read, which could otherwise pass the end of the text.
            if (pos > last_start) return n;
        }
        uint64_t j = 0;
        if constexpr (Fold) {
            while (j + 1 < m && lower[t[pos + j]] == lower[p[j]]) ++j;
        } else {
            // The last character is already known to agree, so only the m - 1 before it are
            // compared.
            j = std::memcmp(t + pos, p, m - 1) == 0 ? m - 1 : 0;
        }
        if (j + 1 == m) return pos;
        // This shift is at least 1 for a pattern that isn't empty, so the search always moves on.
        pos += shift;
    }
    return n;
}

// The search for short patterns or short texts, returning n when nothing is found. The pattern
// must not be empty, since its first character is read before the loop.
template <bool Fold>
uint64_t first_character_scan(const uint8_t* t, uint64_t n, uint64_t from, uint64_t stop, const std::string& s) {
    const uint8_t* lower = apl_case_tables().lower;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    uint64_t m = s.size();
    uint8_t first = key<Fold>(p[0], lower);
    // The first test limits where a match starts and the second keeps all of it inside the text.
    for (uint64_t pos = from; pos < stop && pos + m <= n; ++pos) {
        if (key<Fold>(t[pos], lower) != first) continue;
        uint64_t j = 1;
        while (j < m && key<Fold>(t[pos + j], lower) == key<Fold>(p[j], lower)) ++j;
        if (j == m) return pos;
    }
    return n;
}

// An empty pattern never matches, so a caller that steps by the length of the pattern found always
// advances.
bool matches_at(const uint8_t* t, uint64_t n, uint64_t pos, const std::string& s, bool fold) {
    if (s.empty() || pos + s.size() > n) return false;
    const uint8_t* lower = apl_case_tables().lower;
    for (uint64_t j = 0; j < s.size(); ++j) {
        uint8_t a = t[pos + j], b = uint8_t(s[j]);
        if (fold ? lower[a] != lower[b] : a != b) return false;
    }
    return true;
}

// The replacement for a match of pattern k.
const std::string& replacement_for(const SearchRequest& r, size_t k) {
    // A single replacement serves every pattern; otherwise there is one per pattern, which
    // string_search has checked.
    return r.replacements.size() == 1 ? r.replacements[0] : r.replacements[k];
}

void append(std::vector<uint8_t>& out, const uint8_t* p, uint64_t n) { out.insert(out.end(), p, p + n); }

// ---------------------------------------------------------------- plain search

FormStatus plain_search(const SearchRequest& r, SearchResult& out) {
    const uint8_t* t = r.text;
    uint64_t n = r.length;
    bool fold = r.options & SEARCH_CASELESS;
    // Overlapping matches are ignored when replacing: a match starting before the text already
    // copied would make pos - copied wrap.
    bool step_one = !r.replace && (r.options & (SEARCH_OVERLAPPING | SEARCH_ALL_AT_POSITION));
    bool all_at_position = !r.replace && (r.options & SEARCH_ALL_AT_POSITION);
    bool first_only = r.options & SEARCH_FIRST_ONLY;
    out.columns = r.several ? 2 : 1;
    uint64_t copied = 0;  // replacement: text up to here is in the result
    // Records one match; false, with nothing recorded, when the result
    // would outgrow the room.
    auto report = [&](uint64_t pos, size_t k) {
        if (r.replace) {
            const std::string& with = replacement_for(r, k);
            // Counts the untouched text since the last match as well as the replacement, before
            // either is added.
            if (record_bytes(0, 0, out.text.size() + (pos - copied) + with.size()) > r.room) return false;
            append(out.text, t + copied, pos - copied);
            append(out.text, reinterpret_cast<const uint8_t*>(with.data()), with.size());
            // Continues after the matched text, which is thereby left out of the result.
            copied = pos + r.patterns[k].size();
        } else {
            if (record_bytes(out.numbers.size() + out.columns, 0, 0) > r.room) return false;
            out.numbers.push_back(int64_t(pos));
            if (r.several) out.numbers.push_back(int64_t(k));
        }
        return true;
    };
    if (r.patterns.size() == 1 && !r.patterns[0].empty()) {
        PlainSearcher searcher(r.patterns[0], fold, n);
        uint64_t pos = 0;
        while (pos < n) {
            // The text is searched in windows so that a long stretch without a match can still be
            // interrupted. The whole length is passed to find, so a match that starts in one
            // window and ends in the next isn't lost.
            uint64_t stop = std::min(n, pos + SEARCH_POLL_BYTES);
            uint64_t at = searcher.find(t, n, pos, stop);
            if (at == n) {
                pos = stop;
                if (pos < n && attention(r)) return interrupted();
                continue;
            }
            if (!report(at, 0)) return out_of_room();
            if (attention(r)) return interrupted();
            if (first_only) break;
            // For aa in aaaa, stepping by the pattern's length reports 0 and 2, and stepping by
            // one reports 0, 1 and 2.
            pos = step_one ? at + 1 : at + r.patterns[0].size();
        }
    } else if (!r.patterns.empty()) {
        // For each character, the first string that starts with it.
        const uint8_t* lower = apl_case_tables().lower;
        uint64_t first[256];
        std::fill(std::begin(first), std::end(first), NONE);
        // Runs from the last pattern to the first, so the lowest index is written last and stays.
        for (size_t k = r.patterns.size(); k-- > 0;) {
            if (r.patterns[k].empty()) continue;
            uint8_t c = uint8_t(r.patterns[k][0]);
            first[c] = k;
            // Both cases of the first character lead to the pattern, so the lookup by lower case
            // finds it however the pattern was written.
            if (fold) first[apl_other_case(c)] = k;
        }
        uint64_t since_poll = 0;
        uint64_t pos = 0;
        while (pos < n) {
            // No pattern before this index can match here, so trying starts with it; positions
            // where no pattern begins cost one lookup.
            uint64_t start = first[fold ? lower[t[pos]] : t[pos]];
            size_t winner = NONE;
            if (start != NONE)
                for (size_t k = start; k < r.patterns.size(); ++k)
                    if (matches_at(t, n, pos, r.patterns[k], fold)) {
                        // The lowest index wins, even over a longer pattern further on: with ab
                        // and abc, the text abc reports ab.
                        winner = k;
                        break;
                    }
            if (winner == NONE) {
                ++pos;
                // Counts only positions without a match, because each match asks for an
                // interruption itself.
                if (++since_poll == SEARCH_POLL_BYTES) {
                    since_poll = 0;
                    if (attention(r)) return interrupted();
                }
                continue;
            }
            if (!report(pos, winner)) return out_of_room();
            // The other patterns that match at this position follow in index order, the winner
            // having been reported already.
            if (all_at_position)
                for (size_t k = winner + 1; k < r.patterns.size(); ++k)
                    if (matches_at(t, n, pos, r.patterns[k], fold) && !report(pos, k)) return out_of_room();
            if (attention(r)) return interrupted();
            if (first_only) break;
            pos = step_one ? pos + 1 : pos + r.patterns[winner].size();
        }
    }
    if (r.replace) {
        // The rest after the last match is copied unchanged, including after stopping at the first
        // match; without any match this is the whole text.
        if (record_bytes(0, 0, out.text.size() + (n - copied)) > r.room) return out_of_room();
        append(out.text, t + copied, n - copied);
    }
    return FormStatus{};
}

// ---------------------------------------------------------------- regular expressions

std::string to_host_text(const uint8_t* p, uint64_t n) {
    std::string s(n, '\0');
    for (uint64_t i = 0; i < n; ++i) s[i] = char(AplToAnsi(p[i]));
    return s;
}

// Expands a replacement template: a backslash and a digit d give substring
// d of the match (nothing when it took no part), a backslash and any other
// character give that character, a backslash at the end stays itself.
void expand_template(const std::string& with, const RegexRecord& re, const uint8_t* text, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < with.size(); ++i) {
        uint8_t c = uint8_t(with[i]);
        if (c != APL_BACKSLASH || i + 1 == with.size()) {
            out.push_back(c);
            continue;
        }
        uint8_t next = uint8_t(with[++i]);
        // One digit only is taken: a backslash followed by 12 gives substring 1 and then the
        // character 2.
        if (next >= APL_DIGIT_ZERO && next <= APL_DIGIT_ZERO + 9) {
            uint64_t s, e;
            if (re.substring(unsigned(next - APL_DIGIT_ZERO), s, e) && e > s) append(out, text + s, e - s);
        } else {
            out.push_back(next);
        }
    }
}

FormStatus regex_search(const SearchRequest& r, SearchResult& out) {
    if (r.length > SEARCH_MAX_TEXT)
        return FormStatus::fail(FORM_SYSTEM_LIMIT, "Maximum length of text to be searched is 2147483647 characters");
    FormStatus status;
    // Each pattern has its own record, because the substrings of its pending match are read only
    // when that match is reported.
    std::vector<std::unique_ptr<RegexRecord>> res;
    for (const std::string& p : r.patterns) {
        res.push_back(RegexRecord::compile(to_host_text(reinterpret_cast<const uint8_t*>(p.data()), p.size()),
                                           r.options, status));
        if (!res.back()) return status;
    }
    std::string subject = to_host_text(r.text, r.length);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(subject.data());
    size_t count = res.size();
    std::vector<RegexMatch> current(count);
    std::vector<bool> live(count, true);
    bool positions = r.mode == SEARCH_REGEX_POSITIONS;
    out.columns = r.several ? 3 : 2;
    // Runs pattern k from `offset`; an empty first match ends the pattern.
    auto run = [&](size_t k, uint64_t offset, bool first_round) {
        // The first round accepts an empty match and then retires the pattern for it; later rounds
        // pass over empty matches. The whole subject is passed with an offset, so look-behind and
        // line anchors still see the text before it.
        if (!res[k]->exec(s, r.length, offset, first_round, current[k], status) || current[k].length == 0)
            live[k] = false;
        return status.ok();
    };
    for (size_t k = 0; k < count; ++k)
        if (!run(k, 0, true)) return status;
    uint64_t copied = 0;
    uint64_t spans_recorded = 0;
    // Whether the records so far and those of one more match of pattern k
    // fit the room; the new text a replacement template expands to is
    // counted once it is made.
    auto room_for_match = [&](size_t k) {
        const RegexMatch& m = current[k];
        if (r.replace) {
            // Doesn't wrap, as patterns whose match began before the end of the last replacement
            // have been run again from there.
            uint64_t before = m.start - copied;
            return record_bytes(0, 0, out.text.size() + before) <= r.room;
        }
        uint64_t numbers = out.numbers.size() + (positions ? out.columns : 0);
        uint64_t spans = spans_recorded + (positions ? 0 : res[k]->substring_count());
        return record_bytes(numbers, spans, 0) <= r.room;
    };
    auto earliest = [&]() {
        // The strict comparison leaves a tie with the lower pattern index.
        size_t w = NONE;
        for (size_t k = 0; k < count; ++k)
            if (live[k] && (w == NONE || current[k].start < current[w].start)) w = k;
        return w;
    };
    auto report = [&](size_t k) {
        const RegexMatch& m = current[k];
        if (r.replace) {
            append(out.text, r.text + copied, m.start - copied);
            expand_template(replacement_for(r, k), *res[k], r.text, out.text);
            copied = m.start + m.length;
        } else if (positions) {
            out.numbers.push_back(int64_t(m.start));
            out.numbers.push_back(int64_t(m.length));
            if (r.several) out.numbers.push_back(int64_t(k));
        } else {
            // Substrings that took no part keep the span 0, 0, so positions in the list still
            // correspond to group numbers.
            std::vector<SearchResult::Span> spans(res[k]->substring_count(), SearchResult::Span{0, 0});
            for (unsigned g = 0; g < spans.size(); ++g) {
                uint64_t a, b;
                if (res[k]->substring(g, a, b)) spans[g] = {a, std::max(a, b)};
            }
            spans_recorded += spans.size();
            out.substrings.push_back(std::move(spans));
        }
    };
    for (size_t w = earliest(); w != NONE; w = earliest()) {
        if (!room_for_match(w)) return out_of_room();
        report(w);
        // Only now is the length of the expanded template known, so the text is measured again
        // after it was added.
        if (record_bytes(0, 0, out.text.size()) > r.room) return out_of_room();
        uint64_t start = current[w].start;
        if (!r.replace && (r.options & SEARCH_ALL_AT_POSITION))
            for (size_t k = w + 1; k < count; ++k)
                if (live[k] && current[k].start == start) {
                    if (!room_for_match(k)) return out_of_room();
                    report(k);
                }
        if (attention(r)) return interrupted();
        if (r.options & SEARCH_FIRST_ONLY) break;
        // After a match at 4 of length 3, the search goes on from 5 when overlaps are wanted and
        // from 7 otherwise. Reported matches aren't empty, so next always lies past start.
        uint64_t next = !r.replace && (r.options & (SEARCH_OVERLAPPING | SEARCH_ALL_AT_POSITION))
                            ? start + 1
                            : start + current[w].length;
        // Only patterns whose pending match starts before next are run again; a match further on
        // is still that pattern's first from there, so it's kept and saves a search.
        for (size_t k = 0; k < count; ++k)
            if (live[k] && current[k].start < next && !run(k, next, false)) return status;
    }
    if (r.replace) {
        if (record_bytes(0, 0, out.text.size() + (r.length - copied)) > r.room) return out_of_room();
        append(out.text, r.text + copied, r.length - copied);
    }
    return FormStatus{};
}

}  // namespace

// The text length only decides whether the skip table is worth using; find gives the same matches
// either way.
PlainSearcher::PlainSearcher(const std::string& pattern, bool caseless, uint64_t text_length)
    : pattern_(pattern), caseless_(caseless),
      horspool_(pattern.size() >= HORSPOOL_MIN_PATTERN && text_length >= HORSPOOL_MIN_TEXT) {
    const uint8_t* lower = apl_case_tables().lower;
    uint64_t m = pattern_.size();
    // A character that isn't in the pattern lets the search shift by the whole length.
    std::fill(std::begin(skip_), std::end(skip_), m);
    for (uint64_t i = 0; i + 1 < m; ++i) {
        uint8_t c = uint8_t(pattern_[i]);
        // Later occurrences overwrite earlier ones, leaving the distance from the rightmost one to
        // the end. For abcab this gives a 1, b 3 and c 2.
        skip_[caseless ? lower[c] : c] = m - 1 - i;
    }
    if (m != 0) {
        uint8_t last = uint8_t(caseless ? lower[uint8_t(pattern_[m - 1])] : uint8_t(pattern_[m - 1]));
        // The last character's shift must be saved before its entry becomes 0, the sign that stops
        // the skipping loop. For abcab, b keeps its shift of 3 here.
        shift_ = skip_[last];
        skip_[last] = 0;
    }
}

// Returns the start of the first match in from up to but not including stop, or length when there
// is none.
uint64_t PlainSearcher::find(const uint8_t* text, uint64_t length, uint64_t from, uint64_t stop) const {
    if (pattern_.empty()) return length;
    if (horspool_)
        return caseless_ ? horspool<true>(text, length, from, stop, pattern_, skip_, shift_)
                         : horspool<false>(text, length, from, stop, pattern_, skip_, shift_);
    return caseless_ ? first_character_scan<true>(text, length, from, stop, pattern_)
                     : first_character_scan<false>(text, length, from, stop, pattern_);
}

FormStatus string_search(const SearchRequest& request, SearchResult& result) {
    // Checked before any search because replacement_for indexes the replacements by pattern
    // number.
    if (request.replace && request.replacements.size() != 1 && request.replacements.size() != request.patterns.size())
        return FormStatus::fail(FORM_LENGTH);
    try {
        return request.mode == SEARCH_PLAIN ? plain_search(request, result) : regex_search(request, result);
    } catch (const std::bad_alloc&) {
        // Drops the partial result, which also gives its memory back. Other failures leave what
        // was recorded so far, so the status must be looked at before the result.
        result = SearchResult();
        return FormStatus::fail(FORM_FILE_IO, "Out of memory");
    }
}

}  // namespace textforms
