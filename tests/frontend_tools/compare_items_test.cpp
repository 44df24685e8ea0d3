// The item comparison of workspace and class comparisons: records built
// here the way the link delivers them, compared pair by pair.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/tools/compare_items.h"

using namespace kovawin;

namespace {

using Bytes = std::vector<uint8_t>;

// Stores v at byte offset at, lowest byte first whatever the machine. The record must already
// reach at least four bytes past that offset.
void put32(Bytes& r, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) r[at + k] = uint8_t(v >> (8 * k));
}

// A record of the type with the shape and raw data bytes.
Bytes record(int type, std::vector<uint32_t> shape, const void* data, size_t bytes) {
    // The header is 12 fixed bytes followed by 4 bytes for each axis, so a scalar has 12 and a
    // matrix 20.
    size_t head = 12 + 4 * shape.size();
    // Data is padded with zeros to a multiple of 4. Five characters of a vector take 8 bytes after
    // a 16-byte header, 24 in all, and that padded size is the length stored at offset 4.
    Bytes r(head + ((bytes + 3) & ~size_t(3)), 0);
    put32(r, 4, uint32_t(r.size()));
    r[8] = uint8_t(type);
    // Holds the size of the shape in bytes, not the number of axes: 0 for a scalar, 4 for a
    // vector, 8 for a matrix.
    r[10] = uint8_t(4 * shape.size());
    for (size_t a = 0; a < shape.size(); ++a) put32(r, 12 + 4 * a, shape[a]);
    // An empty value may have no data pointer at all, and memcpy must not be given a null pointer
    // even for zero bytes.
    if (bytes) std::memcpy(r.data() + head, data, bytes);
    return r;
}
// The shape is passed separately and is not checked against the number of values, so the caller
// has to keep the two in step. An empty shape with one value makes a scalar.
Bytes ints(std::vector<int32_t> v, std::vector<uint32_t> shape) { return record(7, shape, v.data(), 4 * v.size()); }
Bytes floats(std::vector<double> v, std::vector<uint32_t> shape) { return record(9, shape, v.data(), 8 * v.size()); }
Bytes chars(const std::string& s, std::vector<uint32_t> shape) { return record(11, shape, s.data(), s.size()); }
// The first element is the highest bit of the word: 0xA0000000 with n of 3 is 1 0 1. There is a
// single data word, so n must not exceed 32.
Bytes bits(uint32_t word, uint32_t n) { return record(5, {n}, &word, 4); }
// A nested vector of the items.
Bytes nested(const std::vector<Bytes>& items) {
    // One axis, the item count, follows the 12 fixed bytes and is followed by a table with one
    // offset for each item. Two items give a header of 24 bytes.
    size_t head = 16 + 4 * items.size();
    Bytes r(head, 0);
    r[8] = 15;
    r[10] = 4;
    put32(r, 12, uint32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        // The offset counts from the start of this record, and the current size is where the item
        // is about to be appended, so it must be stored before the insert.
        put32(r, 16 + 4 * i, uint32_t(r.size()));
        r.insert(r.end(), items[i].begin(), items[i].end());
    }
    // The total length is known only after the last item has been added. An outer record that
    // takes this one as an item copies it whole, with its length and its own offsets unchanged.
    put32(r, 4, uint32_t(r.size()));
    return r;
}

ItemInfo variable(const char* name, Bytes value) {
    ItemInfo item;
    item.Name = name;
    item.Kind = ITEM_KIND_VARIABLE;
    item.Value = std::move(value);
    return item;
}

// One pair with the full outcome expected. The flag same and the first text are separate results:
// integer 1 and float 1.0 count as the same and still carry the note on type conversion.
struct ArrayCase {
    const char* what;
    Bytes a, b;
    bool exact;
    bool same;
    const char* difference1;
    const char* difference2;
};

TEST(CompareItems, ArraysByTypeRankShapeAndContents) {
    // The tolerance is bracketed from both sides: 1 and 1 + 5e-14 are equal, 1 and 1 + 1e-12 are
    // not, and an exact comparison refuses even the first. Inside a nested value, 7 against 7.0 is
    // equal and leaves no conversion note. The complex pair holds identical bytes but is not the
    // same, because it cannot be compared.
    const ArrayCase cases[] = {
        {"1 against 1.0", ints({1}, {}), floats({1.0}, {}), false, true, DIFF_TYPE_CONVERSION, ""},
        {"1 against 1.0, exact", ints({1}, {}), floats({1.0}, {}), true, false, DIFF_TYPE,
         "Source is integer scalar, Destination is float scalar"},
        {"within tolerance", floats({1.0}, {}), floats({1.0 + 5e-14}, {}), false, true, DIFF_NONE, ""},
        {"within tolerance, exact", floats({1.0}, {}), floats({1.0 + 5e-14}, {}), true, false, DIFF_SAME_SHAPE, ""},
        {"beyond tolerance", floats({1.0}, {}), floats({1.0 + 1e-12}, {}), false, false, DIFF_SAME_SHAPE, ""},
        {"vector against 1 by 5 matrix", chars("abcde", {5}), chars("abcde", {1, 5}), false, false, DIFF_RANK,
         "Source is length 5 character vector, Destination is 1 x 5 character matrix"},
        {"type and rank", chars("abc", {3}), ints({1, 2, 3}, {1, 3}), false, false, DIFF_TYPE_AND_RANK,
         "Source is length 3 character vector, Destination is 1 x 3 integer matrix"},
        {"shape", ints({1, 2, 3}, {3}), ints({1, 2}, {2}), false, false, DIFF_SHAPE,
         "Source is length 3 integer vector, Destination is length 2 integer vector"},
        {"booleans against integers", bits(0xA0000000u, 3), ints({1, 0, 1}, {3}), false, true, DIFF_TYPE_CONVERSION, ""},
        {"booleans differ in the last bit", bits(0xA0000000u, 3), bits(0x80000000u, 3), false, false, DIFF_SAME_SHAPE,
         ""},
        {"characters", chars("abc", {3}), chars("abd", {3}), false, false, DIFF_SAME_SHAPE, ""},
        {"nested equal", nested({chars("ab", {2}), ints({7}, {})}), nested({chars("ab", {2}), floats({7.0}, {})}),
         false, true, DIFF_NONE, ""},
        {"nested differ", nested({chars("ab", {2}), ints({7}, {})}), nested({chars("ab", {2}), ints({8}, {})}), false,
         false, DIFF_CONTENTS, ""},
        {"complex", record(13, {}, "0123456789abcdef", 16), record(13, {}, "0123456789abcdef", 16), false, false,
         DIFF_CANNOT_COMPARE, ""},
    };
    for (const ArrayCase& c : cases) {
        // The results are written into the source item, so each case works on new copies of its
        // records.
        ItemInfo s = variable("V", c.a);
        ItemInfo d = variable("V", c.b);
        std::string message;
        // A return of 0 means that the comparison was carried out, not that the items are equal;
        // it is expected for differing pairs as well.
        EXPECT_EQ(CompareItems(s, d, c.exact, {}, message), 0) << c.what;
        EXPECT_EQ(s.Same, c.same) << c.what;
        EXPECT_EQ(s.Difference1, c.difference1) << c.what;
        EXPECT_EQ(s.Difference2, c.difference2) << c.what;
    }
}

TEST(CompareItems, BrokenRecordIsNeverReadPastItsEnd) {
    Bytes shortened = ints({1, 2, 3}, {3});
    // Offset 12 is the length of the first axis. The record has 28 bytes with three integers,
    // while 1000 of them would need 4000 bytes of data.
    put32(shortened, 12, 1000);  // a shape that claims more than the record holds
    ItemInfo s = variable("V", shortened), d = variable("V", shortened);
    std::string message;
    CompareItems(s, d, false, {}, message);
    // Both items hold the same bytes, so this also shows that a malformed record is not declared
    // equal on the strength of a plain byte comparison.
    EXPECT_FALSE(s.Same);
    EXPECT_EQ(s.Difference1, DIFF_CANNOT_COMPARE);
}

TEST(CompareItems, CharacterMatricesCanBeViewedSideBySide) {
    ItemInfo s = variable("M", chars("abcd", {2, 2})), d = variable("M", chars("abce", {2, 2}));
    std::string message;
    CompareItems(s, d, false, {}, message);
    // The view mode is set on the source item along with the other results and tells which kind of
    // side-by-side view fits the pair.
    EXPECT_EQ(s.ViewMode, VIEW_CHARACTER_MATRICES);
    ItemInfo v = variable("V", chars("ab", {2})), w = variable("V", chars("ab", {2}));
    CompareItems(v, w, false, {}, message);
    EXPECT_EQ(v.ViewMode, VIEW_NONE);
}

TEST(CompareItems, DefinitionsLocksAttributesAndAge) {
    // Builds a function that varies in flags, text and the seconds of its time stamp. Lines of a
    // definition are separated by \r.
    auto function = [](int flags, const char16_t* text, uint16_t second) {
        ItemInfo item;
        item.Name = "F";
        item.Kind = ITEM_KIND_FUNCTION;
        item.Flags = flags;
        item.Definition = text;
        item.Stamp = {2026, 12, 2, 15, 10, 0, second, 0};
        return item;
    };
    std::string message;
    ItemInfo s = function(ITEM_LOCKED, u"Z←F R\rZ←R", 1), d = function(ITEM_LOCKED, u"Z←F R\rZ←R", 1);
    CompareItems(s, d, false, {}, message);
    EXPECT_TRUE(s.Same);
    EXPECT_EQ(s.Difference1, DIFF_NONE);
    // Two locked functions with equal text are the same, and the lock is reported in the second
    // text. Neither can be viewed, though both definitions are present here.
    EXPECT_EQ(s.Difference2, "Source and Destination are both locked");
    EXPECT_EQ(s.ViewMode, VIEW_NONE);

    // The texts differ in letter case alone, and the destination is stamped four seconds later
    // than the source.
    ItemInfo a = function(0, u"Z←F R\rZ←R+1", 1), b = function(0, u"z←f r\rz←r+1", 5);
    CompareItems(a, b, false, {}, message);
    EXPECT_FALSE(a.Same);
    EXPECT_EQ(a.Difference1, DIFF_CONTENTS);
    EXPECT_EQ(a.ViewMode, VIEW_DEFINITIONS);
    // 1 means that the destination is the newer item, the same sign as CompareTimeStamps gives for
    // a later second stamp.
    EXPECT_EQ(a.Newer, 1);
    ItemCompareSettings caseless;
    caseless.CaseSensitive = false;
    a.Difference1.clear();
    // The same pair again with case ignored: Z←F R and z←f r now agree, so the earlier difference
    // came from letter case and nothing else.
    CompareItems(a, b, false, caseless, message);
    EXPECT_TRUE(a.Same);

    ItemInfo p = function(0, u"M", 1), q = function(0, u"M", 1);
    // A class name makes the two items members. Their definitions are equal, so the attributes
    // alone decide that they are not the same.
    p.ClassName = q.ClassName = "C";
    q.Attributes = ATTRIBUTE_PRIVATE;
    CompareItems(p, q, false, {}, message);
    EXPECT_FALSE(p.Same);
    EXPECT_EQ(p.Difference1, DIFF_ATTRIBUTES);
    EXPECT_EQ(p.Difference2, "Source item is public, Destination item is private");

    ItemInfo missing = function(0, u"", 1);
    // An absent definition is not the same as an empty one: it makes the comparison fail with a
    // nonzero result and a message naming the item, and Same stays false.
    missing.Definition.reset();
    EXPECT_EQ(CompareItems(missing, b, false, {}, message), 112);
    EXPECT_EQ(message, "Could not open F");
    EXPECT_FALSE(missing.Same);
}

TEST(CompareItems, PropertiesSystemVariablesAndParents) {
    std::string message;
    ItemInfo s, d;
    s.Kind = d.Kind = ITEM_KIND_VARIABLE;
    s.Name = d.Name = "P";
    s.ClassName = d.ClassName = "C";
    // The source keeps its defaults, which read as a public read/write instance variable; the
    // destination changes scope and access, so both parts show up in the text.
    d.Attributes = ATTRIBUTE_CLASS_WIDE;
    d.Access = ACCESS_READ_ONLY;
    CompareItems(s, d, false, {}, message);
    EXPECT_FALSE(s.Same);
    EXPECT_EQ(s.Difference1, DIFF_PROPERTY_ATTRIBUTES);
    EXPECT_EQ(s.Difference2, "Source item is public read/write instance variable, Destination item is public "
                             "read-only class-wide variable");
    // Now only the destination has a value. The missing default of the source is reported ahead of
    // the attributes, which still differ.
    d.Value = ints({1}, {});
    CompareItems(s, d, false, {}, message);
    EXPECT_EQ(s.Difference1, DIFF_NO_SOURCE_DEFAULT);

    ItemInfo pw, pw2;
    pw.Kind = pw2.Kind = ITEM_KIND_SYSTEM_VARIABLE;
    pw.Value = ints({80}, {});
    pw2.Value = ints({120}, {});
    CompareItems(pw, pw2, false, {}, message);
    EXPECT_FALSE(pw.Same);
    EXPECT_EQ(pw.Difference2, "Source is 80; Destination is 120");
    // A system variable with a value on one side only counts as the same, unlike the property
    // above, where a value on one side was a difference.
    pw2.Value.reset();
    CompareItems(pw, pw2, false, {}, message);
    EXPECT_TRUE(pw.Same);

    ItemInfo a, b;
    // A parent item has no value to compare; its name is the class inherited from, so differing
    // names are the difference.
    a.Kind = b.Kind = ITEM_KIND_CLASS_PARENT;
    a.Name = "Base";
    b.Name = "Other";
    CompareItems(a, b, false, {}, message);
    EXPECT_FALSE(a.Same);
    EXPECT_EQ(a.Difference2, "Source inherits from Base; Destination inherits from Other");
}

TEST(CompareItems, MatchingByKindNameClassAndExternalFlag) {
    ItemInfo a, b;
    a.Kind = b.Kind = ITEM_KIND_FUNCTION;
    a.Name = b.Name = "M";
    a.ClassName = "A";
    b.ClassName = "B";
    // At level 2 the members of classes A and B match by kind and name; at level 3 the class name
    // has to agree as well.
    EXPECT_TRUE(ItemsMatch(a, b, 2));
    EXPECT_FALSE(ItemsMatch(a, b, 3));
    b.ClassName = "A";
    // The classes agree now, so the external flag on one side is the sole reason for the refusal.
    // The locked flag set next does not prevent a match.
    b.Flags = ITEM_EXTERNAL;
    EXPECT_FALSE(ItemsMatch(a, b, 3));
    b.Flags = ITEM_LOCKED;
    EXPECT_TRUE(ItemsMatch(a, b, 3));
    // The third field is left out when stamps are compared, so 3 against 5 still gives 0. In the
    // next line the fourth field decides, and -1 says that the first stamp is the later one.
    EXPECT_EQ(CompareTimeStamps({2026, 1, 3, 1, 0, 0, 0, 0}, {2026, 1, 5, 1, 0, 0, 0, 0}), 0);
    EXPECT_EQ(CompareTimeStamps({2026, 1, 0, 2, 0, 0, 0, 0}, {2026, 1, 0, 1, 0, 0, 0, 0}), -1);
}

}  // namespace

// Object references held by variables of two tasks: equal when both are
// null, or when the two objects agree in serial, code and name and are
// external or hold equal values; an object met inside those values counts
// as equal, and so do objects whose values could not be had.
TEST(CompareItems, ObjectsOfTwoTasksCompareByValue) {
    // Only the addresses of these two numbers matter: they make the items belong to different
    // tasks, where equal reference numbers need not mean the same object.
    const int sourceTask = 1, destinationTask = 2;
    // Each element is a 4-byte reference to an object, and 0 is the null reference.
    auto refs = [](std::vector<int32_t> v) { return record(14, {uint32_t(v.size())}, v.data(), 4 * v.size()); };
    // Describes an object as its task reported it. An empty optional means that the value could
    // not be had; the serial is 7 on both sides unless a case changes it.
    auto facts = [](int code, const char* name, std::optional<Bytes> value, int32_t serial = 7) {
        ObjectFacts f;
        f.SerialLow = serial;
        f.Code = code;
        f.Name = name;
        f.Value = std::move(value);
        return f;
    };
    // The two values differ in a single number, 2 against 3, one level down, so finding the
    // difference requires going into the nested value.
    const Bytes point = nested({ints({1, 2}, {2}), chars("p", {1})});
    const Bytes moved = nested({ints({1, 3}, {2}), chars("p", {1})});
    // Each side has its own map from reference to facts, since 3 in one task and 4 in the other
    // may stand for corresponding objects. A reference missing from the maps is an object nothing
    // is known about, and such a pair is not equal.
    struct Case {
        const char* what;
        Bytes a, b;
        std::map<uint32_t, ObjectFacts> objectsA, objectsB;
        const char* difference1;
    } cases[] = {
        {"both null", refs({0}), refs({0}), {}, {}, DIFF_NONE},
        {"one null", refs({0}), refs({4}), {}, {{4, facts(0, "Point", point)}}, DIFF_SAME_SHAPE},
        {"same class, equal values", refs({3}), refs({4}), {{3, facts(0, "Point", point)}},
         {{4, facts(0, "Point", point)}}, DIFF_NONE},
        {"same class, values differ", refs({3}), refs({4}), {{3, facts(0, "Point", point)}},
         {{4, facts(0, "Point", moved)}}, DIFF_CONTENTS},
        {"other class", refs({3}), refs({4}), {{3, facts(0, "Point", point)}}, {{4, facts(0, "Line", point)}}, DIFF_SAME_SHAPE},
        {"other serial", refs({3}), refs({4}), {{3, facts(0, "Point", point)}},
         {{4, facts(0, "Point", point, 8)}}, DIFF_SAME_SHAPE},
        {"external, same name", refs({3}), refs({4}), {{3, facts(2, "Obj", {})}}, {{4, facts(2, "Obj", {})}}, DIFF_NONE},
        {"both gone", refs({3}), refs({4}), {{3, facts(-1, "", {})}}, {{4, facts(-1, "", {})}}, DIFF_NONE},
        {"values not had", refs({3}), refs({4}), {{3, facts(0, "Point", {})}}, {{4, facts(0, "Point", {})}}, DIFF_NONE},
        {"nothing known", refs({3}), refs({4}), {}, {}, DIFF_SAME_SHAPE},
        {"an object inside counts as equal", refs({3}), refs({4}),
         {{3, facts(0, "Point", refs({9}))}, {9, facts(0, "Point", point)}},
         {{4, facts(0, "Point", refs({10}))}, {10, facts(0, "Point", moved)}}, DIFF_NONE},
    };
    for (Case& c : cases) {
        ItemInfo s = variable("R", c.a), d = variable("R", c.b);
        s.Task = &sourceTask;
        d.Task = &destinationTask;
        s.Objects = c.objectsA;
        d.Objects = c.objectsB;
        std::string message;
        EXPECT_EQ(CompareItems(s, d, false, {}, message), 0) << c.what;
        // In these cases DIFF_NONE goes together with Same and the other texts with a difference.
        // The conversion to std::string makes this a comparison of characters and not of pointers.
        EXPECT_EQ(s.Same, c.difference1 == std::string(DIFF_NONE)) << c.what;
        EXPECT_EQ(s.Difference1, c.difference1) << c.what;
    }

    // Of one task only the same reference is equal; the references a value
    // holds are listed once each, at any depth.
    ItemInfo s = variable("R", refs({3})), d = variable("R", refs({4}));
    std::string message;
    // Neither item has been given a task, so they count as belonging to one, where references 3
    // and 4 are two different objects.
    CompareItems(s, d, false, {}, message);
    EXPECT_FALSE(s.Same);
    // The null reference is left out, and 5, held both by the first item and by the one nested
    // deeper, is listed once.
    EXPECT_EQ(ObjectReferences(nested({refs({3, 0, 5}), nested({refs({5, 6})})})), (std::vector<uint32_t>{3, 5, 6}));
}
