// The profile's data: times as text, the function list derived from a
// call tree, the sort orders, and the HTML report of a fixed profile
// compared byte for byte with a golden file.
#include "frontend/tools/profile_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "frontend/tools/profile_report.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/scratch_file.h"

using namespace kovawin;

namespace {

// One row of the FormatTime table: the scale, three layout switches, a time in clock ticks and the
// exact text expected. The unit follows from factor times total, not from the time itself: with
// factor 100 a total of 20000000 is 2,000,000,000 ns, so 12345678 ticks are shown in seconds, as
// 1.235s.
struct TimeCase {
    int clock;
    uint64_t factor, total;
    bool parenthesised, percentage, padded;
    double ticks;
    const char* text;
};

TEST(ProfileTimeTest, FormatsTimesInTheUnitOfTheTotal) {
    const TimeCase cases[] = {
        {4, 1, 0, false, false, false, 0, "0ns"},  // empty profile: whole numbers
        {4, 1, 0, false, true, true, 0, "  0.00%  0ns"},
        {4, 1, 5000, false, false, false, 0, "0"},  // decimals: zero is 0
        {4, 1, 5000, false, false, false, 0.4, "< 0.001"},
        {4, 1, 5000, false, false, false, 1234, "1.234us"},
        {4, 1, 5000, false, true, true, 5000, "100.00%  5.000us"},
        {4, 1, 5000, true, true, true, 50, "  1.00%  (0.050us)"},
        {4, 1, 5000, false, false, true, 9000, "9.000us"},       // larger than the total: not cut
        {4, 1, 500, false, false, true, 7, "  7ns"},             // whole-number unit: no "< 0.001"
        {0, 1, 2000000, false, false, false, 1500000, "1.500"},  // cycles: no suffix
        {2, 100, 20000000, false, false, false, 12345678, "1.235s"},
        {4, 1, 1234567, false, false, true, 1234567, "1.235ms"},
    };
    for (const TimeCase& c : cases) {
        TimeScale scale{c.clock, c.factor, 1, c.total};
        EXPECT_EQ(FormatTime(scale, c.parenthesised, c.percentage, c.padded, c.ticks), c.text)
            << c.clock << " " << c.total << " " << c.ticks;
    }
}

TEST(ProfileTimeTest, DescribesTheUnitTotalAndResolution) {
    struct Case {
        int clock;
        uint64_t factor, resolution, total;
        const char *unit, *total_text, *resolution_text;
    };
    // The resolution expected is factor times resolution, brought up to a multiple of ten: 333
    // becomes 340, 1 and 3 become 10, and 100 times 156250 stays 15625000. A clock number with no
    // description, such as 7, gives three empty texts.
    const Case cases[] = {
        {4, 1, 1, 1234567, "Times shown are in milliseconds of elapsed time", "Total time taken = 1.235 milliseconds",
         "10 nanoseconds"},
        {4, 333, 1, 0, "Times shown are in nanoseconds of elapsed time", "Total time taken = 0 nanoseconds",
         "340 nanoseconds"},
        {1, 1, 3, 999, "Times shown are in CPU cycles used by the APL task", "Total time taken = 999 CPU cycles",
         "10 CPU cycles"},
        {0, 1, 1, 2500000000, "Times shown are in billions of CPU cycles used by the Kova application",
         "Total time taken = 2.500 billion cycles", "10 CPU cycles"},
        {2, 100, 156250, 30000, "Times shown are in milliseconds used by the Kova application",
         "Total time taken = 3.000 milliseconds", "15625000 nanoseconds"},
        {7, 1, 1, 5, "", "", ""},
    };
    for (const Case& c : cases) {
        UnitTexts t = DescribeUnits({c.clock, c.factor, c.resolution, c.total});
        EXPECT_EQ(t.unit, c.unit);
        EXPECT_EQ(t.total, c.total_text);
        EXPECT_EQ(t.resolution, c.resolution_text);
    }
}

// A node: identity, name, count, self, inclusive (children), lines' self.
ProfileEntry node(int id, const char* name, int parent, int child, int sibling, int64_t count, int64_t self,
                  int64_t children, std::vector<int64_t> line_self = {}, int64_t without_recursion = -1) {
    ProfileEntry e;
    e.id = id;
    e.name = name;
    e.parent = parent;
    e.first_child = child;
    e.next_sibling = sibling;
    e.totals[PT_COUNT] = count;
    e.totals[PT_SELF] = self;
    e.totals[PT_INCLUSIVE] = children;
    // A negative without_recursion means that the caller gave none, and the inclusive time then
    // serves for both totals. Zero cannot be the marker, since it is a possible time.
    e.totals[PT_SELF_CHILDREN] = without_recursion < 0 ? children : without_recursion;
    // The divisor is held at 1 or more, so a node with count 0 does not divide by zero. The inner
    // R, with 150 over 2 calls, gets a minimum of 75.
    e.totals[PT_MINIMUM] = self / std::max<int64_t>(count, 1);
    e.totals[PT_MAXIMUM] = self;
    for (int64_t s : line_self) {
        // A self time of 0 stands for a line that did not run: count 0 and minimum -1. Any other
        // line takes the node's count, and its whole time is both its minimum and its maximum.
        int64_t values[PROFILE_TIME_VALUES] = {s == 0 ? 0 : count, s, 0, 0, s == 0 ? -1 : s, s, 0};
        e.line_totals.insert(e.line_totals.end(), values, values + PROFILE_TIME_VALUES);
    }
    return e;
}

// The session level (id 0) calls R (recursive, twice deep) and G; R calls
// H; a function erased after the run has a negative id.
std::vector<ProfileEntry> fixed_nodes() {
    // Parent, child and sibling are positions in this vector, with -1 for none, so inserting or
    // moving a node means renumbering the links. Record 0 leads to 1, whose siblings are 4 and 5;
    // 1 leads to 2, and 2 to 3. The outer R passes 200 - 150 = 50 as its total without the inner
    // R.
    return {
        node(0, "Desk calculator mode", -1, 1, -1, 1, 7, 1000),
        node(5, "R", 0, 2, 4, 1, 100, 200, {60, 40}, 200 - 150),
        node(5, "R", 1, 3, -1, 2, 150, 50, {150}),
        node(6, "H", 2, -1, -1, 2, 50, 0, {50}),
        node(7, "G", 0, -1, 5, 3, 400, 0, {400}),
        node(-3, "OLD", 0, -1, -1, 1, 10, 0, {10}),
    };
}

ProfileData fixed_profile() {
    ProfileState state;
    state.clock = 4;
    state.pair = {1, 1};
    state.sequence = 3;
    state.date = 121526;  // 15 December 2026
    state.time_of_day = ((14 * 60 + 5) * 60 + 9) * 1000;
    ProfileData data;
    data.Load(state, fixed_nodes());
    return data;
}

TEST(ProfileDataTest, DerivesTheFunctionList) {
    ProfileData data = fixed_profile();
    EXPECT_EQ(data.header.total, 100u + 150 + 50 + 400 + 10) << "the session level's own time is left out";
    EXPECT_EQ(data.header.year, 2026);
    EXPECT_EQ(data.header.month, 12);
    EXPECT_EQ(data.header.hour, 14);
    EXPECT_EQ(data.header.second, 9);
    std::vector<ProfileRecord*> functions = ListOf(data.functions);
    // Six nodes give four functions: the two R nodes share id 5 and become one, and the session
    // level is not listed.
    ASSERT_EQ(functions.size(), 4u);
    ProfileRecord probe;
    probe.id = 5;
    const ProfileRecord* r = data.FunctionOf(probe);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->totals[PT_COUNT], 3u);
    EXPECT_EQ(r->totals[PT_SELF], 250u) << "self from every depth";
    EXPECT_EQ(r->totals[PT_SELF_CHILDREN], 300u) << "the outermost call's time with everything below, once";
    EXPECT_EQ(r->totals[PT_AVERAGE], 250u / 3);
    ASSERT_EQ(r->lines.size(), 2u) << "the lines of the longest node";
    // The inner R has a single line, so the second line's figures come from the outer R alone.
    EXPECT_EQ(r->lines[1][PT_COUNT], 1u);
    EXPECT_EQ(r->lines[1][PT_MINIMUM], 40u);
    EXPECT_EQ(ListOf(r->link1).size(), 2u) << "the session level and R itself";
    EXPECT_EQ(ListOf(r->link2).size(), 2u) << "callees R and H";
    probe.id = -3;
    ASSERT_NE(data.FunctionOf(probe), nullptr);
    EXPECT_EQ(data.FunctionOf(probe)->name, "OLD (deleted)");
    probe.id = 6;
    EXPECT_EQ(data.FunctionOf(probe)->totals[PT_MINIMUM], 25u);
    EXPECT_EQ(data.lines.size(), 2u + 1 + 1 + 1);
    // The call tree is sorted by inclusive time, descending.
    EXPECT_EQ(data.root->name, "Desk calculator mode");
    // R was given first; G moves ahead of it because its 400 exceeds the 300 of R with what it
    // calls.
    EXPECT_EQ(data.root->link2->name, "G");
}

TEST(ProfileDataTest, SortsTiesByNameAndLinesByIndex) {
    ProfileData data = fixed_profile();
    // Both records keep their default times, so they tie on PT_SELF and the name decides. That tie
    // order stays ascending under a descending time sort, while a sort by name does turn round.
    ProfileRecord a, b;
    a.name = "beta";
    b.name = "ALPHA";
    EXPECT_TRUE(EntryBefore(b, a, PT_SELF, SORT_DESCENDING)) << "ties in ascending name order, any case";
    EXPECT_TRUE(EntryBefore(a, b, SORT_BY_NAME, SORT_DESCENDING));
    data.SortLineList(PT_SELF, SORT_DESCENDING);
    EXPECT_EQ(data.lines.front().entry->name, "G");
    data.SortLineList(SORT_BY_NAME, SORT_ASCENDING);
    EXPECT_EQ(data.lines[0].entry->name, "G");
    EXPECT_EQ(data.lines[2].entry->name, "OLD (deleted)");
    EXPECT_EQ(data.lines[3].line, 0u);
    EXPECT_EQ(data.lines[4].line, 1u) << "one function's lines in line order";
}

TEST(ProfileDataTest, BadLinksAreNone) {
    // Record 0 names itself as its child and 7 as its sibling, though there are two records.
    // Followed as given, the first link would loop for ever and the second would read past the
    // end.
    std::vector<ProfileEntry> nodes = {node(5, "F", -1, 0, 7, 1, 10, 0), node(6, "G", 0, -1, 0, 1, 5, 0)};
    ProfileState state;
    state.pair = {1, 1};
    ProfileData data;
    data.Load(state, nodes);
    EXPECT_EQ(data.root->link2, nullptr) << "a child link to itself";
    EXPECT_EQ(data.root->link3, nullptr) << "a sibling beyond the records";
    EXPECT_EQ(ListOf(data.functions).size(), 1u);
}

// Two erased functions of one name stay apart; a long name is kept whole.
TEST(ProfileDataTest, DeletedFunctionsStayApart) {
    std::string long_name(700, 'N');
    std::vector<ProfileEntry> nodes = {node(5, "MAIN", -1, 1, -1, 1, 10, 30), node(-3, "OLD", 0, -1, 2, 1, 10, 0),
                                       node(-4, "OLD", 0, -1, 3, 1, 20, 0),
                                       node(-5, long_name.c_str(), 0, -1, -1, 1, 0, 0)};
    ProfileState state;
    state.pair = {1, 1};
    ProfileData data;
    data.Load(state, nodes);
    int old = 0;
    for (ProfileRecord* f : ListOf(data.functions)) old += f->name == "OLD (deleted)";
    EXPECT_EQ(old, 2);
    ProfileRecord probe;
    probe.id = -5;
    EXPECT_EQ(data.FunctionOf(probe)->name, long_name + " (deleted)");
}

// Binary mode keeps the line ends as they are, which a byte for byte comparison needs. A file that
// cannot be opened gives an empty text, so an absent golden file shows up as a difference.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProfileReportTest, WritesTheGoldenReport) {
    engine_window::offscreen_application();
    for (bool detailed : {false, true}) {
        ProfileData data = fixed_profile();
        // Names, date and time are fixed so that the report does not change from run to run. The
        // line text carries markup characters and an APL sign, which takes the escaping into the
        // golden file too.
        ReportContext context{"CLEAR WS", "Session 1", "15/12/2026", "14:05:09",
                              [](const ProfileRecord& f, uint32_t line) {
                                  return QString("%1 line %2 ⍳<&>\"").arg(QString::fromStdString(f.name)).arg(line + 1);
                              }};
        ScratchFile report("profile_report.html");
        const std::string& path = report.path;
        ASSERT_EQ(WriteHtmlReport(data, path, detailed, context), 0);
        std::string golden =
            std::string(KOVA_TEST_SOURCE_DIR) + (detailed ? "/profile_detailed.html" : "/profile_summary.html");
        // With the variable set, whatever its value, the new report replaces the golden file and
        // nothing is compared, so such a run says nothing about the report's text.
        if (std::getenv("KOVA_WRITE_GOLDEN"))
            std::rename(path.c_str(), golden.c_str());
        else
            EXPECT_EQ(file_text(path), file_text(golden)) << golden;
    }
    ProfileData data = fixed_profile();
    EXPECT_EQ(WriteHtmlReport(data, "/nonexistent-folder/x.html", false, {}), 68);
}

// A report asked for on a FIFO is refused at once: the GUI thread writes
// it, and opening a FIFO to write waits for a reader.
TEST(ProfileReportTest, AFifoIsRefused) {
    engine_window::offscreen_application();
    ScratchFile fifo("profile_report_fifo.html");
    // mkfifo fails if the path already exists, so the scratch name has to be free here. If the
    // report waited for a reader, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.path.c_str(), 0600), 0);
    ProfileData data = fixed_profile();
    EXPECT_EQ(WriteHtmlReport(data, fifo.path, false, {}), 68);
}

TEST(ProfileReportTest, HtmlTextEscapes) {
    EXPECT_EQ(HtmlText(QString::fromUtf8("A B&<>\"⍳\r")), "A&nbsp;B&amp;&lt;&gt;&quot;&#9075;&#13;");
    // Uncut, 600 signs of seven characters each would make 4200. The limit leaves room for one
    // whole reference beyond 499, since a cut inside "&#9075;" would leave a broken one.
    EXPECT_LE(HtmlText(QString(600, QChar(u'⍳'))).size(), 499u + 7);
}

}  // namespace
