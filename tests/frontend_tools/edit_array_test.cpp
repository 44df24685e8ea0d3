// The array editor's own copy of its array: widening, nesting, compaction,
// cell texts and the mapping of cells and planes to elements.
#include "frontend/tools/edit_array.h"

#include <gtest/gtest.h>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"

using namespace kovawin;

namespace {

// A record of `type` with the shape and 4-byte data words given.
Record words_record(uint8_t type, std::vector<uint32_t> shape, std::vector<uint32_t> words) {
    // The caller supplies raw data words, so it must give the count that the type needs: one per
    // integer or reference, two per float, one for each 32 Booleans or part of them.
    Record r(RECORD_HEADER_BYTES + 4 * (shape.size() + words.size()), 0);
    store_le32(r.data() + RECORD_TOTAL, uint32_t(r.size()));
    r[RECORD_TYPE] = type;
    store_le16(r.data() + RECORD_RANK_FIELD, uint16_t(4 * shape.size()));
    uint8_t* p = r.data() + RECORD_SHAPE;
    // The pointer moves on with every word and carries over into the next loop, so the data words
    // follow the last axis directly. Without axes the data starts at RECORD_SHAPE itself.
    for (uint32_t w : shape) store_le32(p, w), p += 4;
    for (uint32_t w : words) store_le32(p, w), p += 4;
    return r;
}

// On a refused record the expectation fails, and a default array is returned so that the test can
// go on.
EditArray array_of(const Record& r) {
    std::optional<EditArray> a = EditArray::FromRecord(r.data(), r.size());
    EXPECT_TRUE(a.has_value());
    return a ? *a : EditArray{};
}

// A nested vector of the element records given.
EditArray nested_of(const std::vector<Record>& items) {
    // The integer zeroes only provide the shape; MakeNested makes a record of each and SetItem
    // overwrites them all. An empty list gives a nested vector of length 0.
    EditArray a = array_of(words_record(RECORD_INT, {uint32_t(items.size())}, std::vector<uint32_t>(items.size(), 0)));
    EXPECT_EQ(a.MakeNested(), EDIT_DONE);
    for (size_t i = 0; i < items.size(); ++i) a.SetItem(i, items[i]);
    return a;
}

// Cell texts hold one byte per character in the APL character set. A high minus takes several
// bytes in UTF-8, so literals must be converted before they are stored or compared.
std::string apl(const char* utf8) {
    std::vector<uint8_t> codes = utf8_to_apl(utf8);
    return std::string(codes.begin(), codes.end());
}

}  // namespace

TEST(EditArray, BooleanElementsAreBitsUntilANumberWidensThem) {
    // Element i is bit 31 - i mod 32 of word i / 32, counted from the top. The value 0x80000001
    // therefore sets elements 0 and 31, the two ends of word 0.
    EditArray a = array_of(words_record(RECORD_BOOL, {40}, {0x80000001, 0}));
    ASSERT_EQ(a.SetNumericElement(1, 35), EDIT_DONE);
    EXPECT_EQ(a.Type(), RECORD_BOOL);
    EXPECT_EQ(load_le32(a.Data().data() + 4), uint32_t(1) << 28) << "element 35 is bit 28 of word 1";
    // A 2 does not fit in a bit, so all 40 elements are rewritten as integers. The loop below
    // checks that the old bits at 0 and 31 come through as 1 and the others as 0.
    ASSERT_EQ(a.SetNumericElement(2, 35), EDIT_DONE);
    ASSERT_EQ(a.Type(), RECORD_INT);
    for (uint64_t i = 0; i < 40; ++i) EXPECT_EQ(a.NumberAt(i), i == 35 ? 2 : i == 0 || i == 31 ? 1 : 0) << i;
}

TEST(EditArray, TypedNumbersWidenAsFarAsTheyNeed) {
    struct Case {
        uint8_t type;
        const char* typed;
        // The type widens only as far as the value requires and does not narrow again: 1 typed
        // into a float array leaves it float. 1E3 is a whole number and stays an integer, while
        // 3000000000 exceeds the largest 32-bit integer, 2147483647, and needs a float.
        uint8_t after;
        double value;
    } cases[] = {
        {RECORD_BOOL, "3", RECORD_INT, 3},      {RECORD_BOOL, "0.5", RECORD_FLOAT, 0.5},
        {RECORD_INT, "2.5", RECORD_FLOAT, 2.5}, {RECORD_FLOAT, "1", RECORD_FLOAT, 1},
        {RECORD_INT, "¯5", RECORD_INT, -5},     {RECORD_INT, "-7", RECORD_INT, -7},
        {RECORD_INT, "1E3", RECORD_INT, 1000},  {RECORD_INT, "3000000000", RECORD_FLOAT, 3e9},
    };
    for (const Case& c : cases) {
        // Two float elements take four data words, while two integers need only two; for Booleans
        // the second word is spare.
        EditArray a = array_of(words_record(
            c.type, {2}, c.type == RECORD_FLOAT ? std::vector<uint32_t>{0, 0, 0, 0} : std::vector<uint32_t>{0, 0}));
        EXPECT_EQ(a.StoreCellText(1, apl(c.typed)), CellStore::Stored) << c.typed;
        EXPECT_EQ(a.Type(), c.after) << c.typed;
        EXPECT_EQ(a.NumberAt(1), c.value) << c.typed;
        EXPECT_EQ(a.NumberAt(0), 0) << c.typed;
    }
}

TEST(EditArray, TextsThatAreNoNumbers) {
    // The 49 digits are one more than the parser accepts. The words inf and nan and the form 0x10
    // are included because the C library's number conversion would take them, but a cell must not.
    for (std::string text : {std::string(49, '7'), std::string(""), std::string("12a"), std::string("inf"),
                             std::string("nan"), std::string("0x10"), std::string("1 2")}) {
        EXPECT_FALSE(ParseCellNumber(apl(text.c_str()))) << text;
        // The 9 stands in the cell beforehand, so a rejected text that still wrote something would
        // show.
        EditArray numbers = array_of(words_record(RECORD_INT, {1}, {9}));
        EXPECT_EQ(numbers.StoreCellText(0, apl(text.c_str())), CellStore::NotANumber) << text;
        EXPECT_EQ(numbers.NumberAt(0), 9) << text;
    }
    EXPECT_TRUE(ParseCellNumber(apl(std::string(48, '7').c_str()))) << "48 digits are a number";
    // In a nested array any text is a character vector, 49 digits too.
    EditArray nested = nested_of({IntegerScalarRecord(1)});
    EXPECT_EQ(nested.StoreCellText(0, std::string(49, '7')), CellStore::Stored);
    EXPECT_EQ(RecordTypeWord(nested.ItemAt(0)), CHAR_VECTOR_WORD);
}

TEST(EditArray, NestedCellsKeepTheirKind) {
    struct Case {
        Record before;
        const char* typed;
        // The type word joins the type with the rank field in its upper half. A scalar's rank
        // field is 0, so its word equals the bare type, and a one-character scalar can be told
        // from a one-character vector.
        uint32_t type_word;
    } cases[] = {
        {CharScalarRecord(apl("x")[0]), "a", RECORD_CHAR},      {IntegerScalarRecord(4), "a", CHAR_VECTOR_WORD},
        {CharVectorRecord(apl("long text")), "42", RECORD_INT}, {IntegerScalarRecord(4), "2.5", RECORD_FLOAT},
        {IntegerScalarRecord(4), "ab", CHAR_VECTOR_WORD},
    };
    // What is typed decides the new item, with one exception taken from the old one: a single
    // character typed over a character scalar stays a scalar, while over a number it becomes a
    // vector. A text that reads as a number replaces even a long text with a numeric scalar.
    for (const Case& c : cases) {
        EditArray a = nested_of({c.before, IntegerScalarRecord(0)});
        ASSERT_EQ(a.StoreCellText(0, apl(c.typed)), CellStore::Stored) << c.typed;
        EXPECT_EQ(RecordTypeWord(a.ItemAt(0)), c.type_word) << c.typed;
        EXPECT_EQ(a.CellText(0), apl(c.typed)) << c.typed;
    }
    EditArray chars = array_of(CharVectorRecord(apl("abc")));
    // A simple character array takes no typed cell text, not even one character. The caller is
    // told to use the element editor, in agreement with CellEditable.
    EXPECT_EQ(chars.StoreCellText(0, apl("1")), CellStore::NeedsElementEdit);
    EXPECT_FALSE(chars.CellEditable(0));
}

TEST(EditArray, CompactionFindsOneScalarKind) {
    struct Case {
        const char* what;
        std::vector<Record> items;
        uint8_t type;
    } cases[] = {
        {"1 2.5 0", {IntegerScalarRecord(1), FloatScalarRecord(2.5), IntegerScalarRecord(0)}, RECORD_FLOAT},
        {"1 and a Boolean 1", {IntegerScalarRecord(1), BooleanScalarRecord(true)}, RECORD_INT},
        {"Booleans", {BooleanScalarRecord(true), BooleanScalarRecord(false)}, RECORD_INT},
        {"A B", {CharScalarRecord(65), CharScalarRecord(66)}, RECORD_CHAR},
        {"a reference", {words_record(RECORD_REF, {}, {3})}, RECORD_NESTED},
        {"a number and a character", {IntegerScalarRecord(1), CharScalarRecord(65)}, RECORD_NESTED},
        {"a vector inside", {IntegerScalarRecord(1), CharVectorRecord("ab")}, RECORD_NESTED},
    };
    for (const Case& c : cases) {
        EditArray a = nested_of(c.items);
        // Compaction succeeds only if every item is a scalar of one kind. Integers, Booleans and
        // floats count as one numeric kind, and one float makes the result float; Booleans alone
        // become integers. References, mixed kinds and any inner vector leave the array nested.
        a.Compact();
        EXPECT_EQ(a.Type(), c.type) << c.what;
    }
    // The type alone does not prove that the values were carried over, so one float and one former
    // Boolean are read back as well.
    EditArray floats = nested_of(cases[0].items);
    floats.Compact();
    EXPECT_EQ(floats.NumberAt(1), 2.5);
    EditArray booleans = nested_of(cases[2].items);
    booleans.Compact();
    EXPECT_EQ(booleans.NumberAt(0), 1);
    // An array without items gives no hint of a kind; it becomes an integer array and keeps its
    // length of 0.
    EditArray empty = nested_of({});
    empty.Compact();
    EXPECT_EQ(empty.Type(), RECORD_INT);
    EXPECT_EQ(empty.Shape(), std::vector<uint32_t>{0});
}

// A nested record built by the model goes back through the reader whole.
TEST(EditArray, RecordsRoundTrip) {
    // The items differ in size and rank, so a wrong offset or length in the packed record would
    // spoil at least one of them on the way back.
    EditArray a =
        nested_of({CharVectorRecord("abcde"), FloatScalarRecord(-1.5), words_record(RECORD_INT, {2, 2}, {1, 2, 3, 4})});
    Record r = a.ToRecord();
    EXPECT_EQ(check_array_record(r.data(), r.size()), nullptr);
    EditArray back = array_of(r);
    ASSERT_EQ(back.Type(), RECORD_NESTED);
    for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(back.ItemAt(i), a.ItemAt(i)) << i;
    // With 33 elements the last one is alone in word 1, at its top bit. Nesting must read it from
    // there and box it as an integer scalar, as there is no Boolean item in the result.
    EditArray bits = array_of(words_record(RECORD_BOOL, {33}, {0xFFFFFFFF, 0x80000000}));
    ASSERT_EQ(bits.MakeNested(), EDIT_DONE);
    EXPECT_EQ(RecordTypeWord(bits.ItemAt(32)), uint32_t(RECORD_INT));
    EXPECT_EQ(bits.CellText(32), apl("1")) << "element 32 from the top bit of word 1";
}

TEST(EditArray, ElementEditorResults) {
    EditArray ints = array_of(words_record(RECORD_INT, {2, 2}, {1, 2, 3, 7}));
    // A scalar number is stored in place and widens the array if needed. A vector cannot be a
    // simple element, so the next replacement nests the whole array, and the 2.5 stored here must
    // still be readable as text afterwards.
    ASSERT_EQ(ints.ReplaceElement(3, FloatScalarRecord(2.5)), EDIT_DONE);
    EXPECT_EQ(ints.Type(), RECORD_FLOAT);
    EXPECT_EQ(ints.NumberAt(3), 2.5);
    ASSERT_EQ(ints.ReplaceElement(0, CharVectorRecord("ab")), EDIT_DONE);
    EXPECT_EQ(ints.Type(), RECORD_NESTED);
    EXPECT_EQ(ints.CellText(3), apl("2.5"));
    EditArray refs = array_of(words_record(RECORD_REF, {1}, {4}));
    // A reference array is not widened or nested to hold a number, so the replacement is refused.
    EXPECT_EQ(refs.ReplaceElement(0, IntegerScalarRecord(1)), EDIT_DOMAIN);
}

TEST(EditArray, CellsAndPlanesMapToElements) {
    struct Case {
        std::vector<uint32_t> shape;
        int row, column;
        // The planes hold one index from 0 for each axis before the last two. For {2, 3, 4, 5}
        // with planes 1 and 0, row 1 and column 2, the element is ((1 * 3 + 0) * 4 + 1) * 5 + 2 =
        // 67.
        std::vector<int> planes;
        uint64_t element;
        const char* index;
    } cases[] = {
        {{}, 0, 0, {}, 0, ""},
        {{6}, 0, 4, {}, 4, "[5]"},
        {{4, 5}, 1, 2, {}, 7, "[2;3]"},
        {{2, 3, 4, 5}, 1, 2, {1, 0}, 67, "[2;1;2;3]"},
        {{2, 3, 4}, 0, 0, {1}, 12, "[2;1;1]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellToElementIndex(c.shape, c.row, c.column, c.planes), c.element) << c.index;
        // The text is worked out back from the element number, so each case also checks that the
        // two mappings agree. The last argument is the index origin added to every axis: with 1,
        // element 4 of a vector reads [5].
        EXPECT_EQ(ElementIndexText(c.shape, c.element, 1), c.index);
    }
    EXPECT_EQ(ElementIndexText({2, 3}, 0, 0), "[0;0]");
}

TEST(EditArray, PlaneTabLabels) {
    EXPECT_EQ(PlaneTabLabel(3, {0}, 0, 0, 1), "[1;;]");
    EXPECT_EQ(PlaneTabLabel(3, {0}, 0, 1, 1), "[2;;]");
    EXPECT_EQ(PlaneTabLabel(3, {0}, 0, 0, 0), "[0;;]");
    // The third argument picks the plane axis that the row of tabs belongs to, and the tab's own
    // number replaces the current plane there. Axes before it show the current plane, so planes 1,
    // 2, 0 with tab 3 on axis 2 give [2;3;4;;] in origin 1.
    EXPECT_EQ(PlaneTabLabel(4, {0, 0}, 1, 1, 1), "[1;2;;]");
    EXPECT_EQ(PlaneTabLabel(5, {1, 2, 0}, 2, 3, 1), "[2;3;4;;]");
}

TEST(EditArray, ElementKinds) {
    // Kind, rank and size are all read from the item's record. A simple array is named by its
    // type, but a nested one gets only its shape, and a length of 0 is worded as empty rather than
    // as a number.
    EXPECT_EQ(ElementKindText(IntegerScalarRecord(1)), "Numeric Scalar");
    EXPECT_EQ(ElementKindText(CharScalarRecord(65)), "Character Scalar");
    EXPECT_EQ(ElementKindText(CharVectorRecord("abcde")), "Character Vector, length = 5");
    EXPECT_EQ(ElementKindText(CharVectorRecord("")), "Character Empty Vector");
    EXPECT_EQ(ElementKindText(words_record(RECORD_INT, {2, 3}, {0, 0, 0, 0, 0, 0})), "Numeric Matrix, 2 x 3");
    EXPECT_EQ(ElementKindText(words_record(RECORD_REF, {}, {1})), "Object ref, Scalar");
    EXPECT_EQ(ElementKindText(nested_of({IntegerScalarRecord(1)}).ToRecord()), "Vector, length = 1");
}

// Growing keeps every value at its row and column and fills the new cells
// with the type's empty value; a scalar or vector becomes a matrix.
TEST(EditArray, GrowToShapeKeepsValuesInPlace) {
    EditArray scalar = array_of(words_record(RECORD_INT, {}, {7}));
    // The old value of a scalar goes to row 0, column 0, as if it had been a 1 by 1 matrix.
    ASSERT_EQ(scalar.grow_to_shape(2, 3), EDIT_DONE);
    EXPECT_EQ(scalar.Shape(), (std::vector<uint32_t>{2, 3}));
    for (uint64_t i = 0; i < 6; ++i) EXPECT_EQ(scalar.NumberAt(i), i == 0 ? 7 : 0) << i;

    EditArray bits = array_of(words_record(RECORD_BOOL, {2, 2}, {0x90000000}));  // 1 0 / 0 1
    // Wider rows change the element numbers: the 1 at row 1, column 1 was element 1 * 2 + 1 = 3
    // and becomes 1 * 3 + 1 = 4. Copying the bits straight across would put it in the wrong cell.
    ASSERT_EQ(bits.grow_to_shape(3, 3), EDIT_DONE);
    ASSERT_EQ(bits.Type(), RECORD_BOOL);
    std::vector<double> expected{1, 0, 0, 0, 1, 0, 0, 0, 0};
    for (uint64_t i = 0; i < 9; ++i) EXPECT_EQ(bits.NumberAt(i), expected[i]) << i;

    EditArray text = array_of(CharVectorRecord("ab"));
    ASSERT_EQ(text.grow_to_shape(2, 3), EDIT_DONE);
    EXPECT_EQ(std::string(text.Data().begin(), text.Data().begin() + 6), "ab    ");

    EditArray nested = nested_of({IntegerScalarRecord(4), CharVectorRecord("xy")});
    ASSERT_EQ(nested.grow_to_shape(2, 2), EDIT_DONE);
    EXPECT_EQ(nested.ItemAt(1), CharVectorRecord("xy"));
    EXPECT_EQ(nested.ItemAt(2), CharVectorRecord("")) << "a new cell of a nested array is an empty text";

    EditArray same = array_of(words_record(RECORD_INT, {3}, {1, 2, 3}));
    // The request is a minimum, not an exact size: a 3-vector already covers 1 by 2, so it is
    // neither cut nor turned into a matrix.
    ASSERT_EQ(same.grow_to_shape(1, 2), EDIT_DONE);
    EXPECT_EQ(same.Rank(), 1u) << "an array that already reaches that far stays as it is";

    EditArray cube = array_of(words_record(RECORD_INT, {1, 1, 1}, {5}));
    EXPECT_EQ(cube.grow_to_shape(2, 2), EDIT_DOMAIN);
    EditArray huge = array_of(words_record(RECORD_FLOAT, {}, {0, 0}));
    // The product is 10000000000 elements of 8 bytes, far beyond a 32-bit record size. The request
    // is refused before the shape changes, so the array is still a scalar.
    EXPECT_EQ(huge.grow_to_shape(100000, 100000), EDIT_LIMIT);
    EXPECT_EQ(huge.Rank(), 0u);
}

// Pasting grows a matrix to take the block, widens numbers, nests texts,
// cuts at the plane of a higher rank and refuses what cannot go in.
TEST(EditArray, PasteArrayIntoTheGrid) {
    EditArray m = array_of(words_record(RECORD_INT, {2, 2}, {1, 2, 3, 4}));
    EditArray block = array_of(words_record(RECORD_INT, {3, 3}, {5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // The block starts at row 1, column 1 and is 3 by 3, so the grid has to reach 1 + 3 = 4 in
    // both directions. The old 4 is overwritten by the 5, and cells outside both blocks become 0.
    ASSERT_EQ(m.PasteArray(block, 1, 1, {}), PasteOutcome::Pasted);
    ASSERT_EQ(m.Shape(), (std::vector<uint32_t>{4, 4}));
    std::vector<double> grown{1, 2, 0, 0, 3, 5, 6, 7, 0, 8, 9, 10, 0, 11, 12, 13};
    for (uint64_t i = 0; i < 16; ++i) EXPECT_EQ(m.NumberAt(i), grown[i]) << i;

    Record half = FloatScalarRecord(2.5);
    ASSERT_EQ(m.PasteArray(array_of(half), 0, 0, {}), PasteOutcome::Pasted);
    EXPECT_EQ(m.Type(), RECORD_FLOAT);
    EXPECT_EQ(m.NumberAt(0), 2.5);

    EditArray numbers = array_of(words_record(RECORD_INT, {2, 2}, {1, 2, 3, 4}));
    Record lines = CharVectorRecord("abcdef");
    // The vector's record is turned into a 2 by 3 matrix by hand. The inserted word is the row
    // count 2 in little-endian order; it pushes the old length 6 to the second axis, where 3
    // replaces it, and the total must then include the four added bytes.
    store_le16(lines.data() + RECORD_RANK_FIELD, 8);
    lines.insert(lines.begin() + RECORD_SHAPE, {2, 0, 0, 0});
    store_le32(lines.data() + RECORD_SHAPE + 4, 3);
    store_le32(lines.data() + RECORD_TOTAL, uint32_t(lines.size()));
    // Each row of a character matrix is pasted as one text into one cell, so two rows fill two
    // cells of column 1, elements 1 and 3. Holding texts makes the numeric array nested.
    ASSERT_EQ(numbers.PasteArray(array_of(lines), 0, 1, {}), PasteOutcome::Pasted);
    ASSERT_EQ(numbers.Type(), RECORD_NESTED);
    EXPECT_EQ(numbers.ItemAt(1), CharVectorRecord("abc"));
    EXPECT_EQ(numbers.ItemAt(3), CharVectorRecord("def"));
    EXPECT_EQ(numbers.ItemAt(0), IntegerScalarRecord(1));

    EditArray cube = array_of(words_record(RECORD_INT, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Above rank 2 the array does not grow. Row 1 of plane 1 starts at element 4 + 2 = 6 and has
    // two cells, so two of the three 9s are stored and the rest is dropped.
    EXPECT_EQ(cube.PasteArray(array_of(words_record(RECORD_INT, {3}, {9, 9, 9})), 1, 0, {1}), PasteOutcome::Cut);
    std::vector<double> cut{1, 2, 3, 4, 5, 6, 9, 9};
    for (uint64_t i = 0; i < 8; ++i) EXPECT_EQ(cube.NumberAt(i), cut[i]) << i;
    // A block above rank 2 has no single row and column layout to paste.
    EXPECT_EQ(m.PasteArray(cube, 0, 0, {}), PasteOutcome::RankTooHigh);

    Record handles = words_record(RECORD_REF, {1}, {3});
    // The refusals depend on both sides: references into numbers, texts into references and
    // numbers into characters each have their own outcome, so the caller can tell them apart.
    EXPECT_EQ(m.PasteArray(array_of(handles), 0, 0, {}), PasteOutcome::WrongType);
    EditArray objects = array_of(handles);
    EXPECT_EQ(objects.PasteArray(array_of(lines), 0, 0, {}), PasteOutcome::NotNested);
    EditArray text = array_of(CharVectorRecord("ab"));
    EXPECT_EQ(text.PasteArray(array_of(words_record(RECORD_INT, {2}, {1, 2})), 0, 0, {}), PasteOutcome::NotStored);
    EXPECT_EQ(text.ToRecord(), CharVectorRecord("ab")) << "a refused paste changes nothing";
}

// Copy gives a float matrix of the selected cells of a numeric array and
// the element records of a nested one; nothing for texts and objects.
TEST(EditArray, ClipboardBlockOfTheSelection) {
    EditArray bits = array_of(words_record(RECORD_BOOL, {2, 3}, {0x54000000}));  // 0 1 0 / 1 0 1
    // The arguments are left column, top row, right column and bottom row, with both ends
    // included. Columns 1 to 2 of rows 0 to 1 read 1 0 and 0 1.
    std::optional<Record> block = bits.ClipboardBlock(1, 0, 2, 1, {});
    ASSERT_TRUE(block);
    // The 20 bytes are the header with two axes, followed by four floats of 8 bytes, even though
    // the source was Boolean.
    ASSERT_EQ(block->size(), 20u + 8 * 4);
    EXPECT_EQ(load_le32(block->data() + RECORD_TOTAL), 52u);
    // This load covers the type byte and the rank field together, and the 8 in the upper half is
    // two axes of 4 bytes.
    EXPECT_EQ(load_le32(block->data() + RECORD_TYPE), 0x80009u) << "a float matrix";
    EXPECT_EQ(load_le32(block->data() + RECORD_SHAPE), 2u);
    EXPECT_EQ(load_le32(block->data() + RECORD_SHAPE + 4), 2u);
    EditArray copied = array_of(*block);
    std::vector<double> expected{1, 0, 0, 1};
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(copied.NumberAt(i), expected[i]) << i;

    // One selected cell of a vector still gives a 1 by 1 matrix, so the reader of the block can
    // count on rank 2.
    std::optional<Record> one = array_of(words_record(RECORD_INT, {3}, {4, 5, 6})).ClipboardBlock(2, 0, 2, 0, {});
    ASSERT_TRUE(one);
    EXPECT_EQ(array_of(*one).Shape(), (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(array_of(*one).NumberAt(0), 6);

    EditArray nested = nested_of({CharVectorRecord("abc"), IntegerScalarRecord(9)});
    std::optional<Record> items = nested.ClipboardBlock(0, 0, 1, 0, {});
    ASSERT_TRUE(items);
    // A nested block has one 4-byte word for each of its two items after the header and axes, and
    // then the complete item records.
    EXPECT_EQ(items->size(), 20u + 8 + CharVectorRecord("abc").size() + IntegerScalarRecord(9).size());
    EXPECT_EQ(array_of(*items).ItemAt(0), CharVectorRecord("abc"));

    EXPECT_FALSE(array_of(words_record(RECORD_REF, {2}, {1, 2})).ClipboardBlock(0, 0, 1, 0, {}));
    EXPECT_FALSE(array_of(CharVectorRecord("ab")).ClipboardBlock(0, 0, 1, 0, {}));
    // The left column 2 lies beyond the right column 1, so the selection is empty and no block is
    // made.
    EXPECT_FALSE(bits.ClipboardBlock(2, 0, 1, 0, {}));
}
