/*
 * Tests one matched pair of items and writes the verdict and the description lines into the source
 * item, for some kinds also the view mode and which side is newer. CompareItems picks the test by
 * the source's kind: values go through CompareArrays, which wraps both byte blocks in Record and
 * lets ArrayTest walk them, and definitions go through TextsEqual. Record checks the sizes once,
 * in its constructor, and its readers rely on that, so `ok` must be tested before data is read.
 * ArrayTest writes its description as it goes, and an outer level may replace what an inner one
 * left.
 */
#include "frontend/tools/compare_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "frontend/tools/compare_lines.h"

namespace kovawin {

namespace {

constexpr int TYPE_BOOLEAN = 5, TYPE_INTEGER = 7, TYPE_FLOAT = 9, TYPE_CHARACTER = 11, TYPE_COMPLEX = 13,
              TYPE_OBJECT = 14, TYPE_NESTED = 15;
// Whole type words as TypeWord reads them, with the type in the low byte and 4 × rank in the upper
// half: 0x40007 is type 7 with 4 / 4 = rank 1, and 0x8000B is type 11 with 8 / 4 = rank 2.
constexpr uint32_t WORD_INTEGER_SCALAR = 7, WORD_FLOAT_SCALAR = 9, WORD_INTEGER_VECTOR = 0x40007,
                   WORD_CHARACTER_MATRIX = 0x8000B;
constexpr size_t HEADER_BYTES = 12;
constexpr size_t OVERLAY_LENGTH = 40;     // an empty integer vector longer than this is an overlay
constexpr size_t OVERLAY_CONTENTS = 16;   // where the compared stretch of an overlay starts
// Bounds the recursion: Arrays reports a deeper pair as not comparable, and collect_references
// leaves deeper records out.
constexpr int NESTING_LIMIT = 200;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A record inside a block of `room` bytes; `ok` when its header, shape and
// data lie inside its total length and the total inside the room.
struct Record {
    const uint8_t* p = nullptr;
    size_t total = 0;
    int type = 0;
    unsigned rank = 0;
    uint64_t count = 0;
    size_t data = 0;  // offset of the data
    size_t dataBytes = 0;
    bool ok = false;

    Record(const uint8_t* at, size_t room) : p(at) {
        if (!at || room < HEADER_BYTES) return;
        total = le32(at + 4);
        // From here on the record's own length is the limit, and it may be smaller than the room
        // but not larger.
        if (total < HEADER_BYTES || total > room) return;
        type = at[8];
        rank = (unsigned(at[10]) | unsigned(at[11]) << 8) / 4;
        data = HEADER_BYTES + 4 * size_t(rank);
        // This has to come before the loop, which reads one shape word per axis from the bytes
        // below `data`.
        if (data > total) return;
        // A scalar has no axes and so keeps a count of 1.
        count = 1;
        for (unsigned a = 0; a < rank; ++a) {
            count *= Shape(a);
            if (count > total * 8) return;  // more elements than bytes could hold
        }
        switch (type) {
            // Bits are stored in whole 32-bit words: 33 elements take (33 + 31) / 32 = 2 words,
            // which is 8 bytes.
            case TYPE_BOOLEAN: dataBytes = size_t((count + 31) / 32 * 4); break;
            case TYPE_INTEGER: case TYPE_OBJECT: case TYPE_NESTED: dataBytes = size_t(count * 4); break;
            case TYPE_FLOAT: dataBytes = size_t(count * 8); break;
            case TYPE_CHARACTER: dataBytes = size_t(count); break;
            case TYPE_COMPLEX: dataBytes = size_t(count * 16); break;
            // A record of an unlisted type can still be ok here; Arrays turns it down later.
            default: dataBytes = 0; break;
        }
        ok = data + dataBytes <= total;
    }
    uint32_t Shape(unsigned axis) const { return le32(p + HEADER_BYTES + 4 * axis); }
    uint32_t TypeWord() const { return le32(p + 8); }
    const uint8_t* Data() const { return p + data; }
    // Element 0 is the highest bit of its word. Element 33 is in word 1, shifted right by 31 - 1 =
    // 30.
    bool Bit(uint64_t i) const { return (le32(Data() + 4 * (i / 32)) >> (31 - i % 32)) & 1; }
    int32_t Integer(uint64_t i) const { return int32_t(le32(Data() + 4 * i)); }
    double Float(uint64_t i) const {
        double d;
        // The data starts at 12 + 4 × rank, which need not be a multiple of 8, so the bytes are
        // copied rather than read through a double pointer.
        std::memcpy(&d, Data() + 8 * i, sizeof d);
        return d;
    }
    double Numeric(uint64_t i) const {
        switch (type) {
            case TYPE_BOOLEAN: return Bit(i) ? 1.0 : 0.0;
            case TYPE_INTEGER: return Integer(i);
            case TYPE_FLOAT: return Float(i);
            default: return 0.0;
        }
    }
    // Item i of a nested record.
    Record Item(uint64_t i) const {
        // The offset counts from the start of the enclosing record, and the item may use only the
        // bytes from there to that record's end. An offset into the header or past the end gives a
        // record that is not ok.
        uint32_t offset = le32(Data() + 4 * i);
        if (offset < HEADER_BYTES || offset >= total) return Record(nullptr, 0);
        return Record(p + offset, total - offset);
    }
};

bool numeric(int type) { return type == TYPE_BOOLEAN || type == TYPE_INTEGER || type == TYPE_FLOAT; }

// Builds texts such as "2 x 3 integer matrix", "length 5 character vector" or "float scalar". From
// rank 3 on the last word is "array".
std::string describe(const Record& r) {
    if (!r.ok && r.p == nullptr) return {};
    std::string text = r.rank == 1 ? "length " : "";
    for (unsigned a = 0; a < r.rank; ++a) {
        if (a > 0) text += "x ";
        text += std::to_string(r.Shape(a)) + " ";
    }
    switch (r.type) {
        case TYPE_BOOLEAN: text += "binary"; break;
        case TYPE_INTEGER: text += "integer"; break;
        case TYPE_FLOAT: text += "float"; break;
        case TYPE_CHARACTER: text += "character"; break;
        case TYPE_COMPLEX: text += "complex"; break;
        case TYPE_OBJECT: text += "object"; break;
        case TYPE_NESTED: text += "nested/mixed"; break;
        default: break;
    }
    static const char* const ranks[] = {" scalar", " vector", " matrix"};
    text += r.rank < 3 ? ranks[r.rank] : " array";
    return text;
}

// An ordinary empty integer vector needs only 12 + 4 = 16 bytes; a total above 40 marks one that
// carries further contents behind its shape.
bool is_overlay(const Record& r) { return r.TypeWord() == WORD_INTEGER_VECTOR && r.count == 0 && r.total > OVERLAY_LENGTH; }

// Each method returns whether its two sides are equal and leaves the description in `s`. A true
// result can come with a text other than None, as after a type conversion.
struct ArrayTest {
    ItemInfo& s;
    bool exact;
    double tolerance;
    // The destination item when it is of another task.
    const ItemInfo* other;
    // Set while the values of two objects are compared.
    bool objectsBusy = false;

    bool Objects(uint32_t ra, uint32_t rb, int depth) {
        if (!other) return ra == rb;
        if (ra == 0 || rb == 0) return ra == rb;
        const std::map<uint32_t, ObjectFacts>& mine = s.Objects;
        auto fa = mine.find(ra), fb = other->Objects.find(rb);
        if (fa == mine.end() || fb == other->Objects.end()) return false;
        const ObjectFacts &a = fa->second, &b = fb->second;
        if (a.SerialHigh != b.SerialHigh || a.SerialLow != b.SerialLow || a.Code != b.Code) return false;
        // Two objects with code -1 are equal here already, so their names are not compared.
        if (a.Code == -1) return true;
        if (a.Name != b.Name) return false;
        // The busy flag keeps the values of objects to one level: objects that refer back to each
        // other would otherwise be entered again and again.
        if (a.Code != 0 || objectsBusy || !a.Value || !b.Value) return true;
        // The outer description stays unless the objects differ.
        const std::string kept1 = s.Difference1, kept2 = s.Difference2;
        objectsBusy = true;
        bool equal = Arrays(Record(a.Value->data(), a.Value->size()), Record(b.Value->data(), b.Value->size()), depth + 1);
        objectsBusy = false;
        if (equal) s.Difference1 = kept1, s.Difference2 = kept2;
        return equal;
    }

    bool Overlays(const Record& a, const Record& b) {
        // is_overlay has already ensured more than 40 bytes on each side, so subtracting 16 cannot
        // wrap. The totals are compared first to keep memcmp inside both records.
        if (a.total != b.total || std::memcmp(a.p + OVERLAY_CONTENTS, b.p + OVERLAY_CONTENTS,
                                              a.total - OVERLAY_CONTENTS) != 0) {
            s.Difference1 = DIFF_OVERLAYS;
            return false;
        }
        s.Difference1 = DIFF_NONE;
        return true;
    }

    bool Arrays(const Record& a, const Record& b, int depth) {
        if (!a.ok || !b.ok || depth > NESTING_LIMIT) {
            s.Difference1 = DIFF_CANNOT_COMPARE;
            return false;
        }
        // Boolean, integer and float may be mixed unless the test is exact.
        bool compatible = a.type == b.type || (!exact && numeric(a.type) && numeric(b.type));
        bool sameShape = compatible && a.rank == b.rank;
        for (unsigned axis = 0; sameShape && axis < a.rank; ++axis) sameShape = a.Shape(axis) == b.Shape(axis);
        if (!sameShape) {
            if (!compatible) s.Difference1 = a.rank != b.rank ? DIFF_TYPE_AND_RANK : DIFF_TYPE;
            else s.Difference1 = a.rank != b.rank ? DIFF_RANK : DIFF_SHAPE;
            s.Difference2 = "Source is " + describe(a) + ", Destination is " + describe(b);
            return false;
        }
        const uint64_t n = a.count;
        // Types can differ here only in a test that is not exact, hence the fixed false below.
        // Integer 3 against float 3.0 returns true, with the conversion named in the description.
        if (a.type != b.type) {
            for (uint64_t i = 0; i < n; ++i)
                if (!NumbersEqual(false, a.Numeric(i), b.Numeric(i), tolerance)) {
                    s.Difference1 = DIFF_CONTENTS;
                    return false;
                }
            s.Difference1 = DIFF_TYPE_CONVERSION;
            return true;
        }
        // Written in advance for the plain `return false` lines below, which leave this text
        // standing. Only the end of the method replaces it with None.
        s.Difference1 = DIFF_SAME_SHAPE;
        switch (a.type) {
            case TYPE_BOOLEAN:
                for (uint64_t i = 0; i < n; ++i)
                    if (a.Bit(i) != b.Bit(i)) return false;
                break;
            case TYPE_INTEGER: {
                // Two empty vectors have no elements to tell them apart, but their overlays may
                // differ, and an overlay never equals an ordinary empty vector.
                if (n == 0) {
                    bool oa = is_overlay(a), ob = is_overlay(b);
                    if (oa && ob) return Overlays(a, b);
                    if (oa || ob) return false;
                }
                for (uint64_t i = 0; i < n; ++i)
                    if (a.Integer(i) != b.Integer(i)) return false;
                break;
            }
            case TYPE_FLOAT:
                for (uint64_t i = 0; i < n; ++i)
                    if (!NumbersEqual(exact, a.Float(i), b.Float(i), tolerance)) return false;
                break;
            case TYPE_CHARACTER:
                if (n && std::memcmp(a.Data(), b.Data(), size_t(n)) != 0) return false;
                break;
            case TYPE_OBJECT:
                for (uint64_t i = 0; i < n; ++i)
                    if (!Objects(uint32_t(a.Integer(i)), uint32_t(b.Integer(i)), depth)) return false;
                break;
            case TYPE_NESTED:
                if (n > 0) {
                    for (uint64_t i = 0; i < n; ++i)
                        if (!Arrays(a.Item(i), b.Item(i), depth + 1)) {
                            // The inner call described a single item, for example its shape. Seen
                            // from the whole array that is a difference in contents, so both lines
                            // are replaced.
                            s.Difference1 = DIFF_CONTENTS;
                            s.Difference2.clear();
                            return false;
                        }
                } else {
                    // An empty nested array has no items, but a prototype record may follow its
                    // data. Neither side having one counts as equal, one side alone as different.
                    // `ok` guarantees that the offsets do not pass the totals, so the subtractions
                    // cannot wrap.
                    size_t at = a.data + a.dataBytes, bt = b.data + b.dataBytes;
                    bool pa = a.total - at >= HEADER_BYTES, pb = b.total - bt >= HEADER_BYTES;
                    bool equal = pa == pb;
                    if (pa && pb) equal = Arrays(Record(a.p + at, a.total - at), Record(b.p + bt, b.total - bt), depth + 1);
                    if (!equal) {
                        s.Difference1 = DIFF_PROTOTYPES;
                        s.Difference2.clear();
                        return false;
                    }
                }
                break;
            // Two complex arrays also end here, since no case above reads their data.
            default: s.Difference1 = DIFF_CANNOT_COMPARE; return false;
        }
        s.Difference1 = DIFF_NONE;
        return true;
    }
};

std::string attribute_line(const ItemInfo& s, const ItemInfo& d) {
    return "Source item is " + DescribeAttributes(s) + ", Destination item is " + DescribeAttributes(d);
}

// The pattern must contain %s, because replace throws when find has no result. The name is
// inserted as plain text, so a percent sign in it has no effect.
std::string format(const char* pattern, const std::string& name) {
    std::string text = pattern;
    text.replace(text.find("%s"), 2, name);
    return text;
}

// A missing definition on either side returns 112 with the message filled in. Otherwise the result
// is 0 and the verdict stands in `s`, whether or not the texts agree.
int compare_definitions(ItemInfo& s, const ItemInfo& d, const ItemCompareSettings& settings, std::string& message) {
    if (!s.Definition) {
        message = format(COMPARE_COULD_NOT_OPEN, s.FullName());
        return 112;
    }
    if (!d.Definition) {
        message = format(COMPARE_COULD_NOT_OPEN, d.FullName());
        return 112;
    }
    const bool external = s.Flags & ITEM_EXTERNAL;
    // External items are compared strictly, whatever the settings say: case counts and so does
    // every blank.
    s.Same = TextsEqual(*s.Definition, *d.Definition, external || settings.CaseSensitive,
                        !external && settings.IgnoreExtraSpace);
    // One locked or external side is enough to leave the view mode as it was.
    if (!((s.Flags | d.Flags) & (ITEM_LOCKED | ITEM_EXTERNAL))) s.ViewMode = VIEW_DEFINITIONS;
    if (s.Same) {
        if (AttributesMatch(s, d)) {
            s.Difference1 = DIFF_NONE;
            bool sl = s.Flags & ITEM_LOCKED, dl = d.Flags & ITEM_LOCKED;
            if (sl && dl) s.Difference2 = DIFF_BOTH_LOCKED;
            else if (sl) s.Difference2 = DIFF_SOURCE_LOCKED;
            else if (dl) s.Difference2 = DIFF_DESTINATION_LOCKED;
        } else {
            // Equal texts with different attributes count as a different pair, which is why the
            // verdict is taken back here.
            s.Same = false;
            s.Difference1 = DIFF_ATTRIBUTES;
            s.Difference2 = attribute_line(s, d);
        }
    } else {
        s.Difference1 = DIFF_CONTENTS;
    }
    // The stamps are compared for equal texts too, so Newer can be set on a pair that is the same.
    s.Newer = CompareTimeStamps(s.Stamp, d.Stamp);
    return 0;
}

// Handles four cases: both values present, only the source's, only the destination's, or neither.
// A missing value is an error for a workspace item, whose ClassName is empty, but for a class
// member it means that there is no default value.
int compare_variables(ItemInfo& s, const ItemInfo& d, bool exact, double tolerance, std::string& message) {
    if (s.Value && d.Value) {
        Record a(s.Value->data(), s.Value->size()), b(d.Value->data(), d.Value->size());
        if (a.ok && b.ok && a.TypeWord() == WORD_CHARACTER_MATRIX && b.TypeWord() == WORD_CHARACTER_MATRIX)
            s.ViewMode = VIEW_CHARACTER_MATRICES;
        // Within one task a reference identifies its object, so no destination is passed. Between
        // tasks the same number says nothing, and the facts gathered for both items are compared
        // instead.
        s.Same = CompareArrays(s, *s.Value, *d.Value, exact, tolerance, s.Task == d.Task ? nullptr : &d);
        if (s.Same && !AttributesMatch(s, d)) {
            s.Same = false;
            s.Difference1 = DIFF_ATTRIBUTES;
            s.Difference2 = attribute_line(s, d);
        }
        return 0;
    }
    if (s.Value) {
        if (d.ClassName.empty()) {
            message = format(COMPARE_COULD_NOT_GET_VARIABLE, d.FullName());
            return 112;
        }
        s.Same = false;
        s.Difference1 = DIFF_NO_DESTINATION_DEFAULT;
        return 0;
    }
    if (s.ClassName.empty()) {
        message = format(COMPARE_COULD_NOT_GET_VARIABLE, s.FullName());
        return 112;
    }
    if (d.Value) {
        s.Same = false;
        s.Difference1 = DIFF_NO_SOURCE_DEFAULT;
    } else if (AttributesMatch(s, d)) {
        // With no default on either side the attributes alone decide.
        s.Same = true;
        s.Difference1 = DIFF_NONE;
    } else {
        s.Same = false;
        s.Difference1 = DIFF_PROPERTY_ATTRIBUTES;
        s.Difference2 = attribute_line(s, d);
    }
    return 0;
}

int compare_system_variables(ItemInfo& s, const ItemInfo& d, bool exact, double tolerance) {
    // If either value could not be had, the pair counts as the same and gets no description.
    if (!s.Value || !d.Value) {
        s.Same = true;
        return 0;
    }
    s.Same = CompareArrays(s, *s.Value, *d.Value, exact, tolerance, s.Task == d.Task ? nullptr : &d);
    Record a(s.Value->data(), s.Value->size()), b(d.Value->data(), d.Value->size());
    if (a.ok && b.ok && a.dataBytes > 0 && b.dataBytes > 0) {
        char line[128];
        // Scalars show their two numbers in the second line even when they are equal, in place of
        // any text the array test left there.
        if (a.TypeWord() == WORD_INTEGER_SCALAR && b.TypeWord() == WORD_INTEGER_SCALAR) {
            std::snprintf(line, sizeof line, "Source is %d; Destination is %d", a.Integer(0), b.Integer(0));
            s.Difference2 = line;
        } else if (a.TypeWord() == WORD_FLOAT_SCALAR && b.TypeWord() == WORD_FLOAT_SCALAR) {
            std::snprintf(line, sizeof line, "Source is %g; Destination is %g", a.Float(0), b.Float(0));
            s.Difference2 = line;
        }
    }
    return 0;
}

}  // namespace

// The tolerance is relative to the larger magnitude: with 1e-13, 1000 and 1000 + 1e-11 are equal
// because 1e-11 is below 1e-10. For a tolerance below 1, zero equals only zero. The test x == y
// comes first so that equal infinities pass, as their difference is not a number.
bool NumbersEqual(bool exact, double x, double y, double tolerance) {
    if (x == y) return true;
    if (exact) return false;
    return std::fabs(x - y) <= tolerance * std::max(std::fabs(x), std::fabs(y));
}

std::string DescribeArray(const std::vector<uint8_t>& record) {
    return describe(Record(record.data(), record.size()));
}

// Gives, for example, "private read-only class-wide variable" for a variable, but only "private"
// or "public" for code. Other kinds give an empty text.
std::string DescribeAttributes(const ItemInfo& item) {
    const bool priv = item.Attributes & ATTRIBUTE_PRIVATE;
    switch (item.Kind) {
        case ITEM_KIND_VARIABLE:
            return std::string(priv ? "private" : "public") + (item.Access == ACCESS_READ_ONLY ? " read-only" : " read/write") +
                   (item.Attributes & ATTRIBUTE_CLASS_WIDE ? " class-wide variable" : " instance variable");
        case ITEM_KIND_FUNCTION:
        case ITEM_KIND_OPERATOR:
        case ITEM_KIND_CONSTRUCTOR: return priv ? "private" : "public";
        default: return {};
    }
}

// The exclusive or leaves only the bits in which the two sides differ, and the mask keeps those
// that matter for the kind. Only variables also compare access.
bool AttributesMatch(const ItemInfo& s, const ItemInfo& d) {
    switch (s.Kind) {
        case ITEM_KIND_VARIABLE:
            return ((s.Attributes ^ d.Attributes) & (ATTRIBUTE_PRIVATE | ATTRIBUTE_CLASS_WIDE)) == 0 && s.Access == d.Access;
        case ITEM_KIND_FUNCTION:
        case ITEM_KIND_OPERATOR:
        case ITEM_KIND_CONSTRUCTOR: return ((s.Attributes ^ d.Attributes) & ATTRIBUTE_PRIVATE) == 0;
        default: return true;
    }
}

// Returns 1 when the destination is newer, -1 when the source is, and 0 for equal stamps. The
// first differing field decides, so a later year wins over any month.
int CompareTimeStamps(const ItemStamp& source, const ItemStamp& destination) {
    // Year, month, day, hour, minute, second, millisecond: the day of the
    // week (field 2) is not compared.
    for (int field : {0, 1, 3, 4, 5, 6, 7}) {
        if (destination[field] > source[field]) return 1;
        if (destination[field] < source[field]) return -1;
    }
    return 0;
}

bool CompareArrays(ItemInfo& s, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool exact,
                   double tolerance, const ItemInfo* destination) {
    ArrayTest test{s, exact, tolerance, destination};
    return test.Arrays(Record(a.data(), a.size()), Record(b.data(), b.size()), 0);
}

namespace {

// Walks nested items depth first and keeps each reference where it was first met. Records that are
// not ok are passed over, so a damaged item hides only its own references.
void collect_references(const Record& r, int depth, std::vector<uint32_t>& found) {
    if (!r.ok || depth > NESTING_LIMIT) return;
    if (r.type == TYPE_OBJECT) {
        for (uint64_t i = 0; i < r.count; ++i)
            if (uint32_t ref = uint32_t(r.Integer(i)); ref != 0 && std::find(found.begin(), found.end(), ref) == found.end())
                found.push_back(ref);
    } else if (r.type == TYPE_NESTED) {
        for (uint64_t i = 0; i < r.count; ++i) collect_references(r.Item(i), depth + 1, found);
    }
}

}  // namespace

std::vector<uint32_t> ObjectReferences(const std::vector<uint8_t>& record) {
    std::vector<uint32_t> found;
    collect_references(Record(record.data(), record.size()), 0, found);
    return found;
}

// Class names are ignored when two classes are compared (kind 2), since their members then belong
// to differently named classes. An external function never pairs with one that is not external.
bool ItemsMatch(const ItemInfo& a, const ItemInfo& b, int compareKind) {
    if (a.Kind != b.Kind || a.Name != b.Name) return false;
    if (compareKind != 2 && a.ClassName != b.ClassName) return false;
    if (a.Kind == ITEM_KIND_FUNCTION && ((a.Flags ^ b.Flags) & ITEM_EXTERNAL)) return false;
    return true;
}

// `exact` affects only values. For a class parent, Name holds the name of the parent itself. A
// kind without a case returns 0 with Same left false.
int CompareItems(ItemInfo& s, const ItemInfo& d, bool exact, const ItemCompareSettings& settings,
                 std::string& message) {
    s.Same = false;
    int result = 0;
    switch (s.Kind) {
        case ITEM_KIND_VARIABLE:
        case ITEM_KIND_SHARED_VARIABLE: result = compare_variables(s, d, exact, settings.Tolerance, message); break;
        case ITEM_KIND_FUNCTION:
        case ITEM_KIND_OPERATOR:
        case ITEM_KIND_CONSTRUCTOR: result = compare_definitions(s, d, settings, message); break;
        case ITEM_KIND_SYSTEM_VARIABLE: result = compare_system_variables(s, d, exact, settings.Tolerance); break;
        case ITEM_KIND_CLASS_PARENT:
            if (s.Name != d.Name) {
                s.Same = false;
                s.Difference1 = DIFF_PARENTS;
                s.Difference2 = "Source inherits from " + s.Name + "; Destination inherits from " + d.Name;
            } else {
                s.Same = true;
                s.Difference1 = DIFF_NONE;
                s.Difference2 = "Source and Destination both inherit from " + s.Name;
            }
            break;
        default: break;
    }
    // Keeps the rule that a pair whose test failed counts as different.
    if (result != 0) s.Same = false;
    return result;
}

}  // namespace kovawin
