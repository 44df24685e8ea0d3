// A performance profile as the profiler window holds it: the call tree
// fetched from the task (one record per node), the function list derived
// from it (one record per function, with its callers and callees as link
// records), the list of all function lines, the total, and the sort orders
// every view and the report use.  Times are counts of clock ticks; the
// text forms of times are made here too.  Plain data: no window, no link.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/apl_task.h"

namespace kovawin {

// The seven values of a record or line.
enum ProfileTimeIndex : int {
    PT_COUNT = 0,
    PT_SELF = 1,
    PT_INCLUSIVE = 2,
    PT_SELF_CHILDREN = 3,
    PT_MINIMUM = 4,
    PT_MAXIMUM = 5,
    PT_AVERAGE = 6,
};
inline constexpr int PROFILE_TIME_VALUES = 7;
// Sort keys: 0 to 6 a time value, this one the name.
inline constexpr int SORT_BY_NAME = 7;
inline constexpr int SORT_ASCENDING = 1;
inline constexpr int SORT_DESCENDING = -1;
using ProfileTimes = std::array<uint64_t, PROFILE_TIME_VALUES>;

inline constexpr uint8_t PROFILE_LOCKED = 0x80;
// View bits of a function record.
inline constexpr uint8_t VIEW_EXPANDED = 1;
inline constexpr uint8_t VIEW_CALLERS = 2;
inline constexpr uint8_t VIEW_CALLEES = 4;
inline constexpr uint8_t VIEW_INCLUDED = 8;
// The identities of the immediate-execution and system-function levels.
inline constexpr int32_t IMMEDIATE_LEVEL_ID = 0;
inline constexpr int32_t SYSTEM_LEVEL_ID = 65535;
inline constexpr int ELAPSED_CLOCK = 4;
inline constexpr const char* DELETED_NAME = "%s (deleted)";

// One record: a call-tree node, a function, or a caller or callee link.
// Links: call-tree node parent / first child / next sibling; function
// callers / callees / next function; link record - / - / next link.
struct ProfileRecord {
    uint8_t flags = 0;
    uint8_t view = 0;
    int32_t id = 0;
    uint32_t id2 = 0;
    std::string name;  // host text
    int32_t index = 0;
    ProfileTimes totals{};
    ProfileRecord* link1 = nullptr;
    ProfileRecord* link2 = nullptr;
    ProfileRecord* link3 = nullptr;
    uint32_t stamp1 = 0, stamp2 = 0;
    std::vector<ProfileTimes> lines;

    bool SameFunction(const ProfileRecord& other) const { return id == other.id && id2 == other.id2; }
    bool Locked() const { return (flags & PROFILE_LOCKED) != 0; }
    // The immediate-execution or system-function level.
    bool Level() const { return id == IMMEDIATE_LEVEL_ID || id == SYSTEM_LEVEL_ID; }
};

// Kinds of the rows of the function list; the line list holds kind 1.
enum ProfileRowKind : uint32_t {
    ROW_FUNCTION = 0,
    ROW_LINE = 1,
    ROW_CALLED_BY = 2,
    ROW_CALLER = 3,
    ROW_CALLS = 4,
    ROW_CALLEE = 5,
};

struct ProfileRowRef {
    uint32_t kind = ROW_LINE;
    ProfileRecord* entry = nullptr;
    ProfileRecord* owner = nullptr;
    uint32_t line = 0;
    const ProfileTimes& Times() const { return entry->lines[line]; }
};

// What time formatting needs of a profile.
struct TimeScale {
    int clock = ELAPSED_CLOCK;
    uint64_t factor = 1;
    uint64_t resolution = 1;
    uint64_t total = 0;
};

struct ProfileHeader : TimeScale {
    int number = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// A time in the profile's unit.  Parenthesised, with the percentage of the
// total in front, padded to the width of the total.
std::string FormatTime(const TimeScale& scale, bool parenthesised, bool with_percentage, bool padded, double ticks);
// The percentage of the total that a time is (not rounded).
double ProfilePercentage(const TimeScale& scale, uint64_t ticks);

struct UnitTexts {
    std::string unit;        // "Times shown are in ..."
    std::string total;       // "Total time taken = ..."
    std::string resolution;  // "340 nanoseconds"
};
UnitTexts DescribeUnits(const TimeScale& scale);

// Orders of records and lines: true when a comes before b.
bool EntryBefore(const ProfileRecord& a, const ProfileRecord& b, int key, int direction);
bool LineRefBefore(const ProfileRowRef& a, const ProfileRowRef& b, int key, int direction);

class ProfileData {
public:
    ProfileHeader header;
    ProfileRecord* root = nullptr;       // the call tree
    ProfileRecord* functions = nullptr;  // the function list
    std::vector<ProfileRowRef> lines;    // every line of the unlocked functions

    // Takes the fetched nodes (the record at index i is node i) and builds
    // everything from them.  Links outside the numbering, or pointing
    // against the pre-order (a child or sibling before its node, a parent
    // after it), are taken as none, so the tree is always a tree.
    void Load(const ProfileState& state, const std::vector<ProfileEntry>& nodes);

    // Sorts a list by a key and direction, each record's link-2 list first:
    // the new head.
    static ProfileRecord* SortEntryList(ProfileRecord* list, int key, int direction);
    void SortLineList(int key, int direction);
    // The function record of a record's identity, or null.
    ProfileRecord* FunctionOf(const ProfileRecord& record) const;
    // Line references {1, F, none, L} for every line of F in line order.
    static std::vector<ProfileRowRef> LineRefs(ProfileRecord* function);
    TimeScale Scale() const { return header; }

private:
    ProfileRecord* NewEntry(const ProfileRecord& like, size_t line_count);
    void AddToFunctionList(ProfileRecord* node);
    void Build();
    std::vector<std::unique_ptr<ProfileRecord>> store_;
};

// The records of a list (link 3) in order.
std::vector<ProfileRecord*> ListOf(ProfileRecord* head);

}  // namespace kovawin
