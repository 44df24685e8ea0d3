/*
 * Splits two texts into lines, pairs equal lines and lists the stretches left over as differences.
 * CompareTexts runs the whole path: SplitLines, then MatchLines, then BuildDifferences, which
 * fills a DifferenceList and merges it. The matcher first takes the equal lines at the top, then
 * one block after another from FindLongestBlock, each inside a gap between matched blocks, so
 * pairs never cross. Candidate runs are cached in table_ and summarised in the tree runs_; Refresh
 * keeps the two in step. DifferenceList also maps lines between the sides and follows edits of the
 * destination.
 */
#include "frontend/tools/compare_lines.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace kovawin {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

// Only the letters A to Z are folded; other letters are compared as they are.
char16_t Fold(char16_t c, bool case_sensitive) {
    return (!case_sensitive && c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// One character of the ignore-extra-space test at position p: folded, a
// blank or tab outside a string taking the whole run (p left on its last).
char16_t TakeSpaced(std::u16string_view text, size_t& p, bool case_sensitive, bool in_string) {
    char16_t c = Fold(text[p], case_sensitive);
    if (IsBlank(c)) {
        // Inside a string each blank counts by itself, but a tab still equals a space.
        if (!in_string)
            while (p + 1 < text.size() && IsBlank(text[p + 1])) ++p;
        c = u' ';
    }
    return c;
}

// Past one line break at p unless the text before p already ended a line.
void SkipFinalBreak(std::u16string_view text, size_t& p) {
    // Without this test "x\n" and "x\n\n" would be equal: the common part already ends in a break,
    // and the second break stands for another line.
    if (p > 0 && (text[p - 1] == CR || text[p - 1] == LF)) return;
    if (p < text.size() && text[p] == CR) ++p;
    if (p < text.size() && text[p] == LF) ++p;
}

}  // namespace

// CR, LF and CR LF each end one line. An empty text gives one empty line, and "a\n" gives "a" and
// an empty line. The views point into `text`, which must outlive them.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    size_t p = 0;
    for (;;) {
        size_t start = p;
        while (p < text.size() && text[p] != CR && text[p] != LF) ++p;
        lines.push_back(text.substr(start, p - start));
        if (p == text.size()) break;
        if (text[p] == CR) ++p;
        if (p < text.size() && text[p] == LF) ++p;
    }
    return lines;
}

// Lines that TextsEqual accepts must get the same hash, so folding and blanks are treated alike
// here. The reverse does not hold: the sum wraps at 32 bits, and runs of blanks inside strings are
// shortened too, so an equal hash has to be confirmed by TextsEqual. "ab" gives 8 * 97 + 98 = 874.
uint32_t HashLine(std::u16string_view line, const CompareOptions& options) {
    uint32_t h = 0;
    for (size_t p = 0; p < line.size(); ++p) {
        char16_t c = Fold(line[p], options.case_sensitive);
        if (options.ignore_extra_space && IsBlank(c)) {
            while (p + 1 < line.size() && IsBlank(line[p + 1])) ++p;
            if (p + 1 == line.size()) break;  // trailing blanks are left out
            c = u' ';
        }
        h = 8 * h + c;
    }
    return h;
}

// With extra space ignored, "a  b" equals "a b", but "'a  b'" differs from "'a b'" because blanks
// in quotes count. Leading blanks are shortened, not dropped, so " a" still differs from "a".
bool TextsEqual(std::u16string_view a, std::u16string_view b, bool case_sensitive, bool ignore_extra_space) {
    if (!ignore_extra_space) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (Fold(a[i], case_sensitive) != Fold(b[i], case_sensitive)) return false;
        return true;
    }
    size_t p = 0, q = 0;
    bool in_string = false;
    char16_t quote = 0;
    while (p < a.size() && q < b.size()) {
        char16_t c = TakeSpaced(a, p, case_sensitive, in_string);
        char16_t d = TakeSpaced(b, q, case_sensitive, in_string);
        if (c != d) return false;
        if (in_string) {
            // A doubled quote closes the string and opens it again at once, so the state after it
            // is right.
            if (c == quote) in_string = false;
        } else if (c == u'\'' || c == u'"') {
            in_string = true;
            quote = c;
        }
        ++p;
        ++q;
    }
    // One side may still have trailing blanks and one final line break. An open string gets no
    // such allowance.
    if (!in_string) {
        while (p < a.size() && IsBlank(a[p])) ++p;
        while (q < b.size() && IsBlank(b[q])) ++q;
        SkipFinalBreak(a, p);
        SkipFinalBreak(b, q);
    }
    return p == a.size() && q == b.size();
}

// A difference without source lines exists only in the destination, hence inserted; one without
// destination lines is deleted.
const char* DescribeDifference(const Difference& d) {
    if (d.SourceCount == 0) return DIFF_INSERTED;
    if (d.DestinationCount == 0) return DIFF_DELETED;
    return DIFF_NONMATCHING;
}

// ---- the difference list

int DifferenceList::Add(Difference d) {
    // After the last difference whose SourceStart is not greater: the
    // list is mostly built in order, so the search runs from the back.
    int at = int(items.size());
    while (at > 0 && items[at - 1].SourceStart > d.SourceStart) --at;
    items.insert(items.begin() + at, std::move(d));
    // Keeps the selection on the same difference after the insertion has moved it down.
    if (selected >= at) ++selected;
    return at;
}

void DifferenceList::Merge() {
    // One pass that keeps the joined list at the front: item `next` ends at
    // `kept`, joined into it or moved there, and so does a selection on it.
    if (items.empty()) return;
    size_t kept = 0;
    for (size_t next = 1; next < items.size(); ++next) {
        Difference& a = items[kept];
        Difference& b = items[next];
        if (b.SourceStart <= a.SourceStart + a.SourceCount + granularity ||
            b.DestinationStart <= a.DestinationStart + a.DestinationCount + granularity) {
            // The joined stretch runs to the end of `b` and so takes in the equal lines between.
            // It is a new stretch, so it no longer counts as applied.
            a.SourceCount = b.SourceStart + b.SourceCount - a.SourceStart;
            a.DestinationCount = b.DestinationStart + b.DestinationCount - a.DestinationStart;
            a.Applied = false;
        } else if (++kept != next) {
            items[kept] = std::move(b);
        }
        // `kept` is now the place where item `next` ended up, whether it was joined or moved.
        if (selected == int(next)) selected = int(kept);
    }
    items.resize(kept + 1);
}

int DifferenceList::AppliedCount() const {
    return int(std::count_if(items.begin(), items.end(), [](const Difference& d) { return d.Applied; }));
}

std::string DifferenceList::CountText() const {
    char text[96];
    int n = int(items.size()), applied = AppliedCount();
    std::snprintf(text, sizeof text, "%d Difference%s: %d Applied, %d Unapplied", n, n == 1 ? "" : "s", applied,
                  n - applied);
    return text;
}

int DifferenceList::SourceToDestinationLine(int line) const {
    int source_end = 0, destination_end = 0;
    for (const Difference& d : items) {
        if (d.SourceStart > line) break;
        if (line < d.SourceStart + d.SourceCount)
            return d.DestinationStart + (line - d.SourceStart) * d.DestinationCount / d.SourceCount;
        source_end = d.SourceStart + d.SourceCount;
        destination_end = d.DestinationStart + d.DestinationCount;
    }
    return line - source_end + destination_end;
}

// The same mapping in the other direction; here a DestinationCount of 0 never reaches the
// division.
int DifferenceList::DestinationToSourceLine(int line) const {
    int source_end = 0, destination_end = 0;
    for (const Difference& d : items) {
        if (d.DestinationStart > line) break;
        if (line < d.DestinationStart + d.DestinationCount)
            return d.SourceStart + (line - d.DestinationStart) * d.SourceCount / d.DestinationCount;
        source_end = d.SourceStart + d.SourceCount;
        destination_end = d.DestinationStart + d.DestinationCount;
    }
    return line - destination_end + source_end;
}

int DifferenceList::LastAtOrBefore(int line) const {
    int last = -1;
    for (int k = 0; k < int(items.size()); ++k)
        if (items[k].DestinationStart <= line) last = k;
    return last;
}

int DifferenceList::MappedSourceStart(int previous, int line) const {
    if (previous < 0) return line;
    const Difference& p = items[previous];
    return line - (p.DestinationStart + p.DestinationCount) + (p.SourceStart + p.SourceCount);
}

void DifferenceList::DestinationLineDeleted(int line) {
    for (Difference& d : items)
        if (d.DestinationStart > line) --d.DestinationStart;
    int p = LastAtOrBefore(line);
    if (p >= 0 && line < items[p].DestinationStart + items[p].DestinationCount) {
        --items[p].DestinationCount;
    } else {
        // The line was paired until now, so its source line is left alone: one source line against
        // none.
        Difference d;
        d.SourceStart = MappedSourceStart(p, line);
        d.SourceCount = 1;
        d.DestinationStart = line;
        Add(std::move(d));
    }
    Merge();
}

void DifferenceList::DestinationLineInserted(int line) {
    for (Difference& d : items)
        if (d.DestinationStart > line) ++d.DestinationStart;
    int p = LastAtOrBefore(line);
    if (p >= 0 && line < items[p].DestinationStart + items[p].DestinationCount) {
        // A line inserted into a difference only lengthens it, and the source side stays as it is.
        ++items[p].DestinationCount;
    } else {
        Difference d;
        d.SourceStart = MappedSourceStart(p, line);
        d.DestinationStart = line;
        d.DestinationCount = 1;
        Add(std::move(d));
    }
    Merge();
}

// Returns false and changes nothing when the line already lies in a difference. Otherwise the pair
// it belonged to becomes a difference of one line on each side, which Merge may join to its
// neighbours.
bool DifferenceList::DestinationLineChanged(int line) {
    int first_after = 0;
    while (first_after < int(items.size()) && items[first_after].DestinationStart <= line) ++first_after;
    int p = first_after - 1;
    if (p >= 0 && line < items[p].DestinationStart + items[p].DestinationCount) return false;
    Difference d;
    d.SourceStart = MappedSourceStart(p, line);
    d.SourceCount = 1;
    d.DestinationStart = line;
    d.DestinationCount = 1;
    Add(std::move(d));
    Merge();
    return true;
}

// ---- the line matcher

LineMatcher::LineMatcher(const std::vector<std::u16string_view>& source,
                         const std::vector<std::u16string_view>& destination, const CompareOptions& options)
    : source_(source),
      destination_(destination),
      options_(options),
      ns_(int(source.size())),
      nd_(int(destination.size())),
      table_(size_t(std::max(ns_, nd_))) {}

// The hashes are compared first because that is cheap, and TextsEqual then rules out a chance
// match.
bool LineMatcher::LinesEqual(int s, int d) const {
    return table_[s].SourceHash == table_[d].DestinationHash &&
           TextsEqual(source_[s], destination_[d], options_.case_sensitive, options_.ignore_extra_space);
}

LineMatcher::RunSummary LineMatcher::Combine(const RunSummary& left, const RunSummary& right) {
    RunSummary r;
    // Ties go to the lower source line, as in a scan upwards.
    if (right.longest > left.longest) {
        r.longest = right.longest;
        r.longest_line = right.longest_line;
    } else {
        r.longest = left.longest;
        r.longest_line = left.longest_line;
    }
    r.first_start = std::min(left.first_start, right.first_start);
    r.last_source_end = std::max(left.last_source_end, right.last_source_end);
    r.last_destination_end = std::max(left.last_destination_end, right.last_destination_end);
    return r;
}

void LineMatcher::SetUnknown(int line, bool unknown) {
    uint64_t& word = unknown_[size_t(line) / 64];
    uint64_t bit = uint64_t(1) << (line % 64);
    word = unknown ? (word | bit) : (word & ~bit);
    size_t w = size_t(line) / 64;
    uint64_t word_bit = uint64_t(1) << (w % 64);
    unknown_words_[w / 64] = word ? (unknown_words_[w / 64] | word_bit) : (unknown_words_[w / 64] & ~word_bit);
}

int LineMatcher::NextUnknown(int line) const {
    if (line >= ns_) return -1;
    size_t w = size_t(line) / 64;
    // The mask drops the lines before `line` in its own word, so `line` itself can still be the
    // answer.
    uint64_t word = unknown_[w] & (~uint64_t(0) << (line % 64));
    if (word) return int(w * 64 + size_t(std::countr_zero(word)));
    // The next word that has a line, found through the word bits.
    size_t next = w + 1;
    for (size_t s = next / 64; s < unknown_words_.size(); ++s) {
        uint64_t words = unknown_words_[s];
        if (s == next / 64) words &= ~uint64_t(0) << (next % 64);
        if (words) {
            size_t found = s * 64 + size_t(std::countr_zero(words));
            return int(found * 64 + size_t(std::countr_zero(unknown_[found])));
        }
    }
    return -1;
}

// Has to follow a change to the match, candidate or run length of an unmatched source line. It
// rebuilds the leaf and then its ancestors up to node 1.
void LineMatcher::Refresh(int i) {
    const LineRecord& row = table_[i];
    bool unmatched = row.SourceMatch < 0;
    RunSummary& leaf = runs_[size_t(runs_leaves_ + i)];
    leaf = RunSummary{};
    if (unmatched && row.CandidateStart >= 0) {
        leaf.longest = row.RunLength;
        leaf.longest_line = i;
        leaf.first_start = row.CandidateStart;
        leaf.last_source_end = i + row.RunLength;
        leaf.last_destination_end = row.CandidateStart + row.RunLength;
    }
    for (size_t n = size_t(runs_leaves_ + i) / 2; n >= 1; n /= 2) runs_[n] = Combine(runs_[2 * n], runs_[2 * n + 1]);
    // Only -1 means that a search is due. A line searched without success holds -2 and is not
    // searched again, since gaps only shrink and no new equal line can appear in one.
    SetUnknown(i, unmatched && row.CandidateStart == -1);
}

void LineMatcher::Match(int s, int d) {
    table_[s].SourceMatch = d;
    table_[d].DestinationMatch = s;
    Refresh(s);
}

// For a line outside the matched blocks this gives the last line of the block before it, or -1
// when there is none.
int LineMatcher::PreviousMatchedSource(int line) const {
    auto it = source_blocks_.lower_bound(line);
    if (it == source_blocks_.begin()) return -1;
    --it;
    return it->first + it->second - 1;
}

int LineMatcher::NextMatchedSource(int line) const {
    auto it = source_blocks_.upper_bound(line);
    return it == source_blocks_.end() ? ns_ : it->first;
}

// Returns the line itself when it is already matched, which makes a candidate starting there zero
// lines long in TrimCandidate.
int LineMatcher::NextMatchedDestination(int line) const {
    auto it = destination_blocks_.upper_bound(line);
    if (it != destination_blocks_.begin()) {
        auto before = std::prev(it);
        if (line < before->first + before->second) return line;
    }
    return it == destination_blocks_.end() ? nd_ : it->first;
}

void LineMatcher::MatchLines() {
    for (LineRecord& row : table_) row = LineRecord{};
    for (int i = 0; i < ns_; ++i) table_[i].SourceHash = HashLine(source_[i], options_);
    for (int i = 0; i < nd_; ++i) table_[i].DestinationHash = HashLine(destination_[i], options_);
    destination_by_hash_.resize(size_t(nd_));
    // The hash is in the upper half and the line number in the lower, so after sorting the lines
    // of one hash stand together in ascending order.
    for (int j = 0; j < nd_; ++j) destination_by_hash_[j] = (uint64_t(table_[j].DestinationHash) << 32) | uint32_t(j);
    std::sort(destination_by_hash_.begin(), destination_by_hash_.end());
    source_blocks_.clear();
    destination_blocks_.clear();
    last_length_ = 0;
    runs_leaves_ = 1;
    while (runs_leaves_ < ns_) runs_leaves_ *= 2;
    runs_.assign(size_t(2 * runs_leaves_), RunSummary{});
    unknown_.assign(size_t(ns_) / 64 + 1, 0);
    unknown_words_.assign(unknown_.size() / 64 + 1, 0);

    int k = 0;
    while (k < ns_ && k < nd_ && LinesEqual(k, k)) {
        table_[k].SourceMatch = k;
        table_[k].DestinationMatch = k;
        ++k;
    }
    // Each line holds the length left from it on: with three equal lines at the top they get 3, 2
    // and 1.
    for (int m = 0; m < k; ++m) table_[m].RunLength = k - m;
    if (k > 0) {
        source_blocks_[0] = k;
        destination_blocks_[0] = k;
    }
    for (int i = k; i < ns_; ++i) SetUnknown(i, true);
    // Each round matches at least one line, so the loop ends. It stops when no unmatched source
    // line has an equal line in its gap.
    for (;;) {
        int length = 0, start = 0, destination = 0;
        FindLongestBlock(length, start, destination);
        if (length == 0) break;
        for (int t = 0; t < length; ++t) Match(start + t, destination + t);
        // The cached length may have been cut or overwritten during the search. BuildDifferences
        // and TrimCandidate read the block's true length from its first line.
        table_[start].RunLength = length;
        source_blocks_[start] = length;
        destination_blocks_[destination] = length;
        // Tells the next FindLongestBlock which block was added, so that it trims only the cached
        // runs this block can affect.
        last_source_ = start;
        last_destination_ = destination;
        last_length_ = length;
    }
}

// Searches destination lines from `first` up to but not including `limit` for the longest run of
// lines equal to those from `s` on. Without any, length is 0 and start is -2.
void LineMatcher::FindRunFrom(int s, int first, int limit, int& length, int& start) const {
    length = 0;
    start = -2;
    if (first >= limit) return;
    // Only the destination lines of the same hash can be equal to line s.
    uint64_t hash = uint64_t(table_[s].SourceHash) << 32;
    auto it = std::lower_bound(destination_by_hash_.begin(), destination_by_hash_.end(), hash | uint32_t(first));
    for (; it != destination_by_hash_.end() && *it < (hash | uint32_t(limit)); ++it) {
        int j = int(uint32_t(*it));
        if (!TextsEqual(source_[s], destination_[j], options_.case_sensitive, options_.ignore_extra_space)) continue;
        int k = 1;
        while (s + k < ns_ && j + k < limit && table_[s + k].SourceMatch < 0 && LinesEqual(s + k, j + k)) ++k;
        // Only a longer run replaces the best, so ties go to the lowest destination line.
        if (k > length) {
            length = k;
            start = j;
        }
        // A run that reaches the end of the source cannot be beaten.
        if (s + k >= ns_) break;
    }
}

void LineMatcher::TrimCandidate(int i) {
    LineRecord& row = table_[i];
    int previous = PreviousMatchedSource(i);
    int next = NextMatchedSource(i);
    int c = row.CandidateStart;
    // The run may pass neither the next matched source line nor the next matched destination line.
    // With i = 4, a length of 5, next = 7, c = 10 and the next matched destination line at 12, it
    // becomes min(5, 3, 2) = 2.
    row.RunLength = std::min({row.RunLength, next - i, NextMatchedDestination(c) - c});
    // Resetting the start to -1 marks the line for a new search. That happens when nothing is
    // left, or when the pair would cross the block before or after it.
    if (row.RunLength == 0)
        row.CandidateStart = -1;
    else if (previous >= 0 && table_[previous].SourceMatch >= c)
        row.CandidateStart = -1;
    else if (next < ns_ && table_[next + std::max(1, table_[next].RunLength) - 1].SourceMatch < c)
        row.CandidateStart = -1;
    Refresh(i);
}

template <typename Wanted>
void LineMatcher::CollectRuns(int node, int low, int high, int from, int to, const Wanted& wanted,
                              std::vector<int>& lines) const {
    // Skips whole subtrees. This works because the summaries hold a minimum and maxima, so a test
    // that fails for a node also fails for each line below it.
    if (high <= from || to <= low || !wanted(runs_[size_t(node)])) return;
    if (high - low == 1) {
        lines.push_back(low);
        return;
    }
    int middle = (low + high) / 2;
    CollectRuns(2 * node, low, middle, from, to, wanted, lines);
    CollectRuns(2 * node + 1, middle, high, from, to, wanted, lines);
}

void LineMatcher::FindLongestBlock(int& length, int& start, int& destination) {
    length = 0;
    start = 0;
    destination = 0;
    // The longest cached run before any is cut.
    int cached_maximum = runs_[1].longest;

    // Cached runs that the last block can have cut or made impossible:
    // before it, those that reach its source lines or its destination
    // lines; after it, those that start at or before its last destination
    // line.  Every other run lies inside its gap and stays valid.
    if (last_length_ > 0) {
        int block_start = last_source_, destination_start = last_destination_;
        int block_end = last_source_ + last_length_, destination_end = last_destination_ + last_length_;
        std::vector<int> lines;
        CollectRuns(
            1, 0, runs_leaves_, 0, block_start,
            [=](const RunSummary& r) {
                return r.last_source_end > block_start || r.last_destination_end > destination_start;
            },
            lines);
        CollectRuns(
            1, 0, runs_leaves_, block_end, ns_,
            [=](const RunSummary& r) { return r.first_start < destination_end; }, lines);
        // The lines are collected before any is trimmed, because trimming changes the summaries
        // that steer the walk.
        for (int i : lines) TrimCandidate(i);
        last_length_ = 0;
    }
    if (runs_[1].longest > 0) {
        length = runs_[1].longest;
        start = runs_[1].longest_line;
        destination = table_[start].CandidateStart;
    }
    // When the best length survived the trimming, its run is taken at once and the unknown lines
    // stay marked for a later round. With nothing cached the search below always runs, so a result
    // of 0 is given only after it.
    if (length > 0 && length == cached_maximum) return;

    // Lines whose run is unknown: searched again within their gap.
    for (int i = NextUnknown(0); i >= 0; i = NextUnknown(i)) {
        LineRecord& row = table_[i];
        int previous = PreviousMatchedSource(i);
        // The gap runs from just after the previous block's last match to the next block's first
        // match, or to the ends of the destination.
        int first = previous >= 0 ? table_[previous].SourceMatch + 1 : 0;
        int next = NextMatchedSource(i);
        int limit = next < ns_ ? table_[next].SourceMatch : nd_;
        int run = 0, run_start = -2;
        FindRunFrom(i, first, limit, run, run_start);
        row.RunLength = run;
        row.CandidateStart = run_start;
        Refresh(i);
        if (run > length) {
            length = run;
            start = i;
            destination = run_start;
        }
        if (run == 0) {
            ++i;
            continue;
        }
        // This may overwrite the cached run of the best line found so far;
        // the best keeps the destination it was found with.
        for (int t = 1; t < run; ++t) {
            table_[i + t].RunLength = run - t;
            table_[i + t].CandidateStart = run_start + t;
            Refresh(i + t);
        }
        i += run;
    }
}

void LineMatcher::BuildDifferences(DifferenceList& list) const {
    int i = 0, j = 0;
    while (i < ns_ || j < nd_) {
        // A line matched exactly at `j` starts a block that is in step on both sides, and the
        // whole block is skipped.
        if (i < ns_ && table_[i].SourceMatch == j) {
            int run = std::max(1, table_[i].RunLength);
            i += run;
            j += run;
            continue;
        }
        Difference d;
        d.SourceStart = i;
        d.DestinationStart = j;
        while (i < ns_ && table_[i].SourceMatch < 0) ++i;
        d.SourceCount = i - d.SourceStart;
        int next = i < ns_ ? table_[i].SourceMatch : nd_;
        d.DestinationCount = next - j;
        j = next;
        list.Add(std::move(d));
    }
    list.Merge();
}

DifferenceList CompareTexts(std::u16string_view source, std::u16string_view destination,
                            const CompareOptions& options) {
    std::vector<std::u16string_view> s = SplitLines(source), d = SplitLines(destination);
    LineMatcher matcher(s, d, options);
    matcher.MatchLines();
    DifferenceList list;
    // Has to be set before BuildDifferences, which ends by merging with it.
    list.granularity = options.granularity;
    matcher.BuildDifferences(list);
    return list;
}

}  // namespace kovawin
