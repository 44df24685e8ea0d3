// The line comparison of the compare tool, without windows: two texts
// compared line by line, the runs of matching lines found block by block
// (longest first), everything else turned into `Difference` records, close
// differences joined, lines mapped from one side to the other, and the list
// kept right while the destination is edited.
//
// Texts are UTF-16.  A line is the run of characters up to a CR, an LF or
// the end of the text; after a line one CR and then one LF are skipped, so
// CR LF, CR and LF each end one line and LF CR ends two.  Lines count from 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kovawin {

// The texts of the difference list and its count line.
inline constexpr const char* DIFF_INSERTED = "Lines inserted in destination";
inline constexpr const char* DIFF_DELETED = "Lines deleted from destination";
inline constexpr const char* DIFF_NONMATCHING = "Nonmatching lines";

struct CompareOptions {
    bool case_sensitive = true;      // off: A-Z equal a-z
    bool ignore_extra_space = false;  // on: blank runs outside strings count as one, trailing ones none
    int granularity = 1;              // differences this many matching lines apart or closer join
};

// One difference: a run of source lines against a run of destination lines.
struct Difference {
    int32_t SourceStart = 0;
    int32_t SourceCount = 0;  // 0: lines the source lacks
    int32_t DestinationStart = 0;
    int32_t DestinationCount = 0;  // 0: lines the destination lacks
    std::u16string SavedText;      // the destination text the last Apply replaced
    bool Applied = false;
};

// One row of the line table: source line i and destination line i.
struct LineRecord {
    uint32_t SourceHash = 0;
    uint32_t DestinationHash = 0;
    int32_t SourceMatch = -1;     // destination line matched to source line i
    int32_t RunLength = 0;        // block length at a block's first line; cached run at an unmatched line
    int32_t DestinationMatch = -1;  // source line matched to destination line i
    int32_t CandidateStart = -1;    // cached run's destination start; -1 not known, -2 none exists
};

// The lines of a text as views into it; a text without characters has one
// empty line, and a text ending in a line break has an empty last line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

uint32_t HashLine(std::u16string_view line, const CompareOptions& options);

// The compare tool's text test; also compares whole definitions, where a
// quoted string keeps its blanks and one trailing line break on either
// side is ignored.
bool TextsEqual(std::u16string_view a, std::u16string_view b, bool case_sensitive, bool ignore_extra_space);

const char* DescribeDifference(const Difference& d);

// The difference list, in ascending order of SourceStart, with the
// selected difference (-1 none).
class DifferenceList {
public:
    std::vector<Difference> items;
    int selected = -1;
    int granularity = 1;

    // Puts the difference in front of the first whose SourceStart is
    // greater; its index.
    int Add(Difference d);
    // Joins neighbours whose gap is at most `granularity` matching lines
    // on either side; a joined difference is unapplied.
    void Merge();
    int AppliedCount() const;
    // "%d Difference%s: %d Applied, %d Unapplied".
    std::string CountText() const;

    int SourceToDestinationLine(int line) const;
    int DestinationToSourceLine(int line) const;

    // Upkeep after one destination line was deleted, inserted or changed
    // at line L; DestinationLineChanged answers whether a difference was
    // added.
    void DestinationLineDeleted(int line);
    void DestinationLineInserted(int line);
    bool DestinationLineChanged(int line);

private:
    // The last difference (in list order) whose DestinationStart is at or
    // before the line; -1 none.
    int LastAtOrBefore(int line) const;
    int MappedSourceStart(int previous, int line) const;
};

// The line matcher over one table; the lines stay owned by the caller.
//
// Each block search is the full search over the table in its results, but
// it visits only what the last matched block can have changed: a cached
// run is cut or given up only when it reaches the block's source lines or
// its destination lines, or lies beyond them in the gap the block split;
// every other cached run lies wholly inside its own gap and stays as it
// was.  The cached runs are indexed by a tree over the source lines (the
// longest run and the ends of the runs), the lines still to be searched are
// kept in a set, and a source line's run is searched only at the
// destination lines of the same hash.
class LineMatcher {
public:
    LineMatcher(const std::vector<std::u16string_view>& source, const std::vector<std::u16string_view>& destination,
                const CompareOptions& options);
    void MatchLines();
    // Fills the list from the matches (then merges it).
    void BuildDifferences(DifferenceList& list) const;
    const std::vector<LineRecord>& Table() const { return table_; }

private:
    // Aggregate over a range of source lines of the cached runs in it.
    struct RunSummary {
        int32_t longest = 0;                   // longest run, 0 none
        int32_t longest_line = 0;              // its lowest source line
        int32_t first_start = INT32_MAX;       // lowest destination start
        int32_t last_source_end = INT32_MIN;   // highest source line + run
        int32_t last_destination_end = INT32_MIN;  // highest destination start + run
    };
    static RunSummary Combine(const RunSummary& left, const RunSummary& right);

    bool LinesEqual(int s, int d) const;
    void FindRunFrom(int s, int first, int limit, int& length, int& start) const;
    // The next block to match: its length (0 none), its first source line
    // and its first destination line.  The destination is the one the run
    // was found with: a later search in the same pass may cover the best
    // line with a shorter run of its own, so that the line's cached start
    // no longer leads to equal lines.
    void FindLongestBlock(int& length, int& start, int& destination);
    void Match(int s, int d);

    // The nearest matched source line before / after an unmatched line
    // (-1 / ns_ when none), and the first matched destination line at or
    // after a line (nd_ when none).
    int PreviousMatchedSource(int line) const;
    int NextMatchedSource(int line) const;
    int NextMatchedDestination(int line) const;
    // The cut and the checks of a cached run against the matched blocks.
    void TrimCandidate(int i);
    // Brings the run tree and the set of lines to search up to row i.
    void Refresh(int i);
    template <typename Wanted>
    void CollectRuns(int node, int low, int high, int from, int to, const Wanted& wanted, std::vector<int>& lines) const;

    const std::vector<std::u16string_view>& source_;
    const std::vector<std::u16string_view>& destination_;
    CompareOptions options_;
    int ns_, nd_;
    std::vector<LineRecord> table_;
    // Destination lines by hash: hash in the high 32 bits, line in the low.
    std::vector<uint64_t> destination_by_hash_;
    // Matched blocks by first source line and by first destination line:
    // their length.
    std::map<int32_t, int32_t> source_blocks_, destination_blocks_;
    // The block matched since the last search (length 0: none).
    int32_t last_source_ = 0, last_destination_ = 0, last_length_ = 0;
    // Unmatched source lines with a cached run (leaves from runs_leaves_).
    std::vector<RunSummary> runs_;
    int runs_leaves_ = 1;
    // Unmatched source lines whose run is not known: a bit per line, and a
    // bit per word that has one.
    std::vector<uint64_t> unknown_, unknown_words_;
    void SetUnknown(int line, bool unknown);
    int NextUnknown(int line) const;
};

// Splits, matches and builds: the difference list of two texts.
DifferenceList CompareTexts(std::u16string_view source, std::u16string_view destination, const CompareOptions& options);

}  // namespace kovawin
