// The comparison behind a workspace or class comparison, without windows:
// one `ItemInfo` per listed item, the match of a source item with a
// destination item, and the test of a matched pair by its kind (values as
// array records, definitions as texts, system variables, class parents),
// which writes the verdict and two lines describing the difference into
// the source record.
//
// Everything an item's test needs is fetched from its task before the
// test runs (the value or the definition text and its stamp), so the
// tests ask no task anything.
//
// Array records: u32 total bytes at offset 4, the type byte at 8, a u16 of
// 4 × rank at 10, one u32 per axis from 12, then the data.  The readers
// check every offset against the record's length.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kovawin {

// Results of starting a comparison.
inline constexpr int COMPARE_DONE = 0;
inline constexpr int COMPARE_BUSY = 24;
inline constexpr int COMPARE_NO_MEMORY = 68;
inline constexpr int COMPARE_NO_ITEM = 112;

// Kinds of listed items.
inline constexpr int ITEM_KIND_VARIABLE = 2;
inline constexpr int ITEM_KIND_FUNCTION = 3;
inline constexpr int ITEM_KIND_OPERATOR = 4;
inline constexpr int ITEM_KIND_CONSTRUCTOR = 10;
inline constexpr int ITEM_KIND_SHARED_VARIABLE = 100;
inline constexpr int ITEM_KIND_SYSTEM_VARIABLE = 101;
inline constexpr int ITEM_KIND_CLASS_PARENT = 102;

// Item flags and member attribute bits.
inline constexpr int ITEM_EXTERNAL = 0x20;
inline constexpr int ITEM_LOCKED = 0x80;
inline constexpr int ATTRIBUTE_PRIVATE = 1;
inline constexpr int ATTRIBUTE_CLASS_WIDE = 2;
inline constexpr int ACCESS_READ_ONLY = 1;

// View modes of a pair.
inline constexpr int VIEW_NONE = -1;
inline constexpr int VIEW_DEFINITIONS = 0;
inline constexpr int VIEW_CHARACTER_MATRICES = 1;

inline constexpr double DEFAULT_TOLERANCE = 1e-13;

// The descriptions of differences.
inline constexpr const char* DIFF_NONE = "None";
inline constexpr const char* DIFF_CONTENTS = "Contents differ";
inline constexpr const char* DIFF_TYPE_CONVERSION = "Contents match after type conversion";
inline constexpr const char* DIFF_TYPE_AND_RANK = "Items differ in type and rank";
inline constexpr const char* DIFF_TYPE = "Items differ in type";
inline constexpr const char* DIFF_RANK = "Items differ in rank";
inline constexpr const char* DIFF_SHAPE = "Items differ in shape";
inline constexpr const char* DIFF_SAME_SHAPE = "Items have same type/rank/shape but contents differ";
inline constexpr const char* DIFF_PROTOTYPES = "Empty array prototypes differ";
inline constexpr const char* DIFF_CANNOT_COMPARE = "Cannot compare items of this type";
inline constexpr const char* DIFF_OVERLAYS = "Overlays differ";
inline constexpr const char* DIFF_ATTRIBUTES = "Contents are the same but attributes differ";
inline constexpr const char* DIFF_PROPERTY_ATTRIBUTES = "Properties are the same but attributes differ";
inline constexpr const char* DIFF_NO_DESTINATION_DEFAULT = "Properties differ; Destination has no default value";
inline constexpr const char* DIFF_NO_SOURCE_DEFAULT = "Properties differ; Source has no default value";
inline constexpr const char* DIFF_BOTH_LOCKED = "Source and Destination are both locked";
inline constexpr const char* DIFF_SOURCE_LOCKED = "Source is locked";
inline constexpr const char* DIFF_DESTINATION_LOCKED = "Destination is locked";
inline constexpr const char* DIFF_PARENTS = "Classes have different parent";
inline constexpr const char* COMPARE_COULD_NOT_OPEN = "Could not open %s";
inline constexpr const char* COMPARE_COULD_NOT_GET_VARIABLE = "Could not get variable %s";

// A definition's last-change stamp: year, month, day of week, day, hour,
// minute, second, millisecond.
using ItemStamp = std::array<uint16_t, 8>;

// What a task says of an object a value refers to: its serial number, its
// kind code (-1 none, 0 an object of the workspace, else external) and
// name, and for an object of the workspace its members' values; none when
// they could not be had.
struct ObjectFacts {
    int32_t SerialHigh = 0, SerialLow = 0;
    int Code = -1;
    std::string Name;
    std::optional<std::vector<uint8_t>> Value;
};

// One listed item of a comparison, with what its test needs.
struct ItemInfo {
    const void* Task = nullptr;  // the task that holds the item
    std::string Name;            // UTF-8
    std::string ClassName;       // the class of a member; empty for a workspace item
    int Kind = 0;
    int ViewMode = VIEW_NONE;
    int Attributes = 0;
    int Access = 0;
    int Flags = 0;
    ItemInfo* Partner = nullptr;
    bool Same = false;
    std::string Difference1, Difference2;
    int Newer = 0;

    // Fetched from the task with the listing: the value (variables,
    // properties, system variables), or the definition text (UTF-16) and
    // its stamp; none when the task had none.
    std::optional<std::vector<uint8_t>> Value;
    std::optional<std::u16string> Definition;
    ItemStamp Stamp{};
    // The objects the value refers to, by reference.
    std::map<uint32_t, ObjectFacts> Objects;

    std::string FullName() const { return ClassName.empty() ? Name : ClassName + "." + Name; }
};

// The settings of one comparison.
struct ItemCompareSettings {
    double Tolerance = DEFAULT_TOLERANCE;
    int CompareKind = 3;  // 2 classes, 3 workspaces
    bool CaseSensitive = true;
    bool IgnoreExtraSpace = false;
};

bool ItemsMatch(const ItemInfo& a, const ItemInfo& b, int compareKind);

// Tests a matched pair and writes the verdict into s: 0, or 68 or 112
// with the message for an error box in `message` (the pair then counts as
// different).
int CompareItems(ItemInfo& s, const ItemInfo& d, bool exact, const ItemCompareSettings& settings,
                 std::string& message);

// The parts of the test, for the tests of this unit.
bool NumbersEqual(bool exact, double x, double y, double tolerance);
std::string DescribeArray(const std::vector<uint8_t>& record);
std::string DescribeAttributes(const ItemInfo& item);
bool AttributesMatch(const ItemInfo& s, const ItemInfo& d);
int CompareTimeStamps(const ItemStamp& source, const ItemStamp& destination);
// Records a (source) and b (destination); the description goes to s.
// Object references of one task are equal when they are the same
// reference.  With the `destination` of another task, two references are
// equal when both are 0, or when the facts of both objects (s.Objects and
// destination->Objects) agree in serial, code and name and the objects are
// external, or their values are equal; an object met while the values of
// two objects are compared counts as equal, and so do two objects whose
// values could not be had.
bool CompareArrays(ItemInfo& s, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool exact,
                   double tolerance, const ItemInfo* destination = nullptr);
// The distinct non-zero object references in a record, at any depth.
std::vector<uint32_t> ObjectReferences(const std::vector<uint8_t>& record);

}  // namespace kovawin
