// The array editor's structural edits of its own copy: rows and columns
// inserted, deleted and moved, the array grown for a pasted block,
// restructured to a new type and shape, and every change undone.
#include <gtest/gtest.h>

#include "common/apl_chars.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/tools/edit_array.h"

using namespace kovawin;

namespace {

using Shape = std::vector<uint32_t>;
using Values = std::vector<double>;

// A simple array of `type` with the shape and values given (Boolean,
// integer or float).
EditArray numbers(uint8_t type, Shape shape, Values values) {
    // An empty shape leaves n at 1, so a scalar still gets one element, and an axis of 0 gives
    // none.
    uint64_t n = 1;
    for (uint32_t axis : shape) n *= axis;
    // Booleans are packed 32 to a 4-byte word and rounded up to whole words: 40 of them need (40 +
    // 31) / 32 = 2 words, or 8 bytes. Floats take 8 bytes each and integers 4.
    uint64_t data = type == RECORD_BOOL ? 4 * ((n + 31) / 32) : type == RECORD_FLOAT ? 8 * n : 4 * n;
    // The record starts zero filled, so elements without an entry in values read as 0. Callers
    // rely on this when they pass an empty list.
    Record r(RECORD_SHAPE + 4 * shape.size() + data, 0);
    store_le32(r.data() + RECORD_TOTAL, uint32_t(r.size()));
    r[RECORD_TYPE] = type;
    // The rank field holds the length of the shape in bytes, not the number of axes: 8 for a
    // matrix, 0 for a scalar.
    store_le16(r.data() + RECORD_RANK_FIELD, uint16_t(4 * shape.size()));
    for (size_t k = 0; k < shape.size(); ++k) store_le32(r.data() + RECORD_SHAPE + 4 * k, shape[k]);
    std::optional<EditArray> a = EditArray::FromRecord(r.data(), r.size());
    EXPECT_TRUE(a);
    // SetNumericElement widens the array when a value does not fit its type. The type check that
    // follows therefore catches a test that passes, say, 2 for a Boolean array.
    for (uint64_t i = 0; i < values.size(); ++i) a->SetNumericElement(values[i], i);
    EXPECT_EQ(a->Type(), type);
    return *a;
}

EditArray ints(Shape shape, Values values) { return numbers(RECORD_INT, std::move(shape), std::move(values)); }

Values values_of(const EditArray& a) {
    Values v;
    for (uint64_t i = 0; i < a.Count(); ++i) v.push_back(a.NumberAt(i));
    return v;
}

// Starts from an integer array of zeroes, because the shape is easy to build that way, and lets
// MakeNested turn each cell into a record of its own before SetItem replaces them. With fewer
// items than cells, the remaining cells keep their nested zero.
EditArray nested(Shape shape, const std::vector<Record>& items) {
    EditArray a = ints(std::move(shape), {});
    EXPECT_EQ(a.MakeNested(), EDIT_DONE);
    for (size_t i = 0; i < items.size(); ++i) a.SetItem(i, items[i]);
    return a;
}

// A record that FromRecord refuses fails the expectation but still yields a default array, so the
// calling test runs on and reports its other checks.
EditArray from_record(const Record& r) {
    std::optional<EditArray> a = EditArray::FromRecord(r.data(), r.size());
    EXPECT_TRUE(a);
    return a ? *a : EditArray{};
}

// A reference scalar has the layout of an integer scalar, one 4-byte word of data, so changing the
// type byte is enough to make one.
Record reference(uint32_t handle) {
    Record r = IntegerScalarRecord(int32_t(handle));
    r[RECORD_TYPE] = RECORD_REF;
    return r;
}

// Gathers the elements one by one in storage order, whatever the shape, so a matrix would come out
// as its rows joined together.
std::string chars_of(const EditArray& a) {
    std::string s;
    for (uint64_t i = 0; i < a.Count(); ++i) s += char(a.CharacterAt(i));
    return s;
}

}  // namespace

// Each case builds an integer array, applies one edit and compares the shape as well as the
// values, since the same values in a different shape would also be a mistake.
TEST(EditArrayStructure, InsertAndDeleteRowsAndColumns) {
    struct Case {
        const char* what;
        Shape shape;
        Values before;
        bool insert, columns;
        // Positions count from 0, and an insertion goes in front of the row or column at that
        // position. A position equal to the extent appends: column 2 of a 2 by 2 array becomes the
        // new last column.
        int position, count;
        // Deleting columns from a vector leaves a vector, but inserting through rows or columns
        // can raise the rank. A scalar counts as 1 by 1 and becomes {2, 1} with a row added; a
        // 2-vector counts as one row and becomes {1, 3} with a column added.
        Shape after;
        Values result;
    } cases[] = {
        {"delete column 0 of a 3-vector", {3}, {1, 2, 3}, false, true, 0, 1, {1, 2}, {2, 3}},
        {"delete the middle row", {3, 2}, {1, 2, 3, 4, 5, 6}, false, false, 1, 1, {2, 2}, {1, 2, 5, 6}},
        {"delete two columns", {2, 3}, {1, 2, 3, 4, 5, 6}, false, true, 1, 2, {2, 1}, {1, 4}},
        {"delete nothing", {2}, {1, 2}, false, false, 0, 0, {2}, {1, 2}},
        {"delete the only row", {1, 2}, {1, 2}, false, false, 0, 1, {0, 2}, {}},
        {"insert 2 rows at 1", {2, 2}, {1, 2, 3, 4}, true, false, 1, 2, {4, 2}, {1, 2, 0, 0, 0, 0, 3, 4}},
        {"insert a column at the end", {2, 2}, {1, 2, 3, 4}, true, true, 2, 1, {2, 3}, {1, 2, 0, 3, 4, 0}},
        {"insert a row into a scalar", {}, {7}, true, false, 0, 1, {2, 1}, {0, 7}},
        {"insert a column before a vector", {2}, {5, 6}, true, true, 0, 1, {1, 3}, {0, 5, 6}},
    };
    for (const Case& c : cases) {
        EditArray a = ints(c.shape, c.before);
        // Insertion takes a position and count for rows, then a pair for columns, in one call. The
        // pair for the other direction is passed as 0, 0 so that nothing is inserted there.
        // Deletion takes one pair and a flag that selects columns.
        int code = c.insert ? a.InsertRowsOrColumns(c.columns ? 0 : c.position, c.columns ? 0 : c.count,
                                                    c.columns ? c.position : 0, c.columns ? c.count : 0)
                            : a.DeleteRowsOrColumns(c.position, c.count, c.columns);
        EXPECT_EQ(code, EDIT_DONE) << c.what;
        EXPECT_EQ(a.Shape(), c.after) << c.what;
        EXPECT_EQ(values_of(a), c.result) << c.what;
    }
}

TEST(EditArrayStructure, RowEditsByTypeAndRank) {
    // Booleans stay bits across a word boundary; floats keep their values.
    Values pattern;
    // The period of 3 does not divide the row length of 20, so the two rows differ: element 0 is 1
    // but element 20 is 0. Keeping the wrong row would show.
    for (uint64_t i = 0; i < 40; ++i) pattern.push_back(i % 3 == 0);
    EditArray bits = numbers(RECORD_BOOL, {2, 20}, pattern);
    // This copy must stay independent of the array edited next, because it supplies the expected
    // values.
    EditArray before = bits;
    // Row 1 covers elements 20 to 39, which lie partly in word 0 (up to element 31) and partly in
    // word 1. Moving them down to 0 to 19 has to shift bits across that boundary.
    ASSERT_EQ(bits.DeleteRowsOrColumns(0, 1, false), EDIT_DONE);
    ASSERT_EQ(bits.Type(), RECORD_BOOL);
    for (uint64_t i = 0; i < 20; ++i) EXPECT_EQ(bits.NumberAt(i), before.NumberAt(20 + i)) << i;
    EditArray floats = numbers(RECORD_FLOAT, {2}, {1.5, -2.25});
    ASSERT_EQ(floats.InsertRowsOrColumns(0, 0, 1, 1), EDIT_DONE);
    EXPECT_EQ(values_of(floats), (Values{1.5, 0, -2.25}));

    // New cells of a nested array are empty character vectors, of an
    // object-reference array null references.
    EditArray items = nested({2}, {CharVectorRecord("ab"), IntegerScalarRecord(3)});
    // The 2-vector counts as row 0, so the row inserted at 1 adds elements 2 and 3 and leaves the
    // old items at 0 and 1.
    ASSERT_EQ(items.InsertRowsOrColumns(1, 1, 0, 0), EDIT_DONE);
    ASSERT_EQ(items.Shape(), (Shape{2, 2}));
    EXPECT_EQ(items.ItemAt(1), IntegerScalarRecord(3));
    EXPECT_EQ(items.ItemAt(2), CharVectorRecord(""));
    EditArray handles;
    // An object-reference array is obtained by restructuring a nested array of reference scalars.
    // The result goes to a separate array, so the source can be a temporary.
    ASSERT_EQ(nested({2}, {reference(5), reference(6)}).Restructure(RESTRUCTURE_REFERENCE, {2}, FILL_TAKE, handles),
              EDIT_DONE);
    // Inserting in front of row 0 moves the two old handles from elements 0 and 1 to elements 2
    // and 3, so handle 6 is now found at 3.
    ASSERT_EQ(handles.InsertRowsOrColumns(0, 1, 0, 0), EDIT_DONE);
    EXPECT_EQ(handles.HandleAt(0), 0u);
    EXPECT_EQ(handles.HandleAt(3), 6u);

    // Refusals leave the array as it was.
    struct Refusal {
        const char* what;
        EditArray array;
        bool insert;
        int count;
        // Unsupported element types and negative counts give EDIT_NONCE, while numeric arrays
        // above rank 2 give EDIT_RANK. Reference arrays accept the insertion above but refuse
        // deletion.
        int code;
    } refusals[] = {
        {"delete from references", handles, false, 1, EDIT_NONCE},
        {"delete from characters", from_record(CharVectorRecord("abc")), false, 1, EDIT_NONCE},
        {"insert into characters", from_record(CharVectorRecord("abc")), true, 1, EDIT_NONCE},
        {"a negative count", ints({2}, {1, 2}), true, -1, EDIT_NONCE},
        {"rank 3", ints({2, 2, 2}, {}), true, 1, EDIT_RANK},
        {"rank 3 delete", ints({2, 2, 2}, {}), false, 1, EDIT_RANK},
    };
    for (Refusal& r : refusals) {
        // The whole record is kept rather than just the values, so a refused edit that altered the
        // type or shape would be noticed too.
        Record kept = r.array.ToRecord();
        int code =
            r.insert ? r.array.InsertRowsOrColumns(0, r.count, 0, 0) : r.array.DeleteRowsOrColumns(0, r.count, false);
        EXPECT_EQ(code, r.code) << r.what;
        EXPECT_EQ(r.array.ToRecord(), kept) << r.what;
    }
}

TEST(EditArrayStructure, RowAndColumnMoves) {
    struct Case {
        const char* what;
        Shape shape;
        bool columns;
        // The index of the first element of the plane being edited. In a {2, 2, 1} array the
        // second plane starts at element 2, and moving its row 1 to 0 turns 1 2 3 4 into 1 2 4 3
        // without touching the first plane.
        uint64_t planeStart;
        // The moved row or column ends up at index `to`, and those in between shift by one place;
        // it is not a swap. With four rows, moving 0 to 2 gives 2 3 1 4.
        uint32_t from, to;
        Values result;
    } cases[] = {
        {"row 3 above row 1", {4, 1}, false, 0, 2, 0, {3, 1, 2, 4}},
        {"row 1 below row 3", {4, 1}, false, 0, 0, 2, {2, 3, 1, 4}},
        {"column 1 to the end", {2, 3}, true, 0, 0, 2, {2, 3, 1, 5, 6, 4}},
        {"a vector's column", {4}, true, 0, 3, 0, {4, 1, 2, 3}},
        {"the second plane only", {2, 2, 1}, false, 2, 1, 0, {1, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        Values start;
        // This array is built only to learn the element count of the shape, so that the starting
        // values can be 1, 2, 3 and so on in storage order.
        EditArray probe = ints(c.shape, {});
        for (uint64_t i = 0; i < probe.Count(); ++i) start.push_back(double(i + 1));
        EditArray a = ints(c.shape, start);
        EXPECT_TRUE(c.columns ? a.MoveColumn(c.planeStart, c.from, c.to) : a.MoveRow(c.planeStart, c.from, c.to))
            << c.what;
        EXPECT_EQ(values_of(a), c.result) << c.what;
    }
    EditArray items = nested({3}, {CharVectorRecord("a"), IntegerScalarRecord(2), FloatScalarRecord(2.5)});
    ASSERT_TRUE(items.MoveColumn(0, 2, 0));
    EXPECT_EQ(items.ItemAt(0), FloatScalarRecord(2.5));
    EXPECT_EQ(items.ItemAt(1), CharVectorRecord("a"));
    EditArray scalar = ints({}, {1});
    // A scalar has no row to move, so even the move from 0 to 0 is refused. The false result also
    // covers a row outside the array and, below, a column moved onto itself.
    EXPECT_FALSE(scalar.MoveRow(0, 0, 0));
    EditArray vector = ints({3}, {1, 2, 3});
    EXPECT_FALSE(vector.MoveRow(0, 0, 1)) << "a vector has one row";
    EXPECT_FALSE(vector.MoveColumn(0, 1, 1));
}

TEST(EditArrayStructure, RestructureTakeAndReshape) {
    struct Case {
        const char* what;
        Shape shape;
        Values before;
        // Take and Reshape read the source differently. Take matches cells by their indexes on the
        // trailing axes, so a 2 by 3 array taken to 5 gives only row 0 and then zeroes: 1 2 3 0 0.
        // Reshape runs through all elements in storage order and starts again at the end: element
        // 8 of a 3 by 3 result reads element 8 mod 4 = 0 of a 4-vector. An empty source has
        // nothing to repeat and gives zeroes.
        RestructureFill fill;
        Shape to;
        Values result;
    } cases[] = {
        {"4 reshaped to 3 by 3", {4}, {1, 2, 3, 4}, FILL_RESHAPE, {3, 3}, {1, 2, 3, 4, 1, 2, 3, 4, 1}},
        {"2 by 3 taken to 5", {2, 3}, {1, 2, 3, 4, 5, 6}, FILL_TAKE, {5}, {1, 2, 3, 0, 0}},
        {"2 by 3 reshaped to 5", {2, 3}, {1, 2, 3, 4, 5, 6}, FILL_RESHAPE, {5}, {1, 2, 3, 4, 5}},
        {"3 taken to 2 by 4", {3}, {7, 8, 9}, FILL_TAKE, {2, 4}, {7, 8, 9, 0, 0, 0, 0, 0}},
        {"a scalar feeds element 0", {}, {5}, FILL_TAKE, {3}, {5, 0, 0}},
        {"a new scalar takes the first", {2, 2}, {6, 7, 8, 9}, FILL_TAKE, {}, {6}},
        {"from an empty array", {0}, {}, FILL_RESHAPE, {2}, {0, 0}},
        {"from an empty array to a scalar", {0, 3}, {}, FILL_TAKE, {}, {0}},
        {"all zeroes", {2}, {1, 2}, FILL_EMPTY, {3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EditArray result;
        ASSERT_EQ(ints(c.shape, c.before).Restructure(RESTRUCTURE_NUMERIC, c.to, c.fill, result), EDIT_DONE) << c.what;
        EXPECT_EQ(result.Shape(), c.to) << c.what;
        EXPECT_EQ(values_of(result), c.result) << c.what;
    }
    // All zeroes makes an integer array of a float one; Take keeps the
    // type, Booleans too.
    EditArray result;
    // The same result array is passed to both calls here, so each Restructure has to replace its
    // type, shape and data completely.
    ASSERT_EQ(numbers(RECORD_FLOAT, {2}, {1.5, 2}).Restructure(RESTRUCTURE_NUMERIC, {2}, FILL_EMPTY, result),
              EDIT_DONE);
    EXPECT_EQ(result.Type(), RECORD_INT);
    ASSERT_EQ(numbers(RECORD_BOOL, {2}, {1, 0}).Restructure(RESTRUCTURE_NUMERIC, {3}, FILL_TAKE, result), EDIT_DONE);
    EXPECT_EQ(result.Type(), RECORD_BOOL);
    EXPECT_EQ(values_of(result), (Values{1, 0, 0}));
}

TEST(EditArrayStructure, RestructureConvertsTypes) {
    // Five kinds of item in one array: a number, a one-element text, a numeric vector, a
    // one-element float vector and a reference. Each conversion below keeps the items that fit the
    // target and puts its empty value in place of the rest.
    EditArray items = nested({5}, {IntegerScalarRecord(4), CharVectorRecord("x"), ints({3}, {1, 2, 3}).ToRecord(),
                                   numbers(RECORD_FLOAT, {1}, {2.5}).ToRecord(), reference(9)});
    EditArray numeric, character, refs, boxed, fromChars;
    ASSERT_EQ(items.Restructure(RESTRUCTURE_NUMERIC, {5}, FILL_TAKE, numeric), EDIT_DONE);
    // The single fractional item makes the whole result a float array, although the 4 alone would
    // fit an integer one.
    EXPECT_EQ(numeric.Type(), RECORD_FLOAT);
    EXPECT_EQ(values_of(numeric), (Values{4, 0, 0, 2.5, 0})) << "a vector of three is no number, one of one is";
    // Only the one-element text survives as a character. The other items become blanks, and the
    // sixth cell is a blank because Take finds no source for it.
    ASSERT_EQ(items.Restructure(RESTRUCTURE_CHARACTER, {6}, FILL_TAKE, character), EDIT_DONE);
    EXPECT_EQ(chars_of(character), " x    ");
    ASSERT_EQ(items.Restructure(RESTRUCTURE_REFERENCE, {5}, FILL_TAKE, refs), EDIT_DONE);
    EXPECT_EQ(refs.HandleAt(4), 9u);
    EXPECT_EQ(refs.HandleAt(0), 0u);
    // Reshape wraps around, so element 2 reads source element 2 mod 2 = 0, and each character is
    // boxed as a character scalar, not as a vector.
    ASSERT_EQ(from_record(CharVectorRecord("ab")).Restructure(RESTRUCTURE_NESTED, {3}, FILL_RESHAPE, boxed), EDIT_DONE);
    EXPECT_EQ(boxed.ItemAt(2), CharScalarRecord('a'));
    ASSERT_EQ(from_record(CharVectorRecord("ab")).Restructure(RESTRUCTURE_NUMERIC, {2}, FILL_TAKE, fromChars),
              EDIT_DONE);
    EXPECT_EQ(values_of(fromChars), (Values{0, 0}));
    EditArray empties;
    // Reshape has no element to repeat here, so the nested cells get the empty text, the same
    // filler as rows inserted into a nested array.
    ASSERT_EQ(ints({0}, {}).Restructure(RESTRUCTURE_NESTED, {2}, FILL_RESHAPE, empties), EDIT_DONE);
    EXPECT_EQ(empties.ItemAt(1), CharVectorRecord(""));
    // Empty items are packed like others, and the record built from them must still pass the
    // reader's check, which returns a null pointer when it finds no fault.
    Record packed = empties.ToRecord();
    EXPECT_EQ(check_array_record(packed.data(), packed.size()), nullptr);
}

// Shapes whose element count or record does not fit a record are refused
// and change nothing.
TEST(EditArrayStructure, OverflowingShapesAreRefused) {
    EditArray a = ints({2}, {1, 2});
    // The result starts as a copy of the source so that its shape shows afterwards whether a
    // refused call wrote to it.
    EditArray result = a;
    // Each shape meets a different limit. 65536 by 65536 is 2^32 elements, which would wrap to 0
    // in 32 bits. 2147483647 integers need about 8.6 billion bytes, more than a 32-bit size can
    // hold. 600000000 integers need 2400000000 bytes, which fits an unsigned 32-bit size but not a
    // signed one.
    for (Shape shape : {Shape{2147483647, 2147483647}, Shape{65536, 65536}, Shape{2147483647}, Shape{600000000}})
        EXPECT_EQ(a.Restructure(RESTRUCTURE_NUMERIC, shape, FILL_TAKE, result), EDIT_NO_MEMORY) << shape[0];
    EXPECT_EQ(result.Shape(), (Shape{2}));
    // The limit applies to the product of the axes, not to a single axis: one axis of 0 leaves
    // nothing to store.
    EXPECT_EQ(a.Restructure(RESTRUCTURE_NUMERIC, {2147483647, 0}, FILL_TAKE, result), EDIT_DONE) << "no elements";
}

TEST(EditArrayStructure, DialogProposalsAndWarnings) {
    // The proposal keeps the trailing axes. A higher rank puts axes of 1 in front, and a lower
    // rank drops the leading ones.
    EXPECT_EQ(ProposedShape({4, 5}, 3), (Shape{1, 4, 5}));
    EXPECT_EQ(ProposedShape({4, 5}, 1), (Shape{5}));
    EXPECT_EQ(ProposedShape({}, 2), (Shape{1, 1}));
    // Indexes are matched from the last axis, which is the rule Take follows. In a 2 by 4 array
    // element 5 is row 1, column 1, and a vector can stand only for row 0, hence -1. In a 2 by 3
    // array element 4 is row 1, column 1, and in {2, 2, 3} that cell of plane 0 is 1 * 3 + 1 = 4.
    EXPECT_EQ(MapIndexToShape(5, {2, 4}, {3}), -1) << "row 1 has no counterpart";
    EXPECT_EQ(MapIndexToShape(2, {2, 4}, {3}), 2);
    EXPECT_EQ(MapIndexToShape(4, {2, 3}, {2, 2, 3}), 4) << "leading target axes read at 0";
    EXPECT_EQ(std::string(FillChoiceTexts(RESTRUCTURE_REFERENCE).second), "Current contents, then null objects (Take)");
    struct Case {
        uint8_t current;
        RestructureType to;
        const char* warning;
    } cases[] = {
        {RECORD_INT, RESTRUCTURE_CHARACTER,
         "Converting numeric array to character - all existing data will be replaced with blanks."},
        {RECORD_CHAR, RESTRUCTURE_NUMERIC,
         "Converting character array to numeric - all existing data will be replaced with zeroes."},
        {RECORD_REF, RESTRUCTURE_CHARACTER,
         "Converting object array to character - all existing data will be replaced with blanks."},
        {RECORD_NESTED, RESTRUCTURE_REFERENCE,
         "Converting nested array to object references - elements which are not scalar object references will be "
         "replaced with null objects."},
        {RECORD_NESTED, RESTRUCTURE_CHARACTER,
         "Converting nested array to character - elements which are not single characters will be replaced with "
         "blanks."},
        {RECORD_FLOAT, RESTRUCTURE_NESTED, nullptr},
        {RECORD_BOOL, RESTRUCTURE_NUMERIC, nullptr},
        {RECORD_CHAR, RESTRUCTURE_CHARACTER, nullptr},
    };
    for (const Case& c : cases) {
        // No warning is a null pointer, which must not be given to std::string, so both sides are
        // turned into a word first. Comparing strings also avoids comparing the two addresses.
        const char* w = RestructureWarning(c.current, c.to);
        EXPECT_EQ(w ? std::string(w) : std::string("none"), c.warning ? std::string(c.warning) : std::string("none"));
    }
}

TEST(EditArrayStructure, UndoPutsEachKindBack) {
    EditUndoList undo;
    EditArray a = ints({4, 1}, {1, 2, 3, 4});
    bool changed = false;
    // PushUndo has to run before the edit, because it saves what the edit is about to overwrite,
    // together with the index and the changed flag of that moment.
    ASSERT_TRUE(undo.PushUndo(UNDO_WHOLE_ARRAY, 2, a, changed));
    ASSERT_TRUE(a.MoveRow(0, 2, 0));
    changed = true;
    // Only the old value 1 of element 1 is saved here, not the whole array. The 2.5 stored next
    // also widens the array to float, which matters when this entry is undone.
    ASSERT_TRUE(undo.PushUndo(UNDO_NUMERIC_ELEMENT, 1, a, changed));
    a.SetNumericElement(2.5, 1);
    ASSERT_TRUE(undo.PushUndo(UNDO_WHOLE_ARRAY, 0, a, changed));
    ASSERT_EQ(a.InsertRowsOrColumns(0, 0, 1, 1), EDIT_DONE);
    ASSERT_TRUE(undo.PushUndo(UNDO_WHOLE_ARRAY, 0, a, changed));
    ASSERT_EQ(a.MakeNested(), EDIT_DONE);
    ASSERT_TRUE(undo.PushUndo(UNDO_NESTED_ELEMENT, 0, a, changed));
    a.SetItem(0, CharVectorRecord("x"));

    struct Step {
        Shape shape;
        uint8_t type;
        Values values;
        uint64_t index;
    } steps[] = {
        {{4, 2}, RECORD_NESTED, {}, 0},
        {{4, 2}, RECORD_FLOAT, {3, 0, 2.5, 0, 2, 0, 4, 0}, 0},
        {{4, 1}, RECORD_FLOAT, {3, 2.5, 2, 4}, 0},
        {{4, 1}, RECORD_FLOAT, {3, 1, 2, 4}, 1},
        {{4, 1}, RECORD_INT, {1, 2, 3, 4}, 2},
    };
    // Entries come back last in, first out. Undoing the single number gives 3 1 2 4 but leaves the
    // type float, since only the value was saved; the whole-array entry below it then restores the
    // integer type and the order 1 2 3 4.
    for (const Step& s : steps) {
        // 99 is no index used by the steps, so an Undo that failed to report its index would be
        // caught.
        uint64_t index = 99;
        ASSERT_EQ(undo.Undo(a, index, changed), UndoResult::Undone);
        EXPECT_EQ(a.Shape(), s.shape);
        EXPECT_EQ(a.Type(), s.type);
        if (s.type == RECORD_NESTED)
            EXPECT_EQ(a.ItemAt(0), FloatScalarRecord(3));
        else
            EXPECT_EQ(values_of(a), s.values);
        EXPECT_EQ(index, s.index);
    }
    EXPECT_FALSE(changed) << "the first change's flag comes back";
    uint64_t index = 0;
    EXPECT_EQ(undo.Undo(a, index, changed), UndoResult::Nothing);

    // A record that does not match the array's form is refused and kept.
    ASSERT_TRUE(undo.PushUndo(UNDO_NUMERIC_ELEMENT, 0, a, changed));
    // Nesting without saving first leaves a numeric entry on the list that no longer fits the
    // array. Undo must then refuse it and keep it.
    ASSERT_EQ(a.MakeNested(), EDIT_DONE);
    EXPECT_EQ(undo.Undo(a, index, changed), UndoResult::ExpectingNumeric);
    EXPECT_EQ(undo.Size(), 1u);
    EditArray simple = ints({1}, {1});
    // The list does not belong to one array: the entry is saved from the nested array and then
    // applied to a simple one, which gives the opposite mismatch.
    ASSERT_TRUE(undo.PushUndo(UNDO_NESTED_ELEMENT, 0, a, changed));
    EXPECT_EQ(undo.Undo(simple, index, changed), UndoResult::ExpectingNested);
}
