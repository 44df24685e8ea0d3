/*
 * Turns the flat node list of a profile into a call tree, a list of functions with their callers
 * and callees, and a list of line references, and formats the times for display. Load copies the
 * nodes into records, links them and calls Build, which sums the tree into functions before
 * completing the derived times and sorting. The records are owned by store_ and joined by raw
 * pointers, so each Load invalidates every record pointer and row reference taken earlier. In a
 * tree node link1 is the parent and link2 the first child; in a function record they head the
 * caller and callee lists. link3 is the next record of a list in both.
 */
#include "frontend/tools/profile_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

#include "frontend/core/task_remote.h"

namespace kovawin {

namespace {

// Starting minimum of a record that has merged nothing: the first real value replaces it through
// std::min. If none comes, fix_minimums turns it into the maximum, 0.
constexpr uint64_t NO_MINIMUM = UINT64_MAX;

// One display unit: it applies to totals less than `below`, and `divisor` converts cycles or
// nanoseconds into it. A `below` of 0 marks the last step, which has no upper bound.
struct UnitStep {
    double below;
    double divisor;
    const char* cycle_format;
    const char* time_format;
};
constexpr UnitStep UNIT_STEPS[] = {
    {1000.0, 1.0, "%0.0f", "%0.0fns"},
    {1000000.0, 1000.0, "%0.3f", "%0.3fus"},
    {1000000000.0, 1000000.0, "%0.3f", "%0.3fms"},
    {0.0, 1000000000.0, "%0.3f", "%0.3fs"},
};

// Chosen from the total, not from the single value, so that all times of one profile share a unit.
// A total of 999 stays in nanoseconds, 1000 moves to microseconds.
const UnitStep& step_of(double scaled) {
    for (const UnitStep& s : UNIT_STEPS)
        if (s.below == 0.0 || scaled < s.below) return s;
    return UNIT_STEPS[std::size(UNIT_STEPS) - 1];
}

bool cycle_clock(int clock) { return clock == 0 || clock == 1; }

double scaled_total(const TimeScale& scale) { return double(scale.total * scale.factor); }

// Measures with a first snprintf and writes with a second. A formatting error gives an empty text.
// The pattern is not a literal here, so callers must match it to the argument types themselves.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    int length = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(size_t(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// -1, 0 or 1 as x orders before, with or after y ascending.
int order(uint64_t x, uint64_t y) { return x < y ? -1 : x > y ? 1 : 0; }

// Orders names without regard to case, byte by byte; a name that begins another comes first. The
// cast matters because toupper is undefined for negative char values. "Foo" and "FOO" compare
// equal, so a stable sort leaves them as they were.
int compare_names(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = std::toupper(static_cast<unsigned char>(a[i])), y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return order(a.size(), b.size());
}

// The comparison of two sets of values and names; `lines` orders two
// lines of one function by their index.
int compare(const ProfileTimes& a, const std::string& name_a, const ProfileTimes& b, const std::string& name_b, int key,
            int direction, const std::function<int()>& lines) {
    // A key outside the time values sorts by line or name in the given direction. With a time key,
    // direction applies to the time alone and ties always ascend: two functions with 5 calls each
    // stay alphabetical in a descending sort.
    if (key >= 0 && key < PROFILE_TIME_VALUES) {
        if (int c = order(a[size_t(key)], b[size_t(key)])) return c * direction;
        direction = SORT_ASCENDING;
    }
    if (lines)
        if (int c = lines()) return c * direction;
    return compare_names(name_a, name_b) * direction;
}

// Must run before a record is merged or shown, since a minimum above the maximum means no real
// minimum was recorded.
void fix_minimums(ProfileTimes& t) {
    if (t[PT_MINIMUM] > t[PT_MAXIMUM]) t[PT_MINIMUM] = t[PT_MAXIMUM];
}

// Run once per record: it adds self time into two other values, so a second run would count it
// twice. The average is an integer division, 7 over 2 calls giving 3, and 0 when there were no
// calls.
void complete_times(ProfileTimes& t) {
    t[PT_INCLUSIVE] += t[PT_SELF];
    t[PT_SELF_CHILDREN] += t[PT_SELF];
    t[PT_AVERAGE] = t[PT_COUNT] == 0 ? 0 : t[PT_SELF] / t[PT_COUNT];
}

// Runs `work` on every record reached from `head` through link 2 and link 3.
void walk(ProfileRecord* head, const std::function<void(ProfileRecord&)>& work) {
    // Siblings are looped over and only children recurse, so stack depth follows call depth, not
    // list length. link1 is not followed, which is why Build visits callers separately.
    for (ProfileRecord* r = head; r; r = r->link3) {
        work(*r);
        walk(r->link2, work);
    }
}

void merge_extremes(ProfileTimes& into, const ProfileTimes& from) {
    into[PT_MAXIMUM] = std::max(into[PT_MAXIMUM], from[PT_MAXIMUM]);
    into[PT_MINIMUM] = std::min(into[PT_MINIMUM], from[PT_MINIMUM]);
}

ProfileRecord* find_link(ProfileRecord* list, const ProfileRecord& like) {
    for (ProfileRecord* r = list; r; r = r->link3)
        if (r->SameFunction(like)) return r;
    return nullptr;
}

}  // namespace

// Factor appears above and below the line and cancels out: 50 ticks of a total of 200 give 25. A
// zero total divides by 1 instead of 0.
double ProfilePercentage(const TimeScale& scale, uint64_t ticks) {
    double scaled = scaled_total(scale);
    if (scaled == 0.0) scaled = 1.0;
    return double(scale.factor) * double(ticks) / scaled * 100.0;
}

// With a nanosecond clock, factor 1 and a total of 2000000, 500000 ticks become "0.500ms", and
// with the percentage " 25.00%  0.500ms".
std::string FormatTime(const TimeScale& scale, bool parenthesised, bool with_percentage, bool padded, double ticks) {
    double value = ticks * double(scale.factor);
    double total = scaled_total(scale);
    double scaled = total == 0.0 ? 1.0 : total;
    const UnitStep& step = step_of(scaled);
    const char* pattern = cycle_clock(scale.clock) ? step.cycle_format : step.time_format;
    // The formatted total sets the column width, with 2 more for parentheses; padding on the left
    // then lines the values up on the right. A longer text is not cut.
    size_t width = format(pattern, total / step.divisor).size() + (parenthesised ? 2 : 0);
    std::string text = format(pattern, value / step.divisor);
    // A value that rounds to zero must not look like none: 400 ns shown in milliseconds becomes "<
    // 0.001", while an exact zero becomes "0". Both lose the unit suffix.
    if (text.compare(0, 5, "0.000") == 0) text = value == 0.0 ? "0" : "< 0.001";
    if (parenthesised) text = "(" + text + ")";
    if (padded && text.size() < width) text.insert(0, width - text.size(), ' ');
    if (!with_percentage) return text;
    std::string percentage = format("%3.2f%%", value / scaled * 100.0);
    return format("%7s  %s", percentage.c_str(), text.c_str());
}

// Writes the captions that go with FormatTime's numbers. A clock out of range gets the default
// texts.
UnitTexts DescribeUnits(const TimeScale& scale) {
    UnitTexts t;
    if (scale.clock < 0 || scale.clock > ELAPSED_CLOCK) return t;
    double s = scaled_total(scale);
    // The resolution in display units, raised to the next multiple of 10.
    uint64_t steps = scale.resolution * scale.factor;
    // Rounds up in whole tens: 25 gives 34 / 10 * 10 = 30, and 30 stays 30.
    double r = double((steps + 9) / 10 * 10);
    static constexpr const char* CYCLE_UNITS[] = {"CPU cycles", "thousands of CPU cycles", "millions of CPU cycles",
                                                  "billions of CPU cycles"};
    static constexpr const char* CYCLE_TOTALS[] = {"Total time taken = %0.0f CPU cycles",
                                                   "Total time taken = %0.3f thousand cycles",
                                                   "Total time taken = %0.3f million cycles",
                                                   "Total time taken = %0.3f billion cycles"};
    static constexpr const char* TIME_UNITS[] = {"nanoseconds", "microseconds", "milliseconds", "seconds"};
    static constexpr const char* TIME_TOTALS[] = {
        "Total time taken = %0.0f nanoseconds", "Total time taken = %0.3f microseconds",
        "Total time taken = %0.3f milliseconds", "Total time taken = %0.3f seconds"};
    static constexpr double MULTIPLIERS[] = {1.0, 0.001, 0.000001, 0.000000001};
    // These limits must agree with UNIT_STEPS, or the caption would name another unit than
    // FormatTime uses. 2500000 cycles fall in band 2 and read as 2.500 million.
    size_t band = s < 1000.0 ? 0 : s < 1000000.0 ? 1 : s < 1000000000.0 ? 2 : 3;
    const char* subject = scale.clock == 0 || scale.clock == 2 ? "the Kova application" : "the APL task";
    if (cycle_clock(scale.clock)) {
        t.resolution = format("%0.0f CPU cycles", r);
        t.unit = format("Times shown are in %s used by %s", CYCLE_UNITS[band], subject);
        t.total = format(CYCLE_TOTALS[band], s * MULTIPLIERS[band]);
        return t;
    }
    t.resolution = format("%0.0f nanoseconds", r);
    if (scale.clock == ELAPSED_CLOCK) t.unit = format("Times shown are in %s of elapsed time", TIME_UNITS[band]);
    else t.unit = format("Times shown are in %s used by %s", TIME_UNITS[band], subject);
    t.total = format(TIME_TOTALS[band], s * MULTIPLIERS[band]);
    return t;
}

bool EntryBefore(const ProfileRecord& a, const ProfileRecord& b, int key, int direction) {
    return compare(a.totals, a.name, b.totals, b.name, key, direction, nullptr) < 0;
}

// Lines of the same function fall back on their index when the times tie; lines of different
// functions fall back on the function names.
bool LineRefBefore(const ProfileRowRef& a, const ProfileRowRef& b, int key, int direction) {
    std::function<int()> lines;
    if (a.entry->SameFunction(*b.entry)) lines = [&] { return order(a.line, b.line); };
    return compare(a.Times(), a.entry->name, b.Times(), b.entry->name, key, direction, lines) < 0;
}

// Takes a snapshot of a link3 chain, so a caller can relink the records while going through them.
std::vector<ProfileRecord*> ListOf(ProfileRecord* head) {
    std::vector<ProfileRecord*> out;
    for (ProfileRecord* r = head; r; r = r->link3) out.push_back(r);
    return out;
}

// Sorts the children of each record first, then the list itself, by rewriting link3. The head may
// change, so the caller must store the returned pointer; the old one may now sit in the middle of
// the list. Equal records keep their order.
ProfileRecord* ProfileData::SortEntryList(ProfileRecord* list, int key, int direction) {
    std::vector<ProfileRecord*> records = ListOf(list);
    for (ProfileRecord* r : records) r->link2 = SortEntryList(r->link2, key, direction);
    if (records.empty()) return nullptr;
    std::stable_sort(records.begin(), records.end(),
                     [&](const ProfileRecord* a, const ProfileRecord* b) { return EntryBefore(*a, *b, key, direction); });
    for (size_t i = 0; i < records.size(); ++i) records[i]->link3 = i + 1 < records.size() ? records[i + 1] : nullptr;
    return records.front();
}

void ProfileData::SortLineList(int key, int direction) {
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const ProfileRowRef& a, const ProfileRowRef& b) { return LineRefBefore(a, b, key, direction); });
}

ProfileRecord* ProfileData::FunctionOf(const ProfileRecord& record) const { return find_link(functions, record); }

std::vector<ProfileRowRef> ProfileData::LineRefs(ProfileRecord* function) {
    std::vector<ProfileRowRef> refs;
    for (uint32_t l = 0; l < function->lines.size(); ++l) refs.push_back({ROW_LINE, function, nullptr, l});
    return refs;
}

// Copies only what identifies a function, with zero counts and placeholder minimums. Each record
// is allocated on its own, so its address holds while store_ grows.
ProfileRecord* ProfileData::NewEntry(const ProfileRecord& like, size_t line_count) {
    auto r = std::make_unique<ProfileRecord>();
    r->id = like.id;
    r->id2 = like.id2;
    r->name = like.name;
    r->flags = like.flags;
    r->totals[PT_MINIMUM] = NO_MINIMUM;
    r->lines.resize(line_count);
    for (ProfileTimes& l : r->lines) l[PT_MINIMUM] = NO_MINIMUM;
    store_.push_back(std::move(r));
    return store_.back().get();
}

// Clears the old profile before anything else, so an empty node list still leaves a filled header
// with no tree, functions or lines.
void ProfileData::Load(const ProfileState& state, const std::vector<ProfileEntry>& nodes) {
    store_.clear();
    root = functions = nullptr;
    lines.clear();
    header = ProfileHeader();
    header.clock = state.clock;
    header.factor = uint64_t(state.pair.ns_per_unit);
    header.resolution = uint64_t(state.pair.resolution);
    header.number = state.sequence;
    // Milliseconds become seconds, then are split from the small end: 45296000 gives 45296 s, so
    // second 56, minute 34, hour 12.
    int t = state.time_of_day / 1000;
    header.second = t % 60;
    t /= 60;
    header.minute = t % 60;
    header.hour = t / 60;
    // The date is packed as month, day and two-digit year: 70809 gives month 7, day 8, year 9. The
    // century is added afterwards from the pivot.
    header.year = state.date % 100;
    header.day = state.date / 100 % 100;
    header.month = state.date / 10000;
    header.year += header.year < TWO_DIGIT_YEAR_PIVOT ? 2000 : 1900;
    if (nodes.empty()) return;
    std::vector<ProfileRecord*> records;
    for (const ProfileEntry& n : nodes) {
        auto r = std::make_unique<ProfileRecord>();
        r->flags = n.flags;
        r->view = n.view;
        r->id = n.id;
        r->id2 = uint32_t(n.second_id);
        // A negative id that still has a name is shown through the DELETED_NAME pattern. The name
        // is passed as an argument, so a percent sign in it prints as it is.
        r->name = n.id < 0 && !n.name.empty() ? format(DELETED_NAME, n.name.c_str()) : n.name;
        r->index = n.node;
        for (int i = 0; i < PROFILE_TIME_VALUES; ++i) r->totals[size_t(i)] = uint64_t(n.totals[i]);
        r->stamp1 = uint32_t(n.definition_stamps[0]);
        r->stamp2 = uint32_t(n.definition_stamps[1]);
        // The line values lie end to end, PROFILE_TIME_VALUES for each line. The division drops an
        // incomplete last group, which keeps the copy below inside the vector.
        r->lines.resize(n.line_totals.size() / PROFILE_TIME_VALUES);
        for (size_t l = 0; l < r->lines.size(); ++l)
            for (size_t i = 0; i < size_t(PROFILE_TIME_VALUES); ++i)
                r->lines[l][i] = uint64_t(n.line_totals[l * PROFILE_TIME_VALUES + i]);
        records.push_back(r.get());
        store_.push_back(std::move(r));
    }
    // Turns a node index into a record, or null when it is out of range or points the wrong way.
    // Parents must come earlier and children and siblings later, so no chain can loop: node 4 may
    // have child 6, but a child of 4 or 2 is dropped.
    auto at = [&](int32_t index, size_t i, bool before) -> ProfileRecord* {
        if (index < 0 || size_t(index) >= records.size()) return nullptr;
        if (before ? size_t(index) >= i : size_t(index) <= i) return nullptr;
        return records[size_t(index)];
    };
    for (size_t i = 0; i < records.size(); ++i) {
        records[i]->link1 = at(nodes[i].parent, i, true);
        records[i]->link2 = at(nodes[i].first_child, i, false);
        records[i]->link3 = at(nodes[i].next_sibling, i, false);
    }
    root = records[0];
    Build();
}

// Sums the tree nodes into one record per function, with its callers and callees. New functions go
// to the front of the list, which is why the chain is worked through backwards.
void ProfileData::AddToFunctionList(ProfileRecord* node) {
    // The rest of the sibling chain first, then the children, then the node.
    std::vector<ProfileRecord*> chain = ListOf(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ProfileRecord& n = **it;
        if (n.link2) AddToFunctionList(n.link2);
        // Such a node gets no function record, but its children have been added just above.
        if (n.Level()) continue;
        bool recursive = false;
        // Looks for the same function among all ancestors, so recursion through other functions is
        // found too.
        for (ProfileRecord* p = n.link1; p && !recursive; p = p->link1) recursive = p->SameFunction(n);
        ProfileRecord* f = FunctionOf(n);
        if (!f) {
            f = NewEntry(n, n.lines.size());
            f->link3 = functions;
            functions = f;
        }
        // The engine gives a node the lines up to the last that ran in it:
        // the function has as many as its longest node.
        if (f->lines.size() < n.lines.size()) {
            ProfileTimes unused{};
            unused[PT_MINIMUM] = NO_MINIMUM;
            f->lines.resize(n.lines.size(), unused);
        }
        f->totals[PT_COUNT] += n.totals[PT_COUNT];
        f->totals[PT_SELF] += n.totals[PT_SELF];
        // What runs below a nested call was already counted by the outer call of the function, so
        // only the outermost one adds its children's time.
        if (!recursive) f->totals[PT_SELF_CHILDREN] += n.totals[PT_SELF_CHILDREN];
        merge_extremes(f->totals, n.totals);
        for (size_t l = 0; l < n.lines.size(); ++l) {
            ProfileTimes& into = f->lines[l];
            const ProfileTimes& from = n.lines[l];
            into[PT_COUNT] += from[PT_COUNT];
            into[PT_SELF] += from[PT_SELF];
            if (!recursive) into[PT_SELF_CHILDREN] += from[PT_SELF_CHILDREN];
            // A line that never ran in this node has no real extremes; merging its zeros would
            // pull the function's minimum down to 0.
            if (from[PT_COUNT] != 0) merge_extremes(into, from);
        }
        // Two nodes of a function under the same caller, with 3 and 2 calls, give one caller entry
        // with a count of 5. Caller and callee entries gather counts only and have no lines.
        if (ProfileRecord* p = n.link1) {
            ProfileRecord* caller = find_link(f->link1, *p);
            if (!caller) {
                caller = NewEntry(*p, 0);
                caller->link3 = f->link1;
                f->link1 = caller;
            }
            caller->totals[PT_COUNT] += n.totals[PT_COUNT];
        }
        for (ProfileRecord* c = n.link2; c; c = c->link3) {
            ProfileRecord* callee = find_link(f->link2, *c);
            if (!callee) {
                callee = NewEntry(*c, 0);
                callee->link3 = f->link2;
                f->link2 = callee;
            }
            callee->totals[PT_COUNT] += c->totals[PT_COUNT];
        }
    }
}

// The order matters: nodes get valid minimums before they are merged, and functions are summed
// from raw times, before complete_times adds self time into other values.
void ProfileData::Build() {
    auto fix = [](ProfileRecord& r) {
        fix_minimums(r.totals);
        for (ProfileTimes& l : r.lines) fix_minimums(l);
    };
    walk(root, fix);
    AddToFunctionList(root);
    // Self times do not overlap, so their sum over the functions is the whole profile; percentages
    // and the choice of unit are based on it.
    header.total = 0;
    for (ProfileRecord* f = functions; f; f = f->link3) header.total += f->totals[PT_SELF];
    // Needed again because the function records started from NO_MINIMUM. This walk reaches callees
    // through link2; the callers hang on link1 and get the loop below.
    walk(functions, fix);
    for (ProfileRecord* f = functions; f; f = f->link3)
        for (ProfileRecord* c = f->link1; c; c = c->link3) fix(*c);
    auto complete = [](ProfileRecord& r) {
        complete_times(r.totals);
        for (ProfileTimes& l : r.lines) complete_times(l);
    };
    walk(root, complete);
    walk(functions, complete);
    // Locked functions keep their totals but contribute no line references.
    for (ProfileRecord* f = functions; f; f = f->link3)
        if (!f->Locked())
            for (const ProfileRowRef& ref : LineRefs(f)) lines.push_back(ref);
    // Last, because the sort key, inclusive time, is final only after completion. Only the tree is
    // sorted; the function list keeps the order it was built in.
    root = SortEntryList(root, PT_INCLUSIVE, SORT_DESCENDING);
}

}  // namespace kovawin
