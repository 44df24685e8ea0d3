// Values of automation objects (see automation_values.h).
#include "frontend/guisys/automation_values.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "common/message_format.h"
#include "frontend/core/result_codes.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;
// Converts values both ways between the interpreter's array records (bytes), QVariant, and what
// QtDBus sends and reads. Records are read through shape_of, from which ArrayToVariant and
// MarkedArguments pick an element or item; the recursive build goes the other way, appending to
// one growing byte vector. Towards the bus VariantToDBus follows a D-Bus signature, using plain Qt
// types where it can and write_dbus for compound signatures, while VariantFromDBus takes received
// values apart. AutomationArray carries shape and element type between these stages. The signature
// slots are state that grows from call to call, guarded by signature_type_lock.
constexpr int SYSTEM_LIMIT = 104;


// What a record says of itself.
struct Shape {
    uint8_t type = 0;
    uint32_t rank = 0;
    // Product of the axes. It starts at 1 so that a scalar, having no axes, counts one element; a
    // zero on any axis makes it 0.
    uint32_t count = 1;
    std::vector<uint32_t> axes;
};

// Copies the bytes instead of casting the pointer, so the address needs no alignment. The word is
// in the machine's own byte order, as put_word writes it.
uint32_t word_at(const uint8_t* p) {
    uint32_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The word at offset 8 packs the type into its low byte and four times the rank into its upper
// half: an upper half of 8 means two axes. The axes follow the header, one word each, so the
// record must really hold as many as its rank says.
Shape shape_of(const uint8_t* record) {
    Shape s;
    uint32_t type_word = word_at(record + 8);
    s.type = uint8_t(type_word & 0xFF);
    s.rank = (type_word >> 16) / 4;
    for (uint32_t axis = 0; axis < s.rank; ++axis) {
        s.axes.push_back(word_at(record + RECORD_HEADER_BYTES + 4 * axis));
        s.count *= s.axes.back();
    }
    return s;
}

const uint8_t* data_of(const uint8_t* record, const Shape& s) { return record + RECORD_HEADER_BYTES + 4 * s.rank; }

// The data of a nested record is a table of byte offsets counted from the start of that same
// record, as build_nested writes them. The index is not checked here; callers keep it below the
// count.
const uint8_t* item_of(const uint8_t* record, const Shape& s, uint32_t i) {
    return record + word_at(data_of(record, s) + 4 * size_t(i));
}

// A character scalar, vector or one-row matrix as text.
int text_of(const uint8_t* record, const Shape& s, QVariant& out) {
    if (s.rank > 2 || (s.rank == 2 && s.axes[0] != 1)) return RANK;
    const char* chars = reinterpret_cast<const char*>(data_of(record, s));
    out = UnicodeOfApl(std::string_view(chars, s.count));
    return OK;
}

int element_of(const uint8_t* record, const Shape& s, uint32_t i, QVariant& out) {
    const uint8_t* data = data_of(record, s);
    switch (s.type) {
        // Bits are packed 32 to a word with the first element in the top bit. Element 33 is in
        // word 33 / 32 = 1 and is shifted down by 31 - 1 = 30 places.
        case RECORD_BOOL: out = int((word_at(data + 4 * size_t(i / 32)) >> (31 - i % 32)) & 1); return OK;
        case RECORD_INT: out = int32_t(word_at(data + 4 * size_t(i))); return OK;
        case RECORD_FLOAT: {
            double d = 0;
            std::memcpy(&d, data + 8 * size_t(i), sizeof d);
            out = d;
            return OK;
        }
        case RECORD_NESTED: return ArrayToVariant(item_of(record, s, i), 0, out);
        // Characters end here too: text is converted whole by text_of, not element by element.
        default: return NOT_SUPPORTED;
    }
}

// --- Building records.

void put_word(std::vector<uint8_t>& r, size_t at, uint32_t w) { std::memcpy(r.data() + at, &w, sizeof w); }

// A record's header with room for `data_bytes` of data (rounded up to 4).
size_t begin_record(std::vector<uint8_t>& r, uint8_t type, const std::vector<uint32_t>& axes, size_t data_bytes) {
    // The vector may already hold an enclosing record and its earlier items, so all positions are
    // taken from here and not from zero.
    size_t start = r.size();
    // Five bytes of data take (5 + 3) / 4 * 4 = 8, which keeps the next record on a word boundary.
    size_t bytes = RECORD_HEADER_BYTES + 4 * axes.size() + (data_bytes + 3) / 4 * 4;
    // The new bytes are zero, so padding needs no writing of its own. Growing may move the
    // storage, which is why the builders keep offsets into the vector and not pointers.
    r.resize(start + bytes, 0);
    put_word(r, start + 4, uint32_t(bytes));
    put_word(r, start + 8, uint32_t(type) | uint32_t(4 * axes.size()) << 16);
    for (size_t k = 0; k < axes.size(); ++k) put_word(r, start + RECORD_HEADER_BYTES + 4 * k, axes[k]);
    // Where the data starts, counted from the beginning of the vector and not of this record.
    return start + RECORD_HEADER_BYTES + 4 * axes.size();
}

// Makes a record's size cover what was appended after begin_record, that is, the items of a nested
// array. It must run once the last item is in.
void finish_size(std::vector<uint8_t>& r, size_t start) { put_word(r, start + 4, uint32_t(r.size() - start)); }

void put_integer(std::vector<uint8_t>& r, const QVariant& v) {
    size_t at = begin_record(r, RECORD_INT, {}, 4);
    put_word(r, at, uint32_t(v.toInt()));
}

// An unsigned value keeps its 32 bits: 4294967295 becomes -1, the same word that build stores for
// a single unsigned integer.
int32_t integer_bits(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::UInt: return int32_t(v.toUInt());
        case QMetaType::Bool: return v.toBool() ? 1 : 0;
        default: return v.toInt();
    }
}

// The axis is the length of the converted text in bytes, not the length of the QString, since the
// two can differ. Even a single character becomes a vector of one.
void put_text(std::vector<uint8_t>& r, const QString& text) {
    std::string apl = AplOfUnicode(text);
    size_t at = begin_record(r, RECORD_CHAR, {uint32_t(apl.size())}, apl.size());
    std::memcpy(r.data() + at, apl.data(), apl.size());
}

// Appends one complete record for the value to the vector. Declared ahead because building nested
// items comes back to it. After an error the vector may hold a partly built record, so callers
// must not use its contents.
int build(const QVariant& v, std::vector<uint8_t>& r);

// Items that are all simple numeric scalars (a D-Bus struct of numbers, a
// list of them) as a simple integer or float array of the shape: the
// interpreter holds no nested array of simple scalars, and compares
// arrays as they are held.  False, adding nothing, for any other items.
bool simple_numbers(const QVariantList& items, const std::vector<uint32_t>& axes, std::vector<uint8_t>& r) {
    // A double holds every 32-bit integer exactly, so integers can wait here until it is known
    // whether a float is among the items.
    std::vector<double> numbers;
    bool floats = false;
    for (const QVariant& item : items) {
        // Each item is judged by the record it would become, not by its Qt type, so whatever build
        // turns into a numeric scalar qualifies.
        std::vector<uint8_t> scalar;
        if (build(item, scalar) != OK || scalar.size() < RECORD_HEADER_BYTES + 4) return false;
        uint32_t type_word = 0;
        std::memcpy(&type_word, scalar.data() + 8, sizeof type_word);
        // The upper half is four times the rank; anything but zero is a vector or more, which
        // includes text and the empty vector of an invalid item.
        if (type_word >> 16 != 0) return false;
        const uint8_t* data = scalar.data() + RECORD_HEADER_BYTES;
        switch (type_word & 0xFF) {
            // A Boolean scalar has its one bit at the top of the word.
            case RECORD_BOOL: numbers.push_back(word_at(data) >> 31); break;
            case RECORD_INT: numbers.push_back(int32_t(word_at(data))); break;
            case RECORD_FLOAT: {
                double d = 0;
                std::memcpy(&d, data, sizeof d);
                numbers.push_back(d);
                floats = true;
                break;
            }
            default: return false;
        }
    }
    // Nothing is appended before every item has passed, which is what lets build_nested start
    // afresh after false. One float makes them all floats: 1 and 2.5 are stored as 1.0 and 2.5.
    // Booleans without a float become integers.
    size_t at = begin_record(r, floats ? RECORD_FLOAT : RECORD_INT, axes, (floats ? 8 : 4) * numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (floats) std::memcpy(r.data() + at + 8 * i, &numbers[i], sizeof(double));
        else put_word(r, at + 4 * i, uint32_t(int32_t(numbers[i])));
    }
    return true;
}

// Items as a nested array of the shape; an empty one as an empty integer
// array of the shape.
int build_nested(const QVariantList& items, const std::vector<uint32_t>& axes, std::vector<uint8_t>& r) {
    size_t start = r.size();
    if (items.isEmpty()) {
        begin_record(r, RECORD_INT, axes, 0);
        return OK;
    }
    if (simple_numbers(items, axes, r)) return OK;
    size_t table = begin_record(r, RECORD_NESTED, axes, 4 * size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The item is about to be appended at the end, so its offset is the present length less
        // the start of this record. Of two items in a vector, the first lies at
        // RECORD_HEADER_BYTES + 4 + 8: the header, one axis and two table words.
        put_word(r, table + 4 * size_t(i), uint32_t(r.size() - start));
        if (int rc = build(items[i], r)) return rc;
    }
    // begin_record counted only the header, axes and table; the items have been added since.
    finish_size(r, start);
    return OK;
}

int build_array(const AutomationArray& a, std::vector<uint8_t>& r) {
    // Refused before anything is written. The axes come from the shape and the room for data from
    // the number of values, so the shape must multiply out to that number.
    if (a.shape.size() > size_t(AUTOMATION_RANK_LIMIT)) return SYSTEM_LIMIT;
    size_t n = size_t(a.values.size());
    switch (a.elementType) {
        case QMetaType::Int: {
            size_t at = begin_record(r, RECORD_INT, a.shape, 4 * n);
            // Goes through integer_bits because an integer array read from the bus may hold
            // unsigned or Boolean items.
            for (size_t i = 0; i < n; ++i) put_word(r, at + 4 * i, uint32_t(integer_bits(a.values[qsizetype(i)])));
            return OK;
        }
        case QMetaType::Double: {
            size_t at = begin_record(r, RECORD_FLOAT, a.shape, 8 * n);
            for (size_t i = 0; i < n; ++i) {
                double d = a.values[qsizetype(i)].toDouble();
                std::memcpy(r.data() + at + 8 * i, &d, sizeof d);
            }
            return OK;
        }
        case QMetaType::QVariant: return build_nested(a.values, a.shape, r);
        default: return NOT_SUPPORTED;
    }
}

int build(const QVariant& v, std::vector<uint8_t>& r) {
    // An invalid value stands for the empty vector; ArrayToVariant gives an invalid value for an
    // empty numeric vector in the same way.
    if (!v.isValid()) {
        begin_record(r, RECORD_INT, {0}, 0);
        return OK;
    }
    if (v.canConvert<AutomationArray>() && v.typeId() == qMetaTypeId<AutomationArray>())
        return build_array(v.value<AutomationArray>(), r);
    switch (v.typeId()) {
        case QMetaType::Bool: {
            size_t at = begin_record(r, RECORD_BOOL, {}, 4);
            // The one element is the top bit of the word, where element_of and simple_numbers look
            // for it.
            put_word(r, at, v.toBool() ? 0x80000000u : 0);
            return OK;
        }
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
        case QMetaType::UShort:
        case QMetaType::UChar: put_integer(r, v); return OK;
        case QMetaType::UInt: {
            size_t at = begin_record(r, RECORD_INT, {}, 4);
            // Stored bit for bit in a signed type: 4294967295 is read back as -1.
            put_word(r, at, v.toUInt());
            return OK;
        }
        case QMetaType::QString: put_text(r, v.toString()); return OK;
        case QMetaType::QStringList: {
            QVariantList items;
            for (const QString& s : v.toStringList()) items.push_back(s);
            return build_nested(items, {uint32_t(items.size())}, r);
        }
        case QMetaType::QVariantList: {
            QVariantList items = v.toList();
            return build_nested(items, {uint32_t(items.size())}, r);
        }
        case QMetaType::QByteArray: {
            QByteArray bytes = v.toByteArray();
            size_t at = begin_record(r, RECORD_INT, {uint32_t(bytes.size())}, 4 * size_t(bytes.size()));
            // The cast to an unsigned byte comes first so that a byte of 0xFF becomes 255; a
            // signed char would be widened to -1.
            for (qsizetype i = 0; i < bytes.size(); ++i) put_word(r, at + 4 * size_t(i), uint8_t(bytes[i]));
            return OK;
        }
        default: break;
    }
    // 64-bit integers, floats and anything else a float converts to.
    bool ok = false;
    // A 64-bit integer beyond 2^53 may be rounded, as a double has 53 bits of precision. Strings
    // never reach this point, so the text "12" stays text and does not turn into a number.
    double d = v.toDouble(&ok);
    if (ok) {
        size_t at = begin_record(r, RECORD_FLOAT, {}, 8);
        std::memcpy(r.data() + at, &d, sizeof d);
        return OK;
    }
    if (v.canConvert<QString>()) {
        put_text(r, v.toString());
        return OK;
    }
    return NOT_SUPPORTED;
}

// --- D-Bus.

bool numeric_signature(QChar c) { return QStringLiteral("ybnqiuxtd").contains(c); }

QVariant read_argument(const QDBusArgument& arg);

// Reads one whole container and leaves the argument just after it. Each begin needs its matching
// end, or whatever follows would be read from the wrong level.
QVariant read_container(const QDBusArgument& arg) {
    QVariantList items;
    switch (arg.currentType()) {
        case QDBusArgument::ArrayType: {
            // Taken before beginArray, while the current signature still describes the array
            // itself: "ad" gives the element "d".
            QString element = arg.currentSignature().mid(1);
            arg.beginArray();
            while (!arg.atEnd()) items.push_back(read_argument(arg));
            arg.endArray();
            // The element type comes from the signature and not from the items, so an empty array
            // of numbers still keeps its type. Arrays of anything else are returned as plain
            // lists.
            if (element.size() == 1 && numeric_signature(element[0])) {
                AutomationArray a;
                // 64-bit integers do not fit the interpreter's 32-bit integers, so they are
                // carried as floats along with "d".
                a.elementType = QStringLiteral("dxt").contains(element[0]) ? QMetaType::Double : QMetaType::Int;
                a.shape = {uint32_t(items.size())};
                a.values = items;
                return QVariant::fromValue(a);
            }
            return items;
        }
        case QDBusArgument::StructureType:
            arg.beginStructure();
            while (!arg.atEnd()) items.push_back(read_argument(arg));
            arg.endStructure();
            return items;
        case QDBusArgument::MapType: {
            // A matrix of two columns: the keys and their values.
            arg.beginMap();
            while (!arg.atEnd()) {
                arg.beginMapEntry();
                items.push_back(read_argument(arg));
                items.push_back(read_argument(arg));
                arg.endMapEntry();
            }
            arg.endMap();
            AutomationArray a;
            // Three entries give six items, key before value, hence the shape 3 by 2.
            // write_dictionary expects the same layout.
            a.shape = {uint32_t(items.size() / 2), 2};
            a.values = items;
            return QVariant::fromValue(a);
        }
        default: return {};
    }
}

// Although the argument is const, reading moves its position forward, so each call yields the next
// value. Containers go to read_container, which calls back here for each element.
QVariant read_argument(const QDBusArgument& arg) {
    switch (arg.currentType()) {
        case QDBusArgument::BasicType: return VariantFromDBus(arg.asVariant());
        case QDBusArgument::VariantType: {
            QDBusVariant inner;
            arg >> inner;
            // What was inside the variant may itself be a compound argument, which VariantFromDBus
            // reads in turn.
            return VariantFromDBus(inner.variant());
        }
        default: return read_container(arg);
    }
}

// The form a value takes inside a D-Bus variant.
QVariant natural_dbus(const QVariant& v) {
    // A D-Bus variant cannot be empty, so an invalid value is sent as an empty list.
    if (!v.isValid()) return QVariantList{};
    if (v.typeId() != qMetaTypeId<AutomationArray>()) return v;
    AutomationArray a = v.value<AutomationArray>();
    QVariantList flat;
    // Items can be arrays themselves, so they are converted first, ahead of any grouping into
    // rows.
    for (const QVariant& item : a.values) flat.push_back(natural_dbus(item));
    if (a.shape.size() == 1 && a.elementType == QMetaType::Int) {
        QList<int> ints;
        for (const QVariant& item : a.values) ints.push_back(integer_bits(item));
        return QVariant::fromValue(ints);
    }
    if (a.shape.size() == 1 && a.elementType == QMetaType::Double) {
        QList<double> doubles;
        for (const QVariant& item : a.values) doubles.push_back(item.toDouble());
        return QVariant::fromValue(doubles);
    }
    // Higher ranks as lists of rows, the last axis innermost.
    for (size_t k = a.shape.size(); k > 1; --k) {
        QVariantList rows;
        // For the shape 2 2 3 the twelve items are first cut into four rows of 3, then those into
        // two lists of 2. The loop stops before the first axis, since the outer list already is
        // that axis. A width of zero yields no rows; without that test the start would never
        // advance.
        qsizetype width = qsizetype(a.shape[k - 1]);
        for (qsizetype start = 0; width > 0 && start < flat.size(); start += width)
            rows.push_back(QVariant(flat.mid(start, width)));
        flat = rows;
    }
    return flat;
}

// Accepts integers, Booleans and floats without a fraction: 3.0 gives 3, while 2.5 and text are
// refused.
bool whole_number(const QVariant& v, qlonglong& n) {
    switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Bool: case QMetaType::LongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::SChar:
            n = v.toLongLong();
            return true;
        case QMetaType::Double: {
            double d = v.toDouble();
            // NaN fails the first test because it never equals itself, and infinities fail the
            // second. The bound lies just under 2^63, about 9.22e18, beyond which the cast to
            // qlonglong would be undefined.
            if (d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
            n = qlonglong(d);
            return true;
        }
        default: return false;
    }
}

// The elements of a value given for an array argument.
QVariantList elements_of(const QVariant& v) {
    if (!v.isValid()) return {};
    // The values come flat, whatever the shape, so a matrix supplies its elements row by row.
    if (v.typeId() == qMetaTypeId<AutomationArray>()) return v.value<AutomationArray>().values;
    // A single value serves as an array of one, so a scalar can be given where the signature asks
    // for a list.
    return {v};
}

template <typename T>
int typed_list(const QVariantList& items, const QString& element, QVariant& out) {
    QList<T> list;
    for (const QVariant& item : items) {
        QVariant converted;
        // Each element follows the same rules as a single argument of that type. The first refusal
        // ends the conversion with nothing placed in the result.
        if (int rc = VariantToDBus(item, element, converted)) return rc;
        list.push_back(converted.value<T>());
    }
    out = QVariant::fromValue(list);
    return OK;
}

// --- Compound D-Bus types: structures, dictionaries, arrays of arrays.

// The complete type that starts at `at` in a signature; empty when the
// signature is malformed there.
QString complete_type(const QString& s, qsizetype at) {
    if (at >= s.size()) return {};
    QChar c = s[at];
    if (c == 'a') {
        // An array's type is 'a' with the one complete type after it: in "a{sv}i" at 0 this yields
        // "{sv}", so the result is "a{sv}" and the "i" is left alone.
        QString element = complete_type(s, at + 1);
        return element.isEmpty() ? element : "a" + element;
    }
    if (c != '(' && c != '{') return QString(c);
    QChar close = c == '(' ? ')' : '}';
    QString whole(c);
    for (qsizetype p = at + 1; p < s.size();) {
        // Only the bracket that matches the opening one ends the container, inner containers
        // having been consumed whole as members. Running out of text before it means the signature
        // is malformed.
        if (s[p] == close) return whole + close;
        QString member = complete_type(s, p);
        if (member.isEmpty()) return {};
        whole += member;
        p += member.size();
    }
    return {};
}

// The complete types inside a structure or a dictionary entry.
QStringList member_types(const QString& container) {
    QStringList types;
    // Skips the outer brackets at both ends: "(ia{sv})" gives "i" and "a{sv}". One malformed
    // member empties the whole list, which write_structure and write_dictionary answer with
    // NOT_SUPPORTED.
    for (qsizetype p = 1; p + 1 < container.size();) {
        QString t = complete_type(container, p);
        if (t.isEmpty()) return {};
        types.push_back(t);
        p += t.size();
    }
    return types;
}

// The meta-type the bus writes with a signature: the elements of an array
// and the keys and values of a dictionary need one.  Invalid for none.
QMetaType meta_type_of(const QString& signature) {
    // Built once, on the first call, and only read after that.
    static const std::vector<std::pair<QString, QMetaType>> known = [] {
        // These have to be registered before the loop below asks for their signatures, because an
        // unregistered type has none and would be left out of the table.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
        const QMetaType types[] = {
            QMetaType::fromType<uchar>(), QMetaType::fromType<bool>(), QMetaType::fromType<short>(),
            QMetaType::fromType<ushort>(), QMetaType::fromType<int>(), QMetaType::fromType<uint>(),
            QMetaType::fromType<qlonglong>(), QMetaType::fromType<qulonglong>(), QMetaType::fromType<double>(),
            QMetaType::fromType<QString>(), QMetaType::fromType<QDBusObjectPath>(),
            QMetaType::fromType<QDBusSignature>(), QMetaType::fromType<QDBusVariant>(),
            QMetaType::fromType<QStringList>(), QMetaType::fromType<QByteArray>(),
            QMetaType::fromType<QVariantList>(), QMetaType::fromType<QVariantMap>(),
            QMetaType::fromType<QList<int>>(), QMetaType::fromType<QList<uint>>(),
            QMetaType::fromType<QList<double>>(), QMetaType::fromType<QList<qlonglong>>(),
            QMetaType::fromType<QList<bool>>(), QMetaType::fromType<QList<QDBusObjectPath>>(),
            QMetaType::fromType<QMap<QString, QString>>(), QMetaType::fromType<QList<QStringList>>(),
            QMetaType::fromType<QList<QVariantMap>>(), QMetaType::fromType<QMap<QString, QVariantMap>>()};
        std::vector<std::pair<QString, QMetaType>> list;
        for (QMetaType t : types)
            if (const char* signature = QDBusMetaType::typeToSignature(t))
                list.emplace_back(QString::fromLatin1(signature), t);
        return list;
    }();
    for (const auto& [s, type] : known)
        if (s == signature) return type;
    return {};
}

// --- Element types that no Qt type carries (structures, and arrays and
// dictionaries of them).  The bus opens an array or a dictionary with the
// type of its elements, known by a registered meta-type: each such
// signature met gets one of a fixed set of types of its own, whose
// marshalling writes a zero value of the signature (the bus reads a type's
// signature so).  The elements themselves are written member by member.

constexpr size_t SIGNATURE_TYPE_LIMIT = 32;

// An empty type for each slot number. It carries no data; it exists to give each signature a
// distinct meta-type.
template <size_t N>
struct SignatureType {};

// Recursive because element_type holds it while asking the bus library for a signature, and that
// runs marshall_signature_type, which locks it again on the same thread and may call element_type
// for an inner type.
std::recursive_mutex signature_type_lock;
std::array<QString, SIGNATURE_TYPE_LIMIT> signature_type_signatures;
// Slots below this are taken. They are never given back, so the limit counts the different
// signatures met during the life of the program.
size_t signature_types_used = 0;

QMetaType element_type(const QString& signature);

// A zero value of a complete signature, written into `arg`.
void write_zero(QDBusArgument& arg, const QString& signature) {
    if (signature.startsWith('(')) {
        arg.beginStructure();
        for (const QString& member : member_types(signature)) write_zero(arg, member);
        arg.endStructure();
        return;
    }
    // Must be tested before the plain 'a' below, since a dictionary's signature starts with that
    // letter as well.
    if (signature.startsWith("a{")) {
        QStringList types = member_types(signature.mid(1));
        // An empty map is enough: opening it with the key and value types already puts them into
        // the signature.
        arg.beginMap(element_type(types.value(0)), element_type(types.value(1)));
        arg.endMap();
        return;
    }
    if (signature.startsWith('a')) {
        arg.beginArray(element_type(signature.mid(1)));
        arg.endArray();
        return;
    }
    switch (signature.isEmpty() ? 0 : signature[0].unicode()) {
        case 'y': arg << uchar(0); break;
        case 'b': arg << false; break;
        case 'n': arg << short(0); break;
        case 'q': arg << ushort(0); break;
        case 'i': arg << 0; break;
        case 'u': arg << 0u; break;
        case 'x': arg << qlonglong(0); break;
        case 't': arg << qulonglong(0); break;
        case 'd': arg << 0.0; break;
        case 's': arg << QString(); break;
        // An object path may not be empty; "/" is the shortest one.
        case 'o': arg << QDBusObjectPath(QStringLiteral("/")); break;
        case 'g': arg << QDBusSignature(QStringLiteral("s")); break;
        default: arg << QDBusVariant(0); break;
    }
}

template <size_t N>
void marshall_signature_type(QDBusArgument& arg, const void*) {
    QString signature;
    {
        // Held just for the copy. The value pointer is ignored, because such a type only ever
        // stands for its signature.
        std::lock_guard hold(signature_type_lock);
        signature = signature_type_signatures[N];
    }
    write_zero(arg, signature);
}

// Values of these types are never read: the bus's arguments are read
// whole (read_argument).
void demarshall_signature_type(const QDBusArgument&, void*) {}

// The type of a slot, registered with the bus when the slot is new.
template <size_t... N>
QMetaType signature_type_at(size_t slot, bool fresh, std::index_sequence<N...>) {
    // The slot is known only at run time but the types are fixed at compile time, so both tables
    // list one entry per slot number and are indexed by the slot.
    static constexpr QDBusMetaType::MarshallFunction marshalls[] = {marshall_signature_type<N>...};
    static const QMetaType types[] = {QMetaType::fromType<SignatureType<N>>()...};
    if (fresh) QDBusMetaType::registerMarshallOperators(types[slot], marshalls[slot], demarshall_signature_type);
    return types[slot];
}

// Whether every type in a complete signature is one the bus writes here.
bool served_signature(const QString& signature) {
    for (QChar c : signature)
        if (!QStringLiteral("ybnqiuxtdsogva(){}").contains(c)) return false;
    return true;
}

// The meta-type a signature's elements are opened with: a plain Qt type,
// else a type of its own; invalid for a malformed or unserved signature,
// or when the types of their own are used up.
QMetaType element_type(const QString& signature) {
    // Plain types come first, so a slot is spent only on a signature that meta_type_of does not
    // know.
    if (QMetaType plain = meta_type_of(signature); plain.isValid()) return plain;
    // Comparing with the first complete type refuses trailing text as well: "ii" yields "i", which
    // differs.
    if (signature.isEmpty() || complete_type(signature, 0) != signature || !served_signature(signature)) return {};
    std::lock_guard hold(signature_type_lock);
    size_t slot = 0;
    while (slot < signature_types_used && signature_type_signatures[slot] != signature) ++slot;
    bool fresh = slot == signature_types_used;
    if (fresh) {
        if (slot == SIGNATURE_TYPE_LIMIT) return {};
        // The signature must be in its slot, and the slot counted, before the type is used below:
        // the marshaller reads it from there, and an inner signature met meanwhile must take the
        // next slot, not this one.
        signature_type_signatures[slot] = signature;
        ++signature_types_used;
    }
    QMetaType type = signature_type_at(slot, fresh, std::make_index_sequence<SIGNATURE_TYPE_LIMIT>());
    // Makes the bus library run the marshaller and report the signature it produced. The type is
    // handed out only if that equals the one asked for.
    const char* registered = QDBusMetaType::typeToSignature(type);
    return registered && signature == QLatin1String(registered) ? type : QMetaType();
}

// Writes a value by its signature into `arg`; with no `arg` only checks
// that it can be written: the bus library stops the program at a value
// written against its signature, so a value is checked whole first.
int write_dbus(QDBusArgument* arg, const QVariant& v, const QString& signature);

// A structure: one item of the value for each member.
int write_structure(QDBusArgument* arg, const QVariant& v, const QString& signature) {
    QStringList types = member_types(signature);
    QVariantList items = elements_of(v);
    if (types.isEmpty()) return NOT_SUPPORTED;
    // "(is)" needs exactly two items. The members are fixed by the signature, so none is dropped
    // or filled in.
    if (items.size() != types.size()) return LENGTH;
    if (arg) arg->beginStructure();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (int rc = write_dbus(arg, items[i], types[i])) return rc;
    if (arg) arg->endStructure();
    return OK;
}

// A dictionary: a matrix of two columns, the keys and their values (the
// empty vector for none).
int write_dictionary(QDBusArgument* arg, const QVariant& v, const QString& signature) {
    QStringList types = member_types(signature.mid(1));
    if (types.size() != 2) return NOT_SUPPORTED;
    // D-Bus allows only basic types as keys, so the plain table will do for them; a value may be
    // compound and may need a slot of its own.
    QMetaType key = meta_type_of(types[0]), value = element_type(types[1]);
    if (!key.isValid() || !value.isValid()) return NOT_SUPPORTED;
    QVariantList cells;
    if (v.isValid()) {
        if (v.typeId() != qMetaTypeId<AutomationArray>()) return DOMAIN;
        AutomationArray a = v.value<AutomationArray>();
        if (a.shape.size() != 2 || a.shape[1] != 2) return DOMAIN;
        cells = a.values;
    }
    if (arg) arg->beginMap(key, value);
    // The cells lie row by row, so each step of two takes a key and the value next to it.
    for (qsizetype i = 0; i + 1 < cells.size(); i += 2) {
        if (arg) arg->beginMapEntry();
        if (int rc = write_dbus(arg, cells[i], types[0])) return rc;
        if (int rc = write_dbus(arg, cells[i + 1], types[1])) return rc;
        if (arg) arg->endMapEntry();
    }
    if (arg) arg->endMap();
    return OK;
}

int write_dbus(QDBusArgument* arg, const QVariant& v, const QString& signature) {
    if (signature.startsWith('(')) return write_structure(arg, v, signature);
    if (signature.startsWith("a{")) return write_dictionary(arg, v, signature);
    if (signature.startsWith('a')) {
        QMetaType element = element_type(signature.mid(1));
        // Also tested when only checking, so a signature whose element type cannot be had is
        // refused before any writing starts.
        if (!element.isValid()) return NOT_SUPPORTED;
        if (arg) arg->beginArray(element);
        for (const QVariant& item : elements_of(v))
            if (int rc = write_dbus(arg, item, signature.mid(1))) return rc;
        if (arg) arg->endArray();
        return OK;
    }
    QVariant basic;
    // The conversion runs in both passes, so the checking pass meets the same refusals as the
    // writing pass would.
    if (int rc = VariantToDBus(v, signature, basic)) return rc;
    if (!arg) return QStringLiteral("ybnqiuxtdsogv").contains(signature[0]) ? OK : NOT_SUPPORTED;
    switch (signature[0].unicode()) {
        case 'y': *arg << basic.value<uchar>(); break;
        case 'b': *arg << basic.toBool(); break;
        case 'n': *arg << basic.value<short>(); break;
        case 'q': *arg << basic.value<ushort>(); break;
        case 'i': *arg << basic.toInt(); break;
        case 'u': *arg << basic.toUInt(); break;
        case 'x': *arg << basic.toLongLong(); break;
        case 't': *arg << basic.toULongLong(); break;
        case 'd': *arg << basic.toDouble(); break;
        case 's': *arg << basic.toString(); break;
        case 'o': *arg << basic.value<QDBusObjectPath>(); break;
        case 'g': *arg << basic.value<QDBusSignature>(); break;
        default: *arg << basic.value<QDBusVariant>(); break;
    }
    return OK;
}

// A value of a type no plain Qt type carries, written by its signature.
int compound_dbus(const QVariant& v, const QString& signature, QVariant& out) {
    if (signature.isEmpty() || complete_type(signature, 0) != signature) return NOT_SUPPORTED;
    // The checking pass covers the whole value, nested members included, before an argument is
    // created. The writing pass below repeats the same steps on the same value, which is why its
    // result is not looked at.
    if (int rc = write_dbus(nullptr, v, signature)) return rc;
    QDBusArgument arg;
    write_dbus(&arg, v, signature);
    // The finished argument travels inside the QVariant, and QtDBus sends it with the signature
    // built up while writing.
    out = QVariant::fromValue(arg);
    return OK;
}

}  // namespace

// In a nested vector the index picks an item, which is then converted whole; in a simple numeric
// array it picks one element. Text is taken whole, so there only index 0 exists. The result is
// invalid after an error, and also for an empty numeric item.
int ArrayToVariant(const uint8_t* value, uint32_t i, QVariant& out) {
    out = QVariant();
    Shape whole = shape_of(value);
    const uint8_t* argument = value;
    if (whole.type == RECORD_NESTED && whole.rank == 1) {
        if (i >= whole.count) return LENGTH;
        argument = item_of(value, whole, i);
        // The index has been spent on choosing the item; what follows deals with that item from
        // its start.
        i = 0;
    } else if (whole.type == RECORD_NESTED && whole.rank == 0) {
        if (i > 0) return LENGTH;
        argument = item_of(value, whole, 0);
    }
    Shape s = argument == value ? whole : shape_of(argument);
    // Decides between a single value and an AutomationArray. In a simple array the index names one
    // element. As an item of a nested array, a scalar or a character vector is a single value,
    // while a numeric vector such as 1 2 3 goes on below as an array.
    bool scalar_form = s.type != RECORD_NESTED &&
                       (whole.type != RECORD_NESTED || s.rank == 0 || (s.type == RECORD_CHAR && s.rank == 1));
    if (scalar_form) {
        switch (s.type) {
            case RECORD_BOOL:
            case RECORD_INT: {
                int32_t n = 0;
                if (int rc = GetArrayInteger(argument, &n, i)) return rc;
                out = int(n);
                return OK;
            }
            case RECORD_FLOAT: {
                double d = 0;
                if (int rc = GetArrayFloat(argument, &d, i)) return rc;
                out = d;
                return OK;
            }
            case RECORD_CHAR:
                if (i > 0) return LENGTH;
                return text_of(argument, s, out);
            default: return DOMAIN;
        }
    }
    // The result was cleared at the top, so an empty vector comes out as the invalid value. An
    // empty matrix goes on and keeps its shape.
    if (s.rank == 1 && s.count == 0) return OK;
    if (s.rank > uint32_t(AUTOMATION_RANK_LIMIT)) return SYSTEM_LIMIT;
    AutomationArray a;
    switch (s.type) {
        case RECORD_NESTED: a.elementType = QMetaType::QVariant; break;
        case RECORD_FLOAT: a.elementType = QMetaType::Double; break;
        case RECORD_BOOL:
        case RECORD_INT: a.elementType = QMetaType::Int; break;
        default: return NOT_SUPPORTED;
    }
    a.shape = s.axes;
    for (uint32_t e = 0; e < s.count; ++e) {
        QVariant element;
        if (element_of(argument, s, e, element) != OK) return DOMAIN;
        a.values.push_back(element);
    }
    out = QVariant::fromValue(a);
    return OK;
}

// Collects the arguments found at one position. A simple array gives the single value there; in a
// nested one the item there gives one argument per element, or just one if it is a scalar or text.
// The list is emptied first and may be partly filled after an error.
int MarkedArguments(const uint8_t* value, uint32_t at, size_t limit, QVariantList& arguments) {
    arguments.clear();
    Shape whole = shape_of(value);
    if (whole.type != RECORD_NESTED) {
        QVariant v;
        if (int rc = ArrayToVariant(value, at, v)) return rc;
        arguments.push_back(v);
        return OK;
    }
    if (whole.rank > 1) return DOMAIN;
    if (at >= (whole.rank == 0 ? 1 : whole.count)) return LENGTH;
    const uint8_t* item = item_of(value, whole, at);
    Shape s = shape_of(item);
    // A character vector counts as one argument: "abc" is one text, not three letters. The vector
    // 1 2 3 gives three arguments, and an empty numeric vector gives none.
    bool one = s.rank == 0 || (s.rank == 1 && s.type == RECORD_CHAR);
    if (!one && s.rank != 1) return DOMAIN;
    uint32_t count = one ? 1 : s.count;
    // Tested before any conversion, so a long item is refused without work being done on it.
    if (count > limit) return SYSTEM_LIMIT;
    for (uint32_t k = 0; k < count; ++k) {
        QVariant v;
        if (ArrayToVariant(item, k, v) != OK) return DOMAIN;
        arguments.push_back(v);
    }
    return OK;
}

int VariantToRecord(const QVariant& v, std::vector<uint8_t>& record) {
    record.clear();
    return build(v, record);
}

// Builds the record only to measure it. Zero reports a value that cannot be built, since even an
// empty array has a header.
uint32_t VariantResultSize(const QVariant& v) {
    std::vector<uint8_t> record;
    return build(v, record) == OK ? uint32_t(record.size()) : 0;
}

int VariantToArray(const QVariant& v, uint8_t* out, uint32_t size) {
    std::vector<uint8_t> record;
    if (int rc = build(v, record)) return rc;
    // The record is built in full on the side, so a buffer that is too small is left untouched.
    // VariantResultSize gives the size needed for the same value.
    if (record.size() > size) return TOO_SMALL;
    std::memcpy(out, record.data(), record.size());
    return OK;
}

// Converts to exactly the type the signature names. Single letters and arrays of common basic
// types become plain Qt values; anything else goes through compound_dbus. The result is cleared
// first, so it stays invalid after an error.
int VariantToDBus(const QVariant& v, const QString& signature, QVariant& out) {
    out = QVariant();
    if (signature.size() == 1) {
        QChar c = signature[0];
        if (c == 'v') {
            out = QVariant::fromValue(QDBusVariant(natural_dbus(v)));
            return OK;
        }
        if (c == 's' || c == 'o' || c == 'g') {
            // Numbers are not turned into text here: the caller has to supply a string.
            if (v.typeId() != QMetaType::QString) return DOMAIN;
            if (c == 'o') out = QVariant::fromValue(QDBusObjectPath(v.toString()));
            else if (c == 'g') out = QVariant::fromValue(QDBusSignature(v.toString()));
            else out = v;
            return OK;
        }
        if (c == 'd') {
            bool ok = v.typeId() != QMetaType::QString && v.isValid();
            double d = v.toDouble();
            if (!ok) return DOMAIN;
            out = d;
            return OK;
        }
        qlonglong n = 0;
        if (!whole_number(v, n)) return DOMAIN;
        // The casts keep the low bits, so -1 given for 'u' goes out as 4294967295, the reverse of
        // how build stores an unsigned integer.
        switch (c.unicode()) {
            case 'b': out = n != 0; return OK;
            case 'y': out = QVariant::fromValue(uchar(n)); return OK;
            case 'n': out = QVariant::fromValue(short(n)); return OK;
            case 'q': out = QVariant::fromValue(ushort(n)); return OK;
            case 'i': out = int(n); return OK;
            case 'u': out = uint(n); return OK;
            case 'x': out = n; return OK;
            case 't': out = qulonglong(n); return OK;
            default: return NOT_SUPPORTED;
        }
    }
    // Arrays of these element types have Qt types that QtDBus can send directly, so they need no
    // slot and no writing by signature.
    if (signature.startsWith('a') && signature.size() == 2) {
        QString element = signature.mid(1);
        QVariantList items = elements_of(v);
        switch (element[0].unicode()) {
            case 'i': return typed_list<int>(items, element, out);
            case 'u': return typed_list<uint>(items, element, out);
            case 'x': return typed_list<qlonglong>(items, element, out);
            case 't': return typed_list<qulonglong>(items, element, out);
            case 'd': return typed_list<double>(items, element, out);
            case 'b': return typed_list<bool>(items, element, out);
            case 's': {
                QStringList list;
                for (const QVariant& item : items) {
                    if (item.typeId() != QMetaType::QString) return DOMAIN;
                    list.push_back(item.toString());
                }
                out = list;
                return OK;
            }
            case 'y': {
                QByteArray bytes;
                for (const QVariant& item : items) {
                    qlonglong n = 0;
                    if (!whole_number(item, n)) return DOMAIN;
                    // Through uchar, so that values from 128 to 255 keep their bit pattern where
                    // char is signed.
                    bytes.push_back(char(uchar(n)));
                }
                out = bytes;
                return OK;
            }
            case 'v': {
                QVariantList list;
                for (const QVariant& item : items) list.push_back(natural_dbus(item));
                out = list;
                return OK;
            }
            // Arrays of the remaining basic types, such as "an" or "ao", are written by signature.
            default: return compound_dbus(v, signature, out);
        }
    }
    return compound_dbus(v, signature, out);
}

// Reduces a received value to what build can take: compound arguments are read out, variants are
// unwrapped however deep they are nested, and a signature becomes its text. Other values pass
// through unchanged.
QVariant VariantFromDBus(const QVariant& v) {
    int type = v.userType();
    if (type == qMetaTypeId<QDBusArgument>()) return read_argument(v.value<QDBusArgument>());
    if (type == qMetaTypeId<QDBusVariant>()) return VariantFromDBus(v.value<QDBusVariant>().variant());
    if (type == qMetaTypeId<QDBusSignature>()) return v.value<QDBusSignature>().signature();
    return v;
}

}  // namespace kovawin
