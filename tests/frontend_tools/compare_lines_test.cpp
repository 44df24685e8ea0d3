// The compare tool's line comparison: tables of text pairs and the
// difference lists they give, the text test with its case and blank rules,
// line mapping, and the list's upkeep while the destination is edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/tools/compare_lines.h"

using namespace kovawin;

namespace {

struct Span {
    int ss, sc, ds, dc;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "(" << s.ss << "," << s.sc << "," << s.ds << "," << s.dc << ")";
}

std::vector<Span> Spans(const DifferenceList& list) {
    std::vector<Span> spans;
    for (const Difference& d : list.items)
        spans.push_back({d.SourceStart, d.SourceCount, d.DestinationStart, d.DestinationCount});
    return spans;
}

std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

DifferenceList Compare(const std::string& source, const std::string& destination, int granularity = 1,
                       bool case_sensitive = true, bool ignore_space = false) {
    return CompareTexts(U(source), U(destination), CompareOptions{case_sensitive, ignore_space, granularity});
}

struct PairCase {
    const char* what;
    const char* source;
    const char* destination;
    int granularity;
    std::vector<Span> expected;
};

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
    inserted.items[0].Applied = true;
    EXPECT_EQ(inserted.CountText(), "1 Difference: 1 Applied, 0 Unapplied");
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
        EXPECT_EQ(TextsEqual(b, a, c.case_sensitive, c.ignore_space), c.equal) << c.b << " | " << c.a;
        // The hash never separates lines that the test calls equal.
        if (c.equal && a.find(u'\r') == std::u16string::npos) {
            CompareOptions options{c.case_sensitive, c.ignore_space, 1};
            EXPECT_EQ(HashLine(a, options), HashLine(b, options)) << c.a << " | " << c.b;
        }
    }
    EXPECT_FALSE(TextsEqual(u"\u00c9", u"\u00e9", false, false)) << "only A-Z fold";
}

TEST(LineComparison, OptionsReachTheLineMatch) {
    EXPECT_TRUE(Compare("a  b\nc   ", "a b\nc", 1, true, true).items.empty());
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
    EXPECT_EQ(list.SourceToDestinationLine(9500), 9499);
    EXPECT_EQ(list.DestinationToSourceLine(9499), 9500);
    EXPECT_EQ(list.SourceToDestinationLine(7001), 7000) << "inside a deletion: its place";
    EXPECT_EQ(list.DestinationToSourceLine(8999), 9001) << "inside an insertion: its place";
}

TEST(LineComparison, LineMappingInsideAndBetweenDifferences) {
    DifferenceList list = Compare("a\nb\nc\nd\ne", "a\nX\nY\nZ\nW\nc\nd\ne", 0);
    ASSERT_EQ(Spans(list), (std::vector<Span>{{1, 1, 1, 4}}));
    EXPECT_EQ(list.SourceToDestinationLine(0), 0);
    EXPECT_EQ(list.SourceToDestinationLine(1), 1);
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
    entered.DestinationLineInserted(2);
    EXPECT_EQ(Spans(entered), (std::vector<Span>{{2, 0, 2, 1}, {5, 1, 6, 1}}));
    // A line inserted inside a difference widens it.
    entered.DestinationLineInserted(6);
    EXPECT_EQ(Spans(entered), (std::vector<Span>{{2, 0, 2, 1}, {5, 1, 6, 2}}));

    // A matching line deleted after a difference maps its source line.
    DifferenceList deleted = Compare("a\nb\nc\nd\ne\nf", "a\nX\nc\nd\ne\nf");
    deleted.DestinationLineDeleted(4);
    EXPECT_EQ(Spans(deleted), (std::vector<Span>{{1, 1, 1, 1}, {4, 1, 4, 0}}));
    EXPECT_STREQ(DescribeDifference(deleted.items[1]), "Lines deleted from destination");
}

}  // namespace
