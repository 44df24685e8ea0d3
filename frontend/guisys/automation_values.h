// Values of automation objects: APL arrays (the front end's array records)
// to and from QVariant, and QVariant to and from the D-Bus types that an
// automation object on the session bus declares.
//
// The rules, APL to QVariant, for argument `i` of a value:
// - A nested vector gives its item i as the argument (20 when there is
//   none), a nested scalar its enclosed item (20 for i above 0); a nested
//   array of rank 2 or more is taken whole.  A simple value is its own
//   argument list: argument i is its element i.
// - A simple value, a scalar item or a character-vector item: an integer or
//   Boolean element gives an int, a float a double; characters (a scalar, a
//   vector or a one-row matrix) give one QString (16 for another shape, 20
//   for i above 0).
// - An empty vector item gives an invalid QVariant (nothing).
// - Anything else is an AutomationArray: rank above 8 gives 104; its
//   elements are int (integers and Booleans), double or QVariant (nested,
//   each item converted as argument 0 of itself, 12 when that fails);
//   characters give 24.
//
// QVariant to APL: nothing gives the empty integer vector; bool a Boolean
// scalar; the signed integers up to 32 bits an integer scalar, the unsigned
// ones up to 16 bits zero-extended, a 32-bit unsigned integer the same 32
// bits (4294967295 is ¯1); 64-bit integers, float and double a float
// scalar; text a character vector; a list a nested vector; an
// AutomationArray an array of its shape (more than 8 axes give 104).
//
// D-Bus types are met by their signatures: a structure takes the value's
// items member by member, a dictionary a matrix of two columns (keys and
// values) or nothing, an array the value's elements; a dictionary comes
// back as such a matrix, a structure as a list, an object path as a
// QDBusObjectPath, which the bridge makes an object.
//
// The size that VariantResultSize answers is exactly the bytes that
// VariantToArray writes; 0 when the value cannot be converted.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <vector>

namespace kovawin {

// The axes an array of automation values may have at most.
inline constexpr int AUTOMATION_RANK_LIMIT = 8;

// An array of one element type in ravel order, with its shape.
struct AutomationArray {
    QMetaType::Type elementType = QMetaType::QVariant;
    std::vector<uint32_t> shape;
    QVariantList values;
};

// Argument `i` of an APL value: 0 or an error number.
int ArrayToVariant(const uint8_t* value, uint32_t i, QVariant& out);
// The arguments that a dotted name's component marked with ':"' takes
// from element `at` of a value: of a nested vector its item `at` (of a
// nested scalar only item 0, the enclosed one), which is one argument when
// it is a scalar or a character vector and one per element when it is
// another vector; of a simple value its element `at`, one argument.  0, 20
// when the value has no such element, 12 for an item of another rank or
// one that cannot be converted, 104 for more than `limit` arguments.
int MarkedArguments(const uint8_t* value, uint32_t at, size_t limit, QVariantList& arguments);
// The APL value of a QVariant into `out` within `size` bytes: 0 or an error
// number (4 when it does not fit, 24 when it cannot be converted, 104 for
// too many axes).
int VariantToArray(const QVariant& v, uint8_t* out, uint32_t size);
// The bytes VariantToArray needs for `v`; 0 when it cannot convert it.
uint32_t VariantResultSize(const QVariant& v);
// The APL value of a QVariant as a record of its own: 0 or an error number.
int VariantToRecord(const QVariant& v, std::vector<uint8_t>& record);

// A value made ready for a D-Bus argument of the type `signature`
// ("i", "d", "s", "as", "av", "v" ...): 0 or an error number (12 when the
// value has no such form, 24 for a type not served).
int VariantToDBus(const QVariant& v, const QString& signature, QVariant& out);
// A value received from D-Bus (basic values, variants and the arguments
// of containers) as plain QVariants: lists, AutomationArrays of numbers
// and texts.
QVariant VariantFromDBus(const QVariant& v);

}  // namespace kovawin

Q_DECLARE_METATYPE(kovawin::AutomationArray)
