#include "frontend/tools/compare_lines.h"

#include <algorithm>
#include <cstdio>

namespace kovawin {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

char16_t Fold(char16_t c, bool case_sensitive) {
    return (!case_sensitive && c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// One character of the ignore-extra-space test at position p: folded, a
// blank or tab outside a string taking the whole run (p left on its last).
char16_t TakeSpaced(std::u16string_view text, size_t& p, bool case_sensitive, bool in_string) {
    char16_t c = Fold(text[p], case_sensitive);
    if (IsBlank(c)) {
        if (!in_string)
            while (p + 1 < text.size() && IsBlank(text[p + 1])) ++p;
        c = u' ';
    }
    return c;
}

// Past one line break at p unless the text before p already ended a line.
void SkipFinalBreak(std::u16string_view text, size_t& p) {
    if (p > 0 && (text[p - 1] == CR || text[p - 1] == LF)) return;
    if (p < text.size() && text[p] == CR) ++p;
    if (p < text.size() && text[p] == LF) ++p;
}

}  // namespace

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
            if (c == quote) in_string = false;
        } else if (c == u'\'' || c == u'"') {
            in_string = true;
            quote = c;
        }
        ++p;
        ++q;
    }
    if (!in_string) {
        while (p < a.size() && IsBlank(a[p])) ++p;
        while (q < b.size() && IsBlank(b[q])) ++q;
        SkipFinalBreak(a, p);
        SkipFinalBreak(b, q);
    }
    return p == a.size() && q == b.size();
}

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
    if (selected >= at) ++selected;
    return at;
}

void DifferenceList::Merge() {
    size_t k = 0;
    while (k + 1 < items.size()) {
        Difference& a = items[k];
        const Difference& b = items[k + 1];
        if (b.SourceStart <= a.SourceStart + a.SourceCount + granularity ||
            b.DestinationStart <= a.DestinationStart + a.DestinationCount + granularity) {
            a.SourceCount = b.SourceStart + b.SourceCount - a.SourceStart;
            a.DestinationCount = b.DestinationStart + b.DestinationCount - a.DestinationStart;
            a.Applied = false;
            if (selected > int(k)) --selected;
            items.erase(items.begin() + long(k) + 1);
        } else {
            ++k;
        }
    }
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

bool LineMatcher::LinesEqual(int s, int d) const {
    return table_[s].SourceHash == table_[d].DestinationHash &&
           TextsEqual(source_[s], destination_[d], options_.case_sensitive, options_.ignore_extra_space);
}

void LineMatcher::Match(int s, int d) {
    table_[s].SourceMatch = d;
    table_[d].DestinationMatch = s;
}

void LineMatcher::MatchLines() {
    for (LineRecord& row : table_) row = LineRecord{};
    for (int i = 0; i < ns_; ++i) table_[i].SourceHash = HashLine(source_[i], options_);
    for (int i = 0; i < nd_; ++i) table_[i].DestinationHash = HashLine(destination_[i], options_);
    int k = 0;
    while (k < ns_ && k < nd_ && LinesEqual(k, k)) {
        Match(k, k);
        ++k;
    }
    for (int m = 0; m < k; ++m) table_[m].RunLength = k - m;
    for (;;) {
        int length = 0, start = 0;
        FindLongestBlock(length, start);
        if (length == 0) break;
        int destination = table_[start].CandidateStart;
        for (int t = 0; t < length; ++t) Match(start + t, destination + t);
    }
}

void LineMatcher::FindRunFrom(int s, int first, int limit, int& length, int& start) const {
    length = 0;
    start = -2;
    for (int j = first; j < limit; ++j) {
        if (!LinesEqual(s, j)) continue;
        int k = 1;
        while (s + k < ns_ && j + k < limit && table_[s + k].SourceMatch < 0 && LinesEqual(s + k, j + k)) ++k;
        if (k > length) {
            length = k;
            start = j;
        }
        if (s + k >= ns_) break;
    }
}

void LineMatcher::FindLongestBlock(int& length, int& start) {
    length = 0;
    start = 0;
    // The first matched destination line at or after each line, so that a
    // cached run is cut at its first matched destination line at once.
    next_matched_destination_.assign(size_t(nd_) + 1, nd_);
    for (int j = nd_ - 1; j >= 0; --j)
        next_matched_destination_[j] = table_[j].DestinationMatch >= 0 ? j : next_matched_destination_[j + 1];
    // Likewise the first matched source line after each line.
    std::vector<int32_t> next_matched_source(size_t(ns_) + 1, ns_);
    for (int i = ns_ - 1; i >= 0; --i)
        next_matched_source[i] = table_[i].SourceMatch >= 0 ? i : next_matched_source[i + 1];

    // Cached candidates, trimmed by the blocks matched since.
    int cached_maximum = 0;
    int previous = -1;
    for (int i = 0; i < ns_; ++i) {
        LineRecord& row = table_[i];
        if (row.SourceMatch >= 0) {
            previous = i;
            continue;
        }
        if (row.CandidateStart < 0) continue;
        cached_maximum = std::max(cached_maximum, row.RunLength);
        int next = next_matched_source[i + 1];
        int c = row.CandidateStart;
        row.RunLength = std::min({row.RunLength, next - i, next_matched_destination_[c] - c});
        if (row.RunLength == 0)
            row.CandidateStart = -1;
        else if (previous >= 0 && table_[previous].SourceMatch >= c)
            row.CandidateStart = -1;
        else if (next < ns_ && table_[next + std::max(1, table_[next].RunLength) - 1].SourceMatch < c)
            row.CandidateStart = -1;
        if (row.CandidateStart >= 0 && row.RunLength > length) {
            length = row.RunLength;
            start = i;
        }
    }
    if (length > 0 && length == cached_maximum) return;

    // Lines whose candidate is unknown: searched again within their gap.
    previous = -1;
    for (int i = 0; i < ns_;) {
        LineRecord& row = table_[i];
        if (row.SourceMatch >= 0) {
            previous = i;
            ++i;
            continue;
        }
        if (row.CandidateStart != -1) {
            ++i;
            continue;
        }
        int first = previous >= 0 ? table_[previous].SourceMatch + 1 : 0;
        int next = next_matched_source[i];
        int limit = next < ns_ ? table_[next].SourceMatch : nd_;
        int run = 0, run_start = -2;
        FindRunFrom(i, first, limit, run, run_start);
        row.RunLength = run;
        row.CandidateStart = run_start;
        if (run > length) {
            length = run;
            start = i;
        }
        if (run == 0) {
            ++i;
            continue;
        }
        for (int t = 1; t < run; ++t) {
            table_[i + t].RunLength = run - t;
            table_[i + t].CandidateStart = run_start + t;
        }
        i += run;
    }
}

void LineMatcher::BuildDifferences(DifferenceList& list) const {
    int i = 0, j = 0;
    while (i < ns_ || j < nd_) {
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
    list.granularity = options.granularity;
    matcher.BuildDifferences(list);
    return list;
}

}  // namespace kovawin
