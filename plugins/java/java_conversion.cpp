// The Java bridge's value conversion: APL arguments matched to a method's
// parameters in one of three passes (0 strict, 2 lenient) and turned into
// JNI values, APL arrays made into Java arrays, boxing and unboxing, and
// Java values and arrays written back as result records.
#include <cmath>
#include <cstring>

#include "plugins/java/java_bridge.h"

namespace java_bridge {

namespace {

// Longer texts are refused rather than cut, so another candidate method can still match. The limit
// also covers a text from which a single char is taken.
constexpr uint64_t STRING_LIMIT = 5000;
// Limit for a text that becomes a char array; 1001 characters are refused, though the same text
// still fits a String parameter.
constexpr uint64_t CHAR_ARRAY_LIMIT = 1000;
// Bytes that must be free before a scalar is written, because the scalar writers used here are not
// told how much room is left.
constexpr int64_t SMALL_RESERVE = 100;
constexpr jint ARRAY_CAPACITY = 50;
// A double holds this power of two exactly, while the largest int64_t would round up to it.
// Comparing with a strict "less than" therefore keeps the cast to jlong in range.
constexpr double LONG_LIMIT = 9223372036854775808.0;   // 2 to the 63rd

// Ties a primitive letter to its wrapper class. The class is spelled twice because type notations
// use dots and "L...;", while FindClass wants slashes.
struct Wrapper {
    char letter;
    const char* notation;
    // Used for FindClass and in the error messages of box_primitive.
    const char* jni_name;
    const char* unbox_method;
};
constexpr Wrapper WRAPPERS[] = {
    {'Z', "Ljava.lang.Boolean;", "java/lang/Boolean", "booleanValue"},
    {'B', "Ljava.lang.Byte;", "java/lang/Byte", "byteValue"},
    {'C', "Ljava.lang.Character;", "java/lang/Character", "charValue"},
    {'S', "Ljava.lang.Short;", "java/lang/Short", "shortValue"},
    {'I', "Ljava.lang.Integer;", "java/lang/Integer", "intValue"},
    {'J', "Ljava.lang.Long;", "java/lang/Long", "longValue"},
    {'F', "Ljava.lang.Float;", "java/lang/Float", "floatValue"},
    {'D', "Ljava.lang.Double;", "java/lang/Double", "doubleValue"},
};

// Gives null for a letter that is no primitive, such as V; both callers test for that before they
// use the entry.
const Wrapper* wrapper_of(char letter) {
    for (const Wrapper& w : WRAPPERS)
        if (w.letter == letter) return &w;
    return nullptr;
}

// The item words hold byte offsets counted from the start of the nested record itself, not from
// its data. write_nested lays its results out the same way.
const uint8_t* nested_item(const uint8_t* r, uint64_t i) {
    return r + wsobj_word<L>(r, wsobj_data_offset<L>(1) + L::WORD * i);
}

const uint8_t* data_of(const uint8_t* r) { return r + wsobj_data_offset<L>(wsobj_rank<L>(r)); }

// A numeric element of a simple record of any rank.
struct Number {
    // Set only for bit-packed records; the strict passes for a Java boolean rely on it to tell a
    // true boolean from an integer 0 or 1.
    bool boolean;
    // When set, only d holds the value and i stays 0; whole_number then has to derive the integer.
    bool is_float;
    int64_t i;
    double d;
};

// Does no checking of its own: the index must be below the element count and the type numeric,
// since every type other than boolean and integer is read as a double. convert_argument_to_jvalue
// tests both first.
Number number_at(const uint8_t* r, uint64_t index) {
    const uint8_t* data = data_of(r);
    Number n{false, false, 0, 0};
    switch (wsobj_type<L>(r)) {
    case WSOBJ_BOOLEAN: {
        uint64_t word = wsobj_word<L>(data, L::WORD * (index / 64));
        n.boolean = true;
        // Booleans are packed 64 to a word with the first element in the highest bit. Element 70
        // is in word 1 at shift 63 - 6 = 57.
        n.i = int64_t((word >> (63 - index % 64)) & 1);
        n.d = double(n.i);
        break;
    }
    case WSOBJ_INTEGER:
        n.i = int64_t(wsobj_word<L>(data, L::WORD * index));
        // The double is filled for integers and booleans too, so float and double parameters can
        // use d whatever the record type. Integers beyond 2 to the 53rd may be rounded here.
        n.d = double(n.i);
        break;
    default:
        std::memcpy(&n.d, data + 8 * index, 8);
        n.is_float = true;
        break;
    }
    return n;
}

// The whole-number rule of the 64-bit readers: floats within 1e-6 of a
// whole number up to 2 to the 53rd.
bool whole_number(const Number& n, int64_t& out) {
    if (!n.is_float) {
        out = n.i;
        return true;
    }
    // The test is written as a negation so that NaN, which fails both comparisons, is turned away
    // together with values out of range.
    if (!(n.d >= L::INTEGER_LOW && n.d <= L::INTEGER_HIGH)) return false;
    double whole;
    double fraction = std::modf(n.d, &whole);
    // modf cuts toward zero and gives the fraction the sign of the value, hence the mirrored
    // tests. 2.9999995 splits into 2 and 0.9999995 and becomes 3; 2.0000005 becomes 2; 2.5 is not
    // whole and leaves the output untouched.
    if (fraction > 0.999999) whole += 1;
    else if (fraction < -0.999999) whole -= 1;
    else if (fraction < -1e-6 || fraction > 1e-6) return false;
    out = int64_t(whole);
    return true;
}

bool is_numeric(uint8_t type) { return type == WSOBJ_BOOLEAN || type == WSOBJ_INTEGER || type == WSOBJ_FLOAT; }

// The characters of a character scalar, vector or one-row matrix.
bool text_span(const uint8_t* r, const uint8_t*& chars, uint64_t& n) {
    if (wsobj_type<L>(r) != WSOBJ_CHAR) return false;
    uint32_t rank = wsobj_rank<L>(r);
    // A scalar counts as one character, and a matrix of shape 1 5 as five. A matrix of shape 2 5
    // is no single text and fails, leaving chars unset. An empty vector succeeds with n = 0.
    if (rank == 0) n = 1;
    else if (rank == 1) n = wsobj_axis<L>(r, 0);
    else if (rank == 2 && wsobj_axis<L>(r, 0) == 1) n = wsobj_axis<L>(r, 1);
    else return false;
    chars = data_of(r);
    return true;
}

// A Java string of a whole character argument: 0, or REFUSED.
int whole_string(const Call& call, const uint8_t* r, jvalue& value) {
    const uint8_t* chars;
    uint64_t n;
    if (!text_span(r, chars, n) || n > STRING_LIMIT) return REFUSED;
    // Each APL character becomes exactly one UTF-16 unit, so the string has as many units as the
    // argument has characters. The limit above keeps n well inside jsize.
    std::vector<jchar> units(n);
    for (uint64_t i = 0; i < n; ++i) units[i] = jchar(call.procs->apl_char_to_unicode(chars[i]));
    // The new string is a local reference. A failure here is a real error, not a refusal, and so
    // ends the matching with a message.
    value.l = call.env->NewString(units.data(), jsize(n));
    if (!value.l) return report_java_error(call, "Cannot create array item");
    return KOVA_OK;
}

// One element converted for a primitive parameter (the table of passes).
int convert_argument_to_jvalue(const Call& call, const uint8_t* r, uint64_t index, char letter, int pass,
                               jvalue& value) {
    uint8_t type = wsobj_type<L>(r);
    // A char parameter takes only characters, in every pass, and never a number. The remaining
    // letters take only numbers.
    if (letter == 'C') {
        const uint8_t* chars;
        uint64_t n;
        if (!text_span(r, chars, n) || n > STRING_LIMIT || index >= n) return REFUSED;
        value.c = jchar(call.procs->apl_char_to_unicode(chars[index]));
        return KOVA_OK;
    }
    if (!is_numeric(type) || index >= wsobj_count<L>(r)) return REFUSED;
    Number n = number_at(r, index);
    int64_t w = 0;
    // When the value is not whole, w stays 0, so the cases below must look at the flag before they
    // trust w.
    bool whole = whole_number(n, w);
    switch (letter) {
    case 'Z':
        // Passes 0 and 1 want a bit-packed boolean; pass 2 also takes a whole 0 or 1 of another
        // numeric type. The value 2 is refused in all passes.
        if (pass < 2 ? !n.boolean : !(whole && (w == 0 || w == 1))) return REFUSED;
        value.z = jboolean(w);
        return KOVA_OK;
    case 'B':
        // Refused in pass 0, so that a candidate with a wider parameter such as int is found
        // first. 127 fits from pass 1 on; 128 never does.
        if (pass < 1 || !whole || w < -128 || w > 127) return REFUSED;
        value.b = jbyte(w);
        return KOVA_OK;
    case 'S':
        if (pass < 1 || !whole || w < -32768 || w > 32767) return REFUSED;
        value.s = jshort(w);
        return KOVA_OK;
    case 'I':
        if (!whole) return REFUSED;
        // Going through the unsigned types keeps the low 32 bits, so 4294967301 arrives as 5.
        value.i = jint(uint32_t(uint64_t(w)));
        return KOVA_OK;
    case 'J':
        if (whole) {
            value.j = w;
            return KOVA_OK;
        }
        // Reached by fractions and by floats too large for the whole-number rule. 2.5 is cut to 2
        // and 1e17 passes; NaN and the infinities fail the comparison and are refused.
        if (!(std::fabs(n.d) < LONG_LIMIT)) return REFUSED;
        value.j = jlong(n.d);
        return KOVA_OK;
    case 'F':
        // Refused in pass 0, which leaves a number to a candidate with a double parameter first.
        if (pass < 1) return REFUSED;
        value.f = float(n.d);
        return KOVA_OK;
    case 'D':
        value.d = n.d;
        return KOVA_OK;
    default:
        return REFUSED;
    }
}

// The handle at `index` of an object-reference argument passed for a
// parameter of class `notation`: 0, REFUSED, or an error.
int object_for_parameter(const Call& call, const uint8_t* r, uint64_t index, const std::string& notation, int pass,
                         jobject& obj) {
    JNIEnv* env = call.env;
    if (index >= wsobj_count<L>(r)) return REFUSED;
    // The word in the record is itself the JNI reference. No new reference is made, so the result
    // lives only as long as the caller's handle does.
    obj = reinterpret_cast<jobject>(wsobj_word<L>(data_of(r), L::WORD * index));
    // A null handle fits a parameter of any class, so the class is not even looked up.
    if (!obj) return KOVA_OK;
    jclass cls = env->FindClass(jni_class_name(notation).c_str());
    if (!cls) return report_java_error(call, "Cannot find class");
    bool fits = pass < 2 ? env->IsInstanceOf(obj, cls) : env->IsAssignableFrom(env->GetObjectClass(obj), cls);
    // The class reference is dropped at once because this runs once per element when an array of
    // objects is built.
    env->DeleteLocalRef(cls);
    return fits ? KOVA_OK : REFUSED;
}

// Asks Class.isArray of the object's class through reflection. A null object counts as no array,
// and so does a failed method lookup, after its error has been reported.
bool designates_array(const Call& call, jobject obj) {
    JNIEnv* env = call.env;
    if (!obj) return false;
    jclass cls = env->GetObjectClass(obj);
    jmethodID is_array = env->GetMethodID(env->GetObjectClass(cls), "isArray", "()Z");
    if (!is_array) {
        report_java_error(call, "Cannot find isArray() method");
        return false;
    }
    bool result = env->CallBooleanMethod(cls, is_array);
    // A pending exception would make most later JNI calls invalid, so it is cleared before the
    // caller goes on.
    env->ExceptionClear();
    return result;
}

// Every letter not listed gives a double array, so callers must pass a primitive letter. The
// result is null with a pending exception when Java has no memory.
jarray new_primitive_array(JNIEnv* env, char letter, jsize n) {
    switch (letter) {
    case 'Z': return env->NewBooleanArray(n);
    case 'B': return env->NewByteArray(n);
    case 'C': return env->NewCharArray(n);
    case 'S': return env->NewShortArray(n);
    case 'I': return env->NewIntArray(n);
    case 'J': return env->NewLongArray(n);
    case 'F': return env->NewFloatArray(n);
    default: return env->NewDoubleArray(n);
    }
}

// Copies a region of length 1 from the union member that belongs to the letter. The letter must be
// the one the array was made with, since the cast is not checked.
void set_primitive(JNIEnv* env, jarray a, char letter, jsize i, const jvalue& v) {
    switch (letter) {
    case 'Z': env->SetBooleanArrayRegion(static_cast<jbooleanArray>(a), i, 1, &v.z); break;
    case 'B': env->SetByteArrayRegion(static_cast<jbyteArray>(a), i, 1, &v.b); break;
    case 'C': env->SetCharArrayRegion(static_cast<jcharArray>(a), i, 1, &v.c); break;
    case 'S': env->SetShortArrayRegion(static_cast<jshortArray>(a), i, 1, &v.s); break;
    case 'I': env->SetIntArrayRegion(static_cast<jintArray>(a), i, 1, &v.i); break;
    case 'J': env->SetLongArrayRegion(static_cast<jlongArray>(a), i, 1, &v.j); break;
    case 'F': env->SetFloatArrayRegion(static_cast<jfloatArray>(a), i, 1, &v.f); break;
    default: env->SetDoubleArrayRegion(static_cast<jdoubleArray>(a), i, 1, &v.d); break;
    }
}

// One element of an array of class `element`: a handle under the parameter
// test, or a boxed number for a wrapper class; 20 beyond the argument,
// REFUSED for anything else.
int object_element(const Call& call, const uint8_t* r, uint64_t index, const std::string& element, int pass,
                   jobject& obj) {
    uint8_t type = wsobj_type<L>(r);
    if (type == WSOBJ_OBJECT) {
        if (index >= wsobj_count<L>(r)) return KOVA_ERR_LENGTH;
        return object_for_parameter(call, r, index, element, pass, obj);
    }
    // A number for a wrapper element follows the same pass rules as the primitive: an integer for
    // an Integer array fits in pass 0, for a Byte array only from pass 1.
    char letter = wrapper_letter(element);
    if (!letter || !is_numeric(type)) return REFUSED;
    jvalue v;
    if (int rc = convert_argument_to_jvalue(call, r, index, letter, pass, v)) return rc;
    int rc;
    obj = box_primitive(call, letter, v, rc);
    return rc;
}

// Builds a Java array of `element` from the elements of `r` from `first`
// on, laid out by `shape` (a nested argument uses its items).  An argument
// of the wrong shape or kind is a refusal, so that the next candidate is
// tried.
int apl_array_to_java_array(const Call& call, const std::string& element, int pass, const uint8_t* r, uint64_t first,
                            std::vector<uint64_t> shape, jobject& out) {
    JNIEnv* env = call.env;
    bool nested = wsobj_type<L>(r) == WSOBJ_NESTED;
    // Each axis of a simple argument must use up one "[". A matrix of shape 2 3 fits the element
    // type "[I" but not "I", and a vector the other way round. A nested argument may have one axis
    // at most, as its depth comes from its items.
    if (nested ? shape.size() > 1 : (shape.size() <= 1) == (element[0] == '[')) return REFUSED;
    // A scalar becomes an array of one element.
    if (shape.empty()) shape.push_back(1);
    uint64_t n = shape[0];
    // Java array lengths are signed 32-bit numbers, so a longer axis would be cut by the cast to
    // jsize.
    if (n > uint64_t(INT32_MAX)) return KOVA_ERR_LENGTH;
    jsize count = jsize(n);
    // A notation of one character is a primitive; classes and arrays have longer ones.
    if (element.size() == 1) {
        char letter = element[0];
        if (letter == 'C') {
            const uint8_t* chars;
            uint64_t length;
            // The whole text of the record is taken, independent of first and shape. A matrix of
            // one row can thus fill a char[][] with one row, while one of several rows is refused
            // by text_span.
            if (!text_span(r, chars, length) || length > CHAR_ARRAY_LIMIT) return REFUSED;
            jarray a = new_primitive_array(env, 'C', jsize(length));
            if (!a) return report_java_error(call, "Cannot create array");
            for (uint64_t i = 0; i < length; ++i) {
                jvalue v;
                v.c = jchar(call.procs->apl_char_to_unicode(chars[i]));
                set_primitive(env, a, 'C', jsize(i), v);
            }
            out = a;
            return KOVA_OK;
        }
        jarray a = new_primitive_array(env, letter, count);
        if (!a) return report_java_error(call, "Cannot create array");
        for (jsize i = 0; i < count; ++i) {
            jvalue v;
            // A nested argument supplies the first element of each item, a simple one its
            // consecutive elements from first on.
            int rc = nested ? convert_argument_to_jvalue(call, nested_item(r, uint64_t(i)), 0, letter, pass, v)
                            : convert_argument_to_jvalue(call, r, first + uint64_t(i), letter, pass, v);
            // A refusal halfway leaves the unfinished array behind as a local reference, and out
            // is not set.
            if (rc) return rc;
            set_primitive(env, a, letter, i, v);
        }
        out = a;
        return KOVA_OK;
    }
    bool strings = element == "Ljava.lang.String;";
    if (strings && !nested) {
        if (wsobj_type<L>(r) != WSOBJ_CHAR) return REFUSED;
        // A simple text is one string, not one per character: the vector 'abc' makes a String
        // array of length 1.
        count = 1;
    }
    jclass element_class = env->FindClass(jni_class_name(element).c_str());
    if (!element_class) return report_java_error(call, "Cannot create array");
    jobjectArray a = env->NewObjectArray(count, element_class, nullptr);
    if (!a) return report_java_error(call, "Cannot create array");
    // The number of elements under one index of the first axis. For shape 2 3 4 it is 12, so the
    // second sub-array begins 12 elements after first.
    uint64_t sub = 1;
    for (size_t k = 1; k < shape.size(); ++k) sub *= shape[k];
    for (jsize i = 0; i < count; ++i) {
        jobject item = nullptr;
        int rc = KOVA_OK;
        const uint8_t* it = nested ? nested_item(r, uint64_t(i)) : r;
        if (strings) {
            jvalue v;
            // Inside a nested argument each string must be a character scalar or vector. The
            // one-row matrix that whole_string would accept is refused here.
            if (nested && !(wsobj_type<L>(it) == WSOBJ_CHAR && wsobj_rank<L>(it) <= 1)) return REFUSED;
            rc = whole_string(call, it, v);
            item = v.l;
        } else if (element[0] == '[') {
            if (nested) {
                // Each item is laid out by its own shape, so rows may differ in length: the items
                // 1 2 3 and 4 5 make an int[][] with rows of three and two.
                std::vector<uint64_t> item_shape;
                for (uint32_t k = 0, rank = wsobj_rank<L>(it); k < rank; ++k) item_shape.push_back(wsobj_axis<L>(it, k));
                if (item_shape.empty()) item_shape.push_back(1);
                rc = apl_array_to_java_array(call, element.substr(1), pass, it, 0, item_shape, item);
            } else {
                // One "[" and one axis are peeled off per level. With shape 2 3 and element "[I",
                // round 1 builds an int array of shape 3 from element 3 on.
                rc = apl_array_to_java_array(call, element.substr(1), pass, r, first + uint64_t(i) * sub,
                                             std::vector<uint64_t>(shape.begin() + 1, shape.end()), item);
            }
        } else {
            rc = nested ? object_element(call, it, 0, element, pass, item)
                        : object_element(call, r, first + uint64_t(i), element, pass, item);
        }
        if (rc) return rc;
        env->SetObjectArrayElement(a, i, item);
        // Java raises an exception when the item does not suit the element class, and it has to be
        // caught before the next JNI call.
        if (env->ExceptionCheck()) return report_java_error(call, "Cannot create array");
        if (item) env->DeleteLocalRef(item);
    }
    out = a;
    return KOVA_OK;
}

// --- results ---------------------------------------------------------------

// Writes a simple vector of n elements of `type`; `fill` writes the data.
template <class F>
int write_vector(uint8_t* area, int64_t ws_free, uint8_t type, uint64_t n, uint64_t data_bytes, F fill) {
    uint64_t length = wsobj_padded<L>(wsobj_data_offset<L>(1) + data_bytes);
    // A negative room would turn into a huge unsigned number, so it is tested before the
    // comparison. Nothing is written when the result does not fit.
    if (ws_free < 0 || length > uint64_t(ws_free)) return KOVA_ERR_WS_FULL;
    wsobj_write_header<L>(area, length, type, 1, &n);
    // Clearing leaves the padding zero and lets the boolean fills set only the bits that are on.
    std::memset(area + wsobj_data_offset<L>(1), 0, length - wsobj_data_offset<L>(1));
    fill(area + wsobj_data_offset<L>(1));
    return KOVA_OK;
}

// Writes a nested vector of n items, each written by `item` into the room
// left.
template <class F>
int write_nested(uint8_t* area, int64_t ws_free, uint64_t n, F item) {
    // The offset words for all items come first, the items follow behind them. The position counts
    // from the start of the area, as nested_item expects.
    uint64_t at = wsobj_data_offset<L>(1) + L::WORD * n;
    if (ws_free < 0 || at > uint64_t(ws_free)) return KOVA_ERR_WS_FULL;
    for (uint64_t i = 0; i < n; ++i) {
        // The reserve is tested before each item because some item writers ignore the room they
        // are given and write a scalar unchecked.
        if (at + SMALL_RESERVE > uint64_t(ws_free)) return KOVA_ERR_WS_FULL;
        wsobj_set_word<L>(area, wsobj_data_offset<L>(1) + L::WORD * i, at);
        if (int rc = item(i, area + at, ws_free - int64_t(at))) return rc;
        // The next position comes from the length in the header the item has just written, so an
        // item writer that returns 0 must have written a complete record.
        at += wsobj_padded<L>(wsobj_length<L>(area + at));
    }
    // The header goes in last, since only now is the total length known. After a failed item the
    // area holds no valid record.
    wsobj_write_header<L>(area, at, WSOBJ_NESTED, 1, &n);
    return KOVA_OK;
}

// A boxed NaN as an object-reference scalar.
int return_nan(const Call& call, char letter, double d, uint8_t* area) {
    jvalue v;
    if (letter == 'F') v.f = float(d);
    else v.d = d;
    int rc;
    jobject boxed = box_primitive(call, letter, v, rc);
    if (!boxed) return rc;
    jobject global;
    if (int e = new_global(call, boxed, global, "Cannot allocate permanent object reference for NaN")) return e;
    return_object_scalar(area, global);
    return KOVA_OK;
}

// An object-reference vector of new global references to the elements.
int object_vector(const Call& call, jobjectArray a, jsize n, uint8_t* area, int64_t ws_free) {
    JNIEnv* env = call.env;
    uint64_t length = wsobj_data_offset<L>(1) + L::WORD * uint64_t(n);
    // Room is tested before the first global reference is made. The callers have already made sure
    // that ws_free is not negative.
    if (length > uint64_t(ws_free)) return KOVA_ERR_WS_FULL;
    std::vector<jobject> globals;
    for (jsize i = 0; i < n; ++i) {
        jobject e = env->GetObjectArrayElement(a, i);
        // Null elements stay null and end up as zero words in the result.
        jobject g = e ? env->NewGlobalRef(e) : nullptr;
        if (e && !g) {
            // The references made so far would have no owner after a failure, so they are released
            // before the error is reported.
            for (jobject x : globals)
                if (x) env->DeleteGlobalRef(x);
            return report_java_error(call, "Cannot allocate permanent object reference");
        }
        // Local references are released in each round; otherwise a long array would fill the local
        // reference table.
        env->DeleteLocalRef(e);
        globals.push_back(g);
    }
    uint64_t count = uint64_t(n);
    return write_vector(area, ws_free, WSOBJ_OBJECT, count, L::WORD * count, [&](uint8_t* d) {
        for (uint64_t i = 0; i < count; ++i) wsobj_set_word<L>(d, L::WORD * i, reinterpret_cast<uint64_t>(globals[i]));
    });
}

}  // namespace

// Only the eight exact class names match. Other classes, Object and Number among them, give 0,
// which callers use as "not a wrapper".
char wrapper_letter(const std::string& notation) {
    for (const Wrapper& w : WRAPPERS)
        if (notation == w.notation) return w.letter;
    return 0;
}

// The value must hold the union member that belongs to the letter. On failure the result is null
// and rc holds the reported error; rc is set on every path.
jobject box_primitive(const Call& call, char letter, jvalue value, int& rc) {
    JNIEnv* env = call.env;
    rc = KOVA_OK;
    const Wrapper* w = wrapper_of(letter);
    char message[80];
    jclass cls = w ? env->FindClass(w->jni_name) : nullptr;
    if (!cls) {
        std::snprintf(message, sizeof message, "Cannot find class %s", w ? w->jni_name : "");
        rc = report_java_error(call, message);
        return nullptr;
    }
    // Builds the signature of the constructor that takes the primitive, for instance (I)V for
    // Integer.
    char signature[8] = {'(', letter, ')', 'V', 0};
    jmethodID constructor = env->GetMethodID(cls, "<init>", signature);
    if (!constructor) {
        std::snprintf(message, sizeof message, "Cannot find constructor for class %s", w->jni_name);
        rc = report_java_error(call, message);
        return nullptr;
    }
    jobject boxed = env->NewObjectA(cls, constructor, &value);
    if (!boxed || env->ExceptionCheck()) rc = report_java_error(call, "Cannot construct object");
    return boxed;
}

// Calls the xxxValue method of the object's own class. A null object is reported as an error, so
// callers that expect nulls test for them first.
int unbox_primitive(const Call& call, jobject obj, char letter, jvalue& value) {
    JNIEnv* env = call.env;
    const Wrapper* w = wrapper_of(letter);
    jclass cls = obj ? env->GetObjectClass(obj) : nullptr;
    if (!cls || !w) return report_java_error(call, "Cannot get object class");
    char signature[4] = {'(', ')', letter, 0};
    jmethodID id = env->GetMethodID(cls, w->unbox_method, signature);
    if (!id) return report_java_error(call, "Cannot find unboxing method");
    // Clears the whole union, because the narrower cases below set only some of its bytes.
    value.j = 0;
    switch (letter) {
    case 'Z': value.z = env->CallBooleanMethod(obj, id); break;
    case 'B': value.b = env->CallByteMethod(obj, id); break;
    case 'C': value.c = env->CallCharMethod(obj, id); break;
    case 'S': value.s = env->CallShortMethod(obj, id); break;
    case 'I': value.i = env->CallIntMethod(obj, id); break;
    case 'J': value.j = env->CallLongMethod(obj, id); break;
    case 'F': value.f = env->CallFloatMethod(obj, id); break;
    default: value.d = env->CallDoubleMethod(obj, id); break;
    }
    // The value returned by a JNI call means nothing while an exception is pending, so the check
    // decides whether the result counts.
    return env->ExceptionCheck() ? report_java_error(call, "Cannot call method") : KOVA_OK;
}

int match_arguments_to_signature(const Call& call, const MethodInfo& method, const uint8_t* args, bool skip_first,
                                 int pass, jvalue* values) {
    std::vector<std::string> types = parameter_types(method.signature);
    uint64_t skip = skip_first ? 1 : 0;
    // The number of items the record must have: one per parameter, plus the leading item when it
    // is to be skipped. Two parameters with a skipped item need three.
    uint64_t b = types.size() + skip;
    uint32_t rank = args ? wsobj_rank<L>(args) : 0;
    if (b == 0) {
        if (!args) return KOVA_OK;
        // A method without parameters also accepts an empty argument, either an empty vector or a
        // matrix of shape 0 0. Other empty matrices are refused.
        bool empty = (rank == 1 && wsobj_axis<L>(args, 0) == 0) ||
                     (rank == 2 && wsobj_axis<L>(args, 0) == 0 && wsobj_axis<L>(args, 1) == 0);
        return empty ? int(KOVA_OK) : REFUSED;
    }
    if (!args) return REFUSED;
    uint8_t type = wsobj_type<L>(args);
    // With a single array parameter the whole argument becomes the array, whatever its length. A
    // skipped item makes b at least 2, so this case never has to allow for one.
    if (b == 1 && types.size() == 1 && types[0][0] == '[') {
        if (type == WSOBJ_OBJECT && rank <= 2 && wsobj_count<L>(args) == 1) {
            auto obj = reinterpret_cast<jobject>(wsobj_word<L>(data_of(args), 0));
            // A single reference to a Java array is handed over as it is. A null or any other
            // object falls through and becomes an element of a new array.
            if (designates_array(call, obj)) {
                values[0].l = obj;
                return KOVA_OK;
            }
        }
        if (call.env->EnsureLocalCapacity(ARRAY_CAPACITY) != 0) return KOVA_ERR_DOMAIN;
        std::vector<uint64_t> shape;
        for (uint32_t a = 0; a < rank; ++a) shape.push_back(wsobj_axis<L>(args, a));
        // Dropping the leading "[" turns the parameter type into the element type, so "[I" asks
        // for an array of "I".
        return apl_array_to_java_array(call, types[0].substr(1), pass, args, 0, shape, values[0].l);
    }
    // The items may come as a scalar for one parameter, a vector of b items, or a matrix with one
    // row of b.
    bool fits = (rank == 0 && b == 1) || (rank == 1 && wsobj_axis<L>(args, 0) == b) ||
                (rank == 2 && wsobj_axis<L>(args, 0) == 1 && wsobj_axis<L>(args, 1) == b);
    if (!fits) {
        // A text of five characters does not fit one parameter by count, but as the only argument
        // of a method taking one String it is a single value. The compared prefix is exactly 20
        // characters long.
        if (b == 1 && method.signature.compare(0, 20, "(Ljava.lang.String;)") == 0)
            return whole_string(call, args, values[0]);
        return REFUSED;
    }
    if (types.size() > PARAMETER_LIMIT) return REFUSED;
    for (size_t k = 0; k < types.size(); ++k) {
        const std::string& t = types[k];
        uint64_t index = k + skip;
        int rc;
        if (type == WSOBJ_NESTED) {
            // Each item of a nested argument is matched by this same function against a made-up
            // method with one parameter, so an item can itself become an array, a string or an
            // object. The V only completes the signature; the result type is not read here.
            MethodInfo single;
            single.param_count = 1;
            single.signature = "(" + t + ")V";
            rc = match_arguments_to_signature(call, single, nested_item(args, index), false, pass, &values[k]);
        } else if (t.size() == 1) {
            rc = convert_argument_to_jvalue(call, args, index, t[0], pass, values[k]);
        } else if (type == WSOBJ_OBJECT) {
            // References are tried ahead of the wrapper classes below, so an existing Integer
            // object is passed on instead of being read as a number.
            rc = object_for_parameter(call, args, index, t, pass, values[k].l);
        } else if (char letter = wrapper_letter(t)) {
            jvalue v;
            rc = convert_argument_to_jvalue(call, args, index, letter, pass, v);
            // Boxing comes only after the number has passed the rules for the primitive, so a
            // refusal creates no object.
            if (rc == KOVA_OK) values[k].l = box_primitive(call, letter, v, rc);
        } else if (t == "Ljava.lang.String;" && (rank != 0 || pass != 0) && k + 1 == types.size()) {
            // The String takes the whole record, not one element, and is allowed only as the last
            // parameter. A character scalar is refused in pass 0, which leaves it to a candidate
            // with a char parameter.
            rc = whole_string(call, args, values[k]);
        } else {
            rc = REFUSED;
        }
        // The entries filled before a refusal stay in values, so they mean nothing unless the
        // result is 0.
        if (rc) return rc;
    }
    return KOVA_OK;
}

int java_string_to_apl(const Call& call, jstring text, uint8_t* area, int64_t ws_free) {
    JNIEnv* env = call.env;
    jsize n = env->GetStringLength(text);
    // A first rough test, made before the characters are fetched; write_vector then tests the
    // exact padded length.
    if (ws_free < int64_t(n) + SMALL_RESERVE) return KOVA_ERR_WS_FULL;
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units) return report_java_error(call, "Cannot get string text");
    uint64_t count = uint64_t(n);
    int rc = write_vector(area, ws_free, WSOBJ_CHAR, count, count, [&](uint8_t* d) {
        // Every UTF-16 unit gives one byte, so a character outside the basic plane, stored as two
        // units, counts as two.
        for (uint64_t i = 0; i < count; ++i) d[i] = uint8_t(call.procs->unicode_to_apl_char(units[i]));
    });
    // Released before the result is looked at, so the characters are also given back when there
    // was no room.
    env->ReleaseStringChars(text, units);
    return rc;
}

int java_value_to_apl(const Call& call, jvalue value, const std::string& notation, uint8_t* area, int64_t ws_free,
                      int return_flags) {
    JNIEnv* env = call.env;
    // The flag matters only for objects: primitives are converted in the switch below before it is
    // looked at.
    bool as_reference = return_flags & KOVA_RETURN_REFERENCE;
    switch (notation[0]) {
    case 'Z': return return_boolean_scalar<L>(area, value.z);
    case 'B': return return_integer_scalar<L>(area, value.b);
    case 'S': return return_integer_scalar<L>(area, value.s);
    case 'I': return return_integer_scalar<L>(area, value.i);
    case 'J': return return_integer_scalar<L>(area, value.j);
    case 'C': {
        if (ws_free < SMALL_RESERVE) return KOVA_ERR_WS_FULL;
        uint8_t c = uint8_t(call.procs->unicode_to_apl_char(value.c));
        wsobj_write_header<L>(area, wsobj_data_offset<L>(0) + L::WORD, WSOBJ_CHAR, 0, nullptr);
        // The character takes one byte of its word; the other bytes are cleared so that the record
        // holds no leftovers.
        std::memset(area + wsobj_data_offset<L>(0), 0, L::WORD);
        area[wsobj_data_offset<L>(0)] = c;
        return KOVA_OK;
    }
    case 'F':
    case 'D': {
        double d = notation[0] == 'F' ? double(value.f) : value.d;
        if (std::isnan(d)) return return_nan(call, notation[0], d, area);
        return return_float_scalar<L>(area, d);
    }
    // A void method has no value, so the caller gets an empty matrix.
    case 'V': return return_empty_matrix<L>(area);
    default: break;
    }
    if (value.l && !as_reference) {
        if (notation[0] == '[') {
            // An array that cannot be converted, for lack of room for instance, is not an error
            // here: the caller gets a reference to it instead. A string, by contrast, returns its
            // error.
            if (java_array_to_apl(call, static_cast<jarray>(value.l), notation, area, ws_free) == KOVA_OK)
                return KOVA_OK;
            // The failed attempt may have left an exception and a message. Both are removed, as
            // the fallback below calls JNI again and reports success.
            env->ExceptionClear();
            call.errmsg[0] = 0;
        } else if (notation == "Ljava.lang.String;") {
            return java_string_to_apl(call, static_cast<jstring>(value.l), area, ws_free);
        } else if (char letter = wrapper_letter(notation)) {
            jvalue unboxed;
            // The unboxed value goes through this function once more under its one-letter
            // notation, so an Integer comes back like an int and a Double holding NaN as a
            // reference again.
            if (unbox_primitive(call, value.l, letter, unboxed) == KOVA_OK)
                return java_value_to_apl(call, unboxed, std::string(1, letter), area, ws_free, 0);
            env->ExceptionClear();
            call.errmsg[0] = 0;
        }
    }
    jobject global;
    // Null objects, forced references, other classes and failed conversions all end here. The
    // reference is global because it must outlive the call.
    if (int rc = new_global(call, value.l, global, "Cannot allocate permanent object reference")) return rc;
    return_object_scalar(area, global);
    return KOVA_OK;
}

int java_array_to_apl(const Call& call, jarray array, const std::string& notation, uint8_t* area, int64_t ws_free) {
    JNIEnv* env = call.env;
    if (ws_free < SMALL_RESERVE) return KOVA_ERR_WS_FULL;
    // Holds the array by a global reference of its own while it is read; Release gives it back on
    // every way out, including those from within the nested writers.
    jobject held = env->NewGlobalRef(array);
    if (!held) return report_java_error(call, "Cannot allocate object reference");
    struct Release {
        JNIEnv* env;
        jobject ref;
        ~Release() { env->DeleteGlobalRef(ref); }
    } release{env, held};
    auto a = static_cast<jarray>(held);
    jsize length = env->GetArrayLength(a);
    if (env->ExceptionCheck()) return report_java_error(call, "Cannot get array length");
    uint64_t n = uint64_t(length);
    // The notation without its first "[" decides the element type: "[[I" has elements "[I", which
    // this function converts by calling itself.
    std::string element = notation.substr(1);
    switch (element[0]) {
    case 'Z': {
        std::vector<jboolean> v(n);
        env->GetBooleanArrayRegion(static_cast<jbooleanArray>(a), 0, length, v.data());
        return write_vector(area, ws_free, WSOBJ_BOOLEAN, n, L::WORD * ((n + 63) / 64), [&](uint8_t* d) {
            // Sets the same bit that number_at reads, addressed by byte in a little-endian word.
            // Element 70 goes to word 1, byte 7, mask 0x80 >> 6 = 0x02, which is bit 57.
            for (uint64_t i = 0; i < n; ++i)
                if (v[i]) d[L::WORD * (i / 64) + 7 - (i % 64) / 8] |= uint8_t(0x80 >> (i % 8));
        });
    }
    case 'B':
    case 'S':
    case 'I':
    case 'J': {
        std::vector<int64_t> v(n);
        // The four widths share one 64-bit result, so elements are fetched one at a time and
        // widened with their sign.
        for (jsize i = 0; i < length; ++i) {
            jvalue e{};
            switch (element[0]) {
            case 'B': env->GetByteArrayRegion(static_cast<jbyteArray>(a), i, 1, &e.b); v[i] = e.b; break;
            case 'S': env->GetShortArrayRegion(static_cast<jshortArray>(a), i, 1, &e.s); v[i] = e.s; break;
            case 'I': env->GetIntArrayRegion(static_cast<jintArray>(a), i, 1, &e.i); v[i] = e.i; break;
            default: env->GetLongArrayRegion(static_cast<jlongArray>(a), i, 1, &e.j); v[i] = e.j; break;
            }
        }
        return write_vector(area, ws_free, WSOBJ_INTEGER, n, L::WORD * n,
                            [&](uint8_t* d) { std::memcpy(d, v.data(), L::WORD * n); });
    }
    case 'C': {
        std::vector<jchar> v(n);
        env->GetCharArrayRegion(static_cast<jcharArray>(a), 0, length, v.data());
        return write_vector(area, ws_free, WSOBJ_CHAR, n, n, [&](uint8_t* d) {
            for (uint64_t i = 0; i < n; ++i) d[i] = uint8_t(call.procs->unicode_to_apl_char(v[i]));
        });
    }
    case 'F':
    case 'D': {
        std::vector<double> v(n);
        for (jsize i = 0; i < length; ++i) {
            if (element[0] == 'F') {
                jfloat f;
                env->GetFloatArrayRegion(static_cast<jfloatArray>(a), i, 1, &f);
                v[i] = f;
            } else {
                env->GetDoubleArrayRegion(static_cast<jdoubleArray>(a), i, 1, &v[i]);
            }
        }
        // A single NaN changes the form of the whole result: {1.5, NaN} becomes a nested vector of
        // a float scalar and an object reference, while {1.5, 2.5} is a plain float vector.
        bool any_nan = false;
        for (double d : v) any_nan = any_nan || std::isnan(d);
        if (!any_nan)
            return write_vector(area, ws_free, WSOBJ_FLOAT, n, 8 * n,
                                [&](uint8_t* d) { std::memcpy(d, v.data(), 8 * n); });
        return write_nested(area, ws_free, n, [&](uint64_t i, uint8_t* item, int64_t) {
            if (std::isnan(v[i])) return return_nan(call, element[0], v[i], item);
            return return_float_scalar<L>(item, v[i]);
        });
    }
    default: break;
    }
    auto objects = static_cast<jobjectArray>(a);
    if (element[0] == '[' || element == "Ljava.lang.String;") {
        // Items are written one behind the other into the room left, so an inner array or string
        // can run out of room by itself, and its error ends the whole conversion.
        return write_nested(area, ws_free, n, [&](uint64_t i, uint8_t* item, int64_t room) {
            jobject e = env->GetObjectArrayElement(objects, jsize(i));
            if (!e) {
                // A null string or inner array becomes a null reference scalar, which keeps the
                // later items at their index.
                return_object_scalar(item, nullptr);
                return int(KOVA_OK);
            }
            int rc = element[0] == '[' ? java_array_to_apl(call, static_cast<jarray>(e), element, item, room)
                                       : java_string_to_apl(call, static_cast<jstring>(e), item, room);
            env->DeleteLocalRef(e);
            return rc;
        });
    }
    if (char letter = wrapper_letter(element)) {
        std::vector<jvalue> v(n);
        bool all = true;
        for (jsize i = 0; i < length && all; ++i) {
            jobject e = env->GetObjectArrayElement(objects, i);
            // The first null or failed element ends the loop, since a simple vector has no place
            // for a missing value.
            all = e && unbox_primitive(call, e, letter, v[i]) == KOVA_OK;
            env->DeleteLocalRef(e);
        }
        if (!all) {
            env->ExceptionClear();
            call.errmsg[0] = 0;
            // The array {1, null} of Integer thus comes back as object references for all its
            // elements, not as a mix of numbers and references.
            return object_vector(call, objects, length, area, ws_free);
        }
        switch (letter) {
        case 'Z':
            return write_vector(area, ws_free, WSOBJ_BOOLEAN, n, L::WORD * ((n + 63) / 64), [&](uint8_t* d) {
                for (uint64_t i = 0; i < n; ++i)
                    if (v[i].z) d[L::WORD * (i / 64) + 7 - (i % 64) / 8] |= uint8_t(0x80 >> (i % 8));
            });
        case 'C':
            return write_vector(area, ws_free, WSOBJ_CHAR, n, n, [&](uint8_t* d) {
                for (uint64_t i = 0; i < n; ++i) d[i] = uint8_t(call.procs->unicode_to_apl_char(v[i].c));
            });
        case 'F':
        case 'D':
            return write_vector(area, ws_free, WSOBJ_FLOAT, n, 8 * n, [&](uint8_t* d) {
                for (uint64_t i = 0; i < n; ++i) {
                    double x = letter == 'F' ? double(v[i].f) : v[i].d;
                    std::memcpy(d + 8 * i, &x, 8);
                }
            });
        default:
            return write_vector(area, ws_free, WSOBJ_INTEGER, n, L::WORD * n, [&](uint8_t* d) {
                for (uint64_t i = 0; i < n; ++i) {
                    // Reads just the union member that unbox_primitive filled for this letter; the
                    // conversion to int64_t keeps the sign of the narrower types.
                    int64_t x = letter == 'B' ? v[i].b : letter == 'S' ? v[i].s : letter == 'I' ? v[i].i : v[i].j;
                    wsobj_set_word<L>(d, L::WORD * i, uint64_t(x));
                }
            });
        }
    }
    // Elements of any other class have no APL form here and are returned as references.
    return object_vector(call, objects, length, area, ws_free);
}

}  // namespace java_bridge
