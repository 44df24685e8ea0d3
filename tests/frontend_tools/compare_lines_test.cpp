// The compare tool's line comparison: tables of text pairs and the
// difference lists they give, the text test with its case and blank rules,
// line mapping, and the list's upkeep while the destination is edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "frontend/tools/compare_lines.h"

using namespace kovawin;

namespace {

// Checks the line comparison at three levels: finished difference lists, the equality test for
// single lines, and the matcher's working table. Most tests go through Compare, which widens two
// byte strings and hands them to CompareTexts, and then through Spans, which turns the list into
// plain numbers that one expectation can compare. ScanMatcher repeats the block search without an
// index, and RandomPair feeds it and LineMatcher the same texts so that their tables can be
// compared row by row. The upkeep test keeps one list alive and applies destination edits to it,
// so there each expectation depends on the calls before it.
struct Span {
    int ss, sc, ds, dc;
    bool operator==(const Span&) const = default;
};

// googletest finds this by argument lookup, so it has to stay in Span's own namespace; without it
// a failed list comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "(" << s.ss << "," << s.sc << "," << s.ds << "," << s.dc << ")";
}

// Applied and selected are not carried over, so a test that cares about them has to look at the
// list itself.
std::vector<Span> Spans(const DifferenceList& list) {
    std::vector<Span> spans;
    for (const Difference& d : list.items)
        spans.push_back({d.SourceStart, d.SourceCount, d.DestinationStart, d.DestinationCount});
    return spans;
}

// Widens byte by byte and does no decoding, so it suits ASCII text; a test with accented letters
// has to use u"" literals instead.
std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The parameters run in another order than the fields of CompareOptions: granularity comes first
// here because the pair table varies it, and last in the struct.
DifferenceList Compare(const std::string& source, const std::string& destination, int granularity = 1,
                       bool case_sensitive = true, bool ignore_space = false) {
    return CompareTexts(U(source), U(destination), CompareOptions{case_sensitive, ignore_space, granularity});
}

// Spans are zero-based and listed in source order. A count of 0 marks a side with no lines, and
// its start then tells where the other side's lines would go.
struct PairCase {
    const char* what;
    const char* source;
    const char* destination;
    int granularity;
    std::vector<Span> expected;
};

// An empty text counts as one empty line, hence {0, 1, 0, 2} for an empty source. In the moved
// block, A to D (4 lines) beats 1 to 3, so the shorter run shows up as a deletion at 0 and an
// insertion at source 7, just past the end. Granularity is the largest number of matching lines
// that still joins two differences: with c alone between b and d, 0 gives two spans and 1 gives
// {1, 3, 1, 3}.
const PairCase PAIR_CASES[] = {
    {"identical", "a\nb\nc", "a\nb\nc", 1, {}},
    {"both empty", "", "", 1, {}},
    {"empty source", "", "a\nb", 1, {{0, 1, 0, 2}}},
    {"empty destination", "a\nb", "", 1, {{0, 2, 0, 1}}},
    {"two lines inserted at the end", "a\nb", "a\nb\nc\nd", 1, {{2, 0, 2, 2}}},
    {"lines deleted in the middle", "a\nb\nc\nd", "a\nd", 1, {{1, 2, 1, 0}}},
    {"all different", "a\nb", "x\ny\nz", 1, {{0, 2, 0, 3}}},
    {"line ends CR LF, CR and LF alike", "a\r\nb\rc\nd", "a\nb\nc\r\nd", 1, {}},
    {"LF CR ends two lines", "a\n\rb", "a\n\nb", 1, {}},
    {"moved block", "1\n2\n3\nA\nB\nC\nD", "A\nB\nC\nD\n1\n2\n3", 1, {{0, 3, 0, 0}, {7, 0, 4, 3}}},
    {"repeated line takes the earliest run", "h\nA\nz", "h\nA\nq\nA\nw", 1, {{2, 1, 2, 3}}},
    {"equal blocks: the lower source line wins", "P\nA\nB\nQ\nC\nD\nR", "C\nD\nS\nA\nB", 1,
     {{0, 1, 0, 3}, {3, 4, 5, 0}}},
    {"a block keeps the destination it was found with", "d\nb\n\n\nA\nx", "\nd\nb\n\nA\nx\n\nA", 1,
     {{0, 0, 0, 1}, {3, 1, 4, 0}, {6, 0, 6, 2}}},
    {"granularity 0 keeps one matching line", "a\nb\nc\nd\ne", "a\nX\nc\nY\ne", 0, {{1, 1, 1, 1}, {3, 1, 3, 1}}},
    {"granularity 1 joins across one line", "a\nb\nc\nd\ne", "a\nX\nc\nY\ne", 1, {{1, 3, 1, 3}}},
    {"granularity 1 keeps two lines", "a\nb\nc\nd\ne\nf", "a\nX\nc\nd\nY\nf", 1, {{1, 1, 1, 1}, {4, 1, 4, 1}}},
    {"granularity 2 joins across two lines", "a\nb\nc\nd\ne\nf", "a\nX\nc\nd\nY\nf", 2, {{1, 4, 1, 4}}},
};

TEST(LineComparison, TextPairsGiveTheirDifferenceLists) {
    for (const PairCase& c : PAIR_CASES) {
        DifferenceList list = Compare(c.source, c.destination, c.granularity);
        EXPECT_EQ(Spans(list), c.expected) << c.what;
    }
}

TEST(LineComparison, CountLineAndDescriptions) {
    DifferenceList same = Compare("a\nb", "a\nb");
    EXPECT_EQ(same.CountText(), "0 Differences: 0 Applied, 0 Unapplied");
    DifferenceList inserted = Compare("a\nb", "a\nb\nc\nd");
    ASSERT_EQ(inserted.items.size(), 1u);
    EXPECT_STREQ(DescribeDifference(inserted.items[0]), "Lines inserted in destination");
    EXPECT_EQ(inserted.CountText(), "1 Difference: 0 Applied, 1 Unapplied");
    // The flag is set straight on the item, so the next CountText has to count afresh and cannot
    // rely on a stored total.
    inserted.items[0].Applied = true;
    EXPECT_EQ(inserted.CountText(), "1 Difference: 1 Applied, 0 Unapplied");
    // at(0) throws on an empty list, so a comparison that finds nothing fails the test instead of
    // reading past the end.
    EXPECT_STREQ(DescribeDifference(Compare("a\nb", "a").items.at(0)), "Lines deleted from destination");
    EXPECT_STREQ(DescribeDifference(Compare("a", "b").items.at(0)), "Nonmatching lines");
}

struct TextCase {
    const char* a;
    const char* b;
    bool case_sensitive;
    bool ignore_space;
    bool equal;
};

// With ignore_space a run of blanks or tabs equals one blank, and trailing blanks and one line end
// drop out, but leading blanks against none still differ. Inside quotes the length of a run
// counts, though a tab still equals a blank. The "[]" and "{}" row guards the case fold: these
// characters lie 32 apart just as A and a do, so folding by that bit alone would make them equal.
const TextCase TEXT_CASES[] = {
    {"a  b", "a b", true, true, true},
    {"a  b", "a b", true, false, false},
    {"a\t b", "a b", true, true, true},
    {"  a", " a", true, true, true},
    {"  a", "a", true, true, false},
    {"a  ", "a", true, true, true},
    {"'a  b'", "'a b'", true, true, false},
    {"\"a  b\"", "\"a b\"", true, true, false},
    {"'a\tb'", "'a b'", true, true, true},
    {"'x' a  b", "'x' a b", true, true, true},
    {"ABC", "abc", false, false, true},
    {"ABC", "abc", true, false, false},
    {"ABC  d", "abc d", false, true, true},
    {"[]", "{}", false, false, false},
    {"x\r\n", "x", true, true, true},
    {"x\r\n\r\n", "x", true, true, false},
    {"x\r\n", "x", true, false, false},
    {"", "", true, true, true},
};

TEST(LineComparison, TextTestFollowsCaseAndBlankRules) {
    for (const TextCase& c : TEXT_CASES) {
        std::u16string a = U(c.a), b = U(c.b);
        EXPECT_EQ(TextsEqual(a, b, c.case_sensitive, c.ignore_space), c.equal) << c.a << " | " << c.b;
        // The test has to be symmetric, so each row also runs with its sides swapped.
        EXPECT_EQ(TextsEqual(b, a, c.case_sensitive, c.ignore_space), c.equal) << c.b << " | " << c.a;
        // The hash never separates lines that the test calls equal.
        if (c.equal && a.find(u'\r') == std::u16string::npos) {
            // Rows with a CR stay out because line splitting takes line ends away before lines are
            // hashed. The converse is not asked for: unequal lines may share a hash, since the
            // text test still follows.
            CompareOptions options{c.case_sensitive, c.ignore_space, 1};
            EXPECT_EQ(HashLine(a, options), HashLine(b, options)) << c.a << " | " << c.b;
        }
    }
    EXPECT_FALSE(TextsEqual(u"\u00c9", u"\u00e9", false, false)) << "only A-Z fold";
}

TEST(LineComparison, OptionsReachTheLineMatch) {
    EXPECT_TRUE(Compare("a  b\nc   ", "a b\nc", 1, true, true).items.empty());
    // The same kind of pair under the default options must differ, which shows that the empty list
    // above comes from the blank rule.
    EXPECT_EQ(Compare("a  b\nc", "a b\nc").items.size(), 1u);
    EXPECT_TRUE(Compare("ABC\nd", "abc\nD", 1, false).items.empty());
}

// Ten thousand lines against a copy with two lines changed, three deleted
// and two inserted.
TEST(LineComparison, LargeFileAgainstEditedCopy) {
    std::string source, destination;
    for (int i = 0; i < 10000; ++i) {
        std::string line = "line " + std::to_string(i) + "\n";
        source += line;
        if (i == 100 || i == 5000) destination += "changed\n";
        else if (i < 7000 || i > 7002) destination += line;
        if (i == 9000) destination += "new one\nnew two\n";
    }
    DifferenceList list = Compare(source, destination);
    EXPECT_EQ(Spans(list), (std::vector<Span>{{100, 1, 100, 1}, {5000, 1, 5000, 1}, {7000, 3, 7000, 0},
                                              {9001, 0, 8998, 2}}));
    // Past all four differences the shift is -3 + 2 = -1, so 9500 and 9499 belong together.
    EXPECT_EQ(list.SourceToDestinationLine(9500), 9499);
    EXPECT_EQ(list.DestinationToSourceLine(9499), 9500);
    EXPECT_EQ(list.SourceToDestinationLine(7001), 7000) << "inside a deletion: its place";
    EXPECT_EQ(list.DestinationToSourceLine(8999), 9001) << "inside an insertion: its place";
}

// The block search as a plain scan over the whole table at every block,
// kept here to check the indexed search against: both must leave the same
// table, field by field.  Like the matcher, it matches a block at the
// destination its run was found with and gives the block's first line the
// block's length.
class ScanMatcher {
public:
    // One row serves both sides: row i holds the source fields of source line i and the
    // destination fields of destination line i, so the table needs as many rows as the longer
    // text.
    ScanMatcher(const std::vector<std::u16string_view>& source, const std::vector<std::u16string_view>& destination,
                const CompareOptions& options)
        : source_(source),
          destination_(destination),
          options_(options),
          ns_(int(source.size())),
          nd_(int(destination.size())),
          table_(size_t(std::max(ns_, nd_))) {}

    const std::vector<LineRecord>& Table() const { return table_; }

    // Hashes both sides, matches the common beginning, then takes the longest remaining block
    // again and again until none is left. Each round matches at least one further source line, so
    // the loop ends.
    void MatchLines() {
        for (int i = 0; i < ns_; ++i) table_[i].SourceHash = HashLine(source_[i], options_);
        for (int i = 0; i < nd_; ++i) table_[i].DestinationHash = HashLine(destination_[i], options_);
        int k = 0;
        while (k < ns_ && k < nd_ && LinesEqual(k, k)) {
            Match(k, k);
            ++k;
        }
        // The common beginning counts down: three matched lines get 3, 2, 1.
        for (int m = 0; m < k; ++m) table_[m].RunLength = k - m;
        for (;;) {
            int length = 0, start = 0, destination = 0;
            FindLongestBlock(length, start, destination);
            if (length == 0) break;
            for (int t = 0; t < length; ++t) Match(start + t, destination + t);
            // FindLongestBlock reads this length from a matched block's first row to reach the
            // block's last line.
            table_[start].RunLength = length;
        }
    }

private:
    bool LinesEqual(int s, int d) const {
        // The hash turns most unequal pairs away cheaply; the text test decides, so two lines that
        // merely share a hash do not match.
        return table_[s].SourceHash == table_[d].DestinationHash &&
               TextsEqual(source_[s], destination_[d], options_.case_sensitive, options_.ignore_extra_space);
    }

    // The two halves of a match go into different rows, s and d, unless the line numbers happen to
    // be equal.
    void Match(int s, int d) {
        table_[s].SourceMatch = d;
        table_[d].DestinationMatch = s;
    }

    // Finds the longest run that starts at source line s and stays within destination lines first
    // to limit - 1. It extends over unmatched source lines only.
    void FindRunFrom(int s, int first, int limit, int& length, int& start) const {
        length = 0;
        // -2 means searched without success, while -1 asks for a new search. FindLongestBlock does
        // not search a -2 row again, as its window can only shrink.
        start = -2;
        for (int j = first; j < limit; ++j) {
            if (!LinesEqual(s, j)) continue;
            int k = 1;
            while (s + k < ns_ && j + k < limit && table_[s + k].SourceMatch < 0 && LinesEqual(s + k, j + k)) ++k;
            // Strictly greater, so among equally long runs the earliest destination stays.
            if (k > length) {
                length = k;
                start = j;
            }
            // This run reaches the last source line, and no other run from s can be longer.
            if (s + k >= ns_) break;
        }
    }

    // Gives ns_ when no matched line follows, so callers compare with ns_ before using the result
    // as a row.
    int NextMatchedSource(int i) const {
        while (i < ns_ && table_[i].SourceMatch < 0) ++i;
        return i;
    }

    // Works in two passes. The first trims or drops the candidates stored in earlier rounds; the
    // second searches anew for rows marked -1. Candidates are kept between rounds because a new
    // match spoils just those that overlap or cross it.
    void FindLongestBlock(int& length, int& start, int& destination) {
        length = 0;
        start = 0;
        destination = 0;
        int cached_maximum = 0;
        int previous = -1;
        for (int i = 0; i < ns_; ++i) {
            LineRecord& row = table_[i];
            if (row.SourceMatch >= 0) {
                previous = i;
                continue;
            }
            if (row.CandidateStart < 0) continue;
            // Taken before trimming, so this is the longest run that any stored candidate claimed
            // at the start of the round.
            cached_maximum = std::max(cached_maximum, row.RunLength);
            int next = NextMatchedSource(i + 1);
            int c = row.CandidateStart;
            // The stored run may now reach into matched lines. k stops at the next matched source
            // line, m at the first matched destination line: a run of 5 with the next match 3 rows
            // on is cut to 3 at most.
            int k = 0;
            while (k < row.RunLength && i + k < next) ++k;
            int m = 0;
            while (m < k && table_[c + m].DestinationMatch < 0) ++m;
            row.RunLength = m;
            // A candidate goes when nothing is left of it or when it would cross a match: the
            // match before it must lie below c, and the block after it must not end below c. The
            // next matched row follows an unmatched one, so it is a block's first row and carries
            // the block's length.
            if (row.RunLength == 0)
                row.CandidateStart = -1;
            else if (previous >= 0 && table_[previous].SourceMatch >= c)
                row.CandidateStart = -1;
            else if (next < ns_ && table_[next + table_[next].RunLength - 1].SourceMatch < c)
                row.CandidateStart = -1;
            // Strictly greater, so the lower source line wins between equal blocks, as the P A B Q
            // C D R case expects.
            if (row.CandidateStart >= 0 && row.RunLength > length) {
                length = row.RunLength;
                start = i;
                destination = row.CandidateStart;
            }
        }
        // A block survived at the full claimed length, so no run cut or dropped in this pass was
        // longer. Rows marked -1 keep the mark until a round gets to the second pass.
        if (length > 0 && length == cached_maximum) return;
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
            // Matches keep their order, so a run may lie only between the neighbours'
            // destinations. With the previous line matched to 4 and the next to 9, the window is 5
            // to 8 and holds no matched line.
            int first = previous >= 0 ? table_[previous].SourceMatch + 1 : 0;
            int next = NextMatchedSource(i);
            int limit = next < ns_ ? table_[next].SourceMatch : nd_;
            int run = 0, run_start = -2;
            FindRunFrom(i, first, limit, run, run_start);
            row.RunLength = run;
            row.CandidateStart = run_start;
            if (run > length) {
                length = run;
                start = i;
                destination = run_start;
            }
            if (run == 0) {
                ++i;
                continue;
            }
            // The run's later rows get its remainders: a run of 3 from row 4 at destination 7
            // gives row 5 length 2 at 8 and row 6 length 1 at 9. They are then skipped, so they
            // get no search of their own in this round.
            for (int t = 1; t < run; ++t) {
                table_[i + t].RunLength = run - t;
                table_[i + t].CandidateStart = run_start + t;
            }
            i += run;
        }
    }

    // The line vectors are held by reference and must outlive the matcher.
    const std::vector<std::u16string_view>& source_;
    const std::vector<std::u16string_view>& destination_;
    CompareOptions options_;
    int ns_, nd_;
    std::vector<LineRecord> table_;
};

// A text of up to 40 lines from a small stock (so that lines repeat, also
// under the case and blank rules), and an edited copy of it: lines
// changed, deleted, inserted, and a run moved.
std::pair<std::string, std::string> RandomPair(std::mt19937& random) {
    // Several entries differ only in case, in blanks or in blanks within quotes, so which lines
    // count as equal changes with the options.
    static const char* const STOCK[] = {"a", "b", "c", "d", "A", "a  b", "a b", "'x  y'", "'x y'", "e ", ""};
    // Takes the remainder directly, because the standard distributions may give different numbers
    // from one library to another.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<std::string> source;
    int lines = pick(41);
    for (int i = 0; i < lines; ++i) source.push_back(STOCK[pick(std::size(STOCK))]);
    std::vector<std::string> destination = source;
    for (int edits = pick(8); edits > 0; --edits) {
        // May equal the size, one past the last line: good for an insertion, while erasing and
        // changing skip it.
        int at = pick(int(destination.size()) + 1);
        switch (pick(4)) {
        case 0:
            destination.insert(destination.begin() + at, STOCK[pick(std::size(STOCK))]);
            break;
        case 1:
            if (at < int(destination.size())) destination.erase(destination.begin() + at);
            break;
        case 2:
            if (at < int(destination.size())) destination[at] = STOCK[pick(std::size(STOCK))];
            break;
        default: {
            int from = pick(int(destination.size()) + 1);
            // Up to five lines, cut at the end of the text; 0 moves nothing.
            int count = std::min(pick(6), int(destination.size()) - from);
            std::vector<std::string> run(destination.begin() + from, destination.begin() + from + count);
            destination.erase(destination.begin() + from, destination.begin() + from + count);
            // The text has just become shorter, so the target is pulled back to its end when it
            // lies beyond.
            at = std::min(at, int(destination.size()));
            destination.insert(destination.begin() + at, run.begin(), run.end());
        }
        }
    }
    auto join = [](const std::vector<std::string>& text) {
        std::string joined;
        for (size_t i = 0; i < text.size(); ++i) joined += (i ? "\n" : "") + text[i];
        return joined;
    };
    return {join(source), join(destination)};
}

TEST(LineComparison, IndexedBlockSearchLeavesTheScanTable) {
    // A fixed seed gives the same pairs on each run, so the round number in a failure leads back
    // to its texts.
    std::mt19937 random(6802);
    for (int round = 0; round < 10000; ++round) {
        auto [source, destination] = RandomPair(random);
        // Braces evaluate from left to right, which keeps the order of the random draws fixed.
        CompareOptions options{random() % 2 == 0, random() % 2 == 0, int(random() % 3)};
        // The lines are views into these two strings, so the strings stay named until the round
        // ends.
        std::u16string s16 = U(source), d16 = U(destination);
        std::vector<std::u16string_view> s = SplitLines(s16), d = SplitLines(d16);
        LineMatcher indexed(s, d, options);
        indexed.MatchLines();
        ScanMatcher scan(s, d, options);
        scan.MatchLines();
        const std::vector<LineRecord>&a = indexed.Table(), &b = scan.Table();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].SourceMatch, b[i].SourceMatch) << "round " << round << " row " << i;
            ASSERT_EQ(a[i].DestinationMatch, b[i].DestinationMatch) << "round " << round << " row " << i;
            // Run lengths and candidates steer later rounds, so comparing them shows a search that
            // went another way even where the final matches agree.
            ASSERT_EQ(a[i].RunLength, b[i].RunLength) << "round " << round << " row " << i;
            ASSERT_EQ(a[i].CandidateStart, b[i].CandidateStart) << "round " << round << " row " << i;
        }
        // Matched lines are equal, and the matches keep their order.
        int last = -1;
        for (size_t i = 0; i < s.size(); ++i) {
            int j = a[i].SourceMatch;
            if (j < 0) continue;
            // Strictly rising, which also rules out one destination line matched twice.
            ASSERT_GT(j, last) << "round " << round << " row " << i;
            ASSERT_TRUE(TextsEqual(s[i], d[size_t(j)], options.case_sensitive, options.ignore_extra_space))
                << "round " << round << " row " << i;
            last = j;
        }
    }
}

TEST(LineComparison, LineMappingInsideAndBetweenDifferences) {
    DifferenceList list = Compare("a\nb\nc\nd\ne", "a\nX\nY\nZ\nW\nc\nd\ne", 0);
    ASSERT_EQ(Spans(list), (std::vector<Span>{{1, 1, 1, 4}}));
    EXPECT_EQ(list.SourceToDestinationLine(0), 0);
    EXPECT_EQ(list.SourceToDestinationLine(1), 1);
    // Behind the difference the shift is 4 - 1 = 3, so source 3 maps to 6 and destination 7 back
    // to 4.
    EXPECT_EQ(list.SourceToDestinationLine(3), 6);
    EXPECT_EQ(list.DestinationToSourceLine(4), 1) << "a four-line side maps onto one line";
    EXPECT_EQ(list.DestinationToSourceLine(7), 4);
}

TEST(DifferenceUpkeep, EditsOfTheDestination) {
    // Deleting the only line of an insertion leaves it with both counts 0.
    DifferenceList insertion = Compare("a\nb", "a\nX\nb");
    insertion.DestinationLineDeleted(1);
    EXPECT_EQ(Spans(insertion), (std::vector<Span>{{1, 0, 1, 0}}));
    EXPECT_STREQ(DescribeDifference(insertion.items[0]), "Lines inserted in destination");

    // A change inside a difference adds nothing; outside, one line.
    DifferenceList changed = Compare("a\nb\nc\nd\ne\nf\ng", "a\nX\nc\nd\ne\nf\ng");
    EXPECT_FALSE(changed.DestinationLineChanged(1));
    EXPECT_TRUE(changed.DestinationLineChanged(5));
    EXPECT_EQ(Spans(changed), (std::vector<Span>{{1, 1, 1, 1}, {5, 1, 5, 1}}));
    EXPECT_STREQ(DescribeDifference(changed.items[1]), "Nonmatching lines");
    // ... and within the granularity it joins its neighbour, unapplied.
    changed.items[1].Applied = true;
    changed.selected = 1;
    EXPECT_TRUE(changed.DestinationLineChanged(3));
    EXPECT_EQ(Spans(changed), (std::vector<Span>{{1, 5, 1, 5}}));
    EXPECT_FALSE(changed.items[0].Applied);
    EXPECT_EQ(changed.selected, 0) << "the selection moves onto the joined difference";

    // Enter at the end of a matching line: the later differences move down.
    DifferenceList entered = Compare("a\nb\nc\nd\ne\nf\ng", "a\nb\nc\nd\ne\nX\ng");
    // The new line has no source line, so it gives {2, 0, 2, 1}, and the later difference moves
    // from destination 5 to 6 while its source start stays.
    entered.DestinationLineInserted(2);
    EXPECT_EQ(Spans(entered), (std::vector<Span>{{2, 0, 2, 1}, {5, 1, 6, 1}}));
    // A line inserted inside a difference widens it.
    entered.DestinationLineInserted(6);
    EXPECT_EQ(Spans(entered), (std::vector<Span>{{2, 0, 2, 1}, {5, 1, 6, 2}}));

    // A matching line deleted after a difference maps its source line.
    DifferenceList deleted = Compare("a\nb\nc\nd\ne\nf", "a\nX\nc\nd\ne\nf");
    // The difference before it has equal counts, so destination 4 is source 4. Two matching lines
    // lie between, more than the granularity of 1, and the new deletion stays separate.
    deleted.DestinationLineDeleted(4);
    EXPECT_EQ(Spans(deleted), (std::vector<Span>{{1, 1, 1, 1}, {4, 1, 4, 0}}));
    EXPECT_STREQ(DescribeDifference(deleted.items[1]), "Lines deleted from destination");
}

}  // namespace
